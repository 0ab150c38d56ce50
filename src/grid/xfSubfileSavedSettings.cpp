// The user's saved settings of a subfile (kept on the host, listed by the subfile's menu), the widths the
// user drags the columns to, the check-box cells' toggling, and the clicks on the headings' corner, on the
// headings and on cells showing several pictures.
#include "FieldCommands.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfFiltersGrid.h"
#include "xfFormView.h"
#include "xfJobModel.h"
#include "xfKestrav400Request.h"
#include "xfKestrav400Session.h"
#include "xfSflSettingsBar.h"
#include "xfSplitterControl.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfSubfileSettingsState.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

#include <cmath>
#include <cwctype>
#include <fstream>
#include <optional>
#include <utility>

namespace {

// The position in the subfile's settings list is the identifier minus the first of its range, so
// 7003 applies the setting at index 3. Both ends belong to the range, which leaves room for
// indexes 0 to 100.
constexpr int kCmdApplySettingFirst = 7000;
constexpr int kCmdApplySettingLast = 7100;
// Editing has a range of its own over the same list: 7203 opens the setting that 7003 applies.
// Neither range may grow into the other, because OnSettingCommand tells the two actions apart by
// the range alone.
constexpr int kCmdEditSettingFirst = 7200;
constexpr int kCmdEditSettingLast = 7300;
// Identifiers below this one are the standard settings.
constexpr int kFirstCustomSetting = 5000;
// The host's answer to a settings request is a small document: anything larger is refused.
constexpr std::uintmax_t kSettingsAnswerLimit = 4U * 1024U * 1024U;
constexpr int kKindCheckBox = 5;
constexpr int kKindListCombo = 37;

// Cuts or fills with blanks to exactly ten characters, so "ORDERS" gets four blanks and a
// twelve-character name loses its last two. The request key is built of such parts and has no
// separators, so the fixed length is what keeps its pieces in place.
std::wstring Padded10(std::wstring_view text) {
    std::wstring padded(text.substr(0, 10));
    padded.resize(10, L' ');
    return padded;
}

// A missing subfile, a job of another type and a job without a session all come out as null, so
// the caller has one pointer to test.
xfKestrav400Session* SessionOf(xfSubfileModelEx* subfile) {
    auto* job = subfile != nullptr ? dynamic_cast<xfJobModel*>(subfile->GetJob()) : nullptr;
    return job != nullptr ? job->GetSession() : nullptr;
}

// The answer file's text, or nothing when it is missing, empty or too large.
std::optional<std::wstring> ReadAnswer(const std::filesystem::path& file) {
    std::error_code error;
    // With the error code a missing file is reported here instead of being thrown. The size is
    // checked before the buffer is allocated, so the limit also bounds the memory taken.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size == 0 || size > kSettingsAnswerLimit) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // Fewer bytes than the measured size make the read fail, and a partial answer is dropped
    // rather than converted.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        return std::nullopt;
    }
    return xfFromUtf8(bytes);
}

} // namespace

// The form's store keeps a saved setting in its own terms: the scope texts (company, language, group,
// user), the name and the setting text, the identifier and the keyword.
xfSflSettings xfStoredSflSetting(const xfSflSetting& setting) {
    xfSflSettings stored;
    // The four scope texts are kept by position only: company, language, group, user. The function
    // that turns a stored setting back reads them by the same indexes, so a change of order must
    // be made in both.
    stored.values = {setting.entry.xfc, setting.entry.xfl, setting.entry.xfg, setting.entry.xfu};
    stored.text1 = setting.name;
    stored.text2 = setting.value;
    stored.number1 = setting.entry.sequence;
    stored.number2 = setting.entry.keywordId;
    return stored;
}

// The way back from the form's store. A zero keyword identifier, a scope list that does not hold
// four texts, or an empty name yields nothing; LoadPendingSettings relies on this to pass over
// entries that are not saved settings.
std::optional<xfSflSetting> xfStoredSflSetting(const xfSflSettings& stored) {
    if (stored.number2 == 0 || stored.values.size() != 4 || stored.text1.empty()) {
        return std::nullopt;
    }
    // Name and setting text are joined again with "::", so "Mine" and "A1" give "Mine::A1". The
    // entry is filled completely before the setting is built from it.
    xfAttribute entry(stored.number2, stored.text1 + L"::" + stored.text2);
    entry.value = entry.valueText;
    entry.xfc = stored.values[0];
    entry.xfl = stored.values[1];
    entry.xfg = stored.values[2];
    entry.xfu = stored.values[3];
    entry.sequence = stored.number1;
    return xfSflSetting(entry);
}

namespace {

// Turns a menu position into a setting. A negative or too large index gives null, so an identifier
// whose setting is no longer in the list does nothing. The pointer leads into the model's own list
// and is not the caller's to delete.
const xfSflSetting* SettingAt(xfSubfileModelEx* subfile, int index) {
    if (subfile == nullptr || subfile->GetParentModel() == nullptr || index < 0) {
        return nullptr;
    }
    const xfSflSettingList& settings = subfile->GetSflSettings();
    if (static_cast<std::size_t>(index) >= settings.GetSize()) {
        return nullptr;
    }
    return settings.GetAt(static_cast<std::size_t>(index));
}

// Sees the clicks on the headings' corner, and the end of a drag of a heading's edge.
class xfGridClickHooks final : public QObject {
public:
    // The grid is the parent and so deletes this object with itself. The corner button is looked
    // up once, here, so the button must already exist when the hooks are installed.
    explicit xfGridClickHooks(xfSubfileControl& grid) : QObject(&grid), m_grid(grid) {
        for (QAbstractButton* corner : grid.findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            // The corner's own select-all gives way to the grid's.
            QObject::disconnect(corner, &QAbstractButton::clicked, &grid, nullptr);
            // The corner is reported as cell 0,0 with the keys held at that moment; the button's
            // centre stands in for the mouse position, which the signal does not carry.
            QObject::connect(corner, &QAbstractButton::clicked, this, [this, corner] {
                (void)m_grid.OnLButtonClickedRowCol(0, 0, QGuiApplication::keyboardModifiers(),
                                                    corner->mapToGlobal(corner->rect().center()));
            });
        }
        QHeaderView* heading = grid.horizontalHeader();
        heading->viewport()->installEventFilter(this);
        // The signal comes for every step of a drag and also for widths set by code. Only those
        // between a left press and its release are kept, each replacing the one before, so the
        // last width remains.
        QObject::connect(heading, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
            if (m_dragging) {
                m_resized = {section, size};
            }
        });
    }

protected:
    // Only watches: it returns false for every event, so the heading goes on to do its own sorting
    // out of presses, moves and releases.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragging = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            m_resized.reset();
        } else if (event->type() == QEvent::MouseButtonRelease && m_dragging) {
            // The flag falls before the grid is told, so widths the grid sets while handling the
            // end of the drag are not recorded as the user's. A press and release without a change
            // of width leaves nothing to report. Sections count from 0 and grid columns from 1,
            // hence the added one.
            m_dragging = false;
            if (const auto resized = std::exchange(m_resized, std::nullopt)) {
                (void)m_grid.OnTrackColWidthEnd(resized->first + 1, resized->second);
            }
        }
        return false;
    }

private:
    xfSubfileControl& m_grid;
    bool m_dragging = false;
    std::optional<std::pair<int, int>> m_resized;
};

} // namespace

QObject* xfSubfileControl::InstallClickHooks() {
    return new xfGridClickHooks(*this);
}

// ---------------------------------------------------------------------------
// Saved settings

void xfSubfileControl::LoadSettingsFromHost(const xfSflSetting* setting) {
    // The setting, the parent format and the session are all needed for the request; without any
    // of them the grid stays as it is.
    const xfFormatModel* owner = m_subfile != nullptr ? m_subfile->GetParentModel() : nullptr;
    xfKestrav400Session* session = SessionOf(m_subfile);
    if (setting == nullptr || owner == nullptr || session == nullptr) {
        return;
    }
    std::wstring name = m_subfile->GetName();
    // Only a leading "KV" is taken off: "KVSFL01" is asked for as "SFL01".
    if (name.starts_with(L"KV")) {
        name.erase(0, 2);
    }
    const xfFormatHeader& header = xfScreenHeader(*owner);
    xfDefaultsRequestValues values;
    values.library = header.displayFileLibrary;
    values.user = setting->entry.xfu;
    values.company = setting->entry.xfc;
    values.groupId = setting->entry.xfg;
    values.languageId = setting->entry.xfl;
    // Ten characters of display file name, ten of subfile name, then the setting's own text, which
    // therefore begins at offset 20 whatever the length of the names.
    values.key = Padded10(header.displayFileName) + Padded10(name) + setting->value;
    values.standard = setting->entry.sequence < kFirstCustomSetting;
    values.characterData = true;
    const std::filesystem::path file = xfGetTempFileName(L"@KV");
    if (file.empty()) {
        return;
    }
    // The session puts the answer in the file and returns its size; zero or less counts as no
    // answer. The text is read into memory before the file is deleted, and the deletion happens on
    // success and failure alike.
    const long size = session->GetDefault(values, file);
    const std::optional<std::wstring> answer = size > 0 ? ReadAnswer(file) : std::nullopt;
    (void)xfDeleteFile(file);
    if (!answer) {
        xfTraceFormat(L"xfSubfileControl::LoadSettingsFromHost: no settings for %s", setting->name);
        return;
    }
    ApplyEncodedSettings(*answer);
}

void xfSubfileControl::OnApplySetting(int id) {
    const xfSflSetting* setting = SettingAt(m_subfile, id - kCmdApplySettingFirst);
    if (setting == nullptr || setting->name.empty()) {
        return;
    }
    // The form keeps its own copy: the model's list changes with every description the host sends.
    const xfSflSettings kept = xfStoredSflSetting(*setting);
    LoadSettingsFromHost(setting);
    xfFormView* form = FindOutermostView();
    xfSflKey key;
    // Stored under the subfile's key, the setting is found again by LoadPendingSettings, which
    // then asks the host for it afresh.
    if (form != nullptr && xfMakeSflKey(m_subfile, key)) {
        form->StoreSflSettings(key, kept);
    }
}

void xfSubfileControl::OnEditSetting(int id) {
    const xfSflSetting* setting = SettingAt(m_subfile, id - kCmdEditSettingFirst);
    if (setting == nullptr || setting->name.empty()) {
        return;
    }
    // The grid's place on the screen is taken before the settings are applied and the bar is
    // filled, so the bar is placed by where the grid stood when the command was given. Unlike
    // applying, editing does not put the setting in the form's store.
    const QRect screenRect(mapToGlobal(QPoint(0, 0)), size());
    LoadSettingsFromHost(setting);
    FillSettingsBar();
    if (xfSflSettingsBar* bar = xfGetSflSettingsBar()) {
        bar->ShowBeside(*this, screenRect, setting);
    }
}

// Returns 1 for an identifier in either range, even if no setting stands at that index, and 0 for
// others, such as 7150, which are left to the caller.
int xfSubfileControl::OnSettingCommand(int id) {
    if (id >= kCmdApplySettingFirst && id <= kCmdApplySettingLast) {
        OnApplySetting(id);
        return 1;
    }
    if (id >= kCmdEditSettingFirst && id <= kCmdEditSettingLast) {
        OnEditSetting(id);
        return 1;
    }
    return 0;
}

int xfSubfileControl::ChooseDefaultSetting(const std::vector<std::pair<bool, int>>& marks) {
    int chosen = -1;
    int best = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // The highest number among the marked entries wins, and on a tie the later one: {true,0},
        // {false,9}, {true,0} gives 2. Since the best starts at 0, a negative number is not
        // chosen; with nothing marked the result is -1.
        if (marks[i].first && marks[i].second >= best) {
            best = marks[i].second;
            chosen = static_cast<int>(i);
        }
    }
    return chosen;
}

void xfSubfileControl::LoadDefaultSettings() {
    if (m_subfile == nullptr) {
        return;
    }
    const xfSflSettingList& settings = m_subfile->GetSflSettings();
    std::vector<std::pair<bool, int>> marks;
    for (std::size_t i = 0; i < settings.GetSize(); ++i) {
        const xfSflSetting* setting = settings.GetAt(i);
        // Each entry gets the same number 0, so the last setting of the default kind in the list
        // is the one loaded.
        marks.emplace_back(setting != nullptr && setting->entry.keywordId == kSflSettingDefaultKind, 0);
    }
    const int chosen = ChooseDefaultSetting(marks);
    const xfSflSetting* setting = chosen >= 0 ? settings.GetAt(static_cast<std::size_t>(chosen)) : nullptr;
    if (setting == nullptr) {
        return;
    }
    LoadSettingsFromHost(setting);
    xfFormView* form = FindOutermostView();
    xfSflKey key;
    if (form != nullptr && xfMakeSflKey(m_subfile, key)) {
        // The subfile's stored filter goes.
        form->RemoveSflFilter(key);
    }
}

void xfSubfileControl::LoadPendingSettings() {
    if (m_subfile == nullptr || m_settingLoading) {
        return;
    }
    const za400EnvironmentControl* environment = xfGetEnvironment();
    xfFormView* form = FindOutermostView();
    // Leaving here keeps the pending mark, so a later call can still load the setting once the
    // conditions hold.
    if (form == nullptr || environment == nullptr || environment->GetSessionConfig().KVABGR == 0 ||
        xfIsSflSettingsPending(*m_subfile) == 0 || xfHasOtherSflSettings(*m_subfile) != 0) {
        return;
    }
    // Guards against a second entry while the request to the host is running.
    m_settingLoading = true;
    // The exchange under way shows the setting: applying it does not reload the grid by itself.
    const bool noRefresh = std::exchange(m_noRefreshAfterSettings, true);
    xfSflKey key;
    const xfSflSettings* stored = xfMakeSflKey(m_subfile, key) ? form->FindSflSettings(key) : nullptr;
    if (stored != nullptr) {
        // The program's own setting kept by the form is no saved setting: nothing is loaded for it.
        if (const std::optional<xfSflSetting> setting = xfStoredSflSetting(*stored)) {
            LoadSettingsFromHost(&*setting);
        }
    } else {
        LoadDefaultSettings();
    }
    // The former value is put back rather than false, as the flag may have been set before this
    // call. The pending mark goes last, whether or not a setting was found, so one mark leads to
    // one attempt.
    m_noRefreshAfterSettings = noRefresh;
    m_settingLoading = false;
    xfSetSflSettingsPending(*m_subfile, 0);
}

// ---------------------------------------------------------------------------
// Check boxes

int xfChangeIndicatorOf(const xfFieldModel& field) {
    const xfAttribute* entry = field.FindAttribute(kKeywordChangeIndicator);
    if (entry == nullptr) {
        return 0;
    }
    const std::wstring value = !entry->value.empty() ? entry->value : entry->valueText;
    const std::size_t start = value.find_first_not_of(L' ');
    // Two digits are needed right after any leading blanks: " 07 text" gives 7, while "7" alone
    // gives 0. "00" also ends as 0, which callers read as no indicator.
    if (start == std::wstring::npos || value.size() < start + 2 || std::iswdigit(value[start]) == 0 ||
        std::iswdigit(value[start + 1]) == 0) {
        return 0;
    }
    const int n = (value[start] - L'0') * 10 + (value[start + 1] - L'0');
    return n >= 1 && n <= 99 ? n : 0;
}

void xfSubfileControl::OnClickedButtonRowCol(int row, int column) {
    if (m_subfile == nullptr) {
        return;
    }
    const int record = GetRecordIndex(row, column);
    const int fieldIndex = GetCellFieldIndex(row, column);
    // The current row and the context cell are set before the checks, so they follow the click
    // even when nothing is toggled. Record -1 passes the range test below but has no row, and
    // stops at the null check.
    m_subfile->SetCurrentRowIndex(record);
    m_contextRecord = record;
    m_contextField = fieldIndex;
    if (fieldIndex < 0 || record < -1 || record >= m_subfile->GetRowCount()) {
        return;
    }
    xfFieldModel* cell = GetCellField(row, column);
    xfFieldModel* columnField = GetColumnFieldAt(fieldIndex);
    xfSubfileRow* subfileRow = record >= 0 ? m_subfile->GetRow(record) : nullptr;
    if (cell == nullptr || subfileRow == nullptr) {
        return;
    }
    // The column's field carries the keywords; the record's copy its value.
    xfFieldModel& keywords = columnField != nullptr ? *columnField : *cell;
    if (const int indicator = xfChangeIndicatorOf(keywords); indicator != 0) {
        if (!subfileRow->GetIndicators().IsOn(indicator)) {
            subfileRow->GetIndicators().SetIndicator(indicator, true);
        }
    }
    const std::vector<std::wstring>& values = keywords.GetValueList();
    const std::wstring on = !values.empty() ? values[0] : L" ";
    const std::wstring off = values.size() > 1 && !values[1].empty() ? values[1] : L" ";
    // With the values "Y" and "N", a cell showing "Y" becomes "N" and anything else becomes "Y". A
    // missing or empty second value means a blank for off.
    const std::wstring value = cell->GetShownText() != on ? on : off;
    subfileRow->SetFieldValue(cell, value, true);
    viewport()->update();
    // Only switching on can press Enter, not switching off. The test uses the row's indicators
    // after the change indicator was set above, so a condition on that indicator already sees it.
    if (value == on && keywords.GetComponentKind() == kKindCheckBox &&
        keywords.IsAutoEnterReady(&subfileRow->GetIndicators()) != 0) {
        (void)PressEnter();
    }
}

// ---------------------------------------------------------------------------
// Clicks

bool xfSubfileControl::OnLButtonClickedRowCol(int row, int column, Qt::KeyboardModifiers flags,
                                              const QPoint& point) {
    const int first = GetFirstDataRow();
    if (row < first && column == 0) {
        if (m_attachmentsChecked) {
            if (selectionModel() != nullptr) {
                selectionModel()->clearSelection();
            }
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // A copy is passed because the check is handed its arguments from the very member that
            // describes the last check, which must not change under it.
            const AttachmentCheck check = m_attachmentCheck;
            (void)CheckAttachmentsAllRows(check.keys, check.fields, check.commandId);
            QApplication::restoreOverrideCursor();
            return true;
        }
        // The corner alternates between selecting everything and clearing, by its own flag and not
        // by what is selected now.
        m_selectAll = !m_selectAll;
        if (m_selectAll) {
            selectAll();
        } else if (selectionModel() != nullptr) {
            selectionModel()->clearSelection();
        }
        viewport()->update();
        return false;
    }
    if (row < first) {
        if ((flags & Qt::AltModifier) != 0 && column > 0) {
            SortByColumn(column);
        }
        return false;
    }
    if (m_subfile == nullptr) {
        return false;
    }
    const int record = GetRecordIndex(row, column);
    if (record >= 0) {
        m_clickedRecord = record + 1;
        // Both numbers count from 1: record 0 is kept as 1. A top row without a record gives a
        // negative index, which is raised to 0 and so also kept as 1.
        m_clickedTopRecord = std::max(GetRecordIndex(GetTopRow(), 1), 0) + 1;
    }
    const int fieldIndex = GetCellFieldIndex(row, column);
    xfFieldModel* rules = GetColumnFieldAt(fieldIndex);
    xfFieldModel* cell = GetCellField(row, column);
    if (record < -1 || record >= m_subfile->GetRowCount() || fieldIndex < 0 || rules == nullptr ||
        cell == nullptr || rules->GetComponentKind() != 35) {
        return false;
    }
    // A cell showing several pictures: "#" and no "B" after it.
    const std::wstring text = cell->GetShownText();
    // "#12" goes on to the picture click; "#" alone, "#B1" and "#b1" do not.
    if (text.size() < 2 || text[0] != L'#' || text[1] == L'B' || text[1] == L'b') {
        return false;
    }
    (void)OnImagePartClick(text, row, column, viewport()->mapFromGlobal(point), *cell);
    return false;
}

// ---------------------------------------------------------------------------
// Column widths

int xfColumnCharsOfWidth(const xfFieldModel& field, int pixels, int charWidth) {
    if (charWidth <= 0) {
        // Zero tells the caller that no width could be worked out, and the stored layout is then
        // left alone. Every other path gives at least 1.
        return 0;
    }
    if (field.GetComponentKind() == kKindListCombo && !field.GetValueList().empty()) {
        // Part of a list column's width is not counted as text. With characters of 8 pixels this
        // takes off 21, so 101 pixels leave 80, or 10 characters; a remainder smaller than a
        // character is dropped by the division.
        pixels -= 3 * charWidth - 3;
    }
    int chars = pixels / charWidth;
    if (chars == 1 && field.GetDataType() == L'N') {
        chars = 2;
    }
    return std::max(chars, 1);
}

// Entries are separated by ";" and may carry a part after ":". For "A1:W10;B2;C3:W20" with name
// "B2" and 12 characters the result is "A1:W10;B2:W12;C3:W20;". Whatever followed the colon of the
// matching entry is replaced whole, empty entries are dropped, and each entry written ends with
// ";".
std::wstring xfRewriteColumnWidth(std::wstring_view layout, std::wstring_view name, int chars) {
    std::wstring text;
    std::size_t start = 0;
    while (start < layout.size()) {
        std::size_t end = layout.find(L';', start);
        if (end == std::wstring_view::npos) {
            end = layout.size();
        }
        const std::wstring_view entry = layout.substr(start, end - start);
        // After the last entry this lies past the end of the text, which ends the loop.
        start = end + 1;
        if (entry.empty()) {
            continue;
        }
        const std::size_t colon = entry.find(L':');
        const std::wstring_view entryName = entry.substr(0, colon);
        if (entryName == name && chars > 0) {
            text.append(entryName);
            text += L":W" + std::to_wstring(chars);
        } else {
            // Every other entry as it was written, whatever it holds.
            text.append(entry);
        }
        text += L';';
    }
    return text;
}

int xfSubfileControl::OnTrackColWidthEnd(int column, int width) {
    xfTrace(L"OnTrackColWidthEnd");
    const int fieldIndex = column > 0 ? GetCellFieldIndex(1, column) : -1;
    xfFieldModel* field = fieldIndex >= 0 ? GetColumnFieldAt(fieldIndex) : nullptr;
    if (field == nullptr || m_subfile == nullptr) {
        xfTrace(L"OnTrackColWidthEnd - End");
        return 1;
    }
    // The grid lays its columns out again with the new width from now on.
    if (const auto index = static_cast<std::size_t>(column - 1); index < m_columnWidths.size() && m_zoom > 0) {
        // Widths are kept as at 100 percent zoom: 90 pixels dragged at zoom 120 are stored as 75.
        // The floor of 1 keeps a column from being stored with no width.
        m_columnWidths[index] = std::max(1, static_cast<int>(std::lround(width * 100.0 / m_zoom)));
    }
    std::wstring layout;
    (void)m_subfile->LoadFieldsOrder(layout);
    const int chars = xfColumnCharsOfWidth(*field, width, m_charWidth);
    if (!layout.empty() && chars > 0) {
        const std::wstring text = xfRewriteColumnWidth(layout, field->GetName(), chars);
        // The saved order, the model's column order and the grid's own layout text get the same
        // string, so they must be changed together.
        m_subfile->SaveFieldsOrder(text);
        m_subfile->SetColumnOrder(text);
        m_layoutText = text;
    }
    if (auto* splitter = dynamic_cast<xfSplitterControl*>(parentWidget())) {
        // The first visible column is passed counting from 1; when there is no column at the left
        // edge, columnAt gives -1 and column 1 is passed.
        splitter->ForwardToFirstPane(std::max(columnAt(0), 0) + 1, 0);
    }
    BuildGroupHeaders();
    xfTrace(L"OnTrackColWidthEnd - End");
    return 1;
}
