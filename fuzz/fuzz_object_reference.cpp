// Object references and what the host says of objects: the classification and icon of any reference
// text, its path alternatives and URL parts, its marker path, the host's GETGOBJ answer, the target path
// of a service file and version texts. Nothing grows past its bounds, and a confined target never leaves
// its folder.
#include "kvFuzzCheck.h"
#include "xfObjectURL.h"
#include "xfObjectURLHost.h"
#include "xfText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring text = xfFromUtf8(bytes);

    std::wstring icon;
    const int kind = xfObjectURL::GetIconReference(text, icon);
    kvfuzz::Check(kind >= 0 && kind <= 11 && kind == xfObjectURL::GetKind(text));
    kvfuzz::Check(icon == L"#BMP(2029)" || icon == L"#BMP(2027)" || icon == L"#BMP(2025)");

    const xfPathAlternatives alternatives(text);
    kvfuzz::Check(alternatives.GetCount() <= xfPathAlternatives::kMaxCount);
    for (int n = 1; n <= alternatives.GetCount(); ++n) {
        kvfuzz::Check(alternatives.GetAt(n).size() <= xfPathAlternatives::kMaxLength);
    }

    const xfObjectUrlParts parts = xfSplitObjectUrl(text);
    kvfuzz::Check(parts.scheme.size() + parts.server.size() + parts.path.size() <= text.size());

    const xfObjectURL object;
    std::wstring marker;
    object.FormatMarkerPath(text, L".req", marker);
    kvfuzz::Check(marker.size() == text.size() + 4);

    std::wstring url;
    const int status = xfObjectURL::ParseHostObjectAnswer(bytes, L"NAME", url);
    kvfuzz::Check(status == -1 || (!url.empty() && url != L"NAME" && url.size() <= kObjectReferenceLimit));

    const std::wstring confined = xfConfineServiceTarget(L"/base", text);
    kvfuzz::Check(confined.empty() ||
                  (confined.starts_with(L"/base/") && confined.find(L"/../") == std::wstring::npos &&
                   !confined.ends_with(L"/..")));

    const std::size_t half = text.size() / 2;
    const int order =
        xfCompareVersions(std::wstring_view(text).substr(0, half), std::wstring_view(text).substr(half));
    kvfuzz::Check(order == -xfCompareVersions(std::wstring_view(text).substr(half),
                                              std::wstring_view(text).substr(0, half)));
    return 0;
}
