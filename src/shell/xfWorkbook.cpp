/*
 * Paints the host's picture behind the session windows and keeps the logo on their tabs. Show,
 * paint, child and activation events only post the work to the event loop, and a flag for each of
 * the two jobs keeps one call pending at a time. The background goes from the configured host path
 * to a local file and then to a scaled pixmap, which paintEvent draws. The tab update compares the
 * number of windows with the last one to decide whether the logo is read again.
 */
#include "xfWorkbook.h"

#include "xfChildFrame.h"
#include "xfDrawingAndFormatting.h"
#include "xfFileHelpers.h"
#include "xfHostServices.h"
#include "xfMainFrame.h"
#include "xfMainMenu.h"
#include "xfPicture.h"
#include "xfResourceString.h"
#include "xfText.h"
#include "xfWaitMessage.h"
#include "za400EnvironmentControl.h"

#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <filesystem>
#include <system_error>

namespace {

// The session configuration's value when it is a host path (it begins with "/"), else nullptr.
const std::wstring* ConfiguredHostPath(std::wstring xfSessionConfig::*member) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment == nullptr) {
        return nullptr;
    }
    const std::wstring& path = environment->GetSessionConfig().*member;
    return path.starts_with(L'/') ? &path : nullptr;
}

bool FileExists(const std::filesystem::path& path) {
    // The error_code form does not throw: a path that cannot be examined counts as absent.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

xfWorkbookClientWnd::xfWorkbookClientWnd(QWidget* parent) : QMdiArea(parent) {
    connect(this, &QMdiArea::subWindowActivated, this, [this] { QueueTabs(); });
}

void xfWorkbookClientWnd::SetWorkbookMode(bool on) {
    if (on) {
        setViewMode(TabbedView);
        setTabPosition(QTabWidget::South);
        UpdateTabs();
    } else {
        setViewMode(SubWindowView);
    }
}

QSize xfWorkbookClientWnd::PictureSize() const {
    if (m_pictureSize.isValid() && !m_pictureSize.isEmpty()) {
        return m_pictureSize;
    }
    if (const xfDrawingAndFormatting* resources = xfGetDrawingAndFormatting()) {
        return {resources->GetScreenWidth(), resources->GetScreenHeight()};
    }
    return screen() != nullptr ? screen()->geometry().size() : QSize();
}

void xfWorkbookClientWnd::QueueLoad() {
    // The picture is loaded outside the paint, once.
    if (!m_tried && !m_loadQueued && ConfiguredHostPath(&xfSessionConfig::KVSFPATH) != nullptr) {
        // Show and paint can both come before the posted call runs; the flag keeps the second from
        // posting another. The call is dropped if the area is destroyed first.
        m_loadQueued = true;
        QMetaObject::invokeMethod(this, [this] { LoadBackground(); }, Qt::QueuedConnection);
    }
}

void xfWorkbookClientWnd::showEvent(QShowEvent* event) {
    QMdiArea::showEvent(event);
    // Session windows that cover the whole area keep it from being painted; the picture is still wanted
    // for when they move or close.
    QueueLoad();
}

void xfWorkbookClientWnd::paintEvent(QPaintEvent* event) {
    if (!m_loaded) {
        QMdiArea::paintEvent(event);
        QueueLoad();
        return;
    }
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const QRect picture(QPoint(0, 0), m_background.size());
    // Source and target are the same rectangle, so the picture stays pinned to the top left corner
    // at its own size. With a picture 1920 wide and an exposed area 2000 wide, the loop below
    // fills the 80 pixels from x = 1920.
    painter.drawPixmap(exposed.intersected(picture), m_background, exposed.intersected(picture));
    // A window wider or higher than the screen shows the plain background beyond the picture.
    for (const QRect& rest : QRegion(exposed) - QRegion(picture)) {
        painter.fillRect(rest, background());
    }
}

void xfWorkbookClientWnd::LoadBackground() {
    m_loadQueued = false;
    const std::wstring* hostPath = ConfiguredHostPath(&xfSessionConfig::KVSFPATH);
    if (m_tried || hostPath == nullptr) {
        return;
    }
    // Set before the wait box and the download, so that a paint handled meanwhile cannot queue a
    // second load. A failure further down is therefore not retried by later paints.
    m_tried = true;
    m_backgroundPath = xfChildFrame::LogoLocalPath(*hostPath);
    if (m_backgroundPath.empty()) {
        return;
    }
    const std::filesystem::path local = xfToPath(m_backgroundPath);
    {
        xfWaitMessage wait(window());
        wait.SetMessage(xfLoadString(57444, L"Caricamento sfondo ..."));
        if (!FileExists(local)) {
            za400EnvironmentControl* environment = xfGetEnvironment();
            // Only the signed-on gateway is asked: the address is built from its host and port.
            (void)xfDownloadUrl(xfChildFrame::LogoUrl(*hostPath), local, environment->GetUser(),
                                environment->GetPassword(), environment->IsSecure() != 0);
        }
        if (FileExists(local)) {
            (void)LoadBackgroundFile(local);
        }
    }
}

bool xfWorkbookClientWnd::LoadBackgroundFile(const std::filesystem::path& file) {
    xfPicture picture;
    // A failed decode returns before any member changes, so a background drawn until now stays.
    if (!picture.LoadScaled(file, PictureSize())) {
        return false;
    }
    m_background = QPixmap::fromImage(picture.GetImage());
    m_loaded = !m_background.isNull();
    if (m_loaded) {
        // Every paint covers what it is asked for: the area need not be filled first.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        viewport()->update();
    }
    return m_loaded;
}

bool xfWorkbookClientWnd::viewportEvent(QEvent* event) {
    const bool handled = QMdiArea::viewportEvent(event);
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        // Queued because a child announced here may still be under construction, or already partly
        // destroyed.
        QueueTabs();
    }
    return handled;
}

void xfWorkbookClientWnd::QueueTabs() {
    if (!m_tabsQueued) {
        m_tabsQueued = true;
        QMetaObject::invokeMethod(this, [this] { UpdateTabs(); }, Qt::QueuedConnection);
    }
}

void xfWorkbookClientWnd::UpdateTabs() {
    m_tabsQueued = false;
    const QList<QMdiSubWindow*> windows = subWindowList();
    const int count = static_cast<int>(windows.size());
    const bool fewer = count < m_tabCount;
    // Kept in both view modes: going from 3 windows to 2 while they are separate is used up here
    // and does not by itself cause a read at the next switch to tabs.
    m_tabCount = count;
    if (!IsWorkbookMode()) {
        return;
    }
    if (m_logoIcon.isNull() || fewer) {
        if (const std::wstring* hostPath = ConfiguredHostPath(&xfSessionConfig::KVISPATH)) {
            m_logoPath = xfChildFrame::LogoLocalPath(*hostPath);
        }
        // A file that is not there gives no logo.
        const QPixmap logo = m_logoPath.empty() ? QPixmap()
                                                : xfDrawingAndFormatting::CreateIconFromData(
                                                      xfToPath(m_logoPath), kLogoSize, kLogoSize);
        m_logoIcon = logo.isNull() ? QIcon() : QIcon(logo);
    }
    if (m_logoIcon.isNull()) {
        return;
    }
    for (QMdiSubWindow* window : windows) {
        // Every window has its tab, shown or not.
        if (window->windowIcon().cacheKey() != m_logoIcon.cacheKey()) {
            // A logo read again is a new icon with a new cache key, so it reaches the remaining
            // windows; an unchanged one causes no further icon changes.
            window->setWindowIcon(m_logoIcon);
        }
    }
}

void xfInstallWorkbook() {
    xfSetMainFrameCommandHook(xfMainMenuCommand::kWorkbookMode, [](xfMainFrame& frame, int /*id*/) {
        // The cast gives null when the frame's area is of another class, and the command then does
        // nothing.
        if (auto* client = qobject_cast<xfWorkbookClientWnd*>(frame.GetMdiArea())) {
            client->SetWorkbookMode(!client->IsWorkbookMode());
        }
    });
}
