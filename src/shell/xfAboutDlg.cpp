/*
 * Shows the program's version texts in one of two layouts, chosen once from the Windows version: a
 * fixed-size box over a painted picture, or a plain box with a framed group. The constructor
 * builds empty labels, and OnInitDialog fills them from the module's version information or, if
 * that can't be loaded, from the string table. xfInstallAboutBox ties the box to the menu command
 * and has to run before that command can open it.
 */
#include "xfAboutDlg.h"

#include "xfFileVersionInfo.h"
#include "xfMainFrame.h"
#include "xfMainMenu.h"
#include "xfPlainText.h"
#include "xfWinApp.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kControlId = "controlId";
// Above this code the system draws the picture box.
constexpr int kPictureFromVersion = 7;
constexpr QSize kPictureSize(420, 300);
constexpr int kPictureAreaHeight = 120;

// The code starts at 0, so if the call leaves it unset the plain box is chosen.
int CurrentWindowsVersion() {
    std::wstring name;
    int code = 0;
    (void)xfWinApp::GetWindowsVersion(name, code);
    return code;
}

// Bitmap 2042: the box's background, a deep blue fading to white under the picture area.
const QImage& BackgroundBitmap() {
    // An image, not a pixmap: it may outlive the application object.
    static const QImage picture = [] {
        QImage image(kPictureSize, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient fade(0, 0, 0, kPictureSize.height());
        // Over the height of 300 the stops at 0.35 and 0.45 lie at 105 and 135, so the blue turns
        // nearly white around the lower edge of the 120-pixel picture area, where the texts begin.
        fade.setColorAt(0.0, QColor(0x1F, 0x3A, 0x7A));
        fade.setColorAt(0.35, QColor(0x4A, 0x6F, 0xB5));
        fade.setColorAt(0.45, QColor(0xF4, 0xF6, 0xFA));
        fade.setColorAt(1.0, Qt::white);
        painter.fillRect(image.rect(), fade);
        QFont title = painter.font();
        title.setPointSize(22);
        title.setBold(true);
        painter.setFont(title);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, kPictureSize.width(), kPictureAreaHeight), Qt::AlignCenter,
                         QStringLiteral("Kestrav400"));
        // The painter must let go of the image before the image is returned, as a paint device may
        // not go away under an active painter.
        painter.end();
        return image;
    }();
    return picture;
}

} // namespace

xfAboutDlg::xfAboutDlg(QWidget* parent) : xfAboutDlg(parent, CurrentWindowsVersion()) {}

// Version 6 gives the plain template and 7 or above the picture one. Taking the version as a
// parameter lets either layout be built on any system.
xfAboutDlg::xfAboutDlg(QWidget* parent, int windowsVersion)
    : xfBaseDialog(windowsVersion >= kPictureFromVersion ? kPictureTemplateId : kPlainTemplateId, parent),
      m_windowsVersion(windowsVersion) {
    const bool picture = GetTemplateId() == kPictureTemplateId;
    SetCaptionText(picture ? L"Informazioni su Kestrav400 Client" : L"Informazioni su Kestrav400");
    auto* texts = new QVBoxLayout;
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        m_labels[i] = xfPlainLabel(new QLabel(this));
        m_labels[i]->setProperty(kControlId, kTextIds[i]);
        m_labels[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(m_labels[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setProperty(kControlId, kIdOk);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    if (picture) {
        // An empty widget that only holds the space: the title seen there is part of the
        // background that paintEvent draws.
        auto* area = new QWidget(this);
        area->setProperty(kControlId, kPictureAreaId);
        area->setFixedHeight(kPictureAreaHeight);
        layout->addWidget(area);
        layout->addLayout(texts);
        // The size equals the picture's, so drawImage into rect() does not scale it.
        setFixedSize(kPictureSize);
    } else {
        auto* frame = new QGroupBox(QStringLiteral("Product Version"), this);
        frame->setLayout(texts);
        layout->addWidget(frame);
    }
    layout->addStretch(1);
    layout->addWidget(buttons);
}

std::array<std::wstring, 4> xfAboutDlg::VersionTexts(const xfFileVersionInfo& info) {
    const xfFixedFileInfo& fixed = info.GetFixedInfo();
    // Each 32-bit half holds two numbers of 16 bits, the high one first: 0x00040000 and 0x00000032
    // give 4.0.0.50.
    const std::wstring fileVersion = std::to_wstring(fixed.fileVersionMS >> 16) + L"." +
                                     std::to_wstring(fixed.fileVersionMS & 0xFFFF) + L"." +
                                     std::to_wstring(fixed.fileVersionLS >> 16) + L"." +
                                     std::to_wstring(fixed.fileVersionLS & 0xFFFF);
    return {info.GetInternalName() + L" Version " + info.GetProductVersion(), info.GetLegalCopyright(),
            L"Build Version " + fileVersion + L" - 23/06/2008", L"CGI Program vers. 1.09"};
}

std::array<std::wstring, 4> xfAboutDlg::TableTexts() {
    return {xfLoadString(60000, L"Kestrav400 Versione 4.0 "),
            xfLoadString(60001, L"Copyright (C) ZOL Srl. Tutti i diritti riservati."),
            xfLoadString(60002, L"Build Version 4.00.050 del 07/03/2007"),
            xfLoadString(60003, L"CGI Program vers. 1.09")};
}

int xfAboutDlg::LoadVersion(xfFileVersionInfo& info) {
    return info.LoadModule();
}

bool xfAboutDlg::OnInitDialog() {
    xfFileVersionInfo info;
    // A result of 0 means that no version information was loaded; all four texts then come from
    // the table, never a mix of both sources.
    const std::array<std::wstring, 4> texts = LoadVersion(info) != 0 ? VersionTexts(info) : TableTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        m_texts[i] = xfResourceString(texts[i]);
    }
    xfBaseDialog::OnInitDialog();
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        m_labels[i]->setText(QString::fromStdWString(m_texts[i]));
    }
    if (m_windowsVersion >= kPictureFromVersion) {
        // Until this is set, paintEvent leaves the painting to the base class.
        m_backgroundBitmap = kBackgroundBitmapId;
        update();
    } else {
        // The plain box grows to its texts.
        FitToTexts();
    }
    return true;
}

void xfAboutDlg::paintEvent(QPaintEvent* event) {
    if (m_backgroundBitmap == kBackgroundBitmapId) {
        QPainter painter(this);
        painter.drawImage(rect(), BackgroundBitmap());
        // The picture covers the whole dialog, so the base painting is skipped.
        return;
    }
    xfBaseDialog::paintEvent(event);
}

void xfInstallAboutBox() {
    xfSetMainFrameCommandHook(xfMainMenuCommand::kAbout, [](xfMainFrame& frame, int /*id*/) {
        xfAboutDlg dialog(&frame);
        // exec() blocks until the box is closed, so the dialog can live on the stack and is gone
        // before its parent frame.
        dialog.exec();
    });
}
