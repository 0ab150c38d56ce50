/*
 * Builds named drawing styles by layering local XML files over built-in sizes and the desktop's
 * colours. A lookup returns a style already held or creates one: its constructor fills in the
 * defaults, up to three files overwrite single values, and the field colours are recomputed from
 * the named ones after each style element. The desktop colours come from a replaceable
 * process-wide source and are copied at construction, so a source installed later affects only
 * styles built, or reset to defaults, after that.
 */
#include "xfDrawingStyle.h"

#include "xfCatalogueFiles.h"
#include "xfFileHelpers.h"
#include "xfNumberText.h"
#include "xfPathConfinement.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The element names of the named colours, in member order.
constexpr const char* kColourNames[kNamedColourCount] = {
    "_3DDKSHADOW",
    "_3DFACE",
    "BTNFACE",
    "_3DHILIGHT",
    "_3DHIGHLIGHT",
    "BTNHILIGHT",
    "BTNHIGHLIGHT",
    "_3DLIGHT",
    "_3DSHADOW",
    "BTNSHADOW",
    "ACTIVEBORDER",
    "ACTIVECAPTION",
    "APPWORKSPACE",
    "BACKGROUND",
    "DESKTOP",
    "BTNTEXT",
    "CAPTIONTEXT",
    "GRADIENTACTIVECAPTION",
    "GRADIENTINACTIVECAPTION",
    "GRAYTEXT",
    "HIGHLIGHT",
    "HIGHLIGHTTEXT",
    "HOTLIGHT",
    "INACTIVEBORDER",
    "INACTIVECAPTION",
    "INACTIVECAPTIONTEXT",
    "INFOBK",
    "INFOTEXT",
    "MENU",
    "MENUHILIGHT",
    "MENUBAR",
    "MENUTEXT",
    "SCROLLBAR",
    "WINDOW",
    "WINDOWFRAME",
    "WINDOWTEXT",
    "EASYREADING",
};

// Red sits in the lowest byte, so rgb(212, 208, 200) is 0xC8D0D4, which a style file writes in
// decimal as 13160660.
constexpr int rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

constexpr int kEasyReading = 0xCDFBFE;

// The classic desktop scheme, in member order.
constexpr int kClassicColours[kNamedColourCount] = {
    rgb(64, 64, 64),    rgb(212, 208, 200), rgb(212, 208, 200), rgb(255, 255, 255), rgb(255, 255, 255),
    rgb(255, 255, 255), rgb(255, 255, 255), rgb(212, 208, 200), rgb(128, 128, 128), rgb(128, 128, 128),
    rgb(212, 208, 200), rgb(10, 36, 106),   rgb(128, 128, 128), rgb(58, 110, 165),  rgb(58, 110, 165),
    rgb(0, 0, 0),       rgb(255, 255, 255), rgb(166, 202, 240), rgb(192, 192, 192), rgb(128, 128, 128),
    rgb(10, 36, 106),   rgb(255, 255, 255), rgb(0, 0, 128),     rgb(212, 208, 200), rgb(128, 128, 128),
    rgb(212, 208, 200), rgb(255, 255, 225), rgb(0, 0, 0),       rgb(212, 208, 200), rgb(10, 36, 106),
    rgb(212, 208, 200), rgb(0, 0, 0),       rgb(212, 208, 200), rgb(255, 255, 255), rgb(0, 0, 0),
    rgb(0, 0, 0),       kEasyReading,
};

class ClassicColours final : public xfSystemColourSource {
public:
    // The enum value is the index and is not range-checked. The enum, the element names and this
    // colour table must therefore keep the same order and length.
    [[nodiscard]] int GetSystemColour(xfSystemColour colour) const override {
        return kClassicColours[static_cast<std::size_t>(colour)];
    }
};

// A null source means the classic scheme. The atomic protects only the pointer: whoever installs a
// source must keep it alive while colours may still be asked of it.
const ClassicColours g_classic;
std::atomic<const xfSystemColourSource*> g_source{nullptr};

// The styles' own defaults for colours the desktop's scheme does not decide.
bool startsAtZero(xfSystemColour colour) {
    // These five start at 0 whatever source is installed, although the classic table has values
    // for them; a style file can still set them.
    switch (colour) {
    case xfSystemColour::COLOR_GRADIENTACTIVECAPTION:
    case xfSystemColour::COLOR_GRADIENTINACTIVECAPTION:
    case xfSystemColour::COLOR_HOTLIGHT:
    case xfSystemColour::COLOR_MENUHILIGHT:
    case xfSystemColour::COLOR_MENUBAR:
        return true;
    default:
        return false;
    }
}

// "<Xml>/<name>/<file>" for a name that is a plain folder name; empty otherwise, or without an Xml folder.
fs::path styleFile(std::wstring_view name, const char* file) {
    const std::wstring xml = xfGetEnvironment()->GetXmlDirectory();
    // The name becomes a path component, so it must pass the plain-folder-name check before it is
    // joined. The empty path returned otherwise is treated by ReadStyleFile as nothing to read.
    if (xml.empty() || !xfIsPlainFolderName(name)) {
        return {};
    }
    return xfToPath(xml) / xfToPath(name) / file;
}

} // namespace

void xfSetSystemColourSource(const xfSystemColourSource* source) {
    g_source.store(source);
}

int xfGetSystemColour(xfSystemColour colour) {
    // The pointer is loaded once, so the test and the call use the same source even if another
    // thread swaps it in between.
    const xfSystemColourSource* source = g_source.load();
    return (source ? *source : static_cast<const xfSystemColourSource&>(g_classic)).GetSystemColour(colour);
}

xfDrawingStyle::xfDrawingStyle() {
    SetDefaults();
    DeriveFieldColours();
}

// Leaves the field colours and the name alone. A caller resetting an existing style must call
// DeriveFieldColours afterwards, as the constructor does, or the field colours still reflect the
// old named ones.
void xfDrawingStyle::SetDefaults() {
    m_fontSize = 8;
    m_subfileOption = 0;
    m_smallestSubfileFont = 7;
    m_videoWidths = {40, 60, 80, 132};
    m_videoFonts = {8, 8, 8, 8};
    for (int i = 0; i < kNamedColourCount; ++i) {
        // The easy-reading colour and the five zero colours are settled first, so the source is
        // asked only for the remaining ones.
        const auto colour = static_cast<xfSystemColour>(i);
        m_namedColours[static_cast<std::size_t>(i)] = colour == xfSystemColour::COLOR_EASYREADING
                                                          ? kEasyReading
                                                      : startsAtZero(colour) ? 0
                                                                             : xfGetSystemColour(colour);
    }
}

bool xfDrawingStyle::Parse(std::string_view name, std::wstring_view text) {
    const int value = static_cast<int>(xfReadDecimalInRange(text, INT_MIN, INT_MAX));
    // Built on each call because the rows point into this object's own members. Names are compared
    // exactly, including case.
    struct Size {
        const char* name;
        int* member;
    } sizes[] = {
        {"FONTDIM", &m_fontSize},
        {"SUBFILEOPT", &m_subfileOption},
        {"SUBFILEMINFONT", &m_smallestSubfileFont},
        {"VIDEODIM1", &m_videoWidths[0]},
        {"VIDEODIM2", &m_videoWidths[1]},
        {"VIDEODIM3", &m_videoWidths[2]},
        {"VIDEODIM4", &m_videoWidths[3]},
        {"VIDEOFONT1", &m_videoFonts[0]},
        {"VIDEOFONT2", &m_videoFonts[1]},
        {"VIDEOFONT3", &m_videoFonts[2]},
        {"VIDEOFONT4", &m_videoFonts[3]},
    };
    for (const Size& size : sizes) {
        if (name == size.name) {
            *size.member = value;
            return true;
        }
    }
    for (int i = 0; i < kNamedColourCount; ++i) {
        // Names that share a classic colour are still separate slots: setting "_3DFACE" does not
        // change "BTNFACE", and only the latter feeds the field colours.
        if (name == kColourNames[i]) {
            m_namedColours[static_cast<std::size_t>(i)] = value;
            return true;
        }
    }
    return false;
}

void xfDrawingStyle::ParseElement(xmlNodePtr element) {
    for (xmlNodePtr child = element ? element->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        // The result is ignored, so unknown elements are skipped. Values with no element here keep
        // what defaults or earlier files gave them, which is what lets files overlay one another;
        // of two equal elements the later wins.
        Parse(reinterpret_cast<const char*>(child->name), xfXmlGetNodeTextW(child).value_or(L""));
    }
    DeriveFieldColours();
}

void xfDrawingStyle::DeriveFieldColours() {
    const int face = GetNamedColour(xfSystemColour::COLOR_BTNFACE);
    const int window = GetNamedColour(xfSystemColour::COLOR_WINDOW);
    // Position 0 is member 13, so the order of this list is the mapping. All twelve are rewritten
    // on each call, so a value put directly into a field colour does not last.
    m_fieldColours = {face,
                      face,
                      face,
                      face,
                      GetNamedColour(xfSystemColour::COLOR_BTNTEXT),
                      window,
                      GetNamedColour(xfSystemColour::COLOR_WINDOWTEXT),
                      window,
                      kEasyReading,
                      0,
                      0,
                      0x20000};
}

int xfDrawingStyle::GetFieldColour(int member) const {
    // Member 18 maps to index 5, the window colour; 12 and 25 give -1 and 12, both outside the
    // range, and answer 0. Members 22 and 23 also hold 0, so a 0 does not prove the number was
    // wrong.
    const int i = member - kFirstFieldColour;
    return i >= 0 && i < kFieldColourCount ? m_fieldColours[static_cast<std::size_t>(i)] : 0;
}

// Call this before the first lookup of "DEFAULT" or of no name; otherwise GetStyle loads a
// "DEFAULT" through the style files instead of using the plain defaults.
void xfDrawingStyles::AddDefault() {
    auto style = std::make_unique<xfDrawingStyle>();
    style->m_name = L"DEFAULT";
    Add(std::move(style));
}

xfDrawingStyle* xfDrawingStyles::GetStyle(std::optional<std::wstring_view> name) {
    const std::wstring_view wanted = name.value_or(L"DEFAULT");
    xfDrawingStyle* fallback = nullptr;
    for (std::size_t i = 0; i < GetSize(); ++i) {
        xfDrawingStyle* style = GetAt(i);
        if (style->m_name == wanted) {
            return style;
        }
        if (style->m_name == L"DEFAULT") {
            fallback = style;
        }
    }
    // Here 0 means a style was appended, which is why the last entry is the one wanted. A name
    // without files of its own also gets an entry, made of the defaults and the user's styles, so
    // later lookups find it without reading files.
    if (LoadStyleSet(wanted) == 0) {
        return GetAt(GetSize() - 1);
    }
    return fallback;
}

int xfDrawingStyles::LoadStyleSet(std::optional<std::wstring_view> name) {
    if (!name) {
        return 1;
    }
    // A name already held is not read again, so changes to its files do not reach the existing
    // style.
    for (std::size_t i = 0; i < GetSize(); ++i) {
        if (GetAt(i)->m_name == *name) {
            return 1;
        }
    }
    auto style = std::make_unique<xfDrawingStyle>();
    style->m_name = std::wstring(*name);
    // The order sets precedence: if userstyles.xml gives FONTDIM 9 and styles.xml gives 10, the
    // result is 10 unless userlibstyles.xml sets it again. The style joins the array only once all
    // three have been applied.
    LoadUserStyles(*style);
    LoadStyles(*style, *name);
    LoadUserLibStyles(*style, *name);
    Add(std::move(style));
    return 0;
}

void xfDrawingStyles::LoadUserStyles(xfDrawingStyle& style) {
    const std::wstring xml = xfGetEnvironment()->GetXmlDirectory();
    if (!xml.empty()) {
        // This file lies directly in the Xml folder, so it applies to each style set loaded by
        // name and needs no name check.
        ReadStyleFile(style, xfToPath(xml) / "userstyles.xml");
    }
}

void xfDrawingStyles::LoadStyles(xfDrawingStyle& style, std::wstring_view name) {
    ReadStyleFile(style, styleFile(name, "styles.xml"));
}

void xfDrawingStyles::LoadUserLibStyles(xfDrawingStyle& style, std::wstring_view name) {
    ReadStyleFile(style, styleFile(name, "userlibstyles.xml"));
}

void xfDrawingStyles::ReadStyleFile(xfDrawingStyle& style, const fs::path& file) {
    // An empty path never reaches the parser. Without a document the style keeps all it had, so a
    // missing file simply adds no layer.
    xfXmlDocument doc(file.empty() ? nullptr : xfXmlParseFile(file));
    if (!doc) {
        return;
    }
    xfForEachCatalogueEntry(doc.get(), "XFSTYLES", "XFSTYLE",
                            [&style](xmlNodePtr entry) { style.ParseElement(entry); });
}
