#pragma once
// The drawing resources every window of the client shares: the screen fonts by font code, solid brushes
// by colour, the colour pairs of the display-attribute combinations, the series colours of the small
// value graphs, the corner markers of fields with commands, links or help, icons read from icon files,
// from the client's icon library and from the host's icon containers, the four kinds of value graph and
// the icon strips drawn inside a cell or a field. One instance per process, made once the QApplication
// exists (the core holds no Qt type) and reached through xfGetDrawingAndFormatting. User-interface thread
// only.
//
// Rectangles are given by their corners, QRect(QPoint(left, top), QPoint(right, bottom)), so that right()
// and bottom() are the values the layout computed (the host grid's exclusive right and bottom).
#include "xfIconFile.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QIcon;
class QPainter;

// A colour as the host and the settings write it: 0x00BBGGRR.
using xfColorRef = std::uint32_t;
[[nodiscard]] constexpr xfColorRef xfRGB(int r, int g, int b) {
    return static_cast<xfColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
[[nodiscard]] inline QColor xfToQColor(xfColorRef c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// The series colour of a value graph (1 to 10); black for any other index.
[[nodiscard]] xfColorRef xfGetGraphColor(int index);

// The character height in pixels of a point size at a resolution: the integer part of dpi × points / 72,
// one more when the first decimal digit of that value is above 5 (x.5 stays down). Computed from the
// numbers, so no locale's decimal separator can change it.
[[nodiscard]] int xfFontPixelHeight(int dpi, int points);

// One icon of a strip.
struct CIconInfo {
    QPixmap icon;
    QRect rect;
    QString code;
    std::vector<xfIconImage> group;
};

class xfDrawingAndFormatting {
public:
    // The font codes that have a font of their own; any other code takes the code-8 font.
    static constexpr int kFontCodes[6] = {7, 8, 10, 12, 14, 16};
    // Kept for the grids.
    static constexpr int kGridFontCode = 13;
    static constexpr int kGridSmallFontCode = 7;

    // Measures the screen and makes the fonts; dpi 0 takes the primary screen's vertical resolution.
    explicit xfDrawingAndFormatting(int dpi = 0);
    ~xfDrawingAndFormatting();
    xfDrawingAndFormatting(const xfDrawingAndFormatting&) = delete;
    xfDrawingAndFormatting& operator=(const xfDrawingAndFormatting&) = delete;

    [[nodiscard]] int GetScreenWidth() const { return m_screenWidth; }
    [[nodiscard]] int GetScreenHeight() const { return m_screenHeight; }
    [[nodiscard]] int GetResolution() const { return m_dpi; }

    // Fonts and brushes.
    [[nodiscard]] const QFont& GetFontForType(int code) const;
    // A solid brush of the colour, the same object for the same colour until the resources go: black and
    // white are the two stock brushes, every other colour is cached on first use.
    [[nodiscard]] const QBrush& GetBrush(xfColorRef colour);
    [[nodiscard]] const QBrush& GetRedBrush() { return GetBrush(xfRGB(255, 0, 0)); }
    [[nodiscard]] const QBrush& GetGreenBrush() { return GetBrush(xfRGB(0, 255, 0)); }
    [[nodiscard]] const QBrush& GetBlueBrush() { return GetBrush(xfRGB(0, 0, 255)); }
    [[nodiscard]] const QBrush& GetYellowBrush() { return GetBrush(xfRGB(255, 255, 0)); }
    [[nodiscard]] std::size_t GetBrushCount() const { return m_brushes.size(); }
    // The colour pair of a display-attribute type: text colour, and the background (which the pair may
    // replace) with its cached brush.
    void GetColorsForType(int type, xfColorRef& text, xfColorRef& background, const QBrush*& brush);

    // Markers; each leaves the painter as it found it.
    void DrawMarkRed(QPainter& painter, const QRect& rect, bool highlighted);
    void DrawMarkGreen(QPainter& painter, const QPoint& point, bool highlighted);
    void DrawMarkOrange(QPainter& painter, const QRect& rect, bool highlighted);
    void DrawMarkBlue(QPainter& painter, const QRect& rect, bool highlighted);
    void DrawInputMark(QPainter& painter, const QRect& rect);

    // Icons.
    // The first image of the icon file whose size is width × height; a null pixmap when the file cannot
    // be read, is no icon file, or has no such image.
    [[nodiscard]] static QPixmap CreateIconFromData(const std::filesystem::path& iconFile, int width,
                                                    int height);
    [[nodiscard]] static QPixmap CreateIconFromImage(const xfIconImage& image);
    // An icon of the host's resources: the host's name (a container file, "/RES/" before it or not) is
    // reduced to its bare file name in the folder (xfConfineName; nothing left: no icon), fetched there
    // when it is not there, then (with a width) extracted from its container, made at width × height
    // (height 0: square) and cached. Every local path a host names for a picture goes through here.
    [[nodiscard]] QPixmap LoadHostIcon(std::wstring_view hostName, const std::filesystem::path& resourceFolder,
                                       int width, int height);
    // The same in the session's resource folder; no icon without one.
    [[nodiscard]] QPixmap LoadHostIcon(std::wstring_view hostName, int width, int height);
    // The icon the desktop shows for a file of that name: its type by name in the MIME database, that
    // type's theme icon, else the generic file icon. The file itself is never read, so a name of the host
    // costs nothing.
    [[nodiscard]] static QIcon GetAssociatedIcon(const std::wstring& fileName);
    // A grey copy for disabled buttons: every pixel that is not black takes the level
    // 0.299 red + 0.587 green + 0.114 blue (truncated); transparency is kept.
    [[nodiscard]] static QPixmap MakeGrayIcon(const QPixmap& icon);
    // The folder of the client's icon library: one "IDI_<code>.ico" per icon group.
    void SetIconLibrary(const std::filesystem::path& folder) { m_iconLibrary = folder; }

    // Icon strips: five-character icon codes, ";" between them allowed.
    void DrawValueGraph(std::wstring_view codes, int left, int top, int right, int bottom, QPainter& painter);
    // The rectangle of the strip's first icon; out unchanged when the strip is empty.
    void GetFirstIconRect(std::wstring_view codes, QRect& out, int left, int top, int right, int bottom);
    // The code of the icon whose left < x < right, empty when none.
    void DrawSeparatedValues(std::wstring_view codes, int x, std::wstring& outCode, const QRect& rect);

    // The value graph of kind 0 (gauge), 1 (range bar), 2 (stacked bars) or 3 (chevrons) from a field's
    // shown text ("*<kind>;..."); other kinds draw nothing. The caller fills the background first.
    void DrawGraphByKind(int kind, QPainter& painter, std::wstring_view shownText, const QRect& rect);

    // How often a host icon was extracted from its container (the cache answers the others).
    [[nodiscard]] int GetHostIconExtractions() const { return m_hostIconExtractions; }

private:
    void LoadStrip(std::wstring_view codes);
    void LayoutStrip(int left, int top, int right, int bottom);
    void ClearStrip();
    [[nodiscard]] const std::vector<xfIconImage>* FindIconGroup(const std::wstring& code);
    // While the icon library is being fetched, looks now and then whether it came, and has every window
    // drawn again when it did.
    void WatchIconLibraryFetch();

    int m_dpi = 96;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    std::map<int, QFont> m_fonts;
    std::deque<std::pair<xfColorRef, QBrush>> m_brushes;
    std::vector<CIconInfo> m_strip;
    int m_stripCodeCount = 0;
    std::filesystem::path m_iconLibrary;
    bool m_watchingLibrary = false;
    std::map<std::wstring, std::vector<xfIconImage>> m_iconGroups;
    std::map<std::wstring, QPixmap> m_hostIcons;
    int m_hostIconExtractions = 0;
};

// The process's drawing resources: made on first use once a QGuiApplication exists; nullptr before.
[[nodiscard]] xfDrawingAndFormatting* xfGetDrawingAndFormatting();
// Frees them (the application's end).
void xfReleaseDrawingAndFormatting();
