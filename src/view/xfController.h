#pragma once
// A view's controller: an event filter on the view's window, so it sees keys, mouse and timer events before
// the widget does and decides whether the widget still gets them. This base handles the view's timer: a
// timer event of the window goes to the view, which fires the due events of its models.
#include <QEvent>
#include <QObject>

class QWidget;
class xfBaseModel;
class xfBaseViewport;

class xfController : public QObject {
public:
    explicit xfController(xfBaseViewport& viewport) : m_viewport(viewport) {}
    // Installs the controller on the window (not owned).
    void Attach(QWidget* window);
    void SetModel(xfBaseModel* model) { m_model = model; }
    [[nodiscard]] xfBaseModel* GetModel() const { return m_model; }
    [[nodiscard]] xfBaseViewport& GetViewport() const { return m_viewport; }

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    // A timer tick of the window: true when a view took it.
    virtual bool OnTimer(int timerId);

private:
    xfBaseViewport& m_viewport;
    xfBaseModel* m_model = nullptr;
};

// A window message a model asked its view to handle later: posted to the view's window, where its
// controller takes it once the running handler has returned.
class xfPostedWindowMessage final : public QEvent {
public:
    xfPostedWindowMessage(int message, int wParam, int lParam)
        : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}
    [[nodiscard]] static QEvent::Type EventType();
    // A message held back while a request waits is posted again as a copy.
    [[nodiscard]] xfPostedWindowMessage* clone() const override { return new xfPostedWindowMessage(*this); }
    [[nodiscard]] int GetMessage() const { return m_message; }
    [[nodiscard]] int GetWParam() const { return m_wParam; }
    [[nodiscard]] int GetLParam() const { return m_lParam; }

private:
    int m_message;
    int m_wParam;
    int m_lParam;
};
