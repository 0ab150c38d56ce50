#pragma once
// The debugging views of a session window (its last answer and request, its display file's description):
// a window of the client's own that shows a document's text, read only, beside the session. It needs no
// program of the desktop to read XML with.
#include <QString>

#include <cstddef>
#include <string_view>

class QWidget;

// The most of a document the window shows (what a session keeps of its last answer, kShownDocumentMaxBytes);
// a longer one is cut there, and says so at its end.
inline constexpr std::size_t kDebugTextMaxBytes = 8u << 20;

// The document's text as the window shows it: decoded as its declaration says (ISO-8859-1, else UTF-8),
// cut at kDebugTextMaxBytes; said to be cut when it was longer or `cut` says the document it came from was.
[[nodiscard]] QString xfDebugText(std::string_view document, bool cut = false);

// Opens a window titled `title` over `owner`'s window showing the text; it closes with Esc or "Chiudi" and
// deletes itself. The window made.
QWidget* xfShowDebugText(QWidget* owner, const QString& title, const QString& text);
