#pragma once
// The owner-drawn status bar at the bottom of the main frame. Each pane carries its own colours, font and
// either a text or the name of a built-in picture (xfStatusBitmaps.h), with a style word that says how it
// is drawn; the whole bar is drawn into one image and copied to the screen in one step, so a change of
// any pane repaints the whole bar without flicker. The size grip is the status bar's own, shown while the
// frame is not maximised.
//
// Panes are made from indicator ids: string-table ids whose texts give the panes' widths in the menu font
// (id 0 has no text; a pane with the stretch style takes the room the others leave). Host text is drawn as
// plain text, never as markup.
#include "xfDrawingAndFormatting.h"

#include <QFont>
#include <QStatusBar>

#include <memory>
#include <string>
#include <vector>

class QImage;
class QMainWindow;
class QPainter;

// Style word of a pane: the low 20 bits are the text format flags, the rest the kind and drawing flags.
inline constexpr unsigned kPaneFormatMask = 0xFFFFF;
inline constexpr unsigned kPaneText = 0x100000;
inline constexpr unsigned kPaneTextAlso = 0x200000;
inline constexpr unsigned kPaneBitmap = 0x400000;
inline constexpr unsigned kPaneNothing = 0x800000;
inline constexpr unsigned kPaneScrollHorizontal = 0x1000000; // a repeated bitmap: repeat horizontally
inline constexpr unsigned kPaneScrollVertical = 0x2000000;   // a repeated bitmap: repeat vertically
inline constexpr unsigned kPaneRepeat = 0x10000000;
inline constexpr unsigned kPaneStretch = 0x20000000; // bitmaps only
// Text format flags (and, for a bitmap drawn once, its alignment).
inline constexpr unsigned kPaneCentre = 0x1;
inline constexpr unsigned kPaneRight = 0x2;
inline constexpr unsigned kPaneVCentre = 0x4;
inline constexpr unsigned kPaneBottom = 0x8;
inline constexpr unsigned kPaneWordBreak = 0x10;
inline constexpr unsigned kPaneSingleLine = 0x20;

// The framework's styles of a pane (its frame and state).
inline constexpr unsigned kPaneStyleNoBorders = 0x100;
inline constexpr unsigned kPaneStylePopOut = 0x200;
inline constexpr unsigned kPaneStyleDisabled = 0x04000000;
inline constexpr unsigned kPaneStyleStretch = 0x08000000;

// A colour setter given this takes the pane's default colour.
inline constexpr xfColorRef kPaneDefaultColour = 0xFFFFFFFF;

// The status bar's own id, and the message shown when it cannot be made.
inline constexpr int kStatusBarControlId = 59393;
inline constexpr unsigned kMsgStatusBarFailed = 57376;
inline constexpr const wchar_t* kTextStatusBarFailed = L"Unable to create Statusbar.";

// How one pane is drawn.
class xfPaneInfo {
public:
    // The defaults: the menu colours and font of the application's palette, text kind, format 0.
    xfPaneInfo();

    xfColorRef disabledTextColour;
    xfColorRef enabledTextColour;
    xfColorRef disabledBackground;
    xfColorRef enabledBackground;
    std::wstring disabledText; // a text, or a picture's name
    std::wstring enabledText;
    QFont font;
    unsigned style = kPaneText;
    // Running offsets of scrolling text (and of tiled pictures).
    int offsetX = 0;
    int offsetY = 0;
};

class xfStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit xfStatusBar(QWidget* parent = nullptr);
    ~xfStatusBar() override;
    xfStatusBar(const xfStatusBar&) = delete;
    xfStatusBar& operator=(const xfStatusBar&) = delete;

    // Becomes the frame's status bar with the panes of the ids, pane 0 with the given framework style.
    // Without a frame it shows kMsgStatusBarFailed and answers false.
    bool Create(QMainWindow* frame, const std::vector<unsigned>& ids, unsigned pane0Style);
    // The panes of the ids, each with a fresh default descriptor, framework style 0 and no text.
    void SetIndicators(const std::vector<unsigned>& ids);

    [[nodiscard]] int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
    // The pane's descriptor; an index outside the panes is the caller's error (std::out_of_range).
    [[nodiscard]] xfPaneInfo& GetPane(int index) { return *m_panes.at(static_cast<std::size_t>(index)).info; }
    [[nodiscard]] unsigned GetPaneStyle(int index) const {
        return m_panes.at(static_cast<std::size_t>(index)).style;
    }
    void SetPaneStyle(int index, unsigned style);
    // The framework's text of the pane (drawn when the descriptor has no text for the state).
    void SetPaneText(int index, const std::wstring& text);
    // Where the pane lies in the bar.
    [[nodiscard]] QRect GetItemRect(int index) const;
    // The text the pane shows in its present state (its own text, else the framework's); empty for a
    // picture, a pane that draws nothing and an index outside the panes.
    [[nodiscard]] QString GetShownText(int index) const;

    // The setters the frame uses; each repaints the whole bar. kPaneDefaultColour takes the default: for
    // the disabled text the menu colour halved, for a background the menu colour.
    void SetTextColours(int index, xfColorRef enabled, xfColorRef disabled = kPaneDefaultColour);
    void SetBackgrounds(int index, xfColorRef enabled, xfColorRef disabled = kPaneDefaultColour);
    void SetTexts(int index, const std::wstring& enabled, const std::wstring& disabled = std::wstring());
    void SetStyleWord(int index, unsigned style);

    // The pane whose rectangle holds the point (in the bar's coordinates); -1 for none.
    [[nodiscard]] int HitTestPane(const QPoint& point) const;

    // Draws the whole bar (as the screen gets it) into a painter of the bar's size.
    void Render(QPainter& painter);
    // Draws one pane's content into the rectangle inside its edge, advancing its scroll offsets.
    static void DrawPane(QPainter& painter, xfPaneInfo& pane, const QRect& rect, bool enabled,
                         const std::wstring& frameworkText);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    // A left-button press on the bar, passed on to the frame before the bar handles it.
    void LeftButtonDown(const QPoint& point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Pane {
        unsigned id = 0;
        unsigned style = 0;
        int width = 0;
        std::wstring text;
        std::unique_ptr<xfPaneInfo> info;
    };
    // The panes' rectangles for the bar's present width.
    [[nodiscard]] std::vector<QRect> LayOut() const;
    [[nodiscard]] int GripWidth() const;
    // A screen reader hears of a pane's new text.
    void NotifyPaneText(int index);

    std::vector<Pane> m_panes;
    QMainWindow* m_frame = nullptr;
    // The state of the pane being drawn.
    bool m_paneEnabled = true;
};
