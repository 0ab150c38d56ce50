/*
 * Passes a list of commands from the start of a drag to its drop through a small XML file. The
 * writer escapes each entry's texts and streams them out; the reader runs the path check before it
 * opens anything, then walks the elements back into entries. Writer and reader must agree on the
 * name prefix and the element names, so a change to one needs the same change in the other.
 */
#include "xfDropCommandsFile.h"

#include "ZXMLDocument.h"
#include "xfFileHelpers.h"
#include "xfTempNames.h"
#include "xfTrace.h"

#include <QString>

#include <fstream>
#include <system_error>

namespace {

std::wstring ElementText(const ZXMLNode& node) {
    return xfXmlGetNodeTextW(node.Node()).value_or(std::wstring());
}

// Works on the UTF-8 bytes: those of a multi-byte character are all above 0x7F, so none is
// mistaken for markup. Quotes stay as they are, which suits element text but not an attribute
// value.
std::string Escaped(const std::wstring& text) {
    std::string out;
    for (const char c : QString::fromStdWString(text).toUtf8().toStdString()) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::filesystem::path xfWriteDropCommands(const std::vector<xfDropEntry>& entries, bool prePostOnKeyChange) {
    if (entries.empty()) {
        return {};
    }
    const std::filesystem::path path = xfGetTempFileName(L"KVC");
    if (path.empty()) {
        return {};
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CMDS>";
    const std::wstring* previous = nullptr;
    for (const xfDropEntry& entry : entries) {
        out << "<CMD><KEY>" << Escaped(entry.key) << "</KEY><CMD>" << Escaped(entry.command) << "</CMD>";
        // With the flag set, keys A, A, B give the pair to the first A and to B; A, B, A gives it
        // to all three, since only neighbours are compared.
        if (!prePostOnKeyChange || previous == nullptr || *previous != entry.key) {
            out << "<PRE>" << Escaped(entry.pre) << "</PRE><POST>" << Escaped(entry.post) << "</POST>";
        }
        out << "</CMD>";
        previous = &entry.key;
    }
    out << "</CMDS>\n";
    return out ? path : std::filesystem::path();
}

bool xfIsDropCommandsPath(std::wstring_view text) {
    if (text.empty() || text.size() > 1024) {
        return false;
    }
    const std::filesystem::path path = xfToPath(text);
    const std::filesystem::path folder = xfGetProcessTempFolder();
    std::error_code error;
    // The link test needs the path as given, because resolving it below would follow the link.
    if (folder.empty() || !path.is_absolute() || std::filesystem::is_symlink(path, error) ||
        !std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    // Comparing resolved paths settles any ".." part, and a file in a subfolder fails. The second
    // call overwrites the error, hence the two tests.
    if (error || real.parent_path() != std::filesystem::canonical(folder, error) || error) {
        return false;
    }
    return real.filename().string().starts_with("KVC");
}

std::vector<xfDropEntry> xfReadDropCommands(std::wstring_view text) {
    std::vector<xfDropEntry> entries;
    if (!xfIsDropCommandsPath(text)) {
        xfTrace(L"xfReadDropCommands: not a commands document of this program, refused");
        return entries;
    }
    ZXMLDocument document;
    if (document.Load(xfToPath(text)) != 0) {
        return entries;
    }
    const ZXMLNode root = document.GetRootElement();
    std::wstring name;
    root.GetName(name);
    if (root.IsNull() || name != L"CMDS") {
        return entries;
    }
    ZXMLNode command;
    for (bool more = root.GetFirstChild(command); more && entries.size() < kMaxDocumentCommands;
         more = command.GetNextSibling(command)) {
        command.GetName(name);
        if (name != L"CMD") {
            continue;
        }
        // A new entry for each element keeps an omitted "PRE" or "POST" from inheriting the
        // previous entry's text.
        xfDropEntry entry;
        ZXMLNode part;
        for (bool next = command.GetFirstChild(part); next; next = part.GetNextSibling(part)) {
            part.GetName(name);
            if (name == L"KEY") {
                entry.key = ElementText(part);
            } else if (name == L"CMD") {
                entry.command = ElementText(part);
            } else if (name == L"PRE") {
                entry.pre = ElementText(part);
            } else if (name == L"POST") {
                entry.post = ElementText(part);
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}
