#pragma once
// Values placed between apostrophes in a host CL command: every apostrophe is doubled, so a value from
// the user or the host stays one value and cannot close the string and add parameters of its own.
// The one helper for this rule everywhere in the client.
#include <string>
#include <string_view>

// The value with each "'" doubled ("O'HARA" -> "O''HARA").
[[nodiscard]] std::wstring xfDoubleApostrophes(std::wstring_view value);
// The value as a CL string: "'" + doubled value + "'".
[[nodiscard]] std::wstring xfClString(std::wstring_view value);
