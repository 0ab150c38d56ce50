// The settings rules the settings bar applies and saves, and the drop text of a heading drag.
#include "xfSflSettingsBar.h"

#include <algorithm>

std::wstring xfBuildGroupingRule(const std::vector<xfSflSettingsInfo>& grouping) {
    std::wstring rule = L"603=R(";
    for (const xfSflSettingsInfo& item : grouping) {
        rule += item.name + L";";
    }
    if (!grouping.empty()) {
        // The level the tree opens to: one per grouping field, never beyond 9.
        rule += L"C:" + std::to_wstring(std::min<std::size_t>(grouping.size(), 9)) + L";";
    }
    return rule + L");";
}

std::wstring xfBuildSortingRule(const std::vector<xfSflSettingsInfo>& sorting) {
    std::wstring rule = L"602=R(";
    for (const xfSflSettingsInfo& item : sorting) {
        rule += item.name + L";";
    }
    return rule + L");";
}

std::wstring xfBuildSummaryRule(const std::array<const std::vector<xfSflSettingsInfo>*, 5>& totals) {
    // The function bit of each totals page (count, average, maximum, minimum, total), and the order the
    // functions are written in.
    static constexpr unsigned kPageBits[] = {16, 2, 8, 4, 1};
    static constexpr std::pair<unsigned, const wchar_t*> kWritten[] = {
        {1, L"SUM"}, {2, L"AVG"}, {4, L"MIN"}, {8, L"MAX"}, {16, L"COUNT"}};
    std::vector<std::pair<std::wstring, unsigned>> fields;
    for (std::size_t page = 0; page < totals.size(); ++page) {
        if (totals[page] == nullptr) {
            continue;
        }
        for (const xfSflSettingsInfo& item : *totals[page]) {
            auto found = std::find_if(fields.begin(), fields.end(),
                                      [&](const auto& field) { return field.first == item.name; });
            if (found == fields.end()) {
                fields.emplace_back(item.name, 0U);
                found = std::prev(fields.end());
            }
            found->second |= kPageBits[page];
        }
    }
    std::wstring rule = L"607=R(";
    for (const auto& [name, bits] : fields) {
        std::wstring functions;
        for (const auto& [bit, function] : kWritten) {
            if ((bits & bit) != 0) {
                functions += functions.empty() ? function : std::wstring(L",") + function;
            }
        }
        rule += name + L"<" + functions + L">;";
    }
    return rule + L");";
}

int xfParseSettingsDropText(std::wstring_view text, std::vector<xfSflSettingsInfo>& entries) {
    int added = 0;
    while (!text.empty() && text.front() == L'{') {
        text.remove_prefix(1);
        const std::size_t nameEnd = text.find(L';');
        if (nameEnd == std::wstring_view::npos) {
            break;
        }
        xfSflSettingsInfo entry;
        entry.name = std::wstring(text.substr(0, nameEnd));
        text.remove_prefix(nameEnd + 1);
        // A delimiter missing further on leaves the rest of the entry empty and ends the text.
        const std::size_t typeEnd = text.find(L';');
        if (typeEnd == std::wstring_view::npos) {
            text = {};
        } else {
            entry.type = std::wstring(text.substr(0, typeEnd));
            text.remove_prefix(typeEnd + 1);
            const std::size_t captionEnd = text.find(L'}');
            if (captionEnd == std::wstring_view::npos) {
                text = {};
            } else {
                entry.caption = std::wstring(text.substr(0, captionEnd));
                text.remove_prefix(captionEnd + 1);
            }
        }
        entries.push_back(std::move(entry));
        ++added;
    }
    return added;
}
