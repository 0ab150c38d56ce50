/*
 * Builds a modal form for a setting's description, scope and default mark, and carries the values
 * between its members and its controls. The constructor makes the controls with ids but without
 * captions; OnInitDialog then sets the texts, loads the members and limits the choices by the
 * session's letter, in that order. OK reads the controls back before checking the description, so
 * the caller finds the entered values in the members once DoModal answers kIdOk. A runner shared
 * by all instances can replace the modal loop.
 */
#include "xfSflSettingsSaveDlg.h"

#include "xfCustomKeyRows.h"
#include "xfMessageBox.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A function-local static, so it exists from the first call on; the reference lets SetRunner
// assign the same object that DoModal tests.
xfSflSettingsSaveDlg::Runner& TheRunner() {
    static xfSflSettingsSaveDlg::Runner runner;
    return runner;
}

} // namespace

// Both group boxes on the left keep their natural height through the stretch below them, while the
// scope box takes the spare width.
xfSflSettingsSaveDlg::xfSflSettingsSaveDlg(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    setModal(true);
    setFont(QFont(QStringLiteral("Arial"), 9));

    auto* descriptionFrame = new QGroupBox(this);
    xfTagControl(descriptionFrame, kDescriptionFrameId);
    auto* descriptionLayout = new QVBoxLayout(descriptionFrame);
    auto* description = new QLineEdit(descriptionFrame);
    xfTagControl(description, kDescriptionId);
    descriptionLayout->addWidget(description);

    auto* operations = new QGroupBox(this);
    xfTagControl(operations, kOperationsFrameId);
    auto* operationsLayout = new QVBoxLayout(operations);
    auto* standard = new QCheckBox(operations);
    xfTagControl(standard, kStandardId);
    operationsLayout->addWidget(standard);

    auto* scope = new QGroupBox(this);
    xfTagControl(scope, kScopeFrameId);
    xfAddCustomKeyRows(*scope, xfCustomKeyAudienceRows());

    auto* defaultFrame = new QGroupBox(this);
    xfTagControl(defaultFrame, kDefaultFrameId);
    auto* defaultLayout = new QVBoxLayout(defaultFrame);
    auto* isDefault = new QCheckBox(defaultFrame);
    xfTagControl(isDefault, kDefaultId);
    defaultLayout->addWidget(isDefault);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(descriptionFrame);
    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(operations);
    left->addWidget(defaultFrame);
    left->addStretch();
    middle->addLayout(left);
    middle->addWidget(scope, 1);
    layout->addLayout(middle);
    const xfOkCancelButtons buttons = xfAddOkCancelButtons(*this, *layout);
    // Goes through OnOK instead of closing directly, because an empty description must keep the
    // dialog open.
    connect(buttons.ok, &QPushButton::clicked, this, [this] { OnOK(); });
    // Qt makes push buttons in a dialog auto-default; with this off, Enter does not press Cancel
    // just because it has the focus.
    buttons.cancel->setAutoDefault(false);
    connect(buttons.cancel, &QPushButton::clicked, this, [this] { done(kIdCancel); });
}

// Null when the id is absent or belongs to another kind of control, so callers test the result.
QCheckBox* xfSflSettingsSaveDlg::Check(int id) const {
    return qobject_cast<QCheckBox*>(GetDlgItem(id));
}

QLineEdit* xfSflSettingsSaveDlg::Edit(int id) const {
    return qobject_cast<QLineEdit*>(GetDlgItem(id));
}

bool xfSflSettingsSaveDlg::OnInitDialog() {
    xfSetCustomizationCaption(*this);
    (void)xfBaseDialog::OnInitDialog();
    SetItemText(kStandardId, 58046, L"Funzione Standard");
    xfSetCustomKeyRowTexts(*this, xfCustomKeyAudienceRows());
    SetItemText(kDefaultId, 58202, L"Deafult");
    SetItemText(kIdOk, 58061, L"Salva");
    SetItemText(kIdCancel, 58048, L"&Esci / Annulla");
    SetItemText(kDescriptionFrameId, 58060, L"Estremi Personalizzazione");
    SetItemText(kScopeFrameId, 58060, L"Estremi Personalizzazione");
    SetItemText(kOperationsFrameId, 58058, L"Operazioni");
    SetItemText(kDefaultFrameId, 58202, L"Deafult");
    if (QLineEdit* description = Edit(kDescriptionId)) {
        // The limit is in place before the description is loaded; a line edit cuts longer text to
        // it.
        description->setMaxLength(kDescriptionLimit);
    }
    DoDataExchange(false);
    const za400EnvironmentControl* environment = xfGetEnvironment();
    // Without an environment the letter falls back to a blank, the most restricted case. This
    // follows the load so that it can clear a standard mark the caller's key brought in.
    ApplyAuthority(environment != nullptr ? environment->GetSessionConfig().KVABGRChar : L' ');
    if (layout() != nullptr) {
        // Recomputes the layout with the new texts, so that the size hint below reflects them.
        layout()->activate();
    }
    // The title shows whole in the window's bar, beside the bar's icon and buttons.
    constexpr int kTitleBarRoom = 140;
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarRoom;
    // The width is the largest of the size hint, 460 and the title's need: a 300 pixel title needs
    // 440, so 460 holds; one of 400 needs 540. The zero leaves the height to the hint.
    resize(sizeHint().expandedTo(QSize(std::max(460, titleWidth), 0)));
    if (QLineEdit* description = Edit(kDescriptionId)) {
        description->setFocus();
    }
    return true;
}

// Only takes choices away: a later call with S or Y does not enable what an earlier call disabled.
void xfSflSettingsSaveDlg::ApplyAuthority(wchar_t authority) {
    if (authority == L'S' || authority == L'Y') {
        return;
    }
    // Member and check box are cleared together, since OK reads the box back into the member.
    m_key.m_standardFunction = false;
    if (QCheckBox* standard = Check(kStandardId)) {
        standard->setChecked(false);
        standard->setEnabled(false);
    }
    if (authority != L' ') {
        return;
    }
    for (const xfCustomKeyRow& row : xfCustomKeyAudienceRows()) {
        if (QCheckBox* check = Check(row.checkId)) {
            // Disabled but not unchecked, so the marks loaded from the key stay visible.
            check->setEnabled(false);
        }
    }
}

void xfSflSettingsSaveDlg::DoDataExchange(bool save) {
    xfExchangeText(*this, kDescriptionId, m_description, save);
    xfExchangeCheck(*this, kStandardId, m_key.m_standardFunction, save);
    xfExchangeCustomKeyRows(*this, xfCustomKeyAudienceRows(), m_key, save);
    // The check box exchange works on a bool, so the int goes through a local; when loading, it
    // comes back as the same 0 or 1.
    bool isDefault = m_default != 0;
    xfExchangeCheck(*this, kDefaultId, isDefault, save);
    m_default = isDefault ? 1 : 0;
}

void xfSflSettingsSaveDlg::OnOK() {
    // The members change even if the dialog then stays open, so their values count only after
    // kIdOk.
    DoDataExchange(true);
    if (!m_description.empty()) {
        done(kIdOk);
        return;
    }
    xfMessageBoxRequest box;
    box.messageId = kMsgDescriptionRequired;
    box.text = xfLoadString(kMsgDescriptionRequired, L"Descrizione Obblogatoria");
    box.icon = xfMsgIcon::Error;
    (void)xfMessageBox(box);
    if (QLineEdit* description = Edit(kDescriptionId)) {
        description->setFocus();
    }
}

int xfSflSettingsSaveDlg::DoModal() {
    if (TheRunner()) {
        // The runner gets this dialog without exec being called, and its answer is returned
        // unchanged.
        return TheRunner()(*this);
    }
    const int answer = exec();
    // Escape or the window's close button ends exec with Qt's own rejected code; everything except
    // kIdOk becomes kIdCancel.
    return answer == kIdOk ? kIdOk : kIdCancel;
}

// Holds for every later DoModal in the process until another call replaces it.
void xfSflSettingsSaveDlg::SetRunner(Runner runner) {
    TheRunner() = std::move(runner);
}
