#pragma once
// For targets whose reader takes a file path: the input written to one anonymous in-memory file for the
// whole run, rewritten for every input and read by its /proc path as any file is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace kvfuzz {

inline std::string MemoryFilePath(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("kv-fuzz-input", 0);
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
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace kvfuzz
