#pragma once
// The connection information: where the client is signed on and which host job serves the active session
// window, in read-only fields.
#include "xfBaseDialog.h"

#include <array>
#include <string>

// What the host told of the active session window's job (its master format's SVRSYSNAME, K18 and KPGM18,
// and the job's name).
struct xfConnectionJobValues {
    std::wstring systemName;
    std::wstring k18;
    std::wstring kpgm18;
    std::wstring jobName;
};

struct xfConnectionInfoValues {
    std::wstring systemName;
    std::wstring host; // the gateway host and port
    std::wstring user;
    std::wstring k18;
    std::wstring kpgm18;
    std::wstring jobName;
    std::wstring processNumber;
    std::wstring secure; // "SSL Protection On" or "SSL Protection Off"
};

// The values from the current environment and the active job (nullptr without a session window): in
// persistent-job mode the environment's own job replaces K18, the job name and the process number; with
// neither, the job name is the session configuration's session.
[[nodiscard]] xfConnectionInfoValues xfGetConnectionInfo(const xfConnectionJobValues* activeJob);

class xfConnectionInfoDialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 6010;

    explicit xfConnectionInfoDialog(QWidget* parent = nullptr);

    // Filled by the caller before the dialog is shown.
    [[nodiscard]] xfConnectionInfoValues& GetValues() { return m_values; }

protected:
    bool OnInitDialog() override;

private:
    xfConnectionInfoValues m_values;
};
