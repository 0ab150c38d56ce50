#pragma once
// Waiting for another process to write a file: woken by the file system's notices on the file's folder,
// never by a sleep.
#include "kvTestSupport.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace kvtest {

// Waits for the file (created or written) to hold the text, at most `limit`; false when it did not.
inline bool WaitForFileText(const std::filesystem::path& file, const std::string& text,
                            std::chrono::seconds limit) {
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, file.parent_path().c_str(), IN_MODIFY | IN_CREATE) < 0) {
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    bool found = false;
    while (!found && std::chrono::steady_clock::now() < end) {
        std::error_code error;
        found = std::filesystem::exists(file, error) && ReadFile(file).find(text) != std::string::npos;
        if (!found) {
            pollfd wait{watch, POLLIN, 0};
            poll(&wait, 1, 1000);
            char events[4096];
            while (read(watch, events, sizeof events) > 0) {
            }
        }
    }
    close(watch);
    return found;
}

} // namespace kvtest
