// A page the host sends names its pictures and style sheets as it likes: any text, against any place of the
// page. The names a reference is looked up by stay within their bounds, resolving is stable, and what is
// found is always one of the parts that came with the page, asked for by one of those names alone.
//
// The input: the page's place, a line break, the reference, a line break, then the names of the parts that
// came with the page, one a line.
#include "kvFuzzCheck.h"
#include "xfHostPageReferences.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string_view NextLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view base = NextLine(rest);
    const std::string_view reference = NextLine(rest);
    std::vector<std::string> partNames;
    std::vector<std::string> bodies;
    while (!rest.empty() && partNames.size() < 64) {
        partNames.emplace_back(NextLine(rest));
    }
    bodies.reserve(partNames.size());
    for (std::size_t i = 0; i < partNames.size(); ++i) {
        bodies.push_back("part " + std::to_string(i));
    }

    const std::string resolved = xfResolveHostReference(base, reference);
    if (!resolved.empty()) {
        // Nothing but the two texts and the separators they imply.
        kvfuzz::Check(resolved.size() <= base.size() + reference.size() + 3);
        // Resolving is stable: an address resolved as an absolute reference (its dot segments gone; the
        // base's own path is taken as written) resolves to itself from then on, against any base.
        const std::string normal = xfResolveHostReference(resolved, resolved);
        kvfuzz::Check(!normal.empty());
        kvfuzz::Check(xfResolveHostReference(normal, normal) == normal);
        kvfuzz::Check(xfResolveHostReference(base, normal) == normal);
    }

    const std::vector<std::string> names = xfHostReferenceNames(reference, base);
    kvfuzz::Check(names.size() <= 2);
    if (reference.empty() || reference.size() > kHostReferenceMaxLength) {
        kvfuzz::Check(names.empty());
    } else {
        kvfuzz::Check(!names.empty() && names.front() == reference);
    }
    for (const std::string& name : names) {
        kvfuzz::Check(!name.empty() && name.size() <= base.size() + reference.size() + 3);
    }

    std::vector<std::string> asked;
    const xfHostPartFinder find = [&](std::string_view name) -> const std::string* {
        asked.emplace_back(name);
        for (std::size_t i = 0; i < partNames.size(); ++i) {
            if (partNames[i] == name) {
                return &bodies[i];
            }
        }
        return nullptr;
    };
    const std::string* found = xfFindHostPagePart(reference, base, find);
    for (const std::string& name : asked) {
        kvfuzz::Check(std::find(names.begin(), names.end(), name) != names.end());
    }
    if (found != nullptr) {
        kvfuzz::Check(found >= bodies.data() && found < bodies.data() + bodies.size());
        kvfuzz::Check(std::find(names.begin(), names.end(),
                                partNames[static_cast<std::size_t>(found - bodies.data())]) != names.end());
    } else {
        for (const std::string& name : names) {
            kvfuzz::Check(std::find(partNames.begin(), partNames.end(), name) == partNames.end());
        }
    }
    // A page that came alone finds nothing, whatever it names.
    kvfuzz::Check(xfFindHostPagePart(reference, base, xfHostPartFinder()) == nullptr);
    return 0;
}
