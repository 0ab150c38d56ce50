#pragma once
// The document viewer of document references: the program the user's DocumentViewerCommand names, the
// document's path in place of its "%s"; without the setting the desktop opens the document.
#include <string>

// True when the viewer (or the desktop's opener) started.
bool xfLaunchDocumentViewer(const std::wstring& documentPath);
