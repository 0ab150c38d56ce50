#pragma once
// The customisation keys of a display file: the keys a customisation is stored under on the host, and
// the host maintenance program or the saving of the screen's values as a default they start.
#include "xfBaseDialog.h"

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;
class xfFormatModel;

// Opens the customisation keys dialog for the screen of the target format in a mode (1 languages,
// 2 object profiles, 3 tab pages, 4 saving defaults), filled from the environment and the session, and
// shows it modally: the dialog's result.
int xfShowVideoCustomization(QWidget* parent, xfFormatModel& target, int mode);

class xfVideoCustomizationDlg final : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2210;

    enum Mode : int { kModeLanguages = 1, kModeObjectProfiles = 2, kModeTabs = 3, kModeDefaults = 4 };

    // The outermost format of a screen: the end of the parent links (a link back into the chain ends it).
    static xfFormatModel* OutermostOf(xfFormatModel* format);

    // Controls.
    static constexpr int kIdUseLanguage = 7050;
    static constexpr int kIdLanguage = 7245;
    static constexpr int kIdUseCompany = 7056;
    static constexpr int kIdCompany = 7234;
    static constexpr int kIdUseGroup = 7058;
    static constexpr int kIdGroup = 7235;
    static constexpr int kIdUseUser = 7061;
    static constexpr int kIdUser = 7246;
    static constexpr int kIdUseFormat = 7067;
    static constexpr int kIdFormat = 7170;
    static constexpr int kIdLibrary = 7247;
    static constexpr int kIdDisplayFile = 7248;
    static constexpr int kIdKeysFrame = 7145;
    static constexpr int kIdOptionsFrame = 7288;
    static constexpr int kIdGeneralFrame = 7338;
    static constexpr int kIdLibraryLabel = 7362;
    static constexpr int kIdDisplayFileLabel = 7363;

    // Every value sent to the host programs has this many characters.
    static constexpr std::size_t kValueLength = 10;

    explicit xfVideoCustomizationDlg(QWidget* parent = nullptr);

    // The values the opener fills before the dialog runs.
    void SetMode(int mode) { m_mode = mode; }
    [[nodiscard]] int GetMode() const { return m_mode; }
    // The screen's format (whose job, session and active formats a default is saved from).
    void SetFormat(xfFormatModel* format) { m_format = format; }
    void SetActiveFormats(std::vector<std::wstring> names) { m_activeFormats = std::move(names); }
    void SetLanguageId(std::wstring value) { m_language = std::move(value); }
    void SetCompanyId(std::wstring value) { m_company = std::move(value); }
    void SetGroupId(std::wstring value) { m_group = std::move(value); }
    void SetUser(std::wstring value) { m_user = std::move(value); }
    void SetDisplayFileLibrary(std::wstring value) { m_library = std::move(value); }
    void SetDisplayFileName(std::wstring value) { m_displayFile = std::move(value); }

    // Runs the dialog modally; its result (kIdOk or kIdCancel).
    int DoModal();

    // The host command the last OK started; empty when none.
    [[nodiscard]] const std::wstring& GetCommand() const { return m_command; }

    // The value made exactly kValueLength characters long: cut, or filled with blanks.
    [[nodiscard]] static std::wstring FitValue(std::wstring_view value);

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    // Reads the controls, checks the keys and runs what the mode asks; false keeps the dialog open.
    bool OnOK();
    // Saves the screen's values as a default under the keys given (mode 4).
    void SaveDefaults(const std::wstring& language, const std::wstring& company, const std::wstring& group,
                      const std::wstring& user);

    int m_mode = kModeLanguages;
    xfFormatModel* m_format = nullptr;
    std::vector<std::wstring> m_activeFormats;
    std::wstring m_language;
    std::wstring m_company;
    std::wstring m_group;
    std::wstring m_user;
    std::wstring m_library;
    std::wstring m_displayFile;
    std::wstring m_chosenFormat;
    std::wstring m_command;

    QCheckBox* m_useLanguage = nullptr;
    QCheckBox* m_useCompany = nullptr;
    QCheckBox* m_useGroup = nullptr;
    QCheckBox* m_useUser = nullptr;
    QCheckBox* m_useFormat = nullptr;
    QLineEdit* m_languageEdit = nullptr;
    QLineEdit* m_companyEdit = nullptr;
    QLineEdit* m_groupEdit = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QComboBox* m_formatCombo = nullptr;
    QLineEdit* m_libraryEdit = nullptr;
    QLineEdit* m_displayFileEdit = nullptr;
};
