/*
 * Fetches queued objects on worker threads inside the client. The installed callback starts one
 * thread per request and keeps it in g_fetches, which g_fetchLock guards; the thread runs the
 * direct fetch and leaves the file and its marker where the form polls. xfJoinObjectFetches has to
 * run before the program ends, because destroying a std::thread that is still joinable terminates
 * the process.
 */
#include "xfObjectFetch.h"

#include "xfFileHelpers.h"
#include "xfTrace.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::mutex g_fetchLock;
std::vector<std::thread> g_fetches;

} // namespace

bool xfFetchQueuedObject(const xfObjectURL& request) {
    // The path the form polls: the broker's naming, not the direct fetch's.
    xfObjectURL polled = request;
    const std::wstring reference = request.GetObjectName();
    std::wstring path;
    polled.FormatLocalCachePath(reference, path);
    if (path.empty()) {
        return false;
    }
    xfObjectURL direct = request;
    direct.SetDirect(1);
    std::wstring text;
    int kind = 0;
    const int state = direct.Resolve(reference, text, kind);
    std::error_code error;
    // kReady alone does not prove a file: Resolve also returns it for the address of an .HTM page
    // or for an icon reference.
    if (state != xfObjectURL::kReady || text.empty() || !fs::is_regular_file(xfToPath(text), error)) {
        xfTraceFormat(L"xfFetchQueuedObject: %s could not be fetched", reference);
        return false;
    }
    if (text != path) {
        fs::copy_file(xfToPath(text), xfToPath(path), fs::copy_options::overwrite_existing, error);
        if (error) {
            return false;
        }
    }
    std::wstring marker;
    polled.FormatMarkerPath(path, L".rdy", marker);
    std::ofstream ready(xfToPath(marker), std::ios::binary | std::ios::trunc);
    return static_cast<bool>(ready);
}

void xfInstallObjectFetcher(bool on) {
    if (!on) {
        za400UIEnvironmentControl::SetObjectFetcher({});
        return;
    }
    za400UIEnvironmentControl::SetObjectFetcher([](const xfObjectURL& request) {
        const std::lock_guard lock(g_fetchLock);
        // The request is captured by value, since the thread outlives the caller's reference.
        g_fetches.emplace_back([request] { (void)xfFetchQueuedObject(request); });
        return 1;
    });
}

void xfJoinObjectFetches() {
    std::vector<std::thread> fetches;
    {
        const std::lock_guard lock(g_fetchLock);
        // The threads are joined outside the lock, so a new request need not wait for old fetches.
        fetches.swap(g_fetches);
    }
    for (std::thread& fetch : fetches) {
        if (fetch.joinable()) {
            fetch.join();
        }
    }
}
