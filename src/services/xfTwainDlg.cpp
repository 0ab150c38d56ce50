/*
 * Runs a scan from the choice of the scanner to the count of its pages. OnInitDialog creates the
 * scanner control, which lists scanners and acquires pages in the background; its callbacks only
 * queue calls, so ShowScanners and ShowPageCount touch the widgets on the dialog's own thread.
 * OnAcquire hands the chosen scanner and the target file to the control, and the first page
 * enables OK. The control may be null when no scanner layer could be made, so each use of it is
 * guarded.
 */
#include "xfTwainDlg.h"

#include "xfProfile.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr unsigned kCaptionString = 59033;
constexpr const wchar_t* kSettingsSection = L"SezioneApplicazioni";
constexpr const wchar_t* kScannerIndexKey = L"ScannerIndex";

// Keyboard events are not in the list, so they still reach the dialog during an acquisition.
bool IsMouseInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

xfTwainDlg::xfTwainDlg(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    setModal(true);
    SetCaptionText(L"Kestrav400 - Interfaccia Scanner");
    const auto tag = [](QWidget* widget, int id) {
        widget->setProperty("controlId", id);
        return widget;
    };
    auto* scannerGroup = new QGroupBox(this);
    tag(scannerGroup, 58181);
    auto* scannerLayout = new QGridLayout(scannerGroup);
    scannerLayout->addWidget(tag(new QLabel(scannerGroup), kScannerLabel), 0, 0);
    m_scanners = new QComboBox(scannerGroup);
    tag(m_scanners, kScannerCombo);
    m_scanners->setMinimumContentsLength(28);
    scannerLayout->addWidget(m_scanners, 0, 1);
    auto* acquire = new QPushButton(scannerGroup);
    tag(acquire, kAcquireButton);
    acquire->setAutoDefault(false);
    connect(acquire, &QPushButton::clicked, this, [this] { OnAcquire(); });
    scannerLayout->addWidget(acquire, 0, 2);
    scannerLayout->setColumnStretch(1, 1);

    auto* pagesGroup = new QGroupBox(this);
    tag(pagesGroup, 58191);
    auto* pagesLayout = new QHBoxLayout(pagesGroup);
    pagesLayout->addWidget(tag(new QLabel(pagesGroup), kPagesLabel));
    m_pagesEdit = new QLineEdit(pagesGroup);
    tag(m_pagesEdit, kPagesEdit);
    m_pagesEdit->setReadOnly(true);
    m_pagesEdit->setAlignment(Qt::AlignRight);
    m_pagesEdit->setMaximumWidth(60);
    m_pagesEdit->setText(QStringLiteral("0"));
    pagesLayout->addWidget(m_pagesEdit);
    pagesLayout->addStretch(1);

    auto* ok = new QPushButton(this);
    tag(ok, kIdOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(this);
    tag(cancel, kIdCancel);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addWidget(scannerGroup);
    left->addWidget(pagesGroup);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
}

xfTwainDlg::~xfTwainDlg() {
    DestroyScanner();
}

void xfTwainDlg::DestroyScanner() {
    if (m_control != nullptr) {
        // The filter goes before the control, since eventFilter asks the control whether it is
        // acquiring.
        qApp->removeEventFilter(this);
        m_control->Cancel();
        m_control.reset();
    }
}

bool xfTwainDlg::OnInitDialog() {
    xfResourceString caption;
    caption.Load(kCaptionString, L"Kestrav400 - Interfaccia Scanner");
    SetCaptionText(caption);
    xfBaseDialog::OnInitDialog();
    SetItemText(kAcquireButton, 58178, L"Acquisisci");
    SetItemText(kScannerLabel, 58179, L"Scanner");
    SetItemText(kPagesLabel, 58180, L"Pagine");
    GetDlgItem(kIdOk)->setEnabled(false);
    CreateScanner();
    FitToTexts();
    return true;
}

void xfTwainDlg::CreateScanner() {
    // A layer given by the caller is used up here: the move leaves m_layer empty. When the factory
    // gives none either, the dialog still opens, with an empty list and OK disabled.
    std::unique_ptr<xfScannerLayer> layer = m_layer ? std::move(m_layer) : xfCreateScannerLayer();
    if (layer == nullptr) {
        return;
    }
    m_control = std::make_unique<xfScannerControl>(std::move(layer));
    // The count arrives on the acquisition's thread and is shown on the dialog's.
    m_control->SetPageListener([this](int count) {
        // The count is captured by value, and the dialog is the call's context object, so Qt drops
        // a call still queued when the dialog is destroyed.
        QMetaObject::invokeMethod(
            this, [this, count] { ShowPageCount(count); }, Qt::QueuedConnection);
    });
    qApp->installEventFilter(this);
    // The scanner library may look for its scanners for long: the dialog answers meanwhile and shows the
    // list when it comes.
    m_control->StartListing([this] {
        QMetaObject::invokeMethod(
            this, [this] { ShowScanners(); }, Qt::QueuedConnection);
    });
}

void xfTwainDlg::ShowScanners() {
    if (m_control == nullptr || !m_control->IsListed() || m_listShown) {
        return;
    }
    // Set before the readiness test, so a listing that ended without a usable scanner counts as
    // shown too. It also keeps a second call from adding the names twice.
    m_listShown = true;
    if (!m_control->IsReady()) {
        return;
    }
    for (int i = 0; i < m_control->GetScannerCount(); ++i) {
        m_scanners->addItem(QString::fromStdWString(m_control->GetScannerName(i)));
    }
    // The scanner chosen last; a stored number beyond the list selects none.
    const int stored = std::max(xfGetProfileInt(kSettingsSection, kScannerIndexKey, 0), 0);
    // A negative stored number was raised to 0 above. With three scanners, 2 selects the last one
    // and 5 selects none; with an empty list even 0 becomes -1.
    m_scanners->setCurrentIndex(stored < m_scanners->count() ? stored : -1);
}

void xfTwainDlg::OnAcquire() {
    const int index = m_scanners->currentIndex();
    // With nothing selected the index is -1, and the number remembered earlier is kept.
    if (index >= 0) {
        xfWriteProfileInt(kSettingsSection, kScannerIndexKey, index);
    }
    if (m_control != nullptr) {
        m_control->SelectScanner(index);
        m_control->SetOutputFile(m_target);
        m_control->Acquire();
    }
    m_acquiring = true;
}

void xfTwainDlg::ShowPageCount(int count) {
    if (count != m_pages) {
        m_pages = count;
        m_pagesEdit->setText(QString::number(count));
        m_pagesEdit->repaint();
    }
    // Later counts do not disable OK: after 1, 2 and then 0 the field shows 0 and OK stays
    // enabled.
    if (!m_okEnabled && m_pages > 0) {
        m_okEnabled = true;
        GetDlgItem(kIdOk)->setEnabled(true);
    }
}

bool xfTwainDlg::eventFilter(QObject* watched, QEvent* event) {
    // m_acquiring stays set after the first acquisition, so it is IsAcquiring that lifts the block
    // when the scan ends. The filter sees the events of the whole application, hence the test that
    // the widget belongs to this dialog.
    if (m_acquiring && m_control != nullptr && m_control->IsAcquiring() && IsMouseInput(event->type())) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && (widget == this || isAncestorOf(widget))) {
            return true;
        }
    }
    return xfBaseDialog::eventFilter(watched, event);
}

void xfTwainDlg::done(int result) {
    // Closing stops the scanner first; pages that arrived until then count.
    if (m_control != nullptr) {
        // Counts still queued may not have been shown yet, so after the cancel the number is read
        // from the control itself. GetPageCount is then right for the caller as soon as the dialog
        // returns.
        m_control->Cancel();
        ShowPageCount(m_control->GetPageCount());
    }
    xfBaseDialog::done(result);
}
