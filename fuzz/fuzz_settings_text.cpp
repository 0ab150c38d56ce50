// Settings files are text anyone can edit: a plain profile file (xfIniFile) and a settings hive
// (xfRegistry) must read whatever they hold, and a write must keep every other value and read back.
#include "kvFuzzScratch.h"
#include "xfIniFile.h"
#include "xfRegistry.h"
#include "xfText.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace {

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

void profileFile(std::string_view bytes) {
    const std::filesystem::path file = kvfuzz::ScratchFolder() / "profile.ini";
    writeFile(file, bytes);
    (void)xfDecodeProfileText(bytes);
    const std::optional<std::wstring> other = xfIniReadValue(file, L"Other", L"Kept");
    (void)xfIniReadValue(file, L"Section", L"Key");
    check(xfIniWriteValue(file, L"Section", L"Key", L"written"));
    check(xfIniReadValue(file, L"Section", L"Key") == L"written");
    // A UTF-16 file is written back as UTF-8, where a lone surrogate has no form: only there may another
    // value change.
    if (!bytes.starts_with("\xFF\xFE")) {
        check(xfIniReadValue(file, L"Other", L"Kept") == other);
    }
}

void hive(std::string_view bytes) {
    const xfRegistryRoot root = xfRegistryRoot::CurrentUser;
    const wchar_t kKept[] = L"Software\\ZOL Srl\\KESTRAV400\\SezioneClientServer";
    writeFile(xfRegistryHiveFile(root), bytes);
    const std::optional<xfRegistryValue> before = xfRegistryGet(root, kKept, L"Hostname");
    // Any text, in a name or a value, comes back exactly as it was written.
    const std::wstring text = xfFromUtf8(bytes.substr(0, 48));
    const std::wstring name = xfFromUtf8(bytes.substr(bytes.size() > 16 ? bytes.size() - 16 : 0));
    check(xfRegistrySetString(root, L"Software\\ZOL Srl\\Fuzz\\" + name, name, text));
    check(xfRegistryGetString(root, L"Software\\ZOL Srl\\Fuzz\\" + name, name) == text);
    const std::optional<xfRegistryValue> after = xfRegistryGet(root, kKept, L"Hostname");
    check(before.has_value() == after.has_value());
    if (before && after) {
        check(before->type == after->type && before->text == after->text && before->number == after->number);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    profileFile(bytes);
    hive(bytes);
    return 0;
}
