#pragma once
// The base of the field controls that show a field without letting the user type into it: static texts,
// box frames and, later, call links, documents and charts. The widget paints itself (no rich text, no
// mnemonics): what the host sends is drawn as it stands. The static control binds one field model, sits at
// the pixel rectangle the format view computed and rebuilds what it shows from the model whenever the view
// loads the controls; it stores nothing back.
#include "xfFieldViewport.h"

#include <QFrame>

class xfFieldModel;
class xfFormatViewport;

class xfStaticControl : public QFrame, public xfFieldViewport {
public:
    explicit xfStaticControl(QWidget* parent = nullptr);
    ~xfStaticControl() override;

    // Binds the model, keeps the view as owner, places the control at the model's rectangle in the view's
    // window with the format's font and shows the model's text. False without a model or a window.
    virtual bool Create(xfFieldModel* model, xfFormatViewport* view);
    // Rebuilds what the control shows from the model; nothing here.
    virtual void RefreshText() {}

    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfStaticControl*>(this); }
    void Reposition() override;
    // Towards the control the text is rebuilt; towards the model nothing happens. Always 1.
    int DoDataExchange(int save) override;

protected:
    // Create's common part; a frame has no text and takes no font.
    bool CreateWindow(xfFieldModel* model, xfFormatViewport* view, bool withFont);
    // Whether the left release being handled ends a double click: its press came as the double click,
    // which the view takes. What a click opens or runs, the first click of the pair did already.
    [[nodiscard]] bool ReleaseEndsDoubleClick() const { return m_releaseEndsDoubleClick; }
    bool event(QEvent* event) override;

private:
    bool m_leftPressed = false;
    bool m_releaseEndsDoubleClick = false;
};
