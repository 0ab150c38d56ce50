// Every answer of the host gateway passes through the response reader first.
#include "xfKestrav400Response.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    xfKestrav400Response response;
    // Twice into one response: a reused response must cope with whatever the previous answer left.
    for (int round = 0; round < 2; ++round) {
        const int code = response.LoadBuffer(bytes);
        if (code < kActionUnknown || code > kActionChangePassword || code != response.GetActionCode()) {
            __builtin_trap();
        }
        if (response.GetIndicatorFlags().size() > xfKestrav400Response::kIndicatorCount) {
            __builtin_trap();
        }
    }
    for (const auto& m : response.GetSevereMessages()) {
        if (!m->IsSevere()) {
            __builtin_trap();
        }
    }
    for (const auto& m : response.GetMessages()) {
        if (m->IsSevere()) {
            __builtin_trap();
        }
    }
    return 0;
}
