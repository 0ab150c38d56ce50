// The format controller's subfile rolls: the roll keys, the grid's page moves, the ROLLNEXT requests and
// the full load and preload of the subfiles an answer shows.
#include "xfFormatController.h"

#include "xfSubfileGridView.h"
#include "xfFormatViewport.h"
#include "xfJobModel.h"
#include "xfKestrav400Response.h"
#include "xfSubfileModel.h"
#include "xfSubfileRows.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfWaitCursor.h"
#include "xfXml.h"

#include <QApplication>

#include <algorithm>
#include <climits>
#include <cwchar>

namespace {

constexpr int kStatusPageDown = 1122;
constexpr int kStatusPageUp = 1123;
// The same numbers as the two status constants, padded to five digits, because this is the text
// xfParseRollKeyword searches for in the roll keyword's value. Change a status and its code
// together.
constexpr std::wstring_view kCodePageDown = L"01122";
constexpr std::wstring_view kCodePageUp = L"01123";
constexpr int kVirtualKeyPageUp = 33;
constexpr int kVirtualKeyPageDown = 34;
constexpr int kIndicatorLast = 99;

// Turns one indicator on in the format, so 7 is applied as "I07=1". Numbers outside 1 to 99 are
// ignored, which lets callers pass the 0 that the parsers below return for "no indicator".
void SwitchOn(xfFormatModel& format, int indicator) {
    if (indicator < 1 || indicator > kIndicatorLast) {
        return;
    }
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"I%02d=1", indicator);
    format.ApplyIndicatorAssignment(text);
    // Marked, so that the request carries it even where the answer had it off.
    format.MarkIndicator(indicator, true);
}

// The subfile record a control record controls, among the formats of its outermost format.
xfFormatModel* SubfileOf(xfFormatModel& control) {
    // Only one level is climbed, so a control record without a parent is searched as its own
    // outermost format. The result is null when no subfile names this control.
    xfFormatModel* outer = control.GetParentModel() != nullptr ? control.GetParentModel() : &control;
    for (const auto& model : outer->GetContainedModels()) {
        auto* subfile = dynamic_cast<xfSubfileModel*>(model.get());
        if (subfile != nullptr && subfile->GetControlFormat() == &control) {
            return subfile;
        }
    }
    return nullptr;
}

xfFormatModel& OutermostOf(xfFormatModel& format) {
    xfFormatModel* parent = format.GetParentModel();
    return parent != nullptr ? *parent : format;
}

// The record the last answer named (the current record).
xfFormatModel* CurrentRecordOf(xfFormatModel& outer) {
    return outer.FindFormat(outer.GetHeader().masterFormatName);
}

// Reads exactly two leading digits and ignores what follows: "05" gives 5, while "7" or "A1" gives
// 0, which callers take as no indicator.
int IndicatorDigits(std::wstring_view text) {
    if (text.size() < 2 || text[0] < L'0' || text[0] > L'9' || text[1] < L'0' || text[1] > L'9') {
        return 0;
    }
    return (text[0] - L'0') * 10 + (text[1] - L'0');
}

} // namespace

// Finds the indicator tied to a roll direction. Both "I25" and "25" give 25; a missing entry or an
// unreadable value gives 0.
int xfRollIndicatorOf(const xfFormatModel& format, bool rollUp) {
    const xfAttribute* entry = format.FindAttribute(rollUp ? kKeyIdRollUp : kKeyIdRollDown);
    if (entry == nullptr) {
        return 0;
    }
    const std::wstring value = entry->SplitValue().value;
    std::wstring_view digits = value;
    if (digits.starts_with(L'I')) {
        digits.remove_prefix(1);
    }
    return IndicatorDigits(digits);
}

xfRollKeyword xfParseRollKeyword(std::wstring_view value, std::wstring_view code) {
    xfRollKeyword result;
    const std::size_t at = value.find(code);
    if (at == std::wstring_view::npos) {
        return result;
    }
    result.found = true;
    const std::size_t letter = value.find(L'I', at + code.size());
    if (letter != std::wstring_view::npos) {
        result.indicator = IndicatorDigits(value.substr(letter + 1));
    }
    return result;
}

// Reads the leading digits of a keyword's value and stops at the first other character, so "0015
// X" gives 15. A missing keyword and a value that starts with no digit both give 0.
int xfKeywordNumber(const xfFormatModel& format, int keywordId) {
    const xfAttribute* entry = format.FindAttribute(keywordId);
    if (entry == nullptr) {
        return 0;
    }
    const std::wstring value = entry->SplitValue().value;
    // Wider than int, so that the largest clamped value times ten plus a digit still fits before
    // it is cut again.
    long long number = 0;
    for (const wchar_t c : value) {
        if (c < L'0' || c > L'9') {
            break;
        }
        // Host numbers are cut at the largest int rather than overflowing.
        number = std::min<long long>(number * 10 + (c - L'0'), INT_MAX);
    }
    return static_cast<int>(number);
}

// Walks nested viewports with an explicit stack instead of recursion. Null means the subfile has
// no grid on display, and callers use that to decide whether it can be scrolled or preloaded.
xfSubfileGridView* xfFormatController::FindSubfileControl(xfFormatModel& subfile) {
    // The grid is a component of the view tree whose model is the subfile record.
    std::vector<xfFormatViewport*> views{&GetView()};
    while (!views.empty()) {
        xfFormatViewport* view = views.back();
        views.pop_back();
        for (const auto& component : view->GetComponents()) {
            if (component->GetModel() == &subfile) {
                if (auto* grid = dynamic_cast<xfSubfileGridView*>(component.get())) {
                    return grid;
                }
            }
            if (auto* nested = dynamic_cast<xfFormatViewport*>(component.get())) {
                views.push_back(nested);
            }
        }
    }
    return nullptr;
}

// Sends one roll for the subfile and decodes the answer into the formats. It returns 0 only when
// there is no session or job; 1 does not prove that anything was sent or loaded. Callers that need
// to know compare the subfile's lastRecordSent before and after.
int xfFormatController::SendRoll(xfFormatModel& subfile, std::wstring_view action) {
    xfFormatModel& outer = OutermostOf(subfile);
    xfJobModel* job = GetJobModel();
    if (outer.GetSession() == nullptr || job == nullptr) {
        return 0;
    }
    xfWaitCursor wait;
    xfFormatModel* current = CurrentRecordOf(outer);
    xfFormatRequestValues& values = job->GetRequest().GetFormatValues();
    // Two positions are in play: the outermost format's, which takes on the subfile's values
    // before the request, and the subfile's own, which callers read afterwards. Both are
    // references, so changes show at once.
    xfSubfilePosition& position = outer.GetSubfilePosition();
    xfSubfilePosition& rolled = subfile.GetSubfilePosition();
    values.roll = subfile.GetName();
    position.rollTop = rolled.rollTop;
    position.topRrn = rolled.topRrn;
    position.lastRrn = rolled.lastRrn;
    position.lastRecordSent = rolled.lastRecordSent;
    position.lastRecord = rolled.lastRecord;
    values.rollUpIndicator = 0;
    const int rollUp = current != nullptr ? xfRollIndicatorOf(*current, true) : 0;
    const int rollDown = current != nullptr ? xfRollIndicatorOf(*current, false) : 0;
    std::wstring send;
    if (action == L"ROLLNEXT") {
        // With indicators for both directions, the roll goes as an ordinary request with the
        // roll-up indicator on. Input is validated and exchanged first, and if either step returns
        // 0 nothing is sent.
        if (rollUp != 0 && rollDown != 0) {
            SwitchOn(*current, rollUp);
            if (GetView().ValidateInput() != 0 && GetView().DoDataExchange(1) != 0) {
                send = L"PROCEED";
            }
        } else if (rolled.lastRecordSent < rolled.lastRecord) {
            // Records are still waiting on the host, for example 20 sent of 50, so no indicator is
            // needed to fetch them.
            send = L"ROLLNEXT";
        } else if (rollUp != 0) {
            // Everything known has been sent, so the roll-up indicator asks for more. Both counts
            // are capped, since the outer position was copied before this point: 24 sent with a
            // last record of 20 becomes 20 in each.
            rolled.lastRecordSent = std::min(rolled.lastRecordSent, rolled.lastRecord);
            position.lastRecordSent = std::min(position.lastRecordSent, position.lastRecord);
            SwitchOn(*current, rollUp);
            values.rollUpIndicator = rollUp;
            send = L"ROLLNEXT";
        }
    } else if (action == L"ROLLPREV" && rollDown != 0) {
        // The host knows no ROLLPREV: the roll-down indicator goes with an ordinary request.
        SwitchOn(*current, rollDown);
        send = L"PROCEED";
    }
    if (!send.empty()) {
        xfKestrav400Response response;
        // The answer is decoded here only if it names the display file already shown; otherwise
        // the formats keep their present data.
        if (SendRequest(&outer, response, send) != 0 &&
            response.GetDisplayFileName() == outer.GetHeader().displayFileName) {
            outer.SetData(response);
            for (xmlNodePtr element =
                     response.GetFormatsNode() != nullptr ? response.GetFormatsNode()->children : nullptr;
                 element != nullptr; element = element->next) {
                if (element->type != XML_ELEMENT_NODE) {
                    continue;
                }
                // The "O" attribute, where present, takes precedence over the element's own name
                // when looking up the format.
                const std::optional<std::wstring> alias = xfXmlGetPropW(element, "O");
                const std::wstring name =
                    alias ? *alias : xfFromUtf8(reinterpret_cast<const char*>(element->name));
                xfFormatModel* format = outer.FindFormat(name);
                if (format == nullptr) {
                    continue;
                }
                // Group rows go before decoding, so the answer's records are not decoded into a
                // row set that still holds them.
                if (auto* rows = dynamic_cast<xfSubfileModel*>(format)) {
                    rows->GetAllRows().RemoveGroupRows();
                }
                response.DecodeFormatElement(element, format);
            }
            GetView().DoDataExchange(0);
        }
    }
    // The roll name must not linger in the job's shared request values, or a later ordinary
    // request would still find it there. The subfile's own position is not reset here.
    values.roll.clear();
    position.topRrn = 1;
    position.rollTop = 1;
    return 1;
}

void xfFormatController::CancelGridTips() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    xfFormatModel& outer = OutermostOf(*format);
    for (const std::wstring& name : outer.GetActiveFormats()) {
        xfFormatModel* active = outer.FindFormat(name);
        if (active != nullptr && active->GetRecordType() == kRecordTypeSubfile) {
            if (xfSubfileGridView* grid = FindSubfileControl(*active)) {
                grid->CancelPendingTips();
            }
        }
    }
}

// Rolls each displayed subfile named in the answer until enough records are loaded. It depends on
// SendRoll advancing lastRecordSent, and reads the position afresh on every pass.
void xfFormatController::LoadSubfiles(xfKestrav400Response& response) {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    xfFormatModel& outer = OutermostOf(*format);
    const std::vector<std::wstring> names = response.GetFormatNames();
    for (const std::wstring& name : names) {
        auto* subfile = dynamic_cast<xfSubfileModel*>(outer.FindFormat(name));
        if (subfile == nullptr || subfile->GetRecordType() != kRecordTypeSubfile ||
            FindSubfileControl(*subfile) == nullptr) {
            continue;
        }
        // A grouped subfile in grouping mode 0 is loaded to its last record whatever its preload
        // limit; for others a limit of zero or less means no preload.
        const bool grouped =
            subfile->GetGroupFieldCount() > 0 && subfile->GetAllRows().GetGroupingMode() == 0;
        const int limit = grouped ? INT_MAX : subfile->GetKeywordValue(kKeywordPreloadLimit);
        if (limit <= 0) {
            continue;
        }
        for (int rolls = 0;; ++rolls) {
            const int loaded = subfile->GetSubfilePosition().lastRecordSent;
            // The limit is a threshold, not an exact count: with a limit of 50 and 20 records per
            // roll, loading goes 20, 40, 60 and then stops.
            if (loaded >= subfile->GetSubfilePosition().lastRecord || loaded >= limit) {
                break;
            }
            if (rolls >= kMaxSubfileRolls) {
                xfTraceFormat(L"LoadSubfiles() - %s: %d rolls, the rest stays on the host", name, rolls);
                break;
            }
            // A roll that fails or loads nothing new would be sent again and again.
            if (SendRoll(*subfile, L"ROLLNEXT") == 0 ||
                subfile->GetSubfilePosition().lastRecordSent <= loaded) {
                xfTraceFormat(L"LoadSubfiles() - %s: the roll loaded nothing more", name);
                break;
            }
        }
        GetView().UpdateState();
    }
}

// ---------------------------------------------------------------------------
// Roll keys

int xfFormatController::OnPageDown() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr || format->GetRecordType() == kRecordTypeSubfile) {
        return 0;
    }
    return OnRollKey(true);
}

int xfFormatController::OnPageUp() {
    return GetFormat() != nullptr ? OnRollKey(false) : 0;
}

// Decides what a page key does: submit with an indicator, scroll the grid, or submit on the
// strength of the roll keyword alone. Returns 0 if none applies. GetFormat() must not be null,
// which both callers check.
int xfFormatController::OnRollKey(bool pageDown) {
    xfFormatModel& outer = OutermostOf(*GetFormat());
    xfFormatModel* current = CurrentRecordOf(outer);
    if (current == nullptr) {
        return 0;
    }
    // For a control record the roll keyword is looked up on its subfile. If the keyword is there,
    // the subfile stays the target, so the grid branch below, which needs a control record, is not
    // taken; without it the target falls back to the current record.
    xfFormatModel* target = current;
    if (current->GetRecordType() == kRecordTypeSubfileControl) {
        if (xfFormatModel* subfile = SubfileOf(*current)) {
            target = subfile;
        }
    }
    bool rolledByKeyword = false;
    if (const xfAttribute* entry = target->FindAttribute(kKeywordRollKeys)) {
        const xfRollKeyword roll =
            xfParseRollKeyword(entry->SplitValue().value, pageDown ? kCodePageDown : kCodePageUp);
        if (roll.found) {
            if (xfJobModel* job = GetJobModel()) {
                xfFormatRequestValues& values = job->GetRequest().GetFormatValues();
                values.status = pageDown ? kStatusPageDown : kStatusPageUp;
                values.statusIndicator = roll.indicator;
            }
            // The indicator may be 0 here; the status still goes into the request and SwitchOn
            // does nothing.
            SwitchOn(*target, roll.indicator);
            rolledByKeyword = true;
        }
    } else {
        target = current;
    }
    const int indicator = xfRollIndicatorOf(*target, pageDown);
    // Control records are held back from this early submit so that their grid gets the first
    // chance to scroll.
    if (target->GetRecordType() != kRecordTypeSubfileControl && indicator != 0) {
        SwitchOn(*target, indicator);
        Submit(kKeyIdNone, 0, 0);
        return 1;
    }
    if (target->GetRecordType() == kRecordTypeSubfileControl) {
        xfFormatModel* subfile = SubfileOf(*target);
        if (subfile != nullptr && outer.IsFormatActive(subfile->GetName()) &&
            FindSubfileControl(*subfile) != nullptr) {
            return OnVScroll(pageDown ? 1 : 0, *target);
        }
    }
    // Reached with an indicator only by a control record whose subfile is inactive or has no grid.
    if (indicator != 0) {
        SwitchOn(*target, indicator);
        Submit(kKeyIdNone, 0, 0);
        return 1;
    }
    if (rolledByKeyword) {
        Submit(kKeyIdNone, 0, 0);
        return 1;
    }
    return 0;
}

// Takes either a control record or the subfile itself; code 0 pages up and 1 pages down. Returning
// 0 means the key was not fully handled here.
int xfFormatController::OnVScroll(int code, xfFormatModel& subfileControl) {
    xfFormatModel* subfile =
        subfileControl.GetRecordType() == kRecordTypeSubfile ? &subfileControl : SubfileOf(subfileControl);
    xfSubfileGridView* grid = subfile != nullptr ? FindSubfileControl(*subfile) : nullptr;
    if (grid == nullptr || (code != 0 && code != 1)) {
        return 0;
    }
    xfFormatModel& outer = OutermostOf(*subfile);
    xfFormatModel* current = CurrentRecordOf(outer);
    const int header = grid->HasHeaderRow() != 0 ? 1 : 0;
    const bool ownSubfile = GetFormat() == subfile;
    if (code == 0) {
        outer.SetAidKey(kVirtualKeyPageUp, false);
        const int rollDown = current != nullptr ? xfRollIndicatorOf(*current, false) : 0;
        // The first data row is 1, or 2 under a header row. Only there does page up go to the
        // host, and only if a roll-down indicator exists.
        if (rollDown != 0 && grid->GetTopRow() == 1 + header) {
            SendRoll(*subfile, L"ROLLPREV");
            grid->PositionCursor(0);
            return 1;
        }
        // Moves back by one page less a row of overlap: top 21 and last visible 30 give 12, plus
        // the header row. Near the start the result is held at 1, as with top 5 and last visible
        // 14.
        grid->SetTopRow(std::max(2 * grid->GetTopRow() - grid->GetLastVisibleRow(), 1) + header);
        grid->RefreshCellStyles(rollDown != 0 ? 0 : 1);
        if (rollDown == 0 && ownSubfile) {
            return 0;
        }
        grid->PositionCursor(1);
        return 1;
    }
    outer.SetAidKey(kVirtualKeyPageDown, false);
    const xfSubfilePosition& position = subfile->GetSubfilePosition();
    // The host is asked only when the last loaded row is visible and the subfile is not marked as
    // ended; otherwise paging stays local.
    if (position.endOfSubfile == 0 && grid->GetLastVisibleRow() == grid->GetRowCount()) {
        // Copied before the roll, because position refers to live data and the comparison below
        // needs the old count.
        const int loaded = subfile->GetSubfilePosition().lastRecordSent;
        SendRoll(*subfile, L"ROLLNEXT");
        // The answer may have changed which formats are active, so the grid is moved only if its
        // record is still on display or is this controller's own.
        if (outer.IsFormatActive(subfileControl.GetName()) || ownSubfile) {
            grid->SetTopRow(grid->GetRowsPerRecord() * subfile->GetSubfilePosition().topRrn + header);
            grid->RefreshCellStyles(0);
            // The cursor goes where the host's answer asks, else to the new page's first input cell; a
            // roll that brought nothing moves it within the page the user is on.
            grid->PositionCursor(subfile->GetSubfilePosition().lastRecordSent != loaded ? 0 : 1);
        }
        return 1;
    }
    if (ownSubfile) {
        return 0;
    }
    // The last visible row becomes the new top, so without a header it stays in view: last visible
    // 10 gives top 10, or 11 with a header.
    grid->SetTopRow(std::min(grid->GetLastVisibleRow(), std::max(position.lastRrn, grid->GetRowCount())) +
                    header);
    grid->RefreshCellStyles(1);
    grid->PositionCursor(1);
    return 1;
}
