#pragma once
// The static description of one record format of a display file, as the display-file description gives
// it: its names (the name, the alternative and initial names, the XML-safe tag name and the element names
// of its indicators), its record type, its window styles, its place and extent on the screen and whether
// it is hidden. The record-format model adds the running state.
#include "xfDescriptionGeometry.h"

#include <cstdint>
#include <string>
#include <string_view>

// Record types the format model treats apart.
inline constexpr int kRecordTypePlain = 1;
inline constexpr int kRecordTypeSubfile = 2;
inline constexpr int kRecordTypeSubfileControl = 4;
inline constexpr int kRecordTypeWindow = 6;
inline constexpr int kRecordTypeAlwaysShown = 7; // always takes its owner's displayed flag
inline constexpr int kRecordTypeGroup = 11;
inline constexpr int kRecordTypeFramed = 12;

inline constexpr std::uint32_t kFormatDefaultBaseStyle = 0x50000000u;

class xfFormat : public xfDescriptionGeometry {
public:
    xfFormat() = default;
    virtual ~xfFormat() = default;
    xfFormat(const xfFormat&) = default;
    xfFormat& operator=(const xfFormat&) = default;

    // The name, the initial and the alternative name, the tag name made of it and the indicator element
    // names "<name>IND99" and "<name>OUT99".
    void SetName(const std::wstring& name);
    // The tag name: the text in its XML-safe form ("$" becomes "d", "#" and "£" become "p", "@" and "§"
    // become "r"), and the indicator element names made of it.
    void SetTagName(std::wstring_view text);
    void SetAlternativeName(std::wstring name) { m_alternativeName = std::move(name); }
    // True when text equals, case-sensitively, the name, the initial name, the alternative name or the
    // tag name.
    [[nodiscard]] virtual bool MatchesName(std::wstring_view text) const;

    [[nodiscard]] const std::wstring& GetName() const { return m_name; }
    [[nodiscard]] const std::wstring& GetAlternativeName() const { return m_alternativeName; }
    [[nodiscard]] const std::wstring& GetInitialName() const { return m_initialName; }
    [[nodiscard]] const std::wstring& GetTagName() const { return m_tagName; }
    [[nodiscard]] const std::wstring& GetDescription() const { return m_description; }
    void SetDescription(std::wstring text) { m_description = std::move(text); }
    [[nodiscard]] int GetRecordType() const { return m_recordType; }
    void SetRecordType(int type) { m_recordType = type; }
    [[nodiscard]] std::uint32_t GetBaseStyle() const { return m_baseStyle; }
    void SetBaseStyle(std::uint32_t style) { m_baseStyle = style; }
    [[nodiscard]] std::uint32_t GetExtendedStyle() const { return m_extendedStyle; }
    void SetExtendedStyle(std::uint32_t style) { m_extendedStyle = style; }
    // Hidden by the description ("XFHIDD").
    [[nodiscard]] int GetHiddenFlag() const { return m_hidden; }
    void SetHiddenFlag(int hidden) { m_hidden = hidden; }
    // The element names of the format's indicators and changed indicators in the host's documents, made
    // of the tag name and of the name.
    [[nodiscard]] const std::wstring& GetIndicatorTagByTag() const { return m_indicatorTagByTag; }
    [[nodiscard]] const std::wstring& GetIndicatorTagByName() const { return m_indicatorTagByName; }
    [[nodiscard]] const std::wstring& GetChangedTagByTag() const { return m_changedTagByTag; }
    [[nodiscard]] const std::wstring& GetChangedTagByName() const { return m_changedTagByName; }

private:
    std::wstring m_name;
    std::wstring m_alternativeName;
    std::wstring m_initialName;
    std::wstring m_tagName;
    std::wstring m_description;
    int m_recordType = kRecordTypePlain;
    std::uint32_t m_baseStyle = kFormatDefaultBaseStyle;
    std::uint32_t m_extendedStyle = 0;
    int m_hidden = 0;
    std::wstring m_indicatorTagByTag;
    std::wstring m_indicatorTagByName;
    std::wstring m_changedTagByTag;
    std::wstring m_changedTagByName;
};
