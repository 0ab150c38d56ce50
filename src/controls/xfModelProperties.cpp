/*
 * Builds a page of read-only rows in two groups and fills it from a field model. The constructor
 * tags each widget with a control id; the labels and the values are then set through these ids.
 * LoadValues writes the line edits but only keeps the value list in m_values, so FillValueList has
 * to follow it before the combo box shows the new list.
 */
#include "xfModelProperties.h"

#include "xfFieldModel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kFormattingGroupId = 7353;
constexpr int kValueGroupId = 7354;

QLineEdit* AddReadOnlyRow(QGridLayout& grid, QWidget* group, int labelId, int valueId) {
    auto* label = new QLabel(group);
    label->setProperty("controlId", labelId);
    auto* value = new QLineEdit(group);
    value->setProperty("controlId", valueId);
    value->setReadOnly(true);
    label->setBuddy(value);
    // Read once, before either widget is added: the first addWidget grows the grid, and a second
    // rowCount would put the value one row below its label.
    const int row = grid.rowCount();
    grid.addWidget(label, row, 0);
    grid.addWidget(value, row, 1);
    return value;
}

} // namespace

xfModelProperties::xfModelProperties(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    // Drops the window type, so with a parent the page lies inside it instead of opening as a
    // window of its own.
    setWindowFlags(Qt::Widget);
    auto* layout = new QVBoxLayout(this);

    auto* valueGroup = new QGroupBox(this);
    valueGroup->setProperty("controlId", kValueGroupId);
    auto* valueGrid = new QGridLayout(valueGroup);
    AddReadOnlyRow(*valueGrid, valueGroup, 7348, kCurrentValueId);
    auto* listLabel = new QLabel(valueGroup);
    listLabel->setProperty("controlId", 7349);
    m_valueList = new QComboBox(valueGroup);
    m_valueList->setProperty("controlId", kValueListId);
    listLabel->setBuddy(m_valueList);
    const int listRow = valueGrid->rowCount();
    valueGrid->addWidget(listLabel, listRow, 0);
    valueGrid->addWidget(m_valueList, listRow, 1);
    layout->addWidget(valueGroup);

    auto* formatGroup = new QGroupBox(this);
    formatGroup->setProperty("controlId", kFormattingGroupId);
    auto* formatGrid = new QGridLayout(formatGroup);
    AddReadOnlyRow(*formatGrid, formatGroup, 7350, kEditCodeId);
    AddReadOnlyRow(*formatGrid, formatGroup, 7351, kEditWordId);
    AddReadOnlyRow(*formatGrid, formatGroup, 7352, kEditMaskId);
    layout->addWidget(formatGroup);
    layout->addStretch();
    // Comes last because it addresses the labels and groups by id, so they must exist by now.
    SetLabels();
}

void xfModelProperties::SetLabels() {
    SetItemText(kValueGroupId, 58127, L"Valore");
    SetItemText(kFormattingGroupId, 58126, L"Formattazioni");
    SetItemText(7348, 58121, L"Valore Corrente");
    SetItemText(7349, 58122, L"Lista Valori");
    SetItemText(7350, 58123, L"Edit Code");
    SetItemText(7351, 58124, L"Edit Word");
    SetItemText(7352, 58125, L"Edit Mask");
}

// The current value is left empty in one case, gridCell true with valueShown false; outside a grid
// valueShown has no effect.
void xfModelProperties::LoadValues(xfFieldModel& field, bool gridCell, bool valueShown) {
    const auto set = [this](int id, const std::wstring& text) {
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id))) {
            edit->setText(QString::fromStdWString(text));
            // A text longer than the edit is shown from its start, not from its end.
            edit->setCursorPosition(0);
        }
    };
    // A record that hides the field keeps its value to itself.
    set(kCurrentValueId, !gridCell || valueShown ? field.GetShownText() : std::wstring());
    set(kEditCodeId, field.GetEditCode());
    set(kEditWordId, field.GetEditWord());
    set(kEditMaskId, field.GetKeyword2047Text());
    m_values = field.GetValueList();
}

void xfModelProperties::SetCurrentValue(const std::wstring& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kCurrentValueId))) {
        edit->setText(QString::fromStdWString(text));
        edit->setCursorPosition(0);
    }
}

// Clearing first lets a repeated call replace the entries instead of adding them again.
void xfModelProperties::FillValueList() {
    m_valueList->clear();
    for (const std::wstring& value : m_values) {
        m_valueList->addItem(QString::fromStdWString(value));
    }
    if (m_valueList->count() > 0) {
        m_valueList->setCurrentIndex(0);
    }
}

// An id that belongs to no line edit, the combo box's included, gives an empty string, the same as
// an empty edit.
QString xfModelProperties::GetValue(int controlId) const {
    const auto* edit = qobject_cast<const QLineEdit*>(GetDlgItem(controlId));
    return edit != nullptr ? edit->text() : QString();
}
