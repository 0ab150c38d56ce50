#pragma once
// Host services that open a short-lived session of their own: the user-profile query and the password
// change on the gateway's service program (authenticated with the service account), and plain downloads
// of web objects. Plus the daily freshness test of the local copies of host catalogues.
#include "xfCatalogueFiles.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class xfKestrav400Session;

// A session on the environment's CGI address with the signed-on user, connected (the catalogue loaders'
// sessions; a failed connection shows in the requests that follow).
[[nodiscard]] std::unique_ptr<xfKestrav400Session> xfOpenUserSession();

// True when the file exists and was last written on today's local date (the injected clock's today).
[[nodiscard]] bool xfIsFileFromToday(const std::filesystem::path& path);

// "<Xml>/<library>/<file name>" (the library folder made when missing), or "<Xml>/<file name>" without a
// library (xfCatalogueFile). The library comes from the host or the session configuration: one that is no
// plain folder name gives no path, as does a missing per-user host folder or a folder that cannot be made;
// nothing is then fetched or written.
[[nodiscard]] std::wstring xfFormatCataloguePath(std::wstring_view library, std::wstring_view fileName);

// The host text split as the sign-on gives it: the part before the first ":" and the port after it;
// 4400 without ":" or when what follows is not a port (1 to 65535).
void xfSplitHostText(std::wstring_view hostText, std::wstring& host, int& port);

// Loads the user profile at sign-on: the environment's host becomes the host text and its default port
// the port of that text (xfSplitHostText); the environment's user profile is fetched into its file
// (za400GetUserProfile, to the environment's host and port only) and, on a 2xx answer, read, and the
// answer's PWDEXPDAYS become the environment's password-expiry days. Then by the answer's action:
// PROCEED makes the host "<host>:<XODHTP>" (the text's port when XODHTP is no port) and turns secure on
// for XODSSL "S" (an answer never turns it off); ENOREC makes the host "<host>:<port of the text>";
// EDISUSR gives 8. 1 in every other case, a profile that could not be fetched included.
int za400LoadUserProfile(std::wstring_view hostText, std::wstring_view user);

// Fetches an http or https URL into the local file; the bytes written, 0 on failure. Only a status of
// exactly 200 with a body counts; the local file is replaced only once the whole body has arrived.
// `forceSecure` sends an "http" URL over HTTPS. The user's credentials go only to the gateway's own host
// and port; other hosts are asked without them. Redirects are never followed, other schemes never fetched.
// The download has the time limit of a request (xfRequestTimeLimitMs) and can be ended from the wait hook.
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
