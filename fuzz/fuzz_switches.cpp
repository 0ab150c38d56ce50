// The command line a client is started with, and the arguments one client hands to another it starts:
// split into switches, read into the sign-on values, and filtered of the password. Another program or a
// host command writes these texts, so any of them must split within the line's fixed table and never put
// a password switch into the argument vector of the program started.
#include "kvFuzzCheck.h"
#include "kvFuzzScratch.h"
#include "xfEnvironmentServices.h"
#include "xfSignOnSwitches.h"
#include "xfText.h"
#include "za400UIEnvironmentControl.h"

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

using kvfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool scratch = !kvfuzz::ScratchFolder().empty();
    (void)scratch;
    const std::wstring text = xfFromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));

    const xfCommandLine line(text.c_str());
    Check(line.GetCount() >= 0 && line.GetCount() <= xfCommandLine::kMaxArguments);
    Check(line.GetArgument(0) == nullptr && line.GetArgument(line.GetCount() + 1) == nullptr);
    for (int i = 1; i <= line.GetCount(); ++i) {
        const wchar_t* argument = line.GetArgument(i);
        Check(argument != nullptr && std::wcslen(argument) < xfCommandLine::kMaxText);
    }

    xfSignOnSwitches values;
    const int count = xfParseSignOnSwitches(text, values, std::wstring(L"inherited"));
    Check(count >= 1 && count <= xfCommandLine::kMaxArguments + 1);

    std::wstring password;
    for (const std::wstring& argument : xfClientInstanceSwitches(text, &password)) {
        Check(!xfIsPasswordSwitch(argument));
    }
    return 0;
}
