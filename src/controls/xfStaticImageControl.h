#pragma once
// A picture field (component code 35), and the same picture acting as a button (code 49). The field's shown
// value says what to draw, on every paint:
//   "*<kind>;..."   a value graph of that kind;
//   "#<codes>"      an icon strip (but "#B..."/"#b..." is an object reference, such as "#BMP(2027)");
//   "<NAME>.WDF..." an icon of a packed icon container of the host's resource folder;
//   "<name>.swf"    a movie: the control hides and a movie window stands over its place (nothing plays);
//   anything else   an object reference fetched into the objects cache and drawn by its extension.
// An object not yet in the cache is asked for once; the control then polls the cache every second until
// the copy is there. A click runs the object the value names. The control paints itself and is its own
// field viewport.
#include "xfPicture.h"
#include "xfStaticControl.h"

#include <QBasicTimer>
#include <QPointer>
#include <QRect>
#include <QString>

#include <string>

class QPainter;
class xfShockwaveFlash;

class xfStaticImageControl : public xfStaticControl {
public:
    // The poll of a pending object.
    static constexpr int kDownloadPollMs = 1000;

    explicit xfStaticImageControl(QWidget* parent = nullptr);
    ~xfStaticImageControl() override;

    bool Create(xfFieldModel* model, xfFormatViewport* view) override;
    // At the field's place, sized by its picture where the field gives the picture's width, height or
    // count (keyword 2203), else as the field is described.
    void Reposition() override;
    // The field's rectangle sized by its picture: width w (pixels) when given, or n pictures side by
    // side, each with a 2-pixel gap; height h, at least 16, when given. -1 or 0: not given. No wider
    // than kMaxPictureExtent.
    [[nodiscard]] static QRect PictureRect(QRect field, int width, int height, int count);
    static constexpr int kMaxPictureExtent = 4096;
    // The value is drawn at the next paint; shown only while its format is active and the value not empty.
    void RefreshText() override;
    int UpdateState() override;

    // Draws the current value on the painter over the control's client rectangle.
    void LoadPicture(QPainter& painter);
    // The poll of a pending object: 1 when the picture became available (and is drawn at the next paint).
    int OnTimerEvent();
    using xfStaticControl::OnTimerEvent;
    // Runs the object the value (or the field keyword 2202 names) names; on an icon strip, the item under
    // the mouse. 1 when something ran.
    int OnLButtonUp(int x, int y) override;
    // Towards the model a movie's window goes (the next drawing makes a new one); towards the control the
    // value is drawn again.
    int DoDataExchange(int save) override;
    // The tip at a point of the control (x across the control): on an icon strip the tip of the item under
    // the mouse; else the text the field keyword 2202 names, else the value's text part, else the image
    // text of an icon container; plain text.
    [[nodiscard]] QString ToolTipText(int x = -1) const;
    // The code of the icon-strip item at x; empty off the items or when the value is no strip.
    [[nodiscard]] std::wstring StripItemAt(int x) const;
    // Runs what a strip item names: catalogue commands of the key "#KEY" names, or a field assignment
    // "[Fnn:][format.]field=value" followed by Enter or the function key. 1 when something ran.
    int RunStripItem(const std::wstring& code);
    // The movie window of a ".swf" value; nullptr when none is made.
    [[nodiscard]] xfShockwaveFlash* GetMovieWindow() const;

    // The value drawn: the shown text, else the shown text of the field keyword 2202 names, else the
    // field's base text.
    [[nodiscard]] std::wstring CurrentValue() const;
    // The local file of the object drawn; empty for graphs, strips, icons and objects not yet fetched.
    [[nodiscard]] const std::wstring& GetResolvedPath() const { return m_resolved; }
    [[nodiscard]] bool IsDownloadTimerRunning() const { return m_timer.isActive(); }
    // The reference a pending download polls for; empty when none is pending (at most one per field).
    [[nodiscard]] const std::wstring& GetPendingReference() const { return m_pending; }
    // The icon size for an icon container: 48 when either side passes 48, the side itself when both are
    // one of 16, 24, 32 or 48, else 16.
    [[nodiscard]] static int IconSide(int width, int height);
    // The icon side of this field: from its picture's width and height where it gives them, else from the
    // control's own size.
    [[nodiscard]] int FieldIconSide() const;

protected:
    // A ".swf" value hides the control behind its movie window; the window goes when the format is no
    // longer active. Any other value hides a movie window.
    void UpdateMovie();
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void FillBackground(QPainter& painter);
    [[nodiscard]] bool ShouldShow() const;

private:
    // What LoadPicture draws; a picture file only through DrawResolved.
    void DrawValue(QPainter& painter);
    void DrawObject(QPainter& painter, const std::wstring& value);
    void DrawResolved(QPainter& painter);
    void ShowMovie(const std::wstring& value);
    void DestroyMovie();
    int RunStripCommands(const std::wstring& key);

    std::wstring m_resolved;
    std::wstring m_pending;
    QBasicTimer m_timer;
    // Charged to the screen's picture budget while held; let go when the field shows no picture file.
    xfPicture m_picture;
    bool m_pictureDrawn = false;
    // Owned by the parent window, which it shares with the control.
    QPointer<xfShockwaveFlash> m_movie;
    bool m_movieFailed = false;
};

// The image button: the hand cursor over it, and a click runs the action text of its value instead of the
// object.
class xfStaticBtnImageControl final : public xfStaticImageControl {
public:
    explicit xfStaticBtnImageControl(QWidget* parent = nullptr);
    // Hidden unless its format is active and the field displayed.
    int UpdateState() override;
    // A field that is not protected becomes the current field and runs its value's action part.
    int OnLButtonUp(int x, int y) override;
};
