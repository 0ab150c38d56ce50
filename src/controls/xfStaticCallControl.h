#pragma once
// A call field (component code 51): the host writes a call command into the field, "ACTION;PROTOCOL;
// ADDRESS;MEDIA;EXTRA;", and the client hands it to the dialer, clears the field and marks it changed, so
// that the next request sends it back empty. The field's own text is never shown.
//
// There is no telephone control on this desktop: the dialer keeps the control's members and hands a call
// to the desktop's telephone handler as a "tel:" (protocol 1) or "sip:" (protocol 16) address.
#include "xfStaticControl.h"

#include <memory>
#include <string>

class xfDialer {
public:
    static constexpr int kProtocolTelephone = 1;
    static constexpr int kProtocolInternet = 16;

    virtual ~xfDialer() = default;
    virtual void SetProtocol(int code) { m_protocol = code; } // member 1
    virtual void SetAddress(const std::wstring& address) { m_address = address; } // member 2
    virtual void SetMedia(int code); // member 3
    virtual void SetExtra(const std::wstring& extra); // member 4
    // Member 5: opens the address with the desktop's handler of its protocol. The desktop's result.
    virtual int Connect();
    // Member 6: the desktop's handler takes no order to hang up; the call is simply over here.
    virtual void Disconnect() {}
    // Member 7: as Connect.
    virtual void CallTo() { (void)Connect(); }
    // Member 8: the desktop's handler is never busy.
    [[nodiscard]] virtual bool Busy() { return false; }

    // The address the desktop is handed: the scheme the protocol picks, then the address percent-encoded,
    // so that nothing of the host's address can change the scheme or become a second argument.
    [[nodiscard]] static std::wstring CallUrl(int protocol, const std::wstring& address);

private:
    int m_protocol = kProtocolTelephone;
    std::wstring m_address;
};

class xfStaticCallControl final : public xfStaticControl {
public:
    // A command taken waits on the field as a timer event of this period (seconds): the control's timer
    // looks at it every half second and acts on it once the period has passed.
    static constexpr int kCommandDelayMs = 500;
    static constexpr int kCommandPeriodSeconds = 3;
    // The question before a call the host ordered, and its last line (Yes or No, No the default).
    static constexpr unsigned kMsgPlaceHostCall = 57564;
    static constexpr unsigned kMsgPlaceHostCallQuestion = 57565;

    // The parts of the last command; parts a command does not reach keep their previous values.
    struct Command {
        std::wstring action;
        std::wstring address;
        std::wstring extra;
        int protocol = 1;
        int media = 1;
    };

    explicit xfStaticCallControl(QWidget* parent = nullptr);
    ~xfStaticCallControl() override;

    bool Create(xfFieldModel* model, xfFormatViewport* view) override;
    // Takes a command from the field: empties the field, marks it changed and leaves the command on the
    // field as a timer event, acted on when it is due (OnTimerEvent).
    void RefreshText() override;
    // The command is never shown: the control stays hidden whatever the field's state.
    int UpdateState() override;
    void setVisible(bool visible) override;
    // No menu while a call is active.
    int OnContextMenu(int x, int y) override;

    void ParseCallValue(const std::wstring& value);
    // A CONNECT or CALLTO is placed only once the user agrees to call the address shown.
    void ApplyCallValue(const std::wstring& value);
    // A command's timer event is due: acts on the command it carries. Always handled, so the event goes.
    int OnTimerEvent(xfTimerEvent& event) override;

    // Replaces the dialer (a recording one in tests).
    void SetDialer(std::unique_ptr<xfDialer> dialer) { m_dialer = std::move(dialer); }
    [[nodiscard]] const Command& GetCommand() const { return m_command; }
    [[nodiscard]] bool IsCallActive() const { return m_callActive; }
    // The first command waiting on the field; empty when none waits.
    [[nodiscard]] std::wstring GetPendingCommand() const;
    [[nodiscard]] bool IsCommandTimerRunning() const { return IsTimerRunning(); }

private:
    // Asks whether the address may be called under the protocol's scheme. True when the user agrees.
    static bool UserAgreesToCall(int protocol, const std::wstring& address);

    std::unique_ptr<xfDialer> m_dialer;
    Command m_command;
    bool m_callActive = false;
};
