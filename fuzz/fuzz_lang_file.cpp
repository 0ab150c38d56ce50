// A language file is text anyone can put beside the program: the reader must take whatever it holds,
// every text it keeps must respect the limits, and a translation that reaches the table must take the
// built-in text's inserts, so formatting it with the program's values stays within them.
#include "xfMessageFormat.h"
#include "xfResourceString.h"
#include "xfStringTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const xfLanguageFile file = xfParseLanguageText(bytes);
    check(file.texts.size() <= kStringTableMaxEntries);
    for (const auto& [id, text] : file.texts) {
        check(id >= 1 && id <= 65535 && text.size() <= kStringTextMaxChars);
        // The file's text used as a pattern: only the given values ever fill it.
        const std::wstring shown = xfFormatMessage(text, {L"a", 1, -2L, 3u, L'c'});
        check(shown.size() <= text.size() * 20 + 64);
    }
    xfStringTable& table = xfStringTable::Current();
    table.SetLanguage(file);
    for (const auto& [id, text] : file.texts) {
        xfResourceString loaded;
        loaded.Load(id, L"");
        if (loaded == text) {
            check(xfMessagePlaceholders(loaded).has_value());
        }
    }
    table.ResetLanguage();
    return 0;
}
