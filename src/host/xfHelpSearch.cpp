#include "xfHelpSearch.h"

#include "xfClQuote.h"

#include <algorithm>
#include <vector>

namespace {

// The text between blanks, in order; runs of blanks give no empty word.
std::vector<std::wstring> Words(std::wstring_view text) {
    std::vector<std::wstring> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(L' ', at), text.size());
        if (end > at) {
            words.emplace_back(text.substr(at, end - at));
        }
        at = end + 1;
    }
    return words;
}

// "<column> LIKE '%<text>%'".
std::wstring Contains(std::wstring_view column, std::wstring_view text) {
    return std::wstring(column) + L" LIKE '%" + xfDoubleApostrophes(text) + L"%'";
}

// A user typed with blanks around it is the same user: the host pads its names with blanks, which a
// pattern of blanks would match in every record.
std::wstring_view Trimmed(std::wstring_view text) {
    const std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

} // namespace

std::wstring xfMakeHelpSearchStatement(const xfHelpSearchCriteria& criteria, bool standard,
                                       std::wstring_view library) {
    if (!xfIsHostObjectName(library)) {
        return {};
    }
    std::vector<std::wstring> groups;
    const std::vector<std::wstring> words = Words(criteria.titleWords);
    if (!words.empty()) {
        std::wstring group = L"(";
        for (std::size_t i = 0; i < words.size(); ++i) {
            group += (i > 0 ? L" OR " : L"") + Contains(L"UPPER(XTITLE)", words[i]);
        }
        groups.push_back(group + L")");
    }
    if (const std::wstring_view user = Trimmed(criteria.insertedBy); !user.empty()) {
        groups.push_back(Contains(L"XUSERI", user));
    }
    if (const std::wstring_view user = Trimmed(criteria.updatedBy); !user.empty()) {
        groups.push_back(Contains(L"XUSERU", user));
    }
    if (criteria.helpClass) {
        groups.push_back(L"XHLPCL = " + std::to_wstring(*criteria.helpClass));
    }
    if (groups.empty()) {
        return {};
    }
    std::wstring statement = L"SELECT XKEYUN, XTITLE, XPATHD, XHLPCL FROM " + std::wstring(library) +
                             (standard ? L"/KVHDC" : L"/KVHDCC") + L" WHERE ";
    for (std::size_t i = 0; i < groups.size(); ++i) {
        statement += (i > 0 ? L" AND " : L"") + groups[i];
    }
    return statement;
}
