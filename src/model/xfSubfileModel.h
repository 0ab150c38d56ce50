#pragma once
// The record format of a subfile: the format model with a row store, a column model (which field models
// are columns, which of them are visible), the subfile keywords the host sends (sort, group and tree
// fields, summaries, column functions and presentation values), the settings texts the grid applies, and
// two small text features (code lists and referenced item texts). Every subfile record is built as the
// extended model (xfSubfileModelEx), which keeps the view rows and the grouping; this class keeps what
// both share.
#include "SubfileDefinitions.h"
#include "xfFormatModel.h"
#include "xfSubfileGridFacts.h"
#include "xfSubfileRows.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Subfile keyword ids the subfile model takes.
inline constexpr int kKeywordSortFields = 602;
inline constexpr int kKeywordGroupFields = 603;
inline constexpr int kKeywordTreeFields = 604;
inline constexpr int kKeywordSummaries = 607;
inline constexpr int kKeywordColumnFunctions = 608;
inline constexpr int kKeywordPropagateToTree = 609;
inline constexpr int kKeywordCodeList = 2177;
inline constexpr int kKeywordReferencedItems = 2183;
// Kinds of the saved settings AddSflSetting makes.
inline constexpr int kSflSettingKind = 3500;
inline constexpr int kSflSettingDefaultKind = 3501;

// A settings text ("602=A;B;603=C;") split into its entries: a decimal id, "=" and a value that runs to
// just after the last ";" before the next "=" (to the end of the text for the last entry).
[[nodiscard]] std::vector<std::pair<int, std::wstring>> xfSplitSettingsText(std::wstring_view text);

class xfSubfileModel : public xfFormatModel {
public:
    xfSubfileModel();
    ~xfSubfileModel() override;

    // Keyword entries: 602, 603, 604, 607, 608, 609, 2178, 2191, 2192, 2193, 2195 and 2303 are taken here
    // (the entry is deleted, also when it changes nothing); every other id goes to the format model.
    bool AddAttribute(std::unique_ptr<xfAttribute> entry) override;
    // A settings text ("602=A;B;603=C;"): each entry filed as a keyword, in order. The first sort, group
    // or summary entry decides the setting-changed flag and stores the whole text as the current setting;
    // a text other than the stored one ends a user setting that held the host's keywords back.
    void ApplySettings(const std::wstring& settings) override;
    // Keyword 2202 of a row's field: the field of that name in the same row (the format's field for a
    // negative row).
    [[nodiscard]] xfFieldModel* FindReferencedField(std::wstring_view name, int row) const override;
    // 1 when a visible column's "PC" attribute holds for some row's indicators, else 0.
    int EvaluateKeywords2052() override;
    // Kind 803 goes to the fields list; every other field becomes a column.
    bool AddFieldModel(std::unique_ptr<xfFieldModel> field) override;
    // Every field of every row emptied, observers told.
    void BlankRowValues() override;
    // The fields of the row that holds the cursor offered to the command, when the model has rows, a job
    // and columns. 1 when every parameter was found afterwards.
    int CollectCommandValues(xfCommandValueCollector& collector) override;
    [[nodiscard]] int GetItemRowLimit() const override { return m_itemRowLimit; }
    void SetItemRowLimit(int limit) override { m_itemRowLimit = limit; }

    // Rows.
    virtual void DeleteAllRows();
    // Sort and group names and summaries forgotten, rows and columns deleted.
    virtual void Clear();
    // A new row with copies of the column fields, appended; the model owns it.
    virtual xfSubfileRow* NewRow(int recordNumber);
    // The rows the grid shows, and every row received.
    [[nodiscard]] virtual xfSubfileRows& GetRows() { return m_rows; }
    [[nodiscard]] virtual xfSubfileRows& GetAllRows() { return m_rows; }
    [[nodiscard]] const xfSubfileRows& GetRows() const {
        return const_cast<xfSubfileModel*>(this)->GetRows();
    }
    [[nodiscard]] xfSubfileRow* FindRowByRecordNumber(int recordNumber);
    // None outside 0 to count-1.
    [[nodiscard]] xfSubfileRow* GetRow(int i) const { return GetRows().GetAt(i); }
    [[nodiscard]] int GetRowCount() const { return GetRows().GetCount(); }
    [[nodiscard]] xfFieldModel* GetRowField(int row, int n) const;
    [[nodiscard]] xfFieldModel* GetRowFieldByName(int row, std::wstring_view name) const;
    [[nodiscard]] virtual xfFieldModel* FindRowCellFieldByName(int row, std::wstring_view name) const {
        return GetRowFieldByName(row, name);
    }
    [[nodiscard]] virtual xfFieldModel* GetRowCellField(int row, int column) const {
        return GetRowField(row, column);
    }

    // Columns.
    // The visible column map: for each visible column its column index, then -1.
    virtual void RebuildColumnMap();
    // Column i of the description; none outside the columns.
    [[nodiscard]] virtual xfFieldModel* GetColumnField(int i) const;
    [[nodiscard]] virtual xfFieldModel* FindColumnField(std::wstring_view name) const;
    [[nodiscard]] virtual xfFieldModel* GetColumnMainField(int i) const { return GetColumnField(i); }
    [[nodiscard]] virtual xfFieldModel* GetCellField(int /*row*/, int column) const {
        return GetColumnMainField(column);
    }
    [[nodiscard]] virtual int GetColumnCount() const;
    [[nodiscard]] int GetVisibleColumnCount() const { return m_visibleColumnCount; }
    [[nodiscard]] const std::vector<int>& GetVisibleColumnMap() const { return m_visibleColumnMap; }
    // The summary definitions' first column, kSubfileNoIndex for none.
    [[nodiscard]] int GetFirstSummaryColumn() const { return m_summaries.GetFirstColumn(); }
    [[nodiscard]] int GetItemRow() const { return m_itemRow; }
    void SetItemRow(int row) { m_itemRow = row; }
    // Whether the visible columns lie on more than one screen line.
    [[nodiscard]] bool HasSeveralColumnRows() const;
    // Whether the name is a group field name.
    [[nodiscard]] bool IsListedField(std::wstring_view name) const;
    // The longest word of the field's heading; 0 for none.
    [[nodiscard]] static int GetHeadingWordLength(xfFieldModel* field);
    // The record format that controls this subfile, or none.
    [[nodiscard]] xfFormatModel* GetControlFormat() const;

    // Texts.
    // Keyword 2177 of a column field ("code:text;" pairs): codes and "code=text" items appended, up to the
    // first pair without ":" or ";"; the field becomes the code field.
    void ReadCodeList(xfFieldModel& field);
    // Keyword 2183 of a column field ("FORMAT.FIELD:"): the items of the named fields of the display file
    // replace the codes and items.
    void ReadReferencedItems(xfFieldModel& field);
    // The field's shown text read as blank-separated "name=value" (or "name:value") items: 1 when they
    // were taken (replacing the items with replace, else appended), 2 when the text has no separator or
    // its first name is longer than the field, 0 when a later name is.
    int SplitItemText(xfFieldModel& field, bool replace);
    // A node's new value of the code field passed to the rows below it: every following row whose tree
    // level lies deeper (numbers compared as numbers) gets it, marked changed; the first row that is not
    // deeper ends the walk.
    void PropagateGroupValue(xfSubfileRow& row, xfFieldModel& field, int rowIndex);

    // Saved settings, sorted by name.
    xfSflSetting* AddSflSetting(const std::wstring& company, const std::wstring& language,
                                const std::wstring& group, const std::wstring& user, const std::wstring& name,
                                const std::wstring& secondText, bool isDefault, int settingId);
    // Removes and deletes that very setting; anything else changes nothing.
    void RemoveSflSetting(const xfSflSetting* setting);

    // What the keywords left.
    [[nodiscard]] const std::vector<std::wstring>& GetSortFieldNames() const { return m_sortFieldNames; }
    [[nodiscard]] const std::vector<std::wstring>& GetGroupFieldNames() const { return m_groupFieldNames; }
    [[nodiscard]] int GetSortFieldCount() const { return static_cast<int>(m_sortFieldNames.size()); }
    [[nodiscard]] int GetGroupFieldCount() const { return static_cast<int>(m_groupFieldNames.size()); }
    // A sort led by one field, as a click on its heading asks: the field already first turns the order round;
    // any other field moves (or comes) to the front of the sort fields and the order is ascending.
    void PutSortFieldFirst(const std::wstring& name);
    [[nodiscard]] const std::wstring& GetTreeLevelFieldName() const { return m_treeLevelFieldName; }
    [[nodiscard]] const std::wstring& GetTreeStateFieldName() const { return m_treeStateFieldName; }
    [[nodiscard]] xfSubfileSummaryFields& GetSummaryDefinitions() { return m_summaries; }
    [[nodiscard]] xfColumnFunctionFields& GetColumnFunctionDefinitions() { return m_columnFunctions; }
    [[nodiscard]] const std::vector<std::wstring>& GetCodes() const { return m_codes; }
    [[nodiscard]] const std::vector<std::wstring>& GetItems() const { return m_items; }
    [[nodiscard]] const std::vector<std::wstring>& GetItemSources() const { return m_itemSources; }
    [[nodiscard]] const std::wstring& GetCodeFieldName() const { return m_codeFieldName; }
    [[nodiscard]] int GetInitialLevel() const { return m_initialLevel; }
    // The level the tree-shaped grid expands to now; the keywords set it with the initial level.
    [[nodiscard]] int GetShownLevel() const { return m_shownLevel; }
    void SetShownLevel(int level) { m_shownLevel = level; }
    [[nodiscard]] int GetTreeStateResetRequest() const { return m_treeStateReset; }
    void SetTreeStateResetRequest(int request) { m_treeStateReset = request; }
    [[nodiscard]] int GetPropagateToTreeMembers() const { return m_propagateToTree; }
    [[nodiscard]] int GetKeywordValue(int id) const;
    // Whether Left and Right walk the grid's input cells: keyword 2195's value when the host sent it, else
    // they do.
    [[nodiscard]] int GetArrowNavigation() const { return m_keyword2195Given ? m_keyword2195 : 1; }
    [[nodiscard]] int IsSettingsApplied() const { return m_settingsApplied; }
    void SetSettingsApplied(int applied) { m_settingsApplied = applied; }
    [[nodiscard]] int IsUserSettingActive() const { return m_userSettingActive; }
    void SetUserSettingActive(int active) { m_userSettingActive = active; }
    [[nodiscard]] int IsApplyingUserSetting() const { return m_applyingUserSetting; }
    void SetApplyingUserSetting(int applying) { m_applyingUserSetting = applying; }
    // The setting last applied: its value holds the last settings text.
    [[nodiscard]] const xfSflSetting& GetCurrentSetting() const { return m_currentSetting; }
    [[nodiscard]] int GetSettingChanged() const { return m_settingChanged; }
    [[nodiscard]] int GetCurrentRowIndex() const { return m_currentRowIndex; }
    void SetCurrentRowIndex(int index) { m_currentRowIndex = index; }
    // Which column model answers now: the flat one of the extended model (cells of the template row) or
    // the description's columns.
    [[nodiscard]] int IsFlatColumnModel() const { return m_flatColumns; }

    // Per-user grid settings ("za400GridSettings.ini" in the Settings folder of the display-file library,
    // one section per master format and subfile record). Without a master format there is no file.
    // Path and section from the master format's library and names; nothing changes without a master
    // format, a library that names a folder, or an XML folder. The folder is made when missing.
    void FormatSettingsPath();
    [[nodiscard]] const std::wstring& GetSettingsPath() const { return m_settingsPath; }
    [[nodiscard]] const std::wstring& GetSettingsSection() const { return m_settingsSection; }
    // The text emptied, then with a path and a section the key read into it (empty when missing): 1, else 0.
    int LoadFieldsOrder(std::wstring& text) const;
    int LoadHiddenFields(std::wstring& text) const;
    void SaveFieldsOrder(const std::wstring& text) const;
    void SaveHiddenFields(const std::wstring& text) const;
    // Without a file the defaults (100, 1, 1), the cached values left alone; otherwise the key read (a
    // missing one written back with its default), cached and answered.
    int GetZoomFactor();
    int GetEasyReading();
    int GetFlatColumnArrangement();
    // With a file the key is written. The value is cached in any case: the column model follows it even
    // for a subfile that has no settings file.
    void SetZoomFactor(int zoom);
    void SetEasyReading(int easyReading);
    void SetFlatColumnArrangement(int flat);
    // The key alone: the column model keeps the arrangement the grid shows until the form is loaded again.
    void SaveFlatColumnArrangement(int flat) const;
    [[nodiscard]] xfSubfileGridFacts& GetGridFacts() { return m_gridFacts; }
    // The saved column order turned into the visible column map (the description's columns).
    virtual void ApplyFieldsOrder();
    // The column's entry leaves the saved order and its name joins the hidden fields.
    void HideColumn(int column);
    // Path and section computed, then every column named in the hidden fields marked hidden.
    virtual void LoadGridSettings();
    // The column order the extended model produced last: every entry followed by ";".
    [[nodiscard]] const std::wstring& GetColumnOrder() const { return m_columnOrder; }
    void SetColumnOrder(std::wstring order) { m_columnOrder = std::move(order); }

protected:
    // The tree keyword's columns replace the sort and group fields.
    void ForgetSortAndGroupFieldNames() {
        m_sortFieldNames.clear();
        m_groupFieldNames.clear();
    }
    // An old saved order of bare names ("A;B;") becomes "A:W5;B:W3;" of the first column each names
    // (columns without a name dropped) and is saved; a text with widths, or empty, stays.
    void ConvertOldFieldsOrder(std::wstring& text, const std::vector<xfFieldModel*>& columns) const;
    // "name:Wwidth;" of every field that is shown and gets a cell (and, with skipKind47, is not of kind
    // 47), in order.
    [[nodiscard]] static std::wstring DefaultFieldsOrder(const std::vector<xfFieldModel*>& fields,
                                                         bool skipKind47);
    // Places a column in the map: with readTexts its code list or referenced items are read first; then
    // the first free entry among the first `count` whose name matches it gets its index (only entries with
    // ":" name a column when colonNeeded); otherwise the index is appended to the map and its name to the
    // entries.
    void PlaceColumn(xfFieldModel& field, int index, std::vector<std::wstring>& entries,
                     std::vector<int>& map, std::size_t count, bool readTexts, bool colonNeeded);
    // A stored flag: the default without a settings file, else the key read and cached.
    int ReadSettingsFlag(const wchar_t* key, int& cached);
    // Column i of the contained models, none outside.
    [[nodiscard]] xfFieldModel* GetDescribedColumn(int i) const;
    // The map and count for the visible entries given.
    void SetVisibleColumns(const std::vector<int>& visible);
    // A row to fill: one a refilled subfile left, reset, else a new one.
    [[nodiscard]] std::unique_ptr<xfSubfileRow> TakeSpareRow();
    // Empties the store; its rows, reset (their field models and cells deleted now), wait for the next
    // answer's rows, up to a bound (the others are deleted).
    void KeepRowsForReuse(xfSubfileRows& rows);
    // The model goes: rows emptied from now on are deleted, and so are the rows kept so far.
    void StopReusingRows() {
        m_reuseRows = false;
        m_spareRows.clear();
    }
    // The layout of rows copied from the template row, taken again when the template changed.
    [[nodiscard]] const std::shared_ptr<const xfSubfileRowLayout>& LayoutOf(const xfSubfileRow& templateRow);
    // The columns go: a layout taken from them must not be taken for new columns made in their place.
    void ForgetRowLayout() { m_rowLayout.reset(); }

private:
    void ReadSortFields(const std::wstring& value);
    void ReadGroupFields(const std::wstring& value);
    void ReadTreeFields(const std::wstring& value);
    void ReadSummaries(const std::wstring& value);
    void ReadColumnFunctions(const std::wstring& value);
    void SetLevels(int level);

    std::vector<std::wstring> m_codes;
    std::vector<std::wstring> m_items;
    std::vector<std::wstring> m_itemSources;
    std::vector<std::wstring> m_groupFieldNames;
    std::vector<std::wstring> m_sortFieldNames;
    std::wstring m_codeFieldName;
    std::wstring m_treeLevelFieldName;
    std::wstring m_treeStateFieldName;
    int m_itemRow = -1;
    int m_itemRowLimit = 28;
    int m_initialLevel = 0;
    int m_shownLevel = 0;
    int m_treeStateReset = 0;
    int m_flatColumns = 1;
    int m_keyword2178 = 1;
    int m_keyword2191 = 1;
    int m_keyword2192 = 0;
    int m_keyword2193 = 1;
    int m_keyword2195 = 0;
    bool m_keyword2195Given = false;
    int m_keyword2303 = 0;
    int m_settingsApplied = 0;
    int m_propagateToTree = 0;
    int m_userSettingActive = 0;
    int m_applyingUserSetting = 0;
    int m_settingChanged = 0;
    // One entry per visible column and -1 after the last: as long as the columns need.
    std::vector<int> m_visibleColumnMap{-1};
    int m_visibleColumnCount = 0;
    int m_currentRowIndex = -1;
    int m_zoomFactor = 100;
    int m_easyReading = 1;
    std::wstring m_settingsPath;
    std::wstring m_settingsSection;
    std::wstring m_columnOrder;
    xfSubfileSummaryFields m_summaries;
    xfColumnFunctionFields m_columnFunctions;
    xfSflSetting m_currentSetting{xfAttribute()};
    xfSubfileRows m_rows;
    xfSubfileGridFacts m_gridFacts;
    // Rows of an emptied subfile, reset, for the rows of the next answer.
    std::vector<std::unique_ptr<xfSubfileRow>> m_spareRows;
    bool m_reuseRows = true;
    std::shared_ptr<const xfSubfileRowLayout> m_rowLayout;
};
