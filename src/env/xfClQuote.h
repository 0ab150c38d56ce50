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

// Whether the text is a name the host gives its objects (a library, a file): 1 to 10 characters, the
// first a letter or "$", "#", "@", the others also digits, "_" or ".". Only such a name may qualify a
// file in a statement or a command, as nothing in it can change what the text does.
[[nodiscard]] bool xfIsHostObjectName(std::wstring_view name);
