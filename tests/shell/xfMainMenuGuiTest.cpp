// The main frame's menu: its popups and items in menu order, the accelerators, and each command with the
// rule that enables or checks it, run from the menu item as the user chooses it.
#include "kvMainFrameFixture.h"
#include "xfChgPwdDlg.h"
#include "xfFKeysBar.h"
#include "xfFormatModel.h"
#include "xfGenericCommandPromptDialog.h"
#include "xfHostEnvironmentLink.h"
#include "xfInstallation.h"
#include "xfJobModel.h"
#include "xfMainFrameCommands.h"
#include "xfMainMenu.h"
#include "xfMessages.h"
#include "xfProcess.h"
#include "xfToolBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <functional>
#include <optional>

namespace fs = std::filesystem;

namespace {

// A session document that only notes the command it was opened for (no host).
class NotingDoc final : public xfDoc {
public:
    // Keeps a reference, not a copy, so the list must outlive the document and can be read after
    // the document is gone.
    explicit NotingDoc(std::vector<std::wstring>& opened) : m_opened(opened) {}
    // The command is noted before false is returned, so a test sees what would have been opened
    // although the open itself reports failure and no session follows.
    bool OnOpenDocument(const std::wstring& command) override {
        m_opened.push_back(command);
        return false;
    }

private:
    std::vector<std::wstring>& m_opened;
};

// The active session's job as far as the commands ask it.
struct NotingJob final : xfActiveJob {
    // Collects the commands in the order they arrive; nothing is sent, and a test compares the
    // whole list, so a command started twice fails as well.
    void SubmitStartCommand(const std::wstring& command) override { started.push_back(command); }
    [[nodiscard]] std::wstring GetDisplayFileName() const override { return displayFile; }
    [[nodiscard]] std::wstring GetDisplayFileLibrary() const override { return L"KVDEMO"; }
    [[nodiscard]] std::wstring GetFunctionKeyText() const override { return {}; }
    // This job offers no subfile, so the null pointer stands for having no target for subfile
    // messages.
    [[nodiscard]] xfBaseModel* GetSubfileMessageTarget() override { return nullptr; }
    std::vector<std::wstring> started;
    // The help navigator row expects this value as its second parameter, after the library KVDEMO.
    std::wstring displayFile = L"CUSTDSPF";
};

// The window messages a format model's observers hear.
struct WindowMessages final : xfModelObserver {
    // Registers itself with the model, so the model must outlive this object. Copying is deleted
    // because a copy would never have been registered, yet its destructor would still try to
    // remove it.
    explicit WindowMessages(xfBaseModel& model) : m_model(model) { model.AddObserver(this); }
    ~WindowMessages() { m_model.RemoveObserver(this); }
    WindowMessages(const WindowMessages&) = delete;
    WindowMessages& operator=(const WindowMessages&) = delete;
    void OnModelUpdate(xfBaseModel&, const xfModelMessage& message) override {
        // The type is checked before the cast, since param1 is read through xfParamMessage and
        // other message types need not be of that class.
        if (message.GetMessageType() == xfMessageType::Window) {
            commands.push_back(static_cast<const xfParamMessage&>(message).param1);
        }
    }
    xfBaseModel& m_model;
    std::vector<int> commands;
};

// Fixture for the menu tests. It lends the environment a recording desktop and a noting job, both
// members of the fixture, so that commands leave their traces in lists the tests can compare.
class MainMenu : public kvtest::MainFrameTest {
protected:
    // The base goes first because env belongs to it and is used right after.
    void SetUp() override {
        MainFrameTest::SetUp();
        env->SetDesktop(&desktop);
    }
    // The environment holds plain pointers to job and desktop. Both are withdrawn while env still
    // exists, before the base takes its own part down and before these members are destroyed.
    void TearDown() override {
        env->SetActiveJob(nullptr);
        env->SetDesktop(nullptr);
        MainFrameTest::TearDown();
    }
    // Builds the frame first, since the session template is set on it, then makes the noting job
    // the active one. A test may call it again once the previous frame has been reset, as the
    // command table does for its rows.
    xfMainMenu& Start(xfMainFrameOptions options = {}) {
        StartFrame(true, options);
        frame->SetSessionTemplate(&noting);
        env->SetActiveJob(&job);
        xfMainMenu* menu = xfGetMainMenu(*frame);
        EXPECT_NE(menu, nullptr);
        return *menu;
    }
    // Every popup about to show, as when the user opens them.
    void OpenPopups() {
        // Emitting the signal runs the update rules tied to opening a popup without putting a menu
        // on the screen, so the items' enabled and checked states can be read straight afterwards.
        for (QMenu* popup : xfGetMainMenu(*frame)->GetPopups()) {
            Q_EMIT popup->aboutToShow();
        }
    }
    // Looks the item up in the present frame's menu. The pointer must not be kept beyond
    // frame.reset().
    QAction* Item(int id) { return xfGetMainMenu(*frame)->GetAction(id); }
    // Runs a modal dialog's answer once it shows; `asked` names the dialog seen.
    void Answer(std::function<void(QWidget*)> answer) {
        // Must be called before the command is triggered: a modal dialog keeps trigger() from
        // returning, and the zero timer fires inside the dialog's own event loop. The answer is
        // moved into the lambda because it runs after this function has returned.
        QTimer::singleShot(0, [this, answer = std::move(answer)] {
            QWidget* modal = QApplication::activeModalWidget();
            // With no modal dialog up, asked becomes empty and the answer is not run, which the
            // caller can tell from asked.
            asked = modal != nullptr ? modal->metaObject()->className() : "";
            if (modal != nullptr) {
                answer(modal);
            }
        });
    }

    kvtest::RecordingDesktop desktop;
    std::vector<std::wstring> opened;
    // The first function makes the view widget and the second the document. The document gets the
    // fixture's own opened list, so commands for new session windows end up there.
    xfMultiDocTemplate noting{[](xfDoc&) { return new QWidget; },
                              [this] { return std::make_unique<NotingDoc>(opened); }};
    NotingJob job;
    std::string asked;
};

TEST_F(MainMenu, TheMenuBarHoldsThePopupsInOrderWithTheirItemsAndAccelerators) {
    Start();
    QStringList titles;
    for (QAction* top : frame->menuBar()->actions()) {
        titles << top->text();
    }
    EXPECT_EQ(titles, (QStringList{"&File", "&Comandi", "&Modifica", "&Visualizza", "&Strumenti", "Fi&nestra",
                                   "&?"}));
    // Turns a popup into a list of numbers: 0 for a separator, -1 for an item with a submenu,
    // otherwise the item's controlId. So &Comandi, with two items, a separator and one more item,
    // gives 9047, 9091, 0, 9071. The lists are compared whole, so a moved, added or lost item
    // fails.
    const auto ids = [this](const QString& title) {
        std::vector<int> found;
        for (QAction* item : xfGetMainMenu(*frame)->GetPopup(title)->actions()) {
            found.push_back(item->isSeparator() ? 0 : item->menu() != nullptr ? -1 : item->property("controlId").toInt());
        }
        return found;
    };
    EXPECT_EQ(ids("&Comandi"), (std::vector<int>{9047, 9091, 0, 9071}));
    EXPECT_EQ(ids("&Modifica"), (std::vector<int>{57643, 0, 57635, 57634, 57637}));
    EXPECT_EQ(ids("&Visualizza"), (std::vector<int>{59392, 59393, 0, 9025, 9026, 9096, 9036, 0, 9050, 9085, 9107,
                                                    9130, 0, 9056, 9057, 9058, 9115, 9065, 0, 9099}));
    // The three -1 entries are submenus; their own items are not listed here. Cache and &Default
    // are looked up by title further down.
    EXPECT_EQ(ids("&Strumenti"), (std::vector<int>{9073, 9074, 0, 9117, 0, -1, 9070, 0, 9114, 9097, 9124, 9220,
                                                   9224, 0, -1, -1, 9134, 9219}));
    EXPECT_EQ(ids("&?"), (std::vector<int>{9054, 0, 9055, 9123, 9100, 0, 9122, 0, 9116, 0, 9136, 9125, 57664}));
    EXPECT_EQ(ids("Fi&nestra"), (std::vector<int>{9044, 0, 57650, 57651, 57649}));
    EXPECT_EQ(ids("Cache"), (std::vector<int>{9101, 9222}));
    EXPECT_EQ(ids("&Default"), (std::vector<int>{9135, 9121}));
    // Qt shows the part after the tab in the shortcut column. It is text and binds no key; the
    // keys that work are in shortcuts(), checked next.
    EXPECT_EQ(Item(57643)->text(), QStringLiteral("&Annulla\tCtrl+Z"));
    // The order counts in the comparison: the first sequence is the one Qt treats as the primary
    // shortcut.
    EXPECT_EQ(Item(57634)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}));
    EXPECT_EQ(Item(57635)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}));
    EXPECT_EQ(Item(57637)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}));
    EXPECT_EQ(Item(57643)->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z),
                                                             QKeySequence(Qt::ALT | Qt::Key_Backspace)}));
}

// Each time it opens, the window menu lists the open windows after its own items, numbered, the one in
// front ticked, a title's ampersand shown as it stands; choosing one brings it to the front.
TEST_F(MainMenu, TheWindowMenuListsTheOpenWindowsAndBringsTheChosenOneToTheFront) {
    Start();
    QMdiArea* area = frame->GetMdiArea();
    ASSERT_NE(area, nullptr);
    QMenu* menu = xfGetMainMenu(*frame)->GetPopup(QStringLiteral("Fi&nestra"));
    ASSERT_NE(menu, nullptr);
    // The entries for open windows are told from the menu's own items by their missing controlId,
    // which reads as 0. A ticked entry gets " *" appended, so one string list covers text, order
    // and tick.
    const auto listed = [menu] {
        QStringList texts;
        for (QAction* item : menu->actions()) {
            if (!item->isSeparator() && item->property("controlId").toInt() == 0) {
                texts << item->text() + (item->isChecked() ? QStringLiteral(" *") : QString());
            }
        }
        return texts;
    };
    // With no window open the menu must add nothing, which also shows that its own items are left
    // out by the filter above.
    QMetaObject::invokeMethod(menu, "aboutToShow");
    EXPECT_TRUE(listed().isEmpty());

    QMdiSubWindow* first = area->addSubWindow(new QWidget);
    first->setWindowTitle(QStringLiteral("ORD01 - Ordini"));
    first->show();
    QMdiSubWindow* second = area->addSubWindow(new QWidget);
    second->setWindowTitle(QStringLiteral("Rossi & Figli"));
    second->show();
    area->setActiveSubWindow(second);
    // Opened twice on purpose: entries left over from the first opening would show up as doubles
    // in the second list.
    for (int shown = 0; shown < 2; ++shown) {
        QMetaObject::invokeMethod(menu, "aboutToShow");
        // The doubled ampersand is how Qt is told to draw a single one; a lone "&" in the title
        // would vanish and turn the next character into a mnemonic. The leading &1 and &2 make the
        // digits the mnemonics.
        EXPECT_EQ(listed(), (QStringList{"&1 ORD01 - Ordini", "&2 Rossi && Figli *"}));
    }
    for (QAction* item : menu->actions()) {
        // The second window is in front at this point, so choosing the first entry has to change
        // the active window for the check below to hold.
        if (item->text().startsWith(QStringLiteral("&1 "))) {
            item->trigger();
        }
    }
    EXPECT_EQ(area->activeSubWindow(), first);
    // Deleting a subwindow takes its inner widget along, so the area is empty again before the
    // frame is torn down.
    delete second;
    delete first;
}

TEST_F(MainMenu, AltARunsTheNavigateBarCommand) {
    Start();
    std::vector<int> run;
    QObject::connect(Item(9130), &QAction::triggered, [&] { run.push_back(9130); });
    // Enabled as the frame's update makes it while a session's form is active.
    Item(9130)->setEnabled(true);
    // Qt matches a shortcut against the active window, so the frame has to be active before the
    // key is sent.
    QApplication::setActiveWindow(frame.get());
    frame->activateWindow();
    // The key goes to the frame, not to the item, so the test passes just when Alt+A is bound to
    // 9130 and no other shortcut claims it ambiguously.
    QTest::keyClick(frame.get(), Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(run, std::vector<int>{9130});
}

// One row: what is arranged, the command chosen from its menu item (and how its dialog is answered), and
// what the user sees afterwards.
struct CommandCase {
    const char* name;
    int id;
    // Runs after the frame has started and before the popups open, so what it sets is seen by the
    // enabling rules. Left empty, the row uses the starting state.
    std::function<void(MainMenu&)> arrange;
    std::function<void(QWidget*)> answer; // the dialog's answer; none: no dialog expected
    // The expected state before the command is chosen. A disabled row is triggered too, and its
    // empty lists below then show that nothing came of it.
    bool enabled = true;
    // The expected tick after the command has run and the popups have opened again. Without a
    // value the tick is not looked at.
    std::optional<bool> checked;
    std::vector<std::wstring> started; // host commands started through the active session
    std::vector<std::wstring> opened;  // new session windows
    // Message ids shown during this row, leaving out those of earlier rows. An empty list means
    // that no box may appear.
    std::vector<unsigned> messages;
    std::function<void(MainMenu&)> check;
};

// The rows' functions receive a MainMenu&, through which the fixture's protected members cannot be
// reached. This class offers them as public members, and the rows cast to it.
class MainMenuCommands : public MainMenu {
public:
    // Members the rows reach.
    xfMainFrame& Frame() { return *frame; }
    za400UIEnvironmentControl& Env() { return *env; }
    xfJobModel& RealJob() { return realJob; }
    // Two separate models, so a row can tell whether a message went to the window's format or to
    // the current one.
    xfFormatModel window, current;
    xfJobModel realJob;
    kvtest::RecordingDesktop& Desktop() { return desktop; }
};

// Answers the command prompt as a user would. The text is typed key by key, not set, so the
// upper-casing that depends on typing takes part.
void TypeAndAccept(QWidget* dialog, const char* text) {
    auto* prompt = dynamic_cast<xfGenericCommandPromptDialog*>(dialog);
    ASSERT_NE(prompt, nullptr);
    // Preset with the command run last.
    EXPECT_EQ(prompt->GetEdit()->text(), QStringLiteral("CALL EARLIER"));
    prompt->GetEdit()->clear();
    QTest::keyClicks(prompt->GetEdit(), text);
    prompt->accept();
}

TEST_F(MainMenuCommands, EachCommandActsAndIsEnabledAndCheckedByItsRule) {
    const auto bars = [](MainMenu& t, bool keys, bool options) {
        auto& self = static_cast<MainMenuCommands&>(t);
        self.Frame().GetBar(xfMainFrame::FKeysBar)->setVisible(keys);
        self.Frame().GetBar(xfMainFrame::OptionsBar)->setVisible(options);
    };
    // The cast holds because the rows run in a test of MainMenuCommands, with the test object
    // itself passed in.
    const auto self = [](MainMenu& t) -> MainMenuCommands& { return static_cast<MainMenuCommands&>(t); };
    // Builds an arrange function that sets the server's version. It captures just the pointer,
    // which is enough because the rows pass string literals.
    const auto version = [](const wchar_t* text) {
        return [text](MainMenu&) { xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION = text; };
    };
    // The password dialog, left with Cancel.
    const auto reject = [](QWidget* dialog) {
        EXPECT_NE(dynamic_cast<xfChgPwdDlg*>(dialog), nullptr);
        static_cast<QDialog*>(dialog)->reject();
    };

    // A row's values follow the field order of CommandCase, and trailing ones may be left out: {},
    // {}, false means nothing arranged, no dialog, item disabled. The functions capture the
    // helpers above by reference, so the table must not outlive this test body.
    const std::vector<CommandCase> cases = {
        {"format bars, only the options bar shown: both shown", 9026, [&](MainMenu& t) { bars(t, false, true); },
         {}, true, true, {}, {}, {},
         [&](MainMenu& t) {
             // One hidden bar counts as not both shown, so the command brings in the missing bar
             // instead of hiding the visible one.
             EXPECT_TRUE(self(t).Frame().GetBar(xfMainFrame::FKeysBar)->isVisible());
             EXPECT_TRUE(self(t).Frame().GetBar(xfMainFrame::OptionsBar)->isVisible());
         }},
        {"format bars, both shown: none", 9026, [&](MainMenu& t) { bars(t, true, true); }, {}, true, false, {}, {},
         {},
         [&](MainMenu& t) {
             EXPECT_FALSE(self(t).Frame().GetBar(xfMainFrame::FKeysBar)->isVisible());
             EXPECT_FALSE(self(t).Frame().GetBar(xfMainFrame::OptionsBar)->isVisible());
         }},
        {"command prompt: typed lower case, opened and stored upper case", 9047,
         [&](MainMenu& t) { self(t).Env().GetSessionConfig().KVCPRMPT = 1; },
         [](QWidget* d) { TypeAndAccept(d, "call x"); }, true, {}, {}, {L"CALL X"}, {},
         [](MainMenu&) { EXPECT_EQ(xfGetProfileString(L"KESTRAV400", L"LastExecutedCall", L"-"), L"CALL X"); }},
        {"command prompt: empty opens and stores nothing", 9047,
         [&](MainMenu& t) { self(t).Env().GetSessionConfig().KVCPRMPT = 1; },
         [](QWidget* d) { TypeAndAccept(d, ""); }, true, {}, {}, {}, {},
         [](MainMenu&) { EXPECT_EQ(xfGetProfileString(L"KESTRAV400", L"LastExecutedCall", L"-"), L"CALL EARLIER"); }},
        {"command prompt without the prompt flag: disabled", 9047, {}, {}, false},
        {"workbook mode: the setting and the frame flip apart", 9050,
         [&](MainMenu& t) {
             // The setting starts off while the frame starts as a workbook. One choice turns the
             // setting on and the frame off, so neither is copied from the other, and the expected
             // tick agrees with the setting.
             xfWriteProfileBool(L"SezioneUtente", L"WorkBookMode", false);
             self(t).Env().SetWorkBookModeFlag(0);
             xfGetMainMenu(self(t).Frame())->SetWorkbookFrame(true);
         },
         {}, true, true, {}, {}, {},
         [&](MainMenu& t) {
             EXPECT_TRUE(xfGetProfileBool(L"SezioneUtente", L"WorkBookMode", false));
             EXPECT_FALSE(xfGetMainMenu(self(t).Frame())->IsWorkbookFrame());
         }},
        {"maximise sessions: stored and checked", 9085, {}, {}, true, true, {}, {}, {},
         [](MainMenu&) { EXPECT_TRUE(xfGetProfileBool(L"SezioneUtente", L"MaximizeSession", false)); }},
        {"reset layout set: the warning", 9107, {}, {}, true, true, {}, {}, {kMsgResetLayout}},
        {"reset layout cleared: no warning", 9107, [&](MainMenu& t) { self(t).Env().SetResetBarPositions(1); }, {},
         true, false},
        {"password change before 5.0.0.2: the host program", 9117, version(L"4.9"), {}, true, {},
         {L"CALL PGM(KVCHGPWDR)"}},
        {"password change at 5.0.0.2: the dialog", 9117, version(L"5.0.0.2"), reject, true},
        {"password change at 5.1: the dialog", 9117, version(L"5.1"), reject, true},
        {"password change not allowed: disabled", 9117,
         [&](MainMenu& t) { self(t).Env().GetSessionConfig().KVENCPW = 0; }, {}, false},
        {"fast query 'S', values quoted", 9124,
         [&](MainMenu& t) {
             // The mode letter in the call depends on this value: 'S' gives 'S', while 'Y' in the
             // next row gives 'D'. The quote in GR'P has to be doubled inside the quoted
             // parameter, giving 'GR''P', or the parameter would end early.
             self(t).Env().GetSessionConfig().KVDYNQRY = L'S';
             self(t).Env().GetSessionConfig().KVGRPID = L"GR'P";
         },
         {}, true, {}, {L"CALL RFQX05C PARM('S' 'DEMO' 'GR''P' '' '1')"}},
        {"fast query 'Y': mode D", 9124, [&](MainMenu& t) { self(t).Env().GetSessionConfig().KVDYNQRY = L'Y'; }, {},
         true, {}, {L"CALL RFQX05C PARM('D' 'DEMO' 'GRP1' '' '1')"}},
        {"fast query 'N': disabled", 9124, [&](MainMenu& t) { self(t).Env().GetSessionConfig().KVDYNQRY = L'N'; }, {},
         false},
        {"fast query blank: disabled", 9124, {}, {}, false},
        {"help navigator: library and the session's display file", 9123, {}, {}, true, {},
         {L"CALL RHLPNVC PARM('KVDEMO' 'CUSTDSPF')"}},
        {"server software: off by default", 9125, {}, {}, false},
        {"server software when configured", 9125,
         [](MainMenu&) { xfWriteProfileBool(L"KESTRAV400", kSettingServerSoftware, true); }, {}, true, {},
         {L"CALL RGRM02C PARM('')"}},
        {"software information: the configured command", 9122,
         [&](MainMenu& t) { self(t).Env().GetSessionConfig().KVCALLIN = L"CALL INFO"; }, {}, true, {},
         {L"CALL INFO"}},
        {"software information without a command: disabled", 9122, {}, {}, false},
        {"save defaults: the window format, without a focused field", 9135,
         [&](MainMenu& t) {
             // Both formats are set, so the row shows that the window's format is preferred. The
             // loop below expects 9208 there and nothing at the current format.
             self(t).RealJob().SetCurrentFormat(&self(t).current);
             self(t).RealJob().SetWindowFormat(&self(t).window);
             self(t).Env().SetActiveJob(&self(t).RealJob());
         },
         {}, true, {}, {}, {}, {}, {}},
        {"manage defaults: the current format without a window", 9121,
         [&](MainMenu& t) {
             // No window format is set here, so the command has to fall back to the current one,
             // where the loop expects 9209.
             self(t).RealJob().SetCurrentFormat(&self(t).current);
             self(t).Env().SetActiveJob(&self(t).RealJob());
         },
         {}, true},
        {"pending notifications: always disabled", 9219, {}, {}, false},
        {"report editor not configured: disabled", 9220, {}, {}, false},
        {"report editor not installed: its install page", 9220,
         [&](MainMenu& t) { self(t).Env().GetSessionConfig().KVRPTD = L'S'; }, {}, true, {}, {}, {}, {},
         [&](MainMenu& t) {
             // The page is handed to the desktop, and the row's empty lists require that no host
             // command and no session window go with it.
             EXPECT_EQ(self(t).Desktop().files,
                       std::vector<std::wstring>{L"http://srv:4400/Kestrav400/qdrreporteditor/install.htm"});
         }},
        {"workspace without the menu tree: disabled", 9025, {}, {}, false, false},
    };

    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // The message boxes add up over the rows. Counting after Start() leaves out earlier rows
        // and whatever starting the frame has shown.
        const std::size_t shownBefore = boxes.ShownIds().size();
        // Gives the prompt a known preset and the profile a known value, so a row can tell
        // "stored" (CALL X) from "left alone" (CALL EARLIER).
        xfWriteProfileString(L"KESTRAV400", L"LastExecutedCall", L"CALL EARLIER");
        // Made anew for this row and removed from the models at the end of the loop body, so their
        // lists hold this row's messages alone.
        WindowMessages windowHeard(window), currentHeard(current);
        if (c.arrange) {
            c.arrange(*this);
        }
        // Brings the items in line with what was just arranged; before this they still show the
        // state from the start.
        OpenPopups();
        QAction* item = Item(c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->isEnabled(), c.enabled);
        asked.clear();
        // Queued ahead of trigger(), which does not return while a modal dialog is up.
        if (c.answer) {
            Answer(c.answer);
        }
        item->trigger();
        // The tick is set when a popup opens, so the popups open once more before it is compared
        // with the result of the command.
        OpenPopups();
        if (c.checked) {
            EXPECT_TRUE(item->isCheckable());
            EXPECT_EQ(item->isChecked(), *c.checked);
        }
        // Without this check a dialog that never came up would pass unnoticed, because the checks
        // inside its answer would not have run.
        if (c.answer) {
            EXPECT_FALSE(asked.empty());
        }
        EXPECT_EQ(job.started, c.started);
        EXPECT_EQ(opened, c.opened);
        const std::vector<unsigned> ids = boxes.ShownIds();
        // Compares just the ids added since shownBefore: with two boxes counted before and three
        // now, the third alone is compared.
        EXPECT_EQ(std::vector<unsigned>(ids.begin() + static_cast<std::ptrdiff_t>(shownBefore), ids.end()),
                  c.messages);
        if (c.id == 9135) {
            EXPECT_EQ(windowHeard.commands, std::vector<int>{9208});
            EXPECT_TRUE(currentHeard.commands.empty());
        }
        if (c.id == 9121) {
            EXPECT_EQ(currentHeard.commands, std::vector<int>{9209});
        }
        if (c.check) {
            c.check(*this);
        }
        // The next row starts afresh.
        env->SetActiveJob(nullptr);
        // The two models are shared by the rows, so the job lets go of them; otherwise the "manage
        // defaults" row would still find a window format.
        realJob.SetWindowFormat(nullptr);
        realJob.SetCurrentFormat(nullptr);
        job.started.clear();
        opened.clear();
        desktop.files.clear();
        // From here on, item points to nothing that exists; the next row fetches its own from a
        // new frame.
        frame.reset();
        // Blanks the flags a row has set, such as KVCPRMPT or KVDYNQRY. UseDemoApplication must
        // come after this, or the blanking would wipe out whatever it puts into the configuration.
        env->GetSessionConfig() = {};
        env->SetResetBarPositions(0);
        env->SetWorkBookModeFlag(0);
        env->SetMaximizeSessionFlag(0);
        kvtest::UseDemoApplication(*env);
        // Otherwise a version such as 5.1 would carry over from a password row into the rows that
        // follow.
        xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION.clear();
        // Profile values outlive the frame, so those a row may have switched on are switched off
        // by hand.
        xfWriteProfileBool(L"KESTRAV400", kSettingServerSoftware, false);
        xfWriteProfileBool(L"SezioneUtente", L"MaximizeSession", false);
    }
}

TEST_F(MainMenu, TheDisplayFileLoaderGetsThePasswordInItsEnvironmentOnly) {
    Start();
    // Declared before the scoped object, so it is destroyed after it and stays valid for as long
    // as it is installed.
    xfRecordingLauncher launcher;
    xfScopedProcessLauncher scoped(launcher);
    // Without its component nothing starts.
    Item(9073)->trigger();
    EXPECT_TRUE(launcher.Started().empty());

    const fs::path program = install / "JXDSPLDR.exe";
    kvtest::WriteFile(program, "#!/bin/sh\n");
    Item(9073)->trigger();
    const std::vector<xfProcessRequest> started = launcher.Started();
    // One request in total, over both attempts: the first, without the program file, must have
    // added none.
    ASSERT_EQ(started.size(), 1u);
    const std::vector<std::wstring>& argv = started[0].argv;
    // Stops the test here if the count differs, since the checks below index up to argv[7].
    ASSERT_EQ(argv.size(), 8u);
    EXPECT_EQ(argv[1], L"/Hsrv:4400");
    EXPECT_EQ(argv[2], L"/UDEMO");
    EXPECT_EQ(argv[3], L"/AKESTRAV400");
    EXPECT_EQ(argv[5], L"/SN");
    EXPECT_EQ(argv[6], L"/aKVDEMO");
    EXPECT_EQ(argv[7], L"/sDEMO01");
    // Goes through the whole command line, including argv[0] and argv[4], which are not compared
    // by value. Arguments can be seen in process listings, so neither the password nor a /P switch
    // may be among them.
    for (const std::wstring& argument : argv) {
        EXPECT_EQ(argument.find(L"S3cret!"), std::wstring::npos) << QString::fromStdWString(argument).toStdString();
        EXPECT_NE(argument.substr(0, 2), L"/P");
    }
    // The whole list is compared, so the password is the one extra variable handed over.
    EXPECT_EQ(started[0].extraEnv, std::vector<std::wstring>{L"KV_PASSWORD=S3cret!"});
}

TEST_F(MainMenu, TheReportEditorRunsOnlyAnExistingProgramOfTheInstallationRecord) {
    Start();
    env->GetSessionConfig().KVRPTD = L'Y';
    // The timer tick brings the item up to date.
    frame->OnTimer();
    const fs::path folder = scratch.path() / "qdr";
    fs::create_directories(folder);
    // Recorded before the program file exists, so the first choice meets a record that points at
    // nothing.
    xfRegisterProgram(kReportEditorProduct, xfFromPath(folder), L"QDRRPT.exe");
    // Recorded but missing: the install page.
    Item(9220)->trigger();
    // The record stays as it was; the file's appearance alone must turn the second choice into a
    // start.
    kvtest::WriteFile(folder / "QDRRPT.exe", "x");
    xfRecordingLauncher launcher;
    xfScopedProcessLauncher scoped(launcher);
    Item(9220)->trigger();
    // Still one entry after two choices: the page came from the first, and the second did not open
    // it again.
    EXPECT_EQ(desktop.files, std::vector<std::wstring>{L"http://srv:4400/Kestrav400/qdrreporteditor/install.htm"});
    const std::vector<xfProcessRequest> started = launcher.Started();
    ASSERT_EQ(started.size(), 1u);
    // The program path is the sole element, so the editor is started without arguments.
    EXPECT_EQ(started[0].argv.size(), 1u);
    EXPECT_EQ(fs::path(started[0].argv[0]), folder / "QDRRPT.exe");
}

TEST_F(MainMenu, TheStrumentiMenuAsShown) {
    Start();
    // Set after the start on purpose: popup() emits aboutToShow, and the items take up both values
    // then.
    env->GetSessionConfig().KVRPTD = L'Y';
    env->GetSessionConfig().KVDYNQRY = L'S';
    QMenu* tools = xfGetMainMenu(*frame)->GetPopup(QStringLiteral("&Strumenti"));
    ASSERT_NE(tools, nullptr);
    QApplication::setActiveWindow(frame.get());
    tools->popup(frame->mapToGlobal(QPoint(200, 30)));
    QApplication::processEvents();
    ASSERT_TRUE(tools->isVisible());
    EXPECT_FALSE(Item(9219)->isEnabled());
    EXPECT_TRUE(Item(9124)->isEnabled());
    // Taken while the menu is visible, after the events have been processed, so the picture shows
    // the updated items. It is saved for a person to look at; the test just checks that saving
    // worked.
    const QImage shot = tools->grab().toImage();
    const fs::path shots = fs::path(KV_BUILD_DIR) / "screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(shot.save(QString::fromStdString((shots / "mainmenu-strumenti.png").string()), "PNG"));
    tools->hide();
}

} // namespace

namespace {

// The tool bar has no popup whose opening could refresh it, so its buttons depend on the timer.
// OnTimer() is called directly, which spares the test from waiting.
TEST_F(MainMenu, TheTimerTickBringsTheToolBarButtonsUpToDate) {
    Start();
    xfToolBar* tools = xfGetFrameToolBar(*frame);
    ASSERT_NE(tools, nullptr);
    // Button 9026 is checked while both bars are visible. Hiding the options bar further down is
    // enough to uncheck it, though the function keys bar stays.
    frame->GetBar(xfMainFrame::FKeysBar)->show();
    frame->GetBar(xfMainFrame::OptionsBar)->show();
    frame->OnTimer();
    EXPECT_TRUE(tools->GetCommandAction(9026)->isChecked());
    // Without a menu tree the workspace button is off.
    EXPECT_FALSE(tools->GetCommandAction(9025)->isEnabled());
    frame->GetBar(xfMainFrame::OptionsBar)->hide();
    frame->OnTimer();
    EXPECT_FALSE(tools->GetCommandAction(9026)->isChecked());
}

} // namespace
