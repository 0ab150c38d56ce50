#pragma once
// The template list ("Seleziona Modello"): the caller's template files, each with the icon of its file
// type, of which the user picks one with a double click. A template whose type the desktop does not know
// is left out; the answer is still the chosen template's position in the caller's list, -1 when nothing
// was chosen (Enter, Escape and the close box leave it).
#include "xfBaseDialog.h"

#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;

class xfHlpTmplLst : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2208;
    static constexpr int kListId = 7232;

    explicit xfHlpTmplLst(QWidget* parent = nullptr);

    // The host paths of the template files, not owned; set before the dialog runs.
    void SetTemplates(const std::vector<std::wstring>* templates) { m_templates = templates; }
    [[nodiscard]] int GetAnswer() const { return m_answer; }
    [[nodiscard]] QListWidget* GetList() const { return m_list; }

    // The type the desktop registers for the name's last four characters, a dot and a three-letter
    // extension (".DOC"); empty when there is none (a four-letter extension has no dot there).
    [[nodiscard]] static std::wstring GetFileTypeName(std::wstring_view name);

protected:
    bool OnInitDialog() override;
    // Enter ends the dialog like Escape: only a double click chooses.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillList();
    void OnDoubleClick(QListWidgetItem* item);

    QListWidget* m_list;
    const std::vector<std::wstring>* m_templates = nullptr;
    int m_answer = -1;
};
