/*
 * Narrows the configuration list held by the environment, makes one entry current, or starts
 * client processes for entries of it. The sign-on paths share that list and the current
 * configuration, and both load the list afresh from the session before choosing. An entry has to
 * be made current before the server environments are loaded, because that load takes its language,
 * group and library from the current configuration. The program search and the process start serve
 * the hand-over to another client, and the search also changes the environment's application name.
 */
#include "xfSessionChoice.h"

#include "xfFileHelpers.h"
#include "xfHostEnvironmentLink.h"
#include "xfKestrav400Session.h"
#include "xfProcess.h"
#include "xfSignOnSwitches.h"
#include "xfText.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <algorithm>
#include <unistd.h>

namespace {

constexpr wchar_t kAll[] = L"*ALL";

// An empty value and "*ALL" both mean that no restriction was asked for.
bool isFilter(const std::wstring& value) {
    return !value.empty() && value != kAll;
}

// Removes (and deletes) every configuration whose member differs from the value.
void keepOnly(xfSessionConfigList& list, std::wstring xfSessionConfig::*member, const std::wstring& value) {
    // The walk runs backwards so that a removal shifts just the entries already examined. With A,
    // B, A and the value A, index 1 goes and index 0 is still tested correctly.
    for (std::size_t i = list.GetSize(); i-- > 0;) {
        if (list[i]->*member != value) {
            // RemoveAt hands over ownership, and the configuration is deleted when this pointer
            // leaves the block.
            const std::unique_ptr<xfSessionConfig> removed = list.RemoveAt(i);
        }
    }
}

// Reads the current configuration, so a caller that wants another one must run useConfiguration
// first.
void loadServerEnvironments(xfKestrav400Session& session) {
    za400EnvironmentControl* env = xfGetEnvironment();
    const xfSessionConfig& current = env->GetSessionConfig();
    xfGetHostLink().GetServerEnvs().Load(session, env->GetUser(), current.KVLANGID, current.KVGRPID,
                                         current.KVADLIB);
}

// The program of that name in the folder; empty when it is not there.
std::wstring programIn(const std::wstring& folder, const wchar_t* fileName) {
    if (folder.empty()) {
        return {};
    }
    const std::wstring path = xfFromPath(xfToPath(folder) / fileName);
    // X_OK asks for more than presence: a file the user may not execute counts as not there.
    return ::access(xfToPath(path).c_str(), X_OK) == 0 ? path : std::wstring();
}

// Makes the configuration the current one; its display-attribute settings decide which output fields
// get a sunken edge.
void useConfiguration(za400EnvironmentControl& env, const xfSessionConfig& config) {
    env.GetSessionConfig().Assign(config);
    env.SetStaticEdgeRule({config.KVDSPA1O, config.KVDSPAAO, config.KVDSPA2O});
}

} // namespace

std::wstring xfSessionItemText(const xfSessionConfig& config) {
    if (config.KVSESI == kAll) {
        return config.KVAPPN;
    }
    return config.KVAPPN + L" - " + config.KVSESI;
}

bool xfSelectApplication(xfKestrav400Session& session, std::wstring& application, std::wstring& sessionName,
                         bool interactive, xfSessionChooser* chooser) {
    xfTrace(L"xfSelectApplication");
    za400EnvironmentControl* env = xfGetEnvironment();
    xfKVXParmsConfiguration& parms = env->GetKVXParmsConfiguration();
    xfSessionConfigList& list = parms.GetList();
    list.RemoveAndDeleteAll();
    xfTrace(L"xfSelectApplication Load KVXPARMS");
    parms.Load(session);
    xfTrace(L"xfSelectApplication End Load KVXPARMS");
    bool result = false;

    // A lone configuration skips the filters and the chooser, and is used even when another
    // application or session was asked for.
    if (list.GetSize() >= 2) {
        xfTrace(L"xfSelectApplication: multiple config");
        if (isFilter(application)) {
            keepOnly(list, &xfSessionConfig::KVAPPN, application);
        }
        if (isFilter(sessionName)) {
            keepOnly(list, &xfSessionConfig::KVSESI, sessionName);
        }
        if (list.GetSize() > 1) {
            std::vector<std::wstring> items;
            for (std::size_t i = 0; i < list.GetSize(); ++i) {
                items.push_back(xfSessionItemText(*list[i]));
            }
            std::vector<std::wstring> chosen;
            // The chooser stays until something is chosen or the user cancels.
            do {
                chosen.clear();
                // Leaving here keeps the caller's application and session texts and the current
                // configuration as they were.
                if (!chooser || !chooser->Choose(items, chosen)) {
                    return false;
                }
            } while (chosen.empty());
            if (interactive) {
                for (const std::wstring& text : chosen) {
                    // Configurations are matched by their shown text, so two with the same text
                    // are both started by one choice. Taking each out of the list keeps it from
                    // being started twice, and the backward walk keeps the remaining indexes
                    // valid.
                    for (std::size_t i = list.GetSize(); i-- > 0;) {
                        if (xfSessionItemText(*list[i]) == text) {
                            const std::unique_ptr<xfSessionConfig> config = list.RemoveAt(i);
                            xfGoApplication(config->KVAPPN, config->KVSESI);
                        }
                    }
                }
                return false;
            }
            // Started by another instance or a link: the configuration the user picked is the one run.
            for (std::size_t i = 0; i < list.GetSize(); ++i) {
                if (xfSessionItemText(*list[i]) == chosen.front()) {
                    // Moved to the front because the code below runs entry 0. The loop must end
                    // here, since the order of the list has just changed.
                    list.InsertAt(0, list.RemoveAt(i));
                    break;
                }
            }
        }
    }

    // Reached when the load gave nothing or the filters removed every entry; no configuration is
    // made current.
    if (list.IsEmpty()) {
        return result;
    }
    xfTrace(L"xfSelectApplication: single config");
    useConfiguration(*env, *list[0]);
    loadServerEnvironments(session);
    // The caller's texts are overwritten with what was really selected, so an application passed
    // as "*ALL" comes back as a concrete KVAPPN.
    application = env->GetSessionConfig().KVAPPN;
    sessionName = env->GetSessionConfig().KVSESI;
    xfTraceFormat(L"xfSelectApplication App: %s-%s", application, sessionName);

    if (interactive && env->IsReleaseVersionRequired()) {
        std::wstring folder;
        std::wstring path;
        // The search comes first because xfGoApplication reports nothing back. True therefore
        // means that the program was found, not that its process started.
        if (xfFindApplicationProgram(application, folder, path)) {
            result = true;
            xfGoApplication(application, sessionName);
        }
    }
    xfTraceFormat(L"xfSelectApplication: %s - %s", application, sessionName);
    return result;
}

bool xfLoadCurrentSession(xfKestrav400Session& session, const std::wstring& application,
                          const std::wstring& sessionName) {
    xfTrace(L"xfLoadCurrentSession");
    if (application.empty() && sessionName.empty()) {
        return false;
    }
    za400EnvironmentControl* env = xfGetEnvironment();
    xfKVXParmsConfiguration& parms = env->GetKVXParmsConfiguration();
    xfSessionConfigList& list = parms.GetList();
    // The file is read again as a whole: what it still holds replaces what the list kept of it, so each
    // configuration stays in the list once however often the sign-on runs.
    xfSessionConfigList kept;
    // Taking from the front and adding at the end keeps the configurations in their order, here
    // and when they are put back.
    while (!list.IsEmpty()) {
        kept.Add(list.RemoveAt(0));
    }
    parms.Load(session);
    // A reload that brings nothing does not cost the configurations known before: they return to
    // the list and can still be matched below.
    if (list.IsEmpty()) {
        while (!kept.IsEmpty()) {
            list.Add(kept.RemoveAt(0));
        }
    }
    bool found = false;
    for (std::size_t i = 0; i < list.GetSize(); ++i) {
        // Both comparisons are exact, so "*ALL" matches just a configuration that holds "*ALL"
        // itself.
        if (list[i]->KVAPPN == application && list[i]->KVSESI == sessionName) {
            useConfiguration(*env, *list[i]);
            found = true;
            break;
        }
    }
    // When nothing matched, this load works with the configuration that was current before the
    // call.
    loadServerEnvironments(session);
    xfTrace(L"xfLoadCurrentSession - End");
    return found;
}

bool xfFindApplicationProgram(const std::wstring& application, std::wstring& folder, std::wstring& path) {
    za400EnvironmentControl* env = xfGetEnvironment();
    // The folder comes first: the installation folder is a setting of the application that runs now.
    folder = xfGetReleaseFolder();
    const bool any = application == L"*DEFAULT" || application == kAll;
    struct Program {
        const wchar_t* name;
        const wchar_t* fileName;
    };
    constexpr Program kPelluxor{L"PELLUXOR", L"pelluxor"};
    constexpr Program kKestrav{L"KESTRAV400", L"kestrav400"};
    std::vector<Program> tried;
    if (any) {
        tried = {kPelluxor, kKestrav};
    } else {
        // An application other than "PELLUX" leads to the kestrav400 program, with no second
        // candidate if it is absent.
        tried = {application == L"PELLUX" ? kPelluxor : kKestrav};
    }
    for (const Program& program : tried) {
        path = programIn(folder, program.fileName);
        if (!path.empty()) {
            // Set only after the file was found, so a failed search leaves the name alone. The
            // client version check uses this name as its key.
            env->SetApplicationName(program.name);
            return true;
        }
    }
    path.clear();
    return false;
}

void xfGoApplication(const std::wstring& application, const std::wstring& sessionName) {
    std::wstring folder;
    std::wstring path;
    const bool found = xfFindApplicationProgram(application, folder, path);
    xfTraceFormat(L"xfGoApplication: %s-%s-%s", application, folder, path);
    if (!found) {
        return;
    }
    za400EnvironmentControl* env = xfGetEnvironment();
    if (!env->IsSecure()) {
        xfTrace(L"xfGoApplication No ssl");
    }
    xfTraceFormat(L"xfGoApplication: %s-%s", application, sessionName);
    xfProcessRequest request;
    // The program path comes first, then the switches with their values joined on: application
    // PELLUX gives "/APELLUX".
    request.argv = {path, L"/U" + env->GetUser(), L"/H" + env->GetHostAndPort(), L"/A" + application,
                    L"/S" + sessionName};
    // The password is handed over apart from the argument list, which other processes on the
    // machine can often read.
    xfPassPassword(request, env->GetPassword());
    if (xfStartProcess(request) < 0) {
        xfTrace(L"xfGoApplication: the program did not start");
    }
}
