// The bar button: the markers of function-key and option buttons and their hover stripes, read back from
// a grab; the paging arrows without caption; the main frame's pointer flag while the pointer crosses a row
// of buttons. Dropped commands: a function-key or option button refuses them, a button without service
// flags runs nothing, a services button runs the catalogue's commands of the dropped key as one text of
// the active job (the "*DS" value numbered, the choice offered when two keys came, at most 100 run and
// the wait box telling it only when one more was left out).
#include "../env/kvUIEnvironmentFixture.h"
#include "kvRecordingBar.h"
#include "xfBarButton.h"
#include "xfCommandBarState.h"
#include "xfDropCommandsFile.h"
#include "xfFieldMenu.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfKvCmd.h"
#include "xfPlainText.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <mutex>
#include "kvScreenshot.h"

namespace {

// Counts the pixels of a colour inside an area. A null area stands for the whole image; any other
// must lie within the image, since its pixels are read without a bounds check here. The bottom and
// right of a QRect are inclusive, hence the <= in both loops.
int CountColour(const QImage& image, QRgb colour, QRect area = {}) {
    if (area.isNull()) {
        area = image.rect();
    }
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The mask drops the alpha byte, so a grabbed pixel matches a colour constant whatever
            // alpha either carries.
            count += (image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu) ? 1 : 0;
        }
    }
    return count;
}

// Sends the enter event straight to the button instead of moving the pointer, so the hover look
// does not depend on where the real pointer is. sendEvent returns after delivery: a grab on the
// next line already sees the effect.
void Hover(xfBarButton& button) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(button.mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(&button, &enter);
}

// One kind of marked button: functionKey selects which of the two markers is switched on, the
// other being switched off.
struct Marked {
    const char* name;
    bool functionKey;
    QRgb marker;
    QRgb hover;
};

TEST(xfBarButton, AMarkedButtonShowsItsMarkerAndOnHoverAStripeAtItsLeftEdge) {
    const Marked table[] = {
        {"function key", true, xfBarButton::kFunctionKeyMarker, xfBarButton::kFunctionKeyHover},
        {"option", false, xfBarButton::kOptionMarker, xfBarButton::kOptionHover},
    };
    for (const Marked& row : table) {
        SCOPED_TRACE(row.name);
        xfBarButton button;
        button.SetLightFace(true);
        button.SetFunctionKeyMarker(row.functionKey);
        button.SetOptionMarker(!row.functionKey);
        button.SetCaption(QStringLiteral("F3=Fine"));
        button.resize(90, 20);
        button.show();
        const QImage still = button.grab().toImage();
        // Column 85 of 90 lies far right of the marker and the hover stripe, so this pixel shows
        // the bare face.
        EXPECT_EQ(still.pixel(85, 10) & 0xFFFFFFu, qRgb(240, 240, 240) & 0xFFFFFFu) << "the light face";
        // The marker: 4 pixels wide around the image's left edge (2 + 2), from a pixel above the image
        // (which lies at 2, 2) to its bottom.
        EXPECT_EQ(CountColour(still, row.marker), 4 * 17);
        // The same 68 pixels are counted in the whole image and in columns 0 to 3, rows 1 to 17.
        // The two counts together prove that the marker fills this rectangle and appears nowhere
        // else.
        EXPECT_EQ(CountColour(still, row.marker, QRect(0, 1, 4, 17)), 4 * 17);
        EXPECT_EQ(CountColour(still, row.hover), 0);
        Hover(button);
        const QImage hovered = button.grab().toImage();
        // The stripe covers the left 6 columns from the second row to 3 rows above the bottom.
        EXPECT_EQ(CountColour(hovered, row.hover, QRect(0, 1, 6, 17)), 6 * 17);
        // Columns 6 to 89 over the full height: the stripe must not spill to the right of its 6
        // columns.
        EXPECT_EQ(CountColour(hovered, row.hover, QRect(6, 0, 84, 20)), 0);
    }
}

// For each direction two buttons differ only in their caption; equal grabs prove that the caption
// is not painted.
TEST(xfBarButton, APagingButtonShowsItsArrowAndNoCaption) {
    for (const bool previous : {true, false}) {
        xfBarButton bare;
        xfBarButton captioned;
        for (xfBarButton* button : {&bare, &captioned}) {
            button->SetLightFace(true);
            // Exactly one of the two arrows is on: previous in the first round, next in the
            // second.
            button->SetPageArrow(previous, !previous);
            button->resize(15, 15);
            button->show();
        }
        captioned.SetCaption(QStringLiteral("Avanti"));
        const QImage image = bare.grab().toImage();
        EXPECT_EQ(image, captioned.grab().toImage()) << "no caption on a paging button";
        const QRgb arrow = bare.palette().color(QPalette::Active, QPalette::ButtonText).rgb();
        // The arrow's base lies near the top (next, pointing down) or near the bottom (previous, up).
        const int top = CountColour(image, arrow, QRect(0, 4, 15, 3));
        // The bands are rows 4 to 6 and rows 8 to 10; the middle row 7 belongs to neither. The
        // band nearer the arrow's base holds more arrow pixels than the one nearer its tip.
        const int bottom = CountColour(image, arrow, QRect(0, 8, 15, 3));
        // Tells an arrow that was not painted, or painted in another colour, from one that points
        // the wrong way.
        EXPECT_GT(top + bottom, 0);
        EXPECT_GT(previous ? bottom : top, previous ? top : bottom);
    }
}

TEST(xfBarButton, ThePointerFlagStaysClearedUntilTheLastButtonIsLeft) {
    QWidget row;
    row.resize(300, 40);
    auto* layout = new QHBoxLayout(&row);
    std::vector<xfBarButton*> buttons;
    for (int i = 0; i < 3; ++i) {
        buttons.push_back(new xfBarButton);
        buttons.back()->setFixedSize(60, 24);
        layout->addWidget(buttons.back());
    }
    // The stretch takes the spare width, so the three 60-pixel buttons stay packed at the left and
    // the point (290, 35) used at the end is over the row itself.
    layout->addStretch();
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    // Starts from true, so that the first check proves that entering a button clears the flag.
    xfSetPointerOutsideBars(true);
    for (xfBarButton* button : buttons) {
        QTest::mouseMove(button, QPoint(30, 12));
        // From the second button on, one move both leaves a button and enters its neighbour; the
        // leave must not end up setting the flag again.
        EXPECT_FALSE(xfIsPointerOutsideBars());
    }
    QTest::mouseMove(&row, QPoint(290, 35));
    EXPECT_TRUE(xfIsPointerOutsideBars());
}

// A picture to be looked at: the only check is that the image could be saved.
TEST(xfBarButton, ButtonsOfTheBarsAsTheyLook) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setSpacing(2);
    auto add = [&](const QString& caption) {
        auto* button = new xfBarButton;
        button->SetCaption(caption);
        // Buttons without caption are the paging ones and get the small square face; the rest are
        // 100 x 24.
        button->setFixedSize(caption.isEmpty() ? 15 : 100, caption.isEmpty() ? 15 : 24);
        layout->addWidget(button);
        return button;
    };
    QPixmap icon(16, 16);
    icon.fill(Qt::darkGreen);
    add(QStringLiteral("Visualizza cliente"))->SetIcon(QIcon(icon));
    add(QStringLiteral("Modifica"))->SetServices({false, true, false, false});
    xfBarButton* key = add(QStringLiteral("F3=Fine"));
    key->SetLightFace(true);
    key->SetFunctionKeyMarker(true);
    xfBarButton* option = add(QStringLiteral("2=Modifica"));
    option->SetLightFace(true);
    option->SetOptionMarker(true);
    add(QString())->SetPageArrow(true, false);
    add(QString())->SetPageArrow(false, true);
    row.show();
    // Hovered before the grab, so the picture also shows a function-key button with its stripe.
    Hover(*key);
    EXPECT_TRUE(row.grab().save(kvtest::ScreenshotPath("barbuttons.png")));
}

// ---------------------------------------------------------------------------
// Drops

class RecordingJob final : public xfActiveJob {
public:
    // Records the command together with the label texts of the dialogs visible at this moment. The
    // wait box lives only as long as the step that shows it, so its text has to be read from
    // inside the call; after the drop it would be gone.
    void SubmitStartCommand(const std::wstring& command) override {
        std::wstring shown;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(window) != nullptr && window->isVisible()) {
                for (const QLabel* label : window->findChildren<QLabel*>()) {
                    shown += label->text().toStdWString();
                }
            }
        }
        // Both lists grow together: waitTexts[i] is what was on screen when started[i] was
        // submitted.
        started.push_back(command);
        waitTexts.push_back(shown);
    }
    [[nodiscard]] std::wstring GetDisplayFileName() const override { return {}; }
    [[nodiscard]] std::wstring GetDisplayFileLibrary() const override { return {}; }
    [[nodiscard]] std::wstring GetFunctionKeyText() const override { return {}; }
    [[nodiscard]] xfBaseModel* GetSubfileMessageTarget() override { return nullptr; }

    std::vector<std::wstring> started;
    std::vector<std::wstring> waitTexts;
};

// A button offering the edit service in a shown parent, with a recording job and a main frame
// whose bar records its calls. The job and the frame are registered as plain pointers to members,
// so TearDown has to unregister them before the fixture is destroyed.
class BarDrop : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        // The base comes first: env is used on the next line.
        UIEnvironmentTest::SetUp();
        env->SetActiveJob(&job);
        xfSetMainFrameServices(&frame);
        parent.resize(200, 40);
        button = new xfBarButton(&parent);
        button->setGeometry(0, 0, 100, 24);
        button->SetServices({false, true, false, false});
        parent.show();
    }
    void TearDown() override {
        // A test's chooser may capture locals of its body by reference, and those are gone by now.
        xfSetMenuChooser(nullptr);
        xfSetMainFrameServices(nullptr);
        // The catalogue and the field-services flags outlive the fixture; left filled, they would
        // reach the next test.
        xfGetHostLink().GetCommands().RemoveAll();
        xfResetFieldServicesFlags();
        env->SetActiveJob(nullptr);
        // The base goes last, because env is still needed to unregister the job.
        UIEnvironmentTest::TearDown();
    }
    // A catalogue command of the key with the service flags (delete, edit, print, inquiry).
    static void AddCommand(const wchar_t* key, const wchar_t* caption, int id, std::array<int, 6> services) {
        auto command = std::make_unique<xfKvCmd>();
        command->KVCA = services;
        command->m_commandKey = key;
        command->m_category = L"2";
        command->m_text = caption;
        command->m_menuId = id;
        xfKvCmdMap& map = xfGetHostLink().GetCommands();
        // The command is built before the lock is taken, so the lock covers just the insertion,
        // which hands ownership to the map.
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        map.AddCommand(std::move(command));
    }
    // The drop of a commands document of these (key, command) pairs on the button.
    void Drop(const std::vector<std::pair<std::wstring, std::wstring>>& commands) {
        // Takes the path a real drop takes: the commands are written to a document and the mime
        // data carries the path of that document in UTF-8, not the commands. The result 0 is
        // expected even of drops that run nothing, so callers check the job to see what ran.
        std::vector<xfDropEntry> entries;
        for (const auto& [key, text] : commands) {
            xfDropEntry entry;
            entry.key = key;
            entry.command = text;
            entries.push_back(entry);
        }
        const std::filesystem::path document = xfWriteDropCommands(entries);
        // A failed ASSERT leaves this helper only, not the test that called it.
        ASSERT_FALSE(document.empty());
        QMimeData data;
        data.setData(QString::fromLatin1(kDropCommandsMimeType), QString::fromStdWString(xfFromPath(document)).toUtf8());
        EXPECT_EQ(button->GetDropTarget().OnDrop(data, QPoint(10, 10)), 0);
        std::filesystem::remove(document);
    }
    // Numbers the files from 1, so the file number equals the command's place in the drop: the
    // hundredth is F100.
    static std::vector<std::pair<std::wstring, std::wstring>> Many(const wchar_t* key, int count) {
        std::vector<std::pair<std::wstring, std::wstring>> out;
        for (int i = 1; i <= count; ++i) {
            out.emplace_back(key, L"DLTF FILE(F" + std::to_wstring(i) + L")");
        }
        return out;
    }

    RecordingJob job;
    kvtest::FrameWithBar frame;
    QWidget parent;
    xfBarButton* button = nullptr;
};

TEST_F(BarDrop, OnlyAServicesButtonTakesADrag) {
    EXPECT_EQ(button->GetDropTarget().OnDragOver(QDragMoveEvent(QPoint(5, 5), Qt::CopyAction, nullptr,
                                                                Qt::LeftButton, Qt::NoModifier)),
              Qt::IgnoreAction)
        << "a drag that no drag of this program started";
    xfBarButton key(&parent);
    key.SetFunctionKeyMarker(true);
    xfBarButton option(&parent);
    option.SetOptionMarker(true);
    for (xfBarButton* refused : {&key, &option}) {
        // With all four services on, the refusal can come from the marker alone.
        refused->SetServices({true, true, true, true});
        EXPECT_FALSE(refused->AcceptsDrops());
    }
    EXPECT_TRUE(button->AcceptsDrops());
}

TEST_F(BarDrop, AButtonWithoutServicesRunsNothing) {
    AddCommand(L"CPY", L"Copia", 15001, {0, 1, 0, 0, 0, 0});
    // Takes away the edit service of the fixture; CPY is an edit command and would otherwise
    // qualify.
    button->SetServices({});
    Drop({{L"CPY", L"CALL PGM(CPY)"}});
    EXPECT_TRUE(job.started.empty());
}

TEST_F(BarDrop, ThreeCommandsOfOneKeyRunAsOneTextEachWithItsDataStructureValue) {
    AddCommand(L"OTHER", L"Altro", 15000, {1, 0, 0, 0, 0, 0});
    AddCommand(L"CPY", L"Copia", 15001, {0, 1, 0, 0, 0, 0});
    // Sets up the state of a drag under way, so that the checks after the drop can see it being
    // reset.
    env->SaveCurrentShortcut(L"SCORCIATOIA");
    xfSetFieldServicesFlag(0, 1);
    xfSetFieldServicesFlag(2, 1);
    Drop({{L"CPY", L"CHGVAR *DS PARM('*DS')"}, {L"CPY", L"CHGVAR *DS PARM('*DS')"}, {L"CPY", L"CHGVAR *DS PARM('*DS')"}});
    ASSERT_EQ(job.started.size(), 1u);
    std::wstring expected;
    for (int i = 1; i <= 3; ++i) {
        std::wstring value = L"00300" + std::to_wstring(i) + L"EDT";
        // Each value is 9 characters padded with blanks to 100: the first is 003001EDT and 91
        // blanks, with 003 matching the three commands of the run and 001 the place in it. Only
        // the quoted '*DS' is replaced; the bare *DS before PARM stays.
        value.resize(100, L' ');
        expected += L"<CMD" + std::to_wstring(i) + L">CHGVAR *DS PARM('" + value + L"')</CMD" + std::to_wstring(i) + L">";
    }
    EXPECT_EQ(job.started[0], expected);
    // The run ends the drag's state: the shortcut, the bar and the field-services flags.
    std::wstring shortcut = L"<unread>";
    // The starting text shows that the load really wrote the empty value.
    env->LoadCurrentShortcut(shortcut);
    EXPECT_EQ(shortcut, L"");
    EXPECT_EQ(frame.bar.events, std::vector<std::string>{"clear"});
    for (int flag = 0; flag < kFieldServicesFlags; ++flag) {
        EXPECT_EQ(xfGetFieldServicesFlag(flag), 0);
    }
}

TEST_F(BarDrop, TwoKeysOfferAChoiceAndOnlyTheChosenRunRuns) {
    AddCommand(L"CPY", L"Copia cliente", 15001, {0, 1, 0, 0, 0, 0});
    AddCommand(L"MOV", L"Sposta cliente", 15002, {0, 1, 0, 0, 0, 0});
    AddCommand(L"DLT", L"Elimina", 15003, {1, 0, 0, 0, 0, 0});
    std::vector<std::wstring> offered;
    xfSetMenuChooser([&](QMenu& menu, const QPoint&) {
        // Each action overwrites the choice, so the last one offered wins: Sposta cliente, the
        // command of MOV.
        int chosen = 0;
        for (QAction* action : menu.actions()) {
            offered.push_back(action->text().toStdWString());
            chosen = action->data().toInt();
        }
        menu.adjustSize();
        EXPECT_TRUE(menu.grab().save(kvtest::ScreenshotPath("drop-choice.png")));
        return chosen;
    });
    // DLT is no edit service: the button leaves it out.
    Drop({{L"CPY", L"CPY A"}, {L"CPY", L"CPY B"}, {L"DLT", L"DLT C"}, {L"MOV", L"MOV D"}, {L"MOV", L"MOV E"}});
    // A key is offered once, by its catalogue caption, although two of its commands were dropped.
    EXPECT_EQ(offered, (std::vector<std::wstring>{L"Copia cliente", L"Sposta cliente"}));
    ASSERT_EQ(job.started.size(), 1u);
    // The numbering counts within the chosen key: MOV D was fourth in the drop and becomes CMD1.
    EXPECT_EQ(job.started[0], L"<CMD1>MOV D</CMD1><CMD2>MOV E</CMD2>");
}

TEST_F(BarDrop, AtMostAHundredRunAndTheWaitBoxTellsOnlyOfOnesLeftOut) {
    AddCommand(L"CPY", L"Copia", 15001, {0, 1, 0, 0, 0, 0});
    const std::wstring told = L"Verranno eseguiti solamente i primi 100 comandi selezionati";
    struct Case {
        int dropped;
        bool tells;
    };
    for (const Case& c : {Case{150, true}, Case{100, false}}) {
        SCOPED_TRACE(c.dropped);
        // Both cases share the fixture's job, so the records of the first must not be counted in
        // the second.
        job.started.clear();
        job.waitTexts.clear();
        Drop(Many(L"CPY", c.dropped));
        ASSERT_EQ(job.started.size(), 1u);
        // F100 in place 100 shows that the first hundred are kept in their dropped order; 150
        // leaves out F101 to F150.
        EXPECT_NE(job.started[0].find(L"<CMD100>DLTF FILE(F100)</CMD100>"), std::wstring::npos);
        EXPECT_EQ(job.started[0].find(L"<CMD101>"), std::wstring::npos);
        EXPECT_EQ(job.waitTexts[0].find(told) != std::wstring::npos, c.tells) << job.waitTexts[0];
    }
}

TEST(xfBarButton, TheTextKeepsTheFirstPreTextAndPutsTheLastPostText) {
    auto item = [](const wchar_t* command, const wchar_t* pre, const wchar_t* post) {
        xfBarDropItem out;
        out.command = command;
        out.pre = pre;
        out.post = post;
        return out;
    };
    const std::array<bool, xfBarButton::kServices> edit{false, true, false, false};
    // In both two-item texts the pre and post parts follow the first item: P and Q here, and in
    // the next one no pre part and an empty post part, with X and R of the second item absent.
    EXPECT_EQ(xfBuildBarDropText({item(L"A", L"P", L"Q"), item(L"B", L"", L"R")}, edit),
              L"<PRE>P</PRE><CMD1>A</CMD1><CMD2>B</CMD2><POST>Q</POST>");
    EXPECT_EQ(xfBuildBarDropText({item(L"A", L"", L""), item(L"B", L"X", L"R")}, edit),
              L"<CMD1>A</CMD1><CMD2>B</CMD2><POST></POST>")
        << "without a first pre text nothing is kept for the post part";
    // One bad value empties the whole text, so the harmless A does not run either.
    EXPECT_EQ(xfBuildBarDropText({item(L"A", L"", L""), item(L"B</CMD2><CMD3>X", L"", L"")}, edit), L"")
        << "a value that would add a command runs nothing";
    xfBarDropItem inquiry = item(L"X PARM('*DS')", L"", L"");
    // The item's inquiry flag goes with the fourth service, and the value then ends in INQ where
    // an edit run has EDT.
    inquiry.inquiryService = true;
    std::wstring value = L"001001INQ";
    value.resize(100, L' ');
    EXPECT_EQ(xfBuildBarDropText({inquiry}, {false, false, false, true}), L"<CMD1>X PARM('" + value + L"')</CMD1>");
}

// A caption the button is too narrow for is cut on the face and shown whole as the tip; a caption that fits,
// or a button with a tip of its own, keeps the tip it had.
TEST(xfBarButton, ACutCaptionIsShownWholeAsTheTip) {
    const struct {
        const char* name;
        int width;
        QString ownTip;
        bool cut;
        QString tip;
    } cases[] = {
        // The caption shows as written, whatever it holds: escaped in a tip of the program's own markup.
        {"too narrow", 40, QString(), true, xfPlainTipText(QStringLiteral("F12=Ritorno"))},
        {"wide enough", 200, QString(), false, QString()},
        {"a tip of its own", 40, QStringLiteral("Torna indietro"), true, QStringLiteral("Torna indietro")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xfBarButton button;
        button.SetFunctionKeyMarker(true);
        button.SetCaption(QStringLiteral("F12=Ritorno"));
        button.setToolTip(c.ownTip);
        button.resize(c.width, 20);
        button.show();
        (void)button.grab();
        // Checked after the grab, which makes the button paint itself at its final width.
        EXPECT_EQ(button.IsCaptionCut(), c.cut);
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)));
        // The help event is sent directly, so the test does not wait for the tip delay.
        QApplication::sendEvent(&button, &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip);
        // The tip goes at once, its window with it: the tests after this one meet no window of it.
        QToolTip::hideText();
        // Deferred deletions have to be asked for by type here, since no event loop runs between
        // the tests to carry them out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
