// The help topics tree against the simulated gateway: the classes of the help library with the subject's
// documents under them, and a double click that fetches a document and hands it to the help agent, or
// shows it here when no agent listens.
#include "../env/kvUIEnvironmentFixture.h"
#include "../host/kvHostEnvironmentFixture.h"
#include "kvGatewayLog.h"
#include "kvHelpAgent.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfFieldModel.h"
#include "xfHelpDocumentWindow.h"
#include "xfHelpTreeView.h"
#include "xfTempNames.h"
#include "xfXml.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>
#include "kvScreenshot.h"

namespace fs = std::filesystem;

namespace {

// Fixture of a gateway with the help scenario, a field carrying four help documents and a tree
// showing them. The tree points at the field, and the field's documents point back at their tree
// items.
class HelpTree : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        kvtest::UseDemoApplication(*env);
        xfXmlSetUtf8(1);
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{
            (kvtest::SourceFolder() / "tools/testhost/scenarios/help").string()});
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        env->SetUser(L"DEMO");
        env->SetPassword(L"DEMO1234");
        field = std::make_unique<xfFieldModel>(L"CUSTNO", L'A');
        // Four entries that each take a different way through the tree: sequences 4999 and 5000
        // give images 2 and 3, the third is marked deleted, and the fourth names class 6099, which
        // the library does not have.
        Entry(6001, 4999, L"CUSTNO000000000001::Codice cliente");
        Entry(6001, 5000, L"CUSTNO000000000002::Codice cliente (filiale)");
        Entry(6002, 4000, L"CUSTNO000000000003::Vecchia procedura");
        Entry(6099, 4001, L"CUSTNO000000000004::Senza classe");
        // Index 2 is the third entry added. The deleted mark is set on the document itself, as the
        // attribute's text carries just the key and the title.
        field->GetHelpDocuments().GetAt(2)->document.m_deleted = true;
        tree = std::make_unique<xfHelpTreeView>();
        tree->resize(320, 260);
        tree->SetModel(field.get());
        tree->SetRootKind(xfHelpTreeView::kRootField);
        tree->SetFieldName(L"CUSTNO");
        // The library and the display file end up in the agent's parameters as DSPFL and DSPFN,
        // and the library also decides whose classes are loaded.
        tree->SetLibrary(L"KVDEMO");
        tree->SetDisplayFile(L"CUSTDSPF");
        tree->show();
    }
    // The tree goes before the field it points at, and the temp folder last, once nothing uses its
    // files any more.
    void TearDown() override {
        tree.reset();
        field.reset();
        gateway.reset();
        xfXmlSetUtf8(0);
        UIEnvironmentTest::TearDown();
        xfRemoveProcessTempFolder();
    }
    // Wraps the value as the field stores it, for example "R(CUSTNO000000000001::Codice
    // cliente);", with the unique key before the double colon and the title after it.
    void Entry(int helpClass, int sequence, const std::wstring& value) {
        auto entry = std::make_unique<xfAttribute>(helpClass, L"R(" + value + L");");
        entry->sequence = sequence;
        field->AddAttribute(std::move(entry));
    }
    // Searches below the classes too and wants the whole title, since "Codice cliente" is also the
    // start of "Codice cliente (filiale)". No match and several matches both give null.
    QTreeWidgetItem* Document(const QString& title) {
        const auto found = tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.front() : nullptr;
    }
    // The item has to be visible, with its class expanded, because the click is aimed at its
    // rectangle in the viewport.
    void DoubleClick(QTreeWidgetItem* item) {
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    // Lists the files in the process's temp folder that bear the "@XF" prefix of the agent's
    // parameter files. With the error code passed in, a folder that does not exist gives an empty
    // list instead of an exception.
    std::vector<fs::path> ParameterFiles() {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(xfGetProcessTempFolder(), ec)) {
            if (e.path().filename().string().starts_with("@XF")) {
                files.push_back(e.path());
            }
        }
        return files;
    }

    // Starts at the real time, so that a class list a test writes to disk counts as today's.
    xfManualClock clock{std::chrono::system_clock::now()};
    xfScopedClock scopedClock{clock};
    std::unique_ptr<kvtest::TestGateway> gateway;
    std::unique_ptr<xfFieldModel> field;
    std::unique_ptr<xfHelpTreeView> tree;
};

TEST_F(HelpTree, ClassesWithTheSubjectsDocumentsUnderTheRoot) {
    tree->LoadTopics();
    QTreeWidgetItem* root = tree->GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(root->text(0), "CUSTNO");
    EXPECT_EQ(tree->headerItem()->text(0), "        HELP        ");
    EXPECT_EQ(tree->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(tree->palette().color(QPalette::Base), QColor(255, 255, 255));
    const struct {
        const char* code;
        // The image tells the state of a document: here 2 for sequence 4999, 3 for sequence 5000
        // and 4 for the deleted one.
        std::vector<std::pair<QString, int>> documents; // title, image
    } classes[] = {
        {"Generale", {{"Codice cliente", 2}, {"Codice cliente (filiale)", 3}}},
        {"Procedure", {{"Vecchia procedura", 4}}},
        {"Esempi", {}},
    };
    ASSERT_EQ(root->childCount(), 3);
    for (int c = 0; c < 3; ++c) {
        QTreeWidgetItem* item = root->child(c);
        SCOPED_TRACE(classes[c].code);
        EXPECT_EQ(item->text(0), classes[c].code);
        ASSERT_EQ(item->childCount(), static_cast<int>(classes[c].documents.size()));
        // Expanded classes show the opened folder; an empty one is not expandable and stays closed.
        EXPECT_EQ(xfHelpTreeView::GetImage(item), item->childCount() > 0 ? 1 : 0);
        for (int d = 0; d < item->childCount(); ++d) {
            EXPECT_EQ(item->child(d)->text(0), classes[c].documents[d].first);
            EXPECT_EQ(xfHelpTreeView::GetImage(item->child(d)), classes[c].documents[d].second);
            EXPECT_FALSE(item->child(d)->icon(0).isNull());
        }
    }
    // A document whose class is not in the list gets no item at all, and its back pointer stays
    // null. Code that goes from a document to its item has to allow for that.
    EXPECT_EQ(Document("Senza classe"), nullptr);
    EXPECT_EQ(field->GetHelpDocuments().GetAt(3)->document.m_treeItem, nullptr);
    EXPECT_EQ(field->GetHelpDocuments().GetAt(0)->document.m_treeItem, Document("Codice cliente"));

    // Collapsing lowers the image again.
    root->child(0)->setExpanded(false);
    EXPECT_EQ(xfHelpTreeView::GetImage(root->child(0)), 0);
    // Expanded again so that the screenshot shows the documents of the first class.
    root->child(0)->setExpanded(true);
    EXPECT_TRUE(
        tree->grab().save(QString::fromStdString((kvtest::ScreenshotFile("help-tree.png")).string())));

    // Loading again rebuilds the tree rather than adding to it.
    tree->LoadTopics();
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->GetRootItem()->childCount(), 3);
}

TEST_F(HelpTree, WithoutClassesOnlyTheRootIsShown) {
    // The classes are asked for once a day: today's empty list is what the library has.
    const fs::path classes = xfToPath(env->GetXmlDirectory()) / "KVDEMO" / "HelpCls.xml";
    // A well-formed answer that describes its field but holds no record: a library without
    // classes, which is not the same as a list never fetched. It has to be on disk before
    // LoadTopics runs.
    kvtest::WriteFile(classes, "<DOCUMENT><QUERY><DDS><RECORD><FIELD n=\"XHLPCL\" t=\"decimal\" db=\"5\"/>"
                               "</RECORD></DDS><RECORDS/></QUERY></DOCUMENT>");
    tree->LoadTopics();
    ASSERT_NE(tree->GetRootItem(), nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->GetRootItem()->childCount(), 0);
    // No query in the log proves that the empty list was accepted as it is and not asked for
    // again.
    EXPECT_TRUE(kvtest::GatewayRequests(*gateway, "XFQQ03").empty());
}

// Follows a document from the double click through the request to the gateway and on to the
// agent's parameter file. The agent has to be listening before the click, or the page is shown in
// a window instead.
TEST_F(HelpTree, ADoubleClickFetchesTheDocumentAndHandsItToTheAgent) {
    kvtest::FakeHelpAgent agent;
    ASSERT_TRUE(agent.Listening());
    tree->LoadTopics();

    // A deleted document does nothing.
    DoubleClick(Document("Vecchia procedura"));
    // The deleted document is stopped before the host is asked, so there is neither a request nor
    // a message.
    EXPECT_TRUE(kvtest::GatewayRequests(*gateway, "KVHDCGET").empty());
    EXPECT_TRUE(agent.Received().empty());

    DoubleClick(Document("Codice cliente"));
    const auto asked = kvtest::GatewayRequests(*gateway, "KVHDCGET");
    ASSERT_EQ(asked.size(), 1u);
    // The tree asks by unique key and library, because its entries know no path yet.
    EXPECT_EQ(kvtest::RequestHead(asked.front(), "XKEYUN"), "CUSTNO000000000001");
    EXPECT_EQ(kvtest::RequestHead(asked.front(), "DSPFLIB"), "KVDEMO");
    const auto received = agent.Received();
    ASSERT_EQ(received.size(), 1u);
    ASSERT_TRUE(received.front().starts_with("/F"));
    const fs::path file = received.front().substr(2);
    EXPECT_TRUE(file.filename().string().starts_with("@XF"));
    // The file holds the user and the password, so the test insists on exactly read and write for
    // the owner and nothing for group or others.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The tree's form names the display file and sends FMTN even though it is empty. Order counts
    // in the comparison.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"HOST", gateway->hostAndPort()},
        {"USR", "DEMO"},
        {"PWD", "DEMO1234"},
        {"DSPFN", "CUSTDSPF"},
        {"DSPFL", "KVDEMO"},
        {"FMTN", ""},
        {"FLDN", "CUSTNO"},
        {"APP", "KVDEMO"},
        {"SES", "DEMO01"},
        {"PATH", "/KVHKVDEMO/6001/custno.htm"},
        {"KEYUN", "CUSTNO000000000001"},
    };
    EXPECT_EQ(kvtest::HelpAgentArguments(kvtest::ReadFile(file)), expected);
    // The path was not in the attribute; it came with the host's answer and was stored in the
    // field's document.
    EXPECT_EQ(field->GetHelpDocuments().GetAt(0)->document.m_path, L"/KVHKVDEMO/6001/custno.htm");
}

TEST_F(HelpTree, WithoutAnAgentThePageIsShownHereAsTextAndTheFileGoes) {
    tree->LoadTopics();
    // Taken before the click, so that the window opened by it can be told from those already
    // there.
    const auto before = QApplication::topLevelWidgets();
    DoubleClick(Document("Codice cliente"));
    EXPECT_EQ(kvtest::GatewayRequests(*gateway, "KVHDCGET").size(), 1u);
    // With no agent to read it, the parameter file must not stay behind with the password in it.
    EXPECT_TRUE(ParameterFiles().empty());
    xfHelpPageBrowser* page = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!before.contains(w) && (page = dynamic_cast<xfHelpPageBrowser*>(w)) != nullptr) {
            break;
        }
    }
    ASSERT_NE(page, nullptr);
    const QString text = page->toPlainText();
    EXPECT_TRUE(text.contains("Il codice che identifica il cliente.")) << text.toStdString();
    EXPECT_FALSE(text.contains("eseguito"));
    // Both settings are off so that a click on a link in the page neither navigates inside the
    // window nor starts an outside program.
    EXPECT_FALSE(page->openLinks());
    EXPECT_FALSE(page->openExternalLinks());
    page->close();
    // Carries out a deletion that closing may have posted. No event loop runs here, so the window
    // could otherwise live on into the next test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
