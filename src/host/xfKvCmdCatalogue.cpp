// The field model's view of the commands catalogue.
#include "xfKvCmdCatalogue.h"

#include "za400EnvironmentControl.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <mutex>

namespace {

// A number of the catalogue: -1 when the text is blank; digits beyond the range of int stop at its ends.
int ReadRuleNumber(const std::wstring& text) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])) != 0) {
        ++i;
    }
    if (i == text.size()) {
        return -1;
    }
    // Only the leading digits count, so "12A" reads as 12, and text that is not blank but has no
    // digits reads as 0, not -1.
    const long long value = std::wcstoll(text.c_str() + i, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

xfCommandRule xfKvCmdCatalogue::MakeRule(const xfKvCmd& command) {
    xfCommandRule rule;
    rule.displayFileLibrary = command.m_displayFileLibrary;
    rule.displayFiles = command.m_displayFileList;
    // The clamp keeps the loop inside the slot array whatever count the command carries; a
    // negative count gives a rule without parameters.
    const int count = std::clamp(command.m_parameterCount, 0, xfKvCmd::kSlots);
    for (int i = 0; i < count; ++i) {
        const xfKvCmdParameter& slot = command.m_parameters[static_cast<std::size_t>(i)];
        xfCommandParameterRule& p = rule.parameters.emplace_back();
        p.names = slot.m_names;
        p.lengthFrom = ReadRuleNumber(slot.LF);
        p.lengthTo = ReadRuleNumber(slot.LT);
        p.decimals = ReadRuleNumber(slot.D);
        p.type = slot.T;
        p.required = slot.M;
        p.conditions = slot.m_alternatives;
        p.fieldFlag = slot.m_dtFlag;
    }
    return rule;
}

bool xfKvCmdCatalogue::AnyCommand(std::wstring_view category,
                                  const std::function<bool(const xfCommandRule&)>& visit) const {
    xfKvCmdMap::CategoryList list;
    // The category is settled before the lock is taken, so an unknown one returns without waiting.
    if (category == L"1") {
        list = xfKvCmdMap::kCategory1;
    } else if (category == L"2") {
        list = xfKvCmdMap::kCategory2;
    } else if (category == L"3") {
        list = xfKvCmdMap::kCategory3;
    } else if (category == L"5") {
        list = xfKvCmdMap::kCategory5;
    } else {
        return false;
    }
    // The lock is held for the whole walk, the calls of visit included. A std::mutex cannot be
    // taken twice by one thread, so visit must not call back into AnyCommand or HasCommandKey.
    std::lock_guard<std::mutex> lock(za400EnvironmentControl::GetCommandsLock());
    const xfKvCmdList& commands = m_map.GetCategoryList(list);
    for (std::size_t i = 0; i < commands.GetSize(); ++i) {
        // The rule is a temporary that ends with this test: visit must copy whatever it wants to
        // keep. The first true ends the walk.
        if (visit(MakeRule(*commands.GetAt(i)))) {
            return true;
        }
    }
    return false;
}

bool xfKvCmdCatalogue::HasCommandKey(std::wstring_view key) const {
    std::lock_guard<std::mutex> lock(za400EnvironmentControl::GetCommandsLock());
    // Only the answer leaves the lock, not the pointer to the command.
    return m_map.Lookup(key) != nullptr;
}
