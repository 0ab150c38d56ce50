// A field's commands dragged onto another field: the dragged field writes the drag-and-drop commands its
// value can run to a commands document; the field they are dropped on takes those whose catalogue entry
// it can run too, lets the user choose one key when several came, and runs the chosen commands as one
// command text through its job.
#include "xfFieldViewport.h"

#include "xfCommandBarState.h"
#include "xfDropCommandsFile.h"
#include "xfEnvironmentServices.h"
#include "xfFieldMenu.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfFormatJob.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfKvCmd.h"
#include "xfMainFrameServices.h"
#include "xfMenuItems.h"
#include "xfResourceString.h"
#include "xfToolbarCommands.h"
#include "xfTrace.h"
#include "xfWaitMessage.h"
#include "za400EnvironmentControl.h"

#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <system_error>

namespace {

// One drag-and-drop command of the catalogue, copied under the commands lock, with its six service flags.
struct DragCommand {
    xfToolbarCommand command;
    std::array<int, 6> services{};
};

// The commands lock is held only while the catalogue's category list is walked. Callers then test
// and substitute on their own copies without it, so the catalogue may change meanwhile without
// touching a drag in progress. Empty slots are skipped and the catalogue's order is kept.
std::vector<DragCommand> CopyDragCommands() {
    std::vector<DragCommand> out;
    std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
    const xfKvCmdList& list = xfGetHostLink().GetCommands().GetCategoryList(xfKvCmdMap::kCategory2);
    for (std::size_t i = 0; i < list.GetSize(); ++i) {
        const xfKvCmd* source = list.GetAt(i);
        if (source == nullptr) {
            continue;
        }
        out.push_back({xfMakeToolbarCommand(*source), source->KVCA});
    }
    return out;
}

// The dragged field fills the "%" parameters (fill mode 1), the field dropped on the "&" ones (fill mode
// 2): each side needs as many filled as the command text names of its kind.
bool CanRunSide(const DragCommand& drag, const xfFieldSnapshot& field, int mode, std::vector<std::wstring>& values) {
    // The fill mode is set on a copy, so the caller's entry can be tested again for the other
    // side. The applicability test comes first; when it fails, the values stay as they were passed
    // in.
    xfToolbarCommand command = drag.command;
    command.fillMode = mode;
    return xfIsToolbarCommandApplicable(command, field) && xfCanRunCommand(command, field, values);
}

// The text with the numbered parameters of the side's kind given the field's values, each of the type and
// length its parameter gives, as the commands menu runs them.
std::wstring Substituted(const std::wstring& text, const xfToolbarCommand& command,
                         const std::vector<std::wstring>& values, int mode) {
    xfCommandValues filled;
    filled.m_texts = values;
    // Values, types and lengths are matched by position. With three values but only two types and
    // two lengths, the third value gets an empty type and length -1. Values beyond the fixed
    // parameter slots are given neither.
    for (std::size_t i = 0; i < values.size() && i < filled.m_parameterTexts.size(); ++i) {
        filled.m_parameterTexts[i] = i < command.types.size() ? command.types[i] : std::wstring();
        filled.m_parameterValues[i] = i < command.lengths.size() ? command.lengths[i] : -1;
    }
    std::wstring out;
    xfSubstituteParameters(filled, text, out, mode);
    return out;
}

// Positions in a command's service flags. The same positions index m_dragServices, so both arrays
// must keep one order.
constexpr std::size_t kDeleteService = 0;
constexpr std::size_t kEditService = 1;
constexpr std::size_t kPrintService = 2;
constexpr std::size_t kInquiryService = 3;

} // namespace

bool xfFieldViewport::IsCommonActionField() const {
    xfFieldModel* field = GetField();
    const xfFormatModel* owner = field != nullptr ? GetFieldFormat() : nullptr;
    // Both pointers stay null when there is no field, and the null tests stand first in the
    // condition, so the field's name is read only when a field exists. The field name is matched
    // as a prefix (ICMNACT1 passes), while the two format names must match exactly.
    const auto* parent = field != nullptr ? dynamic_cast<const xfFormatModel*>(field->GetParentModel()) : nullptr;
    return owner != nullptr && parent != nullptr && field->GetName().starts_with(L"ICMNACT") &&
           (owner->GetName() == L"KVT1" || owner->GetName() == L"KVT1W") && parent->GetName() == L"KVCMNACTD";
}

xfFieldSnapshot xfFieldViewport::TakeDropSnapshot() {
    xfFieldSnapshot snapshot = TakeSnapshot();
    // What the user typed counts before it is stored.
    snapshot.shownText = GetServiceText();
    return snapshot;
}

// Answers how many commands were written, 0 when there is no field, no job, no catalogue or no
// document. On success m_dropText holds the document's path, which is the text the receiving field
// later reads.
int xfFieldViewport::WriteDragCommandsFile() {
    // The previous drag's document and flags go first, so that an early return below leaves
    // nothing of an older drag behind.
    ClearDropText();
    m_dragServices = {};
    xfFormatModel* format = GetFieldFormat();
    if (GetField() == nullptr || format == nullptr || format->GetJob() == nullptr) {
        return 0;
    }
    const std::vector<DragCommand> commands = CopyDragCommands();
    if (commands.empty()) {
        return 0;
    }
    // One snapshot serves the whole loop, so each command is tested against the same state of the
    // field.
    const xfFieldSnapshot snapshot = TakeDropSnapshot();
    std::vector<xfDropEntry> entries;
    for (const DragCommand& drag : commands) {
        std::vector<std::wstring> values;
        if (!CanRunSide(drag, snapshot, 1, values)) {
            continue;
        }
        // The flags are joined over the commands that can run here. If one deletes and another
        // prints, both services are set; a command skipped above adds none.
        for (std::size_t service = 0; service < m_dragServices.size(); ++service) {
            m_dragServices[service] = m_dragServices[service] || drag.services[service] != 0;
        }
        // Only the key and the three texts are filled in. Caption, id and service flags are looked
        // up again by key in OpenCommandsMenu, from the catalogue of the receiving side.
        xfDropEntry entry;
        entry.key = drag.command.key;
        entry.command = Substituted(drag.command.command, drag.command, values, 1);
        entry.pre = Substituted(drag.command.pre, drag.command, values, 1);
        entry.post = Substituted(drag.command.post, drag.command, values, 1);
        entries.push_back(std::move(entry));
    }
    m_dragDocument = xfWriteDropCommands(entries);
    if (m_dragDocument.empty()) {
        return 0;
    }
    m_dropText = xfFromPath(m_dragDocument);
    return static_cast<int>(entries.size());
}

void xfFieldViewport::ClearDropText() {
    // Removal goes through the error code overload, so a file that is locked or already gone
    // raises no exception. The path is forgotten in either case, and a failed removal is not tried
    // again.
    m_dropText.clear();
    if (!m_dragDocument.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_dragDocument, ignored);
        m_dragDocument.clear();
    }
}

// Only stores the text, cut to one character less than kDropTextLimit; OpenCommandsMenu reads it
// later. Answers 1 when some text was kept, 0 for an empty one.
int xfFieldViewport::AcceptDropText(const std::wstring& text) {
    m_dropText = text.substr(0, kDropTextLimit - 1);
    return m_dropText.empty() ? 0 : 1;
}

// Relies on the flags WriteDragCommandsFile collected when the drag began; with none set the bar
// stays as it is.
void xfFieldViewport::OnDragLeftField() {
    StopTimer();
    AddServiceCommands();
}

void xfFieldViewport::AddServiceCommands() {
    xfMainFrameServices* services = xfGetMainFrameServices();
    xfServicesCommandsBar* bar = services != nullptr ? services->GetServicesCommandsBar() : nullptr;
    // The dragged mark is set at the end of this method, so leaving the field again while it is
    // still set does not rebuild the bar.
    const bool any = std::find(m_dragServices.begin(), m_dragServices.end(), true) != m_dragServices.end();
    if (bar == nullptr || bar->IsCommandsDragged() || !any) {
        return;
    }
    // The bar offers the services the dragged commands carry, as places to drop them on.
    struct Service {
        std::size_t flag;
        const wchar_t* image;
        std::wstring caption;
        // Points at the xfButtonInfo member that tells which service the button stands for, so the
        // loop below can set it without a case for each service.
        int xfButtonInfo::*mark;
    };
    const Service offered[] = {
        {kDeleteService, L"/Res/garbage.wdf", xfLoadString(58068, L"Elimina"), &xfButtonInfo::m_delete},
        {kEditService, L"/Res/edit.wdf", xfLoadString(58066, L"Modifica"), &xfButtonInfo::m_edit},
        {kPrintService, L"/Res/edit.wdf", L"Stampa", &xfButtonInfo::m_print},
        {kInquiryService, L"/Res/about.wdf", L"Inquiry", &xfButtonInfo::m_inquiry},
    };
    std::vector<xfButtonInfo> buttons;
    for (const Service& service : offered) {
        if (!m_dragServices[service.flag]) {
            continue;
        }
        xfButtonInfo button;
        button.m_caption = service.caption;
        button.m_tooltip = service.caption;
        button.m_imageText = service.image;
        button.*service.mark = 1;
        buttons.push_back(std::move(button));
    }
    if (xfFormatJob* job = GetFieldJob()) {
        job->ClearPendingCommands();
    }
    {
        // Clearing and filling happen under one hold of the lock, so code that takes the same lock
        // does not find the bar empty in between. The block ends before the environment is called,
        // which therefore happens without the lock.
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        bar->ClearCommands();
        bar->ShowCommands(buttons);
    }
    if (za400EnvironmentControl* environment = xfGetEnvironment()) {
        environment->SetSameField(1);
        // The field's service buttons stand on the bar: the environment's notifications leave them.
        xfSetFieldServicesFlag(0, 1);
    }
    bar->SetCommandsDragged(true);
}

// Second half of a drop: pairs the dropped entries with this side's catalogue, fills the
// parameters left open and passes the result to DropCommands. Answers the id chosen, 0 when
// nothing fits or nothing was chosen.
int xfFieldViewport::OpenCommandsMenu(int x, int y) {
    if (m_dropText.empty() || GetField() == nullptr) {
        return 0;
    }
    // Only a commands document of this program is read; anything else yields no commands.
    const std::vector<xfDropEntry> dropped = xfReadDropCommands(m_dropText);
    // The text is used up here, so a second call without a new drop returns 0. The document itself
    // stays until ClearDropText runs on the field that wrote it.
    m_dropText.clear();
    const bool common = IsCommonActionField();
    const std::vector<DragCommand> commands = CopyDragCommands();
    const xfFieldSnapshot snapshot = TakeDropSnapshot();
    std::vector<xfDropEntry> values;
    for (const xfDropEntry& entry : dropped) {
        // The search does not stop at the first match: a key that occurs twice in the catalogue
        // gives two values, which DropCommands groups again under one menu entry.
        for (const DragCommand& drag : commands) {
            if (drag.command.key != entry.key) {
                continue;
            }
            std::vector<std::wstring> filled;
            if (common) {
                // The common-action fields take the commands that delete, edit or print, whatever they name.
                if (drag.services[kDeleteService] == 0 && drag.services[kEditService] == 0 &&
                    drag.services[kPrintService] == 0) {
                    continue;
                }
            } else if (!CanRunSide(drag, snapshot, 2, filled)) {
                continue;
            }
            xfDropEntry value;
            value.key = entry.key;
            // The dropped text already has the dragged field's values in it; this second pass
            // fills this field's own parameters, with the types and lengths of the local catalogue
            // entry.
            value.command = Substituted(entry.command, drag.command, filled, 2);
            value.pre = Substituted(entry.pre, drag.command, filled, 2);
            value.post = Substituted(entry.post, drag.command, filled, 2);
            value.afterKey = drag.command.afterKey;
            value.deleteService = drag.services[kDeleteService] != 0;
            value.editService = drag.services[kEditService] != 0;
            value.printService = drag.services[kPrintService] != 0;
            value.caption = drag.command.caption;
            value.id = drag.command.id;
            values.push_back(std::move(value));
        }
    }
    return values.empty() ? 0 : DropCommands(values, x, y);
}

int xfFieldViewport::DropCommands(const std::vector<xfDropEntry>& values, int x, int y) {
    if (values.empty() || GetWidget() == nullptr) {
        return 0;
    }
    // One entry per key, in the order the keys came.
    std::vector<std::wstring> keys;
    // Caption and id come from the first value of each key. Keys A, B, A give two groups, A and B,
    // and the second A is reached only through its key.
    std::vector<std::pair<std::wstring, int>> groups;
    for (const xfDropEntry& value : values) {
        if (std::find(keys.begin(), keys.end(), value.key) == keys.end()) {
            keys.push_back(value.key);
            groups.emplace_back(value.caption, value.id);
        }
    }
    // A single key needs no choice, so its id is taken directly and no menu appears.
    int chosen = groups.front().second;
    if (groups.size() > 1) {
        xfMenuItems items;
        items.AddFromList(groups);
        QMenu menu(GetWidget());
        xfFillPopupMenu(items, menu);
        // The point is relative to the owner's window; the field's own widget stands in when there
        // is no such window.
        QWidget* window = GetOwner() != nullptr && GetOwner()->GetWindow() != nullptr ? GetOwner()->GetWindow()
                                                                                       : GetWidget();
        chosen = xfTrackPopupMenu(menu, window->mapToGlobal(QPoint(x, y)));
    }
    if (chosen == 0) {
        return 0;
    }
    // The menu answers an id but the run goes by key, so the value is looked up to get from one to
    // the other. With values A, B, A and B chosen, the range starts at B and still holds the later
    // A, which is why the key is passed along.
    const auto first = std::find_if(values.begin(), values.end(),
                                    [&](const xfDropEntry& value) { return value.id == chosen; });
    if (first == values.end()) {
        return 0;
    }
    bool cut = false;
    const std::vector<xfDropEntry> run =
        xfCollectDropEntries(std::vector<xfDropEntry>(first, values.end()), first->key, cut);
    xfWaitMessage wait(GetWidget()->window());
    // The captions are set before anything runs, because the commands go out together as one text
    // and there is no step between them to report.
    for (const xfDropEntry& entry : run) {
        wait.SetMessage(entry.caption);
    }
    if (cut) {
        wait.SetMessage(run.back().caption + L"\n" +
                        xfLoadString(57487, L"Verranno eseguiti solamente i primi 100 comandi selezionati"));
    }
    (void)ExecuteDnDCommands(run);
    wait.Close();
    // The id tells what was chosen, not whether it ran: the result of ExecuteDnDCommands is not
    // part of the answer.
    return chosen;
}

int xfFieldViewport::ExecuteDnDCommands(const std::vector<xfDropEntry>& entries) {
    xfTrace(L"xfFieldViewport::ExecuteDnDCommands");
    const bool common = IsCommonActionField();
    xfFieldModel* field = GetField();
    // Filled by xfBuildDropCommandText; it names the key to press once the commands have run.
    std::wstring key;
    const std::wstring text =
        xfBuildDropCommandText(entries, common && field != nullptr ? field->GetName() : std::wstring(), key);
    // Leaving here keeps the bar and the last mouse point as they were, since both are changed
    // only below.
    if (text.empty()) {
        xfTrace(L"xfFieldViewport::ExecuteDnDCommands: a value holds a command marker, nothing runs");
        return 0;
    }
    if (xfMainFrameServices* services = xfGetMainFrameServices()) {
        if (xfServicesCommandsBar* bar = services->GetServicesCommandsBar()) {
            // The lock is released at the end of this block, so RunJobCommand runs without holding
            // it.
            std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
            bar->ClearCommands();
        }
    }
    if (za400EnvironmentControl* environment = xfGetEnvironment()) {
        environment->SetLastMousePoint(-1, -1);
    }
    // The host's answer may replace the screen and this field with it: then there is no key to press here.
    const QPointer<QWidget> alive(GetWidget());
    const int ran = RunJobCommand(text);
    // Up to this test only local variables are read, because the viewport may have gone together
    // with its widget. Common-action fields press no key; their name went into the command text
    // instead.
    if (common || key.empty() || alive.isNull()) {
        return ran;
    }
    std::wstring upper = key;
    for (wchar_t& c : upper) {
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    // Besides ENTER, a key is one character followed by one or two digits: F3 presses 3 and F12
    // presses 12. F123 is too long and presses nothing, which also keeps the number small enough
    // for stoi.
    if (upper == L"ENTER") {
        (void)PressEnter();
    } else if (upper.size() > 1 && upper.find_first_not_of(L"0123456789", 1) == std::wstring::npos &&
               upper.size() <= 3) {
        (void)PressFunctionKey(std::stoi(upper.substr(1)));
    }
    return ran;
}
