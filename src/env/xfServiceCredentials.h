#pragma once
// The gateway's service account, which authenticates the short-lived sessions that run before or beside
// the user's own (the user-profile query, the password change). Both are settings of the client-server
// section: "ServiceUser" ("KVSYSUSR" unless set) and "ServicePassword", which has no built-in value. The
// password is never kept in the clear: the setting holds it sealed (AES-256-GCM) under a key of the
// user's own ("<config>/kestrav400/service.key", mode 0600), so the settings file alone does not give it
// away; its name makes the settings trace mask it.
#include <string>
#include <string_view>

[[nodiscard]] std::wstring xfGetServiceUser();
// Empty when none is set or the sealed value cannot be opened (another user's key, a damaged value).
[[nodiscard]] std::wstring xfGetServicePassword();
// Seals and stores the password (an empty one removes it); false when it could not be stored.
bool xfSetServicePassword(std::wstring_view password);
