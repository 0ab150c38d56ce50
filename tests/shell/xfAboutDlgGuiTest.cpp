// The about box as the user opens it from the main frame's "?" menu: the box the system's version code
// picks, the texts of the program's version block, and the string table's texts without one.
#include "kvMainFrameFixture.h"
#include "kvScreenshot.h"
#include "xfAboutDlg.h"
#include "xfFileVersionInfo.h"
#include "xfMainMenu.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// A program file without a version block.
class NoVersionAbout final : public xfAboutDlg {
public:
    // The null parent and version code 0 give the plain box, so the only thing that differs from
    // an ordinary about box is the failed load below.
    NoVersionAbout() : xfAboutDlg(nullptr, 0) {}

protected:
    // The real loader returns 1 on success, as the first test asserts on its own version object.
    // Returning 0 with the info left untouched makes the dialog fall back to its string table
    // texts.
    int LoadVersion(xfFileVersionInfo& /*info*/) override { return 0; }
};

QStringList Shown(const xfAboutDlg& dialog) {
    QStringList texts;
    for (int id : xfAboutDlg::kTextIds) {
        auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(id));
        texts << (label != nullptr ? label->text() : QStringLiteral("<none>"));
    }
    return texts;
}

class About : public kvtest::MainFrameTest {};

TEST_F(About, TheMenuShowsTheBuildsVersionInThePlainBox) {
    StartFrame();
    xfInstallAboutBox();
    xfFileVersionInfo own;
    ASSERT_EQ(own.LoadModule(), 1);
    const QString version = QStringLiteral("%1.%2.%3.%4")
                                .arg(own.GetVersionPart(3))
                                .arg(own.GetVersionPart(2))
                                .arg(own.GetVersionPart(1))
                                .arg(own.GetVersionPart(0));
    bool shown = false;
    // Queued before the menu item is triggered, because the box is modal and trigger() returns
    // only once it is closed. The callback runs inside the box's own event loop, while the
    // captured locals are still alive.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<xfAboutDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            // Some other modal window would keep trigger() from returning, so it is closed; shown
            // stays false and the last check reports the failure.
            if (QWidget* other = QApplication::activeModalWidget()) {
                other->close();
            }
            return;
        }
        shown = true;
        // This system has no Windows version code: 0, the plain box.
        EXPECT_EQ(dialog->GetTemplateId(), xfAboutDlg::kPlainTemplateId);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Informazioni su Kestrav400"));
        EXPECT_EQ(dialog->GetBackgroundBitmap(), 0);
        auto* frame = dialog->findChild<QGroupBox*>();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->title(), QStringLiteral("Product Version"));
        EXPECT_EQ(Shown(*dialog), (QStringList{QString::fromStdWString(own.GetInternalName() + L" Version " +
                                                                       own.GetProductVersion()),
                                               QString::fromStdWString(own.GetLegalCopyright()),
                                               QStringLiteral("Build Version %1 - 23/06/2008").arg(version),
                                               QStringLiteral("CGI Program vers. 1.09")}));
        EXPECT_TRUE(kvtest::SaveScreenshot(*dialog, "aboutBox.png"));
        QTest::keyClick(dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
        // A box that ignored the Return key would hold up the test for good, so it is ended by
        // hand after the failure is recorded.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    QAction* item = xfGetMainMenu(*frame)->GetAction(xfMainMenuCommand::kAbout);
    ASSERT_NE(item, nullptr);
    item->trigger();
    // Without this check the test would pass when no box opened, since the other checks on the box
    // sit in the callback.
    EXPECT_TRUE(shown);
}

TEST_F(About, TheVersionCodePicksTheBox) {
    struct Case {
        int code;
        unsigned templateId;
        const char* caption;
        int bitmap;
    };
    // Codes 6 and 7 lie on either side of the switch: 6 still gives the plain box without a
    // bitmap, 7 the picture box with its own caption.
    const Case cases[] = {
        {0, xfAboutDlg::kPlainTemplateId, "Informazioni su Kestrav400", 0},
        {6, xfAboutDlg::kPlainTemplateId, "Informazioni su Kestrav400", 0},
        {7, xfAboutDlg::kPictureTemplateId, "Informazioni su Kestrav400 Client",
         xfAboutDlg::kBackgroundBitmapId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        xfAboutDlg dialog(nullptr, c.code);
        dialog.show();
        EXPECT_EQ(dialog.GetTemplateId(), c.templateId);
        EXPECT_EQ(dialog.windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(dialog.GetBackgroundBitmap(), c.bitmap);
        EXPECT_EQ(dialog.GetDlgItem(xfAboutDlg::kPictureAreaId) != nullptr, c.bitmap != 0);
        if (c.bitmap != 0) {
            // The picture is the box's background: its top is the picture's deep blue, not the window's.
            const QImage painted = dialog.grab().toImage();
            // Samples the middle of the second pixel row below the top edge. The limits for red
            // and blue are loose, so small differences in scaling or colour do not fail the test.
            const QColor top = painted.pixelColor(painted.width() / 2, 2);
            EXPECT_LT(top.red(), 80);
            EXPECT_GT(top.blue(), 100);
            EXPECT_TRUE(kvtest::SaveScreenshot(dialog, "aboutBoxPicture.png"));
        }
        dialog.reject();
    }
}

TEST_F(About, WithoutAVersionBlockTheStringTableTextsShow) {
    NoVersionAbout dialog;
    dialog.show();
    EXPECT_EQ(Shown(dialog), (QStringList{QStringLiteral("Kestrav400 Versione 4.0 "),
                                          QString::fromStdWString(xfAboutDlg::TableTexts()[1]),
                                          QStringLiteral("Build Version 4.00.050 del 07/03/2007"),
                                          QStringLiteral("CGI Program vers. 1.09")}));
    // The second label was compared with the table's own entry, which would also match if both
    // were empty; this rules that out.
    EXPECT_FALSE(dialog.GetTexts()[1].empty());
    dialog.reject();
}

} // namespace
