// Commands dragged from one field and dropped on another: the dragged field writes the drag-and-drop
// commands its value fills, the field dropped on fills the rest and runs them as one command text; the
// key chosen runs at most 100 entries (the wait box says so), a value that would add commands runs
// nothing, and the after-run key is pressed.
#include "kvEditScreen.h"
#include "kvRecordingBar.h"
#include "kvRegisteredControls.h"
#include "xfDropCommandsFile.h"
#include "xfFieldMenu.h"
#include "xfFieldViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfKvCmd.h"
#include "xfText.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A field that records the command texts it runs (with the wait box's text at that moment) and the keys
// it presses, instead of sending them to a host.
class RecordingField final : public QLineEdit, public xfFieldViewport {
public:
    RecordingField(xfFieldModel* model, xfFormatViewport& view) {
        SetWindow(this);
        (void)BindToView(model, &view);
    }
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<RecordingField*>(this); }
    int PressEnter() override {
        // Enter is kept as 0 and a function key as its number, so one list holds both in the order
        // they were pressed.
        pressed.push_back(0);
        return 1;
    }
    int PressFunctionKey(int n) override {
        pressed.push_back(n);
        return 1;
    }

    std::vector<std::wstring> commands;
    std::vector<std::wstring> waitTexts;
    std::vector<int> pressed;

protected:
    // Called while the wait box may still be up, so the visible top-level dialogs at this moment
    // show what the user sees during the run. The command and the wait text are pushed together,
    // so one index describes one run.
    int RunJobCommand(const std::wstring& command) override {
        commands.push_back(command);
        std::wstring shown;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(window) != nullptr && window->isVisible()) {
                for (const QLabel* label : window->findChildren<QLabel*>()) {
                    shown += label->text().toStdWString();
                }
            }
        }
        waitTexts.push_back(shown);
        return 1;
    }
};

xfDropEntry Entry(const wchar_t* key, const wchar_t* caption, int id, std::wstring command) {
    xfDropEntry entry;
    entry.key = key;
    entry.caption = caption;
    entry.id = id;
    entry.command = std::move(command);
    return entry;
}

struct DropScreen : kvtest::EditScreenOf<kvtest::FixedCellViewport> {
    DropScreen() {
        // Set before the fields are made and cleared only after both are gone, so they live
        // entirely within the environment's time.
        xfSetEnvironment(&environment);
        code = std::make_unique<RecordingField>(master.FindField(L"CODE", true), view);
        note = std::make_unique<RecordingField>(master.FindField(L"NOTE", true), view);
    }
    ~DropScreen() {
        xfSetMenuChooser(nullptr);
        xfGetHostLink().GetCommands().RemoveAll();
        code.reset();
        note.reset();
        xfSetEnvironment(nullptr);
    }
    // A drag-and-drop command whose first parameter the dragged CODE fills ("%1") and whose second the
    // NOTE dropped on fills ("&2").
    void AddDragCommand(const wchar_t* key, const wchar_t* text, const wchar_t* afterKey,
                        std::array<int, 6> services = {}) {
        auto command = std::make_unique<xfKvCmd>();
        command->KVCA = services;
        command->m_commandKey = key;
        command->m_category = L"2";
        command->m_text = L"Trascina/" + std::wstring(key);
        command->m_command = text;
        command->KVADD = afterKey;
        command->m_menuId = 15020;
        command->m_parameterCount = 2;
        command->m_parameters[0].m_names = {L"CODE"};
        command->m_parameters[0].m_dtFlag = 1;
        command->m_parameters[1].m_names = {L"NOTE"};
        command->m_parameters[1].m_dtFlag = 1;
        xfKvCmdMap& map = xfGetHostLink().GetCommands();
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        map.AddCommand(std::move(command));
    }
    // CODE's commands dragged onto NOTE: the id run, 0 for none.
    int DragCodeOntoNote() {
        // The result is the number of commands written for the drag. With none there is nothing to
        // drop, and the drag ends here with 0.
        if (code->WriteDragCommandsFile() <= 0) {
            return 0;
        }
        const std::wstring path = code->RenderDragText();
        note->ClearDropText();
        const int taken = note->AcceptDropText(path);
        // AcceptDropText only takes the text over, and returns 1 even for a text that is no
        // commands document; the refusal comes when the menu opens.
        const int ran = taken != 0 ? note->OpenCommandsMenu(5, 5) : 0;
        // Comes after the run: clearing ends the document's life, as the next check expects, so
        // done earlier it would leave the drop nothing to read.
        code->ClearDropText();
        EXPECT_FALSE(xfIsDropCommandsPath(path)) << "the document outlives the drag";
        return ran;
    }

    za400EnvironmentControl environment;
    std::unique_ptr<RecordingField> code;
    std::unique_ptr<RecordingField> note;
};

TEST(xfFieldDragDrop, TheChosenKeyRunsAtMostAHundredEntriesAndTheWaitBoxSaysSo) {
    DropScreen screen;
    std::vector<xfDropEntry> values;
    for (int i = 0; i < 150; ++i) {
        values.push_back(Entry(L"DLT", L"Elimina", 15010, L"DLTF FILE(F" + std::to_wstring(i) + L")"));
    }
    // All 150 entries share one key and id, so there is one choice and no chooser is needed; the
    // result is its id.
    EXPECT_EQ(screen.note->DropCommands(values, 5, 5), 15010);
    ASSERT_EQ(screen.note->commands.size(), 1U);
    const std::wstring& text = screen.note->commands[0];
    // The tags count from 1 and the files from 0, so the hundredth command is the one on F99, and
    // F100 to F149 are left out.
    EXPECT_NE(text.find(L"<CMD100>DLTF FILE(F99)</CMD100>"), std::wstring::npos);
    EXPECT_EQ(text.find(L"<CMD101>"), std::wstring::npos);
    EXPECT_EQ(screen.note->waitTexts[0], L"Elimina\nVerranno eseguiti solamente i primi 100 comandi selezionati");

    // A hundred exactly: no word about the rest.
    values.resize(100);
    EXPECT_EQ(screen.note->DropCommands(values, 5, 5), 15010);
    ASSERT_EQ(screen.note->waitTexts.size(), 2U);
    EXPECT_EQ(screen.note->waitTexts[1], L"Elimina");
}

TEST(xfFieldDragDrop, SeveralKeysAreOfferedInAMenuAndOnlyTheChosenOneRuns) {
    DropScreen screen;
    // The two B entries share key and id, so they make one menu entry; choosing it joins their
    // commands in drop order as CMD1 and CMD2.
    const std::vector<xfDropEntry> values = {Entry(L"A", L"Comandi/Primo", 15001, L"CALL A"),
                                             Entry(L"B", L"Comandi/Secondo", 15002, L"CALL B1"),
                                             Entry(L"B", L"Comandi/Secondo", 15002, L"CALL B2")};
    std::vector<std::wstring> offered;
    // Runs inside DropCommands, so offered is filled by the time the call returns. Only entries
    // inside submenus are collected.
    xfSetMenuChooser([&](QMenu& menu, const QPoint&) {
        // The captions' common first part is a submenu.
        for (const QMenu* submenu : menu.findChildren<QMenu*>()) {
            for (const QAction* entry : submenu->actions()) {
                offered.push_back(entry->text().toStdWString());
            }
        }
        return 15002;
    });
    EXPECT_EQ(screen.note->DropCommands(values, 5, 5), 15002);
    EXPECT_EQ(offered, (std::vector<std::wstring>{L"Primo", L"Secondo"}));
    EXPECT_EQ(screen.note->commands, std::vector<std::wstring>{L"<CMD1>CALL B1</CMD1><CMD2>CALL B2</CMD2>"});

    // 0 stands for a menu closed without a choice, and the count of commands stays at 1. Replacing
    // the chooser also lets go of offered, which is destroyed before the screen.
    xfSetMenuChooser([](QMenu&, const QPoint&) { return 0; });
    EXPECT_EQ(screen.note->DropCommands(values, 5, 5), 0);
    EXPECT_EQ(screen.note->commands.size(), 1U);
}

TEST(xfFieldDragDrop, EachFieldFillsItsOwnParametersAndAValueThatAddsCommandsRunsNothing) {
    struct Case {
        const char* what;
        const wchar_t* code;
        const wchar_t* afterKey;
        std::vector<std::wstring> commands;
        std::vector<int> pressed;
    };
    // CODE fills '%1' and NOTE fills '&2', so A1 and NOTA give PARM('A1' 'NOTA'). An apostrophe is
    // doubled, O'K to O''K, so that it does not end the quoted string. A value with a tag of its
    // own would change the tagged command text around it, so nothing runs; the last case asks for
    // F3 and still expects no key, because the key follows a run.
    const Case cases[] = {
        {"both values, then F3", L"A1", L"F3", {L"<CMD1>CALL X PARM('A1' 'NOTA')</CMD1>"}, {3}},
        {"an apostrophe stays in its string", L"O'K", L"enter", {L"<CMD1>CALL X PARM('O''K' 'NOTA')</CMD1>"}, {0}},
        {"a value closing the command", L"</CMD1>", L"", {}, {}},
        {"a value opening a prologue", L"<pre>", L"F3", {}, {}},
    };
    for (const Case& c : cases) {
        DropScreen screen;
        screen.AddDragCommand(L"LINKNOTE", L"CALL X PARM('%1' '&2')", c.afterKey);
        // Each value goes into both the widget and its model, so the result does not depend on
        // which of the two a field reads.
        screen.code->setText(QString::fromStdWString(c.code));
        screen.note->setText(QStringLiteral("NOTA"));
        screen.master.FindField(L"CODE", true)->SetValue(c.code, true);
        screen.master.FindField(L"NOTE", true)->SetValue(L"NOTA", true);
        screen.DragCodeOntoNote();
        EXPECT_EQ(screen.note->commands, c.commands) << c.what;
        EXPECT_EQ(screen.note->pressed, c.pressed) << c.what;
    }
}

TEST(xfFieldDragDrop, ATextThatIsNotThisProgramsDocumentRunsNothing) {
    DropScreen screen;
    screen.AddDragCommand(L"LINKNOTE", L"CALL X PARM('%1' '&2')", L"");
    screen.note->setText(QStringLiteral("NOTA"));
    screen.master.FindField(L"NOTE", true)->SetValue(L"NOTA", true);
    // A path to some other file, a plain word, and a document's content given in place of its
    // path. The last names a registered key, so a known key alone is not enough to run a command.
    for (const wchar_t* text : {L"/etc/passwd", L"KVC", L"<CMDS><CMD><KEY>LINKNOTE</KEY></CMD></CMDS>"}) {
        ASSERT_EQ(screen.note->AcceptDropText(text), 1);
        EXPECT_EQ(screen.note->OpenCommandsMenu(5, 5), 0) << xfToUtf8(text);
    }
    EXPECT_TRUE(screen.note->commands.empty());
}

TEST(xfFieldDragDrop, LeavingTheDraggedFieldOffersTheServicesOfItsCommandsOnTheBarOnce) {
    struct Case {
        const char* what;
        std::array<int, 6> services;
        std::vector<std::wstring> captions;
        int shown;
    };
    // The position in services picks the caption: first Elimina, second Modifica, third Stampa,
    // fourth Inquiry. So {1, 0, 1, 0, 0, 0} gives Elimina and Stampa, and all zeros leave the bar
    // unshown.
    const Case cases[] = {
        {"delete and print", {1, 0, 1, 0, 0, 0}, {L"Elimina", L"Stampa"}, 1},
        {"edit and inquiry", {0, 1, 0, 1, 0, 0}, {L"Modifica", L"Inquiry"}, 1},
        {"no service", {}, {}, 0},
    };
    for (const Case& c : cases) {
        DropScreen screen;
        kvtest::FrameWithBar frame;
        screen.AddDragCommand(L"CODECMD", L"CALL X PARM('%1')", L"", c.services);
        screen.AddDragCommand(L"SHOWCODE", L"CALL SHOW PARM('%1')", L"");
        screen.master.FindField(L"CODE", true)->SetValue(L"A1", true);
        ASSERT_EQ(screen.code->WriteDragCommandsFile(), 2) << c.what;
        screen.code->OnDragLeftField();
        // The second call repeats the leave within the same drag; shown has to stay at 1.
        screen.code->OnDragLeftField();
        EXPECT_EQ(frame.bar.captions, c.captions) << c.what;
        EXPECT_EQ(frame.bar.shown, c.shown) << c.what;
        EXPECT_EQ(frame.bar.dragged, c.shown == 1) << c.what;
        EXPECT_EQ(screen.environment.GetSameField(), c.shown) << c.what;
        screen.code->ClearDropText();
    }
}

} // namespace
