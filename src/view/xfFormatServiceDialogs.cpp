// The installed dialogs of saved defaults.
#include "xfFormatServiceDialogs.h"

#include <utility>

namespace {

// The function-local static is built on the first call, so a set or get made during another file's
// static initialisation still finds a constructed pointer.
std::shared_ptr<xfFormatServiceDialogs>& Installed() {
    static std::shared_ptr<xfFormatServiceDialogs> dialogs;
    return dialogs;
}

} // namespace

void xfSetFormatServiceDialogs(std::shared_ptr<xfFormatServiceDialogs> dialogs) {
    Installed() = std::move(dialogs);
}

std::shared_ptr<xfFormatServiceDialogs> xfGetFormatServiceDialogs() {
    return Installed();
}
