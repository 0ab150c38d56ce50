/*
 * Lists a user's spooled files in a grid and opens the one that is double-clicked. The dialog
 * gives the grid its job, format and a pointer back to itself, then has it load and fill; OnModify
 * repeats the last two steps for another user. Loading runs a host command, fetches the file with
 * the result and parses it into m_files, whose order is the order of the rows. OpenLink brings a
 * spooled file to the local disk, either by a host command or by a direct fetch, and stores the
 * local path in its xfPrintBox.
 */
#include "xfPrintBoxSelectDialog.h"

#include "xfDrawingStyle.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfObjectURL.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfWaitCursor.h"
#include "za400UIEnvironmentControl.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kCaptionString = 59034;
constexpr const wchar_t* kRecordFormat = L"KVT2";
// Written in upper case because OpenLink compares it with a link it has already turned to upper
// case.
constexpr std::wstring_view kExeiPrefix = L"EXEI://";

// The headings of columns 1 to 9 and their widths in widths of "A" (column 0, the row headings, is 3).
struct Column {
    unsigned stringId;
    const wchar_t* text;
    int width;
};
// The order is shared with the texts array in FillRows: a column moved here has to be moved there
// too, or its heading stands over another value.
constexpr Column kColumnsOfList[xfPrintBoxSelectDialogGrid::kColumns] = {
    {58182, L"Descrizione", 30}, {58183, L"Nome", 10},   {58184, L"Data", 10},
    {58185, L"Ora", 8},          {58189, L"Stato", 10},  {58190, L"File", 3},
    {58186, L"Nr", 6},           {58187, L"Lavoro", 10}, {58188, L"Numero", 6},
};
constexpr int kRowHeadingWidth = 3;

// Red is in the lowest byte: 0xCDFBFE gives red 0xFE, green 0xFB and blue 0xCD.
QColor ColourOf(int colorref) {
    return {colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF};
}

// Null when the current environment is not of the UI kind, so callers test the result before they
// use it.
za400UIEnvironmentControl* UiEnvironment() {
    return dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
}

// A local file opened on the desktop (which refuses what it would run).
void OpenLocalFile(const std::wstring& file) {
    if (za400UIEnvironmentControl* environment = UiEnvironment()) {
        environment->ShellExecuteWithMessage(L"", file, L"", L"", 1);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The list

xfPrintBoxSelectDialogGrid::xfPrintBoxSelectDialogGrid(QWidget* parent) : QTableWidget(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // Qt counts rows and columns from 0, while OnDoubleClick counts from 1 and keeps column 0 for
    // the row heading. A double click on the top left cell arrives as (1, 1), one on the heading
    // beside it as (1, 0).
    connect(this, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { OnDoubleClick(row + 1, column + 1); });
    connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int row) { OnDoubleClick(row + 1, 0); });
}

// Must run before FillRows, which puts its items into the columns created here. With an "A" 7
// pixels wide the description column becomes 210 pixels and the row heading 21. The width is
// measured before setFont, so the smaller font set below does not narrow the columns.
void xfPrintBoxSelectDialogGrid::SetupLayout() {
    // Widths follow the width of "A" in the list's own default font.
    const int w = fontMetrics().horizontalAdvance(QLatin1Char('A'));
    setColumnCount(kColumns);
    setRowCount(0);
    m_rowCount = 0;
    QStringList headings;
    for (const Column& column : kColumnsOfList) {
        headings << QString::fromStdWString(xfLoadString(column.stringId, column.text));
    }
    setHorizontalHeaderLabels(headings);
    setFont(QFont(QStringLiteral("Arial"), 8));
    verticalHeader()->setFixedWidth(kRowHeadingWidth * w);
    for (int c = 0; c < kColumns; ++c) {
        setColumnWidth(c, kColumnsOfList[c].width * w);
    }
}

// Chooses the format that OpenLink runs its requests on: the parent of the KVT2 record, the record
// itself if it has no parent, or the grid's own format if there is no such record. Null only when
// no format was set.
xfFormatModel* xfPrintBoxSelectDialogGrid::RequestFormat() const {
    if (m_format == nullptr) {
        return nullptr;
    }
    xfFormatModel* record = m_format->FindFormat(kRecordFormat);
    if (record == nullptr) {
        return m_format;
    }
    xfFormatModel* holder = record->GetParentModel();
    return holder != nullptr ? holder : record;
}

// Fills m_files and returns its size. An empty user is replaced by the signed-on one in the
// caller's string, and this happens before the first early return, so the caller gets a name even
// when the listing fails. Each failure returns the count already held, which is 0 after Reload has
// emptied the list.
int xfPrintBoxSelectDialogGrid::LoadSpooledFiles(std::wstring& user) {
    const xfWaitCursor wait;
    if (user.empty()) {
        user = xfGetEnvironment()->GetUser();
    }
    xfKestrav400Session* session = m_job != nullptr ? m_job->GetSession() : nullptr;
    if (m_format == nullptr || session == nullptr) {
        return static_cast<int>(m_files.GetSize());
    }
    const fs::path local = xfGetTempFileName(L"@KV");
    if (local.empty()) {
        return static_cast<int>(m_files.GetSize());
    }
    // The same job key goes into the command and into the name of the host file fetched below,
    // which ties the fetch to this job's result.
    const std::wstring& jobKey = xfScreenHeader(*m_format).jobKey;
    if (m_job->RunHostFileCommand(*m_format, xfPrintBoxCommand(user, jobKey), local, 1, L"EXECSCMD") < 1) {
        return static_cast<int>(m_files.GetSize());
    }
    // The temporary file is parsed only after a successful fetch, so a failed one adds no entries.
    if (session->GetIfsObject(xfPrintBoxHostFile(jobKey), local, false, true, false) != 1) {
        return static_cast<int>(m_files.GetSize());
    }
    xfReadPrintBoxFile(local, m_files);
    return static_cast<int>(m_files.GetSize());
}

// With no files it returns at once and leaves the grid as it is; Reload has already removed the
// old rows by then, so an empty answer shows as an empty list.
void xfPrintBoxSelectDialogGrid::FillRows() {
    if (m_files.IsEmpty()) {
        return;
    }
    setRowCount(0);
    m_rowCount = static_cast<int>(m_files.GetSize());
    setRowCount(m_rowCount);
    // Rows shaded alternately, in the easy-reading colour of the screen's drawing style.
    QColor shade(0xFE, 0xFB, 0xCD);
    if (m_format != nullptr) {
        if (xfDrawingStyle* style =
                xfGetEnvironment()->FindDrawingStyle(xfScreenHeader(*m_format).displayFileLibrary)) {
            shade = ColourOf(style->GetNamedColour(xfSystemColour::COLOR_EASYREADING));
        }
    }
    const QIcon link = style()->standardIcon(QStyle::SP_FileLinkIcon);
    for (int r = 0; r < m_rowCount; ++r) {
        const xfPrintBox& file = *m_files.GetAt(static_cast<std::size_t>(r));
        // Points at the strings rather than copying them. The null entry marks the "File" column,
        // which shows the link icon instead of text.
        const std::wstring* texts[kColumns] = {&file.m_description, &file.m_name,    &file.m_date,
                                               &file.m_time,        &file.m_status,  nullptr,
                                               &file.m_number,      &file.m_jobName, &file.m_jobNumber};
        // Row 1 (the first) is white, row 2 shaded, and so on.
        const QColor background = r % 2 == 0 ? QColor(Qt::white) : shade;
        for (int c = 0; c < kColumns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setBackground(background);
            if (texts[c] != nullptr) {
                item->setText(QString::fromStdWString(*texts[c]));
            } else {
                item->setIcon(link);
            }
            // The table takes ownership of the item, and setRowCount(0) deletes it later.
            setItem(r, c, item);
        }
    }
}

// Rows go before the entries they show. It only loads: the caller has to call FillRows afterwards
// to see the new list.
void xfPrintBoxSelectDialogGrid::Reload(std::wstring& user) {
    setRowCount(0);
    m_rowCount = 0;
    m_files.RemoveAndDeleteAll();
    LoadSpooledFiles(user);
}

// Row numbers count from 1, as in OnDoubleClick, so a caller must subtract 1 to index m_files.
// They are sorted because the selection model does not promise an order.
std::vector<int> xfPrintBoxSelectDialogGrid::GetSelectedRows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows.push_back(index.row() + 1);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A double click on a row heading chooses the file and closes the dialog; one on a cell opens the
// file and leaves the dialog up. Row 1 is entry 0 of m_files, and a row outside 1 to the number of
// files is ignored.
void xfPrintBoxSelectDialogGrid::OnDoubleClick(int row, int column) {
    const xfWaitCursor wait;
    if (row <= 0 || m_files.IsEmpty() || row > static_cast<int>(m_files.GetSize())) {
        return;
    }
    // The row is selected before accept(), so GetSelectedRows gives the clicked row to whoever
    // asks after the dialog closes.
    selectRow(row - 1);
    if (column == 0) {
        if (m_dialog != nullptr) {
            m_dialog->accept();
        }
        return;
    }
    xfPrintBox* file = m_files.GetAt(static_cast<std::size_t>(row - 1));
    // A copy of the link, since OpenLink changes the string it is given to upper case.
    std::wstring link = file->GetPreferredLink();
    if (!link.empty()) {
        OpenLink(link, file, 1);
    }
}

// Returns 1 only when a local copy exists and its path is in m_localFile; each other outcome is 0,
// including an "OPEN" answer that was carried out. With open at 0 the file is fetched but not
// shown. Two kinds of link are handled: one that starts with the command prefix, and a host path
// that starts with "/".
int xfPrintBoxSelectDialogGrid::OpenLink(std::wstring& link, xfPrintBox* file, int open) {
    if (file == nullptr) {
        return 0;
    }
    xfFormatModel* format = RequestFormat();
    link = xfAsciiUpper(link);
    if (format == nullptr || m_job == nullptr) {
        return 0;
    }
    za400UIEnvironmentControl* environment = UiEnvironment();
    xfKestrav400Session* session = m_job->GetSession();
    if (link.starts_with(kExeiPrefix)) {
        const std::wstring command = link.substr(kExeiPrefix.size());
        if (m_job->RunHostFileCommand(*format, command, {}, 0, L"EXECI") < 1) {
            return 0;
        }
        const xfKestrav400Response& answer = m_job->GetResponse();
        // Only what this answer itself says counts.
        const std::wstring action = xfAsciiUpper(answer.GetAnswerValue("ACTION"));
        const std::wstring object = answer.GetAnswerValue("CMDRES");
        if (action == L"OPEN") {
            // The host names what to open: only the object execution opens it, and the spooled file
            // stays without a local document.
            if (environment != nullptr) {
                environment->ExecuteObject(object, format);
            }
            return 0;
        }
        // This action names a host object that is to be fetched and then removed; an action other
        // than these two ends without a file.
        if (action != L"OPENDELETE") {
            return 0;
        }
        xfObjectURL reference(object, xfScreenHeader(*format).displayFileLibrary);
        reference.SetSessionParameters();
        reference.SetRenameGif(0);
        // Fetched now, not queued for the object broker: the caller uses the file at once.
        reference.SetDirect(1);
        int kind = 0;
        std::wstring local;
        const int state = reference.Resolve(object, local, kind);
        // Both conditions are needed, because a local name alone does not say that the file is
        // there yet.
        if (local.empty() || state != xfObjectURL::kReady) {
            return 0;
        }
        file->m_localFile = local;
        if (open != 0) {
            OpenLocalFile(local);
        }
        if (session != nullptr) {
            // Removal comes last, after the local copy is known to be ready, since the object
            // can't be fetched again once it is gone. Its result is not checked: the local file is
            // valid either way.
            session->RemoveIfsObject(object);
        }
        return 1;
    }
    if (link.starts_with(L'/') && session != nullptr) {
        // The local copy lies where every host file's copy lies: in the objects cache, in the folder of
        // its host folder, under the name after the last "/"; a link that ends with "/" names nothing.
        xfObjectURL reference(link, xfScreenHeader(*format).displayFileLibrary);
        reference.SetSessionParameters();
        reference.SetRenameGif(0);
        std::wstring local;
        reference.FormatLocalCachePath(link, local);
        if (local.empty()) {
            xfTraceFormat(L"xfPrintBoxSelectDialogGrid: %s names no file", link);
            return 0;
        }
        // m_localFile is set only after this fetch succeeds, so a failed one leaves the earlier
        // value in place.
        if (session->GetIfsObject(link, xfToPath(local), false, false, false) != 1) {
            return 0;
        }
        file->m_localFile = local;
        if (open != 0) {
            OpenLocalFile(local);
        }
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The dialog

xfPrintBoxSelectDialog::xfPrintBoxSelectDialog(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    setModal(true);
    SetCaptionText(L"Kestrav400 - PrintBox");
    // Stores the control number as a property and returns the widget, so a new widget can be
    // tagged within the addWidget call.
    const auto tag = [](QWidget* widget, int id) {
        widget->setProperty("controlId", id);
        return widget;
    };
    auto* userGroup = new QGroupBox(this);
    tag(userGroup, 7383);
    auto* userLayout = new QHBoxLayout(userGroup);
    userLayout->addWidget(tag(new QLabel(userGroup), kUserLabel));
    m_userEdit = new QLineEdit(userGroup);
    tag(m_userEdit, kUserEdit);
    m_userEdit->setMaxLength(10);
    // A user profile is upper case.
    connect(m_userEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int position = m_userEdit->cursorPosition();
        m_userEdit->setText(text.toUpper());
        m_userEdit->setCursorPosition(position);
    });
    userLayout->addWidget(m_userEdit);
    auto* modify = new QPushButton(userGroup);
    tag(modify, kModifyButton);
    // Enter in the user field presses this button and reloads the list. OK and Cancel have
    // autoDefault turned off so that they don't take over the role of default button when they get
    // the focus.
    modify->setDefault(true);
    connect(modify, &QPushButton::clicked, this, [this] { OnModify(); });
    userLayout->addWidget(modify);
    userLayout->addStretch(1);

    auto* listGroup = new QGroupBox(this);
    tag(listGroup, 7384);
    auto* listLayout = new QVBoxLayout(listGroup);
    m_grid = new xfPrintBoxSelectDialogGrid(listGroup);
    tag(m_grid, kGrid);
    listLayout->addWidget(m_grid);

    auto* ok = new QPushButton(this);
    tag(ok, kIdOk);
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(this);
    tag(cancel, kIdCancel);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(userGroup);
    layout->addWidget(listGroup, 1);
    layout->addLayout(buttons);
    resize(820, 320);
}

// The order matters: the grid needs its job and format before it can load, and its columns before
// it can fill.
bool xfPrintBoxSelectDialog::OnInitDialog() {
    xfResourceString caption;
    caption.Load(kCaptionString, L"Kestrav400 - PrintBox");
    SetCaptionText(caption);
    SetItemText(kUserLabel, 58005, L"Utente");
    SetItemText(kModifyButton, 58066, L"Modifica");
    xfBaseDialog::OnInitDialog();

    // Only a session allowed to change the user may list another user's spooled files.
    const bool change = xfGetEnvironment()->GetSessionConfig().KVENCHGU == L'Y';
    GetDlgItem(kModifyButton)->setEnabled(change);
    m_userEdit->setEnabled(change);

    m_grid->SetJob(m_job);
    m_grid->SetFormat(m_format);
    m_grid->SetDialog(this);
    m_grid->SetupLayout();
    // Left empty on purpose, so LoadSpooledFiles puts in the signed-on user. That name becomes
    // both the current and the edited one, and pressing the modify button without a change then
    // does nothing.
    std::wstring user;
    m_grid->LoadSpooledFiles(user);
    m_grid->FillRows();
    m_currentUser = user;
    m_editedUser = user;
    m_userEdit->setText(QString::fromStdWString(m_editedUser));
    // Comes after the captions and the user name are set, as it fits the dialog to them.
    FitToTexts();
    return true;
}

// Reloads only for a name different from the last one asked for, and remembers it before loading,
// so a failed load is not repeated by pressing the button again with the same name.
void xfPrintBoxSelectDialog::OnModify() {
    m_editedUser = m_userEdit->text().toStdWString();
    if (m_editedUser == m_currentUser) {
        return;
    }
    m_currentUser = m_editedUser;
    // The list takes the signed-on user for an empty one; the user asked for stays empty, so asking
    // again with it empty changes nothing.
    std::wstring user = m_currentUser;
    m_grid->Reload(user);
    m_grid->FillRows();
}
