#pragma once
// The configuration dialog ("Strumenti" > "&Configurazione"): the client's local settings on tab pages
// (companies, connection, advanced options, recent host addresses). Nothing takes effect at once: OK
// writes every page's values and asks for a restart; Cancel writes nothing.
#include "xfBaseDialog.h"
#include "xfConfigurationParms.h"

#include <array>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTabWidget;

// A page: a dialog shown inside the configuration dialog's tab window. Load shows the values of its
// settings, Save takes the controls' values back and writes them.
class xfConfigurationPage : public xfBaseDialog {
public:
    xfConfigurationPage(unsigned templateId, QWidget* parent);
    virtual void Load() = 0;
    virtual void Save() = 0;
    // The control of that id on the page, as the caller expects it; nullptr when absent.
    [[nodiscard]] QLineEdit* Edit(int controlId) const;
    [[nodiscard]] QCheckBox* Check(int controlId) const;
    [[nodiscard]] QComboBox* Combo(int controlId) const;

protected:
    // Enter and Esc are the configuration dialog's, not the page's.
    void keyPressEvent(QKeyEvent* event) override;
};

// The companies (shown only when the host gives no company list).
class xfGenericParmsDlg : public xfConfigurationPage {
public:
    static constexpr unsigned kTemplateId = 2204;
    static constexpr std::array<int, xfGenericParms::kCompanies> kNameIds{7103, 7104, 7105, 7106, 7107,
                                                                          7108, 7109, 7111, 7112};
    static constexpr std::array<int, xfGenericParms::kCompanies> kNumberIds{7070, 7071, 7072, 7113, 7116,
                                                                            7117, 7119, 7121, 7123};

    explicit xfGenericParmsDlg(QWidget* parent);
    void Load() override;
    void Save() override;

private:
    xfGenericParms m_parms;
};

// The connection values. The job name takes at most 6 characters, in upper case, and never begins with
// a digit.
class xfConnectionParmsDlg : public xfConfigurationPage {
public:
    static constexpr unsigned kTemplateId = 2069;
    static constexpr int kHostId = 7021;
    static constexpr int kPortId = 7102;
    static constexpr int kUserId = 7025;
    static constexpr int kJobId = 7042;
    static constexpr int kJobNameLength = 6;
    static constexpr unsigned kMsgTooLong = 57467;
    static constexpr unsigned kMsgNumeric = 57468;

    explicit xfConnectionParmsDlg(QWidget* parent);
    void Load() override;
    void Save() override;

protected:
    bool OnInitDialog() override;

private:
    void OnJobNameChanged();

    xfConnectionParms m_parms;
    bool m_rewriting = false;
};

// The display and behaviour options.
class xfAdvancedParmsDlg : public xfConfigurationPage {
public:
    static constexpr unsigned kTemplateId = 2063;
    static constexpr int kSubfileOptionId = 7047;
    static constexpr int kRzAttributeId = 7191;
    static constexpr int kSaveLastUserId = 7391;
    static constexpr int kDisableTimerId = 7277;
    static constexpr int kOptimizeWidthId = 7278;
    static constexpr int kPlaySoundId = 7393;
    static constexpr int kDisableSelectionId = 7194;
    static constexpr int kFontSizeId = 7166;
    static constexpr int kSubfileMinFontId = 7185;

    explicit xfAdvancedParmsDlg(QWidget* parent);
    void Load() override;
    // Writes the options and the style file.
    void Save() override;

    [[nodiscard]] const xfAdvancedParms& GetParms() const { return m_parms; }

protected:
    bool OnInitDialog() override;

private:
    xfAdvancedParms m_parms;
};

// The recent host addresses.
class xfIpManagementDlg : public xfConfigurationPage {
public:
    static constexpr unsigned kTemplateId = 2207;
    static constexpr std::array<int, xfIpParms::kHosts> kHostIds{7223, 7224, 7225, 7226, 7227,
                                                                 7228, 7229, 7230, 7231, 7115};

    explicit xfIpManagementDlg(QWidget* parent);
    void Load() override;
    void Save() override;

protected:
    bool OnInitDialog() override;

private:
    xfIpParms m_parms;
};

class xfConfigurationDlg : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2060;
    static constexpr int kTabWindowId = 59648;
    static constexpr int kCompanyAddressId = 7120;
    static constexpr int kProductAddressId = 7195;
    static constexpr unsigned kMsgRestart = 57370;
    // The application settings that hold the two web addresses the dialog offers (empty: not offered).
    static constexpr const wchar_t* kCompanyAddressKey = L"CompanyWebAddress";
    static constexpr const wchar_t* kProductAddressKey = L"ProductWebAddress";

    explicit xfConfigurationDlg(QWidget* parent = nullptr);
    ~xfConfigurationDlg() override;

    [[nodiscard]] QTabWidget* GetTabWindow() const { return m_tabs; }
    // The pages made at opening; nullptr before, and for the companies page while the host gives a
    // company list.
    [[nodiscard]] xfGenericParmsDlg* GetGenericPage() const { return m_generic; }
    [[nodiscard]] xfConnectionParmsDlg* GetConnectionPage() const { return m_connection; }
    [[nodiscard]] xfAdvancedParmsDlg* GetAdvancedPage() const { return m_advanced; }
    [[nodiscard]] xfIpManagementDlg* GetAddressPage() const { return m_addresses; }

    // An address the dialog opens: an absolute http or https address with a host.
    [[nodiscard]] static bool IsWebAddress(const std::wstring& address);

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void AddPage(xfConfigurationPage* page, unsigned labelId, const wchar_t* label);
    QLabel* MakeAddressLabel(int controlId, const wchar_t* key);

    QTabWidget* m_tabs;
    xfGenericParmsDlg* m_generic = nullptr;
    xfConnectionParmsDlg* m_connection = nullptr;
    xfAdvancedParmsDlg* m_advanced = nullptr;
    xfIpManagementDlg* m_addresses = nullptr;
};

// Makes the main frame's configuration command open the dialog; the application's start calls it once.
void xfInstallConfigurationDialog();
