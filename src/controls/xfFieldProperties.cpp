/*
 * Builds a read-only page of two groups of label and value rows and fills it from a field. Two
 * tables of ids drive the construction, and the same ids later serve to set the captions and
 * values, so a row needs its entry in a table, a caption in SetLabels and a value in LoadField.
 * The constructor creates the widgets and captions; values appear only once LoadField is called.
 */
#include "xfFieldProperties.h"

#include "xfFieldModel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kGeneralGroupId = 7338;
constexpr int kSizeGroupId = 7339;
constexpr int kWidthLabelId = 7333;

// Pairs the id of a caption with the id of the box beside it; the position in the table becomes
// the grid row.
struct Row {
    int labelId;
    int valueId;
};

// Label and value ids of each group, in the order they are shown.
constexpr Row kGeneralRows[] = {
    {7328, xfFieldProperties::kNameId},        {7330, xfFieldProperties::kDescriptionId},
    {7329, xfFieldProperties::kTypeId},        {7347, xfFieldProperties::kCharactersId},
    {7346, xfFieldProperties::kControlKindId}, {7337, xfFieldProperties::kStyleId},
    {7345, xfFieldProperties::kFormatId},
};
constexpr Row kSizeRows[] = {
    {7331, xfFieldProperties::kLengthId},   {7332, xfFieldProperties::kHeightId},
    {7334, xfFieldProperties::kDecimalsId}, {7335, xfFieldProperties::kColumnId},
    {7336, xfFieldProperties::kRowId},
};

// The group belongs to the parent, and the labels and boxes to the group, so Qt deletes them with
// the page. The numbers stored as controlId are the ones SetLabels and LoadField use to address
// the items.
QGroupBox* MakeGroup(QWidget* parent, int groupId, const Row* rows, std::size_t count) {
    auto* group = new QGroupBox(parent);
    group->setProperty("controlId", groupId);
    auto* grid = new QGridLayout(group);
    for (std::size_t i = 0; i < count; ++i) {
        auto* label = new QLabel(group);
        label->setProperty("controlId", rows[i].labelId);
        auto* value = new QLineEdit(group);
        value->setProperty("controlId", rows[i].valueId);
        value->setReadOnly(true);
        label->setBuddy(value);
        grid->addWidget(label, static_cast<int>(i), 0);
        grid->addWidget(value, static_cast<int>(i), 1);
    }
    return group;
}

} // namespace

xfFieldProperties::xfFieldProperties(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    // Replaces the window flags of a dialog, so that with a parent the page is laid out inside it
    // instead of opening as a window of its own.
    setWindowFlags(Qt::Widget);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeGroup(this, kGeneralGroupId, kGeneralRows, std::size(kGeneralRows)));
    layout->addWidget(MakeGroup(this, kSizeGroupId, kSizeRows, std::size(kSizeRows)));
    layout->addStretch();
    // Comes last because the groups and labels are created without text and must exist before a
    // caption can be set.
    SetLabels();
}

void xfFieldProperties::SetLabels() {
    SetItemText(kGeneralGroupId, 58108, L"Generale");
    SetItemText(kSizeGroupId, 58117, L"Dimensioni");
    SetItemText(7328, 58106, L"Nome");
    SetItemText(7330, 58070, L"Descrizione");
    SetItemText(7329, 58107, L"Tipo Campo");
    SetItemText(7347, 58119, L"N. Caratteri");
    SetItemText(7346, 58118, L"Tipo Controllo");
    SetItemText(7337, 58115, L"Stile");
    SetItemText(7331, 58109, L"Lunghezza");
    SetItemText(7332, 58110, L"Altezza");
    SetItemText(kWidthLabelId, 58111, L"Larghezza");
    SetItemText(7334, 58112, L"Decimali");
    SetItemText(7335, 58113, L"Coordinata X");
    SetItemText(7336, 58114, L"Coordinata Y");
    SetItemText(7345, 58120, L"Formato");
}

void xfFieldProperties::SetValue(int controlId, const std::wstring& value) {
    // An id that is absent or belongs to a label fails the cast and is ignored.
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(controlId))) {
        edit->setText(QString::fromStdWString(value));
        // Moves the view back to the start; otherwise a long value would show its end.
        edit->setCursorPosition(0);
    }
}

QString xfFieldProperties::GetValue(int controlId) const {
    const auto* edit = qobject_cast<const QLineEdit*>(GetDlgItem(controlId));
    return edit != nullptr ? edit->text() : QString();
}

void xfFieldProperties::LoadField(xfFieldModel& field, const std::wstring& formatName) {
    SetValue(kNameId, field.GetName());
    SetValue(kDescriptionId, field.GetDescription());
    // The type is a single character, so it is made into a one-character string: type A shows as
    // "A", where to_wstring would show its character code.
    SetValue(kTypeId, std::wstring(1, field.GetDataType()));
    // The number of characters is the field's data length, while the length item below shows its
    // horizontal size; the two come from different getters and may differ.
    SetValue(kCharactersId, std::to_wstring(field.GetLength()));
    SetValue(kControlKindId, std::to_wstring(field.GetComponentKind()));
    SetValue(kStyleId, std::to_wstring(field.GetWindowStyle()));
    SetValue(kLengthId, std::to_wstring(field.GetSizeX()));
    SetValue(kHeightId, std::to_wstring(field.GetSizeY()));
    SetValue(kDecimalsId, std::to_wstring(field.GetDecimals()));
    SetValue(kColumnId, std::to_wstring(field.GetPosX()));
    SetValue(kRowId, std::to_wstring(field.GetPosY()));
    SetValue(kFormatId, formatName);
}
