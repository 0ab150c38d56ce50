// The per-user grid settings file of a subfile and the column order of the description's columns.
#include "SubfileColumnOrder.h"
#include "xfCatalogueFiles.h"
#include "xfFileHelpers.h"
#include "xfIniFile.h"
#include "xfPathConfinement.h"
#include "xfProfile.h"
#include "xfSubfileModel.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// A reader and its writer share one constant, so changing a spelling here leaves the values
// already saved under the old key unread.
constexpr wchar_t kFieldsOrderKey[] = L"FieldsOrder";
constexpr wchar_t kHiddenFieldsKey[] = L"HiddenFields";
constexpr wchar_t kZoomFactorKey[] = L"ZoomFactor";
constexpr wchar_t kEasyReadingKey[] = L"EasyReading";
constexpr wchar_t kFlatColumnsKey[] = L"FlatColumnArrangement";
constexpr wchar_t kColumnsMovedKey[] = L"ColumnsMoved";
constexpr int kDefaultZoomFactor = 100;
// Fields of this kind get neither a default entry nor a place among the visible columns.
constexpr int kKindNoCell = 805;
// Left out of the default entries only when the caller asks. ApplyFieldsOrder still places such a
// column, behind the others if no saved entry names it.
constexpr int kKindNoDefaultEntry = 47;

} // namespace

// An entry counts only once its semicolon is there: "A:W10;B:W5;C" gives "A:W10" and "B:W5", and
// the unfinished "C" is dropped. Two semicolons in a row give an empty entry. Reading stops at
// kMaxColumnOrderEntries, so a damaged file cannot grow the list without bound.
std::vector<std::wstring> xfSplitColumnOrder(std::wstring_view text) {
    std::vector<std::wstring> entries;
    std::size_t start = 0;
    for (std::size_t end = text.find(L';');
         end != std::wstring_view::npos && entries.size() < kMaxColumnOrderEntries;
         end = text.find(L';', start)) {
        entries.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// The last entry gets its semicolon too, because xfSplitColumnOrder drops a tail without one.
std::wstring xfJoinColumnOrder(const std::vector<std::wstring>& entries) {
    std::wstring text;
    for (const std::wstring& entry : entries) {
        text += entry;
        text += L';';
    }
    return text;
}

// "QTY:W12" gives "QTY"; without a colon the whole entry is the name. The result is a view into
// the caller's text and must not outlive it.
std::wstring_view xfColumnOrderName(std::wstring_view entry) {
    return entry.substr(0, entry.find(L':'));
}

// "QTY" and 12 give "QTY:W12". The semicolon is left to the caller, and ":W" is the mark by which
// ConvertOldFieldsOrder knows the current form.
std::wstring xfColumnOrderEntry(std::wstring_view name, int width) {
    return std::wstring(name) + L":W" + std::to_wstring(width);
}

// Sets path and section together or leaves both as they were. The load and save methods test both
// for being empty, so this has to run before them.
void xfSubfileModel::FormatSettingsPath() {
    // A subfile of a screen has no master of its own: the screen's outermost format names it and holds the
    // answer's header with the display file's library.
    const xfFormatModel* outermost = this;
    // A model that is its own parent also ends the climb; without the second test the loop would
    // never finish.
    while (outermost->GetParentModel() != nullptr && outermost->GetParentModel() != outermost) {
        outermost = outermost->GetParentModel();
    }
    const xfFormatModel* master = GetMasterFormat();
    // Without a master of its own the subfile borrows the outermost format's master, or that
    // format itself. A subfile that has no master and is itself outermost gets no settings file.
    if (master == nullptr && outermost != nullptr && outermost != this) {
        master = outermost->GetMasterFormat() != nullptr ? outermost->GetMasterFormat() : outermost;
    }
    if (master == nullptr) {
        return;
    }
    const xfFormatModel* header =
        master->GetHeader().displayFileLibrary.empty() && outermost != nullptr ? outermost : master;
    // The library is the host's text: it names one folder of the XML folder or nothing at all.
    const std::wstring library = xfConfineName(header->GetHeader().displayFileLibrary);
    if (library.empty()) {
        return;
    }
    const std::filesystem::path file = xfCatalogueFile(library, L"Settings", "za400GridSettings.ini");
    if (file.empty()) {
        return;
    }
    m_settingsPath = xfFromPath(file);
    // The two names are joined without a separator, and the result keeps subfiles of different
    // masters apart within one file.
    m_settingsSection = master->GetName() + GetName();
}

namespace {

// The result tells whether there is a place to read from, not whether the key exists: a missing
// key returns 1 with an empty text, a missing path or section returns 0.
int LoadKey(const std::wstring& path, const std::wstring& section, const wchar_t* key, std::wstring& text) {
    text.clear();
    if (path.empty() || section.empty()) {
        return 0;
    }
    // Read as it stands: a saved order may be longer than the profile calls' buffer, and a missing
    // text stays missing.
    text = xfIniReadValue(xfToPath(path), section, key).value_or(std::wstring());
    return 1;
}

void SaveKey(const std::wstring& path, const std::wstring& section, const wchar_t* key,
             const std::wstring& text) {
    if (!path.empty() && !section.empty()) {
        xfIniWriteValue(xfToPath(path), section, key, text);
    }
}

} // namespace

int xfSubfileModel::LoadFieldsOrder(std::wstring& text) const {
    return LoadKey(m_settingsPath, m_settingsSection, kFieldsOrderKey, text);
}

int xfSubfileModel::LoadHiddenFields(std::wstring& text) const {
    return LoadKey(m_settingsPath, m_settingsSection, kHiddenFieldsKey, text);
}

void xfSubfileModel::SaveFieldsOrder(const std::wstring& text) const {
    SaveKey(m_settingsPath, m_settingsSection, kFieldsOrderKey, text);
}

void xfSubfileModel::SaveHiddenFields(const std::wstring& text) const {
    SaveKey(m_settingsPath, m_settingsSection, kHiddenFieldsKey, text);
}

// Each call reads the file again and refreshes the member. Without a settings file the default is
// returned and the member is left alone.
int xfSubfileModel::GetZoomFactor() {
    if (m_settingsPath.empty() || m_settingsSection.empty()) {
        return kDefaultZoomFactor;
    }
    m_zoomFactor =
        xfGetProfileIntFromFile(m_settingsPath, m_settingsSection, kZoomFactorKey, kDefaultZoomFactor);
    return m_zoomFactor;
}

// Both flags count as on when the key is missing or there is no settings file. In the latter case
// the cached value is not touched.
int xfSubfileModel::ReadSettingsFlag(const wchar_t* key, int& cached) {
    if (m_settingsPath.empty() || m_settingsSection.empty()) {
        return 1;
    }
    cached = xfGetProfileBoolFromFile(m_settingsPath, m_settingsSection, key, true) ? 1 : 0;
    return cached;
}

int xfSubfileModel::GetEasyReading() {
    return ReadSettingsFlag(kEasyReadingKey, m_easyReading);
}

int xfSubfileModel::GetFlatColumnArrangement() {
    return ReadSettingsFlag(kFlatColumnsKey, m_flatColumns);
}

void xfSubfileModel::SetZoomFactor(int zoom) {
    if (!m_settingsPath.empty() && !m_settingsSection.empty()) {
        xfWriteProfileIntToFile(m_settingsPath, m_settingsSection, kZoomFactorKey, zoom);
    }
    m_zoomFactor = zoom;
}

void xfSubfileModel::SetEasyReading(int easyReading) {
    if (!m_settingsPath.empty() && !m_settingsSection.empty()) {
        xfWriteProfileBoolToFile(m_settingsPath, m_settingsSection, kEasyReadingKey, easyReading != 0);
    }
    m_easyReading = easyReading;
}

void xfSubfileModel::SetFlatColumnArrangement(int flat) {
    SaveFlatColumnArrangement(flat);
    m_flatColumns = flat;
}

// Writes the file without changing the member, which is what lets it be const;
// SetFlatColumnArrangement does both.
void xfSubfileModel::SaveFlatColumnArrangement(int flat) const {
    if (!m_settingsPath.empty() && !m_settingsSection.empty()) {
        xfWriteProfileBoolToFile(m_settingsPath, m_settingsSection, kFlatColumnsKey, flat != 0);
    }
}

// The comparison is exact: "TRUE" and "1" mean moved, while any other text, a missing key or a
// missing settings file means not moved.
bool xfGetColumnsMoved(const xfSubfileModel& subfile) {
    const std::wstring& path = subfile.GetSettingsPath();
    const std::wstring& section = subfile.GetSettingsSection();
    if (path.empty() || section.empty()) {
        return false;
    }
    // Read without writing a missing key back: a file nobody arranged stays as it was written.
    const std::optional<std::wstring> value = xfIniReadValue(xfToPath(path), section, kColumnsMovedKey);
    return value.has_value() && (*value == L"TRUE" || *value == L"1");
}

void xfSetColumnsMoved(const xfSubfileModel& subfile, bool moved) {
    const std::wstring& path = subfile.GetSettingsPath();
    const std::wstring& section = subfile.GetSettingsSection();
    if (!path.empty() && !section.empty()) {
        xfWriteProfileBoolToFile(path, section, kColumnsMovedKey, moved);
    }
}

// The old form lists bare names. With A 10 wide and B 20 wide, "A;B;" becomes "A:W10;B:W20;". A
// single ":W" anywhere is enough to take the text as already converted. Names that match no column
// are dropped, so the result can be empty, and ApplyFieldsOrder then builds the default order.
void xfSubfileModel::ConvertOldFieldsOrder(std::wstring& text,
                                           const std::vector<xfFieldModel*>& columns) const {
    if (text.empty() || text.find(L":W") != std::wstring::npos) {
        return;
    }
    std::wstring converted;
    for (const std::wstring& name : xfSplitColumnOrder(text)) {
        const auto found = std::find_if(columns.begin(), columns.end(), [&](const xfFieldModel* c) {
            return c != nullptr && c->MatchesName(name);
        });
        if (found != columns.end()) {
            converted += xfColumnOrderEntry((*found)->GetName(), (*found)->GetSizeX()) + L';';
        }
    }
    text = converted;
    SaveFieldsOrder(text);
}

std::wstring xfSubfileModel::DefaultFieldsOrder(const std::vector<xfFieldModel*>& fields, bool skipKind47) {
    // The program's own order is the screen's: the columns stand as the fields do on the record's line,
    // left to right (line by line where a record takes several), whatever order the description has them in.
    std::vector<xfFieldModel*> placed(fields);
    // Null fields sort to the end, which keeps the comparison a consistent order. The sort is
    // stable, so fields at the same position keep the order of the description.
    std::stable_sort(placed.begin(), placed.end(), [](const xfFieldModel* a, const xfFieldModel* b) {
        if (a == nullptr || b == nullptr) {
            return a != nullptr && b == nullptr;
        }
        return std::pair(a->GetPosY(), a->GetPosX()) < std::pair(b->GetPosY(), b->GetPosX());
    });
    std::wstring text;
    for (const xfFieldModel* field : placed) {
        if (field != nullptr && field->GetHiddenFlag() == 0 && field->GetComponentKind() != kKindNoCell &&
            !(skipKind47 && field->GetComponentKind() == kKindNoDefaultEntry)) {
            text += xfColumnOrderEntry(field->GetName(), field->GetSizeX()) + L';';
        }
    }
    return text;
}

// Gives the column the first unclaimed entry of its name. map runs parallel to entries and holds
// the column index, or -1 while an entry is unclaimed. count is the number of entries before any
// were appended here, so names added for earlier columns are not searched.
void xfSubfileModel::PlaceColumn(xfFieldModel& field, int index, std::vector<std::wstring>& entries,
                                 std::vector<int>& map, std::size_t count, bool readTexts, bool colonNeeded) {
    if (readTexts && (field.FindAttribute(kKeywordCodeList) != nullptr ||
                      field.FindAttribute(kKeywordReferencedItems) != nullptr)) {
        ReadReferencedItems(field);
        ReadCodeList(field);
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::wstring_view entry = entries[k];
        if (map[k] == -1 && (!colonNeeded || entry.find(L':') != std::wstring_view::npos) &&
            field.MatchesName(xfColumnOrderName(entry))) {
            map[k] = index;
            return;
        }
    }
    // Every shown column gets a place, however many entries a damaged file held.
    map.push_back(index);
    entries.push_back(field.GetName());
}

// Turns the saved order into the list of visible column indexes. It needs the path from
// FormatSettingsPath and the hidden flags set by LoadGridSettings, so it belongs after both.
void xfSubfileModel::ApplyFieldsOrder() {
    std::vector<xfFieldModel*> columns;
    for (int i = 0; i < static_cast<int>(GetContainedModels().GetSize()); ++i) {
        // Null results stay in the list: the position in columns is the index that ends up in the
        // map.
        columns.push_back(GetDescribedColumn(i));
    }
    std::wstring text;
    LoadFieldsOrder(text);
    ConvertOldFieldsOrder(text, columns);
    const bool loadedEmpty = text.empty();
    // Saved entries come first and therefore win. With "B:W5;" saved and columns A and B, the text
    // becomes "B:W5;A:W10;B:W5;", the map {1, 0, -1}, and the visible columns B, A. The lengthened
    // text is saved only when nothing was loaded.
    if (loadedEmpty || IsFlatColumnModel() == 0) {
        // Every shown column has an entry after the saved ones: columns not saved follow in column order.
        text += DefaultFieldsOrder(columns, true);
        if (loadedEmpty) {
            SaveFieldsOrder(text);
        }
    }
    std::vector<std::wstring> entries = xfSplitColumnOrder(text);
    const std::size_t count = entries.size();
    std::vector<int> map(count, -1);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        xfFieldModel* column = columns[static_cast<std::size_t>(i)];
        if (column != nullptr && column->GetHiddenFlag() == 0 && column->GetComponentKind() != kKindNoCell) {
            PlaceColumn(*column, i, entries, map, count, true, true);
        }
    }
    // Drops the entries no column claimed, such as repeated names and columns now hidden or gone.
    // It waits until the loop is over because PlaceColumn relies on map and entries sharing their
    // positions.
    map.erase(std::remove(map.begin(), map.end(), -1), map.end());
    SetVisibleColumns(map);
}

// Changes only the settings file: the name leaves the order and joins the hidden list. The field's
// hidden flag is set when LoadGridSettings next reads that list.
void xfSubfileModel::HideColumn(int column) {
    std::wstring order;
    std::wstring hidden;
    LoadFieldsOrder(order);
    LoadHiddenFields(hidden);
    const xfFieldModel* field = GetColumnMainField(column);
    if (field == nullptr) {
        return;
    }
    const std::wstring& name = field->GetName();
    // The entry of that very name goes: a column whose name holds it ("XAB" for "AB") keeps its own.
    std::vector<std::wstring> entries = xfSplitColumnOrder(order);
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const std::wstring& e) { return xfColumnOrderName(e) == name; });
    if (found != entries.end()) {
        entries.erase(found);
        SaveFieldsOrder(xfJoinColumnOrder(entries));
    }
    SaveHiddenFields(hidden + name + L';');
}

// The path has to be formed first, as LoadHiddenFields reads through it. Saved names that no
// longer match a column are passed over.
void xfSubfileModel::LoadGridSettings() {
    FormatSettingsPath();
    std::wstring hidden;
    LoadHiddenFields(hidden);
    for (const std::wstring& name : xfSplitColumnOrder(hidden)) {
        if (xfFieldModel* column = FindColumnField(name)) {
            column->SetHiddenFlag(1);
        }
    }
}
