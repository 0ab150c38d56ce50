/*
 * Asks for the code and the description a default is to be saved under. The constructor builds the
 * two edits with their length limits, OnInitDialog sets the captions and shows the present values
 * of m_code and m_description, and OnOK reads the edits back into those members. The dialog is
 * accepted only when both texts are there, so a caller reads GetCode and GetDescription after an
 * accepted run.
 */
#include "xfDefaultsSaveDialog.h"

#include "xfCustomKeyRows.h"
#include "xfUpperCaseEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr unsigned kCaptionString = 59016;
constexpr const wchar_t* kCaptionText = L"Salvataggio Defaults";
constexpr const wchar_t* kTextCodeAndDescription =
    L"Indicare un codice e una descrizione per identificare il Default.";

} // namespace

// The edits are created without a parent; adding them to the group's layout makes the group their
// owner.
xfDefaultsSaveDialog::xfDefaultsSaveDialog(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_codeEdit(new QLineEdit), m_descriptionEdit(new QLineEdit) {
    setModal(true);
    setFont(QFont(QStringLiteral("Arial"), 9));
    auto* group = new QGroupBox(this);
    xfTagControl(group, kGroupId);
    auto* grid = new QGridLayout(group);
    grid->addWidget(xfTagControl(new QLabel(group), kCodeLabelId), 0, 0);
    grid->addWidget(xfTagControl(m_codeEdit, kCodeId), 0, 1, Qt::AlignLeft);
    grid->addWidget(xfTagControl(new QLabel(group), kDescriptionLabelId), 1, 0);
    grid->addWidget(xfTagControl(m_descriptionEdit, kDescriptionId), 1, 1);
    grid->setColumnStretch(1, 1);
    xfMakeUpperCaseEdit(m_codeEdit);
    m_codeEdit->setMaxLength(kCodeLength);
    // Four W of width for a field of two characters, so that two of the widest letters fit beside
    // the frame and margins.
    m_codeEdit->setFixedWidth(m_codeEdit->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")));
    m_descriptionEdit->setMaxLength(kDescriptionLength);
    m_descriptionEdit->setMinimumWidth(m_descriptionEdit->fontMetrics().averageCharWidth() * 40);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    const xfOkCancelButtons buttons = xfAddOkCancelButtons(*this, *layout);
    connect(buttons.ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(buttons.cancel, &QPushButton::clicked, this, [this] { reject(); });
}

bool xfDefaultsSaveDialog::OnInitDialog() {
    xfResourceString caption;
    caption.Load(kCaptionString, kCaptionText);
    SetCaptionText(caption);
    xfBaseDialog::OnInitDialog();
    SetItemText(kIdOk, 58072, L"Conferma");
    SetItemText(kIdCancel, 58073, L"Esci");
    SetItemText(kGroupId, 58071, L"Identificazione Default");
    SetItemText(kCodeLabelId, 58069, L"Codice");
    SetItemText(kDescriptionLabelId, 58070, L"Descrizione");
    m_codeEdit->setText(QString::fromStdWString(m_code));
    m_descriptionEdit->setText(QString::fromStdWString(m_description));
    FitToTexts();
    return true;
}

// The members take the texts before the check; with either one empty the message appears and the
// dialog stays open.
void xfDefaultsSaveDialog::OnOK() {
    m_code = m_codeEdit->text().toStdWString();
    m_description = m_descriptionEdit->text().toStdWString();
    if (m_code.empty() || m_description.empty()) {
        xfStringMessageBox(kMsgCodeAndDescription, kTextCodeAndDescription, xfMsgIcon::Error);
        return;
    }
    accept();
}
