#pragma once
// Reaching a companion program that serves the user (the help agent, the object broker): where the
// Windows client looked for the program's window by its title and posted it a message, the program here
// listens on a local socket named after that title in the user's runtime folder (mode 0700). The client
// speaks only to a listener of its own user: the peer's uid is checked on every connection.
#include <filesystem>
#include <string>
#include <string_view>

// "<runtime folder>/kestrav400-<title, blanks as '-'>.sock".
[[nodiscard]] std::filesystem::path xfAgentSocketPath(std::wstring_view title);
// True when a program of this user listens under the title.
[[nodiscard]] bool xfAgentIsRunning(std::wstring_view title);
// Sends the text (UTF-8) to the program listening under the title; true when it was handed over.
bool xfAgentPost(std::wstring_view title, std::wstring_view text);
