#pragma once
// The help search: the author of a help document looks for documents that already exist on the host (by
// words of the title, the users who made or changed them, and the help class), views any of them, and
// confirms the rows to link. The help document editor hands in its session, key, classes, subject and
// itself, runs the dialog and, after "Conferma Selezione", copies the descriptors of the chosen rows.
#include "xfBaseDialog.h"
#include "xfCommandValues.h"
#include "xfKVHCL.h"

#include <QTableWidget>

#include <filesystem>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class xfBaseModel;
class xfHelpDocumentSender;
class xfKestrav400Session;

// The found documents: a read-only table of whole rows, a title and a link to view the document. A double
// click on a row downloads the document into the objects cache and has the editor show it.
class xfHelpSearchDialogGrid : public QTableWidget {
public:
    static constexpr int kTitleColumn = 0;
    static constexpr int kViewColumn = 1;

    explicit xfHelpSearchDialogGrid(QWidget* parent = nullptr);
    // Deletes the local copy of the last viewed document.
    ~xfHelpSearchDialogGrid() override;

    void SetResults(const xfKVHDCList* results) { m_results = results; }
    void SetKey(const xfCustomKeys* key) { m_key = key; }
    void SetModel(xfBaseModel* model) { m_model = model; }
    void SetSession(xfKestrav400Session* session) { m_session = session; }
    void SetEditor(xfHelpDocumentSender* editor) { m_editor = editor; }

    // One row per descriptor of the results, or none (`clear`).
    void FillRows(bool clear = false);
    // The data rows shown.
    [[nodiscard]] int GetShownRows() const { return m_shownRows; }
    // Selects every row shown.
    void SelectAllRows();
    // The shown rows selected, in order; the current row when none is.
    [[nodiscard]] std::vector<int> GetSelectedRows() const;
    // Downloads the document of the row and hands it to the editor; a row outside the data does nothing.
    void OnDoubleClick(int row, int column);
    [[nodiscard]] const std::filesystem::path& GetViewedFile() const { return m_viewedFile; }

private:
    void DeleteViewedFile();

    const xfKVHDCList* m_results = nullptr;
    const xfCustomKeys* m_key = nullptr;
    xfBaseModel* m_model = nullptr;
    xfKestrav400Session* m_session = nullptr;
    xfHelpDocumentSender* m_editor = nullptr;
    int m_shownRows = 0;
    std::filesystem::path m_viewedFile;
};

class xfHelpSearchDialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2209;
    static constexpr int kTitleId = 7233;
    static constexpr int kClassId = 7169;
    static constexpr int kInsertedById = 7238;
    static constexpr int kUpdatedById = 7239;
    static constexpr int kSearchId = 7242;
    static constexpr int kResetId = 7322;
    static constexpr int kSelectAllId = 7241;
    static constexpr int kGridId = 7240;
    // The host is given a minute to write the result, looked at every half second.
    static constexpr int kQueryAttempts = 120;

    explicit xfHelpSearchDialog(QWidget* parent = nullptr);

    // Handed in by the editor before the modal run; none is owned.
    void SetSession(xfKestrav400Session* session) { m_session = session; }
    void SetKey(const xfCustomKeys* key) { m_key = key; }
    void SetClasses(const xfKVHCLList* classes) { m_classes = classes; }
    void SetModel(xfBaseModel* model) { m_model = model; }
    void SetEditor(xfHelpDocumentSender* editor) { m_editor = editor; }

    // "Cerca": the statement of the criteria is run on the host and its documents fill the grid.
    void OnSearch();
    // "Reset Ricerca": no criterion, no row shown (the found documents stay until the next search).
    void OnReset();
    // "Seleziona Tutto".
    void OnSelectAll();
    // The statement of the criteria in the controls; empty when there is nothing to search for.
    [[nodiscard]] std::wstring BuildQuery();
    // The result list becomes the documents of a query result file; their number.
    long ParseResults(const std::filesystem::path& file);

    [[nodiscard]] const xfKVHDCList& GetResults() const { return m_results; }
    [[nodiscard]] xfHelpSearchDialogGrid* GetGrid() const { return m_grid; }
    // After "Conferma Selezione": the descriptors of the rows chosen, in row order.
    [[nodiscard]] std::vector<const xfKVHDC*> GetSelectedDescriptors() const;

protected:
    bool OnInitDialog() override;

private:
    void FillClasses();
    // The control texts into the dialog's members.
    void ReadControls();
    [[nodiscard]] QLineEdit* Edit(int id) const;

    xfKestrav400Session* m_session = nullptr;
    const xfCustomKeys* m_key = nullptr;
    const xfKVHCLList* m_classes = nullptr;
    xfBaseModel* m_model = nullptr;
    xfHelpDocumentSender* m_editor = nullptr;
    xfKVHDCList m_results;
    QComboBox* m_classBox = nullptr;
    xfHelpSearchDialogGrid* m_grid = nullptr;
    std::wstring m_titleWords;
    std::wstring m_insertedBy;
    std::wstring m_updatedBy;
    int m_classIndex = 0;
};

// The help document editor's "Ricerca": runs the search dialog over the editor's session, key, classes
// and subject, and answers copies of the documents confirmed with "Conferma Selezione" (none when the
// dialog is left otherwise). The editor links each of them.
std::vector<xfKVHDC> xfRunHelpSearch(QWidget* parent, xfKestrav400Session* session, const xfCustomKeys& key,
                                     const xfKVHCLList& classes, xfBaseModel* model,
                                     xfHelpDocumentSender* editor);
