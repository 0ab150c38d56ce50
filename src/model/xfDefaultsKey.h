#pragma once
// The key the saved defaults of a screen are filed under on the host: the display file's name and the
// names of the screen's active formats, each cut or padded to 10 characters, the formats without a
// leading "KV" and in ascending order.
#include <string>
#include <string_view>
#include <vector>

[[nodiscard]] std::wstring xfBuildDefaultsKey(std::wstring_view displayFile,
                                              const std::vector<std::wstring>& activeFormats);
