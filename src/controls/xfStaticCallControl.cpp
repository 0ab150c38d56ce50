/*
 * Takes call commands out of a field and places the calls through a dialer once the user agrees.
 * RefreshText moves the field's text into a timer event on the field and empties the field. When
 * the event is due, OnTimerEvent passes the text to ApplyCallValue, which parses it into
 * m_command, asks the user and drives the dialer. m_callActive links one command to the next:
 * while it is set, only DISCONNECT has an effect.
 */
#include "xfStaticCallControl.h"

#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfMessageBox.h"
#include "xfResourceString.h"
#include "xfTimerEvent.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <utility>

void xfDialer::SetMedia(int code) {
    // The desktop's handler chooses the media itself.
    xfTraceFormat(L"xfDialer: media %d not passed on", code);
}

void xfDialer::SetExtra(const std::wstring& extra) {
    if (!extra.empty()) {
        // Only the length is traced, so the host's text stays out of the trace.
        xfTraceFormat(L"xfDialer: extra value of %d characters not passed on", static_cast<int>(extra.size()));
    }
}

std::wstring xfDialer::CallUrl(int protocol, const std::wstring& address) {
    // "+" and "@" stay readable because phone numbers and SIP addresses need them; other reserved
    // characters are encoded. For protocol 1, "+12 34" becomes "tel:+12%2034".
    const QByteArray encoded = QUrl::toPercentEncoding(QString::fromStdWString(address), "+@");
    const wchar_t* scheme = protocol == kProtocolInternet ? L"sip:" : L"tel:";
    return scheme + QString::fromLatin1(encoded).toStdWString();
}

int xfDialer::Connect() {
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    // An empty address never reaches the desktop; it gives 0, as a missing environment does.
    if (environment == nullptr || m_address.empty()) {
        return 0;
    }
    return environment->ShellExecuteWithMessage(L"open", CallUrl(m_protocol, m_address), L"", L"", 1);
}

bool xfStaticCallControl::UserAgreesToCall(int protocol, const std::wstring& address) {
    // The address as the user reads it, on one line: no control character of the host's can break it.
    std::wstring shown = protocol == xfDialer::kProtocolInternet ? L"sip:" : L"tel:";
    for (const wchar_t c : address) {
        shown += c < L' ' || c == 0x7f ? L' ' : c;
    }
    xfMessageBoxRequest box;
    box.messageId = kMsgPlaceHostCall;
    box.text = xfLoadString(kMsgPlaceHostCall, L"L'applicazione chiede di chiamare:") + L"\n\n" + shown +
               L"\n\n" + xfLoadString(kMsgPlaceHostCallQuestion, L"Chiamare?");
    box.buttons = xfMsgButtons::YesNo;
    box.icon = xfMsgIcon::Question;
    // Only an explicit Yes is consent; any other answer counts as a refusal.
    return xfAskHostQuestion(box) == IDYES;
}

xfStaticCallControl::xfStaticCallControl(QWidget* parent)
    : xfStaticControl(parent), m_dialer(std::make_unique<xfDialer>()) {
    setFocusPolicy(Qt::NoFocus);
}

xfStaticCallControl::~xfStaticCallControl() = default;

bool xfStaticCallControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    // CreateWindow ends with RefreshText, so a command already in the field is taken during
    // creation.
    const bool created = CreateWindow(model, view, true);
    // The command is never shown.
    hide();
    return created;
}

void xfStaticCallControl::RefreshText() {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    // While the format is not active the command stays in the field, to be taken by a later
    // refresh.
    if (m_dialer == nullptr || field == nullptr || format == nullptr ||
        !format->IsFormatActive(format->GetName())) {
        return;
    }
    const std::wstring value = field->GetShownText();
    if (value.empty()) {
        return;
    }
    (void)SetViewportTimer(kCommandDelayMs);
    // The event gets its own copy of the text because the field is emptied next. Emptying it also
    // keeps another refresh from queueing the same command twice.
    field->AddTimerEvent(std::make_unique<xfTimerEvent>(xfTimerEvent::kPoll, 0, 0, new std::wstring(value),
                                                        kCommandPeriodSeconds, 1, 1));
    field->SetValue(L"", false);
    field->SetChanged(true);
}

std::wstring xfStaticCallControl::GetPendingCommand() const {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return {};
    }
    xfTimerEventList& events = field->GetTimerEvents();
    for (std::size_t i = 0; i < events.GetSize(); ++i) {
        // The field may carry other timer events; a command is known by its poll kind together
        // with a text target.
        if (events[i]->GetKind() == xfTimerEvent::kPoll && events[i]->GetTarget<std::wstring>() != nullptr) {
            return *events[i]->GetTarget<std::wstring>();
        }
    }
    return {};
}

int xfStaticCallControl::UpdateState() {
    hide();
    return 1;
}

// QWidget's show() and hide() both arrive at this virtual, so ignoring the argument keeps the
// control hidden whoever asks. An explicit hide also stops Qt from showing it along with its
// parent.
void xfStaticCallControl::setVisible(bool /*visible*/) {
    xfStaticControl::setVisible(false);
}

int xfStaticCallControl::OnContextMenu(int x, int y) {
    if (m_callActive) {
        return 0;
    }
    return xfStaticControl::OnContextMenu(x, y);
}

// "CONNECT;SIP;123;AVP;x;" gives action CONNECT, protocol 16, address 123, media 7 and extra x.
// "DISCONNECT;" changes the action alone.
void xfStaticCallControl::ParseCallValue(const std::wstring& value) {
    // Each part ends with ";"; a part without it ends the parsing, and parts not reached keep their values.
    std::size_t at = 0;
    // The target is written only when the closing ";" is found, which is why address and extra can
    // be passed directly and keep their old values otherwise.
    auto next = [&](std::wstring& part) {
        const std::size_t end = value.find(L';', at);
        if (end == std::wstring::npos) {
            return false;
        }
        part = value.substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::wstring part;
    if (!next(part)) {
        return;
    }
    m_command.action = part;
    if (!next(part)) {
        return;
    }
    const std::wstring protocol = part;
    // Both codes go back to 1 as soon as a protocol part arrives, so a command that stops there
    // does not inherit the previous media.
    m_command.protocol = 1;
    m_command.media = 1;
    if (protocol == L"IP" || protocol == L"SIP") {
        m_command.protocol = xfDialer::kProtocolInternet;
    }
    if (!next(m_command.address)) {
        return;
    }
    if (!next(part)) {
        return;
    }
    // INT adds a bit to the media and leaves the protocol at 1: "AV" with INT gives 3 | 0x10 = 19.
    m_command.media = part == L"AVP" ? 7 : part == L"AV" ? 3 : 1;
    if (protocol == L"INT") {
        m_command.media |= 0x10;
    }
    (void)next(m_command.extra);
}

void xfStaticCallControl::ApplyCallValue(const std::wstring& value) {
    if (value.empty()) {
        return;
    }
    // Parsing comes before the dialer check, so GetCommand reflects the command even when there is
    // no dialer.
    ParseCallValue(value);
    if (m_dialer == nullptr) {
        return;
    }
    if (m_callActive) {
        if (m_command.action == L"DISCONNECT") {
            m_callActive = false;
            m_dialer->Disconnect();
        }
        return;
    }
    const bool connect = m_command.action == L"CONNECT";
    // Busy is asked before the user is, so nobody is asked about a call that could not be placed.
    if ((!connect && m_command.action != L"CALLTO") || m_dialer->Busy()) {
        return;
    }
    // The host chose the address: the call is placed only when the user, shown it, agrees.
    if (!UserAgreesToCall(m_command.protocol, m_command.address)) {
        xfTrace(L"xfStaticCallControl: call declined");
        return;
    }
    m_callActive = true;
    // The dialer only stores the address and protocol here; Connect and CallTo read them, so they
    // must be set first.
    m_dialer->SetExtra(m_command.extra);
    m_dialer->SetAddress(m_command.address);
    m_dialer->SetProtocol(m_command.protocol);
    m_dialer->SetMedia(m_command.media);
    if (connect) {
        (void)m_dialer->Connect();
    } else {
        m_dialer->CallTo();
    }
}

int xfStaticCallControl::OnTimerEvent(xfTimerEvent& event) {
    // Acting on a command may bring a nested tick (a message box): the event is not entered twice.
    if (event.IsBusy()) {
        return 0;
    }
    const std::wstring* command = event.GetTarget<std::wstring>();
    if (command != nullptr && !command->empty()) {
        // ApplyCallValue works on a reference into the event, so the busy mark has to last until
        // it returns.
        event.SetBusy(true);
        ApplyCallValue(*command);
        event.SetBusy(false);
    }
    return 1;
}
