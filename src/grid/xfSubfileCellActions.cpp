// The field services of the grid's current cell: properties and help properties of the cell's field, the
// popup calendar on the cell's date, the save dialog for the cell's object reference and the clipboard's
// text; the cell marks the drawing puts on cells, and the signer's host files.
#include "xfDrawingAndFormatting.h"
#include "xfFieldModel.h"
#include "xfFieldServices.h"
#include "xfFileHelpers.h"
#include "xfJobModel.h"
#include "xfKestrav400Session.h"
#include "xfMessageBox.h"
#include "xfObjectURL.h"
#include "xfPathConfinement.h"
#include "xfPopupCalendar.h"
#include "xfHelpPropertiesHook.h"
#include "xfPropertiesDlg.h"
#include "xfResourceString.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include "DateFunctions.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>

#include <cwctype>

namespace {

constexpr int kCmdClearCheck = 9083;
constexpr int kCmdAddSetting = 9218;
constexpr int kCmdProgramSettings = 9221;

// The hook lives in a function-local static, so it is built at its first use and can be set before
// any grid exists. One hook serves all grids of the process; it stays empty until
// SetHelpPropertiesHook fills it.
std::function<void(xfFieldModel&)>& HelpPropertiesHook() {
    static std::function<void(xfFieldModel&)> hook;
    return hook;
}

// The two kinds are the ones ShowCalculator accepts as well; here the data type is not looked at,
// so a character field can hold a date too.
bool IsCalendarKind(const xfFieldModel& rules) {
    const int kind = rules.GetComponentKind();
    return kind == 1 || kind == 45;
}

// A year part as the calendar takes it: 70 to 99 the last century, another two-digit text this one.
int CalendarYear(const std::wstring& text) {
    const int year = static_cast<int>(xfWtof(text));
    // The range test works on the number and must come before the length test, or "99" would
    // become 2099. So "99" gives 1999, "05" gives 2005 and "2024" passes unchanged; a single "5"
    // stays year 5.
    if (year >= 70 && year <= 99) {
        return 1900 + year;
    }
    if (text.size() == 2) {
        return 2000 + year;
    }
    return year;
}

// An empty text is not a number here, so a missing day, month or year makes DateOfParts give no
// date instead of reading it as zero.
bool AllDigits(std::wstring_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return std::iswdigit(c) != 0; });
}

// Returns a null date for parts that are not plain digits or are too long; the size limits also
// keep the numbers small before they are converted. A day that does not exist, such as 31 02 2024,
// passes these tests and is caught by QDate itself, which the caller sees through isValid.
QDate DateOfParts(const std::wstring& day, const std::wstring& month, const std::wstring& year) {
    if (!AllDigits(day) || !AllDigits(month) || !AllDigits(year) || day.size() > 2 || month.size() > 2 ||
        year.size() > 4) {
        return {};
    }
    return QDate(CalendarYear(year), static_cast<int>(xfWtof(month)), static_cast<int>(xfWtof(day)));
}

std::wstring TrimmedRight(std::wstring text) {
    const std::size_t last = text.find_last_not_of(L' ');
    // With "AB  " the last non-blank is at 1 and the text is cut from 2; a text of blanks alone
    // has none and is cut from 0, leaving it empty. Tabs and line ends are kept.
    text.erase(last == std::wstring::npos ? 0 : last + 1);
    return text;
}

} // namespace

// Replaces whatever hook was set; an empty function brings back the built-in help dialog of
// ShowHelpProperties.
void xfSubfileControl::SetHelpPropertiesHook(std::function<void(xfFieldModel& field)> hook) {
    HelpPropertiesHook() = std::move(hook);
}

// Turns the cell a command works on into its record, field index, column field (rules) and the
// record's own field (cell). The out values may be partly written when it returns false, so
// callers must test the result first. On true both pointers are set and the record is -1 for a
// heading, which callers needing a value have to exclude themselves.
bool xfSubfileControl::MapCurrentCell(int& record, int& fieldIndex, xfFieldModel*& rules,
                                      xfFieldModel*& cell) const {
    // While OnCellActionCommand runs, the cell of the context menu counts, which need not be the
    // current one.
    const auto [row, column] = m_menuCell ? std::pair{m_contextRow, m_contextColumn} : GetCurrentCell();
    if (m_subfile == nullptr || row < 0 || column < 0) {
        return false;
    }
    record = GetRecordIndex(row, column);
    fieldIndex = GetCellFieldIndex(row, column);
    // A heading (record -1) maps to its column's field.
    if (fieldIndex < 0 || record < -1 || record >= m_subfile->GetRowCount()) {
        return false;
    }
    rules = GetColumnFieldAt(fieldIndex);
    // A heading has no record copy of the field, so the column's field stands in for it.
    cell = record >= 0 ? GetCellField(row, column) : rules;
    return rules != nullptr && cell != nullptr;
}

// Finds the date the calendar opens on. A field with the date format attribute is split by its own
// format, one with a date code by the session's format, and the rest is read as day, month, year
// in fixed positions. Whatever gives no valid date ends in today.
QDate xfSubfileControl::CalendarStartDate(xfFieldModel& rules, const std::wstring& text, bool cellHasControl,
                                          const QDate& today) {
    QDate date;
    if (rules.FindAttribute(kKeywordDateFormat) != nullptr) {
        if (cellHasControl) {
            // The parts are split from a copy, so Validate below still judges the text as the cell
            // gave it; the parts count only when it returns 1.
            std::wstring composed = text;
            std::wstring day;
            std::wstring month;
            std::wstring year;
            rules.FormatDateParts(composed, day, month, year);
            if (rules.Validate(text, true) == 1) {
                date = DateOfParts(day, month, year);
            }
        }
    } else {
        const za400EnvironmentControl* environment = xfGetEnvironment();
        const bool sessionFormat = environment != nullptr && environment->GetSessionConfig().KVFMTD >= 0;
        const int code = rules.GetValueDateCode();
        std::wstring digits;
        // Splitting by code needs both a code on the field and a date format in the session
        // configuration; if either is absent the fixed order is used.
        if (code <= 0 || !sessionFormat) {
            rules.FormatPlainValue(digits, text);
            const int length = rules.GetLength();
            // A numeric date keeps its leading zeros: 010299 is stored as the number 10299.
            if (rules.GetDataType() == L'N' && AllDigits(digits) && static_cast<int>(digits.size()) < length) {
                // With length 6, "10299" has five digits and gets one zero, so "010299" is read as
                // day 01, month 02, year 99. The size test before this keeps the subtraction from
                // wrapping below zero.
                digits.insert(0, static_cast<std::size_t>(length) - digits.size(), L'0');
            }
            if (static_cast<int>(digits.size()) == length && (length == 6 || length == 8)) {
                // The year is all that follows the fourth digit: two digits for length 6, four for
                // length 8. Other lengths give no date.
                date = DateOfParts(digits.substr(0, 2), digits.substr(2, 2), digits.substr(4));
            }
        } else {
            digits = text;
            std::wstring day;
            std::wstring month;
            std::wstring year;
            xfSplitDateByFormat(digits, day, month, year, code, true);
            date = DateOfParts(day, month, year);
        }
    }
    return date.isValid() ? date : today;
}

QWidget* xfSubfileControl::GetOpenCalendar() const {
    // A calendar that still exists but is hidden counts as closed.
    return m_calendar != nullptr && m_calendar->isVisible() ? m_calendar.data() : nullptr;
}

// ---------------------------------------------------------------------------
// Properties

void xfSubfileControl::ShowProperties() {
    int record = -1;
    int fieldIndex = -1;
    xfFieldModel* rules = nullptr;
    xfFieldModel* cell = nullptr;
    if (!MapCurrentCell(record, fieldIndex, rules, cell)) {
        return;
    }
    // A record that does not display the field keeps its value to itself.
    int displayed = 1;
    // A heading has no row, so its field is treated as displayed.
    if (const xfSubfileRow* row = record >= 0 ? m_subfile->GetRow(record) : nullptr) {
        // The attribute itself is tested first: without that, a field that lacks it would count as
        // hidden whenever its condition is not in force.
        const bool hiddenWhile = rules->HasDisplayAttr(xfDisplayAttr::HiddenWhile) &&
                                 !xfConditionInForce(*rules, xfDisplayAttr::HiddenWhile, *row);
        if (xfConditionInForce(*rules, xfDisplayAttr::NonDisplay, *row) || hiddenWhile) {
            displayed = 0;
        }
    }
    xfPropertiesDlg dialog(this);
    dialog.SetField(cell);
    dialog.SetGridCell(displayed);
    dialog.SetFormatName(m_subfile->GetName());
    (void)dialog.DoModal();
}

void xfSubfileControl::ShowHelpProperties() {
    int record = -1;
    int fieldIndex = -1;
    xfFieldModel* rules = nullptr;
    xfFieldModel* cell = nullptr;
    if (!MapCurrentCell(record, fieldIndex, rules, cell)) {
        return;
    }
    // The hook takes the place of the dialog and receives the column's field, so a change it makes
    // concerns the column rather than one record.
    if (HelpPropertiesHook()) {
        HelpPropertiesHook()(*rules);
        return;
    }
    // The help entries of the column's field.
    xfHelpPropertiesRequest request;
    request.parent = this;
    request.model = rules;
    (void)xfOpenHelpProperties(request);
}

// ---------------------------------------------------------------------------
// Calendar

void xfSubfileControl::ShowCalendar() {
    int record = -1;
    int fieldIndex = -1;
    xfFieldModel* rules = nullptr;
    xfFieldModel* cell = nullptr;
    // A heading maps successfully but has no value to replace, so it is refused here.
    if (!MapCurrentCell(record, fieldIndex, rules, cell) || record < 0 || !IsCalendarKind(*rules) ||
        !isEnabled()) {
        return;
    }
    // An earlier calendar is closed before the target cell below is overwritten; otherwise its
    // answer could land in the new cell.
    if (m_calendar != nullptr) {
        m_calendar->close();
        m_calendar = nullptr;
    }
    const auto [row, column] = m_menuCell ? std::pair{m_contextRow, m_contextColumn} : GetCurrentCell();
    // The date chosen goes to this cell (the cell menu's cell, which the calendar's answer serves).
    m_contextRecord = record;
    // The target is stored because the menu flag is cleared when OnCellActionCommand returns,
    // while the calendar can still be open and answer later.
    m_contextField = fieldIndex;
    m_contextRow = row;
    m_contextColumn = column;
    const bool hasControl = ComposeCellStyle(row, column).control != 0;
    const QDate start = CalendarStartDate(*rules, GetCellText(row, column), hasControl, QDate::currentDate());
    // The grid can be destroyed while the calendar is open; the guarded pointer then reads as null
    // and the answer is dropped.
    const QPointer<xfSubfileControl> grid(this);
    xfPopupCalendar* calendar = xfPopupCalendar::Open(viewport(), start, [grid](const QDate& date, bool picked) {
        if (grid != nullptr) {
            (void)grid->OnCalendarDate(picked ? 1 : 0, date);
        }
    });
    if (calendar != nullptr) {
        // The cell's rectangle is in viewport coordinates, while the popup is placed on the
        // screen.
        calendar->move(viewport()->mapToGlobal(visualRect(IndexOfCell(row, column)).topLeft()));
    }
    m_calendar = calendar;
}

// ---------------------------------------------------------------------------
// Save as

int xfSubfileControl::SaveAs() {
    // Returns 0 when there is no record, no reference or no local copy, and otherwise the result
    // of SaveLocalCopyAs. Only the missing copy is reported to the user.
    int record = -1;
    int fieldIndex = -1;
    xfFieldModel* rules = nullptr;
    xfFieldModel* cell = nullptr;
    if (!MapCurrentCell(record, fieldIndex, rules, cell) || record < 0) {
        return 0;
    }
    std::wstring reference;
    // For a linked field the reference comes from the field it refers to, in the same record, and
    // not from the text shown in this cell.
    if (rules->FindAttribute(kKeywordLinkedField) != nullptr) {
        (void)rules->GetReferencedFieldValue(reference, record);
    } else {
        reference = cell->GetShownText();
    }
    // Trailing blanks would otherwise make a blank field look like a reference and lead to the
    // error message.
    reference = TrimmedRight(reference);
    if (reference.empty()) {
        return 0;
    }
    std::wstring local;
    int kind = 0;
    // Only the cache's own copy is saved: a reference that was not fetched is never taken for a file.
    if (!ResolveLocalCopy(reference, local, kind)) {
        xfTraceFormat(L"xfSubfileControl::SaveAs: no local copy of %s", reference);
        (void)xfStringMessageBox(57382, L"Impossibile salvare il file: link non valido.", xfMsgIcon::Information);
        return 0;
    }
    return SaveLocalCopyAs(xfToPath(local), reference);
}

// ---------------------------------------------------------------------------
// Paste

void xfSubfileControl::PasteValue() {
    // Cleared before the clipboard is looked at, so a paste without text does not leave the
    // previous one behind.
    m_pastedText.clear();
    QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (m_subfile == nullptr || data == nullptr || !data->hasText()) {
        return;
    }
    // The text is read for the selected cells; it changes none of them.
    std::wstring text = data->text().toStdWString();
    // The minimum means the text is only ever shortened: beyond kClipboardTextLimit the rest is
    // dropped without a message.
    text.resize(std::min(text.size(), kClipboardTextLimit));
    m_pastedText = std::move(text);
}

// ---------------------------------------------------------------------------
// Commands

int xfSubfileControl::OnCellActionCommand(int id) {
    // Raises m_menuCell for the length of the command, so MapCurrentCell works on the menu's cell.
    // The destructor lowers it on each return and on an exception; left raised, later keyboard
    // commands would act on the old menu cell.
    struct MenuCell {
        explicit MenuCell(bool& flag) : m_flag(flag) { m_flag = true; }
        ~MenuCell() { m_flag = false; }
        bool& m_flag;
    } menuCell(m_menuCell);
    // The result 1 means the id was recognised, not that the action did something: a cancelled or
    // refused save also gives 1.
    switch (id) {
    case kCmdCalendar:
        ShowCalendar();
        return 1;
    case kCmdProperties:
        ShowProperties();
        return 1;
    case kCmdPaste:
        PasteValue();
        return 1;
    case kCmdSaveAs:
        (void)SaveAs();
        return 1;
    case kCmdHelp:
        ShowHelpProperties();
        return 1;
    case kCmdClearCheck:
        OnClearAttachmentCheck();
        return 1;
    case kCmdAddSetting:
        OnAddGrouping();
        return 1;
    case kCmdProgramSettings:
        OnRestoreProgramSetting();
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Marks

void xfSubfileControl::DrawCellMark(QPainter& painter, const QRect& rect, int kind) {
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    if (drawing == nullptr) {
        return;
    }
    // The adjustments pull the right and bottom edges inwards: a cell 20 pixels wide leaves 17 for
    // the red mark. The green mark is placed by its top left corner alone. Other kinds draw
    // nothing.
    switch (kind) {
    case 1:
        drawing->DrawMarkRed(painter, rect.adjusted(0, 0, -3, 0), false);
        break;
    case 2:
        drawing->DrawMarkGreen(painter, rect.adjusted(0, 0, -3, -3).topLeft(), false);
        break;
    case 3:
        drawing->DrawMarkOrange(painter, rect.adjusted(0, 0, -3, -4), false);
        break;
    case 4:
        drawing->DrawMarkBlue(painter, rect.adjusted(0, 0, -3, -4), false);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Signer files

int xfSubfileControl::FetchSignerFiles(const std::filesystem::path& folder, std::wstring& certificate,
                                       std::wstring& key, std::wstring& prefix) {
    // The outputs are emptied first because the return value is 1 in all cases: an output still
    // empty afterwards is how the caller learns that a file is not there.
    certificate.clear();
    key.clear();
    prefix.clear();
    // The cast gives null both without a job and for a job of another type, and either way there
    // is no session to fetch from.
    auto* job = m_subfile != nullptr ? dynamic_cast<xfJobModel*>(m_subfile->GetJob()) : nullptr;
    xfKestrav400Session* session = job != nullptr ? job->GetSession() : nullptr;
    const za400EnvironmentControl* environment = xfGetEnvironment();
    if (session == nullptr || environment == nullptr) {
        return 1;
    }
    const xfSessionConfig& config = environment->GetSessionConfig();
    // Each host path is paired with the output it fills, so one file that is skipped or fails does
    // not stop the others.
    const std::pair<const std::wstring*, std::wstring*> files[] = {
        {&config.KVPFCE, &certificate}, {&config.KVPKPR, &key}, {&config.KVPPFX, &prefix}};
    for (const auto& [hostPath, out] : files) {
        // Only the part after the last slash names the local file: "/a/b/c.pem" gives "c.pem". A
        // path without a slash is skipped.
        const std::size_t slash = hostPath->rfind(L'/');
        if (hostPath->empty() || slash == std::wstring::npos) {
            continue;
        }
        // The file keeps the host's name inside the folder, never a path of its own.
        const std::wstring name = xfConfineName(hostPath->substr(slash + 1));
        if (name.empty()) {
            continue;
        }
        const std::filesystem::path local = folder / xfToPath(name);
        // Only a file that arrived is handed on.
        if (session->GetIfsObject(*hostPath, local, false, false, false) == 1) {
            *out = xfFromPath(local);
        } else {
            xfTraceFormat(L"FetchSignerFiles: %s did not arrive", *hostPath);
        }
    }
    return 1;
}
