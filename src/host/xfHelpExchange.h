#pragma once
// The help editor's exchanges that need no window: on a session of its own, it registers and removes
// document descriptors, writes and deletes the help rules that tie a document to its subject (and has the
// display file's description brought up to date after each), lists the templates of a class, uploads an
// html page with its companion folder, removes a page's companion folder and asks whether any rule still
// links a document before the document goes.
//
// Office documents become html pages and back through the document converter, a companion program: it is
// started with the source, the output and the names of two flags, and it ends by leaving the ready flag
// (success) or the error flag (failure) beside the source. The client polls the process without blocking,
// pausing on the program clock between looks.
//
// The editor fills the members below before each exchange; wait boxes and messages are the editor's.
#include "xfCommandValues.h"
#include "xfKVHDC.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class xfHelpExchange {
public:
    // What the editor is doing with the document.
    enum Mode { kModeNone = 0, kModeNew = 1, kModeChanged = 2, kModeDelete = 3 };

    xfHelpExchange() = default;
    xfHelpExchange(const xfHelpExchange&) = delete;
    xfHelpExchange& operator=(const xfHelpExchange&) = delete;
    ~xfHelpExchange();

    // Registers a new document (KVHDCSAVE) or removes a descriptor (KVHDCDEL); other modes send nothing.
    // A new document takes the current class, the document path (the file name alone under the help root
    // "KVHPTH", when that leads back to the same document), the title and the sequence 0 only when the
    // host answers PROCEED with its key, which it takes too: a document is never left registered without
    // a key. True when the host answered so (for a removal: answered PROCEED).
    bool SendDocumentAction();
    // Writes a new rule (KVWRTATR / KVWRTCATR) or deletes the rule (KVDELATR / KVDELCATR), standard or
    // customised as the key's standard function says; other modes send nothing, and neither does a
    // descriptor without a key, whose rule would link nothing. A language "*SYSVAL" is emptied in the key
    // first. A new rule takes the class, path, title, the subject as written and its sequence only when
    // the host answers with the sequence. Any answer is followed by UPDDSPD of the key's library and
    // display file with the display file's CCSID, so the next load brings the changed help; no answer
    // changes nothing. True when the host answered with the sequence (for a deletion: answered PROCEED).
    bool SendRuleAction();

    // The FILE texts of the current class's "Templates" folder under the help root: 0 when the listing
    // could not be read, else 1 (an empty listing gives an empty list).
    int ListTemplates(std::vector<std::wstring>& list);
    // Uploads the local page to the host path, then has the host prepare the page's companion folder
    // ("<host folder>/<name>_file", the name being the host page's without extension) and uploads into
    // it every regular file of the local companion folder beside the page (no sub-folder, no symbolic
    // link followed). 1 when the page itself went up, else 0; the companion files' failures are not told.
    int UploadHtml(std::wstring_view hostPage, const std::filesystem::path& localPage);
    // Removes the companion folder of the document's page under the help root: every file the host lists
    // in it (each name reduced to a bare name, so a listing cannot reach outside the folder), then the
    // folder.
    void DeleteHostHtmlFolder();
    // Whether the descriptor's document may go: true only when the query for rules of the library that
    // still hold "<key>::<title>" ran and found none. False without a library that is a host object name.
    bool CanDeleteDocument();
    // Whether the "RECORDS" format of a query result file holds at least one record.
    static bool HasRecords(const std::filesystem::path& queryResult);

    // 1 when the converter made the output, else 0: to html it is looked at up to 120 times 500 ms apart,
    // to a document 60 times 1000 ms apart. A converter still running after that, or that cannot be
    // provided or started, fails.
    int ConvertToHtml(const std::wstring& source, const std::wstring& output);
    int ConvertToDocument(const std::wstring& source, const std::wstring& output);

    // The exchanges' own session (agent "KESTRAV400 2.0"), connected to the environment's gateway with
    // the signed-on user on first use. Closed by Close or with the object.
    xfKestrav400Session& GetSession() { return m_session; }
    void Close();

    int m_mode = kModeNone;
    xfCustomKeys m_key;          // the subject of the rule, its library and folder library
    xfKVHDC m_descriptor;        // the document's descriptor, with its rule
    int m_classId = 0;           // the current help class
    std::wstring m_documentPath; // the document's path on the host
    std::wstring m_title;        // the title text
    std::wstring m_hostFolder;   // the host folder of the document
    long m_displayFileCcsid = 0; // the display file's CCSID

private:
    // The session, connected; nullptr when no connection could be made.
    xfKestrav400Session* Connected();
    // Posts a KVDOC request of these head values; the answer parsed into `response`. False without one.
    bool Exchange(const xfRequestPairs& head, xfKestrav400Response& response);
    // The companion folder of the document's page under the help root.
    [[nodiscard]] std::wstring HostCompanionFolder() const;

    xfKestrav400Session m_session{xfKestrav400Session::kAgentName};
};
