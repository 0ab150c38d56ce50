#pragma once
// The messages a model passes to its observers (xfBaseModel::UpdateAllObservers). A receiver recognises a
// message by its type and reads its payload; the codes are chosen by the senders. A message lives for the
// call only: the sender makes it, usually on its own stack, and nobody keeps it.
#include <array>
#include <cstdint>
#include <string>
#include <utility>

struct xfGuid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::array<std::uint8_t, 8> data4;
    friend bool operator==(const xfGuid&, const xfGuid&) = default;
};

// The interface id every message answers to.
inline constexpr xfGuid kMessageInterfaceId{
    0x92627E6B, 0xAC36, 0x42D7, {0x97, 0x20, 0xB7, 0x9D, 0xC3, 0x27, 0x04, 0x1C}};

enum class xfMessageType : int {
    Window = 1,
    ModelEvent = 2,
    Subfile = 3,
    Job = 6,
    Error = 7,
    Show = 8,
    TimerEvent = 9,
};

class xfModelMessage {
public:
    virtual ~xfModelMessage() = default;

    [[nodiscard]] xfMessageType GetMessageType() const { return m_type; }
    // The message itself for the message interface id; nothing for any other id.
    [[nodiscard]] xfModelMessage* QueryGuid(const xfGuid& id) {
        return id == kMessageInterfaceId ? this : nullptr;
    }

protected:
    explicit xfModelMessage(xfMessageType type) : m_type(type) {}
    xfModelMessage(const xfModelMessage&) = default;
    xfModelMessage& operator=(const xfModelMessage&) = default;

private:
    xfMessageType m_type;
};

// A message that carries a code and up to three integers.
class xfParamMessage : public xfModelMessage {
public:
    int code = 0;
    int param1 = 0;
    int param2 = 0;
    int param3 = 0;

protected:
    xfParamMessage(xfMessageType type, int c, int p1, int p2, int p3)
        : xfModelMessage(type), code(c), param1(p1), param2(p2), param3(p3) {}
};

// A window message for the observer's window: message id and its two parameters.
class xfWindowMessage final : public xfParamMessage {
public:
    xfWindowMessage(int message, int p1, int p2)
        : xfParamMessage(xfMessageType::Window, message, p1, p2, 0) {}
};

// Something happened to the model: event code and two parameters.
class xfModelEventMessage final : public xfParamMessage {
public:
    xfModelEventMessage(int event, int p1, int p2)
        : xfParamMessage(xfMessageType::ModelEvent, event, p1, p2, 0) {}
};

class xfSubfileMessage final : public xfParamMessage {
public:
    xfSubfileMessage(int c, int p1, int p2, int p3) : xfParamMessage(xfMessageType::Subfile, c, p1, p2, p3) {}
};

class xfJobMessage final : public xfParamMessage {
public:
    xfJobMessage(int c, int p1, int p2, int p3) : xfParamMessage(xfMessageType::Job, c, p1, p2, p3) {}
};

// A host message of the job: code 2 the job's messages were emptied, code 1 one was added (its place in the
// job's list, its type and severity, and its text).
class xfErrorMessage final : public xfParamMessage {
public:
    xfErrorMessage(int c, int p1, int p2, int p3, std::wstring messageText = {})
        : xfParamMessage(xfMessageType::Error, c, p1, p2, p3), text(std::move(messageText)) {}

    std::wstring text;
};

class xfShowMessage final : public xfParamMessage {
public:
    xfShowMessage(int c, int p1, int p2, int p3) : xfParamMessage(xfMessageType::Show, c, p1, p2, p3) {}
};
