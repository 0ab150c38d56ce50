#include "xfHelpExchange.h"

#include "xfClock.h"
#include "xfComponents.h"
#include "xfFileHelpers.h"
#include "xfProcess.h"
#include "xfTempNames.h"
#include "za400EnvironmentControl.h"

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

int Convert(const std::wstring& source, const std::wstring& output, int looks,
            std::chrono::milliseconds interval) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    std::wstring program;
    if (environment == nullptr || environment->EnsureComponent(kComponentConverter, program) != 0) {
        return 0;
    }
    // The flags are named after a new temporary name; the name itself is not needed.
    const fs::path temporary = xfGetTempFileName(L"@HL");
    if (temporary.empty()) {
        return 0;
    }
    std::error_code ec;
    fs::remove(temporary, ec);
    const std::wstring base = xfFromPath(temporary.stem());
    const std::wstring readyName = base + L"rdy";
    const std::wstring errorName = base + L"err";

    xfProcessRequest request;
    request.argv = {program, L"/F" + source, L"/O" + output, L"/R" + readyName, L"/E" + errorName};
    xfProcessLauncher& launcher = xfGetProcessLauncher();
    const pid_t pid = launcher.Start(request);
    if (pid < 0) {
        return 0;
    }
    bool running = true;
    for (int look = 0; look < looks; ++look) {
        if (launcher.GetExitCode(pid) != xfProcessLauncher::kStillActive) {
            running = false;
            break;
        }
        xfPause(interval);
    }
    const fs::path folder = xfToPath(source).parent_path();
    const fs::path ready = folder / xfToPath(readyName);
    const fs::path error = folder / xfToPath(errorName);
    const bool readyFlag = fs::exists(ready, ec);
    fs::remove_all(ready, ec);
    fs::remove_all(error, ec);
    // A ready flag without the output is no conversion: the caller would upload nothing.
    return !running && readyFlag && fs::is_regular_file(xfToPath(output), ec) ? 1 : 0;
}

} // namespace

int xfHelpExchange::ConvertToHtml(const std::wstring& source, const std::wstring& output) {
    return Convert(source, output, 120, std::chrono::milliseconds(500));
}

int xfHelpExchange::ConvertToDocument(const std::wstring& source, const std::wstring& output) {
    return Convert(source, output, 60, std::chrono::milliseconds(1000));
}
