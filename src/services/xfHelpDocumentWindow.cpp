/*
 * Shows a help document on the client when the help agent does not take it. xfSendHelpDocument
 * tries the agent first and falls back to xfShowHelpDocument, which resolves the host path to a
 * local file and then opens an xfHelpPageBrowser or passes the file to the desktop. A page opened
 * over a modal dialog is that dialog's child until PageKeeper detaches it.
 */
#include "xfHelpDocumentWindow.h"

#include "xfFileHelpers.h"
#include "xfHelpHandOver.h"
#include "xfObjectURL.h"
#include "xfText.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A help page is a page of text: one bigger than this is not read.
constexpr std::uintmax_t kMaxHelpPageBytes = 16u * 1024u * 1024u;

// A page shown while a modal dialog is open belongs to that dialog, or the dialog would block it; when the
// dialog goes the page stays, a window of its own.
class PageKeeper : public QObject {
public:
    // The keeper is a child of the page, so it goes with the page, and Qt then drops its event
    // filter from the dialog.
    PageKeeper(QWidget* page, QWidget* dialog) : QObject(page), m_page(page) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == m_page->parentWidget()) {
            watched->removeEventFilter(this);
            // setParent hides the page and moves it to the origin, so the geometry is taken before
            // and put back after, and show() is needed again.
            const QRect where = m_page->geometry();
            m_page->setParent(nullptr, Qt::Window);
            m_page->setGeometry(where);
            m_page->show();
        }
        return false;
    }

private:
    QWidget* m_page;
};

} // namespace

xfHelpPageBrowser::xfHelpPageBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
}

QVariant xfHelpPageBrowser::loadResource(int type, const QUrl& name) {
    return m_resources.Load(*document(), type, name);
}

xfHelpPageBrowser* xfShowHelpDocument(const std::wstring& hostPath, const std::wstring& library) {
    if (hostPath.empty()) {
        return nullptr;
    }
    xfObjectURL reference(hostPath, library);
    reference.SetDirect(1);
    reference.SetWebFirst(0);
    std::wstring local;
    int kind = 0;
    if (reference.Resolve(hostPath, local, kind) != xfObjectURL::kReady || local.empty()) {
        return nullptr;
    }
    std::error_code ec;
    if (!fs::is_regular_file(xfToPath(local), ec)) {
        return nullptr;
    }
    const std::wstring extension = xfAsciiUpper(xfFromPath(xfToPath(local).extension()));
    // The extension still has its dot here and is in upper case: guide.htm is compared as .HTM.
    if (extension != L".HTM" && extension != L".HTML") {
        if (za400UIEnvironmentControl* environment = xfGetUIEnvironment()) {
            environment->ShellExecuteWithMessage(L"", local, L"", L"", 1);
        }
        // None is returned even when the desktop opened the file, since no page window exists.
        return nullptr;
    }
    const std::uintmax_t size = fs::file_size(xfToPath(local), ec);
    if (ec || size > kMaxHelpPageBytes) {
        return nullptr;
    }
    QFile file(QString::fromStdWString(local));
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    QWidget* dialog = QApplication::activeModalWidget();
    auto* window = new xfHelpPageBrowser(dialog);
    window->setWindowFlag(Qt::Window);
    if (dialog != nullptr) {
        new PageKeeper(window, dialog);
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QFileInfo(file).fileName());
    // The read has the same limit as the size test above, which holds even if the file grew in
    // between.
    xfSetHostPage(*window, QString::fromUtf8(file.read(static_cast<qint64>(kMaxHelpPageBytes))));
    // Esc closes the page, as it closes a dialog.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(close, &QShortcut::activated, window, &QWidget::close);
    window->resize(640, 480);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// The answer is false also when the document was shown here instead. Without an environment
// nothing is shown at all.
bool xfSendHelpDocument(const xfHelpAgentArgs& args) {
    za400UIEnvironmentControl* environment = xfGetUIEnvironment();
    if (environment == nullptr) {
        return false;
    }
    if (environment->StartHelpAgent(environment->WriteHelpAgentFile(L"@XF", args))) {
        return true;
    }
    // Without a path the empty string makes xfShowHelpDocument return at once.
    xfShowHelpDocument(args.path.value_or(L""), args.library);
    return false;
}

bool xfEditorHelpDocumentSender::SendToHelpAgent(const xfKVHDC& descriptor) {
    za400UIEnvironmentControl* environment = xfGetUIEnvironment();
    if (environment == nullptr) {
        return false;
    }
    return xfSendHelpDocument(MakeEditorHelpAgentArgs(m_model, descriptor, environment->GetSessionConfig()));
}
