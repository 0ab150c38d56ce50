#pragma once
// The area the session windows open in, as the main frame makes it: an MDI area that paints the host's
// background picture and, in workbook mode, shows the session windows as tabs along its bottom, each tab
// with the application's logo.
//
// Background: the session configuration's KVSFPATH, a host path beginning with "/", names the picture.
// The area's showing or first paint only queues its load (a paint never waits for the host); the load
// looks for the file in the user's "Logos" folder under the name after the path's last "/", fetches it
// from the signed-on gateway with the user's credentials when it is not there (under the wait box
// "Caricamento sfondo ..."), and decodes it once, scaled to the screen's size. It is tried once per
// window: a picture that cannot be had leaves the plain background.
//
// Logo: KVISPATH names the logo the start-up fetched into the same folder; its 16 by 16 image is every
// tab's icon. When windows have closed, the logo is read again for the tabs that remain.
#include <QIcon>
#include <QMdiArea>
#include <QPixmap>

#include <filesystem>
#include <string>

class xfMainFrame;

class xfWorkbookClientWnd : public QMdiArea {
    Q_OBJECT
public:
    static constexpr int kLogoSize = 16;

    explicit xfWorkbookClientWnd(QWidget* parent = nullptr);

    // Workbook mode: tabs along the bottom, or separate windows.
    void SetWorkbookMode(bool on);
    [[nodiscard]] bool IsWorkbookMode() const { return viewMode() == TabbedView; }

    // The tabs' logo, when one was read.
    [[nodiscard]] const QIcon& GetLogoIcon() const { return m_logoIcon; }
    // The local file of the background picture: empty until the load has run.
    [[nodiscard]] const std::wstring& GetBackgroundPath() const { return m_backgroundPath; }
    [[nodiscard]] bool IsBackgroundLoaded() const { return m_loaded; }
    // The background as it is drawn: the picture at the screen's size.
    [[nodiscard]] const QPixmap& GetBackground() const { return m_background; }
    // The size the picture is scaled to; the screen's size unless given.
    void SetPictureSize(QSize size) { m_pictureSize = size; }

    // The queued load of the background (see above); runs once.
    void LoadBackground();
    // Decodes the local picture at the picture size and draws it from then on; true when it decoded.
    bool LoadBackgroundFile(const std::filesystem::path& file);
    // The tabs' logo: read when there is none yet or windows have closed, and given to every session
    // window whose icon differs.
    void UpdateTabs();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void QueueLoad();
    void QueueTabs();
    [[nodiscard]] QSize PictureSize() const;

    std::wstring m_backgroundPath;
    QPixmap m_background;
    QSize m_pictureSize;
    bool m_loaded = false;
    bool m_loadQueued = false;
    bool m_tried = false;
    QIcon m_logoIcon;
    std::wstring m_logoPath;
    int m_tabCount = 0;
    bool m_tabsQueued = false;
};

// The workbook switch of 9050: the frame's workbook mode turned to the opposite of what it is.
void xfInstallWorkbook();
