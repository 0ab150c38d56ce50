#pragma once
// A scrolling text (component code 46): the value runs from right to left through the field's box like a
// news ticker, one pixel every 10 ms, repeating without end. Plain text is one piece; a value of anchors
// ("<A HREF="..." tc="RED" bc="YLW">text</A>") gives one piece per anchor, each with its own action and
// colours, and the text outside the anchors is not shown. The mouse over a piece pauses the ticker; a piece
// with an action shows the hand cursor and runs its action when clicked. Texts are drawn as plain text.
#include "xfDrawingAndFormatting.h"
#include "xfStaticControl.h"
#include "xfTickerMarkup.h"

#include <QBasicTimer>
#include <QRect>
#include <QStaticText>

#include <string>
#include <vector>

class xfStaticScroll final : public xfStaticControl {
public:
    static constexpr int kPeriodMs = 10;
    // The gap between the end of one piece and the start of the next.
    static constexpr int kGap = 10;

    // One visible copy of a piece: the piece's index and its left edge.
    struct Copy {
        int piece = 0;
        int x = 0;
    };

    explicit xfStaticScroll(QWidget* parent = nullptr);
    ~xfStaticScroll() override;

    // Keyword 2203's "W:<n>" makes the box n average characters wide, "H:<n>" (n above 1) n lines high.
    bool Create(xfFieldModel* model, xfFormatViewport* view) override;
    void RefreshText() override { RefreshValue(); }
    // Rebuilds the pieces when the shown text changed and starts again from the right edge.
    void RefreshValue();
    // The anchors of the value as pieces; false when it has none. Never reads outside the value: a tag
    // without ">" ends the scan, an attribute without its closing quote runs to the tag's end.
    bool ParseMarkup(const std::wstring& value);
    // Stops the ticker, with `reset` puts the first piece at the right edge, and starts it again; false
    // without pieces.
    bool Restart(bool reset);
    // One step of the ticker (its timer calls it every 10 ms).
    void Tick();

    void OnMouseMove(int flags, int x, int y) override;
    int OnMouseLeave() override;
    // Runs the action of the piece under the mouse; 1 when it ran.
    int OnLButtonUp(int x, int y) override;

    [[nodiscard]] const std::vector<xfTextFrame>& GetPieces() const { return m_pieces; }
    [[nodiscard]] const std::vector<Copy>& GetSchedule() const { return m_schedule; }
    [[nodiscard]] bool IsRunning() const { return m_timer.isActive(); }
    [[nodiscard]] int GetHoveredPiece() const { return m_hovered; }
    [[nodiscard]] QRect InnerRect() const { return rect().adjusted(2, 2, -2, -2); }
    // The colours of the keywords (0x00BBGGRR); `fallback` for any other keyword.
    [[nodiscard]] static xfColorRef TextKeywordColour(const std::wstring& keyword, xfColorRef fallback);
    [[nodiscard]] static xfColorRef BackgroundKeywordColour(const std::wstring& keyword, xfColorRef fallback);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] int HitTest(int x, int y) const;
    // Lays out the pieces' texts in the field font, once per value.
    void PrepareTexts();
    struct Colours {
        xfColorRef text = 0;
        xfColorRef background = 0;
    };
    // The field's colours: a condition colour, else the attribute pair, else the field's own.
    [[nodiscard]] Colours FieldColours() const;
    [[nodiscard]] xfColorRef FieldTextColour() const;
    [[nodiscard]] xfColorRef FieldBackgroundColour() const;

    std::vector<xfTextFrame> m_pieces;
    std::vector<Copy> m_schedule;
    std::vector<QStaticText> m_texts; // per piece
    std::wstring m_value;
    int m_hovered = -1;
    QBasicTimer m_timer;
};
