// The saved defaults' key of a screen.
#include "xfDefaultsKey.h"

#include <algorithm>

namespace {

// A name padded with blanks or cut to 10 characters.
std::wstring Ten(std::wstring_view name) {
    std::wstring text(name.substr(0, 10));
    text.resize(10, L' ');
    return text;
}

} // namespace

std::wstring xfBuildDefaultsKey(std::wstring_view displayFile,
                                const std::vector<std::wstring>& activeFormats) {
    std::vector<std::wstring> names;
    names.reserve(activeFormats.size());
    for (std::wstring_view name : activeFormats) {
        if (name.starts_with(L"KV")) {
            name.remove_prefix(2);
        }
        const std::wstring padded = Ten(name);
        // A name equal to one already listed goes after it.
        names.insert(std::upper_bound(names.begin(), names.end(), padded), padded);
    }
    std::wstring key = Ten(displayFile);
    for (const std::wstring& name : names) {
        key += name;
    }
    return key;
}
