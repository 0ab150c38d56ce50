#pragma once
// The host gateway's answer to a request: root "KVDOC", first child "KVHEAD" with one element per value,
// then optionally one data element ("KVDATA", "KVUSRDTA" or "KVFMTS") and, after "KVFMTS", the host's
// messages ("KVMSG"). The response keeps every header value it knows, classifies the action into a code
// (what the interaction loop dispatches on), turns the display file's date and time into a local time and
// sorts the messages into the ordinary and the severe list.
//
// A response is reused from answer to answer: every load clears what Reset names plus "MESSAGE",
// "ERRORCODE" and "ACTION" and overwrites each value the answer carries; the other texts keep the previous
// answer's values, and the messages pile up until their consumer takes them. A bad answer (not XML,
// truncated, not "KVDOC" with "KVHEAD" first) gives the action code 0 and reads nothing.
#include "xfFormatResponse.h"
#include "xfHostResponse.h"
#include "xfKestrav400MessageList.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class xfFieldModel;
class xfFormatModel;
class xfSubfileRow;

// The action codes of an answer's "ACTION".
enum xfResponseAction : int {
    kActionUnknown = 0, // anything else, or no "ACTION"
    kActionProceed = 1,
    kActionNewFormat = 2,
    kActionRewind = 3,
    kActionRetry = 4,
    kActionProgramError = 5,
    kActionQuit = 6,
    kActionNoEntry = 7,        // "ENOENT": the object does not exist
    kActionDisabledUser = 8,   // "EDISUSR"
    kActionNoRecord = 9,       // "ENOREC"
    kActionChangePassword = 10 // "ECHPWD"
};

// The code of an action text: exact, case-sensitive; kActionUnknown for any other text.
[[nodiscard]] int xfClassifyResponseAction(std::wstring_view action);

class xfKestrav400Response : public xfHostResponse, public xfFormatResponse {
public:
    static constexpr std::size_t kIndicatorCount = 24;

    xfKestrav400Response() = default;

    // Reset, the base load and, when a document came out, Parse. The action code.
    int LoadFile(const std::filesystem::path& path) override;
    int LoadBuffer(std::string_view bytes) override;

    // Is-window and has-subfile false, format names and stack emptied, password expiry days -1, display-file
    // time -1, display-file CCSID 0, tree positions and action code 0. Texts and messages stay.
    void Reset();
    // Reads the loaded document; the number of header values read.
    int Parse();

    [[nodiscard]] int GetActionCode() const { return m_actionCode; }

    // Header values, each the text of a "KVHEAD" element: SVRDATE, SVRTIME, SVRSYSNAME, SVRUSER, ACTION,
    // K18, KPGM18, DSPFNAME, KVDSPFLIB, MSTFMTN, KVSFLROLL, KVSFLROLLTOP, MESSAGE, EXCEPTION_ID,
    // EXCEPTION_MESSAGE, ERRORCODE, JOBNUMBER, JOBNAME, OBJNAME, STATUS, CMDRES, SAVEPATH, RDYPATH.
    [[nodiscard]] const std::wstring& GetServerDate() const { return m_serverDate; }
    [[nodiscard]] const std::wstring& GetServerTime() const { return m_serverTime; }
    [[nodiscard]] const std::wstring& GetServerSystemName() const { return m_serverSystemName; }
    [[nodiscard]] const std::wstring& GetServerUser() const { return m_serverUser; }
    [[nodiscard]] const std::wstring& GetActionText() const { return m_actionText; }
    [[nodiscard]] const std::wstring& GetJobKey() const { return m_jobKey; }
    [[nodiscard]] const std::wstring& GetProgramKey() const { return m_programKey; }
    [[nodiscard]] const std::wstring& GetDisplayFileName() const { return m_displayFileName; }
    [[nodiscard]] const std::wstring& GetDisplayFileLibrary() const { return m_displayFileLibrary; }
    [[nodiscard]] const std::wstring& GetMasterFormatName() const { return m_masterFormatName; }
    [[nodiscard]] const std::wstring& GetSubfileRoll() const { return m_subfileRoll; }
    [[nodiscard]] const std::wstring& GetSubfileRollTop() const { return m_subfileRollTop; }
    [[nodiscard]] const std::wstring& GetMessage() const { return m_message; }
    [[nodiscard]] const std::wstring& GetExceptionId() const { return m_exceptionId; }
    [[nodiscard]] const std::wstring& GetExceptionMessage() const { return m_exceptionMessage; }
    [[nodiscard]] const std::wstring& GetErrorCode() const { return m_errorCode; }
    [[nodiscard]] const std::wstring& GetJobNumber() const { return m_jobNumber; }
    [[nodiscard]] const std::wstring& GetJobName() const { return m_jobName; }
    // A header value of this very answer (one of the names above); empty when the answer did not carry
    // it. The getters above may give an earlier answer's value.
    [[nodiscard]] const std::wstring& GetAnswerValue(std::string_view name) const;
    // The job this very answer names: its own JOBNAME, else its own JOBNUMBER.
    [[nodiscard]] const std::wstring& GetAnswerJobName() const {
        const std::wstring& name = GetAnswerValue("JOBNAME");
        return name.empty() ? GetAnswerValue("JOBNUMBER") : name;
    }
    [[nodiscard]] const std::wstring& GetObjectName() const { return m_objectName; }
    [[nodiscard]] const std::wstring& GetStatus() const { return m_status; }
    [[nodiscard]] const std::wstring& GetCommandResult() const { return m_commandResult; }
    [[nodiscard]] const std::wstring& GetSavePath() const { return m_savePath; }
    [[nodiscard]] const std::wstring& GetReadyPath() const { return m_readyPath; }
    // KVIND24: its first 24 characters, one indicator flag each.
    [[nodiscard]] const std::wstring& GetIndicatorFlags() const { return m_indicatorFlags; }
    // FMTISWIN and DSPHAVESFL: true when the text begins with "Y".
    [[nodiscard]] bool IsWindow() const { return m_isWindow; }
    [[nodiscard]] bool HasSubfile() const { return m_hasSubfile; }
    // KVFMTS inside KVHEAD: the "O" attribute of each child, or its name.
    [[nodiscard]] const std::vector<std::wstring>& GetFormatNames() const { return m_formatNames; }
    // A window answer names the window's record only: the format controller adds the record's window
    // container before the answer is applied, so the container counts as active too.
    void AddFormatName(std::wstring name) { m_formatNames.push_back(std::move(name)); }
    // STACK: the text of each child.
    [[nodiscard]] const std::vector<std::wstring>& GetStack() const { return m_stack; }
    // PWDEXPDAYS; -1 when absent.
    [[nodiscard]] std::int32_t GetPasswordExpiryDays() const { return m_passwordExpiryDays; }
    // PWDCHGDATE (YYYYMMDD) as the local time of that day; -1 until an answer carried a real date.
    [[nodiscard]] std::int64_t GetPasswordChangeDate() const { return m_passwordChangeDate; }
    // DSPFDATE (yymmdd) and DSPFTIME (hhmmss) as a local time; -1 when either is absent or they are not a
    // real date and time (so a cached description is never taken for current on a broken stamp).
    [[nodiscard]] std::int64_t GetDisplayFileTime() const { return m_displayFileTime; }
    // DSPFCCSID; 0 when absent.
    [[nodiscard]] std::int32_t GetDisplayFileCcsid() const { return m_displayFileCcsid; }

    // Positions in the loaded document (null when the answer has no such element); valid until the next load.
    [[nodiscard]] xmlNodePtr GetDocumentNode() const { return m_documentNode; }
    [[nodiscard]] xmlNodePtr GetDataNode() const { return m_dataNode; }
    [[nodiscard]] xmlNodePtr GetFormatsNode() const { return m_formatsNode; }
    [[nodiscard]] xmlNodePtr GetMessagesNode() const { return m_messagesNode; }
    [[nodiscard]] xmlNodePtr GetUserDataNode() const { return m_userDataNode; }

    // xfFormatResponse: what the record formats read when the answer is applied to them
    // (xfKestrav400ResponseFormats.cpp).
    [[nodiscard]] bool HasFormatHeader() const override;
    void ReadFormatHeader(xfFormatResponseHeader& out) const override;
    [[nodiscard]] xmlNodePtr GetFormatsElement() const override { return m_formatsNode; }
    long DecodeFormatElement(xmlNodePtr element, xfFormatModel* format) override {
        return DecodeFormatData(element, format);
    }
    // The ordinary messages, taken out of the list.
    [[nodiscard]] std::vector<xfFormatMessage> TakeMessages() override;

    // The messages received so far: those of severity 99 or 9999 in the severe list, the others in the
    // ordinary one.
    [[nodiscard]] xfKestrav400MessageList& GetMessages() { return m_messages; }
    [[nodiscard]] xfKestrav400MessageList& GetSevereMessages() { return m_severeMessages; }

    // The format data of one child of the answer's "KVFMTS" put into the model of the same format
    // (xfKestrav400FormatData.cpp): field values (documents written as files in the temporary folder),
    // indicators, subfile rows, roll values and the job's error-message marks; a message field shown adds
    // an ordinary message. The number of child elements handled; 0 without an element or a format.
    long DecodeFormatData(xmlNodePtr element, xfFormatModel* format);
    // The attributes "O" (lookup name), "E", "M", "B" (decimal, stopping at the ends of the 32-bit range),
    // "name" and "encoding" of an element, each into its output only when present.
    static void ReadAttributes(xmlNodePtr element, std::wstring& lookupName, std::wstring& eName,
                               std::wstring& mText, std::int32_t& bNumber, std::wstring& fileName,
                               std::wstring& encoding);
    // A "KVROW"'s header: the record number (a name ending in "RRN"; 1 when absent), the indicators (in
    // "D99", at most 79 characters) and the READC flag (in "ADC", its first character), which ends the
    // header. `next` receives the first element after it, null when the row has none.
    static void ReadRowHeader(xmlNodePtr row, std::int32_t& recordNumber, std::wstring& indicators,
                              wchar_t& readc, xmlNodePtr& next);

private:
    // Reads one "KVHEAD" child; the display-file date and time are kept aside.
    void ReadHeaderValue(xmlNodePtr element, std::wstring& displayFileDate, std::wstring& displayFileTime,
                         bool& haveDate, bool& haveTime);
    void ReadMessages(xmlNodePtr first);
    // One field of a "KVROW", and one field of a format (fileName: the "name" attribute when present).
    void DecodeRowField(xmlNodePtr element, xfSubfileRow& row);
    void DecodeField(xmlNodePtr element, xfFormatModel& format, xfFieldModel& field,
                     const std::wstring& mText, const std::wstring* fileName);
    // Cuts an answer's value to what its field holds (its length; see xfKestrav400FormatData.cpp for the
    // fields that carry more); the first cut of an answer is traced.
    void CutToField(std::wstring& value, const xfFieldModel& field);
    // Empties the texts that describe one answer only: "MESSAGE", "ERRORCODE", "ACTION" and this
    // answer's own header values.
    void ClearAnswerTexts();

    std::wstring m_serverDate;
    std::wstring m_serverTime;
    std::wstring m_serverSystemName;
    std::wstring m_serverUser;
    std::wstring m_actionText;
    std::wstring m_jobKey;
    std::wstring m_programKey;
    std::wstring m_displayFileName;
    std::wstring m_displayFileLibrary;
    std::wstring m_masterFormatName;
    std::wstring m_subfileRoll;
    std::wstring m_subfileRollTop;
    std::wstring m_message;
    std::wstring m_exceptionId;
    std::wstring m_exceptionMessage;
    std::wstring m_errorCode;
    std::wstring m_jobNumber;
    std::wstring m_jobName;
    // The header values this answer carried, by element name.
    std::map<std::string, std::wstring, std::less<>> m_answerValues;
    std::wstring m_objectName;
    std::wstring m_status;
    std::wstring m_commandResult;
    std::wstring m_savePath;
    std::wstring m_readyPath;
    std::wstring m_indicatorFlags;
    bool m_isWindow = false;
    bool m_hasSubfile = false;
    std::vector<std::wstring> m_formatNames;
    std::vector<std::wstring> m_stack;
    std::int32_t m_passwordExpiryDays = -1;
    std::int64_t m_passwordChangeDate = -1;
    std::int64_t m_displayFileTime = -1;
    std::int32_t m_displayFileCcsid = 0;
    xmlNodePtr m_documentNode = nullptr;
    xmlNodePtr m_dataNode = nullptr;
    xmlNodePtr m_formatsNode = nullptr;
    xmlNodePtr m_messagesNode = nullptr;
    xmlNodePtr m_userDataNode = nullptr;
    int m_actionCode = kActionUnknown;
    // A value of this answer was cut to its field, and the trace said so.
    bool m_valuesCutTraced = false;
    xfKestrav400MessageList m_messages;
    xfKestrav400MessageList m_severeMessages;
};
