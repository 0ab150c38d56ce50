// The query window: its command taken apart, the screen it builds for the statement, its title, and its
// ways out ("Esci", F3) and to the chart ("Grafico"), opened through the query template as the desktop
// opens it.
#include "../env/kvUIEnvironmentFixture.h"
#include "../view/kvSessionHost.h"
#include "xfButtonControl.h"
#include "xfDynamicSQLControl.h"
#include "xfFieldControls.h"
#include "xfFieldModel.h"
#include "xfGridControls.h"
#include "xfJobModel.h"
#include "xfMessageBox.h"
#include "xfMultiDocTemplate.h"
#include "xfQueryDoc.h"
#include "xfQueryView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>
#include "kvScreenshot.h"

namespace {

// A command is split at "@" only when it starts with one. The first three parts are then job name,
// job key and program key, and everything after the fourth "@" is the statement, so in the first
// row the "@" inside 'a@b' survives. Parts that are absent come back empty: "@JOB@K18" gives two
// names and two empty strings. Without the leading "@" the text is a plain statement, even if it
// holds an "@" further on.
TEST(xfQueryCommand, TakesJobKeysAndStatementApart) {
    const struct {
        const char* name;
        const wchar_t* command;
        xfQueryCommand expected;
    } cases[] = {
        {"the whole form, an \"@\" of the statement kept",
         L"@QPADEV0001@A1B2C3D4E5F6G7H8I9@123456CUSTPGM00001@SELECT 'a@b' FROM T",
         {L"QPADEV0001", L"A1B2C3D4E5F6G7H8I9", L"123456CUSTPGM00001", L"SELECT 'a@b' FROM T"}},
        {"no \"@\" first: the statement whole", L"SELECT * FROM T WHERE A='@'",
         {L"", L"", L"", L"SELECT * FROM T WHERE A='@'"}},
        {"three \"@\": the parts there, no statement", L"@JOB@K18@KPGM", {L"JOB", L"K18", L"KPGM", L""}},
        {"two \"@\"", L"@JOB@K18", {L"JOB", L"K18", L"", L""}},
        {"one \"@\"", L"@", {L"", L"", L"", L""}},
        {"empty parts", L"@@@@SELECT 1", {L"", L"", L"", L"SELECT 1"}},
    };
    for (const auto& c : cases) {
        // The expectations below are the same lines for all rows, so the trace is what tells which
        // command failed.
        SCOPED_TRACE(c.name);
        const xfQueryCommand parsed = xfParseQueryCommand(c.command);
        EXPECT_EQ(parsed.jobName, c.expected.jobName);
        EXPECT_EQ(parsed.jobKey, c.expected.jobKey);
        EXPECT_EQ(parsed.programKey, c.expected.programKey);
        EXPECT_EQ(parsed.statement, c.expected.statement);
    }
}

// Opens query windows through a real document template inside an MDI area, with the desktop and
// the message boxes replaced by recorders. A test can therefore ask afterwards what was started
// and what was shown.
class QueryWindowTest : public kvtest::UIEnvironmentTest {
protected:
    // The base SetUp comes first because env is used right after it. The desktop and both control
    // registrations have to be in place before a test opens a window, as the screen is built
    // during Open.
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        xfSetEnvironment(env.get());
        env->SetDesktop(&desktop);
        xfRegisterFieldControls();
        xfRegisterGridControls();
        host.window.show();
    }
    // The windows go while the environment and the recording desktop are still set.
    // subWindowList() returns a copy, so deleting windows inside the loop does not disturb the
    // iteration.
    void TearDown() override {
        for (QMdiSubWindow* window : host.area->subWindowList()) {
            delete window;
        }
        // The desktop is a member of this fixture and the environment holds a plain pointer to it,
        // so it is detached before the environment is taken down.
        env->SetDesktop(nullptr);
        UIEnvironmentTest::TearDown();
    }
    // The query window the template opens for the command, shown.
    xfQueryView* Open(const std::wstring& command) {
        // Null means that no document was made, that no window appeared, or that the window's view
        // is of another type. Callers assert on the result before using it.
        xfDoc* document = queries.OpenDocumentFile(command, true);
        if (document == nullptr || host.area->subWindowList().isEmpty()) {
            return nullptr;
        }
        // subWindowList() is in creation order by default, so the last entry is the window just
        // opened.
        auto* frame = qobject_cast<xfChildFrame*>(host.area->subWindowList().back());
        QApplication::processEvents();
        return dynamic_cast<xfQueryView*>(frame->GetView());
    }
    // The push button of the screen showing the text.
    QAbstractButton* Button(xfQueryView& view, const QString& text) {
        // The search goes through all levels below the canvas and compares the whole caption. The
        // first match wins, and a caption that is not on the screen gives null.
        for (QAbstractButton* button : view.GetCanvas().findChildren<QAbstractButton*>()) {
            if (button->text() == text) {
                return button;
            }
        }
        return nullptr;
    }

    kvtest::SessionHost host;
    kvtest::RecordingDesktop desktop;
    xfMultiDocTemplate queries{xfQueryView::Factory(), &xfQueryDoc::Create};
    // Declared before the scope that refers to it: members are destroyed in reverse order, so the
    // scope ends while the box it installed still exists.
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(QueryWindowTest, ShowsTheStatementForTheJobThatAskedUnderItsOwnTitle) {
    xfQueryView* view = Open(L"@QPADEV0001@A1B2C3D4E5F6G7H8I9@123456CUSTPGM00001@SELECT 'a@b' FROM T");
    ASSERT_NE(view, nullptr);
    xfDoc& document = view->GetDocument();
    EXPECT_EQ(document.GetTitle(), L"KESTRAV400 Query Session");
    EXPECT_EQ(host.area->subWindowList().back()->windowTitle(), QStringLiteral("KESTRAV400 Query Session"));
    // A later refresh proposes the session title: the query window keeps its own.
    document.SetTitle(L"KESTRAV400 Session");
    // SetTitle is accepted without complaint but has no effect on a query document.
    EXPECT_EQ(document.GetTitle(), L"KESTRAV400 Query Session");

    xfFormatModel* master = document.GetRootFormat();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->GetName(), L"RQUERY");
    EXPECT_EQ(master->GetHeader().jobKey, L"A1B2C3D4E5F6G7H8I9");
    EXPECT_EQ(master->GetHeader().programKey, L"123456CUSTPGM00001");
    EXPECT_EQ(document.GetJob().GetJobName(), L"QPADEV0001");
    // The statement arrives as the value of a field in the control format, already marked as
    // changed although nobody typed it. Its component kind, 47, is the one the chart test needs a
    // grid for.
    xfFieldModel* statement = master->FindFormatField(L"QUERYCTL", L"QUERYSFL");
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(statement->GetValue(), L"SELECT 'a@b' FROM T");
    EXPECT_TRUE(statement->IsChanged());
    EXPECT_EQ(statement->GetComponentKind(), 47);
    ASSERT_NE(master->FindFormatField(L"QUERYCTL", L"QUERYTEXT"), nullptr);
    EXPECT_EQ(master->FindFormatField(L"QUERYCTL", L"QUERYTEXT")->GetLength(), 2048);

    ASSERT_NE(Button(*view, QStringLiteral("Grafico")), nullptr);
    ASSERT_NE(Button(*view, QStringLiteral("Esci")), nullptr);
    EXPECT_TRUE(host.area->subWindowList().back()->grab().save(
        kvtest::ScreenshotPath("querySession.png")));
}

TEST_F(QueryWindowTest, EsciAndF3CloseTheWindowAndNothingGoesToTheHost) {
    // Both ways out run on the same area. The second pass opens a new window, so it also shows
    // that closing the first one leaves the template usable.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "F3" : "Esci");
        xfQueryView* view = Open(L"SELECT * FROM T");
        ASSERT_NE(view, nullptr);
        // A QPointer turns null when its window is deleted, so the check after the close never
        // touches a dead object.
        QPointer<QMdiSubWindow> frame = host.area->subWindowList().back();
        // This command has no leading "@", so there is no job to name and the header key stays
        // empty.
        EXPECT_EQ(view->GetDocument().GetJob().GetJobName(), L"");
        EXPECT_EQ(view->GetDocument().GetRootFormat()->GetHeader().jobKey, L"");
        if (byKey) {
            QAbstractButton* exit = Button(*view, QStringLiteral("Esci"));
            ASSERT_NE(exit, nullptr);
            exit->setFocus();
            // The key goes to the button and not to the window, so the close proves that F3 works
            // while a control has the focus.
            QTest::keyClick(exit, Qt::Key_F3);
        } else {
            QAbstractButton* exit = Button(*view, QStringLiteral("Esci"));
            ASSERT_NE(exit, nullptr);
            QTest::mouseClick(exit, Qt::LeftButton);
        }
        // processEvents() alone does not deliver deferred deletes posted outside a running event
        // loop, so they are sent explicitly. The check below accepts a window that is deleted or
        // merely hidden.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_TRUE(frame.isNull() || !frame->isVisible());
        EXPECT_TRUE(desktop.opened.empty());
        EXPECT_TRUE(boxes.Shown().empty());
    }
}

// "Grafico" asks the query's grid for the chart of its selection: with a chart option in the statement
// the host's chart program is started for the job that asked. The grid of a kind-47 field is made by the
// grid library's factory; a build without it has no grid to ask, and the test says so.
TEST_F(QueryWindowTest, GraficoRunsTheChartOfTheGridsSelection) {
    xfQueryView* view =
        Open(L"@QPADEV0001@A1B2C3D4E5F6G7H8I9@123456CUSTPGM00001@SELECT NAME FROM T <?610=1;?>");
    ASSERT_NE(view, nullptr);
    QAbstractButton* chart = Button(*view, QStringLiteral("Grafico"));
    ASSERT_NE(chart, nullptr);
    QPointer<QMdiSubWindow> frame = host.area->subWindowList().back();
    // Without a grid the click must still be harmless: the window stays open, and the test ends as
    // skipped instead of failing.
    if (view->FindQueryGrid() == nullptr) {
        QTest::mouseClick(chart, Qt::LeftButton);
        EXPECT_FALSE(frame.isNull());
        GTEST_SKIP() << "no grid for the kind-47 field in this build";
    }
    QTest::mouseClick(chart, Qt::LeftButton);
    // Fatal on purpose, since the next lines index the first entry.
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_TRUE(desktop.opened[0].starts_with(L"CALL KVSQLCHART PARM('SELECT NAME FROM T"));
    // After "###" the call repeats the job name, job key and program key of the window's command,
    // each closed by "@" but without the leading one. This is how the chart is tied to the job
    // that asked.
    EXPECT_NE(desktop.opened[0].find(L"###QPADEV0001@A1B2C3D4E5F6G7H8I9@123456CUSTPGM00001@"), std::wstring::npos);
    EXPECT_FALSE(frame.isNull());
}

} // namespace
