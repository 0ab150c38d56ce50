// The whole start of the client in this process against the simulated gateway's default scenario: the
// automatic sign-on from the switches, the main frame and the demo program's first screen, the host
// message poll and the keep-alive on the program's clock, and the close that asks, ends the job and keeps
// the bar layout the same from one run to the next.
#include "kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayActions.h"
#include "xfBarPosition.h"
#include "xfChildFrame.h"
#include "xfClock.h"
#include "xfDoc.h"
#include "xfFormView.h"
#include "xfMessageBox.h"
#include "xfProfile.h"
#include "xfServiceCredentials.h"
#include "xfSignOn.h"
#include "xfText.h"
#include "xfXml.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

class ClientStart : public kvtest::ClientRunTest {
protected:
    void SetUp() override {
        ClientRunTest::SetUp();
        StartDemoGateway();
    }
    // Closes the main frame as its close box does, the forced-close question answered OK.
    void CloseClient() {
        boxes.Script({IDOK});
        ASSERT_TRUE(app->GetMainFrame()->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(app->GetMainFrame(), nullptr);
    }
    std::vector<std::string> Actions() const { return kvtest::GatewayActions(*gateway); }
    std::vector<kvtest::Json> Requests(const std::string& action) const {
        std::vector<kvtest::Json> found;
        const std::vector<kvtest::Json> log = kvtest::GatewayLog(*gateway);
        const std::vector<std::string> actions = Actions();
        for (std::size_t i = 0; i < log.size() && i < actions.size(); ++i) {
            if (actions[i] == action) {
                found.push_back(log[i]);
            }
        }
        return found;
    }
    std::wstring Saved(const wchar_t* key) const { return xfGetProfileString(L"KESTRAV400", key, L"<none>"); }

    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(ClientStart, DemoStartShowsTheFirstScreenPollsKeepsAliveAndClosesKeepingTheLayout) {
    ASSERT_TRUE(StartClient());
    xfMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(boxes.Shown().empty());

    std::vector<std::string> first;
    for (const std::string& action : Actions()) {
        if (std::find(first.begin(), first.end(), action) == first.end()) {
            first.push_back(action);
        }
    }
    // Workbook frame: the application's logo is fetched by its path (a GET without an action) before the
    // first session opens.
    const std::vector<std::string> expected = {"profile",   "GETSRVENV", "GETSRVCFG",  "GETENVS",
                                               "GETMNUINF", "GETUMNU",   "GETIMGTEXT", "GETKVCMD",
                                               "GETFQCMD",  "<missing>", "START",      "GETDSPD",
                                               "GETDSPF"};
    ASSERT_GE(first.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + expected.size()), expected);
    EXPECT_EQ(std::count(first.begin(), first.end(), "USRAUTH"), 0);
    // The menu's single entry is the command the session started with, with its key.
    const std::vector<kvtest::Json> start = Requests("START");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_NE(start[0]["body"].text.find("CALL PGM(KVDEMO/CUSTPGM)"), std::string::npos);

    // One session window, its first input field focused.
    const QList<QMdiSubWindow*> windows = frame->GetMdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    auto* child = qobject_cast<xfChildFrame*>(windows[0]);
    ASSERT_NE(child, nullptr);
    auto* view = qobject_cast<xfFormView*>(child->GetView());
    ASSERT_NE(view, nullptr);
    std::vector<QLineEdit*> inputs;
    for (QLineEdit* edit : view->findChildren<QLineEdit*>()) {
        if (edit->isVisible() && !edit->isReadOnly()) {
            inputs.push_back(edit);
        }
    }
    ASSERT_FALSE(inputs.empty());
    const auto place = [view](QWidget* w) {
        const QPoint at = w->mapTo(view, QPoint(0, 0));
        return std::pair(at.y(), at.x());
    };
    std::sort(inputs.begin(), inputs.end(), [&](QWidget* a, QWidget* b) { return place(a) < place(b); });
    EXPECT_EQ(windows[0]->focusWidget(), inputs.front());

    // The main window as the user sees it, once its pending layout has run: the frame's first, then the
    // scroll area's, which drops the scroll bars a smaller frame needed.
    QApplication::processEvents();
    QApplication::processEvents();
    const QImage shot = frame->grab().toImage();
    const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
    fs::create_directories(folder);
    ASSERT_TRUE(shot.save(QString::fromStdString((folder / "kestrav400Start.png").string()), "PNG"));
    EXPECT_EQ(shot.size(), frame->size());
    // The first field lies inside the session window as shown, and the view's region holds the fields' and
    // labels' colours, not one fill.
    const QRect shown(windows[0]->mapTo(frame, QPoint(0, 0)), windows[0]->size());
    const QRect field(inputs.front()->mapTo(frame, QPoint(0, 0)), inputs.front()->size());
    EXPECT_TRUE(shown.contains(field)) << "field at " << field.x() << "," << field.y();
    const QRect region = QRect(view->mapTo(frame, QPoint(0, 0)), view->size()).intersected(shown);
    std::set<QRgb> colours;
    for (int y = region.top(); y < region.bottom(); y += 3) {
        for (int x = region.left(); x < region.right(); x += 3) {
            colours.insert(shot.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 8u);

    clock.AdvanceSeconds(61);
    frame->OnTimer();
    const std::vector<kvtest::Json> poll = Requests("KVRTVMSG");
    ASSERT_EQ(poll.size(), 1u);
    EXPECT_EQ(poll[0]["query"]["USER"].text, "DEMO");

    clock.AdvanceSeconds(601);
    QTimerEvent tick(view->GetCanvas().GetTimerId());
    QApplication::sendEvent(&view->GetCanvas(), &tick);
    const std::vector<kvtest::Json> alive = Requests("ALIVE");
    ASSERT_EQ(alive.size(), 1u);
    EXPECT_FALSE(alive[0]["query"]["JOBNAME"].text.empty());
    EXPECT_FALSE(alive[0]["query"]["K18"].text.empty());
    EXPECT_FALSE(alive[0]["query"]["KPGM18"].text.empty());

    CloseClient();
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{kMsgForcedClose});
    EXPECT_EQ(Requests("QUIT").size(), 1u);
    EXPECT_TRUE(env->IsShutDown());
    const std::wstring toolBar = Saved(kToolBarKey);
    const std::wstring fKeys = Saved(kFKeysBarKey);
    const std::wregex layout(LR"(\d+;\d+;594(19|20|21|22);\d+\.\d{6};\d+)");
    EXPECT_TRUE(std::regex_match(toolBar, layout)) << xfToUtf8(toolBar);
    EXPECT_TRUE(std::regex_match(fKeys, layout)) << xfToUtf8(fKeys);

    // The next run reads the layout back and saves it the same.
    ASSERT_TRUE(StartClient());
    CloseClient();
    EXPECT_EQ(Saved(kToolBarKey), toolBar);
    EXPECT_EQ(Saved(kFKeysBarKey), fKeys);
}

} // namespace
