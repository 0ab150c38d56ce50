#pragma once
// The request log (za400EnvironmentControl::LogDocument): while the environment's request-log flag is on,
// each document exchanged with the host is copied whole to "<Log folder>/<yyyymmdd-hhmmss><suffix>"
// (local time; a file of the same name is replaced), mode 0600. The session logs a GET query as
// "get_.txt", a posted body as "post.xml", the request builder a request document as "clntreq.xml".
//
// Passwords never reach the log: the text of every element named P (the sign-on password), P2 or P3 (old
// and new password of the password change), PWD, PASSWD or PASSWORD becomes "********", wherever it stands
// in the document.
#include <string>
#include <string_view>

inline constexpr char kRequestLogMask[] = "********";

// The document with every password element's text masked; everything else byte for byte as it was.
[[nodiscard]] std::string xfMaskRequestPasswords(std::string_view document);
