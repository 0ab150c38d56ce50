/*
 * Turns a pending field command into something that runs. The menu id is looked up in the format's
 * job, the entry is copied, and session variables and then the parameter values are put into its
 * text. Category "5" is treated as a link and goes to the desktop through the UI environment;
 * every other category becomes a host command text that the job submits. Both paths fill
 * parameters from the same value table, so a change there affects links and host commands alike.
 */
#include "xfFieldCommandRun.h"

#include "xfCommandValues.h"
#include "xfEnvironmentServices.h"
#include "xfFormatJob.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfRegistry.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

#include <algorithm>

namespace {

constexpr std::size_t kParameterSlots = 10;

// Values beyond the tenth are dropped. A missing type becomes an empty text and a missing length
// -1, so with 3 values and 1 length, slots 1 and 2 get -1.
xfCommandValues ValuesOf(const xfFieldCommand& command) {
    xfCommandValues values;
    const std::size_t count = std::min(command.values.size(), kParameterSlots);
    values.m_texts.assign(command.values.begin(), command.values.begin() + static_cast<long>(count));
    for (std::size_t i = 0; i < count; ++i) {
        values.m_parameterTexts[i] = i < command.types.size() ? command.types[i] : std::wstring();
        values.m_parameterValues[i] = i < command.lengths.size() ? command.lengths[i] : -1;
    }
    return values;
}

bool IsWebAddress(const std::wstring& text) {
    const std::wstring upper = xfUpperName(text);
    return upper.starts_with(L"HTTP://") || upper.starts_with(L"HTTPS://") || upper.starts_with(L"WWW.");
}

} // namespace

std::wstring xfFieldCommandText(const xfFieldCommand& command) {
    const xfCommandValues values = ValuesOf(command);
    std::wstring text;
    std::wstring pre;
    std::wstring post;
    xfSubstituteParameters(values, command.command, text, 0);
    xfSubstituteParameters(values, command.pre, pre, 0);
    xfSubstituteParameters(values, command.post, post, 0);
    // Tested after substitution: a pre text whose parameters leave nothing counts as absent, and
    // the command may then go out untagged.
    if (pre.empty() && post.empty()) {
        return text;
    }
    std::wstring joined;
    if (!text.empty()) {
        joined += L"<CMD>" + text + L"</CMD>";
    }
    if (!pre.empty()) {
        joined += L"<PRE>" + pre + L"</PRE>";
    }
    if (!post.empty()) {
        joined += L"<POST>" + post + L"</POST>";
    }
    return joined;
}

int xfExecuteFieldCommand(xfFormatModel& format, int id) {
    auto* job = dynamic_cast<xfJobModel*>(format.GetJob());
    const xfFieldCommand* found = job != nullptr ? job->FindPendingCommand(id) : nullptr;
    if (found == nullptr) {
        return 0;
    }
    // The list may be replaced while the command runs (a host answer moves the focus): run a copy.
    xfFieldCommand command = *found;
    // Changes only the copy's command text; the pre and post texts get parameter values only.
    xfSubstituteSessionVariables(command.command, false);
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (command.category == L"5") {
        std::wstring text;
        xfSubstituteParameters(ValuesOf(command), command.command, text, 0);
        auto* ui = dynamic_cast<za400UIEnvironmentControl*>(environment);
        // Only web addresses open: a link that would start a program with the screen's values in its
        // command line is not run.
        if (ui == nullptr || !IsWebAddress(text)) {
            xfTraceFormat(L"xfExecuteFieldCommand: link not opened %s", text);
            return 0;
        }
        (void)ui->ShellExecuteWithMessage(L"open", text, L"", L"", 1);
        return 1;
    }
    // Links have already returned, so the start mode restricts host commands only.
    if (command.startMode != 0 && command.startMode != 1) {
        return 0;
    }
    const std::wstring text = xfFieldCommandText(command);
    if (environment != nullptr) {
        environment->SaveCurrentShortcut(L"");
    }
    return job->SubmitStartCommand(text, command.startMode == 0 ? 1 : 0);
}
