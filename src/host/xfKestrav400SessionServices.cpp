// The gateway's small services on a session: keep-alive, retry and quit of a job, host messages, job logs
// and spooled files, objects of the host's file system, catalogues, display-file descriptions, defaults,
// help documents and SQL query results.
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"

#include "xfCatalogueFiles.h"
#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfKVHDC.h"
#include "xfNumberText.h"
#include "xfRequestStop.h"
#include "xfServerEnvironment.h"
#include "xfTempNames.h"
#include "xfTrace.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <climits>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// For single values only, never for a whole query: the separators "&" and "=" would be encoded
// along with the text. A command such as "A B&C" becomes "A%20B%26C" and stays one value.
std::wstring q(std::wstring_view value) {
    return xfEncodeQueryValue(value);
}

// The cast settles the to_wstring overload, so the query carries a plain whole number whatever
// type the clock returns.
std::wstring timeNow() {
    return std::to_wstring(static_cast<long long>(xfNowTime()));
}

// Looks the configuration up on every call, so a request carries the values in force when it is
// built. The environment must exist before a service that uses this is called.
const xfSessionConfig& config() {
    return xfGetEnvironment()->GetSessionConfig();
}

// Puts a copy of `source` in place of `target` only once the copy is whole: a failed copy leaves the
// target as it was.
bool copyIntoPlace(const fs::path& source, const fs::path& target, bool translate) {
    fs::path partial = target;
    // The suffix is appended to the file name, not added as a folder: "list.xml" gives
    // "list.xml.kvpart". Partial and target therefore share a directory, which keeps the rename
    // within one file system.
    partial += L".kvpart";
    const bool copied = translate ? xfKestrav400Session::CopyTranslatingFile(partial, source) : [&] {
        std::error_code error;
        // Overwriting lets a partial file left by an interrupted run be reused instead of failing
        // the copy.
        return fs::copy_file(source, partial, fs::copy_options::overwrite_existing, error);
    }();
    std::error_code error;
    if (copied) {
        fs::rename(partial, target, error);
        if (!error) {
            return true;
        }
    }
    // Reached when the copy or the rename failed. The outcome of the removal is ignored because
    // the result is false either way.
    fs::remove(partial, error);
    return false;
}

} // namespace

long xfKestrav400Session::GetJobLog(std::wstring_view jobName, std::wstring_view jobKey,
                                    std::wstring_view programKey) {
    return Get(L"ACTION=DSPJOBLOG&JOBNAME=" + q(jobName) + L"&K18=" + q(jobKey) + L"&KPGM18=" +
               q(programKey));
}

long xfKestrav400Session::GetSpooledFile(std::wstring_view command, const fs::path& targetFile) {
    return Get(L"ACTION=GETSPLF&CMD=" + q(command), targetFile);
}

long xfKestrav400Session::RemoveIfsPath(std::wstring_view ifsPath) {
    return Get(L"ACTION=RMVIFSPATH&IFSPATH=" + q(ifsPath));
}

long xfKestrav400Session::CheckIfsPath(std::wstring_view ifsPath) {
    return Get(L"ACTION=CHKIFSPATH&IFSPATH=" + q(ifsPath));
}

long xfKestrav400Session::Idle() {
    return Get(L"ACTION=IDLE");
}

long xfKestrav400Session::RemoveIfsObject(std::wstring_view objectName) {
    return Get(L"ACTION=RMIFSOBJ&IFSOBJNAME=" + q(objectName));
}

// Takes the job name first, like GetJobLog, while Retry and Quit take it last. All three
// parameters have the same type, so a mixed-up call compiles and sends the values under the wrong
// names.
long xfKestrav400Session::Alive(std::wstring_view jobName, std::wstring_view jobKey,
                                std::wstring_view programKey) {
    return Get(L"ACTION=ALIVE&JOBNAME=" + q(jobName) + L"&K18=" + q(jobKey) + L"&KPGM18=" + q(programKey));
}

long xfKestrav400Session::RetrieveMessages(std::wstring_view user) {
    return Get(L"ACTION=KVRTVMSG&USER=" + q(user));
}

long xfKestrav400Session::Retry(std::wstring_view jobKey, std::wstring_view programKey,
                                std::wstring_view jobName) {
    // An empty key drops the whole parameter here, rather than sending "KPGM18=" with nothing
    // after it.
    if (programKey.empty()) {
        return Get(L"ACTION=RETRY&K18=" + q(jobKey) + L"&JOBNAME=" + q(jobName));
    }
    return Get(L"ACTION=RETRY&K18=" + q(jobKey) + L"&KPGM18=" + q(programKey) + L"&JOBNAME=" + q(jobName));
}

// Unlike Retry, this sends KPGM18 even when the program key is empty.
long xfKestrav400Session::Quit(std::wstring_view jobKey, std::wstring_view programKey,
                               std::wstring_view jobName) {
    return Get(L"ACTION=QUIT&K18=" + q(jobKey) + L"&KPGM18=" + q(programKey) + L"&JOBNAME=" + q(jobName));
}

long xfKestrav400Session::LinkFile(std::wstring_view physicalFile, std::wstring_view linkFile) {
    return Get(L"ACTION=LINK&PHYSFILE=" + q(physicalFile) + L"&LINKFILE=" + q(linkFile) + L"&TIMET=" +
               timeNow());
}

long xfKestrav400Session::UnlinkFile(std::wstring_view fileName) {
    return Get(L"ACTION=UNLINK&FILENAME=" + q(fileName) + L"&TIMET=" + timeNow());
}

long xfKestrav400Session::GetServerEnvironment(xfHttpServerEnvironment& environment) {
    const long size = Get(L"ACTION=GETSRVENV");
    if (size > 0) {
        // The view points into the session's own buffer, so it is good only until the next request
        // or reload changes that buffer. It is empty when the answer was not loaded there.
        environment.LoadBuffer(GetAnswer());
    }
    return size;
}

// One GET, then a choice by the content type of the answer: the two object types lead to a local
// file, anything else is read as a message about the object. A result of 1 on the message path
// means only that the message was not ENOENT; no local file is written then, so a caller that
// needs the file must check for it, as RunQuery does.
int xfKestrav400Session::GetIfsObject(std::wstring_view objectName, const fs::path& localFile, bool translate,
                                      bool deleteObject, bool zip) {
    // Cleared before the request, so that after a failed request, extraction or copy WasNoEntry
    // cannot repeat the word of an earlier call.
    m_noEntry = false;
    // The deletion is asked for in the same request as the object, before the local copy is made.
    const long size = Get(L"ACTION=GETIFSOBJ&IFSOBJNAME=" + q(objectName) + L"&DELOBJ=" +
                          (deleteObject ? L"YES" : L"NO") + L"&ZIP=" + (zip ? L"Y" : L"N"));
    if (size <= 0) {
        return 0;
    }
    // The content type decides whether to unzip, not the zip argument: that only tells the host
    // what is wanted, and an object that arrives unzipped is copied as it is.
    const bool zipped = m_contentType == L"application/kv-zipped-object";
    if (zipped || m_contentType == L"application/kv-binary-object") {
        if (zipped && ExtractZippedResponse() <= 0) {
            return 0;
        }
        // After an extraction m_answerFile names the unpacked file, so this line serves both
        // cases. With translate set, only a file that begins as EBCDIC XML is changed; other
        // content is copied byte for byte.
        return copyIntoPlace(m_answerFile, localFile, translate) ? 1 : 0;
    }
    // Any other answer is the host's word on the object: ENOENT when it does not exist.
    xfKestrav400Response response;
    m_noEntry = response.LoadBuffer(GetAnswer()) == kActionNoEntry;
    return m_noEntry ? 0 : 1;
}

int xfKestrav400Session::GetIfsObjectInfo(std::wstring_view objectName, xfIfsFileStatus& status) {
    // A failed request and an answer other than PROCEED both give 0; GetLastError helps to tell
    // them apart.
    if (Get(L"ACTION=GETIFSOINFO&IFSOBJNAME=" + q(objectName)) <= 0) {
        return 0;
    }
    return ParseIfsObjectInfo(GetAnswer(), status);
}

// Needs no session, only the text of an answer. Fields of the status are written as their elements
// are met and are not reset first, so a field the host leaves out keeps the caller's value. For
// example, a KVHEAD with ACTION PROCEED and SIZE 2048 returns 1 and sets only the size.
int xfKestrav400Session::ParseIfsObjectInfo(std::string_view answer, xfIfsFileStatus& status) {
    // The document owns every node walked below, so it has to outlive the loops; the status
    // receives copies of the texts.
    xfXmlDocument doc(xfXmlParseMemory(answer));
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!xfXmlIsElement(root, "KVDOC")) {
        return 0;
    }
    int result = 0;
    for (xmlNodePtr head = root->children; head; head = head->next) {
        if (!xfXmlIsElement(head, "KVHEAD")) {
            continue;
        }
        for (xmlNodePtr child = head->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) {
                continue;
            }
            const std::optional<std::wstring> text = xfXmlGetNodeTextW(child);
            // An empty element counts as absent: it neither clears a field nor changes the result
            // already found.
            if (!text || text->empty()) {
                continue;
            }
            // Called only in the branches for numbers, so names and action texts are never read as
            // decimals.
            auto number = [&] { return xfReadDecimalInRange(*text, 0, LLONG_MAX); };
            if (xfXmlIsElement(child, "ACTION")) {
                // The last ACTION with a text decides, should there be more than one.
                result = *text == L"PROCEED" ? 1 : 0;
            } else if (xfXmlIsElement(child, "FULLNAME")) {
                status.fullName = text->substr(0, 260);
            } else if (xfXmlIsElement(child, "CTIME")) {
                status.created = number();
            } else if (xfXmlIsElement(child, "MTIME")) {
                status.modified = number();
            } else if (xfXmlIsElement(child, "ATIME")) {
                status.accessed = number();
            } else if (xfXmlIsElement(child, "SIZE")) {
                status.size = number();
            }
        }
    }
    return result;
}

namespace {

// Builds a generic request and posts it: -1 without a document, else what the post answered.
long postGeneric(xfKestrav400Session& session, std::wstring_view action, const xfRequestPairs& pairs,
                 const fs::path& targetFile) {
    xfKestrav400Request request;
    // The body belongs to this call because Post may translate it in place into the host's bytes;
    // it must not be used as readable text, or posted again, afterwards.
    std::string body;
    if (request.BuildRequest(action, pairs, body) <= 0) {
        return -1;
    }
    return session.Post(body, targetFile);
}

// Shares the -1 rule of postGeneric for requests made by the specialised builders. Callers build
// inside the argument list; that works because the body is taken by reference, so it is read here
// only after the builder has filled it, whatever the order in which the arguments are evaluated.
long postBuilt(xfKestrav400Session& session, long built, std::string& body, const fs::path& targetFile) {
    return built > 0 ? session.Post(body, targetFile) : -1;
}

} // namespace

long xfKestrav400Session::GetImageTexts(std::wstring_view library, std::wstring_view user,
                                        std::wstring_view applicationName, const fs::path& targetFile) {
    // The language goes out as KVLANGID here and in GetQueryCommands, but as LANGID in
    // GetEnvironments, GetCommandsCatalogue and GetFileTransferDefinitions. The key belongs to the
    // action, so pairs cannot be copied blindly from one service to another.
    return postGeneric(*this, L"GETIMGTEXT",
                       {{L"LIBRARY", std::wstring(library)},
                        {L"USER", std::wstring(user)},
                        {L"APPNAME", std::wstring(applicationName)},
                        {L"KVLANGID", config().KVLANGID}},
                       targetFile);
}

long xfKestrav400Session::GetDirectoryList(std::wstring_view path, const fs::path& targetFile) {
    return postGeneric(*this, L"GETDIRFL", {{L"PATH", std::wstring(path)}}, targetFile);
}

long xfKestrav400Session::GetEnvironments(std::wstring_view library, std::wstring_view user,
                                          const fs::path& targetFile) {
    return postGeneric(*this, L"GETENVS",
                       {{L"LIBRARY", std::wstring(library)},
                        {L"USER", std::wstring(user)},
                        {L"LANGID", config().KVLANGID},
                        {L"GRPID", config().KVGRPID}},
                       targetFile);
}

long xfKestrav400Session::GetServerConfiguration(const fs::path& targetFile) {
    return postGeneric(*this, L"GETSRVCFG", {}, targetFile);
}

// The name comes before the library here, while GetDisplayFileDate and
// UpdateDisplayFileDescription take the library first. Both are string views, so the compiler does
// not notice a swap.
long xfKestrav400Session::GetDisplayFile(std::wstring_view name, std::wstring_view library, long ccsid,
                                         const xfSessionConfig& record, const fs::path& targetFile) {
    xfKestrav400Request request;
    std::string body;
    return postBuilt(*this, request.BuildDisplayFileRequest(L"GETDSPF", name, library, ccsid, record, body),
                     body, targetFile);
}

long xfKestrav400Session::GetDisplayFileDate(std::wstring_view library, std::wstring_view name, long ccsid) {
    return postGeneric(*this, L"GETDSPD",
                       {{L"KVDSPFLIB", std::wstring(library)},
                        {L"DSPFNAME", std::wstring(name)},
                        {L"DSPFCCSID", std::to_wstring(ccsid)}},
                       {});
}

long xfKestrav400Session::UpdateDisplayFileDescription(std::wstring_view library, std::wstring_view name,
                                                       long ccsid) {
    return postGeneric(*this, L"UPDDSPD",
                       {{L"KVDSPFLIB", std::wstring(library)},
                        {L"DSPFNAME", std::wstring(name)},
                        {L"DSPFCCSID", std::to_wstring(ccsid)}},
                       {});
}

long xfKestrav400Session::GetMenuInfo(const xfSessionConfig& record, std::wstring_view companyId) {
    xfKestrav400Request request;
    std::string body;
    // Uses the same builder as GetUserMenu, with the information-only flag fixed to true and no
    // target file, so the answer ends in the buffer.
    return postBuilt(*this, request.BuildUserRequest(L"GETMNUINF", record, companyId, true, body), body, {});
}

long xfKestrav400Session::GetUserMenu(const xfSessionConfig& record, std::wstring_view companyId,
                                      bool informationOnly, const fs::path& targetFile) {
    xfKestrav400Request request;
    std::string body;
    return postBuilt(*this, request.BuildUserRequest(L"GETUMNU", record, companyId, informationOnly, body),
                     body, targetFile);
}

// The size returned tells only that an answer came. The path is changed only when that answer also
// parses, so a caller should pass in an empty path and test it afterwards.
long xfKestrav400Session::GetHelpDocument(const xfSessionConfig& record, std::wstring_view helpKey,
                                          std::wstring_view displayFileLibrary, std::wstring& path) {
    xfKestrav400Request request;
    std::string body;
    const long size = postBuilt(
        *this, request.BuildHelpDocumentRequest(record, helpKey, displayFileLibrary, body), body, {});
    if (size > 0) {
        xfKVHDC document;
        // The buffer can be read directly because the post above named no target file.
        if (document.Parse(GetBuffer(), static_cast<std::size_t>(GetAnswerSize()))) {
            path = document.m_path;
        }
    }
    return size;
}

long xfKestrav400Session::GetCommandsCatalogue(std::wstring_view library, std::wstring_view user,
                                               const fs::path& targetFile) {
    return postGeneric(*this, L"GETKVCMD",
                       {{L"LIBRARY", std::wstring(library)},
                        {L"USER", std::wstring(user)},
                        {L"LANGID", config().KVLANGID},
                        {L"GRPID", config().KVGRPID},
                        {L"COMPID", xfGetEnvironment()->GetCompanyId()},
                        {L"SESSI", config().KVSESI},
                        {L"APPNAME", config().KVAPPN}},
                       targetFile);
}

long xfKestrav400Session::GetFileTransferDefinitions(std::wstring_view library, std::wstring_view user,
                                                     std::wstring_view language, std::wstring_view group,
                                                     std::wstring_view company, const fs::path& targetFile) {
    // Language, group and company come from the caller here, not from the current configuration as
    // in GetCommandsCatalogue.
    return postGeneric(*this, L"GETKVFTR",
                       {{L"LIBRARY", std::wstring(library)},
                        {L"USER", std::wstring(user)},
                        {L"LANGID", std::wstring(language)},
                        {L"GRPID", std::wstring(group)},
                        {L"COMPID", std::wstring(company)}},
                       targetFile);
}

long xfKestrav400Session::RefreshDisplay(std::wstring_view jobKey, std::wstring_view programKey,
                                         std::wstring_view displayFileName,
                                         std::wstring_view masterFormatName,
                                         std::wstring_view displayFileLibrary) {
    return postGeneric(*this, L"REFRESH",
                       {{L"K18", std::wstring(jobKey)},
                        {L"KPGM18", std::wstring(programKey)},
                        {L"DSPFNAME", std::wstring(displayFileName)},
                        {L"MSTFMTN", std::wstring(masterFormatName)},
                        {L"KVDSPFLIB", std::wstring(displayFileLibrary)},
                        {L"TIMET", timeNow()}},
                       {});
}

namespace {

long postDefaults(xfKestrav400Session& session, std::wstring_view action,
                  const xfDefaultsRequestValues& values, const fs::path& targetFile) {
    xfKestrav400Request request;
    std::string body;
    return postBuilt(session, request.BuildDefaultsRequest(action, values, body), body, targetFile);
}

} // namespace

// Takes the values by copy, as DeleteDefault and GetDefault do, so the field forced below does not
// change the caller's record.
long xfKestrav400Session::SaveDefault(xfDefaultsRequestValues values) {
    values.characterData = false;
    return postDefaults(*this, L"KVDFTSAVE", values, {});
}

long xfKestrav400Session::DeleteDefault(xfDefaultsRequestValues values) {
    values.characterData = false;
    return postDefaults(*this, L"KVDFTDEL", values, {});
}

long xfKestrav400Session::GetDefaultsList(const xfDefaultsRequestValues& values, const fs::path& targetFile) {
    // The values go out just as the caller set them, with no field forced.
    return postDefaults(*this, L"GETDFTLST", values, targetFile);
}

long xfKestrav400Session::GetDefault(xfDefaultsRequestValues values, const fs::path& targetFile) {
    // Whatever file name the caller's record carries is left out of this request.
    values.fileName.clear();
    return postDefaults(*this, L"GETDFT", values, targetFile);
}

long xfKestrav400Session::GetQueryCommands(std::wstring_view user, const fs::path& targetFile) {
    return postGeneric(*this, L"GETFQCMD",
                       {{L"USER", std::wstring(user)},
                        {L"APPNAME", config().KVAPPN},
                        {L"KVLANGID", config().KVLANGID},
                        {L"GRPID", config().KVGRPID},
                        {L"COMPID", xfGetEnvironment()->GetCompanyId()}},
                       targetFile);
}

long xfKestrav400Session::GetLibraryList(std::wstring_view jobName, std::wstring_view jobNumber,
                                         const fs::path& targetFile) {
    return postGeneric(*this, L"GETLIBL",
                       {{L"JOBNAME", std::wstring(jobName)}, {L"JOBNUMBER", std::wstring(jobNumber)}},
                       targetFile);
}

// Runs in up to four steps that share one target file: the posted statement's answer lands there
// and names the result and perhaps a marker, the marker is polled into it, the file is deleted,
// and the result is fetched into it. Each step overwrites the one before, so whatever is needed
// later must be taken out of the file first.
int xfKestrav400Session::RunQuery(std::wstring_view sql, const fs::path& targetFile, int attempts) {
    // Without a target of the caller's the result ends in the buffer, like any answer without a target.
    const bool ownTarget = targetFile.empty();
    const fs::path target = ownTarget ? xfGetTempFileName(L"@QF") : targetFile;
    // Every exit from here on goes through this, or the temporary file would stay behind. The
    // result is loaded into the buffer before its file is deleted, and only on success.
    auto done = [&](int result) {
        if (ownTarget) {
            if (result > 0) {
                LoadResponseFile(target);
            }
            xfDeleteFile(target);
        }
        return result;
    };
    xfKestrav400Request request;
    std::string body;
    // The order of the two tests matters: nothing is posted when no document could be built. Both
    // failures give -1.
    if (request.BuildPlainRequest({{L"ACTION", L"XFQQ03"},
                                   {L"QUERY", std::wstring(sql)},
                                   {L"KVUUID", xfGetEnvironment()->GetInstallationCode()}},
                                  body) <= 0 ||
        Post(body, target) <= 0) {
        return done(-1);
    }
    xfKestrav400Response response;
    response.LoadFile(target);
    // Both names are copied out now, because fetching the marker writes over the file they were
    // read from.
    const std::wstring result = response.GetCommandResult();
    const std::wstring ready = response.GetReadyPath();
    // Without a result name there is nothing to wait for. A caller's own target may still hold the
    // host's answer after this -1, so the file's presence alone does not show success.
    if (result.empty()) {
        return done(-1);
    }
    if (!ready.empty()) {
        // The host writes the result while we wait; the marker tells when it is complete.
        for (int attempt = 0; attempt < attempts && !xfRequestStopAsked(); ++attempt) {
            // The host is asked to delete the marker as it hands it over. Its content is of no
            // interest, only that it arrived.
            if (GetIfsObject(ready, target, true, true, true) > 0) {
                break;
            }
            xfPause(std::chrono::milliseconds(500));
        }
    }
    // What the target holds now is the answer or the marker, never the result: it goes, so a result
    // that does not arrive leaves no file that could pass for one.
    xfDeleteFile(target);
    const int fetched = GetIfsObject(result, target, true, true, true);
    std::error_code error;
    // The file is checked as well because GetIfsObject also returns 1 for an answer that was a
    // message and wrote nothing. Since the target was deleted just before, a file found here can
    // only come from this fetch.
    return done(fetched > 0 && fs::is_regular_file(target, error) ? 1 : 0);
}

int xfKestrav400Session::ExecuteRemoteCommand(std::wstring_view command) {
    xfKestrav400Request request;
    std::string body;
    // Posts without a target file, so that the answer is in the buffer for GetAnswer below.
    if (request.BuildPlainRequest({{L"ACTION", L"EXECR"}, {L"CMD", std::wstring(command)}}, body) <= 0 ||
        Post(body) <= 0) {
        return -1;
    }
    xfKestrav400Response response;
    return response.LoadBuffer(GetAnswer());
}

int xfKestrav400Session::LoadDirectoryList(const fs::path& file, std::vector<std::wstring>& list) {
    // Emptied before parsing, so a file that cannot be read leaves no entries of an earlier list.
    list.clear();
    xfXmlDocument doc(xfXmlParseFile(file));
    if (!doc) {
        return 0;
    }
    // Walks the top level of the document instead of taking its first node, since a comment or
    // processing instruction may stand before the root element.
    for (xmlNodePtr root = doc->children; root; root = root->next) {
        if (!xfXmlIsElement(root, "KVHELPTMPLTS")) {
            continue;
        }
        for (xmlNodePtr child = root->children; child; child = child->next) {
            if (xfXmlIsElement(child, "FILE")) {
                // A FILE element without text still adds an entry, an empty one, so callers must
                // expect empty names.
                list.push_back(xfXmlGetNodeTextW(child).value_or(L""));
            }
        }
        break;
    }
    // Tells only that the file parsed: with a different root element the result is still 1 and the
    // list is empty.
    return 1;
}

long xfKestrav400Session::GetHelpClasses(std::wstring_view folder, xfKVHCLList& list) {
    const fs::path path = xfCatalogueFile(folder, "HelpCls.xml");
    // Without a path nothing is asked or loaded, and the list keeps what it already held.
    if (path.empty()) {
        return static_cast<long>(list.GetSize());
    }
    // Once a day per application: the classes change with the host's help library, not with each window.
    // The query runs into a file of its own that takes the place of the classes only when it is whole:
    // a failed query leaves the earlier classes, and no file of today that would stop the next try.
    if (!xfIsFileModifiedToday(path)) {
        fs::path query = path;
        // Gives "HelpCls.xml.kvquery" in the same folder, so the rename below can replace the
        // classes without copying across volumes.
        query += L".kvquery";
        // Compared with 1 because RunQuery also returns -1, which would pass a plain truth test.
        // The call can keep the caller waiting for the whole polling time.
        if (RunQuery(L"SELECT * FROM KVHCL", query, 60) == 1) {
            std::error_code error;
            // The renamed file keeps its own time of writing, which is today's, and that is what
            // stops a second query on the same day.
            fs::rename(query, path, error);
            if (error) {
                xfTraceFormat(L"GetHelpClasses: %s not replaced", xfFromPath(path));
            }
        }
        // After a successful rename there is nothing left under this name. Otherwise this removes
        // what a -1 from RunQuery or a failed rename left behind.
        xfDeleteFile(query);
    }
    // Loads in every case, so after a failed query the list is filled from the earlier file if
    // there is one.
    return list.LoadFromQueryFile(path);
}
