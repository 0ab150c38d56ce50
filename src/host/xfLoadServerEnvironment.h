#pragma once
// The gateway's server environment at sign-on: what its CGI program reports about itself (GETSRVENV) is
// read into the environment's host link, and the request encoding follows the gateway's version. Plus the
// build comparison the sign-on and the start-up make on it.
#include <string_view>

class xfKestrav400Session;

// The gateway build from which the sign-on itself asks about an expiring password; older gateways leave
// the question to the start-up.
inline constexpr std::wstring_view kPasswordExpiryQuestionBuild = L"5.0.0.2";
// The number of days left at which the user is asked to change the password.
inline constexpr int kPasswordExpiryWarningDays = 3;

// Fetches the server environment with the session (without one: a session of its own, with the gateway's
// service user, connected without the cookie) into xfGetHostLink().GetServerEnvironment(). Request
// documents are UTF-8 from then on, unless KESTRAV_VERSION is below "4.00". A failed fetch is not
// reported here: 0 in every case.
int xfLoadServerEnvironment(xfKestrav400Session* session);

// True when the gateway build text sorts before the reference as plain text, character by character, as
// the gateways' own comparison does: "10.1" counts as below "5.0.0.2", and so does an empty build.
[[nodiscard]] bool xfIsCgiBuildBelow(std::wstring_view build, std::wstring_view reference);
