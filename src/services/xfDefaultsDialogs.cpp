/*
 * Runs each dialog modally on the stack and turns its outcome into plain results for the caller.
 */
#include "xfDefaultsDialogs.h"

#include "xfDefaultsDateDialog.h"
#include "xfDefaultsManagmentDialog.h"
#include "xfDefaultsSaveDialog.h"
#include "xfKvDft.h"

// After a cancel both output strings keep what the caller put in them.
bool xfDefaultsDialogs::AskDefaultCodeAndDescription(QWidget* parent, std::wstring& code,
                                                     std::wstring& description) {
    xfDefaultsSaveDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    code = dialog.GetCode();
    description = dialog.GetDescription();
    return true;
}

void xfDefaultsDialogs::EditDefaultsDates(QWidget* parent, std::vector<xfDefaultsDateField>& fields) {
    xfDefaultsDateDialog dialog(parent);
    dialog.SetDateFields(&fields);
    (void)dialog.exec();
}

int xfDefaultsDialogs::ChooseDefault(QWidget* parent, xfKvDftMap& defaults, xfKestrav400Session& session,
                                     xfFormatModel& target) {
    xfDefaultsManagmentDialog dialog(parent);
    dialog.SetDefaults(&defaults);
    dialog.SetSession(&session);
    dialog.SetFormat(&target);
    if (dialog.exec() != QDialog::Accepted) {
        return -1;
    }
    const int index = dialog.GetSelectedIndex();
    // Checked against the list as it is now, since the dialog can also delete entries; an index
    // outside it becomes -1, the same answer as a cancel.
    return index >= 0 && static_cast<std::size_t>(index) < defaults.GetList().GetSize() ? index : -1;
}
