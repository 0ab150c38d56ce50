/*
 * Moves help documents and their rules between the client and the host, and runs the converter
 * program for office documents. The exchanges share one session, opened on first use and kept
 * until Close, and take their input from the object's public members. For a new document the order
 * matters: the document action stores the host's key in the descriptor, and the rule action sends
 * nothing until a key is there. Both work on a copy of the descriptor, which replaces the member
 * only once the host's answer is good. Listings and query results come back through temporary
 * files that are deleted after reading.
 */
#include "xfHelpExchange.h"

#include "xfClQuote.h"
#include "xfClock.h"
#include "xfComponents.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfHelpStorage.h"
#include "xfNumberText.h"
#include "xfObjectURL.h"
#include "xfProcess.h"
#include "xfQQueryFile.h"
#include "xfSignOnSwitches.h"
#include "xfSubfileModel.h"
#include "xfTempNames.h"
#include "za400EnvironmentControl.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

int Convert(const std::wstring& source, const std::wstring& output, int looks,
            std::chrono::milliseconds interval) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    std::wstring program;
    if (environment == nullptr || environment->EnsureComponent(kComponentConverter, program) != 0) {
        return 0;
    }
    // The flags are named after a new temporary name; the name itself is not needed.
    const fs::path temporary = xfGetTempFileName(L"@HL");
    if (temporary.empty()) {
        return 0;
    }
    // Only the name's stem is used, so a file that may stand under it is removed. The error code
    // keeps a missing file from throwing, and its value is not needed.
    std::error_code ec;
    fs::remove(temporary, ec);
    // A stem "T1" gives the flags "T1rdy" and "T1err". A new stem for each run keeps one
    // conversion from taking another's flag for its own.
    const std::wstring base = xfFromPath(temporary.stem());
    const std::wstring readyName = base + L"rdy";
    const std::wstring errorName = base + L"err";

    xfProcessRequest request;
    request.argv = {program, L"/F" + source, L"/O" + output, L"/R" + readyName, L"/E" + errorName};
    xfProcessLauncher& launcher = xfGetProcessLauncher();
    const pid_t pid = launcher.Start(request);
    if (pid < 0) {
        return 0;
    }
    // Stays true when the looks run out, and the result is then 0 even if a ready flag is already
    // there. The process is not stopped here, so it may still write its output later.
    bool running = true;
    for (int look = 0; look < looks; ++look) {
        if (launcher.GetExitCode(pid) != xfProcessLauncher::kStillActive) {
            running = false;
            break;
        }
        xfPause(interval);
    }
    const fs::path folder = xfToPath(source).parent_path();
    const fs::path ready = folder / xfToPath(readyName);
    const fs::path error = folder / xfToPath(errorName);
    // The ready flag has to be read before both flags are removed. The error flag is only cleared
    // away: a failure shows by the ready flag being absent.
    const bool readyFlag = fs::exists(ready, ec);
    fs::remove_all(ready, ec);
    fs::remove_all(error, ec);
    // A ready flag without the output is no conversion: the caller would upload nothing.
    return !running && readyFlag && fs::is_regular_file(xfToPath(output), ec) ? 1 : 0;
}

} // namespace

int xfHelpExchange::ConvertToHtml(const std::wstring& source, const std::wstring& output) {
    // 120 looks of 500 ms and the 60 looks of 1000 ms below both come to about one minute, during
    // which the caller waits.
    return Convert(source, output, 120, std::chrono::milliseconds(500));
}

int xfHelpExchange::ConvertToDocument(const std::wstring& source, const std::wstring& output) {
    return Convert(source, output, 60, std::chrono::milliseconds(1000));
}

namespace {

// The longest key the host gives a document; a longer CMDRES is no key.
constexpr std::size_t kHelpKeyLimit = 256;
// The links query may take a minute: its ready marker is looked for every 500 ms.
constexpr int kLinksQueryAttempts = 120;

const xfSessionConfig& Config() {
    // Needs an existing environment: unlike Convert and Connected, this has no path for a null
    // one.
    return xfGetEnvironment()->GetSessionConfig();
}

std::wstring Number(long value) {
    return std::to_wstring(value);
}

// A name the host listed, as a plain name in its folder: the text after its last separator, nothing for
// "." and "..". A listing thus never names a place outside the folder it lists.
std::wstring BareName(std::wstring_view listed) {
    // Both separators count, so "A/B\C.HTM" gives "C.HTM". A name ending in a separator gives an
    // empty text, which DeleteHostHtmlFolder skips.
    const std::size_t separator = listed.find_last_of(L"/\\");
    const std::wstring_view name =
        separator == std::wstring_view::npos ? listed : listed.substr(separator + 1);
    if (name == L"." || name == L"..") {
        return {};
    }
    return std::wstring(name);
}

// The text after the last "/" without its extension.
std::wstring PageName(std::wstring_view path) {
    const std::size_t slash = path.rfind(L'/');
    std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
    // Only the last dot cuts: "/H/12/intro.v2.html" gives "intro.v2". A path ending in "/" or a
    // name such as ".html" gives an empty text, which callers have to expect.
    if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring_view::npos) {
        name = name.substr(0, dot);
    }
    return std::wstring(name);
}

// A folder listed by the host into a temporary file, read and the file deleted: 0 when nothing readable
// came back.
int ListFolder(xfKestrav400Session* session, std::wstring_view folder, std::vector<std::wstring>& list) {
    // Cleared before anything can fail, so a caller never sees entries of an earlier listing
    // beside a result of 0.
    list.clear();
    if (session == nullptr) {
        return 0;
    }
    const std::filesystem::path file = xfGetTempFileName(L"@XF");
    if (file.empty()) {
        return 0;
    }
    int result = 0;
    if (session->GetDirectoryList(folder, file) > 0) {
        result = xfKestrav400Session::LoadDirectoryList(file, list);
    }
    xfDeleteFile(file);
    return result;
}

// Whether a query result file holds records in its "RECORDS" format: 1 when it does, 0 when it holds
// none, -1 when it cannot be read or tells of a failed statement.
int ReadRecords(const std::filesystem::path& queryResult) {
    xfFormatModel model;
    xfQQueryFile query;
    // A failed statement must stay apart from an empty result: CanDeleteDocument takes 0 as leave
    // to delete, and -1 must not pass for it.
    if (!query.Load(queryResult, &model, true, L"RECORDS") || !query.GetCpfMessageId().empty() ||
        xfReadInt(query.GetSqlCode()) < 0) {
        return -1;
    }
    const auto* records = dynamic_cast<xfSubfileModel*>(model.FindContainedModel(L"RECORDS"));
    return records != nullptr && records->GetRowCount() > 0 ? 1 : 0;
}

} // namespace

xfHelpExchange::~xfHelpExchange() {
    Close();
}

void xfHelpExchange::Close() {
    m_session.Close();
}

// Gives the open session, or sets address, user and password and then connects, in that order. A
// failed attempt is not remembered, so the next exchange tries again.
xfKestrav400Session* xfHelpExchange::Connected() {
    if (m_session.HasConnection()) {
        return &m_session;
    }
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment == nullptr || !m_session.SetURL(environment->GetCgiUrl())) {
        return nullptr;
    }
    m_session.SetUserName(environment->GetUser());
    m_session.SetPassword(environment->GetPassword());
    return m_session.Connect() ? &m_session : nullptr;
}

// True means only that an answer arrived, not that the host agreed; callers judge the action code
// or the command result themselves. On false the response is left as it was.
bool xfHelpExchange::Exchange(const xfRequestPairs& head, xfKestrav400Response& response) {
    xfKestrav400Session* session = Connected();
    if (session == nullptr) {
        return false;
    }
    xfKestrav400Request request;
    std::string body;
    if (request.BuildPlainRequest(head, body) <= 0 || session->Post(body) <= 0) {
        return false;
    }
    response.LoadBuffer(session->GetAnswer());
    return true;
}

bool xfHelpExchange::SendDocumentAction() {
    if (m_mode != kModeNew && m_mode != kModeDelete) {
        return false;
    }
    const bool created = m_mode == kModeNew;
    // The copy keeps m_descriptor unchanged if the exchange fails or the host gives no usable key.
    // For a removal the copy is sent just as the descriptor stands.
    xfKVHDC descriptor = m_descriptor;
    if (created) {
        descriptor.m_helpClass = m_classId;
        descriptor.m_path = xfHelpStorage(Config(), m_key.m_library).GetStoredPath(m_documentPath, m_classId);
        descriptor.m_title = m_title;
        descriptor.m_attribute.sequence = 0;
    }
    xfKestrav400Response response;
    if (!Exchange({{L"ACTION", created ? L"KVHDCSAVE" : L"KVHDCDEL"},
                   {L"DSPFLIB", m_key.m_library},
                   {L"XKEYUN", descriptor.m_key},
                   {L"XPATHD", descriptor.m_path},
                   {L"XHLPCL", Number(descriptor.m_helpClass)},
                   {L"XTITLE", descriptor.m_title},
                   {L"STDHLP", m_key.m_standardFunction ? L"Y" : L"N"}},
                  response) ||
        response.GetActionCode() != kActionProceed) {
        return false;
    }
    if (!created) {
        return true;
    }
    // The document is the host's only with the key it gave it; without one nothing is taken, so no rule
    // can be written for a keyless document.
    const std::wstring& key = response.GetCommandResult();
    // A key of 256 characters is taken, one of 257 is refused. After a refusal m_descriptor keeps
    // its former key.
    if (key.empty() || key.size() > kHelpKeyLimit) {
        return false;
    }
    descriptor.m_key = key;
    m_descriptor = std::move(descriptor);
    return true;
}

bool xfHelpExchange::SendRuleAction() {
    if (m_mode != kModeNew && m_mode != kModeDelete) {
        return false;
    }
    const bool created = m_mode == kModeNew;
    // The rule's text begins with the key, so for a new document SendDocumentAction has to succeed
    // first.
    if (m_descriptor.m_key.empty()) {
        return false;
    }
    // This changes the member itself and lasts even if the exchange then fails. A selected
    // language is still sent, as an empty XFLANG.
    if (m_key.m_language.text == L"*SYSVAL") {
        m_key.m_language.text.clear();
    }
    const bool standard = m_key.m_standardFunction;
    xfKVHDC descriptor = m_descriptor;
    if (created) {
        descriptor.m_attribute.keywordId = m_classId;
        descriptor.m_helpClass = m_classId;
        descriptor.m_path = m_documentPath;
        descriptor.m_title = m_title;
        descriptor.m_attribute.sequence = 0;
        descriptor.m_new = true;
    }
    // Key "K1" and title "Intro" give "K1::Intro". CanDeleteDocument searches for the same form,
    // so the two must change together.
    const std::wstring rule = descriptor.m_key + L"::" + descriptor.m_title;
    xfRequestPairs head;
    if (created) {
        head.emplace_back(L"ACTION", standard ? L"KVWRTATR" : L"KVWRTCATR");
    } else {
        head.emplace_back(L"ACTION", standard ? L"KVDELATR" : L"KVDELCATR");
    }
    // Company, group and user make a rule customised; a standard rule is only ever by language.
    std::wstring company, language, group, user;
    // Each row binds a part of the key to a local text. Only a scope that is really sent fills its
    // text, so the attribute later records exactly what the host was told and leaves the others
    // empty.
    const struct {
        const wchar_t* element;
        const xfCustomKeys::Part& part;
        bool customisedOnly;
        std::wstring& written;
    } scopes[] = {
        {L"XFCOMP", m_key.m_company, true, company},
        {L"XFLANG", m_key.m_language, false, language},
        {L"XFGRP", m_key.m_group, true, group},
        {L"XFUSER", m_key.m_user, true, user},
    };
    for (const auto& scope : scopes) {
        if (scope.part.selected && (!scope.customisedOnly || !standard)) {
            scope.written = scope.part.text;
            head.emplace_back(scope.element, scope.written);
        }
    }
    head.emplace_back(L"DSPFLIB", m_key.m_library);
    if (m_key.m_displayFile.selected) {
        head.emplace_back(L"XDSPFN", m_key.m_displayFile.text);
    }
    if (m_key.m_format.selected) {
        head.emplace_back(L"XFFMTN", m_key.m_format.text);
    }
    std::wstring fieldText;
    if (m_key.m_field.selected) {
        fieldText = m_key.m_field.text;
        head.emplace_back(L"XFFLDN", fieldText);
    }
    // A menu function goes out as a field name with "+" before it: "MENU1" becomes "+MENU1". If a
    // field is selected too, fieldText keeps the field's name for the attribute.
    if (m_key.m_menuFunction.selected) {
        const std::wstring menu = L"+" + m_key.m_menuFunction.text;
        if (!m_key.m_field.selected) {
            fieldText = menu;
        }
        head.emplace_back(L"XFFLDN", menu);
    }
    head.emplace_back(L"XFATYP", Number(descriptor.m_attribute.keywordId));
    head.emplace_back(L"XFSEQA", Number(descriptor.m_attribute.sequence));
    head.emplace_back(L"XFRULE", rule);

    xfKestrav400Response response;
    // Without an answer the method ends here. A refusal goes on, so the display file's description
    // is still updated below.
    if (!Exchange(head, response)) {
        return false;
    }
    bool answered = response.GetActionCode() == kActionProceed;
    if (created) {
        // Only the host's sequence makes the rule one the editor can find again.
        const long long sequence = xfReadDecimalInRange(response.GetCommandResult(), 0, INT_MAX);
        // For a new rule the sequence alone decides and replaces the PROCEED test: an answer of 7
        // succeeds, 0 does not. The upper bound INT_MAX keeps the later cast to int exact.
        answered = sequence > 0;
        if (answered) {
            xfAttribute& attribute = descriptor.m_attribute;
            attribute.xfc = company;
            attribute.xfl = language;
            attribute.xfg = group;
            attribute.xfu = user;
            attribute.xff = m_key.m_format.selected ? m_key.m_format.text : L"N";
            attribute.xfo = fieldText;
            attribute.SetValue(rule);
            attribute.ParseParts();
            attribute.sequence = static_cast<int>(sequence);
            m_descriptor = std::move(descriptor);
        }
    }
    // The host changed its rule files: the display file's description follows them.
    m_session.UpdateDisplayFileDescription(m_key.m_library, m_key.m_displayFile.text, m_displayFileCcsid);
    return answered;
}

int xfHelpExchange::ListTemplates(std::vector<std::wstring>& list) {
    const std::wstring folder = xfHelpStorage(Config(), m_key.m_library).GetTemplatesFolder(m_classId);
    // Without a connection ListFolder receives a null session, empties the list and returns 0.
    return ListFolder(Connected(), folder, list);
}

int xfHelpExchange::UploadHtml(std::wstring_view hostPage, const std::filesystem::path& localPage) {
    const std::wstring local = xfFromPath(localPage);
    xfObjectURL page(hostPage, m_key.m_library);
    // Only this upload sets the result. The companion files are sent even when the page itself
    // failed.
    const int uploaded = page.UploadToHost(hostPage, local) == xfObjectURL::kReady ? 1 : 0;

    const std::wstring name = PageName(hostPage);
    const std::wstring hostCompanion = m_hostFolder + L"/" + name + L"_file";
    if (xfKestrav400Session* session = Connected()) {
        session->CheckIfsPath(hostCompanion);
    }
    // The local folder is looked for under the host page's name, not the local file's: for host
    // page "intro.html" it must be "intro_file" beside the local page.
    const std::filesystem::path localCompanion = localPage.parent_path() / xfToPath(name + L"_file");
    std::error_code error;
    // The link itself is tested, so a symbolic link to a folder ends here just as a missing folder
    // does.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(localCompanion, error))) {
        return uploaded;
    }
    // Only the folder's own regular files go up; a symbolic link is not followed, so nothing outside the
    // companion folder can be sent.
    std::vector<std::filesystem::path> files;
    // An error while reading the folder ends the loop without an exception; files gathered until
    // then are still uploaded.
    for (std::filesystem::directory_iterator it(localCompanion, error), end; !error && it != end;
         it.increment(error)) {
        if (it->symlink_status(error).type() == std::filesystem::file_type::regular) {
            files.push_back(it->path());
        }
    }
    // Directory order is unspecified; sorting makes the upload order repeatable.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        const std::wstring target = hostCompanion + L"/" + xfFromPath(file.filename());
        xfObjectURL part(target, m_key.m_library);
        part.UploadToHost(target, xfFromPath(file));
    }
    return uploaded;
}

std::wstring xfHelpExchange::HostCompanionFolder() const {
    return xfHelpStorage(Config(), m_key.m_library).GetRoot() + L"/" + Number(m_classId) + L"/" +
           PageName(m_descriptor.m_path) + L"_file";
}

void xfHelpExchange::DeleteHostHtmlFolder() {
    xfKestrav400Session* session = Connected();
    if (session == nullptr) {
        return;
    }
    // An empty page name would make the folder "<root>/<class>/_file", which belongs to no page,
    // so nothing is removed.
    if (PageName(m_descriptor.m_path).empty()) {
        return;
    }
    const std::wstring folder = HostCompanionFolder();
    std::vector<std::wstring> listed;
    // The result is not checked: after a failed listing the list is empty and only the folder's
    // removal is asked for.
    ListFolder(session, folder, listed);
    for (const std::wstring& entry : listed) {
        const std::wstring name = BareName(entry);
        if (!name.empty()) {
            session->RemoveIfsObject(folder + L"/" + name);
        }
    }
    session->RemoveIfsPath(folder);
}

bool xfHelpExchange::CanDeleteDocument() {
    // The library qualifies a file in the statement: only a host object name may stand there.
    if (!xfIsIbmiName(m_key.m_library)) {
        return false;
    }
    xfKestrav400Session* session = Connected();
    if (session == nullptr) {
        return false;
    }
    // The file follows m_standardFunction, as the action in SendRuleAction does. Apostrophes are
    // doubled because a title like "User's guide" would otherwise end the SQL literal early.
    const std::wstring sql = L"SELECT XFSEQA FROM " + m_key.m_library + L"/" +
                             (m_key.m_standardFunction ? L"KVATR" : L"KVATRC") + L" WHERE XFRULE = '" +
                             xfDoubleApostrophes(m_descriptor.m_key + L"::" + m_descriptor.m_title) + L"'";
    const std::filesystem::path result = xfGetTempFileName(L"@QQ");
    if (result.empty()) {
        return false;
    }
    // Both the run and the reading must succeed. Any doubt counts as still linked, so a document
    // is not given up because a query failed.
    const bool unlinked =
        session->RunQuery(sql, result, kLinksQueryAttempts) == 1 && ReadRecords(result) == 0;
    xfDeleteFile(result);
    return unlinked;
}

bool xfHelpExchange::HasRecords(const std::filesystem::path& queryResult) {
    // An unreadable result also gives false here, so false does not prove that there are no
    // records.
    return ReadRecords(queryResult) > 0;
}
