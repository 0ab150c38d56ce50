#include "xfHelpDocumentWindow.h"

#include "xfFileHelpers.h"
#include "xfHelpHandOver.h"
#include "xfObjectURL.h"
#include "xfText.h"
#include "za400UIEnvironmentControl.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A help page is a page of text: one bigger than this is not read.
constexpr std::uintmax_t kMaxHelpPageBytes = 16u * 1024u * 1024u;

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
    if (extension != L".HTM" && extension != L".HTML") {
        if (za400UIEnvironmentControl* environment = xfGetUIEnvironment()) {
            environment->ShellExecuteWithMessage(L"", local, L"", L"", 1);
        }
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
    auto* window = new xfHelpPageBrowser;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QFileInfo(file).fileName());
    window->setHtml(QString::fromUtf8(file.read(static_cast<qint64>(kMaxHelpPageBytes))));
    window->resize(640, 480);
    window->show();
    return window;
}

bool xfSendHelpDocument(const xfHelpAgentArgs& args) {
    za400UIEnvironmentControl* environment = xfGetUIEnvironment();
    if (environment == nullptr) {
        return false;
    }
    if (environment->StartHelpAgent(environment->WriteHelpAgentFile(L"@XF", args))) {
        return true;
    }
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
