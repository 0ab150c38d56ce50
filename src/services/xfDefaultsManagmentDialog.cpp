/*
 * Lists the saved defaults of a screen, to pick one to apply or to delete some. The grid mirrors
 * the list of the xfKvDftMap row for row, and both OnExecute and OnDelete rely on a row number
 * being a list index. A choice comes from a double click, the execute button or Return, and all
 * three end in OnExecute, which leaves the index in m_selectedIndex and accepts. OnDelete asks the
 * host first and then removes the entry from grid and map together. Map, session and format belong
 * to the caller.
 */
#include "xfDefaultsManagmentDialog.h"

#include "xfCustomKeyRows.h"
#include "xfDefaultsKey.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfKestrav400Request.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfKvDft.h"
#include "xfMessageBox.h"
#include "xfTrace.h"
#include "xfUpperCaseEdit.h"
#include "xfWaitCursor.h"
#include "za400EnvironmentControl.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr unsigned kCaptionString = 59015;
constexpr const wchar_t* kCaptionText = L"Gestione Defaults";
constexpr const wchar_t* kTextNoSuchDefault = L"Il default cercato non esiste.";
// OnDelete puts the codes in place of "%s" without checking that it is there, so any rewording has
// to keep it.
constexpr const wchar_t* kTextNotDeleted = L"Il sistema non ha eliminato questi default: %s.";
// The grid's font, and its column widths in widths of "A": row header, code, description.
constexpr const char* kGridFont = "Arial";
constexpr int kGridFontSize = 9;
constexpr int kRowHeaderWidth = 3;
constexpr int kCodeWidth = 6;
constexpr int kDescriptionWidth = 40;

QString ToQ(const std::wstring& text) {
    return QString::fromStdWString(text);
}

} // namespace

// ---------------------------------------------------------------------------
// Grid

xfDefaultsManagmentGrid::xfDefaultsManagmentGrid(QWidget* parent) : QTableWidget(parent) {
    setFont(QFont(QString::fromLatin1(kGridFont), kGridFontSize));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("Codice"), QStringLiteral("Descrizione")});
    horizontalHeader()->setStretchLastSection(false);
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OnDoubleClick(row); });
}

// Row i shows list entry i, and nothing may sort or reorder the rows, because their numbers are
// used as list indexes. Without a map the grid ends up empty.
void xfDefaultsManagmentGrid::Fill() {
    const int a = QFontMetrics(font()).horizontalAdvance(QLatin1Char('A'));
    verticalHeader()->setFixedWidth(kRowHeaderWidth * a);
    setColumnWidth(0, kCodeWidth * a);
    setColumnWidth(1, kDescriptionWidth * a);
    clearContents();
    setRowCount(0);
    if (m_defaults == nullptr) {
        return;
    }
    const xfKvDftList& list = m_defaults->GetList();
    setRowCount(static_cast<int>(list.GetSize()));
    for (std::size_t i = 0; i < list.GetSize(); ++i) {
        const int row = static_cast<int>(i);
        setItem(row, 0, new QTableWidgetItem(ToQ(list[i]->m_id)));
        setItem(row, 1, new QTableWidgetItem(ToQ(list[i]->m_description)));
    }
}

std::vector<int> xfDefaultsManagmentGrid::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // The selection model reports rows in no promised order; sorting makes deletions, and the
    // codes named in the message, follow the list.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void xfDefaultsManagmentGrid::OnDoubleClick(int row) {
    if (m_dialog == nullptr || row < 0 || row >= rowCount()) {
        return;
    }
    // Ctrl or Shift may have left several rows selected. OnExecute takes a row only when exactly
    // one is selected, so the selection is cut down to the row clicked.
    clearSelection();
    selectRow(row);
    m_dialog->OnExecute();
}

// ---------------------------------------------------------------------------
// Dialog

xfDefaultsManagmentDialog::xfDefaultsManagmentDialog(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_grid(new xfDefaultsManagmentGrid(this)),
      m_codeEdit(new QLineEdit(this)), m_modify(new QPushButton(this)) {
    setModal(true);
    xfTagControl(m_grid, kGridId);
    xfTagControl(m_codeEdit, kCodeId);
    xfMakeUpperCaseEdit(m_codeEdit);
    xfTagControl(m_modify, kModifyId);

    auto* search = new QGroupBox(this);
    xfTagControl(search, kSearchGroupId);
    auto* searchLayout = new QHBoxLayout(search);
    searchLayout->addWidget(xfTagControl(new QLabel(search), kCodeLabelId));
    // Created as a child of the dialog and moved here, so the group box lays it out and owns it.
    m_codeEdit->setParent(search);
    searchLayout->addWidget(m_codeEdit);
    auto* execute = new QPushButton(search);
    xfTagControl(execute, kExecuteId);
    execute->setDefault(true);
    searchLayout->addWidget(execute);

    auto* actions = new QGroupBox(this);
    xfTagControl(actions, kActionsGroupId);
    auto* actionsLayout = new QHBoxLayout(actions);
    m_modify->setParent(actions);
    actionsLayout->addWidget(m_modify);
    auto* remove = new QPushButton(actions);
    xfTagControl(remove, kDeleteId);
    actionsLayout->addWidget(remove);
    actionsLayout->addStretch();
    auto* cancel = new QPushButton(actions);
    xfTagControl(cancel, kIdCancel);
    actionsLayout->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addWidget(m_grid, 1);
    layout->addWidget(actions);

    // textChanged fires for any change of the text, textEdited only for typing; so text set by the
    // program arms the Return key but leaves the selected row alone.
    connect(m_codeEdit, &QLineEdit::textChanged, this, [this] { OnCodeChanged(); });
    // A code typed after a row was chosen replaces that choice: "Esegui" looks the code up.
    connect(m_codeEdit, &QLineEdit::textEdited, m_grid, &QAbstractItemView::clearSelection);
    connect(execute, &QPushButton::clicked, this, [this] { OnExecute(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // Has to follow the creation of the widgets, since findChildren sees only those that exist.
    // With the filter on each of them, Return is caught wherever the focus is.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
    resize(480, 360);
}

bool xfDefaultsManagmentDialog::OnInitDialog() {
    xfResourceString caption;
    caption.Load(kCaptionString, kCaptionText);
    SetCaptionText(caption);
    xfBaseDialog::OnInitDialog();
    SetItemText(kExecuteId, 58036, L"Esegui");
    SetItemText(kModifyId, 58066, L"Modifica");
    SetItemText(kDeleteId, 58068, L"Elimina");
    SetItemText(kCodeLabelId, 58069, L"Codice");
    SetItemText(kSearchGroupId, 58067, L"Ricerca");
    SetItemText(kActionsGroupId, 58065, L"Azioni");
    // There is nothing to change in a saved default here.
    m_modify->setEnabled(false);
    // The grid needs the map before Fill and the dialog before the first double click; until it
    // has the dialog, OnDoubleClick does nothing.
    m_grid->SetDefaults(m_defaults);
    m_grid->SetDialog(this);
    m_grid->Fill();
    FitToTexts();
    return true;
}

void xfDefaultsManagmentDialog::OnCodeChanged() {
    // With no defaults listed there is nothing to look up, so the marker stays off and Return
    // takes its usual way.
    if (m_defaults != nullptr && !m_defaults->GetList().IsEmpty()) {
        m_codeTyped = true;
    }
}

bool xfDefaultsManagmentDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && m_codeTyped) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Cleared before the search, so one typed code is handled here once. Returning true
            // ends the key press; passed on, it could also press the default button and run the
            // search a second time.
            m_codeTyped = false;
            OnExecute();
            return true;
        }
    }
    return xfBaseDialog::eventFilter(watched, event);
}

// A single selected row wins over the code field. With no row or several, the typed code must
// equal an entry's code exactly, and the first match is taken. If that fails the dialog stays open
// for another try.
void xfDefaultsManagmentDialog::OnExecute() {
    const xfWaitCursor wait;
    const std::vector<int> rows = m_grid->SelectedRows();
    const std::size_t count = m_defaults != nullptr ? m_defaults->GetList().GetSize() : 0;
    // Reset first, so an index from an earlier attempt cannot survive a failed search.
    m_selectedIndex = -1;
    if (rows.size() == 1) {
        m_selectedIndex = rows.front();
    } else {
        m_code = m_codeEdit->text().toStdWString();
        for (std::size_t i = 0; i < count; ++i) {
            if (m_defaults->GetList()[i]->m_id == m_code) {
                m_selectedIndex = static_cast<int>(i);
                break;
            }
        }
    }
    // This one test covers a code not found, a row beyond the list and a missing map, for which
    // count is 0.
    if (m_selectedIndex < 0 || static_cast<std::size_t>(m_selectedIndex) >= count) {
        m_selectedIndex = -1;
        xfStringMessageBox(kMsgNoSuchDefault, kTextNoSuchDefault, xfMsgIcon::Error);
        return;
    }
    accept();
}

void xfDefaultsManagmentDialog::OnDelete() {
    const xfWaitCursor wait;
    if (m_defaults == nullptr) {
        return;
    }
    // The entries first: each one deleted goes from the list and the grid, which moves the rows after it.
    std::vector<const xfKvDft*> chosen;
    for (const int row : m_grid->SelectedRows()) {
        // A row without an entry behind it is passed over.
        if (const xfKvDft* entry = m_defaults->GetList().GetAt(static_cast<std::size_t>(row))) {
            chosen.push_back(entry);
        }
    }
    if (m_session == nullptr || m_format == nullptr) {
        return;
    }
    // The key the screen's defaults were listed and saved with.
    const std::wstring key =
        xfBuildDefaultsKey(xfScreenHeader(*m_format).displayFileName, m_format->GetActiveFormats());
    const za400EnvironmentControl* environment = xfGetEnvironment();
    std::wstring kept;
    for (const xfKvDft* entry : chosen) {
        xfDefaultsRequestValues values;
        if (environment != nullptr) {
            values.library = environment->GetSessionConfig().KVADLIB;
        }
        // The request names the audience stored in the entry itself, not that of the current user,
        // so that it points at this very default.
        values.user = entry->m_user;
        values.company = entry->m_company;
        values.groupId = entry->m_group;
        values.languageId = entry->m_language;
        values.key = key;
        values.id = entry->m_id;
        values.standard = entry->m_standard != 0;
        bool deleted = false;
        // Both conditions are needed: a positive result from the call and an answer whose action
        // is "PROCEED". Anything else counts as not deleted.
        if (m_session->DeleteDefault(values) > 0) {
            xfKestrav400Response answer;
            (void)answer.LoadBuffer(m_session->GetAnswer());
            deleted = answer.GetActionText() == L"PROCEED";
        }
        if (!deleted) {
            // Still on the host: it stays listed, so what the list offers is what the host holds.
            xfTrace(L"xfDefaultsManagmentDialog::OnDelete() " + entry->m_id + L" not deleted");
            // Codes gather as "A01, B02", so a single message after the loop names them all; one
            // refusal does not stop the remaining deletions.
            kept += (kept.empty() ? L"" : L", ") + entry->m_id;
            continue;
        }
        // Looked up anew each time because earlier removals shift the rows: with rows 1 and 3
        // chosen, the second entry stands at 2 once the first is gone. Grid and map lose the same
        // index, which keeps them in step, and the entry is not used after its removal.
        const std::ptrdiff_t index = m_defaults->GetList().Find(entry);
        if (index >= 0) {
            m_grid->removeRow(static_cast<int>(index));
            m_defaults->RemoveAt(static_cast<std::size_t>(index));
        }
    }
    if (!kept.empty()) {
        xfMessageBoxRequest box;
        std::wstring text = kTextNotDeleted;
        text.replace(text.find(L"%s"), 2, kept);
        box.text = text;
        box.icon = xfMsgIcon::Warning;
        xfMessageBox(box);
    }
}
