// The subfile of a form field that runs an SQL query: the query text split into statement and option
// blocks, the loading row, and the column order from the template cells.
#include "xfDynamicSQLModel.h"

#include "SubfileColumnOrder.h"
#include "xfSubfileCell.h"
#include "xfSubfileRow.h"
#include "za400EnvironmentControl.h"

#include <cwctype>

namespace {

constexpr wchar_t kNextLine = L'\u0085';
// The codes of the option blocks have three digits; a longer run is no code.
constexpr int kNoCode = 1000;

int ReadBlockCode(std::wstring_view block) {
    int code = 0;
    std::size_t i = 0;
    for (; i < block.size() && block[i] >= L'0' && block[i] <= L'9'; ++i) {
        code = std::min(code * 10 + (block[i] - L'0'), kNoCode);
    }
    return i == 0 ? -1 : code;
}

// The next block's opening marker at or after `from`: "<?", or without one "[".
std::size_t FindBlockStart(std::wstring_view text, std::size_t from) {
    const std::size_t at = text.find(L"<?", from);
    return at != std::wstring_view::npos ? at : text.find(L'[', from);
}

} // namespace

xfDynamicSQLModel::xfDynamicSQLModel() {
    SetRecordType(kRecordTypeSubfile);
}

xfDynamicSQLModel::~xfDynamicSQLModel() = default;

const std::wstring& xfDynamicSQLModel::ParseQueryText() {
    if (m_queryField == nullptr) {
        return m_statement;
    }
    std::wstring text = m_queryField->GetShownText();
    std::erase(text, kNextLine);
    while (!text.empty() && std::iswspace(static_cast<wint_t>(text.back())) != 0) {
        text.pop_back();
    }
    std::size_t marker = FindBlockStart(text, 0);
    if (marker == std::wstring::npos || marker == 0) {
        m_statement = text;
        return m_statement;
    }
    m_statement = text.substr(0, marker);
    while (marker != std::wstring::npos) {
        std::size_t begin = marker + 1;
        if (begin < text.size() && text[begin] == L'?') {
            ++begin;
        }
        std::size_t end = text.find(L"?>", begin);
        std::size_t endLength = 2;
        if (end == std::wstring::npos) {
            end = text.find(L']', begin);
            endLength = 1;
        }
        // A block that never ends runs to the end of the text, and is the last.
        const std::wstring block =
            text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
        if (const int code = ReadBlockCode(block); code >= 600 && code <= 609) {
            m_settingsOptions = block;
        } else if (code >= 610 && code <= 629) {
            m_options610 = block;
        } else if (code >= 650 && code <= 679) {
            m_options650 = block;
        }
        marker = end == std::wstring::npos ? std::wstring::npos : FindBlockStart(text, end + endLength);
    }
    if (!m_settingsOptions.empty()) {
        ApplySettings(m_settingsOptions);
    }
    return m_statement;
}

void xfDynamicSQLModel::Clear() {
    xfSubfileModelEx::Clear();
    GetRows().ResetGrouping();
    DeleteContainedModels();
    if (m_queryField == nullptr) {
        return;
    }
    auto column = std::make_unique<xfFieldModel>(*m_queryField);
    column->SetComponentKind(2);
    AddFieldModel(std::move(column));
    xfSubfileRow* row = NewRow(0);
    if (xfFieldModel* first = row != nullptr ? row->GetField(0) : nullptr) {
        first->SetValue(L"Caricamento in corso...", true);
    }
}

void xfDynamicSQLModel::ApplyFieldsOrder() {
    BuildGroupFields();
    const za400EnvironmentControl* environment = xfGetEnvironment();
    const int minimum = environment != nullptr ? environment->GetSessionConfig().KVMICOL : -1;
    std::vector<std::wstring> entries;
    xfSubfileRow& cells = GetTemplateRow();
    for (int i = 0; i < cells.GetCellCount(); ++i) {
        xfSubfileCell* cell = cells.GetCell(i);
        int width = cell->GetSizeX();
        if (width < minimum && cell->GetSource() != nullptr) {
            if (const int word = GetHeadingWordLength(cell->GetSource()); word > minimum) {
                width = word;
            }
        }
        entries.push_back(cell->GetName() + L":W" + std::to_wstring(width));
    }
    // The grid reads the widths from the order; the summary columns may rewrite it.
    SetColumnOrder(xfJoinColumnOrder(entries));
    BuildSummaryColumns(entries);
    ReorderColumns(entries);
    BuildGroupFields();
    for (xfSubfileRow* row : GetRows()) {
        row->AttachGroupFields(GetGroupFields());
    }
}
