// The subfile grid's context menus: what the cell, subfile and row-heading menus offer under which
// conditions, a right click on each part of the grid reaching its menu through the form's controller, the
// heading's hide-column question, and the popup calendar's date stored into the record's cell.
#include "FieldCommands.h"
#include "kvGridScreen.h"
#include "xfFieldMenu.h"
#include "xfFieldServices.h"
#include "xfHostEnvironmentLink.h"
#include "xfKvCmd.h"
#include "xfMessageBox.h"
#include "xfProfile.h"
#include "xfSubfileRow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include "kvScreenshot.h"

namespace {

using kvtest::Add;
using kvtest::GridField;

// A menu as one line: ids, "-" for a separator, "(off)" after an item that cannot be chosen, "*" after a
// checked one, a submenu as its title with its items in braces.
std::string Describe(const QMenu& menu) {
    // Adds the items to one string in menu order, so a single comparison checks presence, order
    // and state together. An empty menu gives an empty string.
    std::string out;
    for (const QAction* action : menu.actions()) {
        if (!out.empty()) {
            out += ' ';
        }
        // Separators are told apart first and submenus second, because neither is shown by a
        // command id; asking them for one would put a number into the text that no command stands
        // behind.
        if (action->isSeparator()) {
            out += '-';
        } else if (action->menu() != nullptr) {
            // The submenu is described by the same function, so nesting of any depth comes out as
            // nested braces, as in "Gerarchizzazioni{9218 Modifica{7201} - 7000 7001}".
            out += action->text().toStdString() + '{' + Describe(*action->menu()) + '}';
        } else {
            // The id is read from the action's data. An action without data reads as 0, so a
            // forgotten id shows up in the comparison instead of vanishing.
            out += std::to_string(action->data().toInt());
            out += action->isEnabled() ? "" : "(off)";
            out += action->isChecked() ? "*" : "";
        }
    }
    return out;
}

// The commands catalogue offers commands (category "1") and attachment commands ("5") to every field,
// as each case asks.
class Catalogue final : public xfCommandCatalogue {
public:
    // The visitor is not called: the answer depends on the category and the two switches alone. A
    // test that needs real commands with parameters puts them into the host link's list, as
    // OfferOnHiddenField does.
    bool AnyCommand(std::wstring_view category,
                    const std::function<bool(const xfCommandRule&)>& /*visit*/) const override {
        return (commands && category == L"1") || (links && category == L"5");
    }
    [[nodiscard]] bool HasCommandKey(std::wstring_view /*key*/) const override { return true; }
    // Both switches start off, so assigning a fresh Catalogue() resets them while the installed
    // object stays the same one.
    bool commands = false;
    bool links = false;
};

// OPT (input of one), CODE (output), DUE (numeric input of 6), DAY8 (numeric input of 8), QTY (numeric
// input of 5), WHEN (a *DMY date of 8), DOC (output holding a reference), NUMD (numeric 6 with a value
// order *YMD, no date keyword). Record b shows on row b + 2.
const std::vector<GridField> kFields = {
    {L"OPT", L'A', 1, 1, 1, 2},   {L"CODE", L'A', 2, 6, 1, 5},  {L"DUE", L'N', 1, 6, 1, 12},
    {L"DAY8", L'N', 1, 8, 1, 20}, {L"QTY", L'N', 1, 5, 1, 30},  {L"WHEN", L'A', 1, 8, 1, 37},
    {L"DOC", L'A', 2, 22, 1, 46}, {L"NUMD", L'N', 1, 6, 1, 70}, {L"HKEY", L'A', 2, 4, 1, 77},
};

// Shows a grid of three records and replaces the process-wide hooks around it: menu chooser, mail
// check, command catalogue and message box. Tests change the session or the catalogue, build a
// menu through the grid or click on it, and compare its description. The hooks point into the
// fixture, so TearDown must take them out before the fixture goes.
class GridMenus : public kvtest::GridScreenTest {
protected:
    void SetUp() override {
        GridScreenTest::SetUp();
        MakeSubfile(kFields);
        for (const GridField& f : kFields) {
            // The length is set from the table's width because the menu depends on it: numeric
            // fields of 6 and 8 get the calendar, the one of 5 gets the calculator alone.
            Field(f.name.c_str()).SetLength(f.width);
        }
        // The hidden column has no cell to click on, so its commands are looked for in the menu of
        // the row headings.
        Field(L"HKEY").SetHiddenFlag(1);
        Add(Field(L"WHEN"), 2197, L"*DMY");
        Add(Field(L"OPT"), kKeywordPutRule, L"*put:? t:Cerca");
        // OPT is protected in a record while that record's indicator 40 is on, which is how one
        // case takes the put rule's entry away.
        Add(Field(L"OPT"), 2041, L"PR", L"40");
        // The value has a leading blank, and the calendar test still expects indicator 27 to go
        // on, so the blank must be tolerated when the number is read.
        Add(Field(L"DUE"), 2016, L" 27");
        AddRecords(3);
        // Records 1 and 2 get a web and an ftp reference, while record 0 keeps the text AddRecords
        // gave it. The three together cover a web object, a reference that is not one, and plain
        // text.
        xfSubfileRow* row = subfile->GetRow(1);
        row->SetFieldValue(row->FindField(L"DOC"), L"http://srv/docs/a.pdf", false);
        row = subfile->GetRow(2);
        row->SetFieldValue(row->FindField(L"DOC"), L"ftp://srv/docs/b.pdf", false);
        // The host link installs its own catalogue view when first used (the grid's load uses it): it
        // comes first, so the test's view stays.
        (void)xfGetHostLink();
        xfSetCommandCatalogue(&catalogue);
        // The check is a callback that reads the member each time it is asked, so a case can
        // switch mail on after the grid is shown.
        xfFieldViewport::SetMailAvailability([this] { return mail; });
        xfWriteProfileBool(kUserSection, L"SignatureTools", false);
        // The grid must exist before the lines below, since Rules reads its fields from it. A
        // failed assertion here ends SetUp, and the test body is then not run.
        ASSERT_NE(Show(), nullptr);
        QApplication::setActiveWindow(window.get());
        std::wstring mask;
        // The mask is not used afterwards. The call prepares the date format on the field the grid
        // takes its rules from, and so has to follow Show.
        Rules(L"WHEN")->SetupDateFormat(mask);
        Rules(L"NUMD")->SetValueDateCode(16); // *YMD
    }
    void TearDown() override {
        // The chooser set by Watch captures the fixture, and the mail check and the catalogue
        // refer to its members. All three are cleared here while those members still exist.
        xfSetMenuChooser(nullptr);
        xfFieldViewport::SetMailAvailability(nullptr);
        xfSetCommandCatalogue(nullptr);
        // The host link's command list is shared by the whole process, so commands left in it
        // would appear in the menus of the next test.
        xfGetHostLink().GetCommands().RemoveAll();
        xfWriteProfileBool(kUserSection, L"SignatureTools", false);
        GridScreenTest::TearDown();
    }
    // The result is dereferenced unchecked, so the name must be one of the subfile's columns.
    xfFieldModel& Field(const wchar_t* name) { return *subfile->FindColumnField(name); }
    // Gives the position among the subfile's columns counted from 0, hidden ones included, or -1
    // for an unknown name. This is the number GetContextField is compared with; grid columns are
    // numbered differently, which Col takes care of.
    [[nodiscard]] int FieldIndex(const wchar_t* name) const {
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            if (subfile->GetColumnField(i)->GetName() == name) {
                return i;
            }
        }
        return -1;
    }
    // The grid column showing the field, and the column field the grid reads its rules from.
    [[nodiscard]] int Col(const wchar_t* name) const { return grid->GetFieldColumn(FieldIndex(name)); }
    [[nodiscard]] xfFieldModel* Rules(const wchar_t* name) const {
        return grid->GetColumnFieldAt(FieldIndex(name));
    }
    // The fields hold flags worked out from the catalogue, so a change of its switches is followed
    // by this call before the next menu is built. It goes through the grid's rule fields, not the
    // records' cells.
    void RefreshCommandFlags() {
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            grid->GetColumnFieldAt(i)->UpdateCommonActionFlags();
        }
    }
    std::string CellMenu(const wchar_t* name, int record) {
        QMenu menu;
        if (!grid->BuildCellMenu(menu, record + 2, Col(name))) {
            return "<none>";
        }
        return Describe(menu);
    }
    std::string SubfileMenu() {
        QMenu menu;
        grid->BuildSubfileMenu(menu);
        return Describe(menu);
    }
    // The global point of a cell's centre, of a heading and of a row heading.
    [[nodiscard]] QPoint CellPoint(int row, int column) const {
        // The rectangle is in the viewport's coordinates, so the point fits a click sent to
        // grid->viewport() with no further mapping.
        return grid->visualRect(grid->IndexOfCell(row, column)).center();
    }
    // Records what a right click opened (the menu's description) and chooses `choose` from it.
    void Watch(int choose = 0) {
        // Stands in for the popup, which would otherwise wait for a user. The menu is described
        // while it is open, and the returned id counts as the chosen command, with 0 choosing
        // nothing. Since choose is captured by value, another choice needs another call of Watch;
        // the list of opened menus goes on growing across such calls.
        xfSetMenuChooser([this, choose](QMenu& menu, const QPoint&) {
            opened.push_back(Describe(menu));
            return choose;
        });
    }

    // The catalogue offers a command (category "1") or an attachment command ("5") on the hidden HKEY.
    static void OfferOnHiddenField(const wchar_t* key, const wchar_t* category) {
        // Builds a command whose single parameter names HKEY, which ties it to the hidden column.
        // The parameter count has to agree with the one entry filled in below.
        auto command = std::make_unique<xfKvCmd>();
        command->m_commandKey = key;
        command->m_category = category;
        command->m_parameterCount = 1;
        command->m_parameters[0].m_names = {L"HKEY"};
        command->m_parameters[0].T = L"A";
        command->m_parameters[0].LF = L"1";
        command->m_parameters[0].LT = L"4";
        command->m_parameters[0].D = L"0";
        // The command is complete before the lock is taken, so the lock covers just the change of
        // the shared list. The list becomes the command's owner.
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        xfGetHostLink().GetCommands().AddCommand(std::move(command));
    }

    // This very object is installed as the catalogue, so tests change its switches or assign to it
    // and need not install it again.
    Catalogue catalogue;
    bool mail = false;
    xfScriptedMessageBox boxes;
    // Declared after the box it refers to, so it is destroyed first and the scripted box is still
    // there when it is taken out of use.
    xfScopedMessageBox scopedBoxes{boxes};
    std::vector<std::string> opened;
};

// Each case starts from the same defaults, changes one or more conditions and compares the whole
// menu, so an item that appears uninvited fails as surely as a missing one.
TEST_F(GridMenus, TheCellMenuOffersWhatTheCellsFieldAndTheSessionAllow) {
    const struct Case {
        const char* name;
        const wchar_t* field;
        int record;
        std::function<void()> setup;
        const char* expected;
    } cases[] = {
        {"an output cell: properties and help", L"CODE", 0, nullptr, "9041 9207"},
        {"KVELPRO removes the properties", L"CODE", 0, [this] { env.GetSessionConfig().KVELPRO = 1; },
         "9207"},
        {"numeric input of 6: calendar and calculator", L"DUE", 0, nullptr, "9039 9040 - 9041 9207"},
        {"numeric input of 8: calendar and calculator", L"DAY8", 0, nullptr, "9039 9040 - 9041 9207"},
        {"numeric input of 5: calculator alone", L"QTY", 0, nullptr, "9040 - 9041 9207"},
        {"a date field: the calendar", L"WHEN", 0, nullptr, "9039 - 9041 9207"},
        {"a disabled form offers neither", L"DUE", 0, [this] { window->setEnabled(false); }, "9041 9207"},
        {"a put rule: its entry", L"OPT", 0, nullptr, "9202 - 9041 9207"},
        {"a put rule on a protected record: none", L"OPT", 0,
         [this] { subfile->GetRow(0)->GetIndicators().SetIndicator(40, true); }, "9041 9207"},
        {"a web reference: save as", L"DOC", 1, nullptr, "9046 - 9041 9207"},
        {"a web reference with the signature tools and mail", L"DOC", 1,
         [this] {
             // The signature tools add 9225 to 9228 and mail adds 9049. The next case turns on
             // mail alone, which shows that the two do not depend on each other.
             xfWriteProfileBool(kUserSection, L"SignatureTools", true);
             mail = true;
         },
         "9046 9225 9226 9227 9228 9049 - 9041 9207"},
        {"mail without the signature tools", L"DOC", 1, [this] { mail = true; }, "9046 9049 - 9041 9207"},
        {"an ftp reference is no web object", L"DOC", 2, [this] { mail = true; }, "9041 9207"},
        {"the signature tools never show on a plain text", L"DOC", 0,
         [] { xfWriteProfileBool(kUserSection, L"SignatureTools", true); }, "9041 9207"},
        {"commands and attachments", L"CODE", 0,
         [this] {
             catalogue.commands = true;
             catalogue.links = true;
             RefreshCommandFlags();
         },
         "9200 9201 - 9041 9207"},
        {"KVSCMD and KVDBLNKS off hide them", L"CODE", 0,
         [this] {
             // The catalogue still offers both kinds and the flags are refreshed, so it is the two
             // session settings alone that remove 9200 and 9201.
             catalogue.commands = true;
             catalogue.links = true;
             RefreshCommandFlags();
             env.GetSessionConfig().KVSCMD = 0;
             env.GetSessionConfig().KVDBLNKS = 0;
         },
         "9041 9207"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything a setup may have touched is put back before the next setup runs. The flags
        // are refreshed after the catalogue is reset, or the fields would still carry the commands
        // of an earlier case.
        env.GetSessionConfig() = xfSessionConfig();
        catalogue = Catalogue();
        RefreshCommandFlags();
        mail = false;
        window->setEnabled(true);
        subfile->GetRow(0)->GetIndicators().SetIndicator(40, false);
        xfWriteProfileBool(kUserSection, L"SignatureTools", false);
        // Cases given nullptr hold an empty function, and calling that would throw.
        if (c.setup) {
            c.setup();
        }
        EXPECT_EQ(CellMenu(c.field, c.record), c.expected);
        // Building the menu has to leave the clicked record and field behind as the context,
        // because the command chosen later works on them.
        EXPECT_EQ(grid->GetContextRecord(), c.record);
        EXPECT_EQ(grid->GetContextField(), FieldIndex(c.field));
    }
}

TEST_F(GridMenus, TheCellMenuTextsAndTheHelpTopicItem) {
    // Commands are offered first, so DUE starts with its command flag on. After the switch to the
    // topics catalogue below, the expected menu has 9206 but no 9200, which shows that the update
    // also turns flags off.
    catalogue.commands = true;
    RefreshCommandFlags();
    // Help topics come from category "3": the field is marked as having some.
    struct Topics final : xfCommandCatalogue {
        bool AnyCommand(std::wstring_view category,
                        const std::function<bool(const xfCommandRule&)>&) const override {
            return category == L"3";
        }
        [[nodiscard]] bool HasCommandKey(std::wstring_view) const override { return true; }
    } topics;
    xfSetCommandCatalogue(&topics);
    // Refreshing DUE is enough, since the menus that follow are built for its cell.
    Rules(L"DUE")->UpdateCommonActionFlags();
    // The session's help topics: the first whose parameter the cell's record fills is the cell's.
    const auto topic = [this](const char* caption) {
        const std::filesystem::path file = scratch.path() / "kvcmd.xml";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when it is parsed. The first topic's parameter names NOPE, which is no column here, so
        // it is passed over and the second, with CODE, supplies the text.
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XFCMDDOC>"
                               "<XFCMD><CMDKEY>NOHELP</CMDKEY><TEXT>Guide/Altro</TEXT><KVCMD>CALL H0 PARM('%1')"
                               "</KVCMD><KVCMDCATG>3</KVCMDCATG><V1 N=\"NOPE\" T=\"A\" LF=\"1\" LT=\"4\" D=\"0\""
                               " LO=\"4\"/></XFCMD><XFCMD><CMDKEY>DUEHELP</CMDKEY><TEXT>"
                            << caption
                            << "</TEXT><KVCMD>CALL H1 PARM('%1')</KVCMD><KVCMDCATG>3</KVCMDCATG><V1 N=\"CODE\" "
                               "T=\"A\" LF=\"1\" LT=\"6\" D=\"0\" LO=\"6\"/></XFCMD></XFCMDDOC>";
        // Emptying the list first lets the second call replace the caption; otherwise the topic of
        // the first call would still be found ahead of it.
        xfGetHostLink().GetCommands().RemoveAll();
        // The file holds two commands, so the expected 1 reports success and is no count. A
        // failure leaves just the lambda, and the test goes on to its own checks.
        ASSERT_EQ(xfGetHostLink().GetCommands().ParseFile(file.wstring()), 1);
    };
    topic("Guide/Scadenze");
    QMenu menu;
    ASSERT_TRUE(grid->BuildCellMenu(menu, 2, Col(L"DUE")));
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    // Of the path "Guide/Scadenze" just the part after the slash is shown.
    EXPECT_EQ(texts.join(QStringLiteral("|")),
              QStringLiteral("Calendario  (ALT+D)|Calcolatrice (ALT+X)|Scadenze|-|Proprietà|Help"));
    EXPECT_EQ(Describe(menu), "9039 9040 9206 - 9041 9207");

    // A topic path ending in "/" shows "MoreInfo".
    topic("Guide/");
    QMenu again;
    // A second menu object is used because the builder adds to the menu it is given. Position 2 is
    // the topic, after the calendar and the calculator.
    ASSERT_TRUE(grid->BuildCellMenu(again, 2, Col(L"DUE")));
    EXPECT_EQ(again.actions().at(2)->text(), QStringLiteral("MoreInfo"));

    // Outside the records' cells there is no menu.
    QMenu none;
    // Column 99 lies beyond the grid's columns. The builder refuses it and must leave the menu
    // untouched.
    EXPECT_FALSE(grid->BuildCellMenu(none, 2, 99));
    EXPECT_TRUE(none.actions().isEmpty());
}

TEST_F(GridMenus, TheSubfileMenuOffersWhatTheGridAndTheSessionAllow) {
    // The part common to all cases: additions come after 9082, so each case spells out its tail
    // alone. 9051 is checked because easy reading is on when the grid opens.
    const std::string base = "9062(off) - 9051* 9052(off) 9063 9223 9066 - 9082";
    const struct Case {
        const char* name;
        std::function<void()> setup;
        std::string expected;
    } cases[] = {
        {"a grid without saved settings", nullptr, base + " Gerarchizzazioni{9218}"},
        {"after the attachments check", [this] { grid->SetAttachmentsChecked(true); },
         base + " 9083 Gerarchizzazioni{9218}"},
        {"while selecting, with the export on", [this] { grid->OnStartSelecting(); },
         base + " 9084 Gerarchizzazioni{9218}"},
        {"while selecting, with the export off",
         [this] {
             // Selecting alone would add 9084, as the case before shows; with KVENEXC at 0 the
             // menu is the same as without a selection.
             grid->OnStartSelecting();
             env.GetSessionConfig().KVENEXC = 0;
         },
         base + " Gerarchizzazioni{9218}"},
        {"KVABGR off: no hierarchies", [this] { env.GetSessionConfig().KVABGR = 0; }, base},
        {"saved settings: a standard one and a customised one",
         [this] {
             // Each saved setting gets an entry counted from 7000, and its editing entry under
             // "Modifica" has the same offset from 7200. Here 7201 stands alone, so one of the two
             // settings can be used but not edited.
             subfile->AddSflSetting(L"", L"", L"", L"", L"Beta", L"x", false, 5001);
             subfile->AddSflSetting(L"", L"", L"", L"", L"Alfa", L"y", false, 12);
         },
         base + " Gerarchizzazioni{9218 Modifica{7201} - 7000 7001}"},
        {"KVDESIGN makes every setting editable",
         [this] {
             // The same two settings as in the case before, so the added 7200 can come from
             // KVDESIGN alone.
             subfile->AddSflSetting(L"", L"", L"", L"", L"Beta", L"x", false, 5001);
             subfile->AddSflSetting(L"", L"", L"", L"", L"Alfa", L"y", false, 12);
             env.GetSessionConfig().KVDESIGN = 1;
         },
         base + " Gerarchizzazioni{9218 Modifica{7200 7201} - 7000 7001}"},
        {"a settings program not in force", [this] { grid->SetSettingsProgram(L"SETPGM", false); },
         base + " Gerarchizzazioni{9218 9221}"},
        {"the program's settings in force", [this] { grid->SetSettingsProgram(L"SETPGM", true); },
         base + " Gerarchizzazioni{9218}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.GetSessionConfig() = xfSessionConfig();
        // These calls undo what the setups do to the grid and the subfile; the session settings
        // are replaced as a whole just above. Without them a selection or a saved setting would
        // carry over into the next case's menu.
        grid->SetAttachmentsChecked(false);
        grid->OnEndSelecting();
        grid->SetSettingsProgram(L"", false);
        subfile->GetSflSettings().RemoveAndDeleteAll();
        if (c.setup) {
            c.setup();
        }
        EXPECT_EQ(SubfileMenu(), c.expected);
    }
    // The texts of the resource menu and of the additions.
    subfile->GetSflSettings().RemoveAndDeleteAll();
    // Adds the "Cancella verifica" entry to the texts. The program set by the last case is still
    // in force, but that affects the inside of the hierarchies submenu, which this list of
    // top-level texts does not enter.
    grid->SetAttachmentsChecked(true);
    QMenu menu;
    grid->BuildSubfileMenu(menu);
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(
        texts.join(QStringLiteral("|")),
        QStringLiteral("Opzioni Subfile|-|Lettura Facilitata|Grafico su dati selezionati|Reset disposizione "
                       "colonne|Reset Zoom|Disposizione su più righe|-|Verifica Allegati|Cancella "
                       "verifica|Gerarchizzazioni"));
}

// The fixture's catalogue keeps both switches off here, so 9200 and 9201 come from the commands
// put into the host link for the hidden column.
TEST_F(GridMenus, TheRowHeadingMenuOffersTheHiddenColumnsCommands) {
    const struct Case {
        const char* name;
        bool commands;
        bool links;
        int scmd;
        int dblnks;
        const char* expected;
    } cases[] = {
        {"no commands", false, false, 1, 1, ""},    {"commands", true, false, 1, 1, "9200"},
        {"both", true, true, 1, 1, "9200 9201"},    {"KVSCMD off", true, true, 0, 1, "9201"},
        {"KVDBLNKS off", true, true, 1, 0, "9200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfGetHostLink().GetCommands().RemoveAll();
        if (c.commands) {
            OfferOnHiddenField(L"HCMD", L"1");
        }
        if (c.links) {
            OfferOnHiddenField(L"HLINK", L"5");
        }
        env.GetSessionConfig().KVSCMD = c.scmd;
        env.GetSessionConfig().KVDBLNKS = c.dblnks;
        QMenu menu;
        // The builder succeeds even when nothing is offered: the case without commands expects a
        // built menu with no items.
        ASSERT_TRUE(grid->BuildCommandsMenu(menu));
        EXPECT_EQ(Describe(menu), c.expected);
    }
}

// Right clicks on the real grid inside the form's view: each part opens its own menu, and the command
// chosen is run by the grid.
TEST_F(GridMenus, RightClicksOpenTheMenuOfThePartClicked) {
    // Gives the row heading's menu its one entry. The menu of the DUE cell must stay free of 9200,
    // since the command belongs to another field.
    OfferOnHiddenField(L"HCMD", L"1");

    Watch();
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, CellPoint(3, Col(L"DUE")));
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened.back(), "9039 9040 - 9041 9207");
    EXPECT_EQ(grid->GetContextRecord(), 1);
    EXPECT_EQ(grid->GetContextCell(), std::make_pair(3, Col(L"DUE")));

    QHeaderView* rows = grid->verticalHeader();
    // The point is worked out in the heading's own viewport, halfway down section 1; sections
    // count from 0.
    QTest::mouseClick(rows->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(rows->width() / 2, rows->sectionViewportPosition(1) + rows->sectionSize(1) / 2));
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_EQ(opened.back(), "9200");

    // The corner's menu: "Lettura Facilitata" chosen turns easy reading off.
    QAbstractButton* corner = nullptr;
    // The corner button is a direct child of the table view. Limiting the search to direct
    // children keeps out buttons deeper in the grid, and the visible one is taken.
    for (QAbstractButton* button :
         grid->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        corner = button->isVisible() ? button : corner;
    }
    ASSERT_NE(corner, nullptr);
    // Easy reading must be on beforehand, or finding it off after the click would prove nothing.
    ASSERT_EQ(grid->GetEasyReading(), 1);
    // Replaces the chooser, so the next menu is answered with the easy reading command, while the
    // menus recorded so far stay in the list.
    Watch(kCommandEasyReading);
    QTest::mouseClick(corner, Qt::RightButton, Qt::NoModifier, corner->rect().center());
    ASSERT_EQ(opened.size(), 3U);
    EXPECT_TRUE(opened.back().starts_with("9062(off) - 9051*")) << opened.back();
    EXPECT_EQ(grid->GetEasyReading(), 0);

    // A point outside the grid opens nothing.
    EXPECT_EQ(grid->HitTestMenuPoint(grid->mapToGlobal(QPoint(-5, -5))).place,
              xfSubfileControl::MenuPlace::None);
    // Five pixels left of and above the grid. The call returns 0 and the count below stays at 3,
    // so the chooser was not reached.
    EXPECT_EQ(grid->OnContextMenuAt(grid->mapToGlobal(QPoint(-5, -5))), 0);
    EXPECT_EQ(opened.size(), 3U);
}

TEST_F(GridMenus, AHeadingsRightClickAsksToHideItsColumn) {
    const struct Case {
        const char* name;
        int kvelcol;
        int answer;
        bool asked;
        const wchar_t* hidden;
    } cases[] = {
        {"KVELCOL off: nothing", 0, IDYES, false, L""},
        {"No: nothing hidden", 1, IDNO, true, L""},
        {"Yes: hidden from the next load", 1, IDYES, true, L"QTY;"},
    };
    QHeaderView* headings = grid->horizontalHeader();
    const int column = Col(L"QTY");
    // Grid columns count from 1 and heading sections from 0, hence the subtraction. The point is
    // computed once for all cases, which works because hiding a column does not change the grid on
    // show.
    const QPoint point(headings->sectionViewportPosition(column - 1) + headings->sectionSize(column - 1) / 2,
                       headings->height() / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the stored list so that a name found afterwards was written by this case.
        Store(L"HiddenFields", L"");
        env.GetSessionConfig().KVELCOL = c.kvelcol;
        // An answer is scripted just where a question is due. The first case's IDYES is therefore
        // never handed out; it stands for the answer that would have hidden the column.
        if (c.asked) {
            boxes.Script({c.answer});
        }
        // The box keeps what it showed in earlier cases, so the check is on the growth of the
        // list: by one where the question is asked, by none otherwise.
        const std::size_t before = boxes.Shown().size();
        QTest::mouseClick(headings->viewport(), Qt::RightButton, Qt::NoModifier, point);
        ASSERT_EQ(boxes.Shown().size(), before + (c.asked ? 1U : 0U));
        if (c.asked) {
            EXPECT_EQ(boxes.Shown().back().messageId, 57377U);
            EXPECT_EQ(boxes.Shown().back().buttons, xfMsgButtons::YesNo);
        }
        // A hidden field is stored as its name followed by a semicolon, so QTY becomes "QTY;".
        EXPECT_EQ(Setting(L"HiddenFields"), c.hidden);
        // The grid keeps its columns until the form is loaded again.
        EXPECT_EQ(Col(L"QTY"), column);
    }
}

TEST_F(GridMenus, TheCalendarsDateGoesIntoTheRecordsCell) {
    // Day 31, month 12 and year 00 differ from one another, so the order of the parts can be read
    // off the result: 311200 is day first, 001231 is year first.
    const QDate last(2000, 12, 31);
    const struct Case {
        const char* name;
        const wchar_t* field;
        int chosen;
        QDate date;
        const wchar_t* stored;
    } cases[] = {
        {"6-digit numeric: two-digit year", L"DUE", 1, last, L"311200"},
        {"8-digit numeric: four-digit year", L"DAY8", 1, last, L"31122000"},
        {"a year of the last century", L"DUE", 1, QDate(1999, 3, 7), L"070399"},
        {"a year past 2099 keeps two digits", L"DUE", 1, QDate(2105, 1, 2), L"020105"},
        {"cleared", L"DUE", 0, last, L""},
        {"a date field of 8: its own date text", L"WHEN", 1, last, L"31/12/00"},
        {"a date field cleared", L"WHEN", 0, last, L""},
        {"a value order without a date keyword: rebuilt in that order", L"NUMD", 1, last, L"001231"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu menu;
        // The calendar's date goes to the cell whose menu was built last. Row 3 makes that record
        // 1, so this call must come before OnCalendarDate.
        ASSERT_TRUE(grid->BuildCellMenu(menu, 3, Col(c.field)));
        xfSubfileRow* row = subfile->GetRow(1);
        // The change code and indicator 27 are cleared first, so finding them set afterwards shows
        // that this date did it and not the case before.
        row->SetChangeCode(L' ');
        row->GetIndicators().SetIndicator(27, false);
        // Both texts are copied as strings before the call, to be compared with what the fields
        // show after it.
        const std::wstring templateValue = Rules(c.field)->GetShownText();
        const std::wstring otherRecord = subfile->GetRow(0)->FindField(c.field)->GetShownText();
        // With 0 as the first argument the date passed along is ignored and the cell is emptied;
        // with 1 the date is stored.
        EXPECT_EQ(grid->OnCalendarDate(c.chosen, c.date), 0);
        EXPECT_EQ(row->FindField(c.field)->GetShownText(), c.stored);
        EXPECT_EQ(row->GetChangeCode(), L'C');
        // The column's template field is left alone; the other records too.
        EXPECT_EQ(Rules(c.field)->GetShownText(), templateValue);
        EXPECT_EQ(subfile->GetRow(0)->FindField(c.field)->GetShownText(), otherRecord);
        // Keyword 2016 of DUE turns its indicator on.
        EXPECT_EQ(row->GetIndicators().IsOn(27), std::wstring(c.field) == L"DUE");
    }
    // Without a cell worked on, nothing changes.
    QMenu heading;
    // The loop left record 1's cell as the one worked on. A refused menu has to drop it, or the
    // date below would still be written there.
    EXPECT_FALSE(grid->BuildCellMenu(heading, 3, 99));
    subfile->GetRow(1)->SetChangeCode(L' ');
    // The call returns 0 here as well, just as when it stores a date, so the unchanged change code
    // is what shows that nothing was written.
    EXPECT_EQ(grid->OnCalendarDate(1, last), 0);
    EXPECT_EQ(subfile->GetRow(1)->GetChangeCode(), L' ');
}

TEST_F(GridMenus, ScreenshotsOfTheCellAndSubfileMenus) {
    // With the signature tools, mail and record 1's web reference, the cell menu has its save,
    // signature and mail entries all at once for the picture.
    xfWriteProfileBool(kUserSection, L"SignatureTools", true);
    mail = true;
    QMenu cell(grid);
    ASSERT_TRUE(grid->BuildCellMenu(cell, 3, Col(L"DOC")));
    // Unlike exec, popup returns at once, so the events are processed next to get the menu on the
    // screen before it is grabbed.
    cell.popup(grid->mapToGlobal(QPoint(40, 40)));
    QCoreApplication::processEvents();
    ASSERT_TRUE(cell.isVisible());
    EXPECT_TRUE(cell.grab().save(kvtest::ScreenshotPath("grid-cell-menu.png")));
    cell.close();

    // A saved setting and the finished attachments check fill the optional parts of the subfile
    // menu before it is pictured.
    subfile->AddSflSetting(L"", L"", L"", L"", L"Per cliente", L"x", false, 5001);
    grid->SetAttachmentsChecked(true);
    QMenu menu(grid);
    grid->BuildSubfileMenu(menu);
    menu.popup(grid->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::processEvents();
    ASSERT_TRUE(menu.isVisible());
    EXPECT_TRUE(menu.grab().save(kvtest::ScreenshotPath("grid-subfile-menu.png")));
    menu.close();
}

} // namespace
