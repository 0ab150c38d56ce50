// A new attachment takes what the host printed or a scanner acquired, against the simulated gateway's
// attachment documents scenario: "Stampe" opens the print box, where the host program lists the user's
// spooled files, a double click opens a spooled file's document and the document of the spooled file the
// user picks is attached; "Acquisisci" opens the scanner dialog (over scanners of the test's own) and
// the pages acquired are attached as one TIFF file.
#include "../env/kvUIEnvironmentFixture.h"
#include "../host/kvHostEnvironmentFixture.h"
#include "kvAttachmentsEnvironment.h"
#include "kvFakeScanners.h"
#include "kvGatewayLog.h"
#include "kvModalSteps.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfJobModel.h"
#include "xfKestrav400Response.h"
#include "xfMessageBox.h"
#include "xfObjectURL.h"
#include "xfPathConfinement.h"
#include "xfPrintBoxSelectDialog.h"
#include "xfProfile.h"
#include "xfRlkm02Dialog.h"
#include "xfScannerLayer.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTwainDlg.h"
#include "xfXml.h"
#include "za400UIEnvironmentControl.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include "kvScreenshot.h"

namespace fs = std::filesystem;

namespace {

const std::string kScenario = std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/attachdocs";
const std::string kListProgram = "CALL PGM(KVGPRTR) PARM('*LOCAL' 'DEMO' 'A1B2C3D4E5F6G7H8I9prtr.xml')";
const std::string kListFile = "/kestrav400/temp/A1B2C3D4E5F6G7H8I9prtr.xml";

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

QAbstractButton* Button(xfBaseDialog& dialog, int id) {
    return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
}

// A new attachment of the demo's job (class "Fatture" chosen, a title typed), the user-interface
// environment signed on to the gateway as DEMO, a desktop that records what it is asked to open.
class AttachmentAcquireTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = kvtest::MakeAttachmentsEnvironment(scratch.path() / "install");
        env->SetDesktop(&desktop);
        kvtest::TestGateway::Options options;
        options.scenario = Scenario();
        gateway = std::make_unique<kvtest::TestGateway>(options);
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        clock.SetTime(kvtest::LocalTime(2026, 12, 15, 10, 30));
        job = std::make_unique<xfJobModel>();
        ASSERT_EQ(job->RunCommandString(L"CALL PGM(KVDEMO/CUSTPGM)"), 1);
        response.LoadBuffer(ReadText(fs::path(kScenario) / "aggiunta.xml"));
        dialog = std::make_unique<xfRlkm02Dialog>(*job, *job->GetSession(), response);
        dialog->show();
        // The user picks the invoices from the open class list.
        auto* classes = qobject_cast<QComboBox*>(dialog->GetDlgItem(xfRlkm02Dialog::kClassCombo));
        classes->showPopup();
        classes->view()->setCurrentIndex(classes->view()->model()->index(0, 0));
        QTest::keyClick(classes->view(), Qt::Key_Return);
        QTest::keyClicks(qobject_cast<QLineEdit*>(dialog->GetDlgItem(xfRlkm02Dialog::kTitleEdit)),
                         QStringLiteral("Estratto conto"));
    }
    void TearDown() override {
        kvtest::CancelModalSteps();
        xfSetScannerLayerFactory({});
        dialog.reset();
        job.reset();
        gateway.reset();
        xfXmlSetUtf8(0);
        env->SetDesktop(nullptr);
        env->Shutdown();
        xfSetEnvironment(nullptr);
        env.reset();
        xfSetProfileApplicationName(L"");
        xfRemoveProcessTempFolder();
    }

    [[nodiscard]] virtual std::string Scenario() const { return kScenario; }
    // "Stampe" pressed, the step run on the print box once it is up.
    void OnPrintBox(std::function<void(xfPrintBoxSelectDialog&)> step) {
        kvtest::WhenModal<xfPrintBoxSelectDialog>([this, step](xfPrintBoxSelectDialog& box) {
            ++shown;
            step(box);
            if (box.isVisible()) {
                box.reject();
            }
        });
        Button(*dialog, xfRlkm02Dialog::kSpoolButton)->click();
    }
    [[nodiscard]] std::vector<kvtest::Json> Requests(const std::string& action) const {
        return kvtest::GatewayRequests(*gateway, action);
    }
    [[nodiscard]] std::vector<std::string> Commands(const std::string& action = "EXECSCMD") const {
        std::vector<std::string> commands;
        for (const kvtest::Json& entry : Requests(action)) {
            commands.push_back(kvtest::RequestHead(entry, "CMD"));
        }
        return commands;
    }
    [[nodiscard]] std::vector<std::string> Asked(const std::string& action, const std::string& name) const {
        std::vector<std::string> values;
        for (const kvtest::Json& entry : Requests(action)) {
            values.push_back(entry["query"][name].text);
        }
        return values;
    }
    [[nodiscard]] long Count(const std::string& command) const {
        const auto commands = Commands();
        return std::count(commands.begin(), commands.end(), command);
    }
    // The fetches of one host object, with their DELOBJ.
    [[nodiscard]] std::vector<std::string> Deletions(const std::string& object) const {
        std::vector<std::string> deletions;
        for (const kvtest::Json& entry : Requests("GETIFSOBJ")) {
            if (entry["query"]["IFSOBJNAME"].text == object) {
                deletions.push_back(entry["query"]["DELOBJ"].text);
            }
        }
        return deletions;
    }
    // A double click: the first press, then the press the window system reports as the second.
    static void DoubleClick(QWidget* widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    }
    static void DoubleClickCell(xfPrintBoxSelectDialogGrid& grid, int row, int column) {
        DoubleClick(grid.viewport(), grid.visualRect(grid.model()->index(row - 1, column - 1)).center());
    }
    static void DoubleClickRowHeading(xfPrintBoxSelectDialogGrid& grid, int row) {
        QHeaderView* heading = grid.verticalHeader();
        const int y = heading->sectionViewportPosition(row - 1) + heading->sectionSize(row - 1) / 2;
        DoubleClick(heading->viewport(), QPoint(heading->width() / 2, y));
    }

    kvtest::ScratchFolder scratch;
    std::unique_ptr<za400UIEnvironmentControl> env;
    kvtest::RecordingDesktop desktop;
    std::unique_ptr<kvtest::TestGateway> gateway;
    std::unique_ptr<xfJobModel> job;
    xfKestrav400Response response;
    std::unique_ptr<xfRlkm02Dialog> dialog;
    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
    int shown = 0;
};

TEST_F(AttachmentAcquireTest,
       TheBoxListsTheSignedOnUsersSpooledFilesAndAnotherUserOnlyWhereTheSessionAllows) {
    for (const wchar_t change : {L'N', L'Y'}) {
        SCOPED_TRACE(change == L'Y' ? "KVENCHGU Y" : "KVENCHGU N");
        env->GetSessionConfig().KVENCHGU = change;
        const long listed = Count(kListProgram);
        OnPrintBox([&](xfPrintBoxSelectDialog& box) {
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Kestrav400 - PrintBox"));
            auto* user = qobject_cast<QLineEdit*>(box.GetDlgItem(xfPrintBoxSelectDialog::kUserEdit));
            QWidget* modify = box.GetDlgItem(xfPrintBoxSelectDialog::kModifyButton);
            EXPECT_EQ(user->text(), QStringLiteral("DEMO"));
            EXPECT_EQ(user->isEnabled(), change == L'Y');
            EXPECT_EQ(modify->isEnabled(), change == L'Y');
            // The host program ran for the signed-on user and its list was fetched and removed.
            EXPECT_EQ(Count(kListProgram), listed + 1);
            ASSERT_FALSE(Deletions(kListFile).empty());
            EXPECT_EQ(Deletions(kListFile).back(), "YES");

            xfPrintBoxSelectDialogGrid& grid = box.GetGrid();
            ASSERT_EQ(grid.rowCount(), 4);
            ASSERT_EQ(grid.columnCount(), 9);
            EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), QStringLiteral("Descrizione"));
            EXPECT_EQ(grid.horizontalHeaderItem(8)->text(), QStringLiteral("Numero"));
            const QStringList first = {"Fatture di dicembre",
                                       "FATTURE",
                                       "15/12/26",
                                       "09:12:40",
                                       "RDY",
                                       "",
                                       "1",
                                       "FATTDIC",
                                       "402211"};
            for (int c = 0; c < 9; ++c) {
                EXPECT_EQ(grid.item(0, c)->text(), first[c]) << c;
                EXPECT_FALSE(grid.item(0, c)->flags() & Qt::ItemIsEditable);
            }
            EXPECT_FALSE(grid.item(0, 5)->icon().isNull()) << "the link's image";
            // Row 1 white, row 2 in the easy-reading shade, and so on.
            EXPECT_EQ(grid.item(0, 0)->background().color(), QColor(Qt::white));
            EXPECT_NE(grid.item(1, 0)->background().color(), QColor(Qt::white));
            EXPECT_EQ(grid.item(2, 0)->background().color(), QColor(Qt::white));
            EXPECT_EQ(grid.item(3, 0)->background().color(), grid.item(1, 0)->background().color());
            EXPECT_EQ(grid.selectionMode(), QAbstractItemView::SingleSelection);
            if (change == L'N') {
                const fs::path shot = kvtest::ScreenshotFile("printbox.png");
                grid.selectRow(1);
                EXPECT_TRUE(box.grab().save(QString::fromStdString(shot.string())));
                return;
            }
            // "Modifica" with the user emptied lists the signed-on user again; the edit stays empty and a
            // second press asks nothing.
            user->clear();
            QTest::mouseClick(qobject_cast<QAbstractButton*>(modify), Qt::LeftButton);
            EXPECT_EQ(Count(kListProgram), listed + 2);
            EXPECT_TRUE(user->text().isEmpty());
            EXPECT_EQ(grid.rowCount(), 4);
            QTest::mouseClick(qobject_cast<QAbstractButton*>(modify), Qt::LeftButton);
            EXPECT_EQ(Count(kListProgram), listed + 2);
            // Another user, typed in lower case, enters the command as one value.
            QTest::keyClicks(user, QStringLiteral("o'hara"));
            EXPECT_EQ(user->text(), QStringLiteral("O'HARA"));
            QTest::mouseClick(qobject_cast<QAbstractButton*>(modify), Qt::LeftButton);
            EXPECT_EQ(Commands().back(),
                      "CALL PGM(KVGPRTR) PARM('*LOCAL' 'O''HARA' 'A1B2C3D4E5F6G7H8I9prtr.xml')");
            EXPECT_EQ(box.GetCurrentUser(), L"O'HARA");
        });
    }
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(dialog->GetFileToArchive().empty()) << "cancelled: nothing attached";
}

TEST_F(AttachmentAcquireTest, ADoubleClickOpensASpooledFilesDocumentByItsLink) {
    OnPrintBox([&](xfPrintBoxSelectDialog& box) {
        xfPrintBoxSelectDialogGrid& grid = box.GetGrid();
        ASSERT_EQ(grid.rowCount(), 4);
        xfObjectArray<xfPrintBox>& files = grid.GetFiles();

        // A host path: fetched into the objects cache under its last name, in the folder every copy of that
        // host folder lies in (never the cache's own root), left on the host, opened.
        DoubleClickCell(grid, 1, 2);
        EXPECT_EQ(Deletions("/KVSPOOL/FATTURE.PDF"), std::vector<std::string>{"NO"});
        const std::wstring fetched = files.GetAt(0)->m_localFile;
        EXPECT_EQ(xfToPath(fetched).filename(), "FATTURE.PDF");
        EXPECT_TRUE(xfIsWithinFolder(env->GetObjectsCacheDirectory(), fetched));
        EXPECT_NE(xfToPath(fetched).parent_path(), xfToPath(env->GetObjectsCacheDirectory()));
        std::wstring copy;
        xfObjectURL sameFolder(L"/KVSPOOL/FATTURE.PDF", L"KVDEMO");
        sameFolder.SetSessionParameters();
        sameFolder.FormatLocalCachePath(L"/KVSPOOL/OTHER.PDF", copy);
        EXPECT_EQ(xfToPath(fetched).parent_path(), xfToPath(copy).parent_path());
        EXPECT_EQ(kvtest::ReadFile(xfToPath(fetched)), "%PDF-1.4 fatture di dicembre\n");
        ASSERT_EQ(desktop.files.size(), 1U);
        EXPECT_EQ(desktop.files[0], fetched);
        EXPECT_EQ(grid.GetSelectedRows(), std::vector<int>{1});
        // A path at the root names its file too.
        xfPrintBox root;
        std::wstring top = L"/spool.pdf";
        EXPECT_EQ(grid.OpenLink(top, &root, 0), 1);
        EXPECT_EQ(xfToPath(root.m_localFile).filename(), "SPOOL.PDF");
        EXPECT_EQ(desktop.files.size(), 1U) << "fetched, not opened";

        // A lower-case "exei://" service answering OPEN: the host's object opens through the object
        // execution, and the spooled file keeps no local document.
        DoubleClickCell(grid, 3, 5);
        EXPECT_EQ(Commands("EXECI"), std::vector<std::string>{"KVSPLDOC OPEN"});
        ASSERT_EQ(desktop.files.size(), 2U);
        EXPECT_TRUE(xfAsciiUpper(desktop.files[1]).ends_with(L"LISTINO.PDF")) << xfToUtf8(desktop.files[1]);
        EXPECT_TRUE(files.GetAt(2)->m_localFile.empty());
        // The caller's link is upper-cased; the object opens whatever the caller asked.
        std::wstring link = L"exei://kvspldoc open";
        EXPECT_EQ(grid.OpenLink(link, files.GetAt(2), 0), 0);
        EXPECT_EQ(link, L"EXEI://KVSPLDOC OPEN");
        EXPECT_EQ(desktop.files.size(), 3U);
        EXPECT_EQ(grid.OpenLink(link, nullptr, 0), 0);
        EXPECT_EQ(Commands("EXECI").size(), 2U);

        // A link that names no file is refused: nothing fetched, nothing opened.
        const std::size_t fetches = Requests("GETIFSOBJ").size();
        DoubleClickCell(grid, 4, 1);
        EXPECT_EQ(Requests("GETIFSOBJ").size(), fetches);
        EXPECT_EQ(desktop.files.size(), 3U);
        EXPECT_TRUE(files.GetAt(3)->m_localFile.empty());

        // The heading row does nothing.
        const QHeaderView* headings = grid.horizontalHeader();
        DoubleClick(headings->viewport(),
                    QPoint(headings->sectionViewportPosition(1) + 5, headings->height() / 2));
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(Requests("GETIFSOBJ").size(), fetches);
    });
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(dialog->GetFileToArchive().empty());
}

TEST_F(AttachmentAcquireTest, TheSpooledFileChosenIsAttachedByItsSecondLinkElseItsFirst) {
    const struct {
        int row;
        bool byHeading;
        const char* content;
    } cases[] = {
        // The second link, a service answering OPENDELETE: fetched, then removed from the host.
        {2, true, "%PDF-1.4 estratto conto\n"},
        // No second link: the first, a host path.
        {1, false, "%PDF-1.4 fatture di dicembre\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        OnPrintBox([&](xfPrintBoxSelectDialog& box) {
            if (c.byHeading) {
                // A double click on the row heading ends the box with that row.
                DoubleClickRowHeading(box.GetGrid(), c.row);
                EXPECT_FALSE(box.isVisible());
                EXPECT_EQ(box.result(), QDialog::Accepted);
            } else {
                box.GetGrid().selectRow(c.row - 1);
                Button(box, xfBaseDialog::kIdOk)->click();
            }
        });
        EXPECT_TRUE(desktop.files.empty()) << "attached, not opened";
        const std::wstring attached = dialog->GetFileToArchive();
        ASSERT_FALSE(attached.empty());
        EXPECT_TRUE(xfIsWithinFolder(env->GetObjectsCacheDirectory(), attached));
        EXPECT_EQ(dialog->GetDocumentPath(), L"/DOC/FATT/Rev/EstrattoConto-Id(20261215.1030)-Rev(1.00).PDF");
        EXPECT_EQ(kvtest::ReadFile(xfToPath(dialog->GetLocalCopyPath())), c.content);
        EXPECT_TRUE(Button(*dialog, xfRlkm02Dialog::kEditButton)->isEnabled());
    }
    EXPECT_EQ(Commands("EXECI"), std::vector<std::string>{"KVSPLDOC OPENDELETE"});
    EXPECT_EQ(Asked("RMIFSOBJ", "IFSOBJNAME").back(), "/kvspool/estratto.pdf");
    EXPECT_EQ(Deletions("/KVSPOOL/FATTURE.PDF"), std::vector<std::string>{"NO"});
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(AttachmentAcquireTest, ScannedPagesAreAttachedAsOneTiffFileAndNoScanFolderIsLeft) {
    auto scanners = std::make_shared<kvtest::FakeScanners::State>();
    xfSetScannerLayerFactory([scanners] { return std::make_unique<kvtest::FakeScanners>(scanners); });
    const fs::path scanFolder =
        xfToPath(env->GetObjectsCacheDirectory()) / xfGetProcessTempFolder().filename();
    for (const int pages : {0, 3}) {
        SCOPED_TRACE(pages);
        scanners->pagesEach = pages;
        int scans = 0;
        kvtest::WhenModal<xfTwainDlg>([&](xfTwainDlg& scanner) {
            ++scans;
            EXPECT_TRUE(fs::is_directory(scanFolder)) << "the pages go to the scan folder";
            EXPECT_TRUE(QTest::qWaitFor([&] { return scanner.IsScannerListShown(); }, 20000));
            QTest::mouseClick(qobject_cast<QAbstractButton*>(scanner.GetDlgItem(xfTwainDlg::kAcquireButton)),
                              Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !scanner.GetControl()->IsAcquiring() && scanner.GetPageCount() == pages; },
                20000));
            // Even an OK without pages attaches nothing.
            scanner.accept();
        });
        Button(*dialog, xfRlkm02Dialog::kScanButton)->click();
        EXPECT_EQ(scans, 1);
        EXPECT_FALSE(fs::exists(scanFolder)) << "nothing of the scan is left";
        if (pages == 0) {
            EXPECT_TRUE(dialog->GetFileToArchive().empty());
            EXPECT_FALSE(Button(*dialog, xfRlkm02Dialog::kEditButton)->isEnabled());
            continue;
        }
        EXPECT_EQ(dialog->GetDocumentPath(), L"/DOC/FATT/Rev/EstrattoConto-Id(20261215.1030)-Rev(1.00).TIF");
        const fs::path local = xfToPath(dialog->GetLocalCopyPath());
        EXPECT_TRUE(xfIsWithinFolder(env->GetObjectsCacheDirectory(), dialog->GetLocalCopyPath()));
        EXPECT_EQ(xfCountTiffPages(local), 3);
        EXPECT_TRUE(Button(*dialog, xfRlkm02Dialog::kEditButton)->isEnabled());
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

// The demo's gateway lists two spooled files of its user.
class DemoAttachmentAcquireTest : public AttachmentAcquireTest {
protected:
    [[nodiscard]] std::string Scenario() const override {
        return std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/default";
    }
};

TEST_F(DemoAttachmentAcquireTest, TheDemosPrintBoxListsTwoSpooledFiles) {
    OnPrintBox([&](xfPrintBoxSelectDialog& box) {
        xfPrintBoxSelectDialogGrid& grid = box.GetGrid();
        ASSERT_EQ(grid.rowCount(), 2);
        EXPECT_EQ(grid.item(1, 0)->text(), QStringLiteral("Ordini del giorno"));
        DoubleClickCell(grid, 2, 1);
        ASSERT_EQ(desktop.files.size(), 1U);
        EXPECT_EQ(kvtest::ReadFile(xfToPath(desktop.files[0])).substr(0, 6), "ORDINI");
    });
    EXPECT_EQ(shown, 1);
}

} // namespace
