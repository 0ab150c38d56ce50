#pragma once
// The platform layer traces through a sink that the environment installs
// once its trace log is open; until then trace lines go nowhere.
#include <functional>
#include <string_view>

using xfTraceSink = std::function<void(std::wstring_view)>;

void xfSetPlatformTraceSink(xfTraceSink sink);
void xfPlatformTrace(std::wstring_view line);
