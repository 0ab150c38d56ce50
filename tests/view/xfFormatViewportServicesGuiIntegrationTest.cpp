// The form's services in the demo's session against the simulated gateway: the right-click menu's font
// sizes, Alt+Q and the defaults management filling the entry screen from a saved default, command items
// run as host commands, links and queries (their use counted), the host list program and the linked-field
// refresh after an answer.
#include "../env/kvUIEnvironmentFixture.h"
#include "../services/kvAttachmentsEnvironment.h"
#include "kvGatewayLog.h"
#include "kvGatewaySessionFixture.h"
#include "xfCatalogueFiles.h"
#include "xfFormatServiceDialogs.h"
#include "xfFormatViewportServices.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfKvDft.h"
#include "xfMessages.h"
#include "xfPendingCommand.h"
#include "xfProcess.h"
#include "xfProfile.h"
#include "xfText.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace fs = std::filesystem;

namespace {

// The defaults management as a test drives it: it notes the key and the list it was shown and answers the
// choice it was given.
class ChoosingDialogs final : public xfFormatServiceDialogs {
public:
    // Nothing is saved in these tests: the question is answered with false and the two strings
    // stay as they came.
    bool AskDefaultCodeAndDescription(QWidget*, std::wstring&, std::wstring&) override { return false; }
    void EditDefaultsDates(QWidget*, std::vector<xfDefaultsDateField>&) override {}
    // The key and the list's size are noted before the answer goes back, so an empty `keys` tells
    // a test that the management was not asked.
    int ChooseDefault(QWidget*, xfKvDftMap& defaults, xfKestrav400Session&, xfFormatModel&) override {
        keys.push_back(defaults.GetDefaultsKey());
        listed.push_back(defaults.GetList().GetSize());
        return choice;
    }
    // A position in the list counted from zero: with two defaults, 1 fetches E2. With -1 no
    // default is fetched.
    int choice = -1;
    std::vector<std::wstring> keys;
    std::vector<std::size_t> listed;
};

// The model events a format sends its observers.
class EventRecorder final : public xfModelObserver {
public:
    // The message type is checked before the cast: static_cast does no check of its own, and a
    // message of another type would be read as an xfParamMessage it is not.
    void OnModelUpdate(xfBaseModel&, const xfModelMessage& message) override {
        if (message.GetMessageType() == xfMessageType::ModelEvent) {
            codes.push_back(static_cast<const xfParamMessage&>(message).code);
        }
    }
    std::vector<int> codes;
};

// Turns the entities of a request's text back into characters. "&amp;" has to come last:
// "&amp;lt;" stands for the text "&lt;" and ends as that, whereas replacing "&amp;" first would
// leave "&lt;" for a later pass to turn into "<".
std::string Unescaped(std::string text) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"},
                                   {"&apos;", "'"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
        // The search goes on behind the replacement, so a character just put in is not read again:
        // "&amp;amp;" becomes "&amp;" and not "&".
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

// Gives each test an environment whose desktop is a recording double, so what the form opens can
// be counted and compared. The tests start the gateway themselves through EntryScreenOn, since
// each needs its own scenario.
class FormServices : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        auto ui = kvtest::MakeAttachmentsEnvironment(scratch.path() / "install");
        ui->SetDesktop(&desktop);
        // The plain pointer is taken before the move, which leaves `ui` empty. `env` holds the
        // object from then on, and `uiEnv` is good for as long as it does.
        uiEnv = ui.get();
        env = std::move(ui);
    }
    // The doubles are detached before the base class tears down, while `uiEnv` still points to a
    // live environment. `desktop` is a member of this class and is destroyed before the members of
    // the base, so the environment must not keep its address.
    void TearDown() override {
        xfSetFormatServiceDialogs(nullptr);
        uiEnv->SetDesktop(nullptr);
        GatewaySessionTest::TearDown();
    }
    // The entry screen of a fresh session on the scenario; the windows of an earlier one closed.
    xfFormView* EntryScreenOn(const std::string& scenario) {
        // subWindowList returns a list of its own, so deleting a window, which takes it out of the
        // area, does not disturb the loop.
        for (QMdiSubWindow* window : host->area->subWindowList()) {
            delete window;
        }
        // The old gateway goes after the windows that worked with it and before the next one
        // starts.
        gateway.reset();
        StartGateway(scenario);
        return OpenEntryScreen();
    }
    // A field that is missing or is not a line edit gives "<no edit>", so a comparison fails with
    // a readable value instead of a crash on null.
    static std::wstring Shown(xfFormView& view, const std::wstring& name) {
        auto* edit = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(view.GetCanvas(), name));
        // A number shows without its leading zeros, right-aligned.
        return edit != nullptr ? edit->text().trimmed().toStdWString() : L"<no edit>";
    }
    // One entry for each logged request of the action, in the order of the log. The values are
    // unescaped so that tests can write a command with its plain apostrophes.
    std::vector<std::string> Heads(const std::string& action, const std::string& name) const {
        std::vector<std::string> heads;
        for (const kvtest::Json& entry : Requests(action)) {
            heads.push_back(Unescaped(kvtest::RequestHead(entry, name)));
        }
        return heads;
    }
    // The double is shared between the caller and the form's services: the test reads its notes
    // afterwards and can change `choice` between two commands without installing it again.
    std::shared_ptr<ChoosingDialogs> InstallDialogs(int choice) {
        auto dialogs = std::make_shared<ChoosingDialogs>();
        dialogs->choice = choice;
        xfSetFormatServiceDialogs(dialogs);
        return dialogs;
    }

    kvtest::RecordingDesktop desktop;
    za400UIEnvironmentControl* uiEnv = nullptr;
};

// ---------------------------------------------------------------------------
// Context menu

TEST_F(FormServices, RightClickOffersTheOtherFontSizesAndTheChoiceRebuildsTheForm) {
    xfFormView* view = EntryScreenOn("");
    ASSERT_NE(view, nullptr);
    xfFormCanvas& canvas = view->GetCanvas();
    // The starting size matters to the checks below: the submenu lists 7, 10, 12, 14 and 16 but
    // not 8, and picking 12 is a real change.
    ASSERT_EQ(canvas.GetFormatFontCode(), 8);
    // A point of the form that no field covers.
    QPoint point(-1, -1);
    // Searches the lower left quarter in steps of 4 down and 8 across. The break leaves just the
    // inner loop; the outer one ends because point.x() is no longer negative. If the whole quarter
    // is covered, the point stays at -1 and the assertion below stops the test.
    for (int y = canvas.height() / 2; y < canvas.height() && point.x() < 0; y += 4) {
        for (int x = 2; x < canvas.width() / 2; x += 8) {
            if (canvas.ComponentFromPoint(x, y) == nullptr) {
                point = QPoint(x, y);
                break;
            }
        }
    }
    ASSERT_GE(point.x(), 0);
    // A QPointer turns null when its widget is deleted, which is how the test later sees that the
    // controls were really built anew.
    const QPointer<QWidget> number = kvtest::FieldWidgetOf(canvas, L"CUSTNO");
    // Typed before the change, the cursor left inside the name: the rebuild keeps all of it.
    auto* name = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(canvas, L"CUSTNAME"));
    ASSERT_TRUE(number != nullptr && name != nullptr);
    number->setFocus();
    // Ctrl+A selects the present content, so the typed digits replace it instead of being added to
    // it.
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(number, QStringLiteral("4242"));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("BIANCHI"));
    name->setCursorPosition(3);

    QStringList top;
    QStringList fonts;
    QPoint shownAt;
    // A menu left open would hold the test: every step that fails closes it.
    auto giveUp = [](const char* why) {
        // ADD_FAILURE records the failure and carries on; an ASSERT would return here and leave
        // the menu open.
        ADD_FAILURE() << why;
        // Menu and submenu are both popups, so the loop closes the active one until none is left.
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    };
    // Queued before the click because the click does not return while the menu is open; the menu's
    // own event loop runs these steps. The locals captured by reference are still alive then, as
    // the test function is waiting in the click.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return giveUp("no context menu");
        }
        shownAt = menu->pos();
        for (QAction* action : menu->actions()) {
            top << action->text();
        }
        // The font entry is expected second. A shorter menu, or a second entry without a submenu,
        // gives nullptr and ends in giveUp.
        QMenu* fontMenu = menu->actions().size() > 1 ? menu->actions()[1]->menu() : nullptr;
        if (fontMenu == nullptr) {
            return giveUp("no font submenu");
        }
        for (QAction* action : fontMenu->actions()) {
            fonts << action->text();
        }
        menu->setActiveAction(fontMenu->menuAction());
        QTest::keyClick(menu, Qt::Key_Right);
        // The submenu is looked for in a further step, once the key press has been handled. `menu`
        // is captured by value because it is a local of the outer lambda, which has returned by
        // then; a reference to it would dangle.
        QTimer::singleShot(0, [&, menu] {
            auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QAction* twelve = nullptr;
            // With no popup the loop runs over an empty list, so `twelve` stays null and the check
            // below handles that case too.
            for (QAction* action : sub != nullptr ? sub->actions() : QList<QAction*>{}) {
                if (action->text() == QStringLiteral("Font 12")) {
                    twelve = action;
                }
            }
            // If the active popup is still the first menu, the Right key opened nothing.
            if (sub == menu || twelve == nullptr) {
                return giveUp("the font submenu did not open");
            }
            sub->setActiveAction(twelve);
            // Both menus are grabbed before the Return below, which picks the entry and closes
            // them.
            const QImage first = menu->grab().toImage();
            const QImage second = sub->grab().toImage();
            QImage shot(first.width() + second.width(), std::max(first.height(), second.height()),
                        QImage::Format_ARGB32);
            // A new QImage has undefined pixels, and the lower of the two menus leaves a strip
            // uncovered, so the picture is filled first.
            shot.fill(Qt::white);
            QPainter painter(&shot);
            painter.drawImage(0, 0, first);
            painter.drawImage(first.width(), 0, second);
            painter.end();
            EXPECT_TRUE(shot.save(kvtest::ScreenshotPath("formContextMenu.png")));
            QTest::keyClick(sub, Qt::Key_Return);
        });
    });
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, point);
    QApplication::processEvents();

    EXPECT_EQ(top, (QStringList{QStringLiteral("Help"), QStringLiteral("Selezione Font")}));
    EXPECT_EQ(fonts, (QStringList{QStringLiteral("Font 7"), QStringLiteral("Font 10"), QStringLiteral("Font 12"),
                                  QStringLiteral("Font 14"), QStringLiteral("Font 16")}));
    // The menu opens 10 pixels to the right of the click: a click at (2, 100) of the canvas puts
    // it at (12, 100), in screen coordinates.
    EXPECT_EQ(shownAt, canvas.mapToGlobal(point + QPoint(10, 0)));
    // Font 12 (9215): the form takes code 12 and builds its controls again.
    EXPECT_EQ(canvas.GetFormatFontCode(), 12);
    EXPECT_TRUE(number.isNull());
    EXPECT_NE(kvtest::FieldWidgetOf(canvas, L"CUSTNO"), nullptr);
    EXPECT_EQ(Shown(*view, L"CUSTNO"), L"4242");
    EXPECT_EQ(Shown(*view, L"CUSTNAME"), L"BIANCHI");
    auto* again = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(canvas, L"CUSTNAME"));
    ASSERT_NE(again, nullptr);
    // The focus is back on the same field but on a new widget, with the cursor still behind "BIA".
    EXPECT_EQ(QApplication::focusWidget(), again);
    EXPECT_EQ(again->cursorPosition(), 3);
    EXPECT_FALSE(again->hasSelectedText());
    // Enter sends what the form shows.
    QTest::keyClick(again, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Posted("CUSTNO"), "4242");
    // rfind with position 0 tests the start alone, so whatever follows the name in the posted
    // value does not matter.
    EXPECT_EQ(Posted("CUSTNAME").rfind("BIANCHI", 0), 0u) << Posted("CUSTNAME");
}

// ---------------------------------------------------------------------------
// Saved defaults

TEST_F(FormServices, AltQFillsTheOneSavedDefaultAndEnterSendsIt) {
    xfFormView* view = EntryScreenOn("defaults");
    ASSERT_NE(view, nullptr);
    const auto dialogs = InstallDialogs(0);
    QWidget* name = kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNAME");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Q, Qt::AltModifier);
    QApplication::processEvents();

    // The key is made of names padded to ten places: "CUSTDSPF" with two blanks and "ENTRY" with
    // five, 20 characters in all.
    EXPECT_EQ(Heads("GETDFTLST", "DFTKEY"), std::vector<std::string>{"CUSTDSPF  ENTRY     "});
    EXPECT_EQ(Heads("GETDFT", "DFTID"), std::vector<std::string>{"E1"});
    // One default is applied without asking.
    EXPECT_TRUE(dialogs->keys.empty());
    EXPECT_EQ(Shown(*view, L"CUSTNO"), L"42");
    EXPECT_EQ(Shown(*view, L"CUSTNAME"), L"ROSSI SPA");
    // Alt+Q was pressed in CUSTNAME; filling the default moves the focus to CUSTNO.
    EXPECT_EQ(QApplication::focusWidget(), kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO"));
    // A null override cursor means that none was left set after the requests.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    // The zeros that the field does not show are in the answer: 42 is posted as 000042, while the
    // 4242 typed in the font test goes out as typed.
    EXPECT_EQ(Posted("CUSTNO"), "000042");
    EXPECT_EQ(Posted("CUSTNAME"), "ROSSI SPA");
}

TEST_F(FormServices, AltQWithNoSeveralOrAnUnfetchableDefault) {
    const struct {
        const char* scenario;
        int choice;       // the management's answer; -2: no management installed
        const char* asked; // the default fetched, "" for none
        // What the two fields show afterwards; nullptr means they must keep what they showed
        // before Alt+Q.
        const wchar_t* number;
        const wchar_t* name;
    } cases[] = {
        {"defaults/none", 0, "", nullptr, nullptr},
        {"defaults/several", 1, "E2", L"77", L"BIANCHI SRL"},
        {"defaults/several", -1, "", nullptr, nullptr},
        {"defaults/several", -2, "", nullptr, nullptr},
        {"defaults/failed", 0, "E1", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + " " + std::to_string(c.choice));
        xfFormView* view = EntryScreenOn(c.scenario);
        ASSERT_NE(view, nullptr);
        std::shared_ptr<ChoosingDialogs> dialogs = c.choice >= -1 ? InstallDialogs(c.choice) : nullptr;
        // The double of an earlier pass would still be installed, so the case without a management
        // has to take it out.
        if (dialogs == nullptr) {
            xfSetFormatServiceDialogs(nullptr);
        }
        const std::wstring number = Shown(*view, L"CUSTNO");
        const std::wstring name = Shown(*view, L"CUSTNAME");
        QWidget* field = kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO");
        QTest::keyClick(field, Qt::Key_Q, Qt::AltModifier);
        QApplication::processEvents();

        // The loop passes through five gateways, and exactly one list request is expected in each
        // pass: requests to an earlier gateway must not count here.
        EXPECT_EQ(Requests("GETDFTLST").size(), 1u);
        EXPECT_EQ(Heads("GETDFT", "DFTID"),
                  *c.asked != '\0' ? std::vector<std::string>{c.asked} : std::vector<std::string>{});
        if (dialogs != nullptr) {
            const bool several = std::string(c.scenario) == "defaults/several";
            // The management is asked when there are two defaults to choose from. With none, or
            // with a single one, it is not, even if fetching that one then fails, as in
            // "defaults/failed".
            EXPECT_EQ(dialogs->listed, several ? std::vector<std::size_t>{2} : std::vector<std::size_t>{});
        }
        EXPECT_EQ(Shown(*view, L"CUSTNO"), c.number != nullptr ? c.number : number);
        EXPECT_EQ(Shown(*view, L"CUSTNAME"), c.name != nullptr ? c.name : name);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(FormServices, ManageDefaultsFilesTheScreenUnderItsKey) {
    xfFormView* view = EntryScreenOn("defaults");
    ASSERT_NE(view, nullptr);
    const auto dialogs = InstallDialogs(0);
    auto* controller = dynamic_cast<xfFormatController*>(view->GetCanvas().GetController());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->OnCommand(9209), 1);
    QApplication::processEvents();
    // Even one default is offered; the choice is applied.
    EXPECT_EQ(dialogs->keys, std::vector<std::wstring>{L"CUSTDSPF  ENTRY     "});
    EXPECT_EQ(Heads("GETDFT", "DFTID"), std::vector<std::string>{"E1"});
    EXPECT_EQ(Shown(*view, L"CUSTNO"), L"42");

    // A screen of a "KV" format and another: the names without the prefix, in ascending order.
    xfFormatModel* format = view->GetCanvas().GetFormat();
    ASSERT_NE(format, nullptr);
    // The active formats are changed on the parent when the entry format is nested in one,
    // otherwise on the format itself.
    xfFormatModel& outer = format->GetParentModel() != nullptr ? *format->GetParentModel() : *format;
    // A copy, not a reference: the next line overwrites the list in place, and the copy puts it
    // back once the command has run.
    const std::vector<std::wstring> active = outer.GetActiveFormats();
    outer.GetActiveFormats() = {L"KVHDR", L"BODY01"};
    // With -1 the management is shown but nothing is chosen, which is why the count of GETDFT at
    // the end is still 1 from the first command.
    dialogs->choice = -1;
    EXPECT_EQ(controller->OnCommand(9209), 1);
    outer.GetActiveFormats() = active;
    // Three names of ten places each, 30 characters: KVHDR comes first in the list but stands last
    // in the key, as HDR.
    EXPECT_EQ(dialogs->keys.back(), L"CUSTDSPF  BODY01    HDR       ");
    EXPECT_EQ(Heads("GETDFTLST", "DFTKEY").back(), "CUSTDSPF  BODY01    HDR       ");
    EXPECT_EQ(Requests("GETDFT").size(), 1u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---------------------------------------------------------------------------
// Command items

TEST_F(FormServices, CommandItemsRunAsHostCommandsLinksAndQueries) {
    xfFormView* view = EntryScreenOn("");
    ASSERT_NE(view, nullptr);
    xfFormCanvas& canvas = view->GetCanvas();
    auto* job = dynamic_cast<xfJobModel*>(canvas.GetFormat()->GetJob());
    ASSERT_NE(job, nullptr);
    // Program starts are noted in `launcher` and compared below. It is declared before the scope
    // object that refers to it, so it is destroyed after it.
    xfRecordingLauncher launcher;
    xfScopedProcessLauncher scopedLauncher(launcher);
    // A real file with the execute right, to set this case apart from the missing program. The
    // stream is a temporary and closes at the end of its statement, so the text is written before
    // the rights are set.
    const fs::path program = scratch.path() / "prog";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    const std::wstring programPath = xfFromPath(program);
    // A reference into the shared link: the cases change the server's version through it, and the
    // kept value goes back at the end of the test.
    std::wstring& version = xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION;
    const std::wstring keptVersion = version;

    // One item and the effects it may have. An empty expectation means that this effect must not
    // occur, so each case also checks that the other ways of running were left alone.
    struct Case {
        const char* what;
        xfMenuCommandItem item;
        const wchar_t* version;
        std::vector<std::string> startsec; // what the STARTSEC sent holds, none for no STARTSEC
        std::wstring window;    // the start of the command a new session window got, L"" for none
        std::wstring desktopOpened;
        std::vector<std::wstring> argv;
    };
    // Builds an item whose values all have type "A" and length -1. The counts come from
    // made.values because `values` is empty after the move.
    auto item = [](int kind, int startMode, std::wstring command, std::vector<std::wstring> values = {}) {
        xfMenuCommandItem made;
        made.kind = kind;
        made.startMode = startMode;
        made.command = std::move(command);
        made.values = std::move(values);
        made.types.assign(made.values.size(), L"A");
        made.lengths.assign(made.values.size(), -1);
        return made;
    };
    // The value L'X holds an apostrophe, which must be doubled inside the quoted parameter:
    // PARM('%1') becomes PARM('L''X').
    xfMenuCommandItem withPrePost = item(0, 0, L"CALL PGM(KVDEMO/UPD) PARM('%1')", {L"L'X"});
    withPrePost.pre = L"CHGJOB LOG(4)";
    withPrePost.post = L"DLYJOB 1";
    xfMenuCommandItem query = item(0, 0, L"sqli://SELECT * FROM CLIENTI WHERE CODICE = '%1'", {L"42"});
    query.pre = L"CHGJOB";
    query.name = L"Clienti";
    const std::vector<Case> cases = {
        {"host command in place", item(0, 0, L"CALL PGM(KVDEMO/UPD) PARM('%1')", {L"L'X"}), L"4.10",
         {"<CMD>CALL PGM(KVDEMO/UPD) PARM('L''X')</CMD>"}, L"", L"", {}},
        {"host command in a new session window", item(0, 1, L"CALL PGM(KVDEMO/UPD)"), L"4.10", {},
         L"CALL PGM(KVDEMO/UPD)###", L"", {}},
        {"start mode 2 runs nothing", item(0, 2, L"CALL PGM(KVDEMO/UPD)"), L"4.10", {}, L"", L"", {}},
        {"pre and post texts", withPrePost, L"4.10",
         // The request carries the three parts in their own elements.
         {"<PROLOGUE>CHGJOB LOG(4)</PROLOGUE>", "<CMD>CALL PGM(KVDEMO/UPD) PARM('L''X')</CMD>",
          "<EPILOGUE>DLYJOB 1</EPILOGUE>"},
         L"", L"", {}},
        {"a web link", item(1, 0, L"www.x.it"), L"4.10", {}, L"", L"http://www.x.it", {}},
        {"a program with a value", item(1, 0, programPath + L" %1", {L"a b; rm -rf ~"}), L"4.10", {}, L"", L"",
         {programPath, L"a b; rm -rf ~"}},
        {"a missing program", item(1, 0, L"/no/such/prog %1", {L"x"}), L"4.10", {}, L"", L"", {}},
        {"a query on a new server", query, L"5.0.0.2", {},
         L"RFQXXX(                   Clienti", L"", {}},
        {"a query on an older server", query, L"4.10", {}, L"RFQXXX(                   Clienti", L"", {}},
    };
    int id = 15000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        version = c.version;
        xfMenuCommandItem run = c.item;
        // Each case gets an id of its own, from 15001 to 15009, and is the one recorded item when
        // ExecuteMenuCommand looks for it.
        run.id = ++id;
        xfRecordCommandItems(*job) = {run};
        // The shortcut and the three pending values are set to something first, so that the check
        // at the end of the pass can tell cleared from never set.
        env->SaveCurrentShortcut(L"OLD");
        for (int i = 0; i < 3; ++i) {
            xfSetPendingCommandValue(i, 7);
        }
        // Gateway, desktop, launcher and boxes gather their notes over all cases, so each pass
        // remembers the counts and checks the growth.
        const std::size_t startsecs = Requests("STARTSEC").size();
        const std::size_t windows = desktop.opened.size();
        const std::size_t files = desktop.files.size();
        const std::size_t started = launcher.Started().size();
        auto failedBoxes = [&] {
            const std::vector<unsigned> ids = boxes.ShownIds();
            return std::count(ids.begin(), ids.end(), 57465u);
        };
        const auto shownBoxes = failedBoxes();
        const std::size_t questions = boxes.Shown().size();
        // A program of this machine starts only once the user agrees.
        if (!c.argv.empty()) {
            // The answer is scripted just for the case that is asked; the missing program brings
            // up the failure box instead.
            boxes.Script({IDYES});
        }

        canvas.ExecuteMenuCommand(run.id);
        QApplication::processEvents();

        const std::vector<kvtest::Json> sent = Requests("STARTSEC");
        // The sizes are asserted, not merely expected, because back() below needs an element.
        ASSERT_EQ(sent.size(), startsecs + (c.startsec.empty() ? 0 : 1));
        if (!c.startsec.empty()) {
            const std::string body = Unescaped(sent.back()["body"].text);
            for (const std::string& part : c.startsec) {
                EXPECT_NE(body.find(part), std::string::npos) << part << "\n" << body;
            }
        }
        ASSERT_EQ(desktop.opened.size(), windows + (c.window.empty() ? 0 : 1));
        if (!c.window.empty()) {
            EXPECT_TRUE(desktop.opened.back().starts_with(c.window)) << xfToUtf8(desktop.opened.back());
        }
        ASSERT_EQ(desktop.files.size(), files + (c.desktopOpened.empty() ? 0 : 1));
        if (!c.desktopOpened.empty()) {
            EXPECT_EQ(desktop.files.back(), c.desktopOpened);
        }
        ASSERT_EQ(launcher.Started().size(), started + (c.argv.empty() ? 0 : 1));
        if (!c.argv.empty()) {
            // The value stays one argument, blanks and semicolon included: it is neither split nor
            // read by a shell.
            EXPECT_EQ(launcher.Started().back().argv, c.argv);
            ASSERT_EQ(boxes.Shown().size(), questions + 1);
            EXPECT_EQ(boxes.Shown().back().messageId, 57490u);
            EXPECT_EQ(boxes.Shown().back().buttons, xfMsgButtons::YesNo);
        }
        // Box 57465 appears once more for the missing program and for no other case.
        EXPECT_EQ(failedBoxes(), shownBoxes + (std::string(c.what) == "a missing program" ? 1 : 0));
        // Host commands leave the shortcut empty and the pending values at 0. This includes start
        // mode 2, which runs nothing; links and queries are not checked for it.
        if (c.item.kind == 0 && !xfIsQueryItem(c.item.command)) {
            std::wstring shortcut;
            env->LoadCurrentShortcut(shortcut);
            EXPECT_EQ(shortcut, L"");
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(xfGetPendingCommandValue(i), 0);
            }
        }
    }
    // The query's statement: with its pre text on the new server, alone on the older one.
    ASSERT_GE(desktop.opened.size(), 2u);
    // The two queries are the last cases of the table and each opens one window, so theirs are the
    // last two. A case added behind them that opens a window would shift these positions.
    const std::wstring newer = desktop.opened[desktop.opened.size() - 2];
    const std::wstring older = desktop.opened.back();
    EXPECT_NE(newer.find(L"<CMD>SELECT * FROM CLIENTI WHERE CODICE = '42'</CMD><PRE>CHGJOB</PRE>"),
              std::wstring::npos);
    EXPECT_NE(older.find(L"SELECT * FROM CLIENTI WHERE CODICE = '42'"), std::wstring::npos);
    EXPECT_EQ(older.find(L"CHGJOB"), std::wstring::npos);
    version = keptVersion;
    xfForgetRecordCommandItems(*job);
}

TEST_F(FormServices, RecordFormatItemsCountTheirUseAndFieldItemsDoNot) {
    xfFormView* view = EntryScreenOn("");
    ASSERT_NE(view, nullptr);
    xfFormCanvas& canvas = view->GetCanvas();
    auto* job = dynamic_cast<xfJobModel*>(canvas.GetFormat()->GetJob());
    ASSERT_NE(job, nullptr);
    const fs::path settings = xfCatalogueFile(L"KVDEMO", L"Settings", "KvCmdSettings.ini");
    ASSERT_FALSE(settings.empty());
    // XCPYCUST ends in the name that is counted, so a search for "CPYCUST:" inside the text would
    // hit it first. Just the 7 may change, to 8.
    ASSERT_TRUE(xfWritePrivateProfileString(L"CUSTDSPFKVENTRY", L"CUSTNOcmd", L"XCPYCUST:5;CPYCUST:7;",
                                            settings.wstring()));
    ASSERT_TRUE(xfWritePrivateProfileString(L"CUSTDSPFKVENTRY", L"CUSTNOlink", L"WEB:2;", settings.wstring()));
    // Reads the file anew at each call, so it sees what the command has just written.
    auto value = [&](const wchar_t* key) {
        wchar_t buffer[256] = {};
        const std::size_t length =
            xfGetPrivateProfileString(L"CUSTDSPFKVENTRY", key, L"", buffer, 256, settings.wstring());
        return std::wstring(buffer, length);
    };

    xfMenuCommandItem item;
    item.key = L"CPYCUST";
    item.command = L"CALL PGM(KVDEMO/CUSTCPY)";
    item.startMode = 2; // counted, nothing run
    item.id = 15100;
    // The settings folder is one name: a path from outside stays below the user's folder.
    item.settingsFolder = L"../../KVDEMO";
    // The two section parts are joined to CUSTDSPFKVENTRY, and the prefix gives the key: CUSTNOcmd
    // for the command, CUSTNOlink for the link of kind 1.
    item.sectionFirst = L"CUSTDSPF";
    item.sectionSecond = L"KVENTRY";
    item.keyPrefix = L"CUSTNO";
    xfMenuCommandItem link = item;
    link.key = L"WEB";
    link.id = 15101;
    link.kind = 1;
    link.command = L"www.x.it";
    xfRecordCommandItems(*job) = {item, link};
    // A field command of the same menu id as no record item: run, not counted.
    xfFieldCommand field;
    field.key = L"CPYCUST";
    field.command = L"CALL PGM(KVDEMO/CUSTCPY)";
    field.id = 15102;
    field.startMode = 0;
    // This command sits in the job's pending list and not among the record items. It has the same
    // key, CPYCUST, so a wrong count would show in the 8 checked below.
    job->GetPendingCommands() = {field};

    canvas.ExecuteMenuCommand(15100);
    EXPECT_EQ(value(L"CUSTNOcmd"), L"XCPYCUST:5;CPYCUST:8;");
    canvas.ExecuteMenuCommand(15101);
    EXPECT_EQ(value(L"CUSTNOlink"), L"WEB:3;");
    const std::size_t startsecs = Requests("STARTSEC").size();
    canvas.ExecuteMenuCommand(15102);
    QApplication::processEvents();
    EXPECT_EQ(Requests("STARTSEC").size(), startsecs + 1);
    EXPECT_EQ(value(L"CUSTNOcmd"), L"XCPYCUST:5;CPYCUST:8;");
    // No item of that id: nothing.
    canvas.ExecuteMenuCommand(15999);
    EXPECT_EQ(Requests("STARTSEC").size(), startsecs + 1);
    job->ClearPendingCommands();
    xfForgetRecordCommandItems(*job);
}

// ---------------------------------------------------------------------------
// Host list program and refreshes

TEST_F(FormServices, HostListProgramSendsTheLinesAndFetchesTheResult) {
    xfFormView* view = EntryScreenOn("defaults");
    ASSERT_NE(view, nullptr);
    const fs::path local = scratch.path() / "list-output.txt";
    EXPECT_EQ(view->GetCanvas().RunHostListProgram({L"ROSSI", L"BIANCHI", L"VERDI"}, local), 1);

    const std::vector<kvtest::Json> uploads = Requests("*UPLOAD");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["upload_name"].text, "/kestrav400/temp/A1B2C3D4E5F6G7H8I9Input.txt");
    // Three lines in records of 256 bytes: 3 * 256 = 768.
    EXPECT_EQ(uploads[0]["upload_size"].text, "768");
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(uploads[0]["body"].text));
    ASSERT_EQ(bytes.size(), 768);
    std::string rossi = "ROSSI";
    // Source and target are the same buffer: the text is converted in place, byte for byte.
    xfKestrav400Session::AsciiToEbcdic(rossi.data(), rossi.data(), rossi.size());
    EXPECT_EQ(bytes.left(5).toStdString(), rossi);
    // The rest of the first record is zero bytes, not blanks: 5 bytes of text and 251 of filling
    // make 256.
    EXPECT_EQ(bytes.mid(5, 251), QByteArray(251, '\0'));

    EXPECT_EQ(Heads("EXECSCMD", "CMD"),
              std::vector<std::string>{"CALL PGM(RLKR96) PARM('/kestrav400/temp/A1B2C3D4E5F6G7H8I9Input.txt' "
                                       "'/kestrav400/temp/A1B2C3D4E5F6G7H8I9Output.txt')"});
    const std::vector<kvtest::Json> fetched = Requests("GETIFSOBJ");
    ASSERT_FALSE(fetched.empty());
    EXPECT_EQ(fetched.back()["query"]["IFSOBJNAME"].text, "/kestrav400/temp/A1B2C3D4E5F6G7H8I9Output.txt");
    const std::vector<kvtest::Json> removed = Requests("RMIFSOBJ");
    ASSERT_FALSE(removed.empty());
    // The request checked is the last removal, and it names the input file that was uploaded, not
    // the output.
    EXPECT_EQ(removed.back()["query"]["IFSOBJNAME"].text, "/kestrav400/temp/A1B2C3D4E5F6G7H8I9Input.txt");
    // Binary mode keeps the line ends as they were written, so the comparison covers them too.
    std::ifstream in(local, std::ios::binary);
    const std::string result{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(result, "ROSSI SPA\nBIANCHI SRL\nVERDI SNC\n");
}

TEST_F(FormServices, AnAnswerRefreshesTheLinkedFields) {
    xfFormView* view = EntryScreenOn("");
    ASSERT_NE(view, nullptr);
    xfFormatModel* format = view->GetCanvas().GetFormat();
    ASSERT_NE(format, nullptr);
    EventRecorder recorder;
    format->AddObserver(&recorder);
    // Enter shows the list: the form updates with the answer.
    QTest::keyClick(kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO"), Qt::Key_Return);
    QApplication::processEvents();
    // The recorder is a local and the format holds its address, so it is taken off before the test
    // ends.
    format->RemoveObserver(&recorder);
    // Other events may come before or after; it is enough that code 5 is among them.
    EXPECT_NE(std::find(recorder.codes.begin(), recorder.codes.end(), 5), recorder.codes.end());
}

} // namespace
