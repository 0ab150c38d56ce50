/*
 * Runs each host screen's dialog modally on the stack, handing it the caller's job, session and
 * response by reference, so both calls return only after the dialog has closed.
 */
#include "xfServiceDialogs.h"

#include "xfRlkm02Dialog.h"
#include "xfSoftwareNotificationDialog.h"

void xfServiceDialogs::ShowSoftwareNotification(xfJobModel& job, xfKestrav400Session& session,
                                                xfKestrav400Response& response, QWidget* parent) {
    xfSoftwareNotificationDialog dialog(job, session, response, parent);
    dialog.exec();
}

bool xfServiceDialogs::ShowAttachments(xfJobModel& job, xfKestrav400Session& session,
                                       xfKestrav400Response& response, QWidget* parent) {
    xfRlkm02Dialog dialog(job, session, response, parent);
    dialog.exec();
    // The result comes from the dialog's own record of an answer, not from whether it was accepted
    // or rejected.
    return dialog.HasNewAnswer();
}
