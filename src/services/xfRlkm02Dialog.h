#pragma once
// The attachments dialog: stands in for the host's attachment screen "RLKM02FM". It loads that display
// file into a format model of its own, binds the fields of its record format "KVT2" to native controls,
// lets the user edit the attachment's details and finally answers the host program as a terminal would:
// a "PROCEED" of its own copy of the record format with the indicator of the user's choice ("K01" save,
// "K05" abandon). While it is open it keeps the host job alive and the client's notification channel
// closed.
//
// The answer goes into the caller's response; HasNewAnswer says whether one arrived there. A dialog left
// without an answer (no "KVT2" to answer with, a request the host never answered) leaves the response as
// it was, and the caller must not handle it again.
#include "xfBaseDialog.h"
#include "xfLinkClass.h"

#include <QBasicTimer>
#include <QIcon>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class xfFieldModel;
class xfFormatModel;
class xfJobModel;
class xfKestrav400Response;
class xfKestrav400Session;

class xfRlkm02Dialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 6011;
    // Modes by the field "XXXDSFLD".
    static constexpr int kModeNone = -1;
    static constexpr int kModeEdit = 0;     // "MODIFICA"
    static constexpr int kModeAdd = 1;      // "AGGIUNTA"
    static constexpr int kModeRevision = 2; // "NUOVA REVISIONE"
    static constexpr int kModeDelete = 3;   // "ANNULLAMENTO"
    // A keep-alive goes to the host when the last one is older than this.
    static constexpr long long kKeepAliveSeconds = 900;
    static constexpr int kTimerPeriodMs = 5000;

    // Control ids.
    static constexpr int kTitleEdit = 7046;
    static constexpr int kRevisionEdit = 7054;
    static constexpr int kClassCodeEdit = 7161;
    static constexpr int kClassCombo = 7149;
    static constexpr int kDescriptionEdit = 7172;
    static constexpr int kKeyword1Edit = 7173;
    static constexpr int kKeyword2Edit = 7174;
    static constexpr int kKeyword3Edit = 7175;
    static constexpr int kSortKeyEdit = 7176;
    static constexpr int kRevisionCheck = 7190;
    static constexpr int kPrivateCheck = 7177;
    static constexpr int kEnteredByEdit = 7126;
    static constexpr int kEnteredDateEdit = 7128;
    static constexpr int kEnteredTimeEdit = 7142;
    static constexpr int kUpdatedByEdit = 7127;
    static constexpr int kUpdatedDateEdit = 7129;
    static constexpr int kUpdatedTimeEdit = 7143;
    static constexpr int kDocumentPathEdit = 7060;
    static constexpr int kFileToArchiveEdit = 7057;
    static constexpr int kIconBox = 7147;
    static constexpr int kAlignGroup = 7368;
    static constexpr int kAlignCheck = 7369;
    static constexpr int kOptionsGroup = 7257;
    static constexpr int kRefreshSourcesCheck = 7258;
    static constexpr int kNewButton = 7165;
    static constexpr int kBrowseButton = 7141;
    static constexpr int kSpoolButton = 7385;
    static constexpr int kScanButton = 7372;
    static constexpr int kPasteButton = 57637;
    static constexpr int kEditButton = 7146;
    static constexpr int kViewButton = 7150;
    static constexpr int kSaveAsButton = 7178;
    static constexpr int kSendToButton = 7188;
    static constexpr int kExitButton = kIdCancel;

    // Messages.
    static constexpr unsigned kMsgFileNotFound = 57346;
    static constexpr unsigned kMsgCloseDocumentFirst = 57402;
    static constexpr unsigned kMsgChooseClass = 57401;
    static constexpr unsigned kMsgSaveFailed = 57413;
    static constexpr unsigned kMsgDescriptionTooLong = 57467;
    static constexpr unsigned kMsgTitleTooLong = 57475;
    static constexpr unsigned kMsgNameTaken = 57400;
    static constexpr unsigned kMsgClassAndTitle = 57410;
    static constexpr unsigned kMsgRevisionTooLow = 57476;
    static constexpr unsigned kMsgSameExtension = 57486;
    static constexpr unsigned kMsgAcquiring = 57440;
    static constexpr unsigned kMsgModelUnavailable = 57404;
    static constexpr unsigned kMsgNothingSelected = 57408;
    static constexpr unsigned kMsgMergeMissing = 57412;
    // Companion programs the dialog waits for are looked at this often, at most this many times.
    static constexpr int kCompanionLookMs = 500;
    static constexpr int kCompanionLooks = 120;
    // After the object program has started, the dialog lets it come up.
    static constexpr int kObjectProgramPauseMs = 5000;

    // Loads the display file the response names into the dialog's own model and applies the response;
    // a document the record names is fetched into the objects cache. The caller runs the dialog modally.
    xfRlkm02Dialog(xfJobModel& job, xfKestrav400Session& session, xfKestrav400Response& response,
                   QWidget* parent = nullptr);
    ~xfRlkm02Dialog() override;
    xfRlkm02Dialog(const xfRlkm02Dialog&) = delete;
    xfRlkm02Dialog& operator=(const xfRlkm02Dialog&) = delete;

    // Stores the document on the host by mode and answers with "K01=1".
    virtual void ArchiveDocument();
    // Posts the answer (the indicator already set on "KVT2") and ends the dialog, unless the host shows
    // the attachment screen again.
    virtual void SendAnswer();
    virtual void DrawDocumentIcon();
    // The local copy path of the document path (objects cache), remembered as the computed one.
    virtual void ComputeLocalCopyPath();
    // Deletes the local copy (the computed one without a path); only a file of the objects cache or of
    // the service-files folder is ever deleted.
    virtual void DeleteLocalCopy(const std::wstring* path = nullptr);
    // Fetches the document from the host into the objects cache; 3 when the local copy is ready.
    virtual int ResolveDocument(int flag);
    virtual void LoadDocumentIcon(const std::wstring& path);
    virtual void RunAfterAnswerProgram();
    virtual void RunBeforeDeleteProgram();
    virtual void RunAfterDeleteProgram();
    // The document classes from the classes program (else the class table) into the class combo box;
    // the record's class is selected, with its templates and the record's template.
    virtual int LoadDocumentClasses();
    // 1 when the classes program answered with a list of classes, else 0.
    int LoadClassesFromProgram();
    void LoadClassesFromTable();
    // The user's choice of a class (only a new attachment may change it).
    void OnSelectClass();
    int LoadTemplates(const std::wstring& classCode);
    int SelectTemplateByCode(const std::wstring& code);
    int SelectTemplateAt(int index);
    void ApplyTemplate(const xfLinkTemplatesClass& linkTemplate);
    // The class's data sources and their data documents and files, fetched for a new or edited document
    // when "Aggiorna Fonti Dati" is checked.
    void RefreshDataSources();
    void LoadDataSourcesIfAny();
    void LoadDataSources();
    void RequestDataSourceDocuments();
    void DownloadDataSourceFiles();
    // Merges the data sources into the local copy with the active-documents program (57412 when it is
    // missing), waiting for its end at most a minute.
    virtual void RunDataSourcesHelper();
    virtual void ReadLastRevision();
    // 1 when the revision typed is above the last one (only a new revision checks it).
    int CheckRevisionNumber();
    // The attach steps of every way of attaching a file (the file dialog, the clipboard, a drop): needs a
    // class and a title (57410); a new revision keeps its document's extension (57486). The file is
    // copied into the objects cache under the document's new host path. True when attached.
    bool AttachFile(const std::wstring& path);
    // "Sfoglia": a file chosen in the file dialog (the chooser) is attached.
    void BrowseForFile();
    // "Incolla" and Ctrl+V: the first local file the clipboard names is attached.
    void OnPaste();
    // "Stampe": the document of the spooled file picked in the print box is attached.
    void OnSpool();
    // "Acquisisci": the pages acquired in the scanner dialog are attached as one TIFF file; nothing of
    // the scan is left on this computer but the attachment's local copy.
    void OnScan();
    // Copies the file to archive onto the objects-cache path of the document path.
    virtual void CopyFileToCache();
    // The local file of a file whose name has no extension: the first file of its folder with that
    // title; 1 when found.
    int FindFileByTitle();

    // "Nuovo": a new document from the class's model or one of its templates' (the template list when
    // there is more than one), fetched into the objects cache, merged with the data sources and opened.
    void OnNew();
    // "Modifica": the local copy (made when needed), its data sources refreshed, opened for editing.
    virtual void EditDocument();
    // Opens the local copy in the object program, kept as the editing process (nothing while one runs);
    // a word-processor document goes through the converter first.
    virtual void OpenDocument();
    // The document converter on the file, waited for at most a minute; its flag files are removed.
    void ConvertDocument(const std::wstring& path);
    // "Visualizza": the local copy opened on the desktop.
    void OnView();
    // "Salva con Nome": a copy of the local copy where the user chooses (57408 without one).
    void OnSaveAs();
    // "Invia a": the local copy handed to the mail agent, else to the desktop's mail program.
    void OnSendTo();
    // True while the object program started for editing still runs.
    [[nodiscard]] virtual bool IsEditingProcessRunning() const;

    // The file dialog of "Sfoglia" (tests put their own chooser here); an empty answer chooses nothing.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static void SetFileChooser(FileChooser chooser);
    // The save dialog of "Salva con Nome", given the suggested file name; an empty answer saves nothing.
    using SaveChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
    static void SetSaveChooser(SaveChooser chooser);

    // Whether the host's answer to this dialog is in the caller's response.
    [[nodiscard]] bool HasNewAnswer() const { return m_newAnswer; }
    [[nodiscard]] int GetMode() const { return m_mode; }
    [[nodiscard]] bool IsUnattended() const { return m_unattended; }
    [[nodiscard]] const std::wstring& GetDocumentPath() const { return m_documentPath; }
    [[nodiscard]] const std::wstring& GetLocalCopyPath() const { return m_localCopyPath; }
    [[nodiscard]] const std::wstring& GetFileToArchive() const { return m_fileToArchive; }
    [[nodiscard]] xfFormatModel& GetModel() const { return *m_model; }
    // The record format "KVT2" of the dialog's model; nullptr when the answer had none.
    [[nodiscard]] xfFormatModel* GetRecord() const { return m_record; }
    [[nodiscard]] int GetTimerId() const { return m_timer.isActive() ? m_timer.timerId() : 0; }
    [[nodiscard]] const QIcon& GetIcon() const { return m_icon; }
    [[nodiscard]] const xfObjectArray<xfLinkClass>& GetClasses() const { return m_classes; }
    [[nodiscard]] xfLinkClass* GetCurrentClass() const { return m_currentClass; }
    [[nodiscard]] const std::wstring& GetClassCodeText() const { return m_classCodeText; }
    [[nodiscard]] const xfObjectArray<xfLinkDataSourceClass>& GetDataSources() const { return m_dataSources; }
    [[nodiscard]] const std::wstring& GetLastRevision() const { return m_lastRevision; }
    [[nodiscard]] const std::wstring& GetLinkPath() const { return m_linkPath; }
    [[nodiscard]] bool AreTemplatesUnavailable() const { return m_templatesUnavailable; }

    // The exchanges between the controls and the record's fields (towards the controls with toControls).
    void ExchangeData(bool toControls);

protected:
    bool OnInitDialog() override;
    // Escape, the close box and "Esci / Archivia": the exit question.
    void reject() override;
    void timerEvent(QTimerEvent* event) override;

    // A new revision's number: the one after the host's last.
    virtual void ProposeNextRevision();
    // The file the host named attached under the record's class; 1 when it was found.
    virtual int AdoptSuppliedFile();
    // The document's host path (and a new one's link) from the class, title, revision and extension.
    virtual void BuildDocumentPath();
    // The local copy renamed after the revision now typed.
    virtual void RenameForRevision();
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    void InitFromResponse();
    void ApplyMode();
    void TakeSuppliedFile();
    void OnCancel();
    void OnTimer();
    void EndDialog();
    // A text change of a limited edit: cut to the limit with the message naming it.
    void LimitText(QLineEdit* edit, int limit, unsigned messageId, const wchar_t* defaultText);
    void RunDocumentProgram(const wchar_t* program, const std::wstring& argument);
    void ArchiveNewDocument();
    void ArchiveNewRevision();
    void ReportSaveFailed();
    // Whether a class and a title are there to name a new document by; 57410 when not.
    bool HasClassAndTitle();
    // The local copy made ready for viewing, saving or mailing: computed, or the attached file copied.
    void PrepareLocalCopy();
    // The models "Nuovo" may start from: the class's own first, then its templates', in their order.
    [[nodiscard]] std::vector<std::wstring> NewDocumentModels(std::vector<int>& templateOf) const;
    // Runs the CL command; with an answer file the host's answer file is fetched into it. True when the
    // host took the command.
    bool RunHostProgram(const std::wstring& command, const std::filesystem::path& answerFile);
    // Runs the statement into the file; true when the result arrived.
    bool RunHostQuery(const std::wstring& statement, const std::filesystem::path& resultFile);
    void AddClassesToCombo(std::size_t from);
    [[nodiscard]] std::wstring JobKey() const;
    [[nodiscard]] xfFieldModel* Field(const wchar_t* name) const;
    [[nodiscard]] std::wstring ShownText(const wchar_t* name) const;
    [[nodiscard]] QLineEdit* Edit(int id) const;
    void SetReadOnly(int id);
    void Enable(int id, bool on);
    void Show(int id, bool on);

    xfJobModel& m_job;
    xfKestrav400Response& m_response;
    std::unique_ptr<xfFormatModel> m_model;
    xfFormatModel* m_record = nullptr;
    int m_mode = kModeNone;
    bool m_unattended = false;
    bool m_initialised = false;
    bool m_newAnswer = false;
    bool m_ended = false;
    // Whether the notification channel was wanted when the dialog opened: only then is it wanted again.
    bool m_notificationWasOn = false;
    bool m_notificationOff = false;
    std::wstring m_classCode;
    std::wstring m_classCodeText;
    bool m_private = false;
    bool m_revisionInProgress = false;
    std::wstring m_documentPath;
    std::wstring m_localCopyPath;
    std::wstring m_computedLocalCopyPath;
    std::wstring m_fileToArchive;
    bool m_fileAttached = false;
    bool m_hasStatusAtOpen = false;
    std::filesystem::file_time_type m_modifiedAtOpen{};
    QIcon m_icon;
    QLabel* m_iconBox = nullptr;
    QBasicTimer m_timer;
    long long m_lastKeepAlive = 0;
    bool m_timerBusy = false;
    xfObjectArray<xfLinkClass> m_classes;
    xfLinkClass* m_currentClass = nullptr;
    int m_classIndex = -1;
    // The current class's own model, codes and template code before a template was applied.
    xfLinkTemplatesClass m_savedClassValues;
    bool m_templatesUnavailable = false;
    xfObjectArray<xfLinkDataSourceClass> m_dataSources;
    std::wstring m_lastRevision;
    std::wstring m_linkPath;
    std::wstring m_extension;
    std::wstring m_fileTitle;
    // The object program started for editing; 0 when none (or once it was seen to end).
    mutable pid_t m_editingProcess = 0;
};
