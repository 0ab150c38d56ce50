#include "xfServiceDialogs.h"

#include "xfRlkm02Dialog.h"

void xfServiceDialogs::ShowSoftwareNotification(xfJobModel& /*job*/, xfKestrav400Session& /*session*/,
                                                xfKestrav400Response& /*response*/, QWidget* /*parent*/) {}

bool xfServiceDialogs::ShowAttachments(xfJobModel& job, xfKestrav400Session& session,
                                       xfKestrav400Response& response, QWidget* parent) {
    xfRlkm02Dialog dialog(job, session, response, parent);
    dialog.exec();
    return dialog.HasNewAnswer();
}
