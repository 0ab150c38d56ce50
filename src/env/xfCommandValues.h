#pragma once
// Two plain records the command and key handling of several parts share: the values of a catalogue
// command being applied to a field, and a set of custom keys.
#include <array>
#include <string>
#include <vector>

class xfCommandValues {
public:
    xfCommandValues() { Reset(); }
    virtual ~xfCommandValues() = default;

    // The ten parameter integers go back to -1; nothing else changes.
    void Reset() { m_parameterValues.fill(-1); }

    std::vector<std::wstring> m_texts;
    std::array<std::wstring, 4> m_heads;
    std::array<std::wstring, 10> m_parameterTexts; // the M attribute of parameter i
    std::array<std::wstring, 2> m_names;
    std::array<int, 10> m_parameterValues{}; // LO (or D when LO is below 1) of parameter i
    std::array<int, 4> m_flags{};
    std::array<std::wstring, 5> m_strings;
    std::array<int, 6> m_values{};
};

class xfCustomKeys {
public:
    virtual ~xfCustomKeys() = default;

    // Copies every member but the owner link (set to none) and the second string (kept as it is).
    void Copy(const xfCustomKeys& other) {
        const std::wstring kept = m_strings[1];
        *this = other;
        m_owner = nullptr;
        m_strings[1] = kept;
    }

    void* m_owner = nullptr;
    std::array<int, 11> m_keys{};
    std::array<std::wstring, 12> m_strings;
    int m_state = 0;
};
