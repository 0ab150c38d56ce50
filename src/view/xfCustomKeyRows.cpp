/*
 * Builds the check-box-and-edit rows of a customisation key from a table and moves their values
 * between the controls and the key. The ids in a row tie the steps together: the widgets are
 * tagged with them when made, and the later text and exchange calls look the controls up by the
 * same ids. The rows must therefore be added before their texts are set or their values exchanged.
 */
#include "xfCustomKeyRows.h"

#include "xfUpperCaseEdit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr unsigned kCaptionString = 59013;

// The table's order is the order of the rows on screen. The member pointer at the end of a row
// names its part of the key, so the exchange needs no code per part.
constexpr xfCustomKeyRow kAudienceRows[] = {
    {7199, 7076, 58055, L"Sis.informativo", &xfCustomKeys::m_company},
    {7201, 7020, 58056, L"Lingua", &xfCustomKeys::m_language},
    {7200, 7078, 58057, L"Gruppo", &xfCustomKeys::m_group},
    {7202, 7014, 58005, L"Utente", &xfCustomKeys::m_user},
};

} // namespace

std::span<const xfCustomKeyRow> xfCustomKeyAudienceRows() {
    return kAudienceRows;
}

QWidget* xfTagControl(QWidget* widget, int id) {
    widget->setProperty("controlId", id);
    return widget;
}

void xfAddCustomKeyRows(QGroupBox& group, std::span<const xfCustomKeyRow> rows,
                        const std::function<void(const xfCustomKeyRow&, QCheckBox&, QLineEdit&)>& made) {
    // Becomes the layout of the group, which must not have one yet.
    auto* grid = new QGridLayout(&group);
    int line = 0;
    for (const xfCustomKeyRow& row : rows) {
        auto* check = new QCheckBox(&group);
        xfTagControl(check, row.checkId);
        auto* edit = new QLineEdit(&group);
        xfTagControl(edit, row.editId);
        xfMakeUpperCaseEdit(edit);
        grid->addWidget(check, line, 0);
        grid->addWidget(edit, line, 1);
        ++line;
        // Called once the pair is tagged and placed; an empty function is skipped, as calling it
        // would throw.
        if (made) {
            made(row, *check, *edit);
        }
    }
}

xfOkCancelButtons xfAddOkCancelButtons(QWidget& dialog, QBoxLayout& layout) {
    xfOkCancelButtons buttons;
    buttons.ok = new QPushButton(&dialog);
    xfTagControl(buttons.ok, xfBaseDialog::kIdOk);
    buttons.ok->setDefault(true);
    buttons.cancel = new QPushButton(&dialog);
    xfTagControl(buttons.cancel, xfBaseDialog::kIdCancel);
    auto* line = new QHBoxLayout;
    line->addStretch();
    line->addWidget(buttons.ok);
    line->addWidget(buttons.cancel);
    layout.addLayout(line);
    return buttons;
}

void xfSetCustomizationCaption(xfBaseDialog& dialog) {
    xfResourceString caption;
    caption.Load(kCaptionString, L"Kestrav400 - Impostazione Estremi Di Personalizzazione");
    dialog.SetCaptionText(caption);
}

void xfSetCustomKeyRowTexts(xfBaseDialog& dialog, std::span<const xfCustomKeyRow> rows) {
    for (const xfCustomKeyRow& row : rows) {
        dialog.SetItemText(row.checkId, row.stringId, row.text);
    }
}

void xfExchangeCheck(const xfBaseDialog& dialog, int id, bool& value, bool save) {
    // The cast gives null for a missing control or one of another kind, and then neither side
    // changes.
    if (auto* check = qobject_cast<QCheckBox*>(dialog.GetDlgItem(id))) {
        if (save) {
            value = check->isChecked();
        } else {
            check->setChecked(value);
        }
    }
}

void xfExchangeText(const xfBaseDialog& dialog, int id, std::wstring& value, bool save) {
    if (auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id))) {
        if (save) {
            value = edit->text().toStdWString();
        } else {
            edit->setText(QString::fromStdWString(value));
        }
    }
}

void xfExchangeCustomKeyRows(const xfBaseDialog& dialog, std::span<const xfCustomKeyRow> rows, xfCustomKeys& key,
                             bool save, int shownOnly) {
    for (const xfCustomKeyRow& row : rows) {
        xfCustomKeys::Part& part = key.*(row.part);
        xfExchangeCheck(dialog, row.checkId, part.selected, save);
        // Only the text is held back: with shownOnly 7014 the user row still exchanges its check
        // box. The default 0 matches no audience row.
        if (row.editId != shownOnly) {
            xfExchangeText(dialog, row.editId, part.text, save);
        }
    }
}
