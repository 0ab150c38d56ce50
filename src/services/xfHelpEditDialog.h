#pragma once
// The help document editor: one subject's help document is created, changed or deleted here. A new
// document is made from a template of its class, from a chosen or pasted file, or existing documents are
// linked; the local copy in the objects cache is edited in the object program, and on leaving the editor
// stores the document on the host, registers its descriptor and writes the help rule built from the key.
// Office documents of standard help are stored as html pages, their source kept in the edit folder.
//
// The caller sets the mode, subject kind, key, descriptor (changed document and deletion), model and the
// display file's CCSID, runs DoModal and reads the result: for kResultStored the descriptor's rule, for
// kResultLinked the linked rules.
#include "xfBaseDialog.h"
#include "xfBaseModel.h"
#include "xfCommandValues.h"
#include "xfHelpDocumentWindow.h"
#include "xfKVHCL.h"
#include "xfKVHDC.h"

#include <QIcon>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

class xfHelpExchange;
class xfKestrav400Session;

class xfHelpEditDialog : public xfBaseDialog, public xfHelpDocumentSender {
public:
    static constexpr unsigned kTemplateId = 6017;

    // What the editor does with the document.
    enum Mode { kModeNew = 1, kModeChanged = 2, kModeDelete = 3 };
    // What the subject of the help is.
    enum SubjectKind {
        kSubjectField = 0,
        kSubjectFormat = 1,
        kSubjectFunctionKey = 2,
        kSubjectMenuFunction = 3,
        kSubjectOption = 4
    };
    // What the caller reads afterwards.
    enum Result { kResultStored = 1, kResultNothing = 2, kResultLinked = 6000 };

    explicit xfHelpEditDialog(QWidget* parent = nullptr);
    ~xfHelpEditDialog() override;

    void SetMode(int mode) { m_mode = mode; }
    [[nodiscard]] int GetMode() const { return m_mode; }
    void SetSubjectKind(int kind) { m_subjectKind = kind; }
    [[nodiscard]] int GetSubjectKind() const { return m_subjectKind; }
    // The key of the rule: copied whole, library included.
    void SetKey(const xfCustomKeys& key);
    [[nodiscard]] const xfCustomKeys& GetKey() const;
    // A changed document or a deletion: a copy of the entry's descriptor (xfKVHDC::Copy).
    void SetDescriptor(const xfKVHDC& descriptor);
    // After kResultStored: the stored document, its rule in m_attribute.
    [[nodiscard]] const xfKVHDC& GetDescriptor() const;
    // The subject's model, not owned; may be none.
    void SetModel(xfBaseModel* model) { m_model = model; }
    void SetDisplayFileCcsid(long ccsid) { m_displayFileCcsid = ccsid; }

    // kResultStored, kResultNothing or kResultLinked.
    [[nodiscard]] int GetResult() const { return m_result; }
    // After kResultLinked: copies of the rules the host accepted, in the order they were written.
    [[nodiscard]] const xfAttributeList& GetLinkedRules() const { return m_linkedRules; }

    // Opens the editor modally until it is left; the dialog's answer. Tests install a runner that plays
    // the user's part in its place (it may call the dialog's commands itself).
    int DoModal();
    using Runner = std::function<int(xfHelpEditDialog&)>;
    static void SetRunner(Runner runner);
    // A runner standing in for the user and the host leaves the outcome a run would leave.
    void SetResultForTest(int result) { m_result = result; }
    [[nodiscard]] xfKVHDC& GetDescriptorForTest();
    [[nodiscard]] xfAttributeList& GetLinkedRulesForTest() { return m_linkedRules; }

    // The help agent shows the descriptor's document ("Visualizza", and the search dialog's rows).
    bool SendToHelpAgent(const xfKVHDC& descriptor) override;

    // The commands, as their buttons run them.
    void OnNew();
    void OnModify();
    void OnView();
    void OnBrowse();
    void OnPaste();
    void OnSaveAs();
    void OnSearch();
    void OnCustomize();
    // Leaving ("Esci/Archivia", "Elimina", Escape, the close box): refused while the object program edits
    // the document; otherwise the user chooses to store, to throw away or to stay.
    void OnCancel();

    // The file chosen by "Sfoglia" and the target of "Salva con Nome"; file dialogs when none is set.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static void SetFileChooser(FileChooser chooser);
    using SaveChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
    static void SetSaveChooser(SaveChooser chooser);

    // What the editor works on.
    [[nodiscard]] const std::wstring& GetDocumentPath() const;
    [[nodiscard]] const std::wstring& GetLocalCopy() const { return m_localCopy; }
    [[nodiscard]] pid_t GetEditorProcess() const { return m_editorProcess; }
    [[nodiscard]] const xfKVHCLList& GetClasses() const { return m_classes; }
    [[nodiscard]] const xfKVHCL* GetCurrentClass() const { return m_currentClass; }

protected:
    bool OnInitDialog() override;
    void reject() override;

private:
    // The editor's own session, connected on first use.
    xfKestrav400Session& Session();
    void BuildControls();
    void SetTexts();
    // Between the members and the controls: into the controls, or back when `save` is set.
    void DoDataExchange(bool save);
    void Enable(int id, bool on);
    [[nodiscard]] QString ItemText(int id) const;

    void LoadClasses();
    void OnTitleChange();
    void OnClassChange();
    [[nodiscard]] int FetchDocumentPath();
    void OpenChangedDocument();
    int ResolveDocument();
    void BuildDocumentPath();
    [[nodiscard]] std::wstring CachePathOf(const std::wstring& hostPath) const;
    void TakeChosenFile(const std::wstring& file);
    bool CopySelectedFile();
    void OpenInEditor();
    [[nodiscard]] bool IsEditorRunning();
    void ShowPicture();
    void DeleteLocalCopy();
    void DeleteLocalHtml(const std::wstring& localPage);

    // Stores the work: true only when everything the caller relies on reached the host.
    bool Archive();
    bool ArchiveNew();
    bool ArchiveChanged();
    bool ArchiveDeletion();
    bool StoreAsHtml(bool presenceCheck);
    // Whether the host holds an object at the path.
    bool HostHasObject(const std::wstring& hostPath);
    // Uploads a local file; on failure the user is told and false comes back.
    bool Upload(const std::wstring& localFile, const std::wstring& hostPath);
    bool SendRule(int mode);
    bool SendDocument(int mode);
    // The exchange's own values from the editor's.
    void Prepare(int mode);

    int m_mode = kModeNew;
    int m_subjectKind = kSubjectField;
    int m_result = kResultNothing;
    long m_displayFileCcsid = 0;
    xfBaseModel* m_model = nullptr;
    xfAttributeList m_linkedRules;
    std::unique_ptr<xfHelpExchange> m_exchange;
    xfCustomKeys m_savedKey;
    xfKVHCLList m_classes;
    xfKVHCL* m_currentClass = nullptr;
    bool m_opened = false;
    bool m_created = false;
    pid_t m_editorProcess = 0;
    std::wstring m_extension;
    std::wstring m_chosenFileTitle;
    std::wstring m_localCopy;
    std::wstring m_chosenFile;
    std::wstring m_cachePath;
    std::filesystem::file_time_type m_fetchedTime{};
    QIcon m_icon;
};
