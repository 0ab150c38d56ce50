#pragma once
// The user services' dialogs for the host screens the client shows natively, as the format controller and
// the session document reach them. The application installs one at its start.
#include "xfFormatViewHost.h"

class xfServiceDialogs final : public xfHostScreenDialogs {
public:
    // The software-change notes dialog, modally; the host's last answer to it is in the response.
    void ShowSoftwareNotification(xfJobModel& job, xfKestrav400Session& session,
                                  xfKestrav400Response& response, QWidget* parent) override;
    // The attachments dialog, modally; true when the host's answer to it is in the response.
    bool ShowAttachments(xfJobModel& job, xfKestrav400Session& session, xfKestrav400Response& response,
                         QWidget* parent) override;
};
