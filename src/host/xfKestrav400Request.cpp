/*
 * Turns typed values into XML request documents, one Build method per kind of request. The
 * builders share one path: empty the caller's buffer, get the header element from StartDocument,
 * append the values in order, and let Finish serialise the document the object holds. Small
 * helpers above them append elements, supply fallback texts and read the environment's settings at
 * the moment of the build. Since one object holds one document at a time, each request must be
 * fully built and serialised before the next is started on the same object.
 */
#include "xfKestrav400Request.h"

#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <string>

namespace {

// For element names that are literals in this code: they are known to be valid, so no result is
// reported. A name that comes from a caller or from parsed text goes through addNamed instead.
void add(xmlNodePtr head, const char* name, std::wstring_view value) {
    xfXmlNewTextChildW(head, nullptr, name, value);
}

// False when the name cannot be an element name: nothing is added then.
bool addNamed(xmlNodePtr head, std::wstring_view name, std::wstring_view value) {
    return xfXmlNewTextChildWW(head, nullptr, name, value) != nullptr;
}

// Returns one of its two arguments as a view, without copying, so both must outlive the use of the
// result. A temporary passed inside the same add call lives long enough; keeping the result in a
// variable would need more care.
std::wstring_view orDefault(std::wstring_view value, std::wstring_view fallback) {
    return value.empty() ? fallback : value;
}

// The host's flags travel as the letters "Y" and "N". PRINTLOG is the exception and uses "1" and
// "0", see printLog.
const wchar_t* yesNo(bool flag) {
    return flag ? L"Y" : L"N";
}

// Returned as a string by value; the temporary lives until the add call that receives it has
// ended.
std::wstring printLog() {
    return xfGetEnvironment()->GetPrintLogOnCGI() ? L"1" : L"0";
}

// Read afresh at each use, so a request carries the session configuration in force while it is
// being built. Builders that take a record argument use that record for application values instead
// of this one.
const xfSessionConfig& config() {
    return xfGetEnvironment()->GetSessionConfig();
}

// Any nonzero KVMSM switches the mode on, not just 1.
bool isSingleJobMode() {
    return config().KVMSM != 0;
}

// The commands of a commands text: one "CMD" element, or "CMD1".."CMDn" and "CMDCOUNT" for a text of
// numbered commands.
void addCommands(xmlNodePtr head, std::wstring_view commands) {
    // Only a text that starts exactly with "<CMD1>", six characters, counts as numbered; a leading
    // blank makes it one plain CMD. A shorter or empty text is fine here, as substr from 0 just
    // returns what there is.
    if (commands.substr(0, 6) != L"<CMD1>") {
        add(head, "CMD", commands);
        return;
    }
    int n = 1;
    std::size_t pos = 0;
    bool added = false;
    // Numbers are looked for in rising order, each from where the last one ended, and the first
    // absent opening tag ends the loop. With "<CMD1>A</CMD1><CMD2>B</CMD2>", n is 3 at the break
    // and CMDCOUNT is 2. With CMD1 and CMD3 only, the search for CMD2 ends it and CMD3 is not
    // sent.
    for (;; ++n) {
        const std::wstring number = std::to_wstring(n);
        const std::wstring openTag = L"<CMD" + number + L">";
        const std::wstring closeTag = L"</CMD" + number + L">";
        const std::size_t open = commands.find(openTag, pos);
        if (open == std::wstring_view::npos) {
            break;
        }
        const std::size_t textStart = open + openTag.size();
        const std::size_t close = commands.find(closeTag, textStart);
        if (close == std::wstring_view::npos) {
            // No closing tag: that command is left out, and the next one is looked for after its opening tag.
            pos = textStart;
            // The continue still raises n, so the number is used up: "<CMD1>A<CMD2>B</CMD2>" sends
            // only the element CMD2, with CMDCOUNT 2. The count is therefore the highest number
            // reached, not the number of elements.
            continue;
        }
        // The closing tag must carry the same number, so a tag of another number inside the text
        // stays part of the command and is escaped like any other character.
        addNamed(head, L"CMD" + number, commands.substr(textStart, close - textStart));
        added = true;
        // Moving past the closing tag keeps the next search out of the command text just taken.
        pos = close + closeTag.size();
    }
    // Without a single complete command, neither a CMDn element nor a count is written.
    if (added) {
        add(head, "CMDCOUNT", std::to_wstring(n - 1));
    }
}

} // namespace

// Builds the fixed frame that all requests share and returns the element their values go under. On
// a failure after the document exists, the document is freed before null is returned, so callers
// only need to return 0.
xmlNodePtr xfKestrav400Request::StartDocument() {
    xmlDocPtr doc = NewDocument();
    if (!doc) {
        return nullptr;
    }
    xmlNodePtr root = xfXmlNewDocNode(doc, nullptr, "KVDOC", nullptr);
    if (!root) {
        FreeDocument();
        return nullptr;
    }
    xmlDocSetRootElement(doc, root);
    // No text of its own, so the saved document keeps one value per line.
    xmlNodePtr head = xmlNewChild(root, nullptr, reinterpret_cast<const xmlChar*>("KVHEAD"), nullptr);
    // No early return is needed: head is null here, and the common return below hands that null to
    // the caller.
    if (!head) {
        FreeDocument();
    }
    return head;
}

// Folds a zero or negative size into one outcome, 0 with an empty buffer, so callers have a single
// test for "nothing to post" and never see a partly written text.
long xfKestrav400Request::Finish(std::string& buffer) {
    const long size = SaveToBuffer(buffer);
    if (size <= 0) {
        buffer.clear();
        return 0;
    }
    return size;
}

// Cleared before the first check, so each early return leaves an empty buffer rather than the text
// of an earlier request.
long xfKestrav400Request::BuildRequest(std::wstring_view action, const xfRequestPairs& pairs,
                                       std::string& buffer) {
    buffer.clear();
    if (action.empty()) {
        return 0;
    }
    xmlNodePtr head = StartDocument();
    if (!head) {
        return 0;
    }
    add(head, "ACTION", action);
    add(head, "KVLANGID", config().KVLANGID);
    add(head, "KVCCSID", config().KVCCSID);
    add(head, "KVUUID", xfGetEnvironment()->GetInstallationCode());
    for (const auto& [name, value] : pairs) {
        // An empty name is an end mark, not a gap: of the pairs A, "" and B, only A is sent.
        if (name.empty()) {
            break;
        }
        if (!addNamed(head, name, value)) {
            // A request without one of the values asked for could make the host do something else: nothing
            // is sent.
            xfTraceFormat(L"BuildRequest(%s): the pair name \"%s\" is not an element name, request refused",
                          std::wstring(action), std::wstring(name));
            // Drops the elements already added along with the rejected pair, so no half-built
            // document stays behind.
            FreeDocument();
            return 0;
        }
    }
    return Finish(buffer);
}

// Prologue and epilogue are left out when empty, while the other values are written even when
// empty. The commands sit between the two, and addCommands decides whether they become one element
// or several.
long xfKestrav400Request::BuildCommandRequest(std::wstring_view action, std::wstring_view commands,
                                              std::wstring_view prologue, std::wstring_view epilogue,
                                              std::wstring_view jobName, std::wstring_view serverJob,
                                              std::wstring_view serverJobKey,
                                              std::wstring_view serverProgramKey, std::wstring_view batch,
                                              std::string& buffer) {
    buffer.clear();
    xmlNodePtr head = StartDocument();
    if (!head) {
        return 0;
    }
    add(head, "PRINTLOG", printLog());
    add(head, "ACTION", action);
    add(head, "JOBNAME", jobName);
    if (!prologue.empty()) {
        add(head, "PROLOGUE", prologue);
    }
    addCommands(head, commands);
    if (!epilogue.empty()) {
        add(head, "EPILOGUE", epilogue);
    }
    add(head, "SRVJOB", serverJob);
    add(head, "SRVK18", serverJobKey);
    add(head, "SRVP18", serverProgramKey);
    add(head, "BATCH", batch);
    return Finish(buffer);
}

// The language and CCSID go out here as LANGID and CCSID, not as the KVLANGID and KVCCSID of
// BuildRequest; the names belong to the kind of request and can't be swapped. The command is one
// CMD element whatever it contains: numbered commands are not split here as they are in
// BuildCommandRequest.
long xfKestrav400Request::BuildJobRequest(std::wstring_view command, std::wstring_view jobName,
                                          std::wstring_view serverJob, std::wstring_view serverJobKey,
                                          std::wstring_view serverProgramKey, std::wstring_view batch,
                                          std::wstring_view action, std::string& buffer) {
    buffer.clear();
    xmlNodePtr head = StartDocument();
    if (!head) {
        return 0;
    }
    add(head, "PRINTLOG", printLog());
    add(head, "ACTION", action);
    add(head, "JOBNAME", jobName);
    add(head, "LANGID", config().KVLANGID);
    add(head, "CCSID", config().KVCCSID);
    add(head, "KVUUID", xfGetEnvironment()->GetInstallationCode());
    add(head, "CMD", command);
    add(head, "SRVJOB", serverJob);
    add(head, "SRVK18", serverJobKey);
    add(head, "SRVP18", serverProgramKey);
    add(head, "BATCH", batch);
    return Finish(buffer);
}

// The company comes from the argument, while group, language, CCSID and printer device come from
// the current session configuration.
long xfKestrav400Request::BuildStartRequest(std::wstring_view command,
                                            std::optional<std::wstring_view> menuKey,
                                            std::wstring_view jobName, std::wstring_view companyId,
                                            std::wstring_view action, std::string& buffer) {
    buffer.clear();
    xmlNodePtr head = StartDocument();
    if (!head) {
        return 0;
    }
    const za400EnvironmentControl* env = xfGetEnvironment();
    add(head, "ACTION", action);
    add(head, "KVGRPID", config().KVGRPID);
    add(head, "KVCOMPID", companyId);
    add(head, "LANGID", config().KVLANGID);
    add(head, "CCSID", config().KVCCSID);
    add(head, "KVUUID", env->GetInstallationCode());
    if (!config().KVPDEV.empty()) {
        add(head, "PRTDEV", config().KVPDEV);
    }

    // The job-name rule: a session name ending in "*" names the job itself; any other names the job the
    // host should look for beside the caller's name.
    auto addJobName = [&] {
        // With job name "JOB1": the pattern "ACCT*" sends JOBNAME "ACCT"; "ACCT" sends JOBNAME
        // "JOB1" and FJOBNAME "ACCT"; "*ALL" or an empty pattern sends JOBNAME "JOB1" alone. The
        // empty test must come first, because back() on an empty string is undefined.
        const std::wstring& pattern = config().KVSESI;
        const bool named = !pattern.empty() && pattern != L"*ALL";
        if (named && pattern.back() == L'*') {
            std::wstring prefix;
            for (wchar_t c : pattern) {
                // Drops every star, not just the last: "A*B*" gives "AB".
                if (c != L'*') {
                    prefix += c;
                }
            }
            // A pattern of stars alone names nothing: the caller's job name stands, never an empty one.
            add(head, "JOBNAME", prefix.empty() ? std::wstring(jobName) : prefix);
            return;
        }
        add(head, "JOBNAME", jobName);
        if (named) {
            add(head, "FJOBNAME", pattern);
        }
    };

    // Each shared value is tested on its own, since not all of them need be known yet. A known
    // shared job name replaces the job-name rule completely, so no FJOBNAME goes with it; exactly
    // one JOBNAME is written on either path.
    if (isSingleJobMode()) {
        add(head, "MONOSESSION", L"Y");
        // The shared job's number is the six-character program key kept when it started.
        if (!env->GetSharedProgramKey().empty()) {
            add(head, "JOBNUMBER", env->GetSharedProgramKey());
        }
        if (!env->GetSharedJobKey().empty()) {
            add(head, "K18", env->GetSharedJobKey());
        }
        if (!env->GetSharedJobName().empty()) {
            add(head, "JOBNAME", env->GetSharedJobName());
        } else {
            addJobName();
        }
    } else {
        addJobName();
    }
    add(head, "CMD", command);
    // Tests whether a key was given, not whether it has text: an empty key still writes an empty
    // MENUKEY, which differs from sending none.
    if (menuKey) {
        add(head, "MENUKEY", *menuKey);
    }
    add(head, "PRINTLOG", printLog());
    return Finish(buffer);
}

long xfKestrav400Request::BuildSignOnRequest(std::wstring_view action, std::wstring_view user,
                                             std::wstring_view password, std::time_t time,
                                             std::string& buffer) {
    buffer.clear();
    xmlNodePtr head = StartDocument();
    if (!head) {
        return 0;
    }
    add(head, "PRINTLOG", printLog());
    add(head, "ACTION", action);
    add(head, "U", user);
    add(head, "P", password);
    // The cast gives std::to_wstring one definite overload, whatever integer type std::time_t is
    // on the platform.
    add(head, "TIMET", std::to_wstring(static_cast<long long>(time)));
    return Finish(buffer);
}

// Application values come from the record argument, but the installation code still comes from the
// environment. Only the CCSID and the company have a fallback text; the other values go as they
// stand, even when empty.
long xfKestrav400Request::BuildUserRequest(std::wstring_view action, const xfSessionConfig& record,
                                           std::wstring_view companyId, bool informationOnly,
                                           std::string& buffer, int userLevel, int duplicateFlag) {
    buffer.clear();
    xmlNodePtr head = StartDocument();
    if (!head) {
        return 0;
    }
    add(head, "ACTION", action);
    add(head, "USER", record.KVUSRI);
    add(head, "APPNAME", record.KVAPPN);
    add(head, "KVADLIB", record.KVADLIB);
    add(head, "KVLANGID", record.KVLANGID);
    add(head, "KVCCSID", orDefault(record.KVCCSID, L"*USRPRF"));
    add(head, "KVGRPID", record.KVGRPID);
    add(head, "KVUUID", xfGetEnvironment()->GetInstallationCode());
    add(head, "COMPANYID", orDefault(companyId, L"*DEFAULT"));
    add(head, "DFTMNUN", record.KVDFTM);
    add(head, "DFTMNUL", record.KVDFTL);
    add(head, "INITPN", record.KVINPR);
    add(head, "INITPL", record.KVINPL);
    add(head, "MMNUN", record.KVMNUN);
    add(head, "MMNUL", record.KVMNUL);
    // The two uses differ in one element: the information request reports the record's KVUSRPS,
    // any nonzero value as "Y", and the full request sends a constant "N".
    if (informationOnly) {
        add(head, "USRPS", yesNo(record.KVUSRPS != 0));
    } else {
        add(head, "USEMNUTRE", L"N");
    }
    if (userLevel > 0) {
        add(head, "USRLEVEL", std::to_wstring(userLevel));
    }
    // The test is inverted: flag 0 sends NODUP, and any other value, the default 1 included, sends
    // nothing. A level of 0 or below is likewise left out above.
    if (duplicateFlag == 0) {
        add(head, "NODUP", L"Y");
    }
    return Finish(buffer);
}

// An empty application name is sent as "*DEFAULT" here and in BuildHelpDocumentRequest, whereas
// BuildUserRequest sends it unchanged.
long xfKestrav400Request::BuildHelpClassesRequest(const xfSessionConfig& record,
                                                  std::wstring_view displayFileLibrary, std::string& buffer) {
    buffer.clear();
    xmlNodePtr head = StartDocument();
    if (!head) {
        return 0;
    }
    add(head, "ACTION", L"GETKVHCLL");
    add(head, "DSPFLIB", displayFileLibrary);
    add(head, "APPNAME", orDefault(record.KVAPPN, L"*DEFAULT"));
    add(head, "KVADLIB", record.KVADLIB);
    add(head, "KVLANGID", record.KVLANGID);
    add(head, "KVGRPID", record.KVGRPID);
    return Finish(buffer);
}

// Shares its application values with BuildHelpClassesRequest, but the display file library goes
// last, after the help key, instead of right after the action.
long xfKestrav400Request::BuildHelpDocumentRequest(const xfSessionConfig& record,
                                                   std::wstring_view helpKey,
                                                   std::wstring_view displayFileLibrary,
                                                   std::string& buffer) {
    buffer.clear();
    xmlNodePtr head = StartDocument();
    if (!head) {
        return 0;
    }
    add(head, "ACTION", L"KVHDCGET");
    add(head, "APPNAME", orDefault(record.KVAPPN, L"*DEFAULT"));
    add(head, "KVADLIB", record.KVADLIB);
    add(head, "KVLANGID", record.KVLANGID);
    add(head, "KVGRPID", record.KVGRPID);
    add(head, "XKEYUN", helpKey);
    add(head, "DSPFLIB", displayFileLibrary);
    return Finish(buffer);
}

// Mixes two sources: language, CCSID and group are the record's, the company is the environment's.
// The fallbacks differ by value: an empty CCSID becomes "*USRPRF", the other three become "*DFT".
long xfKestrav400Request::BuildDisplayFileRequest(std::wstring_view action, std::wstring_view name,
                                                  std::wstring_view library, long ccsid,
                                                  const xfSessionConfig& record, std::string& buffer) {
    buffer.clear();
    xmlNodePtr head = StartDocument();
    if (!head) {
        return 0;
    }
    const za400EnvironmentControl* env = xfGetEnvironment();
    add(head, "PRINTLOG", printLog());
    add(head, "ACTION", action);
    add(head, "DSPFNAME", name);
    add(head, "KVDSPFLIB", library);
    add(head, "DSPFCCSID", std::to_wstring(ccsid));
    add(head, "LANGID", orDefault(record.KVLANGID, L"*DFT"));
    add(head, "CCSID", orDefault(record.KVCCSID, L"*USRPRF"));
    add(head, "GRPID", orDefault(record.KVGRPID, L"*DFT"));
    add(head, "COMPID", orDefault(env->GetCompanyId(), L"*DFT"));
    add(head, "KVUUID", env->GetInstallationCode());
    return Finish(buffer);
}

long xfKestrav400Request::BuildDefaultsRequest(std::wstring_view action,
                                               const xfDefaultsRequestValues& values, std::string& buffer) {
    buffer.clear();
    xmlNodePtr head = StartDocument();
    if (!head) {
        return 0;
    }
    add(head, "ACTION", action);
    add(head, "KVADLIB", values.library);
    add(head, "KVLANGID", values.languageId);
    add(head, "KVGRPID", values.groupId);
    add(head, "KVUSR", values.user);
    add(head, "KVCOMP", values.company);
    add(head, "DFTKEY", values.key);
    // The list request ends at the key; every other action also describes one entry. The
    // comparison is exact, so a different spelling or case of the action gets the longer form.
    if (action != L"GETDFTLST") {
        add(head, "DFTID", values.id);
        add(head, "DFTDES", values.description);
        add(head, "DFTFLN", values.fileName);
        add(head, "STDDFT", yesNo(values.standard));
        add(head, "CDATAR", yesNo(values.characterData));
    }
    return Finish(buffer);
}

// All three parameters are written even when empty, so their number and order stay the same for
// each action.
long xfKestrav400Request::BuildParametersRequest(std::wstring_view action, std::wstring_view p1,
                                                 std::wstring_view p2, std::wstring_view p3,
                                                 std::string& buffer) {
    buffer.clear();
    xmlNodePtr head = StartDocument();
    if (!head) {
        return 0;
    }
    add(head, "ACTION", action);
    add(head, "P1", p1);
    add(head, "P2", p2);
    add(head, "P3", p3);
    return Finish(buffer);
}

// Adds nothing from the environment and no action of its own: a request that needs an ACTION must
// have it among its pairs. Unlike in BuildRequest, an empty name does not end the list.
long xfKestrav400Request::BuildPlainRequest(const xfRequestPairs& pairs, std::string& buffer) {
    buffer.clear();
    xmlNodePtr head = StartDocument();
    if (!head) {
        return 0;
    }
    for (const auto& [name, value] : pairs) {
        addNamed(head, name, value);
    }
    return Finish(buffer);
}
