// Two splitters of texts that come from the host or from another program: a program command line turned
// into the argument vector a start is given, and a window-format stack entry cut into its key and parts.
// Any text must come apart within itself: no word keeps a grouping quote, no part is longer than the text
// or keeps the comma that ended it.
#include "kvFuzzCheck.h"
#include "xfDisplayFile.h"
#include "xfText.h"
#include "za400UIEnvironmentControl.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using kvfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = xfFromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));

    std::size_t letters = 0;
    for (const std::wstring& word : xfSplitProgramLine(text)) {
        Check(word.find(L'"') == std::wstring::npos);
        letters += word.size();
    }
    Check(letters <= text.size());

    xfWindowStackEntry entry;
    entry.flag = false;
    xfDisplayFile::ParseFieldList(text, entry);
    Check(entry.key.size() <= xfWindowStackEntry::kKeyLength && text.starts_with(entry.key));
    Check(entry.recordName.find(L',') == std::wstring::npos &&
          entry.windowRecordName.find(L',') == std::wstring::npos &&
          entry.further.find(L',') == std::wstring::npos);
    Check(entry.key.size() + entry.recordName.size() + entry.windowRecordName.size() + entry.further.size() <=
          text.size());
    const std::wstring joined = xfDisplayFile::FormatFieldList(entry);
    Check(joined.size() >= entry.key.size());

    xfWindowStackEntry other;
    if (xfParseWindowStackEntry(text, other)) {
        Check(other.key.size() == xfWindowStackEntry::kKeyLength);
    }
    return 0;
}
