#include "xfDocumentViewer.h"

#include "xfProcess.h"
#include "xfProfile.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

namespace {

constexpr wchar_t kViewerSetting[] = L"DocumentViewerCommand";
constexpr int kDesktopStarted = 42;

} // namespace

bool xfLaunchDocumentViewer(const std::wstring& documentPath) {
    const std::wstring line = xfGetProfileString(kUserSection, kViewerSetting, L"");
    std::vector<std::wstring> argv = xfSplitProgramLine(line);
    if (argv.empty()) {
        return xfOpenWithDesktop(documentPath) == kDesktopStarted;
    }
    // The path takes the place of "%s" inside its own argument: whatever it holds, it is never read as
    // more of the command line.
    for (std::wstring& word : argv) {
        for (std::size_t at = word.find(L"%s"); at != std::wstring::npos; at = word.find(L"%s", at)) {
            word.replace(at, 2, documentPath);
            at += documentPath.size();
        }
    }
    xfProcessRequest request;
    request.argv = std::move(argv);
    const bool started = xfStartProcess(request) > 0;
    if (!started) {
        xfTraceFormat(L"xfLaunchDocumentViewer: %s did not start", request.argv.front());
    }
    return started;
}
