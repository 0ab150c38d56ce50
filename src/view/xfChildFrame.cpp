/*
 * Hosts one document and its view in an MDI subwindow. Create comes first: it takes the document,
 * builds an inner main window with a navigation bar on the left, and puts the view in the centre.
 * ActivateFrame then shows the frame, maximised or fitted into the area. Closing asks the document
 * first, unless CloseDocument started it. The icon comes from a logo file kept locally and
 * downloaded when absent.
 */
#include "xfChildFrame.h"

#include "xfBaseViewport.h"
#include "xfDoc.h"
#include "xfDrawingAndFormatting.h"
#include "xfFileHelpers.h"
#include "xfHostServices.h"
#include "xfNavigationBarHook.h"
#include "xfPathConfinement.h"
#include "xfText.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMainWindow>
#include <QMdiArea>
#include <QToolBar>
#include <QVariant>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The bar's property that holds its content.
constexpr const char* kNavigationContent = "navigationContent";

xfNavigationBarCreator& NavigationBarCreator() {
    static xfNavigationBarCreator creator = nullptr;
    return creator;
}

// Reads the setting at each call, so a change takes effect at the next activation.
bool MaximisesSessions() {
    return xfGetEnvironment()->GetMaximizeSession() != 0;
}

} // namespace

void xfSetNavigationBarCreator(xfNavigationBarCreator creator) {
    NavigationBarCreator() = creator;
}

xfChildFrame::xfChildFrame(QWidget* parent) : QMdiSubWindow(parent) {
    // An accepted close deletes the frame, and its document with it, so the frame must be created
    // with new and not be used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    move(0, 0);
    // Maximised only once it is shown (ActivateFrame): a subwindow already in the maximised state when it
    // is first shown is never laid out to the area and stays an invisible, empty window in front.
    // Every activation maximises a session window while the environment asks for maximised sessions.
    connect(this, &QMdiSubWindow::aboutToActivate, this, [this] {
        if (MaximisesSessions() && !isMaximized()) {
            showMaximized();
        }
    });
}

// Deleted by hand because Qt deletes child widgets only in the QWidget destructor, which runs
// after this class's members, the document included, are gone.
xfChildFrame::~xfChildFrame() {
    // The view observes the document's models: it goes first.
    delete m_inner;
    m_inner = nullptr;
    m_document.reset();
}

// Returns false only when the factory yields no view; the inner window and the bar exist by then.
// Without a document or a factory it returns true and the centre stays empty.
bool xfChildFrame::Create(std::unique_ptr<xfDoc> document, const xfViewFactory& makeView) {
    m_document = std::move(document);
    m_inner = new QMainWindow(nullptr, Qt::Widget);
    setWidget(m_inner);

    m_navigationBar = new QToolBar(QString::fromLatin1(kNavigationBarName), m_inner);
    m_navigationBar->setObjectName(QString::fromLatin1(kNavigationBarName));
    m_navigationBar->setMinimumWidth(kNavigationBarSize);
    m_inner->addToolBar(Qt::LeftToolBarArea, m_navigationBar);
    if (NavigationBarCreator() != nullptr) {
        xfBaseViewport* made = NavigationBarCreator()(m_navigationBar);
        if (QWidget* content = made != nullptr ? made->GetWidget() : nullptr) {
            content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            m_navigationBar->addWidget(content);
            // The property holds an untyped pointer, so it must be stored as an xfBaseViewport*,
            // the type xfGetNavigationContent casts it back to. It is set only when the content
            // has a widget; otherwise that function returns nullptr.
            m_navigationBar->setProperty(kNavigationContent, QVariant::fromValue(static_cast<void*>(made)));
        }
    }
    m_navigationBar->hide();

    SetFrameIcon();

    if (m_document) {
        // The signal reports later changes only, so the current title is also set directly below.
        connect(m_document.get(), &xfDoc::TitleChanged, this, &QWidget::setWindowTitle);
        setWindowTitle(QString::fromStdWString(m_document->GetTitle()));
    }
    if (makeView && m_document) {
        m_view = makeView(*m_document);
        // document commands: the document knows its view
        if (m_view != nullptr) {
            m_document->AddView(m_view);
        }
        if (m_view == nullptr) {
            return false;
        }
        m_inner->setCentralWidget(m_view);
    }
    return true;
}

xfBaseViewport* xfGetNavigationContent(const xfChildFrame& frame) {
    const QToolBar* bar = frame.GetNavigationBar();
    return bar != nullptr ? static_cast<xfBaseViewport*>(bar->property(kNavigationContent).value<void*>()) : nullptr;
}

void xfSetNavigationModel(const xfChildFrame& frame, xfBaseModel* model, xfBaseViewport* view) {
    xfBaseViewport* content = xfGetNavigationContent(frame);
    if (content == nullptr) {
        return;
    }
    // The parent is set before the model, so whatever SetModel triggers already finds the new
    // parent. It is updated even when the model stays the same, while the test below spares the
    // content a needless rebinding.
    content->SetParentViewport(view);
    if (content->GetModel() != model) {
        content->SetModel(model);
    }
}

void xfChildFrame::ActivateFrame(Qt::WindowState state) {
    m_firstActivation = false;
    // The environment's setting wins over the requested state: with maximised sessions on, even a
    // request for a minimised frame shows it maximised.
    if (MaximisesSessions() || state == Qt::WindowMaximized) {
        showMaximized();
    } else if (state == Qt::WindowMinimized) {
        showMinimized();
    } else {
        show();
        // The area placed the frame when it was added, at the size it had before its view sized it.
        KeepInWorkArea();
    }
    if (mdiArea() != nullptr) {
        mdiArea()->setActiveSubWindow(this);
    }
}

void xfChildFrame::KeepInWorkArea() {
    const QMdiArea* area = mdiArea();
    if (area == nullptr || !area->isVisible() || !isVisible() || isMaximized() || isMinimized()) {
        return;
    }
    const QSize room = area->viewport()->size();
    if (room.isEmpty()) {
        return;
    }
    // The size is cut to the area first and then raised to the minimum, so the minimum wins when
    // the area is smaller.
    QRect kept(geometry().topLeft(), size().boundedTo(room).expandedTo(minimumSize()));
    // In an 800x600 area a 300x400 frame at (700, 50) moves to (500, 50). When the frame is wider
    // than the area the difference is negative, and the outer max keeps the left edge, with the
    // system menu, at 0.
    kept.moveLeft(std::max(0, std::min(kept.left(), room.width() - kept.width())));
    kept.moveTop(std::max(0, std::min(kept.top(), room.height() - kept.height())));
    if (kept != geometry()) {
        setGeometry(kept);
    }
}

void xfChildFrame::CloseDocument() {
    // Must be set before close(), because closeEvent reads it to skip the document's question.
    m_closingWithoutAsking = true;
    hide();
    close();
}

void xfChildFrame::closeEvent(QCloseEvent* event) {
    if (!m_closingWithoutAsking && m_document && !m_document->CanCloseFrame(this)) {
        // Ignoring the event keeps the frame open and so prevents the deletion that follows an
        // accepted close.
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

// Maps a host path to a file in the Logos folder under the XML directory, using only the part
// after the last slash: "/www/img/logo.png" gives the name "logo.png". An empty result means there
// is no usable logo: the path does not start with a slash, or the name or the directory is empty.
std::wstring xfChildFrame::LogoLocalPath(const std::wstring& hostPath) {
    if (!hostPath.starts_with(L'/')) {
        return {};
    }
    const std::wstring name = xfConfineName(hostPath.substr(hostPath.rfind(L'/') + 1));
    const std::wstring xml = xfGetEnvironment()->GetXmlDirectory();
    if (name.empty() || xml.empty()) {
        return {};
    }
    const std::filesystem::path folder = xfToPath(xml) / "Logos";
    std::error_code error;
    // The error code keeps a failure from throwing; the path is returned all the same.
    std::filesystem::create_directories(folder, error);
    return xfFromPath(folder / xfToPath(name));
}

// Percent-encodes the UTF-8 bytes of the path, keeping slashes as separators. The path must start
// with a slash, since it directly follows host and port, and must not be encoded yet, since "%"
// itself becomes "%25".
std::wstring xfChildFrame::LogoUrl(const std::wstring& hostPath) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::wstring encoded;
    // The byte must be unsigned: a negative char would index outside kHex. A space (0x20) becomes
    // "%20", and "è" (0xC3 0xA8) becomes "%C3%A8".
    for (const unsigned char byte : xfToUtf8(hostPath)) {
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~' || byte == '/';
        if (plain) {
            encoded += static_cast<wchar_t>(byte);
        } else {
            encoded += L'%';
            encoded += static_cast<wchar_t>(kHex[byte >> 4]);
            encoded += static_cast<wchar_t>(kHex[byte & 0x0F]);
        }
    }
    return std::wstring(environment->IsSecure() ? L"https://" : L"http://") + environment->GetHostAndPort() +
           encoded;
}

void xfChildFrame::SetFrameIcon() {
    const std::wstring& hostPath = xfGetSessionWindowOptions().applicationLogoPath;
    const std::wstring local = LogoLocalPath(hostPath);
    // Also covers a session without a logo path, and ensures that LogoUrl below gets a path
    // starting with a slash.
    if (local.empty()) {
        return;
    }
    const std::filesystem::path localPath = xfToPath(local);
    std::error_code error;
    // A file already there is used as it is, so the host is asked only while the local copy is
    // absent.
    if (!std::filesystem::exists(localPath, error)) {
        za400EnvironmentControl* environment = xfGetEnvironment();
        // Only the signed-on gateway is asked: the address is always built from its host and port.
        if (xfDownloadUrl(LogoUrl(hostPath), localPath, environment->GetUser(), environment->GetPassword(),
                          environment->IsSecure() != 0) <= 0) {
            xfTraceFormat(L"xfChildFrame: the logo %s could not be fetched", hostPath);
            return;
        }
    }
    const QPixmap small = xfDrawingAndFormatting::CreateIconFromData(localPath, 16, 16);
    const QPixmap big = xfDrawingAndFormatting::CreateIconFromData(localPath, 32, 32);
    // Both sizes must be readable, or the frame keeps the icon it had.
    if (small.isNull() || big.isNull()) {
        return;
    }
    QIcon icon;
    icon.addPixmap(small);
    icon.addPixmap(big);
    setWindowIcon(icon);
}
