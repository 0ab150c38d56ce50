#pragma once
// "Gestione Help": the help documents of a field, a record format or a menu entry in a help topics tree,
// where an entitled user adds, changes and deletes them through the help document editor.
#include "xfBaseDialog.h"
#include "xfHelpKeys.h"
#include "xfHelpTreeView.h"

#include <string>

class QPushButton;
class xfBaseModel;
class xfFormatModel;
class xfKVHDC;

class xfHelpPropertiesDialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 6015;
    static constexpr int kTreeId = 7110;
    static constexpr int kAddId = 7180;
    static constexpr int kModifyId = 7186;
    static constexpr int kDeleteId = 7187;
    static constexpr int kCancelId = 7243;

    explicit xfHelpPropertiesDialog(QWidget* parent = nullptr);
    ~xfHelpPropertiesDialog() override;

    // What the caller gives before the dialog runs.
    void SetModel(xfBaseModel* model) { m_model = model; }
    void SetFormatUnderMouse(xfFormatModel* format) { m_formatUnderMouse = format; }
    void SetOption(const std::wstring& option) { m_option = option; }
    void SetFunctionKey(const std::wstring& key) { m_functionKey = key; }
    // A menu entry's short-cut code and its library.
    void SetMenuFunction(const std::wstring& function, const std::wstring& menuName) {
        m_menuFunction = function;
        m_menuName = menuName;
    }

    [[nodiscard]] xfBaseModel* GetModel() const { return m_model; }
    [[nodiscard]] int GetSubjectKind() const { return m_subjectKind; }
    [[nodiscard]] const std::wstring& GetLibrary() const { return m_library; }
    [[nodiscard]] const std::wstring& GetDisplayFile() const { return m_displayFile; }
    [[nodiscard]] xfHelpTreeView& GetTree() { return *m_tree; }

    // Runs the dialog modally.
    int DoModal() { return exec(); }

    // The buttons.
    void OnAdd();
    void OnModify();
    void OnDelete();

protected:
    bool OnInitDialog() override;

private:
    // The subject as the help keys take it.
    [[nodiscard]] xfHelpSubject Subject() const;
    // The kind the editor takes: 0 field, 1 format, 3 menu function, 4 option, 2 function key.
    [[nodiscard]] int EditorSubjectKind() const;
    [[nodiscard]] int SubjectCcsid() const;
    // The selected document's descriptor when it may be changed: not deleted, and the user entitled to
    // its kind of help (otherwise the refusal is shown); nullptr otherwise.
    xfKVHDC* MaintainableSelection();
    void PrepareHostFolder();
    // Runs the help document editor on a copy of the descriptor in that mode; its result.
    int RunEditor(int mode, xfKVHDC& descriptor);

    xfBaseModel* m_model = nullptr;
    xfFormatModel* m_formatUnderMouse = nullptr;
    xfFormatModel* m_format = nullptr; // the subject's record format, or none
    xfHelpTreeView* m_tree;
    QPushButton* m_add;
    QPushButton* m_modify;
    QPushButton* m_delete;
    int m_subjectKind = 0;
    int m_rootKind = xfHelpTreeView::kRootField;
    std::wstring m_option;
    std::wstring m_functionKey;
    std::wstring m_menuFunction;
    std::wstring m_menuName;
    std::wstring m_library;
    std::wstring m_displayFile;
};
