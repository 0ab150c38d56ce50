#pragma once
// The sign-on dialog: system (an editable list of the recent hosts), user and password (both upper case,
// the password masked). OK reads the user profile and the gateway's server environment with the service
// user, proves the user's credentials with a USRAUTH request and, once the host answers PROCEED, loads the
// session configuration, the user menu and the dictionaries; the dialog ends with OK only then. Each
// refusal is shown and the dialog stays open for another attempt; the fourth counted failure, and the
// refusals that leave no point in trying again, cancel it.
#include "xfBaseDialog.h"

#include <string>

class QComboBox;
class QLineEdit;
class xfKestrav400Session;
class xfSessionChooser;

class xfAuthenticationRequestDialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 6006;
    static constexpr int kSystemId = 7167;
    static constexpr int kUserId = 7014;
    static constexpr int kPasswordId = 7017;
    static constexpr int kSystemLabelId = 7280;
    static constexpr int kUserLabelId = 7281;
    static constexpr int kPasswordLabelId = 7282;
    // Counted failures before this many more end the sign-on.
    static constexpr int kMaxFailedAttempts = 3;

    explicit xfAuthenticationRequestDialog(QWidget* parent = nullptr);

    // The values the dialog starts with (before it is shown) and holds after OK.
    void SetSystemText(const std::wstring& text) { m_systemText = text; }
    void SetUserText(const std::wstring& text) { m_userText = text; }
    void SetPasswordText(const std::wstring& text) { m_passwordText = text; }
    [[nodiscard]] const std::wstring& GetSystemText() const { return m_systemText; }
    [[nodiscard]] const std::wstring& GetUserText() const { return m_userText; }
    [[nodiscard]] const std::wstring& GetPasswordText() const { return m_passwordText; }
    [[nodiscard]] int GetFailedAttempts() const { return m_failedAttempts; }

    // Who chooses among several session configurations (not owned); the session chooser dialog when none
    // is set.
    void SetSessionChooser(xfSessionChooser* chooser) { m_chooser = chooser; }

    [[nodiscard]] QComboBox* GetSystemCombo() const { return m_system; }
    [[nodiscard]] QLineEdit* GetEdit(int controlId) const;

    // OK: the sign-on (OnOK).
    void accept() override;
    void OnOK();
    // The combo lost the focus: the fields are read back and its text becomes the system text.
    void OnSystemKillFocus();

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls' texts into the fields, or the fields into the controls.
    void UpdateData(bool fromControls);
    // A failure that counts: the one after kMaxFailedAttempts cancels the dialog.
    void CountFailure();
    // The USRAUTH request and what its answer decides.
    void Authenticate();
    void ProcessAnswer(xfKestrav400Session& session);
    // PROCEED: the environment takes the values, then the configuration, menu and dictionaries load.
    void CompleteSignOn(xfKestrav400Session& session);
    // The question about an expiring password; false when the user wanted a change and did not finish it.
    bool OfferPasswordChange();

    QComboBox* m_system;
    QLineEdit* m_user;
    QLineEdit* m_password;
    std::wstring m_systemText;
    std::wstring m_userText;
    std::wstring m_passwordText;
    int m_failedAttempts = 0;
    xfSessionChooser* m_chooser = nullptr;
};
