/*
 * Builds and runs a fixed-size modal dialog that shows a field on up to two tab pages. The caller
 * first sets the field, format name, page bits, grid-cell state and typed value, then calls
 * DoModal, which builds the pages once from those members. Setter calls made after that do not
 * alter pages already built. A runner shared by every dialog can answer in place of exec.
 */
#include "xfPropertiesDlg.h"

#include "xfFieldModel.h"
#include "xfFieldProperties.h"
#include "xfModelProperties.h"
#include "xfResourceString.h"

#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

namespace {

// The dialog's fixed layout: the frame that places the tab pages and the OK button under it.
constexpr QRect kFrameRect(7, 7, 380, 420);
constexpr int kOkWidth = 75;
constexpr int kOkHeight = 23;
constexpr int kMargin = 7;
constexpr unsigned kCaptionText = 59024;

xfPropertiesDlg::Runner& TheRunner() {
    static xfPropertiesDlg::Runner runner;
    return runner;
}

} // namespace

xfPropertiesDlg::xfPropertiesDlg(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    setModal(true);
    SetCaptionText(xfLoadString(kCaptionText, L"Propriet\u00e0"));
    m_frame = new QFrame(this);
    m_frame->setProperty("controlId", kFrameId);
    m_frame->setGeometry(kFrameRect);
    m_frame->hide();
    auto* ok = new QPushButton(this);
    ok->setProperty("controlId", kIdOk);
    ok->setDefault(true);
    // QRect::right() and bottom() name the last pixel inside, hence the + 1: the button starts at
    // x = 386 + 1 - 75 = 312 and y = 426 + 1 + 7 = 434, flush with the frame's right edge.
    ok->setGeometry(kFrameRect.right() + 1 - kOkWidth, kFrameRect.bottom() + 1 + kMargin, kOkWidth,
                    kOkHeight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(kFrameRect.right() + 1 + kMargin, ok->geometry().bottom() + 1 + kMargin);
}

xfPropertiesDlg::~xfPropertiesDlg() = default;

void xfPropertiesDlg::SetFormatName(const std::wstring& name) {
    // One prefix goes at most: "KVKV1" gives "KV1", and "KV" alone gives an empty name.
    m_formatName = name.starts_with(L"KV") ? name.substr(2) : name;
}

void xfPropertiesDlg::CreatePages() {
    // DoModal and OnInitDialog both come here; the second call must not build another set of tabs.
    if (m_tabs != nullptr) {
        return;
    }
    const QRect frame = m_frame->geometry();
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("propertiesTabs"));
    if (m_field != nullptr && (m_pages & kFieldPage) != 0) {
        m_fieldPage = new xfFieldProperties(m_tabs);
        m_fieldPage->LoadField(*m_field, m_formatName);
        m_tabs->addTab(m_fieldPage, QStringLiteral("Campo"));
    }
    if (m_field != nullptr && (m_pages & kValuePage) != 0) {
        m_valuePage = new xfModelProperties(m_tabs);
        // A value the screen hides (a record's condition, a non-display field) stays hidden here too.
        const bool valueShown = (!m_gridCell || m_valueShown) && !m_field->IsNonDisplayNow();
        m_valuePage->LoadValues(*m_field, true, valueShown);
        // Typed text replaces the loaded value only when the value may be seen, so it cannot
        // reveal a hidden one.
        if (m_typedValue.has_value() && valueShown) {
            m_valuePage->SetCurrentValue(*m_typedValue);
        }
        m_valuePage->FillValueList();
        m_tabs->addTab(m_valuePage, QStringLiteral("Modello"));
    }
    if (m_tabs->count() > 0) {
        m_tabs->setCurrentIndex(0);
    }
    // One pixel inside the frame.
    m_tabs->setGeometry(frame.adjusted(1, 1, -1, -1));
}

bool xfPropertiesDlg::OnInitDialog() {
    xfBaseDialog::OnInitDialog();
    CreatePages();
    if (QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr) {
        move(owner->geometry().center() - rect().center());
    }
    return true;
}

int xfPropertiesDlg::DoModal() {
    // The pages are built before a runner is called, so it can inspect them although exec never
    // runs.
    CreatePages();
    if (TheRunner()) {
        return TheRunner()(*this);
    }
    return exec();
}

void xfPropertiesDlg::SetRunner(Runner runner) {
    TheRunner() = std::move(runner);
}
