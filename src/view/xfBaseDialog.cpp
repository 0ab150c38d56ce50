/*
 * Gives a dialog its caption and control texts at the moment it first appears. showEvent calls
 * OnInitDialog, which sets the caption and passes OK and Cancel to SetItemText; that finds the
 * control through GetDlgItem and uses the setter fitting its class. Texts changed later can
 * outgrow the layout, which FitToTexts then recomputes.
 */
#include "xfBaseDialog.h"

#include "xfPlainText.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>

xfBaseDialog::xfBaseDialog(unsigned templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId) {}

QWidget* xfBaseDialog::GetDlgItem(int controlId) const {
    const auto children = findChildren<QWidget*>();
    for (QWidget* child : children) {
        // A child without the property yields an invalid variant whose toInt() is 0, so without
        // the isValid() test a search for id 0 would match it.
        const QVariant id = child->property("controlId");
        if (id.isValid() && id.toInt() == controlId) {
            return child;
        }
    }
    // A dialog laid out with a button box has its OK and Cancel buttons there.
    if (controlId == kIdOk || controlId == kIdCancel) {
        for (auto* box : findChildren<QDialogButtonBox*>()) {
            if (QPushButton* button =
                    box->button(controlId == kIdOk ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)) {
                return button;
            }
        }
    }
    return nullptr;
}

void xfBaseDialog::SetItemText(int controlId, unsigned stringId, std::wstring_view defaultText) {
    QWidget* item = GetDlgItem(controlId);
    if (item == nullptr) {
        return;
    }
    xfResourceString text;
    text.Load(stringId, defaultText);
    const QString shown = QString::fromStdWString(text);
    if (auto* button = qobject_cast<QAbstractButton*>(item)) {
        button->setText(shown);
    } else if (auto* label = qobject_cast<QLabel*>(item)) {
        xfPlainLabel(label)->setText(shown);
    } else if (auto* edit = qobject_cast<QLineEdit*>(item)) {
        edit->setText(shown);
    } else if (auto* group = qobject_cast<QGroupBox*>(item)) {
        group->setTitle(shown);
    } else {
        item->setWindowTitle(shown);
    }
}

bool xfBaseDialog::OnInitDialog() {
    xfResourceString caption;
    caption.Load(m_templateId, m_caption);
    setWindowTitle(QString::fromStdWString(caption));
    SetItemText(kIdOk, 58029, L"OK");
    SetItemText(kIdCancel, 58028, L"Annulla");
    return true;
}

void xfBaseDialog::FitToTexts() {
    // Invalidating first makes sizeHint() count the new texts. The dialog only grows: at 300x200
    // with a hint of 340x180 it becomes 340x200.
    const QList<QLayout*> layouts = findChildren<QLayout*>();
    for (QLayout* each : layouts) {
        each->invalidate();
    }
    resize(sizeHint().expandedTo(size()));
    // A group box keeps its size, so its own layout would not place its children again by itself.
    for (QLayout* each : layouts) {
        each->activate();
    }
}

void xfBaseDialog::showEvent(QShowEvent* event) {
    if (!m_initialised) {
        // Set before the call, so a show event raised inside OnInitDialog cannot start it again.
        // Calling from here, not the constructor, lets the virtual call reach a derived override.
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}
