/*
 * Loads an XML catalogue into a list of components sorted by description and finds entries in it
 * by name. Load parses the file, walk collects the entries from the tree, readComponent turns one
 * entry's attributes into a record and readModificationTime checks its date. Positions from
 * FindComponent count in the sorted list, so they hold only until the next Load.
 */
#include "CAHCatalog.h"

#include "ZXMLDocument.h"
#include "xfFileHelpers.h"
#include "xfHostDates.h"
#include "xfInstallation.h"
#include "xfNumberText.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

namespace {

bool digitsAt(std::wstring_view text, std::initializer_list<std::size_t> positions) {
    for (std::size_t p : positions) {
        if (p >= text.size() || text[p] < L'0' || text[p] > L'9') {
            return false;
        }
    }
    return true;
}

// "yyyy-mm-dd" followed at position 11 by "hh.mm.ss", as local time; none unless both are real.
std::optional<std::time_t> readModificationTime(std::wstring_view text) {
    // The length test keeps substr(11) from throwing on a bare ten-character date. With exactly 11
    // characters the time part is empty and the next digit test refuses it.
    if (!digitsAt(text, {0, 1, 2, 3, 5, 6, 8, 9}) || text.size() < 11) {
        return std::nullopt;
    }
    const std::wstring_view timePart = text.substr(11);
    if (!digitsAt(timePart, {0, 1, 3, 4, 6, 7})) {
        return std::nullopt;
    }
    short day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (xfParseHostDateW(day, month, year, text, L"*ISO") != 0 ||
        xfParseHostTimeW(hour, minute, second, timePart, L"*ISO") != 0) {
        return std::nullopt;
    }
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // Checked here because mktime does not refuse such dates but rolls them over: 2023-02-30 would
    // become 2 March. The month is tested before it indexes the table. 2024-02-29 passes, as 2024
    // is a leap year; 2100-02-29 does not.
    if (year < 1970 || month < 1 || month > 12 || day < 1 ||
        day > days[month - 1] + (month == 2 && leap ? 1 : 0) || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    std::tm tm{};
    // Years count from 1900 and months from 0 in tm, so March 2024 is stored as 124 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies on that date; 0 would
    // declare that it does not.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return t;
}

std::unique_ptr<CAHComponentInfo> readComponent(const ZXMLNode& node) {
    auto info = std::make_unique<CAHComponentInfo>();
    // A missing attribute leaves the field at the default of a new entry.
    auto text = [&node](const wchar_t* name, std::wstring& out) {
        if (auto v = node.GetAttribute(name)) {
            out = *v;
        }
    };
    auto flag = [&node](const wchar_t* name) {
        const std::optional<std::wstring> v = node.GetAttribute(name);
        return v && !v->empty() && v->front() == L'Y' ? 1 : 0;
    };
    text(L"Name", info->name);
    text(L"Filename", info->fileName);
    text(L"FileVersion", info->fileVersion);
    text(L"FilePath", info->filePath);
    text(L"RemotePath", info->remotePath);
    text(L"ProductName", info->productName);
    text(L"ProductVersion", info->productVersion);
    text(L"Description", info->description);
    text(L"LastUpdate", info->lastUpdate);
    if (auto v = node.GetAttribute(L"Type")) {
        // The limits are those of the field, so the narrowing cast cannot change the value: a Type
        // of 40000 is stored as 32767.
        info->type = static_cast<std::int16_t>(xfReadDecimalInRange(*v, SHRT_MIN, SHRT_MAX));
    }
    info->autoVersion = flag(L"AutoVersion");
    info->updateIfExist = flag(L"UpdateIfExist");
    info->addToMenu = flag(L"AddToMenu");
    info->system = flag(L"System");
    info->shared = flag(L"Shared");
    if (auto v = node.GetAttribute(L"Size")) {
        info->size = static_cast<std::int32_t>(xfReadDecimalInRange(*v, INT_MIN, INT_MAX));
    }
    if (auto v = node.GetAttribute(L"MTime")) {
        info->modificationTime = readModificationTime(*v).value_or(0);
    }
    return info;
}

// Siblings are handled by the loop and only a nested CATALOG recurses, so the call depth follows
// the nesting of catalogues, not the number of entries. Components are added in file order.
void walk(const ZXMLNode& first, xfObjectArray<CAHComponentInfo>& components) {
    for (ZXMLNode node = first; !node.IsNull();) {
        if (xfXmlIsElement(node.Node(), "CATALOG")) {
            ZXMLNode child;
            if (node.GetFirstChild(child)) {
                walk(child, components);
            }
        } else if (xfXmlIsElement(node.Node(), "COMPONENT")) {
            components.Add(readComponent(node));
        }
        // GetNextSibling empties next when there is no further node, and that null node ends the
        // loop.
        ZXMLNode next;
        node.GetNextSibling(next);
        node = next;
    }
}

} // namespace

CAHCatalog::CAHCatalog() {
    xfGetCommonAppDataFolder(m_commonDataFolder);
    m_path = xfFromPath(xfToPath(m_commonDataFolder) / "catalog.xml");
}

CAHCatalog::CAHCatalog(std::wstring_view path) : m_path(path) {
    xfGetCommonAppDataFolder(m_commonDataFolder);
    Load();
}

std::size_t CAHCatalog::Load() {
    m_components.RemoveAndDeleteAll();
    ZXMLDocument document;
    if (m_path.empty() || document.Load(xfToPath(m_path)) != 0) {
        return 0;
    }
    walk(document.GetRootElement(), m_components);
    // The records hold their own copies of the texts, so the tree is no longer needed.
    document.Free();

    // A stable sort, so entries of equal description keep the file's order and a lookup by name gives the
    // same entry on every load.
    std::vector<std::unique_ptr<CAHComponentInfo>> sorted;
    sorted.reserve(m_components.GetSize());
    while (!m_components.IsEmpty()) {
        sorted.push_back(m_components.RemoveAt(m_components.GetSize() - 1));
    }
    // Taking entries from the end collected them backwards: A, B, C came out as C, B, A. Without
    // this reversal the stable sort would keep entries of equal description in the opposite of
    // file order.
    std::reverse(sorted.begin(), sorted.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->description < b->description; });
    for (auto& item : sorted) {
        m_components.Add(std::move(item));
    }
    return m_components.GetSize();
}

// Scans from the start because the list is ordered by description, not by name. Without a match
// out keeps its former contents, so the caller must test the result before using it.
std::size_t CAHCatalog::FindComponent(std::wstring_view name, CAHComponentInfo& out) const {
    for (std::size_t i = 0; i < m_components.GetSize(); ++i) {
        if (m_components[i]->name == name) {
            out = *m_components[i];
            return i + 1;
        }
    }
    return 0;
}
