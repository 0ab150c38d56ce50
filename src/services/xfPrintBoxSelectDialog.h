#pragma once
// The print box: the host spooled files of a user (the output of host print jobs), each with up to two
// links to a document made of it. The user picks one and views its document, or hands it to the caller
// (the attachments dialog attaches the picked spooled file's document). The list comes from the host
// program "KVGPRTR", which writes an XML file the client downloads.
#include "xfBaseDialog.h"
#include "xfPrintBox.h"

#include <QTableWidget>

#include <string>
#include <vector>

class QLineEdit;
class xfFormatModel;
class xfJobModel;
class xfPrintBoxSelectDialog;

// The list: one read-only row per spooled file, one row selected at most. Rows are numbered as the
// list's users count them: row 1 is the first spooled file (element 0), row 0 the heading row; column 0
// is the row heading.
class xfPrintBoxSelectDialogGrid : public QTableWidget {
public:
    static constexpr int kColumns = 9;
    static constexpr int kFileColumn = 6;

    explicit xfPrintBoxSelectDialogGrid(QWidget* parent = nullptr);

    void SetJob(xfJobModel* job) { m_job = job; }
    void SetFormat(xfFormatModel* format) { m_format = format; }
    void SetDialog(xfPrintBoxSelectDialog* dialog) { m_dialog = dialog; }

    // Nine columns with their headings and widths, no rows.
    void SetupLayout();
    // Asks the host for the user's spooled files and appends them to the list; an empty user becomes the
    // signed-on user (in place). The number of spooled files in the list.
    int LoadSpooledFiles(std::wstring& user);
    // One row per spooled file, rows shaded alternately.
    void FillRows();
    // The list emptied and loaded again for the user.
    void Reload(std::wstring& user);
    // Fetches the document of a spooled file's link (upper-cased in place): an "EXEI://" host command
    // whose answer names the document, or a host path fetched into the objects cache. 1 when the
    // document is local (the spooled file's local file), else 0; with `open` the document is opened.
    int OpenLink(std::wstring& link, xfPrintBox* file, int open);
    // A double click: on a row heading the dialog ends with OK, in a cell the spooled file's document
    // opens; nothing on the heading row.
    void OnDoubleClick(int row, int column);

    [[nodiscard]] xfObjectArray<xfPrintBox>& GetFiles() { return m_files; }
    // The selected rows (row 1 for the first spooled file), in order.
    [[nodiscard]] std::vector<int> GetSelectedRows() const;

private:
    // The format host requests go out for: the one holding the attachment record, else the given one.
    [[nodiscard]] xfFormatModel* RequestFormat() const;

    xfObjectArray<xfPrintBox> m_files;
    int m_rowCount = 0;
    xfJobModel* m_job = nullptr;
    xfFormatModel* m_format = nullptr;
    xfPrintBoxSelectDialog* m_dialog = nullptr;
};

class xfPrintBoxSelectDialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 6025;
    static constexpr int kUserEdit = 7380;
    static constexpr int kUserLabel = 7381;
    static constexpr int kModifyButton = 7382;
    static constexpr int kGrid = 7379;

    explicit xfPrintBoxSelectDialog(QWidget* parent = nullptr);

    // Set by the caller before the dialog runs: the job and the record format of its host requests.
    void SetJob(xfJobModel* job) { m_job = job; }
    void SetFormat(xfFormatModel* format) { m_format = format; }

    [[nodiscard]] xfPrintBoxSelectDialogGrid& GetGrid() const { return *m_grid; }
    [[nodiscard]] const std::wstring& GetCurrentUser() const { return m_currentUser; }

    // "Modifica": the list of the edited user, when it is another user than the one listed.
    void OnModify();

protected:
    bool OnInitDialog() override;

private:
    xfPrintBoxSelectDialogGrid* m_grid = nullptr;
    QLineEdit* m_userEdit = nullptr;
    xfJobModel* m_job = nullptr;
    xfFormatModel* m_format = nullptr;
    std::wstring m_currentUser;
    std::wstring m_editedUser;
};
