// The subfile record format: keywords, settings texts, columns, rows, the cursor request, command values,
// code lists, referenced items, value propagation and the saved settings list.
#include "xfSubfileModel.h"
#include "xfSubfileSettingsState.h"

#include "xfNumberText.h"
#include "xfTimerEvent.h"

#include <algorithm>
#include <map>
#include <cwctype>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr int kKindFormatLevel803 = 803;
constexpr int kKindNoColumn805 = 805;

std::wstring_view Trimmed(std::wstring_view text) {
    // The result is a view into the caller's text, so that text must outlive it.
    while (!text.empty() && std::iswspace(static_cast<wint_t>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::iswspace(static_cast<wint_t>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

std::wstring Without(std::wstring_view text, wchar_t c) {
    std::wstring out(text);
    std::erase(out, c);
    return out;
}

// The texts that end with ";"; what follows the last ";" is no token.
std::vector<std::wstring_view> TerminatedTokens(std::wstring_view value) {
    std::vector<std::wstring_view> tokens;
    // "A;B;C" gives "A" and "B", and ";;" gives two empty tokens, which the callers have to skip.
    for (std::size_t end = value.find(L';'); end != std::wstring_view::npos; end = value.find(L';')) {
        tokens.push_back(value.substr(0, end));
        value.remove_prefix(end + 1);
    }
    return tokens;
}

// The texts between ";" separators, the last one without its ";" included.
std::vector<std::wstring_view> SeparatedTokens(std::wstring_view value) {
    std::vector<std::wstring_view> tokens = TerminatedTokens(value);
    // "A;B" and "A;B;" both give "A" and "B". An empty value has no ";" and gives one empty token,
    // which is why the callers test for an empty token before they parse it.
    const std::size_t last = value.rfind(L';');
    if (last == std::wstring_view::npos) {
        tokens.push_back(value);
    } else if (last + 1 < value.size()) {
        tokens.push_back(value.substr(last + 1));
    }
    return tokens;
}

// "C:" and one digit: the level a grid first expands to.
std::optional<int> LevelToken(std::wstring_view token) {
    // The length must be exactly three, so "C:3" gives 3 while "C:12" is no level and the callers
    // go on to read it as a name.
    if (token.size() == 3 && token.starts_with(L"C:") && token[2] >= L'0' && token[2] <= L'9') {
        return token[2] - L'0';
    }
    return std::nullopt;
}

// An optional sign and digits only, blanks around allowed.
bool IsWholeNumber(std::wstring_view text) {
    text = Trimmed(text);
    // One sign is dropped before the digits are tested, so "-5" passes while a sign alone leaves
    // an empty text and fails.
    if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) {
        text.remove_prefix(1);
    }
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Whether a row's tree level lies deeper than the node's: as numbers when both are numbers (so "10" lies
// deeper than "9"), else by code unit.
bool IsDeeperLevel(std::wstring_view level, std::wstring_view node) {
    if (IsWholeNumber(level) && IsWholeNumber(node)) {
        return xfReadDecimalInRange(level, LLONG_MIN, LLONG_MAX) >
               xfReadDecimalInRange(node, LLONG_MIN, LLONG_MAX);
    }
    // Here "A1" lies deeper than "A", but "A2" also lies deeper than "A10", because the first
    // differing character decides.
    return level > node;
}

bool IsColumnShown(const xfFieldModel& field) {
    return field.GetHiddenFlag() == 0 && field.GetComponentKind() != kKindNoColumn805;
}

} // namespace

std::vector<std::pair<int, std::wstring>> xfSplitSettingsText(std::wstring_view text) {
    std::vector<std::pair<int, std::wstring>> entries;
    // A value may hold ";" itself, so it ends at the last ";" before the next "=". "11=A;B;12=C;"
    // gives 11 with "A;B;" and 12 with "C;". The closing ";" stays in the value because the sort
    // and group lists count only tokens that end with one.
    for (std::size_t equals = text.find(L'='); equals != std::wstring_view::npos; equals = text.find(L'=')) {
        const int id = xfReadInt(text.substr(0, equals));
        text.remove_prefix(equals + 1);
        const std::size_t next = text.find(L'=');
        const std::size_t semicolon =
            next == std::wstring_view::npos ? std::wstring_view::npos : text.rfind(L';', next);
        // When no further "=" follows, or no ";" stands before it, the value takes all the
        // remaining text and the loop ends.
        const std::size_t end = semicolon == std::wstring_view::npos ? text.size() : semicolon + 1;
        entries.emplace_back(id, std::wstring(text.substr(0, end)));
        text.remove_prefix(end);
    }
    return entries;
}

xfSubfileModel::xfSubfileModel() = default;

xfSubfileModel::~xfSubfileModel() {
    StopReusingRows();
    xfSubfileModel::DeleteAllRows();
    // This must come last: DeleteAllRows sets the pending flag and so creates an entry for this
    // model again. An entry left behind would be found by a later model built at the same address.
    xfForgetSflSettingsState(*this);
}

// ---------------------------------------------------------------------------
// Saved settings' state

namespace {

struct SettingsState {
    int pending = 0;
    int other = 0;
};

// The models' flags; user-interface thread only.
std::map<const xfSubfileModel*, SettingsState>& SettingsStates() {
    static std::map<const xfSubfileModel*, SettingsState> states;
    return states;
}

} // namespace

int xfIsSflSettingsPending(const xfSubfileModel& model) {
    // The lookup uses find so that a mere question adds no entry; a model without an entry reads
    // as 0.
    const auto it = SettingsStates().find(&model);
    return it != SettingsStates().end() ? it->second.pending : 0;
}

void xfSetSflSettingsPending(const xfSubfileModel& model, int pending) {
    // The index operator creates a missing entry with both flags 0, so setting one flag leaves the
    // other at its value or at 0.
    SettingsStates()[&model].pending = pending;
}

int xfHasOtherSflSettings(const xfSubfileModel& model) {
    const auto it = SettingsStates().find(&model);
    return it != SettingsStates().end() ? it->second.other : 0;
}

void xfSetOtherSflSettings(const xfSubfileModel& model, int other) {
    SettingsStates()[&model].other = other;
}

void xfForgetSflSettingsState(const xfSubfileModel& model) {
    SettingsStates().erase(&model);
}

// ---------------------------------------------------------------------------
// Keywords and settings texts

bool xfSubfileModel::AddAttribute(std::unique_ptr<xfAttribute> entry) {
    if (!entry) {
        return false;
    }
    // The value is copied out first, because the default case moves the entry away.
    const std::wstring value = entry->SplitValue().value;
    // A keyword with an empty value leaves its member as it was instead of setting it to 0.
    const auto setWhenGiven = [&value](int& member) {
        if (!value.empty()) {
            member = xfReadInt(value);
        }
    };
    // Keywords handled in this switch are kept as members only, and their entry is destroyed on
    // return. Code that needs one of them must read the member, since the entry is passed on to
    // the base class in the default case alone.
    switch (entry->keywordId) {
    case kKeywordSortFields:
        ReadSortFields(value);
        break;
    case kKeywordGroupFields:
        ReadGroupFields(value);
        break;
    case kKeywordTreeFields:
        ReadTreeFields(value);
        break;
    case kKeywordSummaries:
        ReadSummaries(value);
        break;
    case kKeywordColumnFunctions:
        ReadColumnFunctions(value);
        break;
    case kKeywordPropagateToTree:
        setWhenGiven(m_propagateToTree);
        break;
    case 2178:
        setWhenGiven(m_keyword2178);
        break;
    case 2191:
        setWhenGiven(m_keyword2191);
        break;
    case 2192:
        setWhenGiven(m_keyword2192);
        break;
    case 2193:
        setWhenGiven(m_keyword2193);
        break;
    case 2195:
        setWhenGiven(m_keyword2195);
        // Once a value has been given the flag stays set, even when the keyword comes again
        // without one.
        m_keyword2195Given = m_keyword2195Given || !value.empty();
        break;
    case 2303:
        setWhenGiven(m_keyword2303);
        break;
    default:
        return xfFormatModel::AddAttribute(std::move(entry));
    }
    return true;
}

int xfSubfileModel::GetKeywordValue(int id) const {
    // An id that is not listed answers 0, the same as a listed keyword whose value is 0, so the
    // result does not tell the two apart. A keyword added to AddAttribute needs its case here too.
    switch (id) {
    case 2178:
        return m_keyword2178;
    case 2191:
        return m_keyword2191;
    case 2192:
        return m_keyword2192;
    case 2193:
        return m_keyword2193;
    case 2195:
        return m_keyword2195;
    case 2303:
        return m_keyword2303;
    default:
        return 0;
    }
}

void xfSubfileModel::SetLevels(int level) {
    m_initialLevel = level;
    m_shownLevel = level;
}

void xfSubfileModel::PutSortFieldFirst(const std::wstring& name) {
    if (name.empty()) {
        return;
    }
    xfSubfileRows& rows = GetRows();
    // Choosing the field that already leads turns the direction round; any other name moves to the
    // front and starts ascending. With A, B, C, choosing B gives B, A, C ascending, and choosing B
    // again gives the same list descending.
    if (!m_sortFieldNames.empty() && m_sortFieldNames.front() == name) {
        rows.SetAscending(rows.IsAscending() != 0 ? 0 : 1);
        return;
    }
    // The name is removed from its old place first, so the list does not hold it twice.
    std::erase(m_sortFieldNames, name);
    m_sortFieldNames.insert(m_sortFieldNames.begin(), name);
    rows.SetAscending(1);
}

void xfSubfileModel::ReadSortFields(const std::wstring& value) {
    // While the user's own setting is active the value is ignored. The return stands before the
    // clear, so the user's list survives.
    if (m_userSettingActive != 0) {
        return;
    }
    m_sortFieldNames.clear();
    if (!value.empty()) {
        // Sorting and the tree exclude each other: a list with content ends the tree, while an
        // empty value just clears the sort fields.
        m_treeLevelFieldName.clear();
    }
    // A name counts only when a ";" closes it, so in A;B the B is dropped. Quotes are removed, and
    // a token that is empty after that is skipped.
    for (const std::wstring_view token : TerminatedTokens(value)) {
        if (std::wstring name = Without(token, L'"'); !name.empty()) {
            m_sortFieldNames.push_back(std::move(name));
        }
    }
}

void xfSubfileModel::ReadGroupFields(const std::wstring& value) {
    if (m_userSettingActive != 0) {
        return;
    }
    m_groupFieldNames.clear();
    if (!value.empty()) {
        m_treeLevelFieldName.clear();
    }
    for (const std::wstring_view token : TerminatedTokens(value)) {
        const std::wstring_view trimmed = Trimmed(token);
        // The level is tested before the name, so that "C:2" is not taken for a field. The value
        // "REGION";C:2; gives the group field REGION and sets both levels to 2.
        if (const auto level = LevelToken(trimmed)) {
            SetLevels(*level);
        } else if (std::wstring name = Without(trimmed, L'"'); !name.empty()) {
            m_groupFieldNames.push_back(std::move(name));
        }
    }
}

void xfSubfileModel::ReadTreeFields(const std::wstring& value) {
    // Unlike the sort, group and summary lists, the tree is read even while the user's setting is
    // active. An empty value empties this name and both lists, and leaves the levels and the state
    // field's name alone.
    m_treeLevelFieldName = value;
    m_sortFieldNames.clear();
    m_groupFieldNames.clear();
    if (value.empty()) {
        return;
    }
    // The level is set to -1 before the tokens are read, so a "C:" token among them can still
    // replace it.
    SetLevels(-1);
    m_treeStateReset = 0;
    // The last token needs no ";" here. "LEVEL;S:STATE;C:2" makes LEVEL the tree field and STATE
    // the state field and sets both levels to 2. When several plain names come, the last one
    // stays.
    for (const std::wstring_view token : SeparatedTokens(value)) {
        const std::wstring_view trimmed = Trimmed(token);
        if (const auto level = LevelToken(trimmed)) {
            SetLevels(*level);
        } else if (trimmed.starts_with(L"S:")) {
            m_treeStateFieldName = Without(trimmed.substr(2), L';');
        } else if (!trimmed.empty()) {
            m_treeLevelFieldName = Without(trimmed, L';');
            m_sortFieldNames.clear();
            m_groupFieldNames.clear();
        }
    }
}

void xfSubfileModel::ReadSummaries(const std::wstring& value) {
    if (m_userSettingActive != 0) {
        return;
    }
    // The old totals go even when the new value is empty, so an empty value turns the summaries
    // off.
    m_summaries = xfSubfileSummaryFields();
    for (const std::wstring_view token : SeparatedTokens(value)) {
        auto definition = std::make_unique<xfSubfileSummaryField>();
        // A token that names no field and function would stop every total after it: it is left out.
        if (!token.empty() && definition->Parse(token)) {
            m_summaries.Add(std::move(definition));
        }
    }
}

void xfSubfileModel::ReadColumnFunctions(const std::wstring& value) {
    // The column functions are rebuilt from each value, whether or not the user's setting is
    // active, so definitions from an earlier value do not pile up.
    m_columnFunctions.RemoveAndDeleteAll();
    for (const std::wstring_view token : SeparatedTokens(value)) {
        auto definition = std::make_unique<xfColumnFunctionField>();
        if (!token.empty() && definition->Parse(token)) {
            m_columnFunctions.Add(std::move(definition));
        }
    }
}

void xfSubfileModel::ApplySettings(const std::wstring& settings) {
    bool layoutSeen = false;
    for (auto& [id, value] : xfSplitSettingsText(settings)) {
        auto entry = std::make_unique<xfAttribute>(id, std::move(value));
        const bool layout = id == kKeywordSortFields || id == kKeywordGroupFields || id == kKeywordSummaries;
        // While the user's own setting is being applied, its entries are read like the host's, but
        // they do not count as a change and the remembered text stays.
        if (m_applyingUserSetting != 0) {
            m_settingChanged = 0;
        } else if (layout && !layoutSeen) {
            // The choice between the host's layout and the user's is made once per settings text,
            // at its first sort, group or summary entry. Later layout entries of the same text
            // follow that choice.
            layoutSeen = true;
            m_settingChanged = m_userSettingActive != 0 ? 0 : 1;
            // The whole text is compared with the one remembered from the last call. If the host
            // repeats the same text, the user's setting stays active and the host's layout is held
            // back.
            if (m_userSettingActive != 0 && settings != m_currentSetting.entry.value) {
                // The host sent a layout of its own: the user's setting no longer holds it back.
                m_settingChanged = 1;
                // The flag must fall before the entry is replaced, because ReadSortFields,
                // ReadGroupFields and ReadSummaries return at once while it is set.
                m_userSettingActive = 0;
                m_applyingUserSetting = 0;
            }
            m_currentSetting.entry.value = settings;
            m_currentSetting.entry.valueText = settings;
        }
        ReplaceAttribute(std::move(entry));
        // The tree keyword counts as an applied setting although it is not a layout entry, so a
        // text with the tree alone sets the flag but does not end the user's setting.
        if (layout || id == kKeywordTreeFields) {
            m_settingsApplied = 1;
        }
    }
}

xfFieldModel* xfSubfileModel::FindReferencedField(std::wstring_view name, int row) const {
    // A negative row asks for the format's own field; from 0 on the name is looked up in that row,
    // and a row that does not exist gives nullptr.
    if (row < 0) {
        return xfFormatModel::FindReferencedField(name, row);
    }
    return GetRowFieldByName(row, name);
}

int xfSubfileModel::EvaluateKeywords2052() {
    int found = 0;
    for (const xfSubfileRow* row : GetRows()) {
        // The condition is read from the column and just the indicators from the row, so the row
        // need not build its field models for this. The first match ends both loops.
        for (int c = 0; found == 0 && c < static_cast<int>(GetContainedModels().GetSize()); ++c) {
            const xfFieldModel* column = GetDescribedColumn(c);
            if (column != nullptr && IsColumnShown(*column) &&
                column->HasDisplayAttr(xfDisplayAttr::PositionCursor) &&
                row->GetIndicators().TestCondition(
                    column->GetDisplayCondition(xfDisplayAttr::PositionCursor))) {
                found = 1;
            }
        }
        if (found != 0) {
            break;
        }
    }
    // The level is set on a miss too, so a request found by an earlier call does not linger.
    SetCursorLevel(found);
    return found;
}

// ---------------------------------------------------------------------------
// Fields, columns and rows

bool xfSubfileModel::AddFieldModel(std::unique_ptr<xfFieldModel> field) {
    if (!field) {
        return false;
    }
    // A field of this kind goes to the format itself instead of the contained models, so it takes
    // no column index.
    if (field->GetComponentKind() == kKindFormatLevel803) {
        return AddField(std::move(field));
    }
    return AddContainedModel(std::move(field));
}

xfFieldModel* xfSubfileModel::GetDescribedColumn(int i) const {
    // A negative index is turned away before the cast, which would make it a huge unsigned number.
    if (i < 0) {
        return nullptr;
    }
    xfBaseModel* model = GetContainedModels().GetAt(static_cast<std::size_t>(i));
    // Contained models that are not fields keep their index but answer nullptr. GetColumnCount
    // counts them as well, so a loop over the columns must test each result.
    return model != nullptr && model->GetKind() == xfModelKind::Field ? static_cast<xfFieldModel*>(model)
                                                                      : nullptr;
}

xfFieldModel* xfSubfileModel::GetColumnField(int i) const {
    return GetDescribedColumn(i);
}

xfFieldModel* xfSubfileModel::FindColumnField(std::wstring_view name) const {
    for (int i = 0; i < static_cast<int>(GetContainedModels().GetSize()); ++i) {
        // Hidden columns are searched too, and the first match in column order wins.
        xfFieldModel* column = GetDescribedColumn(i);
        if (column != nullptr && column->MatchesName(name)) {
            return column;
        }
    }
    return nullptr;
}

int xfSubfileModel::GetColumnCount() const {
    return static_cast<int>(GetContainedModels().GetSize());
}

void xfSubfileModel::SetVisibleColumns(const std::vector<int>& visible) {
    m_visibleColumnMap = visible;
    // The map ends with a -1 that the count leaves out: columns 0 and 2 give the map 0, 2, -1 and
    // a count of 2.
    m_visibleColumnMap.push_back(-1);
    m_visibleColumnCount = static_cast<int>(visible.size());
}

void xfSubfileModel::RebuildColumnMap() {
    std::vector<int> visible;
    for (int i = 0; i < static_cast<int>(GetContainedModels().GetSize()); ++i) {
        const xfFieldModel* column = GetDescribedColumn(i);
        if (column != nullptr && IsColumnShown(*column)) {
            // The map holds indexes into the contained models, not running numbers: of three
            // columns with the middle one hidden, 0 and 2 remain.
            visible.push_back(i);
        }
    }
    SetVisibleColumns(visible);
}

bool xfSubfileModel::HasSeveralColumnRows() const {
    std::set<int> lines;
    for (int i = 0; i < static_cast<int>(GetContainedModels().GetSize()); ++i) {
        const xfFieldModel* column = GetDescribedColumn(i);
        if (column != nullptr && IsColumnShown(*column)) {
            lines.insert(column->GetPosY());
        }
    }
    return lines.size() > 1;
}

bool xfSubfileModel::IsListedField(std::wstring_view name) const {
    // Just the group fields are searched, and the name must match exactly, letter case included.
    return std::find(m_groupFieldNames.begin(), m_groupFieldNames.end(), name) != m_groupFieldNames.end();
}

int xfSubfileModel::GetHeadingWordLength(xfFieldModel* field) {
    return field != nullptr ? field->GetLongestKeywordWord() : 0;
}

xfFormatModel* xfSubfileModel::GetControlFormat() const {
    const xfFormatModel* parent = GetParentModel();
    return parent != nullptr ? parent->FindFormatNaming(GetName()) : nullptr;
}

void xfSubfileModel::DeleteAllRows() {
    // A load from the host starts: the user's saved setting is to be taken again.
    xfSetSflSettingsPending(*this, 1);
    // The polls for the cells' objects name the rows' fields, which go now (or come back for other
    // records): they go with them, and the next paint asks again for what it still shows.
    xfTimerEventList& events = GetTimerEvents();
    // Going from the back means a removal shifts only events already looked at. Polls without a
    // target and events of other kinds stay.
    for (std::size_t i = events.GetSize(); i-- > 0;) {
        if (events[i]->GetKind() == xfTimerEvent::kPoll && events[i]->GetTarget<void>() != nullptr) {
            (void)events.RemoveAt(i);
        }
    }
    // The rows are deleted or kept as spares, depending on m_reuseRows; either way the list is
    // empty afterwards.
    KeepRowsForReuse(m_rows);
}

std::unique_ptr<xfSubfileRow> xfSubfileModel::TakeSpareRow() {
    if (m_spareRows.empty()) {
        return std::make_unique<xfSubfileRow>();
    }
    // A spare row was already reset when it was put aside, but like a new one it has no layout
    // yet; NewRow gives it one.
    std::unique_ptr<xfSubfileRow> row = std::move(m_spareRows.back());
    m_spareRows.pop_back();
    return row;
}

void xfSubfileModel::KeepRowsForReuse(xfSubfileRows& rows) {
    if (!m_reuseRows) {
        rows.DeleteAllRows();
        return;
    }
    // The pointers are copied before the list is emptied, because from there on this function
    // alone must delete each row or hand it to the spares.
    std::vector<xfSubfileRow*> taken(rows.begin(), rows.end());
    rows.RemoveAll();
    // A screen's answers refill a subfile with about as many rows each time; the rows of a long result
    // beyond what such answers take go, so an emptied subfile holds no great memory for nothing.
    constexpr std::size_t kMaxSpareRows = 10000;
    // The limit covers old and new spares together: with 9500 spares and 800 rows taken, 500 are
    // kept and 300 deleted. The inner min keeps the unsigned subtraction from wrapping if there
    // were ever more spares than the limit.
    const std::size_t kept =
        std::min(taken.size(), kMaxSpareRows - std::min(m_spareRows.size(), kMaxSpareRows));
    for (std::size_t i = kept; i < taken.size(); ++i) {
        delete taken[i];
    }
    taken.resize(kept);
    m_spareRows.reserve(m_spareRows.size() + taken.size());
    // Taken from the back, so the first rows of the next answer reuse the first rows of this one.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        std::unique_ptr<xfSubfileRow> row(*it);
        row->ResetForReuse();
        m_spareRows.push_back(std::move(row));
    }
}

const std::shared_ptr<const xfSubfileRowLayout>& xfSubfileModel::LayoutOf(const xfSubfileRow& templateRow) {
    // The layout is made again only when the kept one no longer fits, so rows of the same shape
    // can share it. The result refers to the member itself, so a later call may change what it
    // names; a caller that needs the old layout must copy the shared pointer.
    if (m_rowLayout == nullptr || !m_rowLayout->Describes(templateRow)) {
        m_rowLayout = xfSubfileRowLayout::FromTemplate(templateRow);
    }
    return m_rowLayout;
}

void xfSubfileModel::Clear() {
    m_groupFieldNames.clear();
    m_sortFieldNames.clear();
    m_summaries = xfSubfileSummaryFields();
    // The rows go before the contained models because their layout was made from those columns.
    DeleteAllRows();
    DeleteContainedModels();
}

xfSubfileRow* xfSubfileModel::NewRow(int recordNumber) {
    std::unique_ptr<xfSubfileRow> row = TakeSpareRow();
    std::vector<xfFieldModel*> columns;
    columns.reserve(GetContainedModels().GetSize());
    for (int i = 0; i < static_cast<int>(GetContainedModels().GetSize()); ++i) {
        // Models that are not fields are left out, so positions in a row's layout count field
        // columns and can be lower than the column's index in the contained models.
        if (xfFieldModel* column = GetDescribedColumn(i)) {
            columns.push_back(column);
        }
    }
    // The row keeps its values until somebody asks for its field models, copies of these columns.
    if (m_rowLayout == nullptr || !m_rowLayout->DescribesColumns(columns)) {
        m_rowLayout = xfSubfileRowLayout::FromColumns(columns);
    }
    row->InitFromLayout(m_rowLayout, {});
    row->SetRecordNumber(recordNumber);
    // The row is listed while the local pointer still holds it, and is released after that. The
    // list owns it from then on, so the caller must not delete the result.
    m_rows.AddRow(row.get());
    return row.release();
}

xfSubfileRow* xfSubfileModel::FindRowByRecordNumber(int recordNumber) {
    for (xfSubfileRow* row : GetRows()) {
        if (row->GetRecordNumber() == recordNumber) {
            return row;
        }
    }
    return nullptr;
}

xfFieldModel* xfSubfileModel::GetRowField(int row, int n) const {
    const xfSubfileRow* found = GetRow(row);
    return found != nullptr ? found->GetField(n) : nullptr;
}

xfFieldModel* xfSubfileModel::GetRowFieldByName(int row, std::wstring_view name) const {
    const xfSubfileRow* found = GetRow(row);
    return found != nullptr ? found->GetField(found->FindFirstFieldIndex(name)) : nullptr;
}

void xfSubfileModel::BlankRowValues() {
    for (xfSubfileRow* row : GetAllRows()) {
        // Asking a row for its fields makes it build their field models, so this costs more than
        // clearing kept values; each field is told to notify.
        for (xfFieldModel* field : row->GetFields()) {
            field->SetValue(std::wstring(), true);
        }
    }
}

int xfSubfileModel::CollectCommandValues(xfCommandValueCollector& collector) {
    if (GetRowCount() == 0 || GetJob() == nullptr || GetColumnCount() == 0) {
        return 0;
    }
    if (const xfSubfileRow* row = GetRow(m_currentRowIndex)) {
        for (xfFieldModel* field : row->GetFields()) {
            collector.Offer(*field);
        }
    }
    // The answer is the collector's state as a whole, not whether this row supplied something, so
    // it can be 1 even without a current row.
    return collector.AllFound() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Code lists, referenced items and value propagation

void xfSubfileModel::ReadCodeList(xfFieldModel& field) {
    const xfAttribute* entry = field.FindAttribute(kKeywordCodeList);
    if (entry == nullptr) {
        return;
    }
    const std::wstring value = entry->SplitValue().value;
    std::wstring_view rest = value;
    // "01:Red;02:Blue;" gives the codes 01 and 02 and the items "01=Red" and "02=Blue". Reading
    // stops at the first entry that lacks its colon or its closing ";". New entries are added
    // behind those already held, because nothing is cleared here.
    for (;;) {
        const std::size_t end = rest.find(L';');
        const std::size_t colon = rest.find(L':');
        if (end == std::wstring_view::npos || colon == std::wstring_view::npos || colon > end) {
            break;
        }
        m_codes.emplace_back(rest.substr(0, colon));
        std::wstring item(rest.substr(0, end));
        // Every colon of the entry is replaced, also one inside the description.
        std::replace(item.begin(), item.end(), L':', L'=');
        m_items.push_back(std::move(item));
        rest.remove_prefix(end + 1);
    }
    // The name is kept even when no entry could be read; PropagateGroupValue uses it to find the
    // fields it writes to.
    m_codeFieldName = field.GetName();
}

void xfSubfileModel::ReadReferencedItems(xfFieldModel& field) {
    m_codes.clear();
    m_items.clear();
    m_itemRow = -1;
    std::vector<xfAttribute*> entries;
    field.CollectAttributes(kKeywordReferencedItems, entries);
    const xfFormatModel* parent = GetParentModel();
    // Set when a source held no items, so that the next source with items replaces the list
    // instead of adding to it. If the first gives items, the second none and the third some, just
    // the third's items remain.
    bool replace = false;
    for (const xfAttribute* entry : entries) {
        const std::wstring value = entry->SplitValue().value;
        const std::size_t dot = value.find(L'.');
        // The colon is looked for behind the dot, so a value needs the form "FMT.FIELD:"; that one
        // names FIELD in the format KVFMT. Any other form is skipped.
        const std::size_t colon = dot == std::wstring::npos ? std::wstring::npos : value.find(L':', dot);
        if (colon == std::wstring::npos || parent == nullptr) {
            continue;
        }
        const std::wstring formatName = L"KV" + value.substr(0, dot);
        const std::wstring fieldName = value.substr(dot + 1, colon - dot - 1);
        xfFieldModel* named = parent->FindFieldAt(formatName, fieldName, true);
        if (named == nullptr) {
            continue;
        }
        // The result is 1 when items were stored, 2 when the text gave none, and 0 when a later
        // item's name was too long. A 0 leaves the list and the replace flag as they were.
        const int result = SplitItemText(*named, replace);
        if (result == 1) {
            // The row kept is the largest line number among the sources that gave items, or -1
            // when none did.
            m_itemRow = std::max(m_itemRow, named->GetPosY());
            m_itemSources.push_back(formatName + L"." + fieldName);
            replace = false;
        } else if (result == 2) {
            replace = true;
        }
    }
}

int xfSubfileModel::SplitItemText(xfFieldModel& field, bool replace) {
    // The text is copied because the views below point into it and must stay valid until the last
    // item has been cut out.
    const std::wstring text = field.GetShownText();
    std::wstring_view rest = Trimmed(text);
    std::vector<std::wstring> collected;
    // Items are separated by the name of the next one, not by a mark. In "1=Red wine 2=White" the
    // word before the second "=" is the next name, so the first item is "1=Red wine" and "2=White"
    // is left for the next turn.
    while (!rest.empty()) {
        const std::size_t separator = rest.find_first_of(L"=:");
        if (separator == std::wstring_view::npos) {
            if (collected.empty()) {
                return 2;
            }
            break;
        }
        const std::wstring_view name = Trimmed(rest.substr(0, separator));
        // A name longer than the field's length means the text is no item list. The items
        // collected so far are dropped, since the list is changed only after the loop.
        if (static_cast<int>(name.size()) > field.GetLength()) {
            return collected.empty() ? 2 : 0;
        }
        std::size_t end = rest.size();
        if (const std::size_t next = rest.find_first_of(L"=:", separator + 1);
            next != std::wstring_view::npos) {
            // The value ends before the next item's name: the word in front of the next separator.
            std::size_t wordEnd = next;
            while (wordEnd > separator + 1 && std::iswspace(static_cast<wint_t>(rest[wordEnd - 1]))) {
                --wordEnd;
            }
            std::size_t wordStart = wordEnd;
            while (wordStart > separator + 1 && !std::iswspace(static_cast<wint_t>(rest[wordStart - 1]))) {
                --wordStart;
            }
            end = wordStart;
        }
        // The cut lies behind the separator at the least, so each turn uses up some text and the
        // loop ends. "1=2=X" gives "1=" and "2=X": the 2 is taken as the next name and the first
        // value is empty.
        const std::wstring_view item = Trimmed(rest.substr(0, std::max(end, separator + 1)));
        collected.emplace_back(item);
        rest = Trimmed(rest.substr(std::max(end, separator + 1)));
    }
    if (collected.empty()) {
        return 2;
    }
    if (replace) {
        m_items = std::move(collected);
    } else {
        m_items.insert(m_items.end(), collected.begin(), collected.end());
    }
    return 1;
}

void xfSubfileModel::PropagateGroupValue(xfSubfileRow& row, xfFieldModel& field, int rowIndex) {
    // Value and node level are copied before any row is written, so the loop does not depend on
    // texts that a write may change.
    const std::wstring value = field.GetShownText();
    xfFieldModel* nodeLevel = row.GetField(row.FindFirstFieldIndex(m_treeLevelFieldName));
    if (nodeLevel == nullptr) {
        return;
    }
    const std::wstring node = nodeLevel->GetShownText();
    xfSubfileRows& rows = GetRows();
    // The search starts on the row below rowIndex; -1 or anything lower starts it at the first
    // row.
    for (int i = std::max(rowIndex, -1) + 1; i < rows.GetCount(); ++i) {
        xfSubfileRow* below = rows.GetAt(i);
        xfFieldModel* level = below->GetField(below->FindFirstFieldIndex(m_treeLevelFieldName));
        if (level == nullptr) {
            // A row without the level field is passed over and does not end the branch.
            continue;
        }
        // The branch ends at the first row that is not deeper than the node. With node level 1 and
        // the rows below at 2, 3, 2, 1, 2, the first three get the value and the last is not
        // reached.
        if (!IsDeeperLevel(level->GetShownText(), node)) {
            break;
        }
        for (xfFieldModel* target : below->GetFields()) {
            // Each field of the row that matches the code field's name is written, not just the
            // first.
            if (target->MatchesName(m_codeFieldName)) {
                below->SetFieldValue(target, value, true);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Saved settings

xfSflSetting* xfSubfileModel::AddSflSetting(const std::wstring& company, const std::wstring& language,
                                            const std::wstring& group, const std::wstring& user,
                                            const std::wstring& name, const std::wstring& secondText,
                                            bool isDefault, int settingId) {
    // Both texts are joined with "::", so "Mine" and "X" give "Mine::X". The default setting
    // differs from the others by its kind alone.
    xfAttribute entry(isDefault ? kSflSettingDefaultKind : kSflSettingKind, name + L"::" + secondText);
    entry.value = name + L"::" + secondText;
    entry.xfc = company;
    entry.xfl = language;
    entry.xfg = group;
    entry.xfu = user;
    entry.sequence = settingId;
    auto setting = std::make_unique<xfSflSetting>(entry);
    // The plain pointer is taken before the move, which leaves the local one empty. The caller
    // gets it for use and must not delete it.
    xfSflSetting* added = setting.get();
    InsertSflSetting(std::move(setting));
    return added;
}

void xfSubfileModel::RemoveSflSetting(const xfSflSetting* setting) {
    xfSflSettingList& settings = GetSflSettings();
    // The setting is looked up by its address; nullptr or a setting that is not in the list gives
    // -1 and nothing happens.
    const std::ptrdiff_t i = setting != nullptr ? settings.Find(setting) : -1;
    if (i >= 0) {
        // The removed setting is destroyed at once, so the caller's pointer must not be used
        // afterwards.
        settings.RemoveAt(static_cast<std::size_t>(i)).reset();
    }
}
