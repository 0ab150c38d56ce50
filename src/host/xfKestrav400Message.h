#pragma once
// One message of a host answer ("KVMSG"): its type, its severity and its text.
#include <cstdint>
#include <string>
#include <utility>

class xfKestrav400Message {
public:
    // The severities that put a message in the answer's severe list.
    static constexpr std::int32_t kSevere = 99;
    static constexpr std::int32_t kSevereAlso = 9999;

    xfKestrav400Message() = default;
    xfKestrav400Message(std::int32_t type, std::int32_t severity, std::wstring text)
        : m_type(type), m_severity(severity), m_text(std::move(text)) {}

    [[nodiscard]] std::int32_t GetType() const { return m_type; }
    [[nodiscard]] std::int32_t GetSeverity() const { return m_severity; }
    [[nodiscard]] const std::wstring& GetText() const { return m_text; }
    void SetType(std::int32_t type) { m_type = type; }
    void SetSeverity(std::int32_t severity) { m_severity = severity; }
    void SetText(std::wstring text) { m_text = std::move(text); }

    [[nodiscard]] bool IsSevere() const { return IsSevereSeverity(m_severity); }
    [[nodiscard]] static bool IsSevereSeverity(std::int32_t severity) {
        return severity == kSevere || severity == kSevereAlso;
    }

private:
    std::int32_t m_type = 0;
    std::int32_t m_severity = 0;
    std::wstring m_text;
};
