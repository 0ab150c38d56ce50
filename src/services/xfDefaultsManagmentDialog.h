#pragma once
// "Gestione Defaults": the saved defaults of a screen, one row each, to apply by row or by code, and to
// delete on the host. The answer is the position of the chosen default in the caller's list.
#include "xfBaseDialog.h"

#include <QTableWidget>

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class xfDefaultsManagmentDialog;
class xfFormatModel;
class xfKestrav400Session;
class xfKvDftMap;

// The list of defaults: code and description, read-only, whole rows selected (extended with Shift and the
// keyboard).
class xfDefaultsManagmentGrid : public QTableWidget {
public:
    explicit xfDefaultsManagmentGrid(QWidget* parent = nullptr);

    void SetDefaults(const xfKvDftMap* defaults) { m_defaults = defaults; }
    void SetDialog(xfDefaultsManagmentDialog* dialog) { m_dialog = dialog; }
    // Column widths in widths of "A", then one row per default.
    void Fill();
    // The rows the user selected, in ascending order. The current cell alone chooses no row: the grid takes
    // one as soon as it has the focus.
    [[nodiscard]] std::vector<int> SelectedRows() const;
    // Selects the whole row and runs the dialog's "Esegui".
    void OnDoubleClick(int row);

private:
    const xfKvDftMap* m_defaults = nullptr;
    xfDefaultsManagmentDialog* m_dialog = nullptr;
};

class xfDefaultsManagmentDialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2226;
    static constexpr int kCodeId = 7253;
    static constexpr int kExecuteId = 7255;
    static constexpr int kModifyId = 7186;
    static constexpr int kDeleteId = 7187;
    static constexpr int kCodeLabelId = 7307;
    static constexpr int kSearchGroupId = 7308;
    static constexpr int kActionsGroupId = 7305;
    static constexpr int kGridId = 7254;
    static constexpr unsigned kMsgNoSuchDefault = 57357;

    explicit xfDefaultsManagmentDialog(QWidget* parent = nullptr);

    // The screen's defaults (the dialog deletes from them), the session and the screen's format; not owned,
    // set before the dialog runs.
    void SetDefaults(xfKvDftMap* defaults) { m_defaults = defaults; }
    void SetSession(xfKestrav400Session* session) { m_session = session; }
    void SetFormat(xfFormatModel* format) { m_format = format; }
    // The position of the chosen default in the list, -1 when none was chosen.
    [[nodiscard]] int GetSelectedIndex() const { return m_selectedIndex; }
    [[nodiscard]] xfDefaultsManagmentGrid* GetGrid() const { return m_grid; }

    void OnCodeChanged();
    void OnExecute();
    void OnDelete();

protected:
    bool OnInitDialog() override;
    // Enter after a code was typed looks the code up.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    xfDefaultsManagmentGrid* m_grid;
    QLineEdit* m_codeEdit;
    QPushButton* m_modify;
    std::wstring m_code;
    xfKvDftMap* m_defaults = nullptr;
    int m_selectedIndex = -1;
    xfKestrav400Session* m_session = nullptr;
    xfFormatModel* m_format = nullptr;
    bool m_codeTyped = false;
};
