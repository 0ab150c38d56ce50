#pragma once
// The one formatter of the program's messages. A message text may come from a language file, so it is
// never handed to printf: its placeholders are read here and filled from typed values, and anything that
// is not one of them is copied as it stands.
//
// Placeholders: "%s" (text), "%d", "%ld" (signed number), "%u" (unsigned number), "%c" (one character)
// take the next value in order; "%1" to "%9" take the value of that number; "%%" is one "%".
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xfTrace.h"

// One value of a message: a number, a character or a text (the trace's typed argument serves here too).
using xfMessageArg = xfTraceArg;

[[nodiscard]] std::wstring xfFormatMessage(std::wstring_view pattern, std::span<const xfMessageArg> args);
[[nodiscard]] std::wstring xfFormatMessage(std::wstring_view pattern,
                                           std::initializer_list<xfMessageArg> args);

// The placeholders of a text in the order they stand ("s", "d", "ld", "u", "c", "1" ... "9"; "%%" is
// none); nothing when the text holds a "%" the formatter does not fill that looks like an insert ("%n",
// "%x", "%0d"). A "%" before a blank, a sign or the end ("10% di sconto") is text.
[[nodiscard]] std::optional<std::vector<std::wstring>> xfMessagePlaceholders(std::wstring_view text);
// Whether a translation takes exactly the inserts of the built-in text: the same in-order placeholders
// in the same order, and the same numbered ones (a translation may move those, that is what they are for).
// A "%" that is text in the built-in text refuses nothing; one the translation adds that looks like an
// insert the built-in text does not hold refuses it.
[[nodiscard]] bool xfSamePlaceholders(std::wstring_view builtIn, std::wstring_view translation);
