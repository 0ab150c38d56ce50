// The demo's session DEMO03 run whole against the simulated gateway: the frame opens with the user's menu
// as a tree and no session window; a double-clicked entry starts its program with the entry's key; the
// company box switches to the second company, which is remembered for the gateway, and the tree shows
// that company's menu, loaded again from the host (with the command list, when the settings ask).
#include "kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "xfMainFrame.h"
#include "xfMainFrameBoxes.h"
#include "xfMenuModel.h"
#include "xfMessageBox.h"
#include "xfProfile.h"
#include "xfServiceCredentials.h"
#include "xfText.h"
#include "xfWorkspaceWindow.h"

#include <QComboBox>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MenuTreeDemo : public kvtest::ClientRunTest {
protected:
    bool StartDemo03() {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        env = std::make_unique<za400UIEnvironmentControl>();
        app = std::make_unique<CKestrav400App>(env.get());
        app->SetInstallDesktopHooks(false);
        app->SetProcessCommandLine(L"/UDEMO /WDEMO1234 /H" + xfFromUtf8(gateway->hostAndPort()) +
                                   L" /AKVDEMO /SDEMO03");
        return app->InitInstance();
    }
    void Settle() {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    std::vector<kvtest::Json> Requests(const std::string& action) const {
        return kvtest::GatewayRequests(*gateway, action);
    }
    // The tree's item of that caption, its branch opened so that it can be clicked.
    static QTreeWidgetItem* Item(QTreeWidget& tree, const QString& caption) {
        const QList<QTreeWidgetItem*> found = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        if (found.size() != 1) {
            return nullptr;
        }
        for (QTreeWidgetItem* up = found[0]->parent(); up != nullptr; up = up->parent()) {
            up->setExpanded(true);
        }
        tree.scrollToItem(found[0]);
        return found[0];
    }
    static QStringList TopCaptions(const QTreeWidget& tree) {
        QStringList captions;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            captions << tree.topLevelItem(i)->text(0);
        }
        return captions;
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(MenuTreeDemo, AnEntryStartsWithItsKeyAndTheSecondCompanyBringsItsOwnMenu) {
    StartDemoGateway();
    ASSERT_TRUE(StartDemo03());
    xfMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    Settle();
    EXPECT_TRUE(frame->GetMdiArea()->subWindowList().empty());
    ASSERT_TRUE(frame->GetWorkspaceWindow()->isVisible());
    xfWorkspaceWindow* workspace = xfWorkspaceWindow::Of(*frame);
    ASSERT_NE(workspace, nullptr);
    QTreeWidget* tree = workspace->GetMenuView();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(TopCaptions(*tree), QStringList{QStringLiteral("Menu Demo S.p.A.")});
    for (const char* action : {"GETMNUINF", "GETUMNU"}) {
        SCOPED_TRACE(action);
        const std::vector<kvtest::Json> asked = Requests(action);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(kvtest::RequestHead(asked.back(), "MMNUN"), "TREE");
    }

    // A double click on an entry: its program starts, the entry's key beside its command.
    QTreeWidgetItem* entry = Item(*tree, QStringLiteral("Gestione Ordini Clienti"));
    ASSERT_NE(entry, nullptr);
    const QPoint at = tree->visualItemRect(entry).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    Settle();
    const std::vector<kvtest::Json> starts = Requests("START");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(kvtest::RequestHead(starts[0], "CMD"), "EX ORDINI(ORD01) NUMAZ(001)");
    EXPECT_EQ(kvtest::RequestHead(starts[0], "MENUKEY"), "ORD01");
    EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(xfGetProfileString(kUserSection, L"CodiceElaborato1", L""), L"ORD01");

    // The second company: stored for this gateway, its menu asked for and shown.
    QComboBox* companies = frame->GetCompanyBox();
    ASSERT_NE(companies, nullptr);
    ASSERT_EQ(companies->count(), 2);
    EXPECT_EQ(companies->currentText(), QStringLiteral("Demo S.p.A."));
    const std::size_t headersBefore = Requests("GETMNUINF").size();
    // The settings ask for the command list too: both catalogues come again, whatever their copies' dates.
    xfWriteProfileInt(env->GetApplicationName(), kReloadCommandsKey, 1);
    const std::size_t commandsBefore = Requests("GETKVCMD").size();
    const std::size_t queriesBefore = Requests("GETFQCMD").size();
    companies->setFocus();
    QTest::keyClick(companies, Qt::Key_Down);
    Settle();
    EXPECT_EQ(companies->currentText(), QStringLiteral("Demo Servizi S.r.l."));
    EXPECT_EQ(xfGetProfileString(kApplicationsSection, L"LastInformationSystem-" + env->GetHostAndPort(), L""),
              L"002");
    EXPECT_EQ(env->GetCompanyId(), L"002");
    const std::vector<kvtest::Json> headers = Requests("GETMNUINF");
    ASSERT_EQ(headers.size(), headersBefore + 1);
    EXPECT_EQ(kvtest::RequestHead(headers.back(), "COMPANYID"), "002");
    const std::vector<kvtest::Json> menus = Requests("GETUMNU");
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(kvtest::RequestHead(menus.back(), "COMPANYID"), "002");
    EXPECT_EQ(Requests("GETKVCMD").size(), commandsBefore + 1);
    EXPECT_EQ(Requests("GETFQCMD").size(), queriesBefore + 1);
    tree = workspace->GetMenuView();
    EXPECT_EQ(TopCaptions(*tree), QStringList{QStringLiteral("Menu Demo Servizi S.r.l.")});
    EXPECT_NE(Item(*tree, QStringLiteral("Contratti di servizio")), nullptr);
    EXPECT_EQ(Item(*tree, QStringLiteral("Gestione Ordini Clienti")), nullptr);
    EXPECT_TRUE(frame->GetWorkspaceWindow()->isVisible());
    EXPECT_TRUE(boxes.ShownIds().empty());
}

} // namespace
