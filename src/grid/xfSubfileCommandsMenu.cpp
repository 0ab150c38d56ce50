// The subfile grid's host commands for the user: the commands menu of a cell (its commands or its
// attachment commands), the attachments check's menu ("Verifica Allegati") and the commands-bar lookup
// that fills the services commands bar for the current cell.
#include "xfSubfileControl.h"

#include "xfFieldMenu.h"
#include "xfFieldModel.h"
#include "xfFieldParentView.h"
#include "xfFieldServices.h"
#include "xfFormatJob.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfKvCmd.h"
#include "xfMainFrameServices.h"
#include "xfMenuItems.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfToolbarCommands.h"
#include "xfTrace.h"
#include "xfWaitCursor.h"
#include "za400EnvironmentControl.h"

#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace {

// An id from a popup menu counts as one of the listed commands when it lies from 15000 to 15999,
// both ends included. OnCommandsMenu and OnCheckAttachments both test the menu's answer against
// this range before they act on it, so 16000 is handed back or dropped without running anything.
constexpr int kFirstListCommand = 15000;
constexpr int kLastListCommand = 15999;
constexpr int kCmdClearAttachmentCheck = 9083;

// The command ready to run as the menu's entry: the definition's texts where the test left them out.
void CompleteCommand(const xfToolbarCommand& definition, xfFieldCommand& values) {
    if (values.key.empty()) {
        values.key = definition.key;
    }
    if (values.command.empty()) {
        values.command = definition.command;
    }
    if (values.caption.empty()) {
        values.caption = definition.caption;
    }
    // An id of 0 counts as unset. The id must be settled before the entry goes into the menu tree,
    // as it is what links the chosen menu line to the pending command.
    if (values.id == 0) {
        values.id = definition.id;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The commands menu of a cell

int xfSubfileControl::OnCommandsMenu(int x, int y, int kind) {
    // Without a subfile or with another kind the method leaves before anything is cleared, so the
    // tree and the job's pending commands of an earlier menu stay as they were.
    if (m_subfile == nullptr || (kind != kCmdCommands && kind != kCmdLinks)) {
        return 0;
    }
    std::vector<xfFieldCommand> pending;
    {
        // The inner block ends the life of the wait object before the menu opens; the gathered
        // commands stay in pending, declared outside it.
        xfWaitCursor wait;
        const MenuHit hit = HitTestMenuPoint(QPoint(x, y));
        xfFormatJob* job = m_subfile->GetJob();
        if (job != nullptr) {
            // Cleared before the hit is judged, so a point outside the cells or on a heading
            // leaves no commands of an earlier menu behind.
            job->ClearPendingCommands();
        }
        m_commandTree->DeleteChildren();
        if (hit.place == MenuPlace::None || hit.row < GetFirstDataRow()) {
            return 0;
        }
        if (hit.column == 0) {
            // The row headings: the record's commands of hidden columns.
            return ShowRowCommandsMenu(hit.row, x, y, kind);
        }
        const int record = GetRecordIndex(hit.row, hit.column);
        xfFieldModel* field = GetColumnFieldAt(GetCellFieldIndex(hit.row, hit.column));
        const xfToolbarCatalogue catalogue = CopyCommandCatalogue();
        const std::vector<std::size_t>& list = kind == kCmdLinks ? catalogue.links : catalogue.commands;
        // A record of -1 is let through here, unlike in GetCellField, which wants 0 or more. The
        // upper bound is the number of records held.
        if (field != nullptr && record >= -1 && record < m_subfile->GetRowCount()) {
            for (const std::size_t index : list) {
                // The category lists hold positions in catalogue.all; a position past its end is
                // passed over, not read.
                if (index >= catalogue.all.size()) {
                    continue;
                }
                const xfToolbarCommand& definition = catalogue.all[index];
                // Two tests decide: the field against the definition's rule, then the cell itself,
                // which also fills values. A command must pass both to be offered.
                if (!field->IsCommandApplicable(0, definition.rule, false)) {
                    continue;
                }
                xfFieldCommand values;
                if (IsCellCommandApplicable(definition, hit.row, hit.column, values, std::wstring(), true, false) ==
                    0) {
                    continue;
                }
                CompleteCommand(definition, values);
                // The tree entry is added first, because the next line moves values away and its
                // caption with it.
                m_commandTree->AddPath(values.caption, values.id);
                pending.push_back(std::move(values));
            }
        }
        if (job != nullptr) {
            // The job gets a copy; the local list is still needed after the menu closes, to run
            // the chosen command.
            job->GetPendingCommands() = pending;
        }
    }
    QMenu menu(this);
    BuildCommandsMenu(*m_commandTree, menu);
    const QPointer<xfSubfileControl> alive(this);
    const int id = xfTrackPopupMenu(menu, QPoint(x, y));
    // The grid may be gone by the time the menu closes, so the guard is asked before a member
    // function is called.
    if (id >= kFirstListCommand && id <= kLastListCommand && !alive.isNull()) {
        RunOfferedCommand(id, pending);
    }
    return id;
}

// ---------------------------------------------------------------------------
// The attachments check

void xfSubfileControl::OnCheckAttachments() {
    if (m_subfile == nullptr) {
        return;
    }
    if (xfFormatJob* job = m_subfile->GetJob()) {
        job->ClearPendingCommands();
    }
    m_commandTree->DeleteChildren();
    (void)OnCommand(kCmdClearAttachmentCheck);
    std::vector<std::wstring> keys;
    std::map<std::wstring, std::wstring> fields;
    CollectAttachmentCommands(keys, fields);
    // ShowAttachmentCommandsMenu takes keys by reference and erases those it has placed in the
    // menu. The check over all rows needs the whole list, hence this copy from before the call.
    const std::vector<std::wstring> collected = keys;
    const int id = ShowAttachmentCommandsMenu(keys, fields);
    if (id >= kFirstListCommand && id <= kLastListCommand) {
        (void)CheckAttachmentsAllRows(collected, fields, id);
    }
}

// Goes over the columns and gives each the first attachment command that is still in keys and
// passes both tests. If A and B both suit columns 0 and 1 and A comes first in the catalogue,
// column 0 takes A and column 1 takes B. The keys placed are gone from the caller's list
// afterwards.
int xfSubfileControl::ShowAttachmentCommandsMenu(std::vector<std::wstring>& keys,
                                                 const std::map<std::wstring, std::wstring>& fields) {
    if (m_subfile == nullptr) {
        return 0;
    }
    m_commandTree->DeleteChildren();
    std::vector<xfFieldCommand> pending;
    {
        xfWaitCursor wait;
        // The first record tells how many columns there are; with no record the count is 0 and the
        // menu is built from an empty tree.
        const xfSubfileRow* first = m_subfile->GetRow(0);
        const int columns = first != nullptr ? first->GetFieldCount() : 0;
        const xfToolbarCatalogue catalogue = CopyCommandCatalogue();
        const int row = GetFirstDataRow();
        for (int index = 0; index < columns; ++index) {
            xfFieldModel* field = GetColumnFieldAt(index);
            if (field == nullptr) {
                continue;
            }
            for (const std::size_t link : catalogue.links) {
                if (link >= catalogue.all.size()) {
                    continue;
                }
                const xfToolbarCommand& definition = catalogue.all[link];
                const auto key = std::find(keys.begin(), keys.end(), definition.key);
                if (key == keys.end() || !field->IsCommandApplicable(0, definition.rule, false)) {
                    continue;
                }
                const auto mapped = fields.find(definition.key);
                // The field the key was collected on goes before the column at hand. The cell test
                // gets the first data row and column 1 whatever the column, so this name is what
                // tells the fields apart.
                const std::wstring fieldName = mapped != fields.end() ? mapped->second : field->GetName();
                xfFieldCommand values;
                if (IsCellCommandApplicable(definition, row, 1, values, fieldName, true, true) == 0) {
                    continue;
                }
                // One command a column, and never one key twice.
                keys.erase(key);
                CompleteCommand(definition, values);
                m_commandTree->AddPath(values.caption, values.id);
                pending.push_back(std::move(values));
                break;
            }
        }
        if (xfFormatJob* job = m_subfile->GetJob()) {
            job->GetPendingCommands() = pending;
        }
    }
    QMenu menu(this);
    BuildCommandsMenu(*m_commandTree, menu);
    // The menu opens at the grid's lower right corner; the command chosen is answered, not run.
    return xfTrackPopupMenu(menu, mapToGlobal(QPoint(width(), height())));
}

// ---------------------------------------------------------------------------
// The commands-bar lookup

std::vector<xfFieldCommand> xfSubfileControl::LookUpToolbarCommands(const xfGridLookupCopy& copy) {
    std::vector<xfFieldCommand> pending;
    const xfFieldSnapshot& snapshot = copy.field;
    // Works from the copied facts alone. A record of -1 is accepted, while a missing field or a
    // record past the count gives an empty list.
    if (copy.fieldIndex < 0 || copy.record < -1 || copy.record >= copy.recordCount || snapshot.field.empty()) {
        return pending;
    }
    // The caller holds the commands lock: the catalogue is read as it stands.
    pending = xfLookUpSnapshotCommands(snapshot, [&copy](std::vector<xfButtonInfo>& buttons,
                                                         std::vector<xfFieldCommand>& found) {
        PlaceHiddenButtons(copy, buttons, found);
    });
    xfTrace(L"xfSubfileControl::FindToolbarCommand - End");
    return pending;
}
