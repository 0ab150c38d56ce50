#pragma once
// The static description of one field of a record format, as the display-file description gives it: its
// names, data type, length and decimals, the kind of control that shows it, the control's window styles,
// its place and extent in the format grid and whether it is hidden.
#include "xfDescriptionGeometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Component kinds the description layer itself knows about.
inline constexpr int kFieldKindDefault = 2;
inline constexpr int kFieldKindLargeObject = 54; // fields named "WLOB_..."
inline constexpr int kFieldKindFormatLevel = 804;
inline constexpr int kFieldKindFormatLevelOld = 807; // the host's older code for 804
// Child and visible: a control is shown unless the description says otherwise.
inline constexpr std::uint32_t kFieldDefaultWindowStyle = 0x50000000u;

class xfField : public xfDescriptionGeometry {
public:
    xfField() = default;
    virtual ~xfField() = default;
    xfField(const xfField&) = default;
    xfField& operator=(const xfField&) = default;

    // Stores the name as the name, the alternative name, the external name and (with the characters an
    // XML name cannot hold replaced) the XML-safe name.
    virtual void SetName(const std::wstring& name);
    // The XML-safe form of text: "$" becomes "d", "#" and "£" become "p", "@" and "§" become "r" ("£" and
    // "§" are what the host's Italian code page delivers for "#" and "@"); any other character an element
    // name cannot hold becomes "_", and a name that cannot begin as it does gets "_" in front.
    void SetXmlSafeName(std::wstring_view text);
    [[nodiscard]] static std::wstring MakeXmlSafeName(std::wstring_view text);
    // True when name equals, case-sensitively, the name, the external name, the alternative name or the
    // XML-safe name.
    [[nodiscard]] virtual bool MatchesName(std::wstring_view name) const;

    [[nodiscard]] const std::wstring& GetName() const { return Texts().name; }
    [[nodiscard]] const std::wstring& GetAlternativeName() const { return Texts().alternativeName; }
    [[nodiscard]] const std::wstring& GetXmlSafeName() const { return Texts().xmlSafeName; }
    [[nodiscard]] const std::wstring& GetExternalName() const { return Texts().externalName; }
    void SetExternalName(std::wstring name) { WritableTexts().externalName = std::move(name); }
    [[nodiscard]] const std::wstring& GetDescription() const { return Texts().description; }
    void SetDescription(std::wstring text) { WritableTexts().description = std::move(text); }
    // "A" alphanumeric, "N" numeric, "G" graphic and the other host data-type letters.
    [[nodiscard]] wchar_t GetDataType() const { return m_dataType; }
    void SetDataType(wchar_t type) { m_dataType = type; }
    [[nodiscard]] int GetLength() const { return m_length; }
    void SetLength(int length) { m_length = length; }
    [[nodiscard]] int GetDecimals() const { return m_decimals; }
    void SetDecimals(int decimals) { m_decimals = decimals; }
    // The code that chooses the control that shows the field.
    [[nodiscard]] int GetComponentKind() const { return m_componentKind; }
    void SetComponentKind(int kind) { m_componentKind = kind; }
    [[nodiscard]] std::uint32_t GetWindowStyle() const { return m_windowStyle; }
    void SetWindowStyle(std::uint32_t style) { m_windowStyle = style; }
    [[nodiscard]] std::uint32_t GetExtendedStyle() const { return m_extendedStyle; }
    void SetExtendedStyle(std::uint32_t style) { m_extendedStyle = style; }
    // Hidden by the description ("XFHIDD"), as a service field of its format or because key fields
    // replaced it.
    [[nodiscard]] int GetHiddenFlag() const { return m_hidden; }
    void SetHiddenFlag(int hidden) { m_hidden = hidden; }
    // The tag text a query result gives its column.
    [[nodiscard]] const std::wstring& GetTagText() const { return Texts().tagText; }
    void SetTagText(std::wstring text) { WritableTexts().tagText = std::move(text); }

private:
    // The texts of the description. A copy of a field (every field of every subfile row) shares them with
    // the field it was copied from until either changes one of them.
    struct DescriptionTexts {
        std::wstring name;
        std::wstring alternativeName;
        std::wstring xmlSafeName;
        std::wstring externalName;
        std::wstring description;
        std::wstring tagText;
    };
    [[nodiscard]] const DescriptionTexts& Texts() const;
    // The texts this field alone holds, taken apart from any copy first.
    [[nodiscard]] DescriptionTexts& WritableTexts();

    std::shared_ptr<DescriptionTexts> m_texts; // none while every text is empty
    wchar_t m_dataType = L'A';
    int m_length = 0;
    int m_decimals = 0;
    int m_componentKind = kFieldKindDefault;
    std::uint32_t m_windowStyle = kFieldDefaultWindowStyle;
    std::uint32_t m_extendedStyle = 0;
    int m_hidden = 0;
};
