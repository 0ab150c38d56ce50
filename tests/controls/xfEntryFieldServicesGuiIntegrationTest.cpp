// The demo's entry screen in a session against the simulated gateway: the customer number dragged onto
// the customer name runs the catalogue's drag-and-drop command with both values, as one START, and the
// session goes on showing its screen; "Salva con Nome" on the customer list's link fetches the list and
// saves its bytes where the user chose.
#include "../view/kvControllerDoubles.h"
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "kvRecordingBar.h"
#include "xfChildFrame.h"
#include "xfDropCommandsFile.h"
#include "xfFieldMenu.h"
#include "xfFieldViewport.h"
#include "xfFormView.h"
#include "xfHostEnvironmentLink.h"
#include "xfKestrav400Session.h"
#include "xfSignOnLoaders.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QLineEdit>
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include "kvScreenshot.h"

namespace {

class EntrySession : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        StartGateway("");
        // The sign-on's dictionary step loads the demo's commands catalogue from the gateway.
        xfKestrav400Session session;
        ASSERT_TRUE(session.SetURL(xfFromUtf8("http://" + gateway->hostAndPort() + "/kestrav400p/jxxhtml09.pgm")));
        session.SetUserName(L"DEMO");
        session.SetPassword(L"DEMO1234");
        ASSERT_TRUE(session.Connect());
        ASSERT_EQ(xfLoadDictionary(session), 1);
    }
    void TearDown() override {
        xfSetDragRunner(nullptr);
        xfSetMenuChooser(nullptr);
        xfFieldViewport::SetSaveFileChooser(nullptr);
        xfGetHostLink().GetCommands().RemoveAll();
        GatewaySessionTest::TearDown();
    }
    // The entry screen with a customer number and a name typed in; false when it did not open.
    bool TypeCustomer() {
        xfFormView* view = OpenEntryScreen();
        if (view == nullptr) {
            return false;
        }
        canvas = &view->GetCanvas();
        number = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(*canvas, L"CUSTNO"));
        name = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(*canvas, L"CUSTNAME"));
        if (number == nullptr || name == nullptr) {
            return false;
        }
        QTest::keyClicks(number, "42");
        QTest::keyClicks(name, "ROSSI");
        return true;
    }

    xfFormCanvas* canvas = nullptr;
    QLineEdit* number = nullptr;
    QLineEdit* name = nullptr;
};

// A press on the widget and a move to `to` (in its coordinates) with the left button held.
void PressAndDrag(QWidget* widget, QPoint from, QPoint to) {
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(widget->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

TEST_F(EntrySession, ACustomerNumberDroppedOnTheNameRunsTheDragCommandWithBothValues) {
    ASSERT_TRUE(TypeCustomer());
    xfFormCanvas& canvas = *this->canvas;
    // Qt's drag loop waits for a person; the drag is completed on the form at the name's centre instead.
    const QPoint target = name->geometry().center();
    std::wstring carried;
    int over = -1;
    int dropped = -1;
    xfSetDragRunner([&](QDrag& drag) {
        carried = xfDropCommandsText(*drag.mimeData());
        EXPECT_TRUE(drag.mimeData()->text().isEmpty());
        over = canvas.OnDragOverPoint(target.x(), target.y());
        dropped = canvas.OnDropAtPoint(carried, target.x(), target.y());
        return Qt::CopyAction;
    });
    // When the catalogue offers more than one command for the pair, the copy is chosen.
    xfSetMenuChooser([](QMenu& menu, const QPoint&) {
        for (QAction* action : menu.findChildren<QAction*>()) {
            if (action->text() == QStringLiteral("Copia cliente")) {
                return action->data().toInt();
            }
        }
        return 0;
    });
    const std::size_t startsBefore = Requests("START").size();
    PressAndDrag(number, number->rect().center(), number->mapFrom(&canvas, target));
    QApplication::processEvents();

    EXPECT_FALSE(carried.empty());
    EXPECT_EQ(over, 1);
    EXPECT_EQ(dropped, 1);
    // The document lives only while the drag does.
    EXPECT_FALSE(xfIsDropCommandsPath(carried));
    const std::vector<kvtest::Json> starts = Requests("START");
    ASSERT_EQ(starts.size(), startsBefore + 1);
    // As the request document writes it; each value has its parameter's type and length.
    EXPECT_EQ(kvtest::RequestHead(starts.back(), "CMD"),
              "&lt;CMD1&gt;CALL PGM(KVDEMO/CUSTCPY) PARM('000042' 'ROSSI" + std::string(25, ' ') + "')&lt;/CMD1&gt;")
        << starts.back()["body"].text;
    // The host answered PROCEED: the screen stays as it was.
    EXPECT_EQ(kvtest::FieldWidgetOf(canvas, L"CUSTNAME"), name);
    EXPECT_EQ(name->text(), QStringLiteral("ROSSI"));
}

void Retype(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The commands a field offers are made when it takes the cursor or its menu opens; the user may type
// before picking one, minutes later. Whichever way the command is picked, it runs with what the fields show
// at that moment, each value quoted for the command line.
TEST_F(EntrySession, AnOfferedCommandRunsWithTheValuesTheFieldsShowWhenItIsPicked) {
    ASSERT_TRUE(TypeCustomer());
    xfFormCanvas& canvas = *this->canvas;
    auto* nameControl = dynamic_cast<xfFieldViewport*>(kvtest::FieldComponentOf(canvas, L"CUSTNAME"));
    ASSERT_NE(nameControl, nullptr);
    xfFormatJob* job = canvas.GetFormat()->GetJob();
    ASSERT_NE(job, nullptr);
    auto orders = [](const std::vector<xfFieldCommand>& commands) {
        const auto found = std::find_if(commands.begin(), commands.end(), [](const xfFieldCommand& command) {
            return command.caption == L"Ordini/Ordini del cliente";
        });
        return found == commands.end() ? 0 : found->id;
    };
    auto lastCommand = [&] {
        const std::vector<kvtest::Json> sent = Requests("STARTSEC");
        return sent.empty() ? std::string() : kvtest::RequestHead(sent.back(), "CMD");
    };

    // The services bar's commands: a lookup's, made for 42 and ROSSI.
    nameControl->TakePendingCommands(nameControl->FindFieldCommands(xfFieldViewport::CommandList::Commands));
    const int id = orders(job->GetPendingCommands());
    ASSERT_NE(id, 0);
    Retype(number, "4711");
    Retype(name, "L'ORO");
    canvas.ExecuteMenuCommand(id);
    QApplication::processEvents();
    EXPECT_EQ(lastCommand(), "CALL PGM(KVDEMO/CUSTORD) PARM('004711' 'L''ORO" + std::string(25, ' ') + "')");

    // The field menu's: its items stay with the job, and the bar's click later finds them first.
    xfSetMenuChooser([](QMenu&, const QPoint&) { return 0; });
    (void)nameControl->OnCommandsMenu(1, 1, 9200);
    Retype(number, "22");
    Retype(name, "MILANO");
    canvas.ExecuteMenuCommand(id);
    QApplication::processEvents();
    EXPECT_EQ(lastCommand(), "CALL PGM(KVDEMO/CUSTORD) PARM('000022' 'MILANO" + std::string(24, ' ') + "')");

    // A name emptied since: the command has nothing to run with, and says so instead of sending old values.
    const std::size_t sent = Requests("STARTSEC").size();
    const std::vector<unsigned> before = boxes.ShownIds();
    name->clear();
    canvas.ExecuteMenuCommand(id);
    QApplication::processEvents();
    EXPECT_EQ(Requests("STARTSEC").size(), sent);
    const std::vector<unsigned> after = boxes.ShownIds();
    EXPECT_EQ(std::count(after.begin(), after.end(), 57461u), std::count(before.begin(), before.end(), 57461u) + 1);
    job->ClearPendingCommands();
}

TEST_F(EntrySession, ADropBackOnTheDraggedFieldRunsNothing) {
    ASSERT_TRUE(TypeCustomer());
    xfFormCanvas& canvas = *this->canvas;
    const QPoint back = number->geometry().center();
    int dropped = -1;
    xfSetDragRunner([&](QDrag& drag) {
        dropped = canvas.OnDropAtPoint(xfDropCommandsText(*drag.mimeData()), back.x(), back.y());
        return Qt::IgnoreAction;
    });
    const std::size_t startsBefore = Requests("START").size();
    PressAndDrag(number, number->rect().center(), number->mapFrom(&canvas, name->geometry().center()));
    QApplication::processEvents();
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(Requests("START").size(), startsBefore);
}

TEST_F(EntrySession, EachOfTwoDragsInARowOffersTheCustomerNumbersServicesOnTheBar) {
    // A main frame with a services bar, in place of the bare one.
    host.reset();
    auto framed = std::make_unique<kvtest::FrameWithBar>();
    kvtest::RecordingBar& bar = framed->bar;
    host = std::move(framed);
    host->window.show();
    QApplication::setActiveWindow(&host->window);
    ASSERT_TRUE(TypeCustomer());
    xfFormCanvas& canvas = *this->canvas;
    // Out of the number, over the form: the drag's services go on the bar. The drop there runs them and
    // clears the bar, as the bar's buttons do.
    const QPoint away = name->geometry().center();
    std::vector<std::vector<std::wstring>> offered;
    xfSetDragRunner([&](QDrag&) {
        (void)canvas.OnDragOverPoint(away.x(), away.y());
        offered.push_back(bar.captions);
        bar.ClearCommands();
        return Qt::CopyAction;
    });
    for (int drag = 0; drag < 2; ++drag) {
        PressAndDrag(number, number->rect().center(), number->mapFrom(&canvas, away));
        QTest::mouseRelease(number, Qt::LeftButton, {}, number->mapFrom(&canvas, away));
        QApplication::processEvents();
    }
    // The customer's delete command carries the delete service.
    const std::vector<std::wstring> elimina{L"Elimina"};
    EXPECT_EQ(offered, (std::vector<std::vector<std::wstring>>{elimina, elimina}));
}

TEST_F(EntrySession, SavingTheCustomerListLinkFetchesItAndKeepsItsBytes) {
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    xfFormCanvas& canvas = view->GetCanvas();
    // Beside the link, the screen shows the province as a combo box.
    auto* province = qobject_cast<QComboBox*>(kvtest::FieldWidgetOf(canvas, L"PROV"));
    ASSERT_NE(province, nullptr);
    EXPECT_EQ(province->currentText(), QStringLiteral("MI"));
    EXPECT_TRUE(canvas.grab().save(kvtest::ScreenshotPath("entryScreen.png")));
    QWidget* link = kvtest::FieldWidgetOf(canvas, L"DOCLINK");
    ASSERT_NE(link, nullptr);
    const std::filesystem::path target = scratch.path() / "clienti salvati.txt";
    std::wstring suggested;
    std::wstring extension;
    xfFieldViewport::SetSaveFileChooser([&](const std::wstring& name, const std::wstring& ext) {
        suggested = name;
        extension = ext;
        return xfFromPath(target);
    });
    std::vector<std::wstring> offered;
    xfSetMenuChooser([&](QMenu& menu, const QPoint&) {
        for (QAction* action : menu.actions()) {
            offered.push_back(action->text().toStdWString());
        }
        return 9046;
    });
    QTest::mousePress(link, Qt::RightButton, {}, QPoint(3, 3));
    QApplication::processEvents();

    EXPECT_NE(std::find(offered.begin(), offered.end(), L"Salva con Nome"), offered.end());
    int fetched = 0;
    for (const kvtest::Json& entry : kvtest::GatewayLog(*gateway)) {
        fetched += entry["method"].text == "GET" && entry["path"].text == "/kvdemo/clienti.txt" ? 1 : 0;
    }
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(extension, L"TXT");
    EXPECT_FALSE(suggested.empty());
    EXPECT_EQ(kvtest::ReadFile(target),
              kvtest::ReadFile(kvtest::SourceFolder() / "tools/testhost/scenarios/default/ifs/kvdemo/clienti.txt"));
}

} // namespace
