#pragma once
// Asks for the name of a subfile setting being saved and for its scope: a standard setting, or a personal
// one limited to a company, language, group and user; and whether it is the default setting. The session's
// KVABGR says what the user may choose: "S" or "Y" everything, any other letter no standard setting, a
// blank only the name and the default mark. The caller copies its key in, and takes it back after OK.
// Running it waits for the user: tests install a runner that answers in its place.
#include "xfBaseDialog.h"
#include "xfCommandValues.h"

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;

class xfSflSettingsSaveDlg : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 7424;
    static constexpr int kDescriptionId = 7426;
    static constexpr int kStandardId = 7210;
    static constexpr int kCompanyCheckId = 7199;
    static constexpr int kCompanyId = 7076;
    static constexpr int kLanguageCheckId = 7201;
    static constexpr int kLanguageId = 7020;
    static constexpr int kGroupCheckId = 7200;
    static constexpr int kGroupId = 7078;
    static constexpr int kUserCheckId = 7202;
    static constexpr int kUserId = 7014;
    static constexpr int kDefaultId = 7428;
    static constexpr int kDescriptionFrameId = 7425;
    static constexpr int kScopeFrameId = 7145;
    static constexpr int kOperationsFrameId = 7211;
    static constexpr int kDefaultFrameId = 7427;
    static constexpr int kDescriptionLimit = 50;
    static constexpr unsigned kMsgDescriptionRequired = 57490;

    explicit xfSflSettingsSaveDlg(QWidget* parent = nullptr);

    [[nodiscard]] xfCustomKeys& GetKey() { return m_key; }
    [[nodiscard]] const xfCustomKeys& GetKey() const { return m_key; }
    void SetDescription(const std::wstring& description) { m_description = description; }
    [[nodiscard]] const std::wstring& GetDescription() const { return m_description; }
    void SetDefault(int isDefault) { m_default = isDefault != 0 ? 1 : 0; }
    [[nodiscard]] int GetDefault() const { return m_default; }

    // Between the members and the controls: into the controls, or back with `save`.
    void DoDataExchange(bool save);
    // The controls the session's KVABGR letter allows.
    void ApplyAuthority(wchar_t authority);
    // Button 1: the values taken; closes with OK unless the description is empty (57490, stays open).
    void OnOK();

    // Runs the dialog modally: kIdOk or kIdCancel.
    int DoModal();
    using Runner = std::function<int(xfSflSettingsSaveDlg&)>;
    // The runner in force while set; an empty one restores the modal run.
    static void SetRunner(Runner runner);

protected:
    bool OnInitDialog() override;

private:
    [[nodiscard]] QCheckBox* Check(int id) const;
    [[nodiscard]] QLineEdit* Edit(int id) const;

    xfCustomKeys m_key;
    int m_default = 0;
    std::wstring m_description;
};
