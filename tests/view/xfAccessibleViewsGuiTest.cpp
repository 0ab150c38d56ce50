// What a screen reader reads of a session window: the canvas is a form and the inner window a window,
// both named by the session window's title as it stands; and the label texts that name input fields.
#include "../env/kvUIEnvironmentFixture.h"
#include "kvSessionHost.h"
#include "xfAccessibleViews.h"
#include "xfChildFrame.h"
#include "xfDoc.h"
#include "xfFormView.h"
#include "xfMessageBox.h"

#include <QAccessible>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace {

class AccessibleSession : public kvtest::UIEnvironmentTest {
protected:
    void TearDown() override {
        xfGetSessionWindowOptions() = {};
        kvtest::UIEnvironmentTest::TearDown();
    }

    kvtest::SessionHost host;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(AccessibleSession, TheCanvasAndTheInnerWindowReadTheTitleOfTheirSessionWindow) {
    xfInstallAccessibleViews();
    auto* frame = new xfChildFrame();
    xfFormView* view = nullptr;
    ASSERT_TRUE(frame->Create(std::make_unique<xfDoc>(), [&view](xfDoc& document) {
        view = new xfFormView(document);
        return view;
    }));
    host.area->addSubWindow(frame);
    frame->ActivateFrame();
    ASSERT_NE(view, nullptr);
    const struct {
        QWidget* widget;
        QAccessible::Role role;
    } cases[] = {{&view->GetCanvas(), QAccessible::Form}, {frame->GetInnerWindow(), QAccessible::Window}};
    for (const auto& c : cases) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), c.role);
        // The name follows the title whenever it is asked for.
        for (const char* title : {"Anagrafica clienti - Selezione", "Anagrafica clienti - Ordine"}) {
            frame->setWindowTitle(QString::fromUtf8(title));
            EXPECT_EQ(read->text(QAccessible::Name).toStdString(), title);
        }
    }
    frame->CloseDocument();
}

TEST(AccessibleLabels, ALabelNamesItsFieldWithoutDotLeadersAndColon) {
    const struct {
        const char* label;
        const char* name;
    } cases[] = {
        {"Codice cliente . . . :", "Codice cliente"},
        {"Elenco clienti  . . :", "Elenco clienti"},
        {"  Data spedizione . :  ", "Data spedizione"},
        {"Provincia", "Provincia"},
        {"Importo (euro)  ", "Importo (euro)"},
        {"Cod. fisc.", "Cod. fisc"},
        {" . . . :", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfLabelName(QString::fromUtf8(c.label)).toStdString(), c.name) << c.label;
    }
}

} // namespace
