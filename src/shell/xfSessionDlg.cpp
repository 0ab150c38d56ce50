/*
 * Lets the user pick several texts from a sorted list and returns them as texts. The caller fills
 * GetItems before the dialog runs, OnInitDialog copies them into the list, and accept gathers the
 * selected rows for GetChosen. An event filter on the list replaces its own keyboard handling.
 * xfSessionDlgChooser wraps this sequence in one modal call.
 */
#include "xfSessionDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The keys the list leaves alone: the dialog's own, and a modifier pressed on its way to one of them
// (Shift before Tab must not cost the choice).
bool IsDialogKey(int key) {
    // Return and Enter are the main and the keypad key; Backtab is what Shift+Tab arrives as.
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
           key == Qt::Key_Backtab || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

} // namespace

xfSessionDlg::xfSessionDlg(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_list(new QListWidget(this)) {
    SetCaptionText(L"Selezionare la sessione da lanciare");
    auto* icon = new QLabel(this);
    icon->setProperty("controlId", kIconId);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    m_list->setProperty("controlId", kListId);
    // Sorting means that a row number says nothing about the position in m_items, so choices are
    // handed back by text.
    m_list->setSortingEnabled(true);
    // In this mode a click switches one item on or off and leaves the others as they are.
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->installEventFilter(this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Conferma"), QDialogButtonBox::AcceptRole);
    ok->setProperty("controlId", kIdOk);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    cancel->setProperty("controlId", kIdCancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(m_list, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);
}

bool xfSessionDlg::OnInitDialog() {
    xfBaseDialog::OnInitDialog();
    // "Conferma" is this dialog's own text for OK.
    if (auto* ok = qobject_cast<QPushButton*>(GetDlgItem(kIdOk))) {
        ok->setText(QStringLiteral("Conferma"));
    }
    // Emptied first, so that a second initialisation does not list the items twice.
    m_list->clear();
    for (const std::wstring& text : m_items) {
        m_list->addItem(QString::fromStdWString(text));
    }
    return true;
}

bool xfSessionDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The dialog's own keys never reach the list: Enter confirms, Esc cancels, Tab moves on.
        if (IsDialogKey(key)) {
            return xfBaseDialog::eventFilter(watched, event);
        }
        // Without a current row this is -1; item() then returns null and nothing is deselected.
        const int caret = m_list->currentRow();
        if (QListWidgetItem* item = m_list->item(caret)) {
            // Happens for every key that is not the dialog's, letters included. Only the current
            // row loses its selection: with rows 1 and 3 selected and 3 current, Down leaves 1 and
            // 4 selected.
            item->setSelected(false);
        }
        // Stays -1 for other keys and at either end of the list, so Up on the first row deselects
        // it and selects nothing new.
        int next = -1;
        if (key == Qt::Key_Up && caret > 0) {
            next = caret - 1;
        } else if (key == Qt::Key_Down && caret >= 0 && caret + 1 < m_list->count()) {
            next = caret + 1;
        }
        if (next >= 0) {
            // Select adds the new row to the selection; it does not clear rows chosen with the
            // mouse.
            m_list->setCurrentRow(next, QItemSelectionModel::Select);
        }
        // The key is used up here, so the list neither searches by typed letters nor toggles an
        // item with Space.
        return true;
    }
    return xfBaseDialog::eventFilter(watched, event);
}

void xfSessionDlg::accept() {
    // Gathered afresh at each confirmation, before the base class closes the dialog.
    m_chosen.clear();
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->isSelected()) {
            m_chosen.push_back(m_list->item(row)->text().toStdWString());
        }
    }
    xfBaseDialog::accept();
}

// The caller's vector is written only after a confirmation and keeps its content on Cancel.
// Confirming with nothing selected returns true with an empty vector.
bool xfSessionDlgChooser::Choose(const std::vector<std::wstring>& items, std::vector<std::wstring>& chosen) {
    xfSessionDlg dialog(m_parent);
    dialog.GetItems() = items;
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    chosen = dialog.GetChosen();
    return true;
}
