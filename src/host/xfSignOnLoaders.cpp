/*
 * Prepares the environment from the current configuration: how the client starts, its first
 * command, its texts, its commands and its job name. Both loaders read that configuration from the
 * environment, so one must have been made current before they run. Their results reach the rest of
 * the program through the environment and the host link, not through the return value.
 */
#include "xfSignOnLoaders.h"

#include "xfHostEnvironmentLink.h"
#include "xfKestrav400Session.h"
#include "xfMenuModel.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <algorithm>
#include <cwctype>

namespace {

// The length is tested first, so the comparison never runs past the literal. Only the given text
// is raised to upper case: "*all" matches, "*ALLX" does not.
bool isAll(std::wstring_view text) {
    return text.size() == 4 && std::equal(text.begin(), text.end(), L"*ALL", [](wchar_t a, wchar_t b) {
               return std::towupper(static_cast<wint_t>(a)) == static_cast<wint_t>(b);
           });
}

} // namespace

int xfLoadUserMenu(xfKestrav400Session& session) {
    za400EnvironmentControl* env = xfGetEnvironment();
    const xfSessionConfig& config = env->GetSessionConfig();
    if (config.KVMNUN == L"*SIGNOFF" && config.KVINPR != L"*NONE") {
        env->SetStartMode(za400EnvironmentControl::kStartModeWithoutMenu, 1);
        if (config.KVINPR == L"*SHORTCUT" && !config.KVCMDF.empty()) {
            // An empty KVINPR still starts without a menu, but sets no first command.
            env->SetFirstCommand(config.KVCMDF);
        } else if (!config.KVINPR.empty()) {
            env->SetFirstCommand(config.KVINPL.empty()
                                     ? L"CALL PGM(" + config.KVINPR + L")"
                                     : L"CALL PGM(" + config.KVINPL + L"/" + config.KVINPR + L")");
        }
        xfTrace(L"xfLoadUserMenu - End");
        return 1;
    }
    xfTrace(L"xfLoadUserMenu");
    xfMenuModel menu;
    // The profile's menu is asked for only when KVINFSN is not 0; a result of 0 falls through to
    // the other load.
    if (config.KVINFSN == 0 || menu.LoadProfileMenu(session, config) == 0) {
        menu.LoadMenu(session, config);
    }
    if (menu.GetSingleDirectNode() != nullptr) {
        env->SetStartMode(za400EnvironmentControl::kStartModeWithoutMenu, 1);
        if (config.KVSCMDChar != L'Y') {
            env->SetFirstCommandFlag(1);
        }
    }
    xfTrace(L"xfLoadUserMenu - End");
    return 1;
}

int xfLoadDictionary(xfKestrav400Session& session) {
    xfTrace(L"xfLoadDictionary");
    za400EnvironmentControl* env = xfGetEnvironment();
    const xfSessionConfig& config = env->GetSessionConfig();
    const std::wstring user = env->GetUser();
    env->GetImageTexts().LoadFromHost(session, config.KVADLIB, user, config.KVAPPN);
    // The host link's commands map is the catalogue every command lookup of the run reads.
    xfKvCmdMap& commands = xfGetHostLink().GetCommands();
    commands.LoadCommands(session, config.KVADLIB, user, config.KVAPPN, false);
    commands.LoadQueryCommands(session, false);
    if (!config.KVSESI.empty() && !isAll(config.KVSESI)) {
        std::wstring jobName = config.KVSESI;
        if (jobName.back() == L'*') {
            jobName.pop_back();
        }
        // Tested again because dropping the star can leave nothing usable: "*" becomes empty and
        // "*ALL*" becomes "*ALL", while "JOB1*" gives the job name JOB1.
        if (!jobName.empty() && !isAll(jobName)) {
            env->SetJobName(jobName);
        }
    }
    xfTrace(L"xfLoadDictionary - End");
    return 1;
}
