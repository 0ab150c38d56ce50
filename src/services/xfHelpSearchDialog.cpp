/*
 * Searches the host for existing help documents and returns the ones the user confirms. The dialog
 * turns its controls into a statement, runs it through the session into a temporary file and
 * parses that file into m_results. The grid shows this same list through a pointer, so a row
 * number is also an index into the results. A double click downloads one document and passes its
 * descriptor to the editor. xfRunHelpSearch wraps the whole run and hands back copies, and the
 * session, key and other inputs must be set before the dialog opens.
 */
#include "xfHelpSearchDialog.h"

#include "xfFileHelpers.h"
#include "xfHelpDocumentWindow.h"
#include "xfHelpHandOver.h"
#include "xfHelpSearch.h"
#include "xfHelpTreeView.h"
#include "xfKestrav400Session.h"
#include "xfObjectURL.h"
#include "xfTempNames.h"
#include "xfUpperCaseEdit.h"
#include "xfWaitCursor.h"
#include "za400UIEnvironmentControl.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kCaptionString = 59017;
constexpr int kScanGroupId = 7323;
constexpr int kTitleLabelId = 7317;
constexpr int kClassLabelId = 7324;
constexpr int kUsersGroupId = 7319;
constexpr int kInsertedByLabelId = 7320;
constexpr int kUpdatedByLabelId = 7321;
constexpr int kOperationsGroupId = 7211;

// Returns the widget so that it can be created and tagged in one expression. The id is what Edit
// and the SetItemText calls use later to reach the control.
QWidget* Tag(QWidget* widget, int id) {
    widget->setProperty("controlId", id);
    return widget;
}

} // namespace

xfHelpSearchDialogGrid::xfHelpSearchDialogGrid(QWidget* parent) : QTableWidget(parent) {
    xfInitHelpImages();
    const QFont font(QStringLiteral("Arial"), 9);
    setFont(font);
    // Widths in letters of the grid's font, as the host's screens measure them.
    const int w = QFontMetrics(font).horizontalAdvance(QLatin1Char('A'));
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("Titolo"), QStringLiteral("Visualizza")});
    // If the letter A is 7 pixels wide, the title column gets 280 pixels, the view column 105 and
    // the row header 21.
    setColumnWidth(kTitleColumn, 40 * w);
    setColumnWidth(kViewColumn, 15 * w);
    verticalHeader()->setFixedWidth(3 * w);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(16, 16));
    connect(this, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { OnDoubleClick(row, column); });
}

xfHelpSearchDialogGrid::~xfHelpSearchDialogGrid() {
    DeleteViewedFile();
}

// Clearing the path after the deletion keeps a later call, such as the one in the destructor, from
// deleting the same file again.
void xfHelpSearchDialogGrid::DeleteViewedFile() {
    if (!m_viewedFile.empty()) {
        xfDeleteFile(m_viewedFile);
        m_viewedFile.clear();
    }
}

void xfHelpSearchDialogGrid::FillRows(bool clear) {
    clearContents();
    // Clearing and missing results both give zero rows. The results themselves are not touched, so
    // a cleared grid can stand over a list that still has entries.
    const int rows = clear || m_results == nullptr ? 0 : static_cast<int>(m_results->GetSize());
    setRowCount(rows);
    static const QIcon link(QStringLiteral(":/helptree/small-doclink.xpm"));
    for (int row = 0; row < rows; ++row) {
        auto* title = new QTableWidgetItem(QString::fromStdWString(m_results->GetAt(row)->m_title));
        title->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, kTitleColumn, title);
        auto* view = new QTableWidgetItem(link, QString());
        view->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, kViewColumn, view);
    }
    // The other methods measure rows against this count, so it has to change together with the
    // table's content.
    m_shownRows = rows;
}

void xfHelpSearchDialogGrid::SelectAllRows() {
    clearSelection();
    if (m_shownRows > 0) {
        // Five rows give the range 0 to 4; the test above keeps an empty grid from asking for a
        // last row of -1. The range covers both columns because selectedRows() reports only rows
        // selected across their whole width.
        setRangeSelected(QTableWidgetSelectionRange(0, 0, m_shownRows - 1, columnCount() - 1), true);
    }
}

std::vector<int> xfHelpSearchDialogGrid::GetSelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        if (index.row() < m_shownRows) {
            rows.push_back(index.row());
        }
    }
    // Qt does not promise the selection in row order. Rows picked as 4, 1, 2 come back as 1, 2, 4.
    std::sort(rows.begin(), rows.end());
    // With nothing selected, the current row stands in for the selection, so confirming with only
    // the cursor on row 3 yields row 3.
    if (rows.empty() && currentRow() >= 0 && currentRow() < m_shownRows) {
        rows.push_back(currentRow());
    }
    return rows;
}

void xfHelpSearchDialogGrid::OnDoubleClick(int row, int column) {
    xfWaitCursor wait;
    // The previous local copy goes first, even if the new row then turns out to have nothing to
    // show. At most one viewed file is therefore remembered at a time.
    DeleteViewedFile();
    za400UIEnvironmentControl* environment = xfGetUIEnvironment();
    // Either column opens the document; the column number is only tested for being negative.
    if (row < 0 || row >= m_shownRows || column < 0 || m_key == nullptr || m_session == nullptr ||
        m_results == nullptr || environment == nullptr) {
        return;
    }
    const xfKVHDC* descriptor = m_results->GetAt(static_cast<std::size_t>(row));
    if (descriptor == nullptr) {
        return;
    }
    // A path relative to the help folder is found where the help agent would find it.
    const std::wstring path = MakeHelpAgentPath(*descriptor, environment->GetSessionConfig());
    xfObjectURL reference(path, m_key->m_folderLibrary);
    reference.SetRenameGif(1);
    std::wstring local;
    reference.FormatLocalCachePath(path, local);
    if (local.empty()) {
        return;
    }
    if (m_session->GetIfsObject(path, xfToPath(local), false, false, false) <= 0) {
        return;
    }
    // The path is kept only after a successful download, and before the editor is called. From
    // here on the grid has to delete the file, on the next double click or in its destructor.
    m_viewedFile = xfToPath(local);
    if (m_editor != nullptr) {
        m_editor->SendToHelpAgent(*descriptor);
    }
}

xfHelpSearchDialog::xfHelpSearchDialog(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    setModal(true);
    setFont(QFont(QStringLiteral("Arial"), 9));
    // Each text criterion is an upper-case edit, found again later through its id.
    const auto edit = [](QWidget* parent, int id) {
        auto* line = new QLineEdit(parent);
        Tag(line, id);
        xfMakeUpperCaseEdit(line);
        return line;
    };
    const auto label = [](QWidget* parent, int id) { return Tag(new QLabel(parent), id); };

    auto* scan = new QGroupBox(this);
    Tag(scan, kScanGroupId);
    auto* scanLayout = new QGridLayout(scan);
    scanLayout->addWidget(label(scan, kTitleLabelId), 0, 0);
    scanLayout->addWidget(edit(scan, kTitleId), 0, 1);
    scanLayout->addWidget(label(scan, kClassLabelId), 1, 0);
    m_classBox = new QComboBox(scan);
    Tag(m_classBox, kClassId);
    scanLayout->addWidget(m_classBox, 1, 1);

    auto* users = new QGroupBox(this);
    Tag(users, kUsersGroupId);
    auto* usersLayout = new QGridLayout(users);
    usersLayout->addWidget(label(users, kInsertedByLabelId), 0, 0);
    usersLayout->addWidget(edit(users, kInsertedById), 0, 1);
    usersLayout->addWidget(label(users, kUpdatedByLabelId), 1, 0);
    usersLayout->addWidget(edit(users, kUpdatedById), 1, 1);

    auto* operations = new QGroupBox(this);
    Tag(operations, kOperationsGroupId);
    auto* operationsLayout = new QHBoxLayout(operations);
    const auto button = [&](int id, auto action) {
        auto* push = new QPushButton(operations);
        Tag(push, id);
        push->setAutoDefault(false);
        operationsLayout->addWidget(push);
        connect(push, &QPushButton::clicked, this, action);
        return push;
    };
    // Search is the default button, so Enter in a criterion starts a search and does not confirm
    // the dialog.
    button(kSearchId, [this] { OnSearch(); })->setDefault(true);
    button(kResetId, [this] { OnReset(); });
    button(kSelectAllId, [this] { OnSelectAll(); });
    button(kIdOk, [this] { accept(); });
    button(kIdCancel, [this] { reject(); });

    m_grid = new xfHelpSearchDialogGrid(this);
    Tag(m_grid, kGridId);

    auto* layout = new QVBoxLayout(this);
    auto* criteria = new QHBoxLayout;
    criteria->addWidget(scan, 3);
    criteria->addWidget(users, 2);
    layout->addLayout(criteria);
    layout->addWidget(operations);
    layout->addWidget(m_grid, 1);
}

// The result is null when the id does not belong to a line edit. Callers use it without a test, so
// they may pass only the ids of the three text criteria created in the constructor.
QLineEdit* xfHelpSearchDialog::Edit(int id) const {
    return qobject_cast<QLineEdit*>(GetDlgItem(id));
}

bool xfHelpSearchDialog::OnInitDialog() {
    xfResourceString caption;
    caption.Load(kCaptionString, L"Ricerca Help");
    SetCaptionText(caption);
    xfBaseDialog::OnInitDialog();
    SetItemText(kSearchId, 58067, L"Cerca");
    SetItemText(kResetId, 58082, L"Reset Ricerca");
    SetItemText(kSelectAllId, 58078, L"Seleziona Tutto");
    SetItemText(kIdOk, 58081, L"Conferma Selezione");
    SetItemText(kScanGroupId, 58079, L"Scansione");
    SetItemText(kTitleLabelId, 58083, L"Titolo");
    SetItemText(kClassLabelId, 58084, L"Classe");
    SetItemText(kUsersGroupId, 58080, L"Utenti");
    SetItemText(kInsertedByLabelId, 58074, L"Utente Inserimento");
    SetItemText(kUpdatedByLabelId, 58075, L"Utente Aggiornamento");
    SetItemText(kOperationsGroupId, 58058, L"Operazioni");
    FillClasses();
    // The grid starts empty and is then given the address of m_results. Later searches refill that
    // same list, so the pointer needs no renewal.
    m_grid->FillRows(true);
    m_grid->SetResults(&m_results);
    // The grid takes over the pointers the dialog holds at this moment. A setter called on the
    // dialog afterwards would not reach the grid.
    m_grid->SetKey(m_key);
    m_grid->SetSession(m_session);
    m_grid->SetModel(m_model);
    m_grid->SetEditor(m_editor);
    // The captions have just been set, so the layout is activated before the size hint is read.
    // The dialog may grow to fit them but does not shrink below its current size.
    if (layout() != nullptr) {
        layout()->activate();
    }
    resize(sizeHint().expandedTo(size()));
    return true;
}

void xfHelpSearchDialog::FillClasses() {
    if (m_classes == nullptr || m_classes->IsEmpty()) {
        return;
    }
    // The blank first entry means no class, which shifts the classes by one against the list.
    // Entries are appended without clearing the box, so a second call would repeat them.
    m_classBox->addItem(QString());
    for (std::size_t i = 0; i < m_classes->GetSize(); ++i) {
        m_classBox->addItem(QString::fromStdWString(m_classes->GetAt(i)->m_code));
    }
    m_classBox->setCurrentIndex(0);
}

void xfHelpSearchDialog::ReadControls() {
    m_titleWords = Edit(kTitleId)->text().toStdWString();
    m_insertedBy = Edit(kInsertedById)->text().toStdWString();
    m_updatedBy = Edit(kUpdatedById)->text().toStdWString();
    // A combo box without entries reports -1, which becomes 0 and so counts as no class chosen.
    m_classIndex = std::max(m_classBox->currentIndex(), 0);
}

// Reads the controls afresh, so the statement matches what is on screen. Without a key there is no
// library or standard function to search with, and the result is empty.
std::wstring xfHelpSearchDialog::BuildQuery() {
    ReadControls();
    if (m_key == nullptr) {
        return {};
    }
    xfHelpSearchCriteria criteria{m_titleWords, m_insertedBy, m_updatedBy, {}};
    // Takes away the blank entry: combo index 3 is the class at position 2. The box shows the
    // class code, but the criterion uses the class's m_id.
    if (m_classIndex > 0 && m_classes != nullptr) {
        if (const xfKVHCL* helpClass = m_classes->GetAt(static_cast<std::size_t>(m_classIndex - 1))) {
            criteria.helpClass = helpClass->m_id;
        }
    }
    return xfMakeHelpSearchStatement(criteria, m_key->m_standardFunction, m_key->m_library);
}

long xfHelpSearchDialog::ParseResults(const fs::path& file) {
    return xfLoadHelpDocumentsFromQueryFile(file, m_results);
}

void xfHelpSearchDialog::OnSearch() {
    ReadControls();
    if (m_session == nullptr) {
        return;
    }
    xfWaitCursor wait;
    const fs::path file = xfGetTempFileName(L"@QQ");
    // The old documents are dropped before the query runs. A search that is refused, fails or
    // finds nothing therefore ends with an empty grid, not with the previous hits.
    m_results.RemoveAndDeleteAll();
    // Without a criterion the statement would ask for the whole file: nothing is sent.
    const std::wstring statement = BuildQuery();
    if (!statement.empty() && m_session->RunQuery(statement, file, kQueryAttempts) > 0) {
        ParseResults(file);
    }
    // The temporary file is removed whether or not the query succeeded, since the results now live
    // in m_results.
    xfDeleteFile(file);
    m_grid->FillRows();
}

void xfHelpSearchDialog::OnReset() {
    // An empty combo box has no index 0 to return to, so -1 is used.
    m_classBox->setCurrentIndex(m_classBox->count() > 0 ? 0 : -1);
    for (const int id : {kTitleId, kInsertedById, kUpdatedById}) {
        Edit(id)->clear();
    }
    // With no rows shown, GetSelectedDescriptors returns nothing even though m_results still holds
    // the last documents.
    m_grid->FillRows(true);
    // Reading the emptied controls back keeps the stored criteria from holding the old search.
    ReadControls();
}

void xfHelpSearchDialog::OnSelectAll() {
    m_grid->SelectAllRows();
}

// The pointers lead into m_results, so they are valid only until the next search or the end of the
// dialog.
std::vector<const xfKVHDC*> xfHelpSearchDialog::GetSelectedDescriptors() const {
    std::vector<const xfKVHDC*> chosen;
    for (const int row : m_grid->GetSelectedRows()) {
        if (const xfKVHDC* descriptor = m_results.GetAt(static_cast<std::size_t>(row))) {
            chosen.push_back(descriptor);
        }
    }
    return chosen;
}

std::vector<xfKVHDC> xfRunHelpSearch(QWidget* parent, xfKestrav400Session* session, const xfCustomKeys& key,
                                     const xfKVHCLList& classes, xfBaseModel* model,
                                     xfHelpDocumentSender* editor) {
    xfHelpSearchDialog dialog(parent);
    dialog.SetSession(session);
    dialog.SetKey(&key);
    dialog.SetClasses(&classes);
    dialog.SetModel(model);
    dialog.SetEditor(editor);
    std::vector<xfKVHDC> chosen;
    // Leaving the dialog any other way returns an empty vector. The descriptors are copied because
    // the dialog and its result list are destroyed when this function returns.
    if (dialog.exec() == QDialog::Accepted) {
        for (const xfKVHDC* descriptor : dialog.GetSelectedDescriptors()) {
            chosen.push_back(*descriptor);
        }
    }
    return chosen;
}
