// The field services: the context menus as the entries they offer, the put rules' search values, the
// properties box, copy and paste through the clipboard, and the put entries chosen from a real edit's
// menu with the right button.
#include "kvEditScreen.h"
#include "kvRegisteredControls.h"
#include "kvTestSupport.h"
#include "xfAttribute.h"
#include "xfEditControl.h"
#include "xfFieldMenu.h"
#include "xfFieldServices.h"
#include "xfFormatViewport.h"
#include "xfMessageBox.h"
#include "xfMessages.h"
#include "xfPropertiesDlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace {

// The services are left at their defaults, which are on, so the commands and links entries appear.
// 9049 needs mailAvailable besides linkIsObject: without a mail program the object link gives only
// 9046.
xfFieldMenuState AllOn() {
    xfFieldMenuState state;
    state.hasHelpTopic = true;
    state.helpTopicCaption = L"Guida/Clienti";
    state.hasCommands = true;
    state.hasLinks = true;
    state.linkIsObject = true;
    state.mailAvailable = true;
    return state;
}

xfFieldMenuState NothingOn() {
    xfFieldMenuState state;
    state.commandsService = false;
    state.linksService = false;
    return state;
}

TEST(xfFieldServices, TheMenusOfferTheirEntriesInOrder) {
    struct Case {
        const char* what;
        bool edit;
        xfFieldMenuState state;
        const wchar_t* ids;
    };
    // Keeps hasHelpTopic, hasCommands and hasLinks from AllOn; with both services off none of the
    // three is offered, and 9207 is left alone without a separator.
    xfFieldMenuState hidden = AllOn();
    hidden.commandsService = false;
    hidden.linksService = false;
    hidden.linkIsObject = false;
    hidden.propertiesHidden = true;
    hidden.copyHidden = true;
    xfFieldMenuState noMail = NothingOn();
    noMail.linkIsObject = true;
    xfFieldMenuState numeric = AllOn();
    numeric.numeric = true;
    // Length 8 brings the calendar entry 9039; the amount of length 9 below gets only 9040.
    numeric.length = 8;
    numeric.putRule = L"*put:?";
    xfFieldMenuState disabled = numeric;
    // Disabling takes away 9202, 9039, 9040 and 9043 and leaves the rest of the numeric edit's
    // menu as it is.
    disabled.enabled = false;
    xfFieldMenuState amount = NothingOn();
    amount.numeric = true;
    amount.length = 9;
    xfFieldMenuState plainEdit = NothingOn();
    xfFieldMenuState commandsOnly = NothingOn();
    commandsOnly.commandsService = true;
    commandsOnly.hasCommands = true;
    xfFieldMenuState noneApplies = commandsOnly;
    noneApplies.commandsApply = false;
    // A dash in the expected text is a separator, which the first group earns only when it has an
    // entry: the plain edit starts straight at 9041. The edit menu has no 9046 or 9049 even though
    // the numeric state, made from AllOn, has an object link and a mail program.
    const Case cases[] = {
        {"all on with a file link", false, AllOn(),
         L"9206, 9200, 9201, 9046, 9049, \u2014, 9041, 9207, \u2014, 9042"},
        {"properties and copy hidden, no services", false, hidden, L"9207"},
        {"a link without a mail program", false, noMail, L"9046, \u2014, 9041, 9207, \u2014, 9042"},
        {"nothing on", false, NothingOn(), L"9041, 9207, \u2014, 9042"},
        {"numeric edit of length 8", true, numeric,
         L"9202, 9039, 9040, 9206, 9200, 9201, \u2014, 9041, 9207, \u2014, 9042, 9043"},
        {"the same edit disabled", true, disabled, L"9206, 9200, 9201, \u2014, 9041, 9207, \u2014, 9042"},
        {"an amount has no calendar", true, amount, L"9040, \u2014, 9041, 9207, \u2014, 9042, 9043"},
        {"a plain edit", true, plainEdit, L"9041, 9207, \u2014, 9042, 9043"},
        {"commands alone earn the separator", true, commandsOnly,
         L"9200, \u2014, 9041, 9207, \u2014, 9042, 9043"},
        {"commands of which none applies now: Comandi greyed", true, noneApplies,
         L"Comandi, \u2014, 9041, 9207, \u2014, 9042, 9043"},
    };
    for (const Case& c : cases) {
        xfMenuItems menu;
        if (c.edit) {
            xfBuildEditFieldMenu(c.state, menu);
        } else {
            xfBuildBaseFieldMenu(c.state, menu);
        }
        EXPECT_EQ(menu.DescribeIds(), c.ids) << c.what;
    }
    xfMenuItems menu;
    xfBuildBaseFieldMenu(AllOn(), menu);
    // The ids do not show captions, so the help topic, first in the menu, is checked here: of
    // Guida/Clienti only the last part is shown.
    EXPECT_EQ(menu.GetChildren().front()->GetText(), L"Clienti");
    EXPECT_EQ(menu.GetChildren().front()->GetIcon(), L"#Minf");
}

TEST(xfFieldServices, PutRulesOfferTheirSearchValues) {
    struct Case {
        const char* what;
        const wchar_t* rule;
        const wchar_t* shown;
        int inputLength;
        const wchar_t* title;
        const wchar_t* texts;
    };
    // The expected text is the title with the entries in braces: the rule's value alone, then
    // before the text, after it, and around it, as far as the rule allows. Each result has to fit
    // the field: with length 10, ABCDEFGHIJ is cut to 9 characters for % on one side and to 8 for
    // both. Trailing blanks go before the value is added, so "ABC  " gives ABC%. Without a t: part
    // the title passed in is used, then Ricerca.
    const Case cases[] = {
        {"left and right", L"*putLR:% t:Cerca", L"ABC", 10, L"", L"Cerca{%, %ABC, ABC%}"},
        {"upper-case prefix, title found in any case", L"*PUTL:* T:Trova", L"AB", 10, L"", L"Trova{*, *AB}"},
        {"right", L"*putR:% t:Cerca", L"ABC  ", 10, L"", L"Cerca{%, ABC%}"},
        {"around cuts the text to the length less two", L"*putL_R:% t:X", L"ABCDEFGHIJ", 10, L"",
         L"X{%, %ABCDEFGHI, ABCDEFGHI%, %ABCDEFGH%}"},
        {"put gives one entry", L"*put:? t:Cerca", L"ABC", 10, L"", L"Cerca"},
        {"an empty field gives one entry", L"*putLR:%", L"", 10, L"Cliente", L"Cliente"},
        {"no title falls back to Ricerca", L"*putL:%", L"", 10, L"", L"Ricerca"},
    };
    for (const Case& c : cases) {
        xfMenuItems menu;
        xfBuildPutMenu(menu, c.rule, c.shown, c.inputLength, c.title);
        EXPECT_EQ(menu.DescribeTexts(), c.texts) << c.what;
    }

    struct Parse {
        const wchar_t* rule;
        const wchar_t* value;
        const wchar_t* key;
        int pressed; // 0 Enter, n for Fn, -1 nothing
    };
    // A rule without a value falls back to ?, and one without an a: part leaves the key empty,
    // which presses Enter. The star before a key's name is dropped, so a:*F4 gives F4 and 4; a
    // name that is no key, such as X, is kept but gives -1.
    const Parse parses[] = {
        {L"*put:?", L"?", L"", 0},
        {L"*put: t:Cerca", L"?", L"", 0},
        {L"*putLR:% t:Cerca a:*F4", L"%", L"F4", 4},
        {L"*PUTL_R:%% a:*ENTER", L"%%", L"ENTER", 0},
        {L"*putR:= a:*X", L"=", L"X", -1},
    };
    for (const Parse& p : parses) {
        const xfPutRule rule = xfParsePutRule(p.rule);
        EXPECT_EQ(rule.value, p.value) << std::string(p.rule, p.rule + std::wcslen(p.rule));
        EXPECT_EQ(rule.key, p.key);
        EXPECT_EQ(xfPutKeyNumber(rule.key), p.pressed);
    }

    const auto catalogue = [](std::wstring_view key) {
        return key == L"CERCACLI" ? std::wstring(L"*putL:% t:Cliente") : std::wstring();
    };
    // The slashes and blanks around the keyword are stripped first. What is left is returned as it
    // is when it is a rule, replaced by the catalogue's text when it names one, and returned
    // unchanged when the catalogue has nothing, as with NONE.
    EXPECT_EQ(xfGetPutKeyword(L" / *put:? / ", catalogue), L"*put:?");
    EXPECT_EQ(xfGetPutKeyword(L"/CERCACLI/", catalogue), L"*putL:% t:Cliente");
    EXPECT_EQ(xfGetPutKeyword(L"NONE", catalogue), L"NONE");
}

TEST(xfFieldServices, AnEmptyTreeGivesOneGrayedEntry) {
    QMenu menu;
    xfFillPopupMenu(xfMenuItems(), menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().front()->text(), QStringLiteral("Comandi non disponibili"));
    EXPECT_FALSE(menu.actions().front()->isEnabled());
}

// The edit screen with its controls made by the factory and the format's controller watching them: a
// right press on a control opens the real menu path up to the chooser.
struct ServicesScreen : kvtest::EditScreenOf<kvtest::FixedCellViewport> {
    ServicesScreen() {
        // The members are built before this body, so registered has done its work when the view
        // makes its controls; the controller comes after the controls it watches.
        view.CreateComponents();
        view.CreateController();
        window.show();
        // Takes the user's place at each menu: it records the entries and returns choose, read at
        // that moment, so a test may set it after the screen is built. offered holds the last menu
        // only.
        xfSetMenuChooser([this](QMenu& menu, const QPoint&) {
            offered.clear();
            Collect(menu, offered);
            if (shot) {
                menu.adjustSize();
                menu.grab().save(kvtest::ScreenshotPath("fieldMenu.png"));
            }
            return choose;
        });
    }
    ~ServicesScreen() {
        // The chooser holds this, so it goes first, while the screen still exists.
        xfSetMenuChooser(nullptr);
        view.DestroyComponents();
    }
    // Walks the tree depth first and writes a submenu as its title with an opening brace, its
    // entries, then a closing brace; separators are left out. The put rule's menu adds Cerca{, %,
    // %ABC, ABC% and }.
    static void Collect(QMenu& menu, std::vector<std::wstring>& out) {
        for (QAction* action : menu.actions()) {
            if (action->menu() != nullptr) {
                out.push_back(action->text().toStdWString() + L"{");
                Collect(*action->menu(), out);
                out.push_back(L"}");
            } else if (!action->isSeparator()) {
                out.push_back(action->text().toStdWString());
            }
        }
    }

    kvtest::RegisteredControls registered;
    std::vector<std::wstring> offered;
    int choose = 0;
    bool shot = false;
};

class KeyRecorder final : public xfModelObserver {
public:
    void OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) override {
        if (message.GetMessageType() == xfMessageType::Window) {
            const auto& window = static_cast<const xfWindowMessage&>(message);
            // Enter comes as a key-down message and is kept as 0. A function key comes as a
            // command counted from kCommandEnter, so F4 is kCommandEnter + 4 and gives 4.
            keys.push_back(window.code == kMsgKeyDown ? 0 : window.param1 - kCommandEnter);
        }
    }
    std::vector<int> keys; // 0 for Enter, n for Fn
};

TEST(xfFieldServices, APutEntryChosenFromTheRightClickMenuSetsTheFieldAndPressesItsKey) {
    struct Case {
        const wchar_t* rule;
        int choose;
        const wchar_t* value;
        int key;
    };
    // 9203 puts the rule's value before the text, 9204 after it, and 9202 is the single entry that
    // replaces the text by the value. Without an a: part the key pressed is Enter, 0.
    const Case cases[] = {
        {L"*putLR:% t:Cerca", 9203, L"%ABC", 0},
        {L"*putLR:% t:Cerca a:*F4", 9204, L"ABC%", 4},
        {L"*put:? t:Cerca", 9202, L"?", 0},
    };
    for (const Case& c : cases) {
        ServicesScreen screen;
        xfFieldModel* note = screen.master.FindField(L"NOTE", true);
        note->AddAttribute(std::make_unique<xfAttribute>(kKeywordPutRule, c.rule));
        note->AddAttribute(std::make_unique<xfAttribute>(2022, L"LC"));
        note->SetValue(L"ABC", true);
        xfEditControl* edit = screen.Edit(L"NOTE");
        ASSERT_NE(edit, nullptr);
        edit->UpdateFromModel();
        KeyRecorder keys;
        screen.entry->AddObserver(&keys);
        screen.choose = c.choose;
        screen.shot = c.choose == 9203;
        QTest::mousePress(edit, Qt::RightButton, {}, QPoint(5, 5));
        QTest::mouseRelease(edit, Qt::RightButton, {}, QPoint(5, 5));
        // Removed before the ASSERT below, which leaves the test at once on failure and would
        // otherwise leave the entry with a pointer to a destroyed recorder.
        screen.entry->RemoveObserver(&keys);
        ASSERT_FALSE(screen.offered.empty());
        EXPECT_EQ(note->GetValue(), c.value);
        EXPECT_EQ(edit->text().toStdWString(), c.value);
        EXPECT_EQ(keys.keys, std::vector<int>{c.key});
    }
}

TEST(xfFieldServices, PasteShowsThePastedValueAtOnceAndTheNextStoreKeepsIt) {
    ServicesScreen screen;
    xfFieldModel* note = screen.master.FindField(L"NOTE", true);
    note->AddAttribute(std::make_unique<xfAttribute>(2022, L"LC"));
    note->SetValue(L"old", true);
    xfEditControl* edit = screen.Edit(L"NOTE");
    edit->UpdateFromModel();
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    screen.choose = kCmdPaste;
    QTest::mousePress(edit, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(edit, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(edit->text(), QStringLiteral("pasted"));
    (void)edit->DoDataExchange(1);
    // The exchange stores the widget's text in the model. Had the paste changed the model alone,
    // the old text still shown would have overwritten it here.
    EXPECT_EQ(note->GetValue(), L"pasted");
    EXPECT_TRUE(note->IsChanged());
}

TEST(xfFieldServices, CopyAndPasteCutAtTheClipboardLimit) {
    ServicesScreen screen;
    xfFieldModel* note = screen.master.FindField(L"NOTE", true);
    xfEditControl* edit = screen.Edit(L"NOTE");
    const QString longText(5000, QLatin1Char('x'));
    QApplication::clipboard()->setText(longText);
    edit->PasteValue();
    EXPECT_EQ(note->GetValue().size(), kClipboardTextLimit);

    // A value from the host is shown as it comes.
    note->SetValue(L"COPIED", true);
    edit->UpdateFromModel();
    edit->CopyValue();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("COPIED"));
    // A marker: copying the empty field must leave the clipboard alone, not empty it.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    note->SetValue(L"", true);
    edit->UpdateFromModel();
    edit->CopyValue();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST(xfFieldServices, CopyTakesWhatWasTypedBeforeItIsStored) {
    ServicesScreen screen;
    xfFieldModel* note = screen.master.FindField(L"NOTE", true);
    note->AddAttribute(std::make_unique<xfAttribute>(2022, L"LC"));
    note->SetValue(L"host", true);
    xfEditControl* edit = screen.Edit(L"NOTE");
    edit->UpdateFromModel();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("typed"));
    screen.choose = kCmdCopy;
    QTest::mousePress(edit, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(edit, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("typed"));
    EXPECT_EQ(note->GetValue(), L"host"); // stored only when the screen is sent
}

TEST(xfFieldServices, PropertiesShowTheFieldAndTheFormatNameWithoutKV) {
    ServicesScreen screen;
    screen.entry->SetName(L"KVENTRY");
    std::wstring format;
    std::wstring field;
    // Runs in place of the modal loop, which would wait for a user. The names are copied out
    // because the dialog is not at hand after the click.
    xfPropertiesDlg::SetRunner([&](xfPropertiesDlg& dialog) {
        format = dialog.GetFormatName();
        field = dialog.GetField() != nullptr ? dialog.GetField()->GetName() : L"";
        EXPECT_TRUE(dialog.isModal());
        return 1;
    });
    screen.choose = kCmdProperties;
    QTest::mousePress(screen.Edit(L"CODE"), Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(screen.Edit(L"CODE"), Qt::RightButton, {}, QPoint(5, 5));
    xfPropertiesDlg::SetRunner(nullptr);
    EXPECT_EQ(format, L"ENTRY");
    EXPECT_EQ(field, L"CODE");
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, which the missing folder case relies on.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(xfFieldServices, SavingAsAsksToOverwriteOnlyAnExistingFileAndTellsOtherFailures) {
    struct Case {
        const char* what;
        const char* target; // inside the scratch folder
        bool exists;
        int answer;
        int saved;
        std::vector<unsigned> boxes; // 0 for a box of its own text
        const char* content;         // of the target afterwards
    };
    // 57383 is the overwrite question, asked only when the target exists; a missing folder is not
    // created and brings a box of its own text. The scripted answer counts only where a box is
    // shown, so the first case never uses its IDOK.
    const Case cases[] = {
        {"a new file", "new.txt", false, IDOK, 1, {}, "cached"},
        {"an existing file, overwritten", "old.txt", true, IDOK, 1, {57383}, "cached"},
        {"an existing file, kept", "old.txt", true, IDCANCEL, 0, {57383}, "old"},
        {"a folder that does not exist", "missing/new.txt", false, IDOK, 0, {0}, ""},
    };
    for (const Case& c : cases) {
        kvtest::ScratchFolder scratch;
        const std::filesystem::path source = scratch.path() / "clienti.txt";
        std::ofstream(source) << "cached";
        const std::filesystem::path target = scratch.path() / c.target;
        if (c.exists) {
            std::ofstream(target) << "old";
        }
        xfScriptedMessageBox boxes;
        boxes.Script({c.answer});
        xfSetMessageBoxHandler(&boxes);
        EXPECT_EQ(xfSaveCopyAs(source, target), c.saved) << c.what;
        xfSetMessageBoxHandler(nullptr);
        EXPECT_EQ(boxes.ShownIds(), c.boxes) << c.what;
        EXPECT_EQ(ReadAll(target), c.content) << c.what;
    }
}

} // namespace
