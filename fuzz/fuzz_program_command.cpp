// A command string that starts a program in a running job comes from menus and other programs: any text
// must either be refused or come apart into pieces that put it back together, keys of 18 characters.
#include "kvFuzzCheck.h"
#include "xfJobModel.h"
#include "xfText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using kvfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring command = xfFromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::optional<xfProgramCommand> parts = xfParseProgramCommand(command);
    if (!parts) {
        return 0;
    }
    Check(parts->jobKey.size() == xfJobModel::kKeyLength &&
          parts->programKey.size() == xfJobModel::kKeyLength);
    const std::wstring rebuilt = parts->program + L"###" + parts->jobName + L"@" + parts->jobKey + L"@" +
                                 parts->programKey + L"@" + parts->batch + L"@";
    Check(command.starts_with(rebuilt));
    Check(command.find(L'@', rebuilt.size()) == std::wstring::npos);
    return 0;
}
