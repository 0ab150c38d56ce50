#pragma once
// The frame of one session window: an MDI child holding an inner main window whose central widget is the
// document's view and which docks the drill-down (navigation) bar, hidden until the view decides. The frame
// owns its document; the frame's close box asks the document first. The application's logo, a file on the
// host, is its icon.
#include <QMdiSubWindow>

#include <functional>
#include <memory>
#include <string>

class QMainWindow;
class QToolBar;
class xfBaseViewport;
class xfDoc;

// Makes the view of a document (its parent is set by the frame); nullptr when it cannot.
using xfViewFactory = std::function<QWidget*(xfDoc& document)>;

// A view that wants to hear once its frame and document are complete.
class xfDocView {
public:
    virtual ~xfDocView() = default;
    virtual void OnInitialUpdate() = 0;
};

class xfChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    static constexpr const char* kNavigationBarName = "Drill Down Bar";
    static constexpr int kNavigationBarSize = 196;

    explicit xfChildFrame(QWidget* parent = nullptr);
    // The view goes before the document it shows.
    ~xfChildFrame() override;
    xfChildFrame(const xfChildFrame&) = delete;
    xfChildFrame& operator=(const xfChildFrame&) = delete;

    // Creates the frame for the document: the inner window, the hidden navigation bar, the icon, and the
    // view the factory makes (none without a factory). False when the factory could not make one.
    bool Create(std::unique_ptr<xfDoc> document, const xfViewFactory& makeView);
    // Shows the frame: maximised when the environment maximises sessions, else as asked.
    void ActivateFrame(Qt::WindowState state = Qt::WindowNoState);
    // Keeps a normal (not maximised, not minimised) frame inside the work area: no larger than the area,
    // moved back in when a side passes its edge, so its title and its buttons stay within reach. The view
    // scrolls what the bounded frame does not show.
    void KeepInWorkArea();

    [[nodiscard]] xfDoc* GetDocument() const { return m_document.get(); }
    [[nodiscard]] QMainWindow* GetInnerWindow() const { return m_inner; }
    [[nodiscard]] QToolBar* GetNavigationBar() const { return m_navigationBar; }
    [[nodiscard]] QWidget* GetView() const { return m_view; }
    [[nodiscard]] xfBaseViewport* GetCurrentViewport() const { return m_currentViewport; }
    void SetCurrentViewport(xfBaseViewport* viewport) { m_currentViewport = viewport; }
    [[nodiscard]] bool IsFirstActivation() const { return m_firstActivation; }

    // Closes the window without asking (the host ended the program); the frame is deleted later.
    void CloseDocument();

    // The local file of a host logo path: the name after its last "/", confined to the per-user "Logos"
    // folder (made when missing); empty for a path that is not a host path or leaves no name.
    [[nodiscard]] static std::wstring LogoLocalPath(const std::wstring& hostPath);
    // The gateway address of a host path, the path percent-encoded ("/" kept).
    [[nodiscard]] static std::wstring LogoUrl(const std::wstring& hostPath);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetFrameIcon();

    std::unique_ptr<xfDoc> m_document;
    QMainWindow* m_inner = nullptr;
    QToolBar* m_navigationBar = nullptr;
    QWidget* m_view = nullptr;
    xfBaseViewport* m_currentViewport = nullptr;
    bool m_firstActivation = true;
    bool m_closingWithoutAsking = false;
};
