#include "xfHelpPropertiesHook.h"

namespace {

xfHelpPropertiesOpener& Opener() {
    static xfHelpPropertiesOpener opener;
    return opener;
}

} // namespace

void xfSetHelpPropertiesOpener(xfHelpPropertiesOpener opener) {
    Opener() = std::move(opener);
}

bool xfOpenHelpProperties(const xfHelpPropertiesRequest& request) {
    // A copy: the dialog may run a nested loop in which the opener is set again.
    const xfHelpPropertiesOpener opener = Opener();
    if (!opener) {
        return false;
    }
    opener(request);
    return true;
}
