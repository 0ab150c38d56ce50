/*
 * Holds three integers in one process-wide array that starts as zeros; an index outside 0 to 2
 * reads as 0 and writes nothing.
 */
#include "xfPendingCommand.h"

#include <array>

namespace {

std::array<int, 3>& Values() {
    static std::array<int, 3> values{};
    return values;
}

} // namespace

int xfGetPendingCommandValue(int index) {
    return index >= 0 && index < 3 ? Values()[static_cast<std::size_t>(index)] : 0;
}

void xfSetPendingCommandValue(int index, int value) {
    if (index >= 0 && index < 3) {
        Values()[static_cast<std::size_t>(index)] = value;
    }
}

void xfResetPendingCommandValues() {
    Values().fill(0);
}
