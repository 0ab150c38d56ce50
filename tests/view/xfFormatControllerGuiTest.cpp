// The format controller on an offscreen form without a host: which keys and commands become submits,
// with what validation, AID, status and indicators; the roll keys and the subfile preload; and the bounds
// of the loops that host answers drive.
#include "../host/kvHostEnvironmentFixture.h"
#include "../model/kvFormatTree.h"
#include "kvControllerDoubles.h"
#include "xfAttribute.h"
#include "xfFieldControls.h"
#include "xfJobModel.h"
#include "xfMessageBox.h"
#include "xfSubfileModel.h"
#include "xfSubfileRows.h"
#include "xfText.h"
#include "xfXml.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Lets a quit succeed without a host. ControllerKeys attaches it to the master format in SetUp and
// detaches it again before the job is destroyed.
class NullSession final : public xfFormatSessionLink {
public:
    bool Quit(std::wstring_view, std::wstring_view, std::wstring_view) override { return true; }
};

// What went to the host, as the request builder would have taken it.
struct Sent {
    std::wstring action;
    int keyId = 0;
    int aid = 0;
    int status = 0;
    int statusIndicator = 0;
    int rollUpIndicator = 0;
    std::wstring roll;
};

// Replaces the steps that would need a host. SendRequest records what was to go out,
// LoadDisplayFile and CanLoadDisplayFile answer from loadResult, and SendRoll can pretend that
// records arrived. The rest comes from RecordingController. LoadSubfiles is made public so that
// the preload tests can call it without a key press.
class UnitController : public kvtest::RecordingController {
public:
    using RecordingController::RecordingController;
    using xfFormatController::LoadSubfiles;

    // The snapshot has to be taken before the values are cleared, or the status and the AID would
    // be recorded as 0. The response stays as it was and the result is 0, so a test sees only what
    // the key itself caused.
    int SendRequest(xfFormatModel* format, xfKestrav400Response& /*response*/,
                    std::wstring_view action) override {
        // A reference into the job's own request, so the clearing below also holds for the next
        // key.
        xfFormatRequestValues& values = GetJobModel()->GetRequest().GetFormatValues();
        // The AID is kept on the master format. A format without a parent is taken as the master
        // itself.
        xfFormatModel* master = format->GetParentModel() != nullptr ? format->GetParentModel() : format;
        sent.push_back({std::wstring(action), values.lastKeyId, master->GetAidCode(), values.status,
                        values.statusIndicator, values.rollUpIndicator, values.roll});
        // The status and the AID go once, as the request builder sends them.
        values.status = 0;
        values.statusIndicator = 0;
        master->SetAidCode(0);
        return 0;
    }
    // With a step of 0 or more, a roll only moves lastRecordSent on by that step and reports 1; a
    // step of 0 is thus a roll that succeeds but loads nothing. A negative step leaves the work to
    // the real roll.
    int SendRoll(xfFormatModel& subfile, std::wstring_view action) override {
        if (rollStep < 0) {
            return RecordingController::SendRoll(subfile, action);
        }
        ++rolls;
        subfile.GetSubfilePosition().lastRecordSent += rollStep;
        return 1;
    }

    int LoadDisplayFile(xfKestrav400Response& /*response*/, xfFormatModel& /*format*/,
                        long /*ccsid*/) override {
        ++loads;
        return loadResult;
    }
    // Shares loadResult with LoadDisplayFile. With 0 the controller is told beforehand that the
    // file cannot be loaded, and the tests then expect loads to stay 0.
    bool CanLoadDisplayFile(xfKestrav400Response& /*response*/) override { return loadResult != 0; }

    std::vector<Sent> sent;
    int loads = 0;
    int loadResult = 1;
    int rollStep = -1; // -1: the real roll
    int rolls = 0;
};

using View = kvtest::ControllerView<UnitController>;

// A second form of a format of the screen (a popup form, a tab page) with its own controller and host.
struct SecondForm {
    explicit SecondForm(xfFormatModel& format) {
        view.SetWindow(&window);
        view.SetModel(&format);
        view.CreateController();
        view.Control().SetHost(&host);
    }
    // The format belongs to the tree of the master format and not to this form, so the view lets
    // go of it before the members are destroyed.
    ~SecondForm() { view.SetModel(nullptr); }
    // The view and its controller hold the addresses of this object's window and host; a copy
    // would still point to those of the original.
    SecondForm(const SecondForm&) = delete;
    SecondForm& operator=(const SecondForm&) = delete;

    // Declared before view, so it is destroyed after the view that was given its address.
    QWidget window;
    View view;
    kvtest::RecordingHost host;
};

// Reads the screens from a description file instead of a gateway answer and puts KVENTRY on an
// offscreen window. Tests press keys there and read the controller's sent list, the keys the view
// got back as unhandled, and the counters of the host. The view and the session are members that
// outlive the job, so TearDown separates both from the master format before it destroys the job.
class ControllerKeys : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        xfRegisterFieldControls();
        job = std::make_unique<xfJobModel>();
        kvtest::DisplayFileFixture fixture("../tools/testhost/scenarios/controller/controller-dspf.xml");
        // Subfile records get their own model, as the display-file loader gives them.
        Master().ReadDescription(fixture.Root());
        kvtest::ReadComponents(fixture.Root(), Master(), true);
        Master().SetSession(&session);
        // Has to come after the reading above, because Show looks the format up among those just
        // read.
        Show(L"KVENTRY", {L"KVENTRY"});
        window.resize(800, 600);
        view.SetWindow(&window);
        view.SetModel(&Master());
        view.CreateController();
        Control().SetHost(&host);
        view.OnInitialUpdate();
        window.show();
    }
    void TearDown() override {
        view.DestroyComponents();
        view.SetModel(nullptr);
        Master().SetSession(nullptr);
        job.reset();
        HostEnvironmentTest::TearDown();
    }

    [[nodiscard]] xfFormatModel& Master() const { return *job->GetMasterFormat(); }
    [[nodiscard]] UnitController& Control() const { return view.Control(); }
    [[nodiscard]] xfFormatModel& Format(const wchar_t* name) const { return *Master().FindFormat(name); }
    // The screen the last answer named.
    void Show(const std::wstring& master, const std::vector<std::wstring>& active) {
        Master().GetHeader().displayFileName = L"CUSTDSPF";
        Master().GetHeader().masterFormatName = master;
        Master().GetActiveFormats() = active;
        Master().SetMasterFormat(Master().FindFormat(master));
    }
    [[nodiscard]] QWidget* FieldWidget(const std::wstring& name) const {
        return kvtest::FieldWidgetOf(view, name);
    }
    // On in the format, and marked for the request.
    [[nodiscard]] bool IndicatorOn(const wchar_t* format, int n) const {
        // Indicators count from 1 and the characters of the marked string from 0, so indicator 25
        // is marked[24]. The length is compared before the character is read because the string
        // may be shorter than n.
        const std::wstring& marked = Master().GetMarkedIndicators();
        return Format(format).GetIndicators().IsOn(n) && static_cast<int>(marked.size()) >= n &&
               marked[n - 1] == L'1';
    }

    std::unique_ptr<xfJobModel> job;
    NullSession session;
    kvtest::RecordingHost host;
    QWidget window;
    View view;
};

TEST_F(ControllerKeys, FunctionKeysFindTheirEntryWithTheShiftState) {
    struct Case {
        const char* name;
        std::function<void()> press;
        int sentAid; // 0: nothing sent
        std::pair<int, int> unhandled;
    };
    // F13 can arrive as Shift+F1, as the key F13 itself or as command 9013; all three end at key
    // id 5112 with AID B1. The entry holds only with Shift, so plain F1 has the same id 5112 but
    // goes back to the view. F2 has an entry too, but a disabled one.
    const Case cases[] = {
        {"Shift+F1", [this] { QTest::keyClick(&window, Qt::Key_F1, Qt::ShiftModifier); }, 0xB1, {}},
        {"F13", [this] { QTest::keyClick(&window, Qt::Key_F13); }, 0xB1, {}},
        {"command 9013", [this] { Control().OnCommand(9013); }, 0xB1, {}},
        {"F1 without Shift", [this] { QTest::keyClick(&window, Qt::Key_F1); }, 0, {5112, 0}},
        {"F2 shown as *DIS", [this] { QTest::keyClick(&window, Qt::Key_F2); }, 0, {5113, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Control().sent.clear();
        view.unhandled.clear();
        c.press();
        if (c.sentAid != 0) {
            ASSERT_EQ(Control().sent.size(), 1u);
            EXPECT_EQ(Control().sent[0].action, L"PROCEED");
            EXPECT_EQ(Control().sent[0].keyId, 5112);
            EXPECT_EQ(Control().sent[0].aid, c.sentAid);
            EXPECT_EQ(Control().sent[0].status, 2) << "a function key marks its status";
            EXPECT_TRUE(view.unhandled.empty());
        } else {
            EXPECT_TRUE(Control().sent.empty());
            ASSERT_EQ(view.unhandled.size(), 1u);
            EXPECT_EQ(view.unhandled[0], c.unhandled);
        }
    }
}

TEST_F(ControllerKeys, KeysWithFlagsSkipValidationButEnterAlwaysValidates) {
    // Gives F4 an entry of its own (5111 + 4 = 5115), which the rows below use as the key that
    // skips validation.
    Format(L"KVENTRY")
        .AddAttribute(std::make_unique<xfAttribute>(5115, L"NYNNNT();R(CF;Senza dati);E(SUBMIT)"));
    struct Case {
        Qt::Key key;
        bool refuse;
        int validations;
        int saves;
        std::size_t sent;
    };
    // The two rows with refuse set tell the paths apart. F4 does not ask the view, so the refusal
    // cannot stop it and it saves and sends as before. Enter asks once, is refused, and neither
    // saves nor sends.
    const Case cases[] = {
        {Qt::Key_Return, false, 1, 1, 1},
        {Qt::Key_F5, false, 1, 1, 1},
        {Qt::Key_F4, false, 0, 1, 1}, // no-data key: no validation, the data still exchanged
        {Qt::Key_F4, true, 0, 1, 1},
        {Qt::Key_Return, true, 1, 0, 0}, // refused: nothing exchanged, nothing sent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " refuse " << c.refuse);
        view.validations = view.saves = 0;
        view.refuseValidation = c.refuse;
        Control().sent.clear();
        QTest::keyClick(&window, c.key);
        EXPECT_EQ(view.validations, c.validations);
        EXPECT_EQ(view.saves, c.saves);
        EXPECT_EQ(Control().sent.size(), c.sent);
    }
}

TEST_F(ControllerKeys, AKeyLabelWithAnEqualsSignIsSentWhileIndicatorAssignmentsMustSetOne) {
    struct Case {
        Qt::Key key; // with Shift: F14 to F16
        const wchar_t* entry;
        bool sent;
        int commandKeyOn; // 0: none
    };
    // An equals sign alone does not make an assignment: F14=Esci is a label, and the key is sent
    // without turning anything on. K15=1 turns on command key 15 and is sent. K30=1 has the same
    // form but sets no indicator, so its key is not sent.
    const Case cases[] = {
        {Qt::Key_F2, L"YNNNNT();R(CA;F14=Esci);E(SUBMIT)", true, 0},
        {Qt::Key_F3, L"YNNNNT();R(CA;K15=1);E(SUBMIT)", true, 15},
        {Qt::Key_F4, L"YNNNNT();R(CA;K30=1);E(SUBMIT)", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key);
        // The id follows from the distance to F1: F2 gives 5111 + 1 + 1 = 5113. The Shift state is
        // not part of the id, so Shift+F2 is looked up under 5113 as well.
        Format(L"KVENTRY").AddAttribute(std::make_unique<xfAttribute>(5111 + c.key - Qt::Key_F1 + 1, c.entry));
        Control().sent.clear();
        QTest::keyClick(&window, c.key, Qt::ShiftModifier);
        EXPECT_EQ(Control().sent.size(), c.sent ? 1u : 0u);
        if (c.commandKeyOn != 0) {
            EXPECT_TRUE(Format(L"KVENTRY").IsIndicator24On(c.commandKeyOn));
        }
    }
}

TEST_F(ControllerKeys, ReleasesOfF1AndF10AndEscapeAreSwallowed) {
    struct Case {
        QEvent::Type type;
        Qt::Key key;
        int consumed;
    };
    const Case cases[] = {
        {QEvent::KeyRelease, Qt::Key_F1, 1}, {QEvent::KeyRelease, Qt::Key_F10, 1},
        {QEvent::KeyRelease, Qt::Key_F2, 0}, {QEvent::KeyPress, Qt::Key_Escape, 1},
        {QEvent::KeyPress, Qt::Key_A, 0},
    };
    for (const Case& c : cases) {
        // The event goes straight to the controller and not through the window, because the return
        // value is what is tested: 1 for a swallowed event, 0 for one that is passed on.
        QKeyEvent event(c.type, c.key, Qt::NoModifier);
        EXPECT_EQ(Control().RouteViewMessage(&event, nullptr), c.consumed) << c.key;
    }
    EXPECT_TRUE(Control().sent.empty());
}

TEST_F(ControllerKeys, AutomaticEnterDelay999GivesExactlyOneMoreEnter) {
    Master().AddAttribute(std::make_unique<xfAttribute>(kKeyword605, L"T();R(999);E()"));
    QTest::keyClick(&window, Qt::Key_Return);
    // One request for the pressed Enter and one for the automatic one. After that the keyword's
    // value is 0, so the next press adds only itself: 2 + 1 = 3.
    EXPECT_EQ(Control().sent.size(), 2u);
    EXPECT_EQ(Master().GetKeyword605Value(), 0);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(Control().sent.size(), 3u);
}

TEST_F(ControllerKeys, QueryFormatsHandTheirKeysToTheEnclosingController) {
    xfXmlDocument doc(xfXmlParseMemory(R"(<FORMAT XFSTYP="0" XFFMTN="DSF_Q" XFTYPE="1" XFPOSX="1" XFPOSY="10"
        XFSIZX="20" XFSIZY="2"/>)"));
    auto query = std::make_unique<xfFormatModel>();
    query->ReadDescription(xmlDocGetRootElement(doc.get()));
    // Taken before the move, because query is null afterwards while the model itself lives on in
    // the master's tree.
    xfFormatModel& added = *query;
    ASSERT_TRUE(Master().AddFormatModel(std::move(query)));
    SecondForm inner(added);
    // The way out of the inner form: through it the key reaches the outer controller, whose screen
    // holds the entry for Shift+F1.
    inner.host.enclosing = &view;
    QTest::keyClick(&inner.window, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(inner.view.Control().sent.empty());
    ASSERT_EQ(Control().sent.size(), 1u);
    EXPECT_EQ(Control().sent[0].aid, 0xB1);
}

TEST_F(ControllerKeys, TabMovesOutOfADocumentFieldWhileEnterStaysThere) {
    QWidget* note = FieldWidget(L"WLOB_NOTE");
    ASSERT_NE(note, nullptr);
    QApplication::setActiveWindow(&window);
    note->setFocus();
    // The job has a cursor field of its own besides the Qt focus, so the test sets both. The
    // ASSERT below makes sure that the lookup finds a field before Enter is tried.
    Master().SetJobCursorName(*Format(L"KVENTRY").FindField(L"WLOB_NOTE", false));
    ASSERT_NE(Master().FindJobCursorField(), nullptr);
    QTest::keyClick(note, Qt::Key_Return);
    EXPECT_TRUE(Control().sent.empty()) << "Enter belongs to the field";
    QTest::keyClick(note, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), note);
    EXPECT_TRUE(Control().sent.empty());
}

TEST_F(ControllerKeys, AltQWithoutSavedDefaultsStillFocusesTheFirstInputField) {
    QApplication::setActiveWindow(&window);
    QWidget* name = FieldWidget(L"CUSTNAME");
    ASSERT_NE(name, nullptr);
    // Starting on CUSTNAME makes the later check count: the focus can be on CUSTNO only because
    // Alt+Q moved it there.
    name->setFocus();
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(Control().RouteViewMessage(&event, nullptr), 1);
    EXPECT_EQ(host.defaultsApplied, 1);
    EXPECT_EQ(QApplication::focusWidget(), FieldWidget(L"CUSTNO"));
    EXPECT_TRUE(Control().sent.empty());
}

// ---------------------------------------------------------------------------
// Rolls

class ControllerRolls : public ControllerKeys {
protected:
    // Puts the list screen over the base setup, with KVLISTCTL as the master format, KVLIST as the
    // subfile and a fake grid. Record 4 is both the last one sent and the last one there is, so
    // the subfile counts as fully loaded and a page down at its end has no more records to fetch.
    void SetUp() override {
        ControllerKeys::SetUp();
        Show(L"KVLISTCTL", {L"KVLISTCTL", L"KVLIST"});
        Control().grid = &grid;
        Control().gridModel = &Format(L"KVLIST");
        xfSubfilePosition& position = Format(L"KVLIST").GetSubfilePosition();
        position.lastRecordSent = 4;
        position.lastRecord = 4;
    }
    kvtest::FakeSubfileGrid grid;
};

TEST_F(ControllerRolls, PageDownOnAFullyLoadedSubfileSendsRollNextOnlyWithARollUpIndicator) {
    QTest::keyClick(&window, Qt::Key_PageDown);
    EXPECT_TRUE(Control().sent.empty()) << "no ROLLUP indicator, nothing to ask";

    // The indicator is taken from the control format KVLISTCTL, while the request names the
    // subfile KVLIST as the one to roll.
    Format(L"KVLISTCTL").AddAttribute(std::make_unique<xfAttribute>(kKeyIdRollUp, L"T();R(25);E()"));
    QTest::keyClick(&window, Qt::Key_PageDown);
    ASSERT_EQ(Control().sent.size(), 1u);
    EXPECT_EQ(Control().sent[0].action, L"ROLLNEXT");
    EXPECT_EQ(Control().sent[0].rollUpIndicator, 25);
    EXPECT_EQ(Control().sent[0].roll, L"KVLIST");
    EXPECT_EQ(Control().sent[0].aid, 0xF5);
    EXPECT_TRUE(IndicatorOn(L"KVLISTCTL", 25));
    EXPECT_TRUE(job->GetRequest().GetFormatValues().roll.empty()) << "the roll name goes once";
}

TEST_F(ControllerRolls, PageUpNeverSendsRollPrevButProceedWithTheRollDownIndicator) {
    Format(L"KVLISTCTL").AddAttribute(std::make_unique<xfAttribute>(kKeyIdRollDown, L"T();R(I26);E()"));
    // A top of 2 still counts as the first page, so Page Up has to turn to the host. The top of 10
    // further down does not.
    grid.top = 2;
    QTest::keyClick(&window, Qt::Key_PageUp);
    ASSERT_EQ(Control().sent.size(), 1u);
    EXPECT_EQ(Control().sent[0].action, L"PROCEED");
    EXPECT_TRUE(IndicatorOn(L"KVLISTCTL", 26));
    // After the host's answer the cursor goes where it asks.
    EXPECT_EQ(grid.cursorPlacements, std::vector<int>{0});

    Control().sent.clear();
    grid.top = 10; // not the first page: the grid scrolls by itself
    QTest::keyClick(&window, Qt::Key_PageUp);
    EXPECT_TRUE(Control().sent.empty());
    // The top moves back by lastVisible - 10 - 1 rows. If lastVisible were 14, it would go from 10
    // to 20 - 14 + 1 = 7, a step of 3.
    EXPECT_EQ(grid.top, 2 * 10 - grid.lastVisible + 1);
    // A page moved within the loaded records: the first input cell in view.
    EXPECT_EQ(grid.cursorPlacements, (std::vector<int>{0, 1}));
}

TEST_F(ControllerRolls, RollKeywordSendsItsStatusAndIndicator) {
    // The value joins the status 01122 and the indicator I25. The status reaches the request as
    // the number 1122, without its leading zero. The keyword sits on the subfile KVLIST, so the
    // indicator goes on there, and the action is PROCEED instead of ROLLNEXT.
    Format(L"KVLIST").AddAttribute(std::make_unique<xfAttribute>(kKeywordRollKeys, L"T();R(01122I25);E()"));
    QTest::keyClick(&window, Qt::Key_PageDown);
    ASSERT_EQ(Control().sent.size(), 1u);
    EXPECT_EQ(Control().sent[0].action, L"PROCEED");
    EXPECT_EQ(Control().sent[0].status, 1122);
    EXPECT_EQ(Control().sent[0].statusIndicator, 25);
    EXPECT_TRUE(IndicatorOn(L"KVLIST", 25));
}

TEST(RollKeyword, CodesAndIndicatorsAreReadFromTheValue) {
    struct Case {
        const wchar_t* value;
        const wchar_t* code;
        bool found;
        int indicator;
    };
    // An indicator needs both digits: I2 gives 0 although the code is found, and a code that is
    // not found gives 0 whatever follows. The code need not stand first: 0112301122I31 starts with
    // 01123, the match comes five characters later, and I31 directly behind it is read as 31.
    const Case cases[] = {
        {L"01122I25", L"01122", true, 25},      {L"01122", L"01122", true, 0},
        {L"01123I07", L"01122", false, 0},      {L"01122I2", L"01122", true, 0},
        {L"0112301122I31", L"01122", true, 31},
    };
    for (const Case& c : cases) {
        const xfRollKeyword roll = xfParseRollKeyword(c.value, c.code);
        EXPECT_EQ(roll.found, c.found) << xfToUtf8(c.value);
        EXPECT_EQ(roll.indicator, c.indicator) << xfToUtf8(c.value);
    }
}

TEST_F(ControllerRolls, PreloadRollsUpToItsLimitAndStopsWhenARollLoadsNothing) {
    xfFormatModel& list = Format(L"KVLIST");
    list.AddAttribute(std::make_unique<xfAttribute>(kKeywordPreloadLimit, L"T();R(50);E()"));
    struct Case {
        int lastRecord;
        int step;
        int rolls;
        int loaded;
    };
    const Case cases[] = {
        {200, 12, 4, 60}, // 12, 24, 36, 48: below 50
        {30, 12, 2, 36},  // the host holds only 30
        {200, 0, 1, 12},  // a roll that loads nothing ends the preload
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastRecord);
        // Every row starts with 12 records loaded. In the second row 12 and 24 are below 30, so
        // two rolls follow. They end at 36, past the last record, because the pretended roll adds
        // its full step without looking at lastRecord.
        list.GetSubfilePosition().lastRecordSent = 12;
        list.GetSubfilePosition().lastRecord = c.lastRecord;
        Control().rollStep = c.step;
        Control().rolls = 0;
        xfKestrav400Response response;
        // This name is all the response holds, and it tells LoadSubfiles which subfile to fill.
        response.AddFormatName(L"KVLIST");
        Control().LoadSubfiles(response);
        EXPECT_EQ(Control().rolls, c.rolls);
        EXPECT_EQ(list.GetSubfilePosition().lastRecordSent, c.loaded);
    }
}

TEST_F(ControllerRolls, FullLoadOfAGroupedSubfileStopsAtItsCeiling) {
    // The cast to a reference throws if KVLIST was read as a plain format, so the test fails here
    // and does not go on with the wrong type.
    auto& list = dynamic_cast<xfSubfileModel&>(Format(L"KVLIST"));
    list.AddAttribute(std::make_unique<xfAttribute>(kKeywordGroupFields, L"T();R(CITY;);E()"));
    ASSERT_GT(list.GetGroupFieldCount(), 0);
    list.GetAllRows().SetGroupingMode(0);
    list.GetSubfilePosition().lastRecordSent = 1;
    list.GetSubfilePosition().lastRecord = 2000000000;
    // One record per roll would need almost 2000000000 rolls to reach lastRecord, and each roll
    // does load something, so neither of the usual ends is reached. Only the ceiling can stop the
    // loop, after exactly kMaxSubfileRolls rolls.
    Control().rollStep = 1;
    xfKestrav400Response response;
    response.AddFormatName(L"KVLIST");
    Control().LoadSubfiles(response);
    EXPECT_EQ(Control().rolls, kMaxSubfileRolls);
}

// ---------------------------------------------------------------------------
// Answers handed between handlers

TEST_F(ControllerKeys, WindowRecordFoundByOneHandlerAndNotTheNextEndsWithTheScreenAsItWas) {
    // A popup of KVDETWIN that believes the host shows KVENTRY: its own lookup misses the record, the
    // window lookup of the display file finds it open further down, and that hands the answer back.
    xfFormatModel& popupFormat = Format(L"KVDETWIN");
    ASSERT_EQ(popupFormat.GetRecordType(), kRecordTypeWindow);
    popupFormat.GetHeader().displayFileName = L"CUSTDSPF";
    popupFormat.GetHeader().masterFormatName = L"KVENTRY";
    // Makes KVENTRY count as open, which is what lets the window lookup find a record that the
    // popup's own lookup misses.
    Format(L"KVENTRY").SetCreated(1);
    SecondForm popup(popupFormat);
    // Gives the popup the main controller as the one to hand the answer on to.
    popup.host.owner = &Control();
    xfKestrav400Response response;
    ASSERT_GT(response.LoadBuffer(R"(<?xml version="1.0" encoding="UTF-8"?>
<KVDOC><KVHEAD><ACTION>PROCEED</ACTION><DSPFNAME>CUSTDSPF</DSPFNAME><KVDSPFLIB>KVDEMO</KVDSPFLIB>
<MSTFMTN>KVENTRY</MSTFMTN><FMTISWIN>Y</FMTISWIN></KVHEAD><KVFMTS/></KVDOC>)"),
              0);
    // That the call returns at all is part of the test: two handlers that kept passing the answer
    // to each other would not get here. The 0 and the unchanged popup counters show that neither
    // of them acted on it.
    EXPECT_EQ(popup.view.Control().DoActionProceed(response), 0);
    EXPECT_TRUE(popup.host.popups.empty());
    EXPECT_EQ(popup.host.popupsClosed, 0);
    EXPECT_EQ(Master().GetActiveFormats(), std::vector<std::wstring>{L"KVENTRY"}) << "nothing was applied";
}

TEST_F(ControllerKeys, NewFullScreenFormatLoadsItsDisplayFileOnlyWhenItsNameOrDateChanged) {
    // The answers differ only in file name and date. The time is fixed at 093000, so the date
    // alone decides which one is newer.
    const auto answer = [](const char* file, const char* date) {
        return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<KVDOC><KVHEAD><ACTION>NEWFORMAT</ACTION><DSPFNAME>)") +
               file + "</DSPFNAME><KVDSPFLIB>KVDEMO</KVDSPFLIB><DSPFDATE>" + date +
               R"(</DSPFDATE><DSPFTIME>093000</DSPFTIME>
<MSTFMTN>KVENTRY</MSTFMTN><FMTISWIN>N</FMTISWIN></KVHEAD><KVFMTS/></KVDOC>)";
    };
    // The display file on the screen was loaded from an answer dated 15 January.
    xfKestrav400Response loaded;
    ASSERT_GT(loaded.LoadBuffer(answer("CUSTDSPF", "240115")), 0);
    // Makes sure that a time was read from the answer; the rows below compare against it.
    ASSERT_GT(loaded.GetDisplayFileTime(), 0);
    struct Case {
        const char* name;
        const char* file;
        const char* date;
        int loadResult;
        std::vector<unsigned> texts;
        std::vector<unsigned> boxes;
        int loads;
    };
    // A newer date and another file name both lead to one load but show different texts, 57431 and
    // 57366. In the last row the check before loading already says no, so box 57395 appears with
    // neither a loading text nor a load.
    const Case cases[] = {
        {"same file and date", "CUSTDSPF", "240115", 1, {}, {}, 0},
        {"newer date", "CUSTDSPF", "240301", 1, {57431}, {}, 1},
        {"other file", "OTHERF", "240115", 1, {57366}, {}, 1},
        {"other file that does not load", "NOSUCHF", "240115", 0, {}, {57395}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row has to start from the same loaded file, because the answer of the row before
        // may have left another name and time behind.
        Master().GetHeader().displayFileName = L"CUSTDSPF";
        Control().SetLoadedDisplayFileTime(loaded.GetDisplayFileTime());
        Control().loadingTexts.clear();
        Control().loads = 0;
        Control().loadResult = c.loadResult;
        xfScriptedMessageBox boxes;
        xfScopedMessageBox scoped(boxes);
        xfKestrav400Response response;
        ASSERT_GT(response.LoadBuffer(answer(c.file, c.date)), 0);
        Control().ProcessResponse(response);
        EXPECT_EQ(Control().loadingTexts, c.texts);
        EXPECT_EQ(boxes.ShownIds(), c.boxes);
        EXPECT_EQ(Control().loads, c.loads);
    }
}

TEST_F(ControllerKeys, QuitInAPopupClosesTheWholeSessionView) {
    SecondForm popup(Format(L"KVDETWIN"));
    // The owner leads from the popup to the main controller. QUIT is passed along it, so the main
    // form's host counts the close and the popup's own host counts none.
    popup.host.owner = &Control();
    xfKestrav400Response response;
    ASSERT_GT(response.LoadBuffer(R"(<?xml version="1.0" encoding="UTF-8"?>
<KVDOC><KVHEAD><ACTION>QUIT</ACTION></KVHEAD></KVDOC>)"),
              0);
    popup.view.Control().ProcessResponse(response);
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(popup.host.closed, 0);
}

} // namespace
