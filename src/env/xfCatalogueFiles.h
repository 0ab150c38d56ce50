#pragma once
// Local copies of host catalogues: where they live and whether today's copy can serve.
#include "xfXml.h"

#include <ctime>
#include <filesystem>
#include <string_view>

// True when both times fall on the same local date: day, month and year.
[[nodiscard]] bool xfIsSameLocalDate(std::time_t first, std::time_t second);
// True when the file exists and was last written on today's local date: the whole date, so a copy from
// the same day of another month or year is not today's (the injected clock's today).
[[nodiscard]] bool xfIsFileModifiedToday(const std::filesystem::path& path);
// A catalogue copy serves when it can be read, is not empty and was written today.
[[nodiscard]] bool xfIsCatalogueFileCurrent(const std::filesystem::path& path);
// "<Xml>/<folder>/<file>" ("<Xml>/<file>" for an empty folder), the folders made when missing. Empty when
// there is no per-user host folder or the folder (a library name from the host) is no plain folder name.
[[nodiscard]] std::filesystem::path xfCatalogueFile(std::wstring_view folder, std::string_view file);
// The same one folder deeper: "<Xml>/<folder>/<subfolder>/<file>", each folder a plain folder name (an
// empty subfolder is left out).
[[nodiscard]] std::filesystem::path xfCatalogueFile(std::wstring_view folder, std::wstring_view subfolder,
                                                    std::string_view file);

// The catalogue documents' common shape: in the first root-level element named `root`, every child
// element named `entry`, in document order.
template <class Visit>
void xfForEachCatalogueEntry(xmlDocPtr doc, const char* root, const char* entry, Visit visit) {
    for (xmlNodePtr top = doc ? doc->children : nullptr; top; top = top->next) {
        if (!xfXmlIsElement(top, root)) {
            continue;
        }
        for (xmlNodePtr child = top->children; child; child = child->next) {
            if (xfXmlIsElement(child, entry)) {
                visit(child);
            }
        }
        return;
    }
}

// Every child element of an entry that has text: its name and its text.
template <class Visit> void xfForEachEntryValue(xmlNodePtr entry, Visit visit) {
    for (xmlNodePtr child = entry ? entry->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (std::optional<std::wstring> text = xfXmlGetNodeTextW(child); text && !text->empty()) {
            visit(std::string_view(reinterpret_cast<const char*>(child->name)), std::wstring_view(*text));
        }
    }
}
