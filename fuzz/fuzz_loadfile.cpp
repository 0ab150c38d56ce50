// Answers the session keeps as files are read back through the response's file path: the same reader as a
// buffer, behind a file read of its own.
#include "xfKestrav400Response.h"

#include "kvFuzzMemoryFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = kvfuzz::MemoryFilePath(data, size);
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
