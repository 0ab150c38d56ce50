// A help page of the host shows only what came in the host's answer, in a client started as a person
// starts it: on "Anagrafica clienti - Selezione" a right click on the customer number, "Help", and a double
// click on the field's page. The host's page names pictures of this machine (by a file address and by a
// plain path) and the endless "/dev/zero": none of them is read, nothing local shows, and the window
// answers.
#include "../services/kvModalSteps.h"
#include "kvClientRunFixture.h"
#include "kvGatewayLog.h"
#include "xfFieldMenu.h"
#include "xfFieldModel.h"
#include "xfFieldViewport.h"
#include "xfHelpDocumentWindow.h"
#include "xfHelpPropertiesDialog.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr int kCmdHelp = 9207;
const QColor kLocalColour(12, 200, 34);

class HelpPage : public kvtest::ClientRunTest {
protected:
    void TearDown() override {
        if (page != nullptr) {
            page->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        xfSetMenuChooser(nullptr);
        ClientRunTest::TearDown();
    }
    // The demo's host, whose page for the customer number carries these tags.
    void StartHostWithPage(const std::string& tags) {
        const fs::path scenario = scratch.path() / "scenario";
        kvtest::WriteFile(
            scenario / "rules.json",
            R"({"base": "default", "rules": [{"method": "GET", "path": "/kestrav400p/jxxhtml09.pgm", )"
            R"("action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/KVHKVDEMO/6001/custno.htm"}, )"
            R"("answer": "custno.htm", "type": "application/kv-binary-object"}]})");
        kvtest::WriteFile(scenario / "custno.htm",
                          "<html><head><title>Codice cliente</title></head><body><h1>Codice cliente</h1>"
                          "<p>Il codice che identifica il cliente.</p>" +
                              tags + "</body></html>");
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{scenario.string()});
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    }
    // A picture of this machine, all of one colour.
    fs::path LocalPicture(const std::string& name) {
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(kLocalColour);
        const fs::path file = scratch.path() / name;
        EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
        return file;
    }
    // Starts the client, right-clicks the customer number, chooses "Help" and double-clicks the field's
    // page in "Gestione Help"; the page's window, or none.
    void OpenTheCustomerNumbersPage() {
        ASSERT_TRUE(StartClient());
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        ASSERT_EQ(windows.size(), 1);
        QWidget* number = nullptr;
        for (QWidget* widget : windows[0]->findChildren<QWidget*>()) {
            auto* viewport = dynamic_cast<xfFieldViewport*>(widget);
            if (viewport != nullptr && viewport->GetField() != nullptr &&
                viewport->GetField()->GetName() == L"CUSTNO") {
                number = widget;
            }
        }
        ASSERT_NE(number, nullptr);
        kvtest::WhenModal<xfHelpPropertiesDialog>([this](xfHelpPropertiesDialog& dialog) {
            const auto found = dialog.GetTree().findItems(QStringLiteral("Codice cliente"),
                                                          Qt::MatchExactly | Qt::MatchRecursive);
            if (found.size() == 1) {
                const auto before = QApplication::topLevelWidgets();
                const QPoint at = dialog.GetTree().visualItemRect(found.front()).center();
                QTest::mouseClick(dialog.GetTree().viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(dialog.GetTree().viewport(), Qt::LeftButton, {}, at);
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* browser = dynamic_cast<xfHelpPageBrowser*>(widget);
                        browser != nullptr && !before.contains(widget)) {
                        page = browser;
                    }
                }
                // A window of the modal dialog's own is the only kind the dialog leaves usable.
                EXPECT_TRUE(page != nullptr && page->parentWidget() == &dialog);
            }
            dialog.reject();
        });
        xfSetMenuChooser([](QMenu&, const QPoint&) { return kCmdHelp; });
        QTest::mousePress(number, Qt::RightButton, {}, QPoint(5, 5));
        ASSERT_NE(page, nullptr);
        // Gestione Help closed: the page stays, a window of its own.
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(page->parentWidget(), nullptr);
        EXPECT_EQ(kvtest::GatewayRequests(*gateway, "KVHDCGET").size(), 1u);
    }
    // Whether any pixel of the window shows the colour of the local pictures.
    bool ShowsTheLocalColour() {
        const QImage shown = page->grab().toImage();
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixelColor(x, y) == kLocalColour) {
                    return true;
                }
            }
        }
        return false;
    }

    kvtest::ScratchFolder scratch;
    QPointer<xfHelpPageBrowser> page;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(HelpPage, PicturesOfThisMachineThatThePageNamesAreNeverShown) {
    const fs::path byAddress = LocalPicture("indirizzo.png");
    const fs::path byPath = LocalPicture("percorso.png");
    const QString address = QUrl::fromLocalFile(QString::fromStdString(byAddress.string())).toString();
    const QString path = QString::fromStdString(byPath.string());
    StartHostWithPage("<img src=\"" + address.toStdString() + "\"><img src=\"" + path.toStdString() +
                      "\"><table background=\"" + path.toStdString() + "\"><tr><td>x</td></tr></table>");
    OpenTheCustomerNumbersPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("Il codice che identifica il cliente.")));
    EXPECT_FALSE(ShowsTheLocalColour());
    for (const QString& name : {address, path}) {
        SCOPED_TRACE(name.toStdString());
        // What the page got for the name holds none of the local picture.
        const QImage shown =
            page->document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        EXPECT_TRUE(shown.isNull() || (shown.size() == QSize(1, 1) && shown.pixelColor(0, 0).alpha() == 0));
    }
}

TEST_F(HelpPage, APageNamingAnEndlessLocalFileStillAnswers) {
    StartHostWithPage("<img src=\"file:///dev/zero\"><img src=\"/dev/zero\">"
                      "<link rel=\"stylesheet\" type=\"text/css\" href=\"/dev/zero\">");
    OpenTheCustomerNumbersPage();
    ASSERT_NE(page, nullptr);
    // The window draws and takes keys.
    (void)page->grab();
    QTest::keyClick(page, Qt::Key_End);
    EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("Il codice che identifica il cliente.")));
    for (const char* name : {"file:///dev/zero", "/dev/zero"}) {
        SCOPED_TRACE(name);
        const QImage shown =
            page->document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        EXPECT_TRUE(shown.isNull() || shown.size() == QSize(1, 1));
    }
    EXPECT_TRUE(page->document()
                    ->resource(QTextDocument::StyleSheetResource, QUrl("/dev/zero"))
                    .toString()
                    .isEmpty());
}

} // namespace
