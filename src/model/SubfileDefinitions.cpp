// Summary, column-function and group definitions of a subfile, read and bound to a row.
#include "SubfileDefinitions.h"

#include "xfFieldModel.h"
#include "xfSubfileRow.h"

#include <algorithm>
#include <optional>

namespace {

// The match is exact on case. A summary text reaches this check as written, so only a capital "R("
// is cut there, while a column-function text is put in upper case first and "r(" is cut too.
constexpr std::wstring_view kRowPrefix = L"R(";
// Both characters end a name in the same way. Reading therefore does not stop at ">" itself, but
// where no further separator follows or the next name is empty.
constexpr std::wstring_view kFunctionSeparators = L",>";

struct FunctionName {
    std::wstring_view name;
    int bit;
};
// Names are compared after the text is put in upper case, so the entries here must be upper case
// to match. The bits are combined with OR.
constexpr FunctionName kFunctionNames[] = {{L"SUM", kSubfileFunctionSum},
                                           {L"AVG", kSubfileFunctionAvg},
                                           {L"MIN", kSubfileFunctionMin},
                                           {L"MAX", kSubfileFunctionMax},
                                           {L"COUNT", kSubfileFunctionCount}};

// The steps both definition readers share; none when the text is refused.
std::optional<xfParsedSubfileDefinition> ParseDefinition(std::wstring_view text, bool dropQuotes) {
    // Cutting the prefix first keeps it out of the field name and out of the length check:
    // "R(AMOUNT<SUM,AVG>" gives the name AMOUNT, with "<" at position 6.
    if (text.starts_with(kRowPrefix)) {
        text.remove_prefix(kRowPrefix.size());
    }
    const std::size_t open = text.find(L'<');
    // The field name takes at least two characters.
    if (open == std::wstring_view::npos || open < 2) {
        return std::nullopt;
    }
    xfParsedSubfileDefinition parsed;
    parsed.fieldName.assign(text.substr(0, open));
    // Quotes go only after the length check, so they count towards the two characters.
    if (dropQuotes) {
        std::erase(parsed.fieldName, L'"');
    }
    std::wstring_view rest = text.substr(open + 1);
    std::size_t end = rest.find_first_of(kFunctionSeparators);
    // A list that is empty or never closed names no function.
    if (end == std::wstring_view::npos || end == 0) {
        return std::nullopt;
    }
    // For "SUM,AVG>" the first turn takes SUM and leaves "AVG>", the second takes AVG and leaves
    // nothing. A last name with no separator after it is not read: "SUM,AVG" gives SUM alone. An
    // unknown name sets no bit and does not make the text refused.
    while (end != std::wstring_view::npos && end > 0) {
        const std::wstring name = xfUserUpper(rest.substr(0, end));
        for (const FunctionName& f : kFunctionNames) {
            if (name == f.name) {
                parsed.functions |= f.bit;
            }
        }
        rest.remove_prefix(end + 1);
        end = rest.find_first_of(kFunctionSeparators);
    }
    return parsed;
}

// Covers a position the index list has not been sized for, such as before the first binding.
std::uint16_t IndexOrNone(const std::vector<std::uint16_t>& indexes, std::size_t k) {
    return k < indexes.size() ? indexes[k] : kSubfileNoIndex;
}

// A position that fits the 16-bit indexes of a binding; kSubfileNoIndex for one that does not.
std::uint16_t ToIndex(int position) {
    return position >= 0 && position < kSubfileNoIndex ? static_cast<std::uint16_t>(position)
                                                       : kSubfileNoIndex;
}

// The first cell showing a field whose name matches, or -1.
int FindCellShowing(const xfSubfileRow& row, std::wstring_view name) {
    for (int c = 0; c < row.GetCellCount(); ++c) {
        const xfSubfileCell* cell = row.GetCell(c);
        for (const xfFieldModel* field : cell->GetFields()) {
            if (field->MatchesName(name)) {
                return c;
            }
        }
    }
    return -1;
}

// Cuts spaces and tabs at both ends, not inside; a text of nothing else becomes empty. The result
// points into the caller's text.
std::wstring_view Trimmed(std::wstring_view text) {
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// The options of a group definition, from "<" on: "T:" and "D:" followed by "Y" (1) or anything else (0),
// separated by ","; the list ends at ">" or with the text. Blanks around an option do not count, so
// "T:N,D:Y" and "T:N, D:Y" read alike.
void ApplyGroupOptions(std::wstring_view options, xfSubfileGroupField* head) {
    // No name of the chain was found in the row, so there is no group to take the options.
    if (head == nullptr) {
        return;
    }
    // Drops the "<", which the caller has already checked for.
    options.remove_prefix(1);
    const std::size_t close = options.find(L'>');
    if (close != std::wstring_view::npos) {
        options = options.substr(0, close);
    }
    for (;;) {
        const std::size_t comma = options.find(L',');
        const std::wstring_view option = Trimmed(options.substr(0, comma));
        // Only the last character decides, and only a capital "Y" counts: "D:Y" gives 1, "D:y" and
        // "D:" give 0.
        const int value = !option.empty() && option.back() == L'Y' ? 1 : 0;
        if (option.starts_with(L"T:")) {
            head->SetTotals(value);
        } else if (option.starts_with(L"D:")) {
            head->SetDetails(value);
        }
        if (comma == std::wstring_view::npos) {
            break;
        }
        options.remove_prefix(comma + 1);
    }
}

} // namespace

bool xfSubfileSummaryField::Parse(std::wstring_view text) {
    return Take(ParseDefinition(text, true));
}

bool xfColumnFunctionField::Parse(std::wstring_view text) {
    // The whole text is put in upper case, field name included. The temporary lasts until the call
    // ends, and the parsed result holds its own copy of the name.
    return Take(ParseDefinition(xfUserUpper(text), false));
}

// A refused text changes nothing. An accepted one replaces the field name but adds its functions
// to those already set, so reading SUM and then AVG into one object leaves both.
bool xfSubfileSummaryField::Take(std::optional<xfParsedSubfileDefinition> parsed) {
    if (!parsed) {
        return false;
    }
    m_fieldName = std::move(parsed->fieldName);
    m_functions |= parsed->functions;
    return true;
}

void xfSubfileSummaryFields::BindToRow(xfSubfileRow& row) {
    m_fieldIndexes.resize(GetSize(), kSubfileNoIndex);
    m_columnIndexes.resize(GetSize(), kSubfileNoIndex);
    // The "none" value is above every position ToIndex lets through, so the minimum below works
    // without a special case: summed columns 4 and 2 give 2.
    m_firstColumn = kSubfileNoIndex;
    for (std::size_t k = 0; k < GetSize(); ++k) {
        const xfSubfileSummaryField& definition = *GetAt(k);
        m_functionsUsed |= static_cast<std::uint16_t>(definition.GetFunctions());
        // The first field with exactly this name wins; the cells below are matched through
        // MatchesName instead.
        for (int f = 0; f < row.GetFieldCount(); ++f) {
            if (row.GetField(f)->GetName() == definition.GetFieldName()) {
                m_fieldIndexes[k] = ToIndex(f);
                break;
            }
        }
        for (int c = 0; c < row.GetCellCount(); ++c) {
            if (row.GetCell(c)->MatchesName(definition.GetFieldName())) {
                m_columnIndexes[k] = ToIndex(c);
                break;
            }
        }
        if (m_columnIndexes[k] != kSubfileNoIndex) {
            m_firstColumn = std::min(m_firstColumn, m_columnIndexes[k]);
        }
    }
}

std::uint16_t xfSubfileSummaryFields::GetFieldIndex(std::size_t k) const {
    return IndexOrNone(m_fieldIndexes, k);
}

std::uint16_t xfSubfileSummaryFields::GetColumnIndex(std::size_t k) const {
    return IndexOrNone(m_columnIndexes, k);
}

std::uint16_t xfColumnFunctionFields::GetColumnIndex(std::size_t k) const {
    return IndexOrNone(m_columnIndexes, k);
}

// Sizing the list here lets a column be set in any order; entries not set yet read as
// kSubfileNoIndex.
bool xfColumnFunctionFields::SetColumnIndex(std::size_t k, std::uint16_t column) {
    if (k >= GetSize()) {
        return false;
    }
    m_columnIndexes.resize(GetSize(), kSubfileNoIndex);
    m_columnIndexes[k] = column;
    return true;
}

// Appends to the list without clearing it, and returns the number of definitions read, not of
// groups added.
std::size_t xfBuildSubfileGroupFields(const std::vector<std::wstring>& definitions, xfSubfileRow& row,
                                      xfSubfileGroupFieldList& out) {
    for (const std::wstring& definition : definitions) {
        std::wstring_view rest = definition;
        xfSubfileGroupField* head = nullptr;
        // Each turn takes one piece. "DEPT+TEAM<T:Y>" gives DEPT at position 0, TEAM at position
        // 1, then the options, which go to the head DEPT. A name the row lacks adds no group but
        // still uses up its position.
        for (int chainPosition = 0;; ++chainPosition) {
            std::wstring_view name;
            bool more = false;
            const std::size_t plus = rest.find(L'+');
            const std::size_t open = rest.find(L'<');
            if (plus != std::wstring_view::npos && plus >= 1) {
                name = rest.substr(0, plus);
                rest.remove_prefix(plus + 1);
                more = true;
            } else if (open != std::wstring_view::npos && open >= 2) {
                name = rest.substr(0, open);
                // The "<" stays in the text so that the next turn recognises the options.
                rest.remove_prefix(open);
                more = true;
            } else if (rest.starts_with(L'<')) {
                ApplyGroupOptions(rest, head);
            } else if (plus == std::wstring_view::npos && open == std::wstring_view::npos) {
                // The last name of a chain without options.
                name = rest;
            }
            // An empty name, as on the options turn, must not be looked up and adds no group.
            const int fieldIndex = name.empty() ? -1 : row.FindFirstFieldIndex(name);
            if (fieldIndex >= 0) {
                auto group = std::make_unique<xfSubfileGroupField>();
                group->SetFieldName(std::wstring(name));
                group->SetFieldIndex(fieldIndex);
                group->SetChainPosition(chainPosition);
                if (head == nullptr) {
                    group->SetColumnIndex(FindCellShowing(row, name));
                    // The first name found becomes the head, even when earlier names of the chain
                    // were not. The pointer stays usable after the move below only while the list
                    // keeps the object.
                    head = group.get();
                } else {
                    group->SetFirstFieldIndex(head->GetFieldIndex());
                    // Later names share the head's column instead of looking for their own.
                    group->SetColumnIndex(head->GetColumnIndex());
                }
                out.Add(std::move(group));
            }
            if (!more) {
                break;
            }
        }
    }
    return definitions.size();
}
