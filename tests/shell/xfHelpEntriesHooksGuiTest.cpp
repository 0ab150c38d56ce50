// The help entries as the program wires them: a right click on a menu entry with a short-cut asks for the
// entry's help with its short-cut as menu function and its library as menu name.
#include "../env/kvUIEnvironmentFixture.h"
#include "xfHelpEntriesHooks.h"
#include "xfHelpPropertiesHook.h"
#include "xfMenuModel.h"
#include "xfWorkspaceWindow.h"

#include <QApplication>
#include <QContextMenuEvent>

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr const char* kMenu = R"(<?xml version="1.0" encoding="UTF-8"?>
<XFMDOC>
  <XFMNODE TYPE="F" TEXT="Vendite" KEY="SALES">
    <XFMNODE TYPE="P" TEXT="Listino" KEY="PRICES" LIB="KVDEMO" SRTCT="LISTINO">WRKPRC<ATTRS><ATTR XFATYP="2001">A</ATTR></ATTRS></XFMNODE>
    <XFMNODE TYPE="P" TEXT="Ordini" KEY="ORD" LIB="KVDEMO" SRTCT="ORDINI">WRKORD<ATTRS><ATTR XFATYP="2001">B</ATTR></ATTRS></XFMNODE>
    <XFMNODE TYPE="P" TEXT="Clienti" KEY="CUST">CALL PGM(KVDEMO/CLIANA)</XFMNODE>
  </XFMNODE>
</XFMDOC>
)";

class HelpEntriesHooks : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        xfSetEnvironment(env.get());
        const auto file = scratch.path() / "TREE.xml";
        std::ofstream(file) << kMenu;
        env->SetMenuFile(xfFromPath(file));
        xfInstallHelpEntries();
        // In the dialog's place: what it would be opened with.
        xfSetHelpPropertiesOpener(
            [this](const xfHelpPropertiesRequest& request) { asked.push_back(request); });
    }
    std::vector<xfHelpPropertiesRequest> asked;
};

TEST_F(HelpEntriesHooks, ARightClickOnAMenuShortcutAsksForItsHelp) {
    xfMenuView tree(env.get());
    tree.resize(300, 300);
    tree.expandAll();
    tree.show();
    const auto click = [&tree](const QString& caption) {
        QTreeWidgetItem* item = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive).front();
        const QPoint at = tree.visualItemRect(item).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree.viewport(), &event);
        return xfMenuView::NodeOf(item);
    };
    const xfMenuNode* orders = click("Ordini");
    (void)click("Clienti");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].model, orders->attributes.get());
    EXPECT_EQ(asked[0].menuFunction, L"ORDINI");
    EXPECT_EQ(asked[0].menuName, L"KVDEMO");
    EXPECT_EQ(asked[0].parent, &tree);
}

} // namespace
