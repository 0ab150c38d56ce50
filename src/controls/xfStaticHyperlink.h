#pragma once
// A link field (component code 36): the field's text underlined in link colours (blue until a click ran it,
// purple after, red while the mouse is over it); a click runs the object or command the value names. The
// control paints itself and is its own field viewport.
#include "xfDrawingAndFormatting.h"
#include "xfStaticControl.h"

#include <QString>

class xfStaticHyperlink final : public xfStaticControl {
public:
    static constexpr xfColorRef kUnvisited = 0xFF0000;
    static constexpr xfColorRef kVisited = 0x824FB0;
    static constexpr xfColorRef kHover = 0x0000FF;

    explicit xfStaticHyperlink(QWidget* parent = nullptr);
    ~xfStaticHyperlink() override;

    bool Create(xfFieldModel* model, xfFormatViewport* view) override;
    void RefreshText() override;
    // A field that is not protected runs its value (or the value of the field keyword 2202 names) as an
    // object reference; the link turns visited when that ran. 1 when it ran.
    int OnLButtonUp(int x, int y) override;
    void OnMouseMove(int flags, int x, int y) override;
    int OnMouseLeave() override;

    // The link colour of the current state (0x00BBGGRR).
    [[nodiscard]] xfColorRef LinkColour() const;
    // Text and background as drawn: the link colour on the field's background; a non-display field
    // without high intensity in the format's own colours; other display attributes their colour pair.
    [[nodiscard]] xfColorRef TextColour() const;
    [[nodiscard]] xfColorRef BackgroundColour() const;
    // The underline's colour: the link colour, the face colour (no visible underline) when protected.
    [[nodiscard]] xfColorRef UnderlineColour() const;
    // Characters × the font's average character width, whole pixels.
    [[nodiscard]] int UnderlineLength() const;
    [[nodiscard]] bool IsVisited() const { return m_visited; }
    [[nodiscard]] bool IsHovering() const { return m_hover; }
    [[nodiscard]] const QString& GetCurrentText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] int ActiveFlags() const;
    // ND without a condition and without HI: the text is drawn in the format's own colours.
    [[nodiscard]] bool IsUnconditionallyHidden() const;

    QString m_text;
    bool m_hover = false;
    bool m_visited = false;
};
