// Answers the session keeps as files are read back through the response's file path: the same reader as a
// buffer, behind a file read of its own.
#include "xfKestrav400Response.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// One anonymous in-memory file for the whole run, rewritten for every input; read by its /proc path as any
// answer file is.
int answerFile() {
    static const int fd = memfd_create("kv-answer", 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = answerFile();
    if (fd < 0 || ftruncate(fd, 0) != 0) {
        __builtin_trap();
    }
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) {
            __builtin_trap();
        }
        done += static_cast<size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    xfKestrav400Response response;
    const int code = response.LoadFile(path);
    if (code < kActionUnknown || code > kActionChangePassword || code != response.GetActionCode()) {
        __builtin_trap();
    }
    // The file path and the buffer path agree whenever the bytes are a document from their first byte.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.starts_with("<?xml") && bytes.ends_with('>')) {
        xfKestrav400Response fromBuffer;
        if (fromBuffer.LoadBuffer(bytes) != code) {
            __builtin_trap();
        }
    }
    return 0;
}
