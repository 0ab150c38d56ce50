/*
 * Draws the markers, icon strips and value graphs of fields and supplies the fonts, brushes,
 * colours and icons for them. A strip of five-character codes is loaded, laid out, used and
 * cleared within one call, so the strip members hold nothing between calls. Graph texts starting
 * with "*" are split at semicolons and drawn as gauge, range, stacked bars or chevrons. Fonts are
 * built in the constructor, while brushes, host icons and icon groups are cached when first asked
 * for. One instance serves the process; it needs the application object and lasts until it is
 * released.
 */
#include "xfDrawingAndFormatting.h"

#include "WDFFile.h"
#include "xfDrawingStyle.h"
#include "xfHostServices.h"
#include "xfKestrav400Session.h"
#include "xfPathConfinement.h"
#include "xfText.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwctype>

namespace {

constexpr xfColorRef kWhite = xfRGB(255, 255, 255);
constexpr xfColorRef kBlack = 0;

// Saves what a marker changes on the painter and puts it back.
class PainterState {
public:
    // The destructor does the restoring, so save and restore stay paired on every way out of a
    // drawing function. The painter must outlive this object.
    explicit PainterState(QPainter& painter) : m_painter(painter) { m_painter.save(); }
    ~PainterState() { m_painter.restore(); }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter& m_painter;
};

// An empty or negative size draws nothing. The gauge counts on this when two of its limits
// coincide or come in reverse order.
void Fill(QPainter& painter, int x, int y, int width, int height, xfColorRef colour) {
    if (width <= 0 || height <= 0) {
        return;
    }
    painter.fillRect(QRect(x, y, width, height), xfToQColor(colour));
}

// The ";"-separated parts of a value-graph text after its "*<kind>;".
std::vector<std::wstring> GraphParts(std::wstring_view text) {
    // "*G;100;40:2;30" gives "100", "40:2" and "30". Empty parts in the middle are kept so that
    // positions hold, while an empty last part is dropped. A text without the leading "*" or
    // without a semicolon gives no parts.
    std::vector<std::wstring> parts;
    const std::size_t start = text.find(L';');
    if (text.size() < 2 || text[0] != L'*' || start == std::wstring_view::npos) {
        return parts;
    }
    std::wstring part;
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        if (text[i] == L';') {
            parts.push_back(part);
            part.clear();
        } else {
            part += text[i];
        }
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

// Decimal values are read in the C locale; a text that is not a number reads as 0.
double Number(const std::vector<std::wstring>& parts, std::size_t i) {
    // A missing part reads as 0, so the graphs can ask for a position without checking how many
    // parts came.
    if (i >= parts.size()) {
        return 0.0;
    }
    std::string text = xfToUtf8(parts[i]);
    const std::size_t start = text.find_first_not_of(' ');
    text.erase(0, start == std::string::npos ? text.size() : start);
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is removed first.
    if (!text.empty() && text[0] == '+') {
        text.erase(0, 1);
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Characters after the number are ignored, so "12x" reads as 12. The finite test is needed
    // because from_chars also accepts "inf" and "nan".
    return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

// Reads leading spaces, a sign and digits, then stops at the first other character: " -12a" gives
// -12 and an empty text 0.
int Integer(std::wstring_view text) {
    long value = 0;
    bool negative = false;
    std::size_t i = 0;
    while (i < text.size() && text[i] == L' ') {
        ++i;
    }
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    // The limit is tested before each step, so the largest result is 99,999,999 * 10 + 9 =
    // 999,999,999, which fits an int.
    for (; i < text.size() && std::iswdigit(text[i]) && value < 100'000'000; ++i) {
        value = value * 10 + (text[i] - L'0');
    }
    return static_cast<int>(negative ? -value : value);
}

// Truncates a drawing coordinate, keeping absurd values inside what a widget can hold.
int Trunc(double value) {
    // Tested before the clamp because NaN passes through std::clamp unchanged, and converting it
    // to int is undefined.
    if (!std::isfinite(value)) {
        return 0;
    }
    // The cast drops the fraction towards zero: 7.9 becomes 7 and -7.9 becomes -7.
    return static_cast<int>(std::clamp(value, -1.0e6, 1.0e6));
}

void FillPolygon(QPainter& painter, const QPolygon& polygon, xfColorRef colour) {
    PainterState state(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The outline takes the same colour as the inside, so the edge pixels belong to the shape;
    // without antialiasing they stay sharp at these small sizes.
    painter.setPen(xfToQColor(colour));
    painter.setBrush(xfToQColor(colour));
    painter.drawPolygon(polygon);
}

std::unique_ptr<xfDrawingAndFormatting>& Instance() {
    // Held through a pointer so that the instance can be destroyed on request while this holder
    // lives until the program ends.
    static std::unique_ptr<xfDrawingAndFormatting> instance;
    return instance;
}

} // namespace

xfColorRef xfGetGraphColor(int index) {
    static constexpr xfColorRef colours[10] = {xfRGB(67, 128, 241),  xfRGB(71, 248, 248),  xfRGB(253, 35, 30),
                                               xfRGB(255, 183, 183), xfRGB(13, 128, 38),   xfRGB(63, 245, 31),
                                               xfRGB(237, 232, 12),  xfRGB(249, 255, 136), xfRGB(202, 0, 202),
                                               xfRGB(255, 196, 255)};
    // The colours are numbered from 1; 0, which is what a missing colour number reads as, and
    // anything above 10 give black.
    return index >= 1 && index <= 10 ? colours[index - 1] : kBlack;
}

int xfFontPixelHeight(int dpi, int points) {
    // Works in tenths of a pixel to round without floating point. For 96 dpi and 8 points, 7680 /
    // 72 gives 106 tenths, and the remainder 6 rounds up to 11 pixels. A remainder of exactly 5
    // rounds down.
    const long long tenths = static_cast<long long>(dpi) * points * 10 / 72;
    return static_cast<int>(tenths / 10 + (tenths % 10 > 5 ? 1 : 0));
}

xfDrawingAndFormatting::xfDrawingAndFormatting(int dpi) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        m_screenWidth = screen->geometry().width();
        m_screenHeight = screen->geometry().height();
    }
    // A positive argument wins over the screen's own resolution, and 96 serves when there is no
    // screen either.
    m_dpi = dpi > 0 ? dpi : (screen != nullptr ? static_cast<int>(screen->logicalDotsPerInchY()) : 96);
    for (int points : kFontCodes) {
        QFont font(QStringLiteral("Lucida Console"));
        // If the named font is not installed, the hint makes Qt look for another typewriter-like
        // one, so columns keep lining up.
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        font.setWeight(QFont::Normal);
        // Sized in pixels and not in points, so that m_dpi alone decides the height.
        font.setPixelSize(xfFontPixelHeight(m_dpi, points));
        m_fonts.emplace(points, font);
    }
}

xfDrawingAndFormatting::~xfDrawingAndFormatting() {
    ClearStrip();
}

// Code 13 shares the font of 12, and an unknown code gets that of 8. For this fallback 8 must stay
// among the font codes, because at() throws when the key is missing.
const QFont& xfDrawingAndFormatting::GetFontForType(int code) const {
    if (code == 13) {
        code = 12;
    }
    const auto it = m_fonts.find(code);
    return it != m_fonts.end() ? it->second : m_fonts.at(8);
}

// Black and white are answered from static brushes without a search. Any other colour is added on
// first request and found by a linear search afterwards, so each is held once.
const QBrush& xfDrawingAndFormatting::GetBrush(xfColorRef colour) {
    static const QBrush black(Qt::black);
    static const QBrush white(Qt::white);
    if (colour == kBlack) {
        return black;
    }
    if (colour == kWhite) {
        return white;
    }
    for (const auto& [cached, brush] : m_brushes) {
        if (cached == colour) {
            return brush;
        }
    }
    m_brushes.emplace_back(colour, QBrush(xfToQColor(colour)));
    return m_brushes.back().second;
}

void xfDrawingAndFormatting::GetColorsForType(int type, xfColorRef& text, xfColorRef& background,
                                              const QBrush*& brush) {
    // The background is both input and output: types 0, 1, 3, 6, 8 and 14 set only the text colour
    // and keep the background the caller passed in. The caller must therefore give it a value
    // beforehand.
    switch (type) {
    case 0:
    case 6:
        text = xfRGB(255, 0, 0);
        break;
    case 1:
    case 8:
        text = xfRGB(0, 0, 255);
        break;
    case 2:
    case 9:
        text = kBlack;
        background = xfRGB(0, 255, 0);
        break;
    case 3:
        text = xfRGB(0, 128, 0);
        break;
    case 4:
    case 11:
        text = xfRGB(255, 0, 0);
        background = xfRGB(255, 255, 0);
        break;
    case 5:
    case 10:
    case 12:
        text = kBlack;
        background = xfRGB(255, 0, 0);
        break;
    case 7:
    case 13:
        text = kWhite;
        background = xfRGB(0, 0, 255);
        break;
    case 14:
        text = kBlack;
        break;
    default: {
        text = kBlack;
        // The default drawing style's face colour; the desktop's button face without an environment.
        background = xfRGB(240, 240, 240);
        if (za400EnvironmentControl* environment = xfGetEnvironment()) {
            if (const xfDrawingStyle* style = environment->FindDrawingStyle(std::nullopt)) {
                background =
                    static_cast<xfColorRef>(style->GetFieldColour(xfDrawingStyle::kFirstFieldColour));
            }
        }
        break;
    }
    }
    // Taken after the switch so that the brush matches the final background, including one the
    // caller supplied.
    brush = &GetBrush(background);
}

// ---------------------------------------------------------------------------
// Markers

void xfDrawingAndFormatting::DrawMarkRed(QPainter& painter, const QRect& rect, bool highlighted) {
    PainterState state(painter);
    // QRect::right() is the last column inside: left 10 and width 20 give 29. The plain mark then
    // covers columns 29 and 30, one pixel outside the rectangle, so a repaint of the rectangle
    // alone does not reach all of it.
    const int right = rect.right();
    if (highlighted) {
        Fill(painter, right - 1, rect.top() + 1, 2, 2, xfRGB(255, 0, 0));
        Fill(painter, right + 1, rect.top() + 1, 1, 2, kWhite);
    } else {
        // The white square goes first and the red one over it, which leaves a white edge on the
        // left and at the bottom.
        Fill(painter, right - 1, rect.top(), 3, 3, kWhite);
        Fill(painter, right, rect.top(), 2, 2, xfRGB(255, 0, 0));
    }
}

void xfDrawingAndFormatting::DrawMarkGreen(QPainter& painter, const QPoint& point, bool highlighted) {
    PainterState state(painter);
    constexpr xfColorRef green = xfRGB(71, 139, 83);
    if (highlighted) {
        Fill(painter, point.x() + 1, point.y() + 1, 2, 2, green);
    } else {
        // Both squares start at the same point, so the white shows as an edge to the right and
        // below. At (5, 5) white covers 5 to 7 and green 5 to 6; the highlighted mark moves to 6
        // to 7 and has no edge.
        Fill(painter, point.x(), point.y(), 3, 3, kWhite);
        Fill(painter, point.x(), point.y(), 2, 2, green);
    }
}

void xfDrawingAndFormatting::DrawMarkOrange(QPainter& painter, const QRect& rect, bool highlighted) {
    PainterState state(painter);
    constexpr xfColorRef orange = xfRGB(255, 156, 23);
    const int right = rect.right();
    const int bottom = rect.bottom();
    if (highlighted) {
        Fill(painter, right - 1, bottom, 2, 2, orange);
    } else {
        // Two single white pixels stand in for the white square here, and the mark itself reaches
        // one pixel past the right and bottom edges.
        Fill(painter, right - 1, bottom, 1, 1, kWhite);
        Fill(painter, right - 1, bottom - 2, 1, 1, kWhite);
        Fill(painter, right, bottom, 2, 2, orange);
    }
}

void xfDrawingAndFormatting::DrawMarkBlue(QPainter& painter, const QRect& rect, bool highlighted) {
    PainterState state(painter);
    constexpr xfColorRef blue = xfRGB(0, 0, 255);
    const int bottom = rect.bottom();
    if (highlighted) {
        Fill(painter, rect.left() + 1, bottom + 1, 2, 2, blue);
    } else {
        // The white square starts one row higher than the blue one, so its edge shows above and to
        // the right.
        Fill(painter, rect.left(), bottom - 1, 3, 3, kWhite);
        Fill(painter, rect.left(), bottom, 2, 2, blue);
    }
}

void xfDrawingAndFormatting::DrawInputMark(QPainter& painter, const QRect& rect) {
    PainterState state(painter);
    const QColor grey = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    // A line four pixels long and one high, two rows above the last one and inside the rectangle.
    // Its colour is the palette's disabled text, so it follows the desktop's colours.
    painter.fillRect(QRect(rect.left() + 1, rect.bottom() - 2, 4, 1), grey);
}

// ---------------------------------------------------------------------------
// Icons

QPixmap xfDrawingAndFormatting::CreateIconFromImage(const xfIconImage& image) {
    QImage decoded;
    if (image.png) {
        // The data in an icon entry is either a complete PNG image or a bitmap; the flag decides
        // which decoder runs.
        decoded = QImage::fromData(image.data.data(), static_cast<int>(image.data.size()), "PNG");
    } else {
        std::vector<std::uint32_t> pixels;
        if (xfDecodeIconBitmap(image, pixels)) {
            decoded = QImage(image.width, image.height, QImage::Format_ARGB32);
            // Copied row by row through scanLine, so the result does not depend on how QImage lays
            // out its lines.
            for (int y = 0; y < image.height; ++y) {
                std::copy_n(pixels.data() +
                                static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width),
                            image.width, reinterpret_cast<std::uint32_t*>(decoded.scanLine(y)));
            }
        }
    }
    // An image that did not decode becomes a null pixmap, which callers recognise with isNull().
    return decoded.isNull() ? QPixmap() : QPixmap::fromImage(decoded);
}

QPixmap xfDrawingAndFormatting::CreateIconFromData(const std::filesystem::path& iconFile, int width,
                                                   int height) {
    std::vector<xfIconImage> images;
    if (!xfReadIconFile(iconFile, images)) {
        return {};
    }
    for (const xfIconImage& image : images) {
        // Only an exact match of both sides is taken and nothing is scaled; the first such image
        // wins, and without one the result is a null pixmap.
        if (image.width == width && image.height == height) {
            return CreateIconFromImage(image);
        }
    }
    return {};
}

QPixmap xfDrawingAndFormatting::LoadHostIcon(std::wstring_view hostName, int width, int height) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    // Without a resource folder there is nowhere to look or to store a download, so the result is
    // a null pixmap.
    if (environment == nullptr || environment->GetResDirectory().empty()) {
        return {};
    }
    return LoadHostIcon(hostName, xfToPath(environment->GetResDirectory()), width, height);
}

QPixmap xfDrawingAndFormatting::LoadHostIcon(std::wstring_view hostName,
                                             const std::filesystem::path& resourceFolder, int width, int height) {
    // The name came from the host: only its bare file name is taken, a file of the folder itself.
    const std::wstring bare = xfConfineName(hostName);
    if (bare.empty() || resourceFolder.empty()) {
        xfTraceFormat(L"xfDrawingAndFormatting: the icon \"%s\" names no file of the resource folder",
                      std::wstring(hostName));
        return {};
    }
    const std::filesystem::path localFile = resourceFolder / xfToPath(bare);
    std::error_code error;
    // The host is asked only while the local copy is missing; an existing copy is used as it is.
    if (!std::filesystem::exists(localFile, error)) {
        std::wstring name = L"/RES/";
        for (wchar_t c : bare) {
            // The host path is in upper case while the local file keeps the name as given:
            // "Logo.abc" is asked for as "/RES/LOGO.ABC".
            name += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        }
        if (za400EnvironmentControl* environment = xfGetEnvironment()) {
            // The result of the download is not looked at, because a copy that did not arrive
            // shows below when the container fails to open.
            const std::wstring url = std::wstring(environment->IsSecure() ? L"https://" : L"http://") +
                                     environment->GetHostAndPort() + L"/KESTRAV400" +
                                     xfEncodeQueryValue(name);
            (void)xfDownloadUrl(url, localFile, environment->GetUser(), environment->GetPassword(), false);
        }
    }
    // A width of 0 means that only the local copy is wanted: the download above has run, but no
    // icon is made.
    if (width == 0) {
        return {};
    }
    if (height == 0) {
        height = width;
    }
    std::wstring iconFile = localFile.wstring();
    // Swaps the last four characters for ".ico", which assumes an extension of a dot and three
    // letters: "logo.abc" becomes "logo.ico".
    iconFile = iconFile.substr(0, iconFile.size() >= 4 ? iconFile.size() - 4 : 0) + L".ico";
    // The width is part of the key, so the same icon at 16 and at 32 pixels is cached apart.
    const std::wstring key = iconFile + std::to_wstring(width);
    if (const auto cached = m_hostIcons.find(key); cached != m_hostIcons.end()) {
        return cached->second;
    }
    WDFFile container;
    if (!container.Open(localFile, WDFFile::modeRead)) {
        return {};
    }
    // Counts the containers opened for an icon; a request answered from the cache returns before
    // this point.
    ++m_hostIconExtractions;
    QPixmap icon;
    if (container.ExtractTo(iconFile) > 0) {
        icon = CreateIconFromData(iconFile, width, height);
    }
    container.Close();
    // The unpacked file was needed just for reading; the pixmap is in memory by now.
    std::filesystem::remove(iconFile, error);
    // Failures are not cached, so a later call tries the container again.
    if (!icon.isNull()) {
        m_hostIcons.emplace(key, icon);
    }
    return icon;
}

QPixmap xfDrawingAndFormatting::MakeGrayIcon(const QPixmap& icon) {
    if (icon.isNull()) {
        return {};
    }
    // The format without premultiplied alpha gives the true colour values, so the weights below
    // also hold for half-transparent pixels.
    QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // Black stays black in grey, whatever its alpha, so such pixels are left alone.
            if ((p & 0x00FFFFFFu) == 0) {
                continue;
            }
            // Weighted by how bright the eye sees each colour: pure red gives 0.299 * 255 = 76.
            // The alpha is carried over, so the outline of the icon does not change.
            const int level = static_cast<int>(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p));
            line[x] = qRgba(level, level, level, qAlpha(p));
        }
    }
    return QPixmap::fromImage(image);
}

// ---------------------------------------------------------------------------
// Icon strips

const std::vector<xfIconImage>* xfDrawingAndFormatting::FindIconGroup(const std::wstring& code) {
    // The code "AB123" is looked up as "IDI_AB123", which is both the cache key and the file name
    // without its extension.
    const std::wstring name = L"IDI_" + code;
    if (const auto it = m_iconGroups.find(name); it != m_iconGroups.end()) {
        return &it->second;
    }
    // The library is looked for on first use; the environment fetches a missing one in the background
    // and remembers a failed fetch, so asking again costs nothing.
    if (m_iconLibrary.empty()) {
        if (auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment())) {
            SetIconLibrary(environment->LoadIconLibrary());
            // While the fetch runs the caller gets no group and draws bars; the watch repaints the
            // windows once the icons are there.
            if (m_iconLibrary.empty() && environment->IsIconLibraryFetching()) {
                WatchIconLibraryFetch();
            }
        }
    }
    // Codes come from the host: only a plain file name of the library's folder is looked at.
    if (m_iconLibrary.empty() || xfConfineName(name) != name) {
        return nullptr;
    }
    std::vector<xfIconImage> images;
    // A file that cannot be read is not remembered, so the next request for the code looks at the
    // disk again.
    if (!xfReadIconFile(m_iconLibrary / (name + L".ico"), images)) {
        return nullptr;
    }
    return &m_iconGroups.emplace(name, std::move(images)).first->second;
}

void xfDrawingAndFormatting::WatchIconLibraryFetch() {
    // One timer is enough however many codes are asked for meanwhile. Without an application
    // object it would have neither a parent nor an event loop to run it.
    if (m_watchingLibrary || QCoreApplication::instance() == nullptr) {
        return;
    }
    m_watchingLibrary = true;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(250);
    // Only the timer is captured. The environment and the drawing instance are looked up at each
    // tick, because either may have been released since the timer started.
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
        xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
        if (environment != nullptr) {
            (void)environment->LoadIconLibrary();
            if (environment->IsIconLibraryFetching()) {
                // Returning before the deletion below keeps the timer running for another 250 ms.
                return;
            }
        }
        // Deleted later and not at once, because this code runs inside the timer's own signal. The
        // timer also ends here when the environment has gone.
        timer->deleteLater();
        if (drawing == nullptr) {
            return;
        }
        // Cleared so that a later fetch can be watched again.
        drawing->m_watchingLibrary = false;
        if (environment != nullptr) {
            drawing->SetIconLibrary(environment->LoadIconLibrary());
        }
        if (!drawing->m_iconLibrary.empty()) {
            // Every top-level window repaints, so strips drawn as bars while the library was
            // missing are drawn again with icons.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                window->update();
            }
        }
    });
    timer->start();
}

void xfDrawingAndFormatting::LoadStrip(std::wstring_view codes) {
    ClearStrip();
    std::wstring text;
    for (wchar_t c : codes) {
        if (c != L';') {
            text += c;
        }
    }
    // Counts all complete codes, including those skipped below, so the width per code does not
    // depend on which icons exist. "AB123;CD456" gives 10 characters and thus 2 codes; a rest of
    // fewer than five is ignored.
    m_stripCodeCount = static_cast<int>(text.size() / 5);
    for (std::size_t i = 0; i + 5 <= text.size(); i += 5) {
        const std::wstring code = text.substr(i, 5);
        const std::vector<xfIconImage>* group = FindIconGroup(code);
        // With a library at hand, a code that has no icon is left out, and the icons after it move
        // up.
        if ((group == nullptr || group->empty()) && !m_iconLibrary.empty()) {
            continue;
        }
        // Without the library the code keeps its place and is drawn as a bar.
        CIconInfo info;
        info.code = QString::fromStdWString(code);
        if (group != nullptr) {
            info.group = *group;
        }
        m_strip.push_back(std::move(info));
    }
}

void xfDrawingAndFormatting::LayoutStrip(int left, int top, int right, int bottom) {
    // Also guards the division below; the strip is empty in this case.
    if (m_stripCodeCount == 0) {
        return;
    }
    // A slot is the width per code, but not more than the height. Four codes in an area 100 wide
    // and 20 high get min(25, 20) = 20.
    const int slot = std::min((right - left) / m_stripCodeCount, bottom - top);
    int x = left + 3;
    for (CIconInfo& info : m_strip) {
        if (info.group.empty()) {
            // In a slot of 20 the bar is 16 wide and 18 high, and the next one starts 20 further
            // on. The lower limit of 2 keeps bars visible in a very narrow area.
            const int height = std::max(slot - 2, 2);
            info.rect = QRect(x, top + ((bottom - top) - height) / 2, std::max(slot - 4, 2), height);
            x += slot;
            continue;
        }
        const xfIconImage* chosen = &info.group.front();
        // The last image whose longer side is below the slot is taken, so the order within the
        // group matters; if none fits, the first one is used.
        for (const xfIconImage& image : info.group) {
            if (std::max(image.width, image.height) < slot) {
                chosen = &image;
            }
        }
        info.icon = CreateIconFromImage(*chosen);
        const int y = top + ((bottom - top) - chosen->height) / 2;
        info.rect = QRect(x, y, chosen->width, chosen->height);
        // Icons move on by their own width plus 2 and not by the slot, so they stand close
        // together.
        x += chosen->width + 2;
    }
}

void xfDrawingAndFormatting::ClearStrip() {
    m_strip.clear();
    m_stripCodeCount = 0;
}

void xfDrawingAndFormatting::DrawValueGraph(std::wstring_view codes, int left, int top, int right, int bottom,
                                            QPainter& painter) {
    LoadStrip(codes);
    LayoutStrip(left, top, right, bottom);
    int position = 0;
    for (const CIconInfo& info : m_strip) {
        if (!info.icon.isNull()) {
            painter.drawPixmap(info.rect.topLeft(), info.icon);
        } else if (info.group.empty()) {
            // The position counts from 0 and the colours from 1, so the eleventh bar takes the
            // first colour again. An icon that did not decode has a group but no pixmap; it draws
            // nothing and still uses up a position.
            painter.fillRect(info.rect, xfToQColor(xfGetGraphColor(position % 10 + 1)));
        }
        ++position;
    }
    ClearStrip();
}

void xfDrawingAndFormatting::GetFirstIconRect(std::wstring_view codes, QRect& out, int left, int top,
                                              int right, int bottom) {
    LoadStrip(codes);
    LayoutStrip(left, top, right, bottom);
    // With an empty strip the output keeps the value it came with, so the caller should set it
    // first.
    if (!m_strip.empty()) {
        out = m_strip.front().rect;
    }
    ClearStrip();
}

// Draws nothing: it finds the code that lies under the horizontal position x and leaves outCode
// empty when there is none.
void xfDrawingAndFormatting::DrawSeparatedValues(std::wstring_view codes, int x, std::wstring& outCode,
                                                 const QRect& rect) {
    outCode.clear();
    LoadStrip(codes);
    LayoutStrip(rect.left(), rect.top(), rect.right(), rect.bottom());
    for (const CIconInfo& info : m_strip) {
        // Both edges are excluded: an entry at 3 with width 16 is hit from 4 to 18. The vertical
        // position plays no part.
        if (info.rect.left() < x && x < info.rect.left() + info.rect.width()) {
            outCode = info.code.toStdWString();
            break;
        }
    }
    ClearStrip();
}

// ---------------------------------------------------------------------------
// Value graphs

void xfDrawingAndFormatting::DrawGraphByKind(int kind, QPainter& painter, std::wstring_view shownText,
                                             const QRect& rect) {
    // The kind comes from the caller and is not read from the text; a malformed text gives no
    // parts, and the kinds below then see zeros.
    const std::vector<std::wstring> parts = GraphParts(shownText);
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.right();
    const int bottom = rect.bottom();
    // Three pixels stay free on either side, hence the 6 here and the 3 in x0.
    const double w = right - left - 6;
    const int x0 = left + 3;
    switch (kind) {
    case 0: { // gauge: T;M:K;A;B
        const double total = Number(parts, 0);
        const std::wstring mark = parts.size() > 1 ? parts[1] : L"";
        const std::size_t colon = mark.find(L':');
        // Without a colon, substr takes the whole part as the value, and the colour number 0 below
        // gives black.
        const double m = Number({mark.substr(0, colon)}, 0);
        const int k = colon == std::wstring::npos ? 0 : Integer(std::wstring_view(mark).substr(colon + 1));
        const double a = Number(parts, 2);
        const double b = Number(parts, 3);
        // With right - left = 106, w is 100. For "100;50:3;30;70" and left 0 the limits fall at 33
        // and 73, so red covers 3 to 32, yellow 33 to 72 and green 73 to 102. With a total of 0
        // both limits sit at the start and the whole bar is green.
        const int xa = total != 0 ? x0 + Trunc(w * a / total) : x0;
        const int xb = total != 0 ? x0 + Trunc(w * b / total) : x0;
        Fill(painter, x0, bottom - 5, xa - x0, 4, xfRGB(253, 35, 30));
        Fill(painter, xa, bottom - 5, xb - xa, 4, xfRGB(249, 255, 136));
        Fill(painter, xb, bottom - 5, right - 3 - xb, 4, xfRGB(63, 245, 31));
        if (total != 0) {
            // Measured from left and not from x0, because the tip lies 3 pixels further in. The
            // value 50 of 100 puts the triangle at 50 to 56 and its tip at 53, which is x0 + 50.
            const int x = left + Trunc(w * m / total);
            FillPolygon(
                painter,
                QPolygon({QPoint(x, bottom - 13), QPoint(x + 6, bottom - 13), QPoint(x + 3, bottom - 7)}),
                xfGetGraphColor(k));
        }
        break;
    }
    case 1: { // range bar: N:V;K;S;E or V;K;S;E
        const std::wstring first = parts.empty() ? L"" : parts[0];
        const std::size_t colon = first.find(L':');
        const int n = colon == std::wstring::npos ? 0 : Integer(first.substr(0, colon));
        const double v = Number({colon == std::wstring::npos ? first : first.substr(colon + 1)}, 0);
        const int k = parts.size() > 1 ? Integer(parts[1]) : 0;
        const double s = Number(parts, 2);
        const double e = Number(parts, 3);
        int h = 0;
        int length = 0;
        // Without N the range is measured against V alone. For "100;2;20;50" with w = 100 and left
        // 0, the bar starts at 20 and is 30 long.
        if (n == 0 && v > 0) {
            h = left + Trunc(w * s / v);
            length = Trunc(w * std::fabs(e - s) / v);
        } else {
            const int total = Trunc(n + v);
            if (total == 0) {
                break; // nothing to measure the range against
            }
            // N moves the zero point to the right, and the scale becomes N + V. For
            // "50:100;2;20;50" the start is 33 + 13 = 46 and the length 100 * 30 / 150 = 20.
            h = left + Trunc(n * w / total) + Trunc(w * s / total);
            length = Trunc(w * std::fabs(e - s) / total);
        }
        // When E lies before S the bar runs to the left of S, so from stays the smaller edge.
        int from = e > s ? h : h - length;
        int to = e > s ? h + length : h;
        from = std::max(from, left + 3);
        to = std::min(to, right - 3);
        // An empty range, or one cut away by the margins, still shows as a mark two pixels wide.
        if (to <= from) {
            to = from + 2;
        }
        Fill(painter, from, top + 2, to - from, bottom - 2 - (top + 2), xfGetGraphColor(k));
        break;
    }
    case 2: { // stacked bars: T;v:k;v:k;...
        const double total = Number(parts, 0);
        if (total == 0) {
            break;
        }
        int x = x0;
        // Part 0 is the total, so at most ten bars follow. For "100;30:1;20:5" with w = 100 they
        // are 30 and 20 wide and join without a gap.
        for (std::size_t i = 1; i < parts.size() && i <= 10; ++i) {
            const std::size_t colon = parts[i].find(L':');
            if (colon == std::wstring::npos) {
                // A part without a colour ends the drawing, and the bars already drawn stay.
                break;
            }
            const double v = Number({parts[i].substr(0, colon)}, 0);
            const int width = Trunc(v * w / total);
            Fill(painter, x, top + 2, width, bottom - 2 - (top + 2),
                 xfGetGraphColor(Integer(std::wstring_view(parts[i]).substr(colon + 1))));
            x += width;
        }
        break;
    }
    case 3: { // chevrons: T;K;V
        const double total = Number(parts, 0);
        if (total == 0) {
            break;
        }
        const int k = parts.size() > 1 ? Integer(parts[1]) : 0;
        const int length = std::max(4, Trunc(w * Number(parts, 2) / total));
        // The first chevron starts 3 pixels in and is 4 wide, so a length below 7 has no room for
        // one.
        if (length < 7) {
            break;
        }
        const int middle = top + (bottom - top) / 2;
        // One chevron every 6 pixels, as many as fit whole. For "50;2;10" with w = 100 the length
        // is 20, and they start at 3, 9 and 15 from the left.
        for (int x = left + 3; x + 4 <= left + length; x += 6) {
            FillPolygon(painter,
                        QPolygon({QPoint(x, top + 2), QPoint(x + 2, top + 2), QPoint(x + 4, middle),
                                  QPoint(x + 2, bottom - 2), QPoint(x, bottom - 2), QPoint(x + 2, middle)}),
                        xfGetGraphColor(k));
        }
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The process's instance

xfDrawingAndFormatting* xfGetDrawingAndFormatting() {
    auto& instance = Instance();
    // Fonts and screen data need the application object, so before it exists the result is null
    // and callers must be ready for that. After a release the next request builds a new instance.
    if (!instance && QGuiApplication::instance() != nullptr) {
        instance = std::make_unique<xfDrawingAndFormatting>();
    }
    return instance.get();
}

void xfReleaseDrawingAndFormatting() {
    // The instance holds pixmaps, which must not outlive the application object, so the release
    // has to come before that object is destroyed.
    Instance().reset();
}

QIcon xfDrawingAndFormatting::GetAssociatedIcon(const std::wstring& fileName) {
    // Matches the extension only, so the file need not exist and is not opened.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QString::fromStdWString(fileName), QMimeDatabase::MatchExtension);
    // The default type means that the extension is unknown; such files go straight to the plain
    // file icon at the end.
    if (type.isValid() && !type.isDefault()) {
        QIcon icon = QIcon::fromTheme(type.iconName());
        // Not every theme has an icon for the exact type, so the generic one of its family is
        // tried next.
        if (icon.isNull()) {
            icon = QIcon::fromTheme(type.genericIconName());
        }
        if (!icon.isNull()) {
            return icon;
        }
    }
    return QFileIconProvider().icon(QAbstractFileIconProvider::File);
}
