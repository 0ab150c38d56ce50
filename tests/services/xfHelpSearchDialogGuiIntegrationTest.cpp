// The help search against the simulated gateway: the criteria typed become one statement on the help
// document file of the key's library, the documents found fill the grid, "Seleziona Tutto", "Reset Ricerca"
// and "Conferma Selezione" decide what the editor links, and a double click on a row downloads the
// document and hands it to the help agent in the editor's form.
#include "../env/kvUIEnvironmentFixture.h"
#include "../host/kvHostEnvironmentFixture.h"
#include "kvGatewayLog.h"
#include "kvHelpAgent.h"
#include "kvModalSteps.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfFieldModel.h"
#include "xfHelpDocumentWindow.h"
#include "xfHelpSearchDialog.h"
#include "xfKestrav400Session.h"
#include "xfTempNames.h"
#include "xfXml.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include "kvScreenshot.h"

namespace fs = std::filesystem;

namespace {

using D = xfHelpSearchDialog;

// The statement one search for "cliente" sends: the word is upper-cased, and a key whose
// m_standardFunction the test leaves alone points at KVHDCC instead of KVHDC. Tests compare it
// with the gateway's log, so a second or changed query fails them.
const std::string kClienteQuery =
    "SELECT XKEYUN, XTITLE, XPATHD, XHLPCL FROM KVDEMO/KVHDCC WHERE (UPPER(XTITLE) LIKE '%CLIENTE%')";

// Fixture of one simulated gateway, one connected session and the objects a dialog works on. The
// dialog and the editor get raw pointers to these members, so the members have to outlive them.
class HelpSearch : public kvtest::UIEnvironmentTest {
protected:
    // The UTF-8 switch of the XML code is process-wide, so TearDown sets it back to 0. The key
    // names KVDEMO both as the library searched and as the library of the help folder.
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        kvtest::UseDemoApplication(*env);
        xfXmlSetUtf8(1);
        Open();
        key.m_library = L"KVDEMO";
        key.m_folderLibrary = L"KVDEMO";
        field = std::make_unique<xfFieldModel>(L"CUSTNO", L'A');
        editor = std::make_unique<xfEditorHelpDocumentSender>(field.get());
    }
    // A session and the help classes on a gateway of the scenario (the default one when none is given).
    void Open(const std::string& scenario = {}) {
        // The old session goes before its gateway is replaced. A second call in a test therefore
        // also starts a new request log, and Queries() and PageDownloads() then read that one.
        session.reset();
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{scenario});
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        env->SetUser(L"DEMO");
        env->SetPassword(L"DEMO1234");
        session = std::make_unique<xfKestrav400Session>();
        ASSERT_TRUE(session->SetURL(env->GetCgiUrl()));
        session->SetUserName(L"DEMO");
        session->SetPassword(L"DEMO1234");
        ASSERT_TRUE(session->Connect());
        // The three classes fill the dialog's class box, and fetching them leaves a query in the
        // gateway's log, which Queries() filters out.
        ASSERT_EQ(session->GetHelpClasses(L"KVDEMO", classes), 3);
    }
    // Teardown runs against the order of creation: the editor points at the field, and the session
    // talks to the gateway. The temp folder is removed last, after the objects that may still hold
    // files in it.
    void TearDown() override {
        // A step still waiting for a dialog that never opened would otherwise act on a dialog of
        // the next test.
        kvtest::CancelModalSteps();
        editor.reset();
        field.reset();
        session.reset();
        gateway.reset();
        xfXmlSetUtf8(0);
        UIEnvironmentTest::TearDown();
        xfRemoveProcessTempFolder();
    }
    // Gives a dialog built directly the same objects that xfRunHelpSearch takes as arguments, so a
    // test can drive it without a modal loop. It stores addresses of fixture members, which is why
    // a later change to the key reaches a dialog already handed in.
    void HandIn(D& dialog) {
        dialog.SetSession(session.get());
        dialog.SetKey(&key);
        dialog.SetClasses(&classes);
        dialog.SetModel(field.get());
        dialog.SetEditor(editor.get());
    }
    static QLineEdit* Edit(D& dialog, int id) { return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)); }
    static void Click(D& dialog, int id) {
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(id)), Qt::LeftButton);
    }
    // Sends real key strokes to the focused field. Nothing is cleared first, so text already there
    // stays, and an empty text sends no key at all.
    static void Type(D& dialog, int id, const QString& text) {
        Edit(dialog, id)->setFocus();
        QTest::keyClicks(Edit(dialog, id), text);
    }
    // The searches the host was asked to run (the classes' query of the set-up left out).
    std::vector<std::string> Queries() const {
        // The set-up's query is recognised by its exact text. A change to the statement that reads
        // the classes would make it appear here and break the comparisons with kClienteQuery.
        std::vector<std::string> queries;
        for (const kvtest::Json& entry : kvtest::GatewayRequests(*gateway, "XFQQ03")) {
            if (kvtest::RequestHead(entry, "QUERY") != "SELECT * FROM KVHCL") {
                queries.push_back(kvtest::RequestHead(entry, "QUERY"));
            }
        }
        return queries;
    }
    // The downloads of help pages (the query's own marker and result left out), each as
    // "object DELOBJ ZIP".
    std::vector<std::string> PageDownloads() const {
        // The result of a query comes over the same GETIFSOBJ action as a help page, so the two
        // are told apart by folder. The test is case-sensitive: "/kvhelp/search/result.xml" is
        // dropped, while "/KVHKVDEMO/6001/custno.htm" is kept and listed as
        // "/KVHKVDEMO/6001/custno.htm NO N".
        std::vector<std::string> downloads;
        for (const kvtest::Json& entry : kvtest::GatewayRequests(*gateway, "GETIFSOBJ")) {
            const std::string object = entry["query"]["IFSOBJNAME"].text;
            if (!object.starts_with("/kvhelp/")) {
                downloads.push_back(object + " " + entry["query"]["DELOBJ"].text + " " +
                                    entry["query"]["ZIP"].text);
            }
        }
        return downloads;
    }
    static std::vector<std::wstring> Titles(const std::vector<xfKVHDC>& documents) {
        std::vector<std::wstring> titles;
        for (const xfKVHDC& document : documents) {
            titles.push_back(document.m_title);
        }
        return titles;
    }

    // Declared ahead of scopedClock, which refers to it, and ahead of the gateway and session, so
    // it is destroyed after them.
    xfManualClock clock{std::chrono::system_clock::now()};
    xfScopedClock scopedClock{clock};
    std::unique_ptr<kvtest::TestGateway> gateway;
    std::unique_ptr<xfKestrav400Session> session;
    xfKVHCLList classes;
    xfCustomKeys key;
    std::unique_ptr<xfFieldModel> field;
    std::unique_ptr<xfEditorHelpDocumentSender> editor;
};

// Checks the statement through BuildQuery alone, without pressing the search button. Title words
// are joined by OR inside one pair of parentheses, the groups by AND, and a group without text
// adds nothing.
TEST_F(HelpSearch, TheCriteriaTypedMakeOneStatement) {
    const std::wstring select = L"SELECT XKEYUN, XTITLE, XPATHD, XHLPCL FROM ";
    const struct Case {
        const char* name;
        bool standard;
        std::wstring library;
        QString title, insertedBy, updatedBy;
        // Position in the class box, whose entry 0 is empty and sets no condition: 1 stands for
        // class 6001 and 2 for class 6002.
        int classIndex;
        // Typed text appears trimmed, upper-cased and with apostrophes doubled: " bianchi "
        // becomes '%BIANCHI%' and "o'hara" becomes '%O''HARA%'. An empty statement means there is
        // nothing to send, be it for want of a criterion or because the library name is refused.
        std::wstring statement;
    } cases[] = {
        {"two words: either one", false, L"KVDEMO", "fattura cliente", "", "", 0,
         select + L"KVDEMO/KVHDCC WHERE (UPPER(XTITLE) LIKE '%FATTURA%' OR UPPER(XTITLE) LIKE '%CLIENTE%')"},
        {"runs of blanks give no empty word", false, L"KVDEMO", "  fattura   cliente ", "", "", 0,
         select + L"KVDEMO/KVHDCC WHERE (UPPER(XTITLE) LIKE '%FATTURA%' OR UPPER(XTITLE) LIKE '%CLIENTE%')"},
        {"an apostrophe is searched as such, in the standard file", true, L"KVDEMO", "l'offerta", "", "", 0,
         select + L"KVDEMO/KVHDC WHERE (UPPER(XTITLE) LIKE '%L''OFFERTA%')"},
        {"typed % and _ keep their meaning", false, L"KVDEMO", "10%_a", "", "", 0,
         select + L"KVDEMO/KVHDCC WHERE (UPPER(XTITLE) LIKE '%10%_A%')"},
        {"the users", false, L"KVDEMO", "", "o'hara", " bianchi ", 0,
         select + L"KVDEMO/KVHDCC WHERE XUSERI LIKE '%O''HARA%' AND XUSERU LIKE '%BIANCHI%'"},
        {"class index 2 is the second class", false, L"KVDEMO", "", "", "", 2,
         select + L"KVDEMO/KVHDCC WHERE XHLPCL = 6002"},
        {"every group, joined by AND", true, L"KVDEMO", "cliente", "rossi", "verdi", 1,
         select + L"KVDEMO/KVHDC WHERE (UPPER(XTITLE) LIKE '%CLIENTE%') AND XUSERI LIKE '%ROSSI%' AND "
                  L"XUSERU LIKE '%VERDI%' AND XHLPCL = 6001"},
        {"blanks only: nothing to search", false, L"KVDEMO", "  ", " ", "", 0, L""},
        {"no criterion", false, L"KVDEMO", "", "", "", 0, L""},
        {"a library that is no host name", false, L"KVDEMO/X", "cliente", "", "", 0, L""},
        {"a library with an apostrophe", false, L"KV'DEMO", "cliente", "", "", 0, L""},
        {"no library", false, L"", "cliente", "", "", 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key is changed before the dialog is built, and each case gets a new dialog, so no
        // criterion carries over from the case before.
        key.m_standardFunction = c.standard;
        key.m_library = c.library;
        D dialog;
        HandIn(dialog);
        dialog.show();
        Type(dialog, D::kTitleId, c.title);
        Type(dialog, D::kInsertedById, c.insertedBy);
        Type(dialog, D::kUpdatedById, c.updatedBy);
        qobject_cast<QComboBox*>(dialog.GetDlgItem(D::kClassId))->setCurrentIndex(c.classIndex);
        EXPECT_EQ(dialog.BuildQuery(), c.statement);
    }
    // Building a statement must not send it: after all the cases the log holds no search.
    EXPECT_TRUE(Queries().empty());
}

TEST_F(HelpSearch, TheDocumentsFoundFillTheGridAndOnlyTheRowsChosenAreLinked) {
    // "Seleziona Tutto", then "Reset Ricerca": "Conferma Selezione" links nothing.
    kvtest::WhenModal<D>([&](D& dialog) {
        auto* box = qobject_cast<QComboBox*>(dialog.GetDlgItem(D::kClassId));
        // Three classes plus the empty entry at the top, so index 2 shows the second class.
        ASSERT_EQ(box->count(), 4);
        EXPECT_EQ(box->itemText(0), "");
        EXPECT_EQ(box->itemText(2), "Procedure");
        EXPECT_EQ(dialog.windowTitle(), "Ricerca Help");
        Type(dialog, D::kTitleId, "cliente");
        Click(dialog, D::kSearchId);
        xfHelpSearchDialogGrid* grid = dialog.GetGrid();
        ASSERT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(grid->item(0, 0)->text(), "Codice cliente");
        EXPECT_EQ(grid->item(1, 0)->text(), "Codice cliente (filiale)");
        // Column 0 holds the title and column 1, "Visualizza", the icon that stands for viewing
        // the document.
        EXPECT_FALSE(grid->item(1, 1)->icon().isNull());
        EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
        // The widths are multiples of the width of an "A" in Arial 9, so the test measures the
        // same font instead of fixing pixels, which differ between machines.
        const int w = QFontMetrics(QFont("Arial", 9)).horizontalAdvance('A');
        EXPECT_EQ(grid->columnWidth(0), 40 * w);
        EXPECT_EQ(grid->columnWidth(1), 15 * w);
        EXPECT_EQ(grid->verticalHeader()->width(), 3 * w);
        EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Visualizza");
        // The result list runs parallel to the rows: entry 1 is the document shown in row 1.
        EXPECT_EQ(dialog.GetResults().GetAt(1)->m_path, L"/KVHKVDEMO/6002/filiale.htm");
        EXPECT_EQ(dialog.GetResults().GetAt(1)->m_helpClass, 6002);
        Click(dialog, D::kSelectAllId);
        EXPECT_EQ(dialog.GetSelectedDescriptors().size(), 2u);
        dialog.resize(720, 420);
        EXPECT_TRUE(dialog.grab().save(
            QString::fromStdString((kvtest::ScreenshotFile("help-search.png")).string())));
        // Reset empties the grid, the title and the class box but leaves the result list at two
        // entries. Confirming afterwards must therefore go by the rows selected; going by the
        // results would link both documents.
        Click(dialog, D::kResetId);
        EXPECT_EQ(grid->rowCount(), 0);
        EXPECT_TRUE(Edit(dialog, D::kTitleId)->text().isEmpty());
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_EQ(dialog.GetResults().GetSize(), 2u); // kept until the next search
        Click(dialog, D::kIdOk);
    });
    EXPECT_TRUE(xfRunHelpSearch(nullptr, session.get(), key, classes, field.get(), editor.get()).empty());
    // A single statement in the log shows that selecting, resetting and confirming ask the host
    // for nothing.
    EXPECT_EQ(Queries(), std::vector<std::string>{kClienteQuery});

    // A row clicked is the one linked; "Annulla" links nothing.
    kvtest::WhenModal<D>([&](D& dialog) {
        Type(dialog, D::kTitleId, "cliente");
        Click(dialog, D::kSearchId);
        xfHelpSearchDialogGrid* grid = dialog.GetGrid();
        // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to
        // the grid itself. Row 1 is used because a result that simply took the first document
        // would then be noticed.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(1, 0)).center());
        Click(dialog, D::kIdOk);
    });
    EXPECT_EQ(Titles(xfRunHelpSearch(nullptr, session.get(), key, classes, field.get(), editor.get())),
              std::vector<std::wstring>{L"Codice cliente (filiale)"});
    kvtest::WhenModal<D>([&](D& dialog) {
        Type(dialog, D::kTitleId, "cliente");
        Click(dialog, D::kSearchId);
        // Both rows are selected before cancelling, so the empty result comes from the cancel
        // button and not from an empty selection.
        Click(dialog, D::kSelectAllId);
        Click(dialog, D::kIdCancel);
    });
    EXPECT_TRUE(xfRunHelpSearch(nullptr, session.get(), key, classes, field.get(), editor.get()).empty());
}

TEST_F(HelpSearch, WithoutACriterionNoQueryIsSent) {
    D dialog;
    HandIn(dialog);
    dialog.show();
    // A successful search comes first, so the zero rows expected later can come only from the
    // second search clearing them.
    Type(dialog, D::kTitleId, "cliente");
    Click(dialog, D::kSearchId);
    ASSERT_EQ(dialog.GetGrid()->rowCount(), 2);
    // Two blanks are no word: the whole file is not asked for, and the earlier rows go.
    Edit(dialog, D::kTitleId)->clear();
    Type(dialog, D::kTitleId, "  ");
    Click(dialog, D::kSearchId);
    EXPECT_EQ(dialog.GetGrid()->rowCount(), 0);
    // Unlike a reset, a search without a criterion empties the result list as well as the grid.
    EXPECT_EQ(dialog.GetResults().GetSize(), 0u);
    EXPECT_EQ(Queries(), std::vector<std::string>{kClienteQuery});
}

TEST_F(HelpSearch, ADoubleClickOnARowDownloadsTheDocumentAndHandsItToTheAgent) {
    kvtest::FakeHelpAgent agent;
    ASSERT_TRUE(agent.Listening());
    // Held by pointer so that the test can destroy the dialog at its end and look at what remains
    // on disk.
    auto dialog = std::make_unique<D>();
    HandIn(*dialog);
    dialog->show();
    Type(*dialog, D::kTitleId, "cliente");
    Click(*dialog, D::kSearchId);
    xfHelpSearchDialogGrid* grid = dialog->GetGrid();
    ASSERT_EQ(grid->rowCount(), 2);

    // The row header does nothing.
    QHeaderView* header = grid->verticalHeader();
    // The middle of the header of row 0, in the header viewport's coordinates: half the width
    // across, and the top of section 0 plus half its height down.
    const QPoint onHeader(header->width() / 2,
                          header->sectionViewportPosition(0) + header->sectionSize(0) / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, onHeader);
    EXPECT_TRUE(PageDownloads().empty());
    EXPECT_TRUE(agent.Received().empty());

    const QPoint onLink = grid->visualItemRect(grid->item(0, 1)).center();
    // A plain click precedes the double click, as it does with a real mouse. The log then holds
    // one download for both, so a single click selects the row without fetching anything.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, onLink);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, onLink);
    EXPECT_EQ(PageDownloads(), std::vector<std::string>{"/KVHKVDEMO/6001/custno.htm NO N"});
    const fs::path viewed = grid->GetViewedFile();
    EXPECT_EQ(viewed.filename(), "custno.htm");
    // The local copy keeps the document's file name, and its content shows that the page itself
    // arrived, not just a file of that name.
    EXPECT_NE(kvtest::ReadFile(viewed).find("Il codice che identifica il cliente."), std::string::npos);
    const auto received = agent.Received();
    ASSERT_EQ(received.size(), 1u);
    // The message is "/F" followed by the path of a parameter file, so substr(2) below yields that
    // path.
    ASSERT_TRUE(received.front().starts_with("/F"));
    // The editor's form: a field without a format names itself alone, the library is the application's.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"HOST", gateway->hostAndPort()},
        {"USR", "DEMO"},
        {"PWD", "DEMO1234"},
        {"DSPFL", "KVDEMO"},
        {"FLDN", "CUSTNO"},
        {"APP", "KVDEMO"},
        {"SES", "DEMO01"},
        {"PATH", "/KVHKVDEMO/6001/custno.htm"},
        {"KEYUN", "CUSTNO000000000001"},
    };
    // The pairs are compared in order as well as by value. This form has no DSPFN and no FMTN,
    // which the help topics tree does send.
    EXPECT_EQ(kvtest::HelpAgentArguments(kvtest::ReadFile(received.front().substr(2))), expected);

    // A document the host does not have: nothing is handed over, and the earlier copy is gone.
    const QPoint onTitle = grid->visualItemRect(grid->item(1, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, onTitle);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, onTitle);
    // The failed request is still logged, hence two downloads, though the gateway has no
    // filiale.htm to give.
    EXPECT_EQ(PageDownloads().size(), 2u);
    EXPECT_EQ(PageDownloads().back(), "/KVHKVDEMO/6002/filiale.htm NO N");
    // The first message was taken by the earlier call to Received(), so an empty list means that
    // nothing new has come.
    EXPECT_TRUE(agent.Received().empty());
    EXPECT_FALSE(fs::exists(viewed));
    EXPECT_TRUE(grid->GetViewedFile().empty());

    // The copy of the last document viewed goes with the dialog.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, onLink);
    // Viewing the first document again recreates the copy under the same path, so the check after
    // the dialog is destroyed has a file to lose.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, onLink);
    ASSERT_TRUE(fs::exists(viewed));
    dialog.reset();
    EXPECT_FALSE(fs::exists(viewed));
}

// Covers a result row whose path is a bare file name: the folder has to be put in front of it
// before the page can be fetched.
TEST_F(HelpSearch, APathInTheHelpFolderIsFetchedFromTheClassFolder) {
    // The host stores a document of the help folder by its name alone.
    std::string found = kvtest::ReadFile(kvtest::SourceFolder() /
                                         "tools/testhost/scenarios/default/ifs/kvhelp/search/result.xml");
    const std::string absolute = "<XPATHD>/KVHKVDEMO/6001/custno.htm</XPATHD>";
    // Stops the test here if the scenario's result no longer holds this path; the replacement
    // below would otherwise have no valid position to start from.
    ASSERT_NE(found.find(absolute), std::string::npos);
    found.replace(found.find(absolute), absolute.size(), "<XPATHD>custno.htm</XPATHD>");
    // Starts a second gateway whose one rule answers the request for the query result with the
    // altered text. The session and the classes are renewed along with it.
    Open(kvtest::WriteScenario(
        scratch.path() / "scenario",
        R"("rules": [{"action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/kvhelp/search/result.xml"},
                      "answer": "found.xml", "type": "application/kv-zipped-object", "zip": true}])",
        {{"found.xml", found}}));
    // Names the help folder. With class 6001 and the name custno.htm, the path fetched becomes
    // /KVHKVDEMO/6001/custno.htm.
    env->GetSessionConfig().KVHPTH = L"KVHKVDEMO";
    kvtest::FakeHelpAgent agent;
    ASSERT_TRUE(agent.Listening());
    D dialog;
    HandIn(dialog);
    dialog.show();
    Type(dialog, D::kTitleId, "cliente");
    Click(dialog, D::kSearchId);
    xfHelpSearchDialogGrid* grid = dialog.GetGrid();
    ASSERT_EQ(grid->rowCount(), 2);
    // The result keeps the bare name as the host gave it; the full path is made up when the
    // document is opened.
    EXPECT_EQ(dialog.GetResults().GetAt(0)->m_path, L"custno.htm");
    const QPoint onTitle = grid->visualItemRect(grid->item(0, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, onTitle);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, onTitle);
    EXPECT_EQ(PageDownloads(), std::vector<std::string>{"/KVHKVDEMO/6001/custno.htm NO N"});
    const auto received = agent.Received();
    ASSERT_EQ(received.size(), 1u);
    const auto arguments = kvtest::HelpAgentArguments(kvtest::ReadFile(received.front().substr(2)));
    // The agent must get the completed path too, since the bare name would not tell it which
    // folder to look in.
    EXPECT_NE(std::find(arguments.begin(), arguments.end(),
                        std::pair<std::string, std::string>{"PATH", "/KVHKVDEMO/6001/custno.htm"}),
              arguments.end());
}

} // namespace
