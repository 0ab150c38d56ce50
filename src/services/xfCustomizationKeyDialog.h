#pragma once
// The customisation key of a help document: which parts of the subject (display file, record format,
// field, function key, option, menu function) and of the audience (company, language, group, user) its
// help rule is tied to, and whether the rule is standard. The caller copies its key in, and after OK
// copies it back when the changed marker is set.
#include "xfBaseDialog.h"
#include "xfCommandValues.h"

class QCheckBox;
class QLineEdit;

class xfCustomizationKeyDialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 6018;
    static constexpr int kStandardId = 7210;
    static constexpr int kDisplayFileId = 7204;
    static constexpr int kFormatId = 7205;
    static constexpr int kFieldId = 7206;
    static constexpr int kFunctionKeyId = 7207;
    static constexpr int kOptionId = 7208;
    static constexpr int kMenuFunctionId = 7209;
    static constexpr int kCompanyId = 7199;
    static constexpr int kLanguageId = 7201;
    static constexpr int kGroupId = 7200;
    static constexpr int kUserId = 7202;
    static constexpr int kFolderLibraryId = 7080;
    static constexpr unsigned kMsgGenericFieldWithFormat = 57371;
    static constexpr unsigned kMsgGenericOnlyStandard = 57372;

    explicit xfCustomizationKeyDialog(QWidget* parent = nullptr);

    [[nodiscard]] xfCustomKeys& GetKey() { return m_key; }
    [[nodiscard]] const xfCustomKeys& GetKey() const { return m_key; }

    // Between the key and the items: into the items, or back into the key when `save` is set.
    void DoDataExchange(bool save);

protected:
    bool OnInitDialog() override;
    void OnOK();

private:
    void OnSubjectClicked();
    void OnStandardClicked();
    [[nodiscard]] QCheckBox* Check(int id) const;
    [[nodiscard]] QLineEdit* Edit(int id) const;

    xfCustomKeys m_key;
    bool m_canStandard = false;
};
