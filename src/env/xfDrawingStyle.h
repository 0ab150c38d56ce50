#pragma once
// Drawing styles: named sets of colours and sizes with which forms, fields and grids are drawn. Every
// colour starts as the desktop's colour of the same name; local XML files override them per user
// ("<Xml>/userstyles.xml") and per style name ("<Xml>/<name>/styles.xml", then
// "<Xml>/<name>/userlibstyles.xml"), later files over earlier ones. No style file comes from the host.
#include "xfObjectArray.h"

#include <libxml/tree.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The desktop colours the styles start from, by the names the style files use.
enum class xfSystemColour : int {
    COLOR_3DDKSHADOW,
    COLOR_3DFACE,
    COLOR_BTNFACE,
    COLOR_3DHILIGHT,
    COLOR_3DHIGHLIGHT,
    COLOR_BTNHILIGHT,
    COLOR_BTNHIGHLIGHT,
    COLOR_3DLIGHT,
    COLOR_3DSHADOW,
    COLOR_BTNSHADOW,
    COLOR_ACTIVEBORDER,
    COLOR_ACTIVECAPTION,
    COLOR_APPWORKSPACE,
    COLOR_BACKGROUND,
    COLOR_DESKTOP,
    COLOR_BTNTEXT,
    COLOR_CAPTIONTEXT,
    COLOR_GRADIENTACTIVECAPTION,
    COLOR_GRADIENTINACTIVECAPTION,
    COLOR_GRAYTEXT,
    COLOR_HIGHLIGHT,
    COLOR_HIGHLIGHTTEXT,
    COLOR_HOTLIGHT,
    COLOR_INACTIVEBORDER,
    COLOR_INACTIVECAPTION,
    COLOR_INACTIVECAPTIONTEXT,
    COLOR_INFOBK,
    COLOR_INFOTEXT,
    COLOR_MENU,
    COLOR_MENUHILIGHT,
    COLOR_MENUBAR,
    COLOR_MENUTEXT,
    COLOR_SCROLLBAR,
    COLOR_WINDOW,
    COLOR_WINDOWFRAME,
    COLOR_WINDOWTEXT,
    COLOR_EASYREADING,
};
inline constexpr int kNamedColourCount = 37;

// Where the desktop's colours come from. The core answers the classic desktop scheme; the user interface
// may install its palette.
class xfSystemColourSource {
public:
    virtual ~xfSystemColourSource() = default;
    // The colour as 0x00BBGGRR.
    [[nodiscard]] virtual int GetSystemColour(xfSystemColour colour) const = 0;
};
// The source in force (not owned); nullptr restores the classic scheme.
void xfSetSystemColourSource(const xfSystemColourSource* source);
[[nodiscard]] int xfGetSystemColour(xfSystemColour colour);

class xfDrawingStyle {
public:
    static constexpr int kFirstFieldColour = 13;
    static constexpr int kFieldColourCount = 12;

    xfDrawingStyle();
    virtual ~xfDrawingStyle() = default;

    // The defaults: sizes 8, 0, 7, widths 40/60/80/132, fonts 8; every named colour the desktop's, but
    // GRADIENTACTIVECAPTION, GRADIENTINACTIVECAPTION, HOTLIGHT, MENUHILIGHT and MENUBAR 0 and EASYREADING
    // 0xCDFBFE.
    void SetDefaults();
    // Reads every child of an XFSTYLE element, then derives the field colours again.
    void ParseElement(xmlNodePtr element);
    // One value element: a size or a named colour, by its name, from the decimal value of its text;
    // false for any other name.
    bool Parse(std::string_view name, std::wstring_view text);
    // Members 13 to 16 BTNFACE, 17 BTNTEXT, 18 WINDOW, 19 WINDOWTEXT, 20 WINDOW, 21 0xCDFBFE, 22 and 23
    // 0, 24 0x20000.
    void DeriveFieldColours();

    // A field colour by its member number (13 to 24); 0 for another number.
    [[nodiscard]] int GetFieldColour(int member) const;
    [[nodiscard]] int GetNamedColour(xfSystemColour colour) const {
        return m_namedColours[static_cast<std::size_t>(colour)];
    }

    std::wstring m_name;
    int m_fontSize = 8;
    int m_subfileOption = 0;
    int m_smallestSubfileFont = 7;
    std::array<int, 4> m_videoWidths{40, 60, 80, 132};
    std::array<int, 4> m_videoFonts{8, 8, 8, 8};
    std::array<int, kFieldColourCount> m_fieldColours{};
    std::array<int, kNamedColourCount> m_namedColours{};
};

// Owns its styles.
class xfDrawingStyles : public xfObjectArray<xfDrawingStyle> {
public:
    // Appends "DEFAULT" with the defaults; no file is read for it.
    void AddDefault();
    // The first style of that name (case counts; none is "DEFAULT"); a name not loaded yet is loaded
    // (LoadStyleSet) and the new set returned; otherwise the last "DEFAULT", or nothing.
    xfDrawingStyle* GetStyle(std::optional<std::wstring_view> name);
    // 1 when there is no name or a style of that name exists; 0 after a new style was appended, named
    // and filled from userstyles.xml, styles.xml and userlibstyles.xml, in that order.
    int LoadStyleSet(std::optional<std::wstring_view> name);
    // Each reads one file into the style; a missing or broken file, a name that is no plain folder name
    // or no per-user host folder changes nothing.
    void LoadUserStyles(xfDrawingStyle& style);
    void LoadStyles(xfDrawingStyle& style, std::wstring_view name);
    void LoadUserLibStyles(xfDrawingStyle& style, std::wstring_view name);
    // The file's first root-level XFSTYLES: every XFSTYLE child, in document order, into the style.
    static void ReadStyleFile(xfDrawingStyle& style, const std::filesystem::path& file);
};
