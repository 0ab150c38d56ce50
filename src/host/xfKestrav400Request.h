#pragma once
// The request documents the client posts to the host gateway: root "KVDOC", first child "KVHEAD" with one
// element per value, in a fixed order per kind of request. Each builder discards the previous document,
// builds its own, serialises it into the caller's buffer (xfClientRequest::SaveToBuffer) and returns the
// size: above 0 when there is something to post, 0 (and an empty buffer) when nothing was built.
//
// Values every request shares come from the environment (PRINTLOG from the print-log-on-CGI option, KVUUID
// from the installation code, the company id, the shared host job of single-job mode) and from the
// environment's current session configuration (language, CCSID, group, printer device, session name and the
// single-job flag). The builders that serve one application take its record as an argument.
//
// Element texts are always escaped: what the user or the host typed never becomes markup.
#include "xfClientRequest.h"
#include "xfSessionConfig.h"

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The values of a saved-defaults request.
struct xfDefaultsRequestValues {
    std::wstring library;       // KVADLIB
    std::wstring user;          // KVUSR
    std::wstring company;       // KVCOMP
    std::wstring groupId;       // KVGRPID
    std::wstring languageId;    // KVLANGID
    std::wstring key;           // DFTKEY
    std::wstring id;            // DFTID
    std::wstring description;   // DFTDES
    bool standard = false;      // STDDFT
    std::wstring fileName;      // DFTFLN
    bool characterData = false; // CDATAR
};

// What the user is told when a changed document is too big to go with the screen (the file's path
// follows on a line of its own).
inline constexpr const wchar_t* kTextDocumentTooBig =
    L"Il documento supera i 64 MB e non può essere inviato al sistema.\n"
    L"Resta nel campo, non inviato, in:";

class xfFieldModel;
class xfFormatModel;
class xfJobModel;
class xfSubfileModel;

// What a format request sends beside the models: values the interaction layer sets before the key goes to
// the host. The status and its indicator go once: the build that sends them sets them back to 0.
struct xfFormatRequestValues {
    int status = 0;                  // STATUS, sent when above 0
    int statusIndicator = 0;         // STSIND, sent with a status when above 0
    std::wstring roll;               // KVSFLROLL of a ROLLNEXT
    int rollUpIndicator = 0;         // ROLLUPIND of a ROLLNEXT
    int lastKeyId = 0;               // the job's last key (5111 + n for Fn): a document field's operation
    bool sendRecordDistance = false; // TRRNDIST carries the job's record distance, else "0"
};

// Where the format request puts the cursor.
struct xfCursorPosition {
    int column = 0;
    int row = 0;
};

// The cursor's screen position for the host: the current field's place (its design position, else the
// job's column and row), for a subfile record moved down to the cursor's record (by the record's lines, or
// in a multi-column subfile, keyword 2142 "w;d" of the control record, to its block and line), left at the
// job's column and row inside a window. Host numbers never overflow it: the result stays in the 32-bit
// range.
[[nodiscard]] xfCursorPosition xfFormatCursorPosition(xfFieldModel* field, int column, int row,
                                                      int recordNumber);

// Name/value pairs of a generic request, sent in the order given.
using xfRequestPairs = std::vector<std::pair<std::wstring, std::wstring>>;

class xfKestrav400Request : public xfClientRequest {
public:
    xfKestrav400Request() = default;

    // "ACTION", "KVLANGID", "KVCCSID", "KVUUID", then one element per pair; the pairs end at the first one
    // with an empty name. Nothing is built without an action, nor when a pair's name cannot be an element
    // name (xfXmlIsValidName: "BAD NAME", "1X", "a<b"): the refusal is traced, the result is 0, the buffer
    // empty and no document is held.
    long BuildRequest(std::wstring_view action, const xfRequestPairs& pairs, std::string& buffer);

    // "PRINTLOG", "ACTION", "JOBNAME", ["PROLOGUE"], the commands, ["EPILOGUE"], "SRVJOB", "SRVK18",
    // "SRVP18", "BATCH". A commands text that begins with "<CMD1>" holds numbered commands
    // "<CMDn>...</CMDn>": each becomes the element "CMDn", followed by "CMDCOUNT" (the number of the last
    // opening tag found); any other text is one "CMD" element.
    long BuildCommandRequest(std::wstring_view action, std::wstring_view commands, std::wstring_view prologue,
                             std::wstring_view epilogue, std::wstring_view jobName,
                             std::wstring_view serverJob, std::wstring_view serverJobKey,
                             std::wstring_view serverProgramKey, std::wstring_view batch,
                             std::string& buffer);

    // "PRINTLOG", "ACTION", "JOBNAME", "LANGID", "CCSID", "KVUUID", "CMD", "SRVJOB", "SRVK18", "SRVP18",
    // "BATCH".
    long BuildJobRequest(std::wstring_view command, std::wstring_view jobName, std::wstring_view serverJob,
                         std::wstring_view serverJobKey, std::wstring_view serverProgramKey,
                         std::wstring_view batch, std::wstring_view action, std::string& buffer);

    // "ACTION", "KVGRPID", "KVCOMPID", "LANGID", "CCSID", "KVUUID", ["PRTDEV"], the job identity, "CMD",
    // ["MENUKEY" when a menu key is given, even an empty one], "PRINTLOG". The job identity in single-job
    // mode: "MONOSESSION" "Y", the shared job's "JOBNUMBER" and "K18" when known, and "JOBNAME" = the shared
    // job's name when known, else as below. Otherwise, with the session name as pattern: a pattern ending
    // in "*" (not "*ALL") sends itself without its "*" as "JOBNAME"; any other pattern sends the caller's
    // job name, followed by "FJOBNAME" = the pattern unless it is empty or "*ALL".
    long BuildStartRequest(std::wstring_view command, std::optional<std::wstring_view> menuKey,
                           std::wstring_view jobName, std::wstring_view companyId, std::wstring_view action,
                           std::string& buffer);

    // "PRINTLOG", "ACTION", "U", "P", "TIMET" (seconds since 1970, decimal).
    long BuildSignOnRequest(std::wstring_view action, std::wstring_view user, std::wstring_view password,
                            std::time_t time, std::string& buffer);

    // The user menu and menu information of an application: "ACTION", "USER", "APPNAME", "KVADLIB",
    // "KVLANGID", "KVCCSID" ("*USRPRF" when empty), "KVGRPID", "KVUUID", "COMPANYID" ("*DEFAULT" when
    // empty), "DFTMNUN", "DFTMNUL", "INITPN", "INITPL", "MMNUN", "MMNUL"; then "USRPS" ("Y"/"N") when only
    // the information is asked for, else "USEMNUTRE" "N"; ["USRLEVEL" above 0]; ["NODUP" "Y" when the
    // record's duplicate flag is 0].
    // The configuration holds no user level or duplicate flag: the caller gives them, and the defaults
    // send neither.
    long BuildUserRequest(std::wstring_view action, const xfSessionConfig& record, std::wstring_view companyId,
                          bool informationOnly, std::string& buffer, int userLevel = 0, int duplicateFlag = 1);

    // "ACTION" "GETKVHCLL", "DSPFLIB", "APPNAME" ("*DEFAULT" when empty), "KVADLIB", "KVLANGID", "KVGRPID".
    long BuildHelpClassesRequest(const xfSessionConfig& record, std::wstring_view displayFileLibrary,
                                 std::string& buffer);

    // "ACTION" "KVHDCGET", "APPNAME" ("*DEFAULT" when empty), "KVADLIB", "KVLANGID", "KVGRPID", "XKEYUN",
    // "DSPFLIB".
    long BuildHelpDocumentRequest(const xfSessionConfig& record, std::wstring_view helpKey,
                                  std::wstring_view displayFileLibrary, std::string& buffer);

    // "PRINTLOG", "ACTION", "DSPFNAME", "KVDSPFLIB", "DSPFCCSID" (decimal), "LANGID" ("*DFT" when empty),
    // "CCSID" ("*USRPRF" when empty), "GRPID" ("*DFT" when empty), "COMPID" (the environment's company id,
    // "*DFT" when empty), "KVUUID". Language, CCSID and group come from the record.
    long BuildDisplayFileRequest(std::wstring_view action, std::wstring_view name, std::wstring_view library,
                                 long ccsid, const xfSessionConfig& record, std::string& buffer);

    // "ACTION", "KVADLIB", "KVLANGID", "KVGRPID", "KVUSR", "KVCOMP", "DFTKEY"; unless the action is
    // "GETDFTLST": "DFTID", "DFTDES", "DFTFLN", "STDDFT" ("Y"/"N"), "CDATAR" ("Y"/"N").
    long BuildDefaultsRequest(std::wstring_view action, const xfDefaultsRequestValues& values,
                              std::string& buffer);

    // Exactly the given values, in their order (the SQL query and remote-command requests).
    long BuildPlainRequest(const xfRequestPairs& pairs, std::string& buffer);

    // "ACTION", "P1", "P2", "P3".
    long BuildParametersRequest(std::wstring_view action, std::wstring_view p1, std::wstring_view p2,
                                std::wstring_view p3, std::string& buffer);

    // The user's input of a screen (xfKestrav400FormatRequest.cpp): "KVHEAD" with the action, the job and
    // display-file identity, the cursor, status and AID and, for "ROLLNEXT", the subfile roll values; then
    // "KVFMTS" with the format data of the master format and of every other active contained format.
    // The master's AID code and the values' status go once. The size; 0 (nothing to post) without a format
    // or a document.
    long BuildFormatRequest(xfFormatModel* format, std::wstring_view action, std::string& buffer);
    // The format data of one format under the parent: its indicators, its changed fields (documents in
    // Base64) or, for a subfile record, its changed rows.
    void AddFormatData(xmlNodePtr parent, xfFormatModel* format);

    [[nodiscard]] xfFormatRequestValues& GetFormatValues() { return m_formatValues; }
    // The roll top, top record number, last record number, last record sent and last record the last
    // "ROLLNEXT" sent, as decimal texts.
    [[nodiscard]] const std::array<std::wstring, 5>& GetRollValues() const { return m_rollValues; }

private:
    // A new document with "KVDOC" and "KVHEAD"; the header element, null when nothing could be made.
    xmlNodePtr StartDocument();
    // Serialises the document built; an empty buffer and 0 when there is nothing to post.
    long Finish(std::string& buffer);
    // The head's cursor block ("CURFLDN" to "TRRNDIST") of the job.
    void AddCursor(xmlNodePtr head, xfJobModel& job);
    // The changed rows of a subfile record.
    void AddSubfileRows(xmlNodePtr element, xfSubfileModel& subfile);
    // A document field: its file posted in Base64 and deleted.
    void AddDocumentField(xmlNodePtr element, xfFieldModel& field);

    xfFormatRequestValues m_formatValues;
    std::array<std::wstring, 5> m_rollValues;
};
