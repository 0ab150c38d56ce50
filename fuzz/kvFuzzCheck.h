#pragma once
// A property a fuzz target holds its code to: when it fails, the run stops at once on this input.
namespace kvfuzz {

inline void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

} // namespace kvfuzz
