#pragma once
// The interactive host job behind one session document. The job owns the session with the gateway, the
// request builder, the response reader, the outermost record format every answer is applied to, the
// lists the display layer keeps per job, the drill-down entries and the worker threads. It starts host
// work from a command string (a new job, a program in a running job, a plain command), runs host-file
// commands and interactive SQL, and waits out the host's RETRY answers until the user stops.
//
// Everything runs on the caller's (user-interface) thread and blocks it while the host is asked. Every
// request operation answers 1 for success and 0 for failure, and sends nothing without a session.
#include "FieldCommands.h"
#include "xfBaseModel.h"
#include "xfDrillDownModel.h"
#include "xfFormatJob.h"
#include "xfFormatModel.h"
#include "xfImgText.h"
#include "xfKestrav400MessageList.h"
#include "xfKestrav400Request.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfMovableComponentsList.h"
#include "xfObjectArray.h"
#include "xfSessionLink.h"
#include "xfThreadsManager.h"
#include "za400UIEnvironmentControl.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Texts of the job's message boxes.
inline constexpr unsigned kMsgBatchCommandStarted = 57411;
inline constexpr const wchar_t* kTextBatchCommandStarted = L"Comando interattivo lanciato correttamente.";
inline constexpr unsigned kMsgProgramStillRunning = 57470;
inline constexpr const wchar_t* kTextProgramStillRunning =
    L"Il programma richiesto sta eseguendo un'elaborazione \nche richiede più tempo del previsto.\n"
    L"Per riprendere il controllo dell'applicazione\nPremere il tasto RIPROVA";

// Where the result of an interactive SQL request will be, for a caller that polls for it itself.
struct xfSqlResultRecord {
    int done = 0;
    std::wstring resultObject; // CMDRES: the host file of the result
    std::wstring readyObject;  // RDYPATH: the host file whose presence says the result is complete
    std::filesystem::path localPath;
};

// A program request in command-string form, taken apart: program text "###" job name "@" K18 "@" KPGM18
// "@" batch "@" company id.
struct xfProgramCommand {
    std::wstring program;
    std::wstring jobName;
    std::wstring jobKey;     // K18, 18 characters
    std::wstring programKey; // KPGM18, 18 characters
    std::wstring batch;
};

// Takes the command string apart from its end; nothing when it has no "###" or is too short to hold the
// two 18-character keys where they belong.
[[nodiscard]] std::optional<xfProgramCommand> xfParseProgramCommand(std::wstring_view command);

// The job and display-file identity of the screen a format belongs to: only the outermost format (the
// end of the master links) carries it, a record format's own header is empty.
[[nodiscard]] const xfFormatHeader& xfScreenHeader(const xfFormatModel& format);

// Clears the drill-down flag of every drill-down command of the environment's commands catalogue.
void xfResetCommandListFlags();

class xfJobModel : public xfBaseModel, public xfFormatJob, public xfActiveJob {
public:
    static constexpr int kSqlReadyAttempts = 60;
    static constexpr int kSqlReadyPauseMs = 1000;
    static constexpr std::size_t kKeyLength = 18;

    // The members empty, the master format made and linked back, the drill-down entries built.
    xfJobModel();
    // Messages deleted; outside single-job mode the master format closes with its QUIT allowed; then
    // the movable components, the master format, the pending objects, the session and the drill-downs go.
    ~xfJobModel() override;
    xfJobModel(const xfJobModel&) = delete;
    xfJobModel& operator=(const xfJobModel&) = delete;

    // The job's own operations.
    virtual void AddMovableComponent(std::unique_ptr<xfMovableComponent> component);
    virtual void DeleteMovableComponents();
    virtual int StartProgramRequest(std::wstring_view program, std::wstring_view serverJob,
                                    std::wstring_view serverJobKey, std::wstring_view serverProgramKey,
                                    std::wstring_view batch, std::wstring_view action);
    virtual int StartJob(std::wstring_view command, std::optional<std::wstring_view> menuKey);
    virtual int RunCommandString(std::wstring_view command);
    virtual int SubmitStartCommand(std::wstring_view program, int direct);
    virtual int RunHostFileCommand(const xfFormatModel& format, std::wstring_view command,
                                   const std::filesystem::path& localPath, int download,
                                   std::wstring_view action);
    virtual int RunSqlRequest(const xfFormatModel& format, std::wstring_view statement,
                              const std::filesystem::path& localPath, xfSqlResultRecord* result);
    int AddThread(std::unique_ptr<xfWorkerThread> thread) override;
    void TerminateThreads() override;

    // The session: made once (owned) with the agent name; nothing when one exists.
    void CreateSession(std::wstring_view agentName);
    void DeleteSession();
    // Gives the master format the job's session (made when missing), connected as the signed-on user;
    // also for a document that starts no host job of its own but talks to the host for another's (a query
    // window's updates). False when there is no session.
    bool LinkMasterToSession();
    // A screen the client builds itself (a query window's): no host program reads its keys, so the
    // screen's requests are never sent, whatever session the master format was given.
    void SetClientScreen(bool own) { m_clientScreen = own; }
    [[nodiscard]] bool IsClientScreen() const { return m_clientScreen; }
    // Persistent-job mode: an environment that holds no host job yet takes this job's identity from the
    // last answer.
    void RecordSharedJob();
    [[nodiscard]] xfKestrav400Session* GetSession() const { return m_session.get(); }

    // The cursor block the format request sends.
    void SetCurrentField(xfFieldModel* field);
    [[nodiscard]] xfFieldModel* GetCurrentField() const { return m_currentField; }
    [[nodiscard]] int GetCursorColumn() const { return m_cursorColumn; }
    [[nodiscard]] int GetCursorRow() const { return m_cursorRow; }
    [[nodiscard]] int GetWindowColumn() const { return m_windowColumn; }
    [[nodiscard]] int GetWindowRow() const { return m_windowRow; }
    [[nodiscard]] int GetCursorRecord() const { return m_cursorRecord; }
    [[nodiscard]] int GetRecordDistance() const { return m_recordDistance; }

    void SetJobName(std::wstring_view name) { m_jobName = name; }
    [[nodiscard]] const std::wstring& GetCompanyId() const { return m_companyId; }
    // The name of the screen's field that shows the company; empty while no screen names one.
    [[nodiscard]] const std::wstring& GetCompanyFieldName() const { return m_companyFieldName; }
    void SetCompanyFieldName(std::wstring_view name) { m_companyFieldName = name; }
    [[nodiscard]] int HasStartedSharedJob() const { return m_startedSharedJob; }
    [[nodiscard]] int HasSpecialFormat() const { return m_specialFormatSeen; }

    // Pending objects: owned until ClearRequests.
    void AddRequest(std::unique_ptr<xfBaseModel> object) { m_pendingObjects.Add(std::move(object)); }
    void ClearRequests() { m_pendingObjects.RemoveAndDeleteAll(); }
    [[nodiscard]] const xfMovableComponentsList& GetMovableComponents() const { return *m_movable; }

    // Drill-down entries.
    [[nodiscard]] const xfObjectArray<xfDrillDownModel>& GetDrillDowns() const { return m_drillDowns; }
    void RefreshDrillDowns();
    // The text a field shows while the user has typed into it and the value is not stored yet; none when
    // the field holds what it shows.
    using TypedText = std::function<std::optional<std::wstring>(const xfFieldModel&)>;
    // The parameter values of the drill-down as the screen's fields hold them now, a field's typed text
    // before its stored value; empty when the model is none of this job's.
    [[nodiscard]] std::vector<std::wstring> CollectDrillDownValues(const xfDrillDownModel& model,
                                                                   const TypedText& typed) const;

    [[nodiscard]] xfKestrav400Request& GetRequest() { return m_request; }
    [[nodiscard]] xfKestrav400Response& GetResponse() { return m_response; }
    [[nodiscard]] xfKestrav400MessageList& GetMessages() { return m_messages; }
    [[nodiscard]] xfImgTextMap& GetImageTexts() { return m_imageTexts; }

    // xfFormatJob.
    [[nodiscard]] std::wstring GetJobName() const override { return m_jobName; }
    void SetCursorFieldName(const std::wstring& name) override { m_firstFieldName = name; }
    [[nodiscard]] std::wstring GetCursorFieldName() const override { return m_firstFieldName; }
    void SetFocusFieldName(const std::wstring& name) override { m_secondFieldName = name; }
    [[nodiscard]] std::wstring GetFocusFieldName() const override { return m_secondFieldName; }
    void SetSelectionFieldName(const std::wstring& name) override { m_thirdFieldName = name; }
    [[nodiscard]] std::wstring GetSelectionFieldName() const override { return m_thirdFieldName; }
    void AddFieldReference(xfFieldModel* field) override { m_firstWorkList.push_back(field); }
    [[nodiscard]] const std::vector<xfFieldModel*>& GetFieldReferences() const override {
        return m_firstWorkList;
    }
    void AddSecondFieldReference(xfFieldModel* field) override { m_secondWorkList.push_back(field); }
    [[nodiscard]] const std::vector<xfFieldModel*>& GetSecondFieldReferences() const override {
        return m_secondWorkList;
    }
    void ClearWorkLists() override {
        m_firstWorkList.clear();
        m_secondWorkList.clear();
    }
    // The shown texts of the service fields of the active formats, each " %s ".
    [[nodiscard]] std::wstring BuildFunctionKeyText() override;
    [[nodiscard]] xfFormatModel* GetMasterFormat() const override { return m_master.get(); }
    [[nodiscard]] xfFormatModel* GetNamedMasterFormat() const override { return m_namedMaster; }
    void SetNamedMasterFormat(xfFormatModel* format) override { m_namedMaster = format; }
    [[nodiscard]] xfFormatModel* GetCurrentFormat() const override { return m_currentFormat; }
    void SetCurrentFormat(xfFormatModel* format) override { m_currentFormat = format; }
    [[nodiscard]] xfFormatModel* GetWindowFormat() const override { return m_windowFormat; }
    // Nothing when unchanged; a null window format also clears the current field.
    void SetWindowFormat(xfFormatModel* format) override;
    void SetState(int state) override { m_state = state; }
    [[nodiscard]] int GetState() const override { return m_state; }
    void SetMode(int mode) override { m_mode = mode; }
    [[nodiscard]] int GetMode() const override { return m_mode; }
    void SetCursorLine(int line) override { m_cursorRow = line; }
    [[nodiscard]] int GetCursorLine() const override { return m_cursorRow; }
    void SetCursorRecord(int recordNumber, int distance) override {
        m_cursorRecord = recordNumber;
        m_recordDistance = distance;
    }
    [[nodiscard]] bool LookupImageText(std::wstring_view name, std::wstring& text) const override;
    [[nodiscard]] xfErrorMessageMarks& GetErrorMessageMarks() override { return m_errorMarks; }
    void ClearMessages() override { m_messages.RemoveAndDeleteAll(); }
    int AddMessage(int type, int severity, const std::wstring& text) override {
        m_messages.Add(std::make_unique<xfKestrav400Message>(type, severity, text));
        return static_cast<int>(m_messages.GetSize());
    }

    // xfActiveJob: a command for the active session opens a session document of its own.
    void SubmitStartCommand(const std::wstring& command) override { SubmitStartCommand(command, 0); }
    [[nodiscard]] std::wstring GetDisplayFileName() const override;
    [[nodiscard]] std::wstring GetDisplayFileLibrary() const override;
    [[nodiscard]] std::wstring GetFunctionKeyText() const override;
    [[nodiscard]] xfBaseModel* GetSubfileMessageTarget() override;
    [[nodiscard]] xfBaseModel* FindSubfileMessageTarget() override;
    [[nodiscard]] bool GetJobKeys(std::wstring& name, std::wstring& jobKey,
                                  std::wstring& programKey) const override;

private:
    enum class Operation { StartJob, ProgramRequest };

    // Posts the request built into m_body and runs the answer loop.
    int RunAnswerLoop(Operation operation, bool batch);
    // The RETRY answer: asks the user when the counter has reached the limit, sends the RETRY query.
    // False when the operation ends (the user stopped or the query failed).
    bool Retry(int& counter, int limit);
    // PROCEED of a start: the master format learns it runs a host job.
    void MarkJobStarted();
    int StartJobMarkingSharedJob(std::wstring_view command, std::optional<std::wstring_view> menuKey);
    int RunProgramCommand(std::wstring_view command, std::wstring_view action);
    // The answer of the last exchange, loaded and its job name stored; its action code, 0 when there
    // is no usable answer.
    int ReadAnswer(long size);
    // The answer of a service request of the job (a host-file command, an SQL statement) loaded; the job
    // name it gives is stored. Its action code.
    int LoadJobAnswer();
    // A header value of the last answer itself; values of earlier answers never count.
    [[nodiscard]] const std::wstring& Answered(std::string_view name) const;
    int FetchSqlObject(std::wstring_view object, const std::filesystem::path& localPath);
    void BuildDrillDowns();
    // The function-key text; notes a special format when it meets one.
    [[nodiscard]] std::wstring ComposeFunctionKeyText() const;

    int m_cursorColumn = 0;
    int m_cursorRow = 0;
    int m_windowColumn = 0;
    int m_windowRow = 0;
    int m_cursorRecord = 0;
    int m_recordDistance = 0;
    std::wstring m_currentText;
    xfImgTextMap m_imageTexts;
    xfObjectArray<xfBaseModel> m_pendingObjects;
    xfObjectArray<xfDrillDownModel> m_drillDowns;
    // The parameter rules of each drill-down's command, in the same order.
    std::vector<xfCommandRule> m_drillDownRules;
    xfKestrav400Request m_request;
    xfKestrav400Response m_response;
    xfKestrav400MessageList m_messages;
    xfErrorMessageMarks m_errorMarks;
    int m_startedSharedJob = 0;
    bool m_clientScreen = false;
    // Noted while the function-key text is composed, which the active-job interface asks for read-only.
    mutable int m_specialFormatSeen = 0;
    std::wstring m_jobName;
    std::wstring m_secondFieldName;
    std::wstring m_thirdFieldName;
    std::wstring m_companyId;
    std::wstring m_companyFieldName;
    std::wstring m_firstFieldName;
    std::vector<xfFieldModel*> m_firstWorkList;
    std::vector<xfFieldModel*> m_secondWorkList;
    std::unique_ptr<xfKestrav400Session> m_session;
    // The session as the record formats see it; goes with the session.
    std::unique_ptr<xfSessionLink> m_sessionLink;
    std::unique_ptr<xfFormatModel> m_master;
    xfFormatModel* m_namedMaster = nullptr;
    xfFieldModel* m_currentField = nullptr;
    xfFormatModel* m_currentFormat = nullptr;
    xfFormatModel* m_windowFormat = nullptr;
    std::unique_ptr<xfMovableComponentsList> m_movable;
    xfThreadsManager m_threads;
    int m_state = 0;
    int m_mode = 0;
    std::string m_body;
};
