/*
 * Reloads the host's command list through a newly opened user session and returns 1 when
 * LoadCommands reports a non-zero result, else 0.
 */
#include "xfCommandListRefresh.h"

#include "xfHostEnvironmentLink.h"
#include "xfHostServices.h"
#include "xfJobModel.h"
#include "xfKestrav400Session.h"
#include "xfWaitCursor.h"
#include "za400EnvironmentControl.h"

int xfRefreshCommandList(bool sessionWindowsOpen) {
    za400EnvironmentControl* env = xfGetEnvironment();
    if (env == nullptr) {
        return 0;
    }
    xfWaitCursor wait;
    // Opened before anything is removed, so a failed sign-on leaves the present list as it was.
    const std::unique_ptr<xfKestrav400Session> session = xfOpenUserSession();
    if (!session) {
        return 0;
    }
    xfKvCmdMap& commands = xfGetHostLink().GetCommands();
    // With session windows open only the reloadable commands go; otherwise the whole map is
    // emptied.
    if (sessionWindowsOpen) {
        commands.RemoveReloadableCommands();
        xfResetCommandListFlags();
    } else {
        commands.RemoveAll();
    }
    const xfSessionConfig& config = env->GetSessionConfig();
    const int loaded = commands.LoadCommands(*session, config.KVADLIB, env->GetUser(), config.KVAPPN, true);
    (void)commands.LoadQueryCommands(*session, true);
    return loaded != 0 ? 1 : 0;
}
