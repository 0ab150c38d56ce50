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

#include <functional>
#include <memory>
#include <string>

class xfHelpExchange;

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
    [[nodiscard]] const xfCustomKeys& GetKey() const { return m_key; }
    // A changed document or a deletion: a copy of the entry's descriptor (xfKVHDC::Copy).
    void SetDescriptor(const xfKVHDC& descriptor);
    // After kResultStored: the stored document, its rule in m_attribute.
    [[nodiscard]] const xfKVHDC& GetDescriptor() const { return m_descriptor; }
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
    [[nodiscard]] xfKVHDC& GetDescriptorForTest() { return m_descriptor; }
    [[nodiscard]] xfAttributeList& GetLinkedRulesForTest() { return m_linkedRules; }

    // The help agent shows the descriptor's document ("Visualizza", and the search dialog's rows).
    bool SendToHelpAgent(const xfKVHDC& descriptor) override;

private:
    int m_mode = kModeNew;
    int m_subjectKind = kSubjectField;
    int m_result = kResultNothing;
    long m_displayFileCcsid = 0;
    xfCustomKeys m_key;
    xfKVHDC m_descriptor;
    xfBaseModel* m_model = nullptr;
    xfAttributeList m_linkedRules;
};
