#pragma once
// The buttons the bars draw themselves: a flat button that raises an edge under the mouse, shows a 16 x 16
// icon and a caption cut to fit, and takes a checkered face when checked or a highlighted one when hot;
// the scroll button that pages a bar shows an arrow instead of an icon. A double click is two clicks.
#include "xfDrawingAndFormatting.h"

#include <QIcon>
#include <QPushButton>

// Each channel of the colour (0x00BBGGRR) moved up or down by step (its low byte), held within 0 to 255.
[[nodiscard]] xfColorRef xfLightenColor(xfColorRef colour, int step);
[[nodiscard]] xfColorRef xfDarkenColor(xfColorRef colour, int step);
// The caption cut to fit `width` pixels: its last character dropped while it is wider.
[[nodiscard]] QString xfFitCaption(const QFontMetrics& metrics, QString caption, int width);

class xfButton : public QPushButton {
public:
    explicit xfButton(QWidget* parent = nullptr);
    ~xfButton() override;

    // A caption that replaces the window text when not empty.
    void SetCaption(const QString& caption) { m_caption = caption; }
    [[nodiscard]] virtual QString GetCaption() const { return m_caption.isEmpty() ? text() : m_caption; }
    void SetToolTipText(const QString& text) { m_toolTip = text; }
    [[nodiscard]] const QString& GetToolTipText() const { return m_toolTip; }
    void SetLightFace(bool light) { m_lightFace = light; }
    void SetFlat(bool flat) { m_flatStyle = flat; }
    void SetPushLike(bool pushLike) { m_pushLike = pushLike; }
    void SetButtonIcon(const QIcon& icon);
    void SetCheckedFace(bool checked) {
        m_checkedFace = checked;
        update();
    }
    void SetHot(bool hot) {
        m_hot = hot;
        update();
    }
    [[nodiscard]] bool IsHot() const { return m_hot; }
    [[nodiscard]] bool IsTracking() const { return m_tracking; }

    // The look: 0 the standard flat look; 1 and 2 place the image as a bar button without the push-like
    // style does; 3 also wears the face colour LookFaceColour gives, its light and shadow a step above and
    // below. Looks other than 0 draw a face only with the push-like style.
    void SetLook(int look) {
        m_look = look;
        update();
    }
    [[nodiscard]] int GetLook() const { return m_look; }
    // 0 no frame, 1 a raised and 2 a sunken frame one pixel around the image.
    void SetImageFrame(int frame) {
        m_imageFrame = frame;
        update();
    }
    // Where the image sits: Qt::AlignLeft (the bars' default) or Qt::AlignRight, Qt::AlignTop or
    // Qt::AlignBottom; centred in a direction without either.
    void SetImageAlignment(Qt::Alignment alignment) {
        m_imageAlignment = alignment;
        update();
    }
    // The caption on the left of the image (the left-text style).
    void SetLeftText(bool leftText) {
        m_leftText = leftText;
        update();
    }
    // The 16 x 16 image's place in the item rectangle, by the look, the push-like and left-text styles,
    // the alignment and the image frame.
    [[nodiscard]] QRect ComputeImageRect(const QRect& item) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    virtual void DrawImage(QPainter& painter, const QRect& rect);
    virtual void DrawCaption(QPainter& painter, const QRect& rect);
    // The text drawn for the caption in `width` pixels: the caption cut to fit.
    [[nodiscard]] virtual QString MeasureCaption(const QFontMetrics& metrics, const QString& caption,
                                                 int width) const {
        return xfFitCaption(metrics, caption, width);
    }
    void DrawCheckedFace(QPainter& painter, const QRect& rect);
    void DrawRaisedFrame(QPainter& painter, const QRect& rect);
    void DrawPressedFrame(QPainter& painter, const QRect& rect);
    [[nodiscard]] QColor ShadowColour() const;
    // The face colour of look 3; the button face here.
    [[nodiscard]] virtual QColor LookFaceColour() const;
    // The look's colours: those of look 3 are steps of its face, the others the system's.
    struct Colours {
        QColor highlight, light, face, faceShadow, shadow, darkShadow, shadowDark;
    };
    [[nodiscard]] Colours ComputeColours() const;

private:
    QString m_caption;
    QString m_toolTip;
    QIcon m_icon;
    bool m_lightFace = false;
    bool m_flatStyle = true;
    bool m_pushLike = true;
    bool m_checkedFace = false;
    bool m_hot = false;
    bool m_tracking = false;
    int m_look = 0;
    int m_imageFrame = 0;
    Qt::Alignment m_imageAlignment = Qt::AlignLeft;
    bool m_leftText = false;
};

// The arrow button of a bar: up near the bottom edge (previous page, direction 1) or down near the top
// (next page, direction 0).
class xfScrollButton final : public xfButton {
public:
    explicit xfScrollButton(QWidget* parent = nullptr) : xfButton(parent) {}
    void SetDirection(int direction) { m_direction = direction; }
    [[nodiscard]] int GetDirection() const { return m_direction; }

protected:
    void DrawImage(QPainter& painter, const QRect& rect) override;
    void DrawCaption(QPainter& /*painter*/, const QRect& /*rect*/) override {}

private:
    int m_direction = 1;
};
