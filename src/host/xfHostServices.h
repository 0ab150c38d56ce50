#pragma once
// Host services that open a short-lived session of their own: the user-profile query and the password
// change on the gateway's service program (authenticated with the service account), and plain downloads
// of web objects. Plus the daily freshness test of the local copies of host catalogues.
#include <filesystem>
#include <string>
#include <string_view>

// True when the file exists and was last written on today's local date (the injected clock's today).
[[nodiscard]] bool xfIsFileFromToday(const std::filesystem::path& path);

// Fetches an http or https URL into the local file; the bytes written, 0 on failure. Only a status of
// exactly 200 with a body counts; the local file is replaced only once the whole body has arrived.
// `forceSecure` sends an "http" URL over HTTPS. The user's credentials go only to the gateway's own host
// and port; other hosts are asked without them. Redirects are never followed, other schemes never fetched.
long xfDownloadUrl(std::wstring_view url, const std::filesystem::path& localFile, std::wstring_view user,
                   std::wstring_view password, bool forceSecure);

// Asks the service program "<host>/kestrav400p/kvsupgm.pgm" for the user's profile ("ACTION=1&U=<user>")
// into the target file, over HTTPS whenever the environment is secure. 1 when an answer arrived, with its
// HTTP status in `status`; 0 when no connection could be made (status unchanged).
int za400GetUserProfile(std::wstring_view host, std::wstring_view user,
                        const std::filesystem::path& targetFile, long& status);

// Changes the user's password through the service program (never over plain HTTP when the environment is
// secure): 1 when the host answered PROCEED; otherwise 0 with "<EXCEPTION_ID> - <EXCEPTION_MESSAGE>" of
// the answer in `message`. `status` receives the HTTP status when a connection was made.
int xfChangeUserPassword(std::wstring_view user, std::wstring_view oldPassword, std::wstring_view newPassword,
                         std::wstring& message, long& status);
