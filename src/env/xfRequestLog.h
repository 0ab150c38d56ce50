#pragma once
// The request log (za400EnvironmentControl::LogDocument): while the environment's request-log flag is on,
// each document exchanged with the host is copied whole to "<Log folder>/<yyyymmdd-hhmmss><suffix>"
// (local time; a file of the same name is replaced), mode 0600. The session logs a GET query as
// "get_.txt", a posted body as "post.xml", the request builder a request document as "clntreq.xml".
//
// Passwords never reach the log. A document is parsed (as safely as every host document: no entities) and
// masked on its tree: the content of every element whose local name (after any prefix) is P (the sign-on
// password), P2 or P3 (old and new password of the password change), PWD, PASSWD or PASSWORD, in any case,
// becomes "********", whatever it holds (text, CDATA, comments, processing instructions, elements), wherever
// it stands; so does the value of every attribute named so, and text that directly follows an empty password
// element. Markup that does not parse is never copied: a placeholder line stands in its place. Text that is
// no markup at all (a GET query) holds no element and is copied as it is.
#include <libxml/xmlstring.h>

#include <cstddef>
#include <string>
#include <string_view>

// While the log is on, the last request document built and the last answer read also stay, masked, under
// these names in the Log folder (each replaced by the next).
inline constexpr wchar_t kLastRequestFile[] = L"clntreq.xml";
inline constexpr wchar_t kLastAnswerFile[] = L"hostrsp.xml";

inline constexpr char kRequestLogMask[] = "********";
inline constexpr char kRequestLogUnreadable[] = "(not copied: the document does not parse as XML)\n";

// True for an element or attribute name whose local part is one of the password names above, in any case.
[[nodiscard]] bool xfIsPasswordName(const xmlChar* qualified);

// The document with every password masked as above, serialised again: with its declaration when it had one,
// else its top-level nodes alone; in ISO-8859-1 when it declares that, else in UTF-8; a trailing line break
// only when the original had one.
[[nodiscard]] std::string xfMaskRequestPasswords(std::string_view document);

// The most of a document the debugging views show, and so the most of its last answer a session keeps for
// them (one byte more tells them the answer was longer).
inline constexpr std::size_t kShownDocumentMaxBytes = 8u << 20;

// What a debugging view shows of a document, passwords masked, the work bounded by the limit: the document
// as xfMaskRequestPasswords gives it when it is no longer than `limit`; else its first `limit` bytes, read as
// far as they parse (the element cut at the end ends there), masked and serialised again.
[[nodiscard]] std::string xfMaskedDocumentHead(std::string_view document, std::size_t limit);
