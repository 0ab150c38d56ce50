// The grid's cell actions (calendar, calculator, save as, properties, paste), the host's settings applied to
// the grid and the program's own setting put back, the settings bar's lists, the attachment marks of an
// attachments check and the cell marks.
#include "CBase64Coder.h"
#include "kvGridScreen.h"
#include "xfCalcolatrice.h"
#include "xfDrawingAndFormatting.h"
#include "xfFieldServices.h"
#include "xfHelpPropertiesHook.h"
#include "xfJobModel.h"
#include "xfKestrav400Session.h"
#include "xfMessageBox.h"
#include "xfPopupCalendar.h"
#include "xfPropertiesDlg.h"
#include "xfSflSettingsBar.h"
#include "xfSubfileRow.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QCoreApplication>
#include <QFrame>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace {

using kvtest::Add;
using kvtest::GridField;

// REGION, NAME (output texts), AMOUNT (numeric output), DUE (numeric input of 6), DAY8 (numeric input of
// 8), WHEN (a *DMY date of 8), QTY (numeric input of kind 45, no decimals), DOC (a reference). Record b
// shows on row b + 2.
const std::vector<GridField> kFields = {
    {L"REGION", L'A', 2, 4, 1, 2}, {L"NAME", L'A', 2, 8, 1, 7},  {L"AMOUNT", L'N', 2, 7, 1, 16},
    {L"DUE", L'N', 1, 6, 1, 24},   {L"DAY8", L'N', 1, 8, 1, 31}, {L"WHEN", L'A', 1, 8, 1, 40},
    {L"QTY", L'N', 45, 5, 1, 49},  {L"DOC", L'A', 2, 22, 1, 55},
};

// The calculators open over the grid (the popups carry no meta-object of their own).
std::vector<xfCalcolatrice*> Calculators(QWidget& grid) {
    std::vector<xfCalcolatrice*> found;
    // The search by type goes through Qt's meta-object, so it has to ask for QFrame. The C++ cast
    // then keeps the calculators among the frames found.
    for (QFrame* frame : grid.findChildren<QFrame*>()) {
        if (auto* calculator = dynamic_cast<xfCalcolatrice*>(frame)) {
            found.push_back(calculator);
        }
    }
    return found;
}

// Closed popups go at once.
void DropClosed() {
    // Deferred deletions wait for an event loop, which a test body does not run by itself.
    // Delivering them here, for any receiver, keeps a closed popup from being found by the next
    // step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Base64 output is plain ASCII, so widening it character by character loses nothing.
std::wstring Base64(const std::string& text) {
    CBase64Coder coder;
    coder.EncodeBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return std::wstring(coder.EncodedView().begin(), coder.EncodedView().end());
}

// A settings document holding the setting texts, each in an "S" of its own SETTING.
std::string SettingsXml(std::initializer_list<const char*> settings) {
    // The setting texts go in unescaped, so one holding "<", such as 607=R(AMOUNT<SUM,COUNT>;),
    // would break the document and must be applied another way.
    std::string xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><KVDOC><KVHEAD><SETTINGS>";
    for (const char* s : settings) {
        xml += std::string("<SETTING Description=\"x\"><S>") + s + "</S></SETTING>";
    }
    return xml + "</SETTINGS></KVHEAD></KVDOC>";
}

// Widens byte by byte, which is right for ASCII text and not for other encodings.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Joins with a comma between names and none at the end: REGION and NAME give "REGION,NAME". No
// names give an empty string, which the expectations use for "no grouping" or "no sorting".
std::string Names(const std::vector<std::wstring>& names) {
    std::string out;
    for (const std::wstring& n : names) {
        out += (out.empty() ? "" : ",") + std::string(n.begin(), n.end());
    }
    return out;
}

// Shows a grid of three records tied to a job, with message boxes that are recorded and a file
// chooser that counts its calls and picks nothing. The actions can thus run without a dialog
// waiting for a user.
class GridCellActions : public kvtest::GridScreenTest {
protected:
    void SetUp() override {
        GridScreenTest::SetUp();
        MakeSubfile(kFields);
        // The column width doubles as the field length, so DUE holds 010299 and DAY8 holds
        // 01022005.
        for (const GridField& f : kFields) {
            Field(f.name.c_str()).SetLength(f.width);
        }
        Field(L"AMOUNT").SetDecimals(2);
        Add(Field(L"WHEN"), 2197, L"*DMY");
        AddRecords(3);
        const wchar_t* regions[] = {L"NORD", L"SUD", L"NORD"};
        // NORD stands in records 0 and 2 with SUD between them. Values are written with false as
        // the last argument, and the tests still expect a blank change code on a record prepared
        // this way.
        for (int r = 0; r < 3; ++r) {
            xfSubfileRow* row = subfile->GetRow(r);
            row->SetFieldValue(row->FindField(L"REGION"), regions[r], false);
        }
        master.SetJobLink(&job);
        subfile->SetJobLink(&job);
        job.CreateSession(L"KESTRAV400 2.0");
        // A failure here ends the set-up and the test body is skipped, but TearDown still runs, so
        // it must cope with a set-up that is half done.
        ASSERT_NE(Show(), nullptr);
        std::wstring mask;
        // The mask is not used afterwards; the call is made for the field itself. Rules looks the
        // field up through the grid, so this has to follow Show.
        Rules(L"WHEN")->SetupDateFormat(mask);
        // An empty path stands for a chooser closed without a choice. The count tells whether an
        // action got as far as asking.
        xfFieldViewport::SetSaveFileChooser([this](const std::wstring&, const std::wstring&) {
            ++chooserCalls;
            return std::wstring();
        });
    }
    void TearDown() override {
        // Both hooks are static and outlive the test, while the chooser captures this fixture and
        // the properties runner a local string. They are cleared so that a later test cannot call
        // into either.
        xfFieldViewport::SetSaveFileChooser(nullptr);
        xfPropertiesDlg::SetRunner(nullptr);
        GridScreenTest::TearDown();
        // The job goes before the formats do.
        subfile->SetJobLink(nullptr);
        master.SetJobLink(nullptr);
    }
    // The result is dereferenced unchecked, so the name must be one of kFields.
    xfFieldModel& Field(const wchar_t* name) { return *subfile->FindColumnField(name); }
    // Gives the position among the subfile's columns, or -1 for an unknown name. Col and Rules
    // pass that on unchecked, so they too need a name from kFields.
    [[nodiscard]] int FieldIndex(const wchar_t* name) const {
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            if (subfile->GetColumnField(i)->GetName() == name) {
                return i;
            }
        }
        return -1;
    }
    // The grid numbers its columns on its own terms, so a field's position has to be translated
    // before it is used as a cell's column.
    [[nodiscard]] int Col(const wchar_t* name) const { return grid->GetFieldColumn(FieldIndex(name)); }
    [[nodiscard]] xfFieldModel* Rules(const wchar_t* name) const {
        return grid->GetColumnFieldAt(FieldIndex(name));
    }
    // Records count from 0 here, whereas grid rows have an offset of 2: record 1 is the cell on
    // row 3.
    void SetCell(int record, const wchar_t* name, const std::wstring& value) {
        xfSubfileRow* row = subfile->GetRow(record);
        row->SetFieldValue(row->FindField(name), value, false);
    }
    // The cell menu of the record's cell, then its command.
    void RunFromMenu(const wchar_t* name, int record, int id) {
        // The menu is built but not shown; building it ties the command that follows to this cell.
        // If the assertion fails, only this helper returns and the calling test runs on.
        QMenu menu;
        ASSERT_TRUE(grid->BuildCellMenu(menu, record + 2, Col(name)));
        (void)grid->OnCommand(id);
    }
    std::string GroupNames() const { return Names(subfile->GetGroupFieldNames()); }
    std::string SortNames() const { return Names(subfile->GetSortFieldNames()); }

    xfJobModel job;
    xfScriptedMessageBox boxes;
    // Declared after boxes because it refers to them. Members are destroyed in reverse order, so
    // the redirection ends while the boxes still exist.
    xfScopedMessageBox scopedBoxes{boxes};
    int chooserCalls = 0;
};

TEST_F(GridCellActions, EachActionServesTheCellItsMenuWasOpenedOn) {
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    // What the action shows: the calendar's first day, whether a calculator opened, the messages, the
    // properties' value flag.
    const auto calendar = [this](const wchar_t* field, const wchar_t* text) {
        // The text is written before the menu is opened, because the calendar takes its first day
        // from the cell. On an output cell the menu is still built, but its calendar command
        // leaves no popup to find.
        SetCell(1, field, text);
        RunFromMenu(field, 1, kCmdCalendar);
        auto* popup = dynamic_cast<xfPopupCalendar*>(grid->GetOpenCalendar());
        if (popup == nullptr) {
            return std::string("no calendar");
        }
        // The date has to be read before closing, since the popup may be gone after DropClosed.
        const std::string shown = popup->GetCalendar()->selectedDate().toString(Qt::ISODate).toStdString();
        popup->close();
        DropClosed();
        return shown;
    };
    const auto calculator = [this](const wchar_t* field) {
        // Unlike the other actions this one works on the current cell, so no menu is involved. Row
        // 3 is record 1.
        grid->SetCurrentCell(3, Col(field));
        grid->ShowCalculator();
        const std::vector<xfCalcolatrice*> calculators = Calculators(*grid);
        const std::string opened = calculators.empty() ? "none" : "opened";
        for (xfCalcolatrice* c : calculators) {
            // Removed at once, or a later case expecting "none" would find this calculator.
            delete c;
        }
        return opened;
    };
    const auto saveAs = [this](const wchar_t* reference) {
        SetCell(1, L"DOC", reference);
        // The boxes pile up over the cases, so only those added from this point on belong to the
        // action.
        const std::size_t before = boxes.Shown().size();
        RunFromMenu(L"DOC", 1, kCmdSaveAs);
        std::string shown;
        for (std::size_t i = before; i < boxes.Shown().size(); ++i) {
            // The numbers are joined without a separator, so a message shown twice gives
            // 5738257382 and fails the comparison with 57382.
            shown += std::to_string(boxes.Shown()[i].messageId);
        }
        // The count is not reset between cases: a chooser opened in one would also show in the
        // save-as cases after it.
        return shown + (chooserCalls > 0 ? " chooser" : "");
    };
    const auto properties = [this](bool nonDisplay) {
        // ND depends on indicator 60, which is then set on record 1 alone. The same cell can thus
        // be tried shown (indicator off, displayed 1) and held back (indicator on, displayed 0).
        Add(Field(L"NAME"), 2041, L"ND", L"60");
        subfile->GetRow(1)->GetIndicators().SetIndicator(60, nonDisplay);
        std::string seen;
        // Takes the place of running the dialog, which would wait for a user, and notes what it
        // was given. If no dialog is asked for, the text stays empty and the case fails.
        xfPropertiesDlg::SetRunner([&seen](xfPropertiesDlg& dialog) {
            seen = std::string(dialog.GetFormatName().begin(), dialog.GetFormatName().end()) + " displayed " +
                   std::to_string(dialog.GetDisplayedValue());
            return 1;
        });
        RunFromMenu(L"NAME", 1, kCmdProperties);
        return seen;
    };
    // Each action reports its outcome as text, so that quite different actions share one table.
    // The dates read day, month, year: 010299 is 1 February 1999, while 993199 would be day 99 of
    // month 31 and so is no date.
    const struct Case {
        const char* name;
        std::function<std::string()> act;
        std::string expected;
    } cases[] = {
        {"a year part 99 opens in 1999", [&] { return calendar(L"DUE", L"010299"); }, "1999-02-01"},
        {"a two-digit year part 05 opens in 2005", [&] { return calendar(L"DUE", L"010205"); }, "2005-02-01"},
        {"eight digits carry their year", [&] { return calendar(L"DAY8", L"01022005"); }, "2005-02-01"},
        {"a date field's 99", [&] { return calendar(L"WHEN", L"01/02/99"); }, "1999-02-01"},
        {"a date field's 05", [&] { return calendar(L"WHEN", L"01/02/05"); }, "2005-02-01"},
        {"an invalid date opens on today", [&] { return calendar(L"DUE", L"993199"); }, today},
        {"an empty date opens on today", [&] { return calendar(L"WHEN", L""); }, today},
        {"no calendar on an output cell", [&] { return calendar(L"NAME", L"010299"); }, "no calendar"},
        {"the calculator on numeric input of kind 1", [&] { return calculator(L"DUE"); }, "opened"},
        {"and of kind 45", [&] { return calculator(L"QTY"); }, "opened"},
        {"never on a numeric output cell", [&] { return calculator(L"AMOUNT"); }, "none"},
        {"nor on text", [&] { return calculator(L"NAME"); }, "none"},
        {"save as of an FTP reference", [&] { return saveAs(L"ftp://srv/docs/b.pdf"); }, "57382"},
        {"save as of a file reference", [&] { return saveAs(L"file:c.pdf"); }, "57382"},
        // Nothing answers: the reference is never taken for a local file, nothing is offered for saving.
        {"save as of a web reference that cannot be fetched",
         [&] { return saveAs(L"http://127.0.0.1:1/docs/x.pdf"); }, "57382"},
        {"an empty reference does nothing", [&] { return saveAs(L""); }, ""},
        {"properties of a shown cell", [&] { return properties(false); }, "LIST displayed 1"},
        {"properties of a cell ND holds back", [&] { return properties(true); }, "LIST displayed 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that fails does not stop the loop, so the cases share one grid and each action
        // has to clear away what it opened.
        EXPECT_EQ(c.act(), c.expected);
    }
}

TEST_F(GridCellActions, TheCalendarsPickGoesIntoTheMenusCellAndTheCalculatorKeepsWholeNumbers) {
    SetCell(2, L"DAY8", L"01022005");
    RunFromMenu(L"DAY8", 2, kCmdCalendar);
    auto* popup = dynamic_cast<xfPopupCalendar*>(grid->GetOpenCalendar());
    ASSERT_NE(popup, nullptr);
    // Stands for a click on a day. 9 March 2024 must arrive in the field's own form, day, month
    // and four-digit year: 09032024.
    popup->Pick(QDate(2024, 3, 9));
    DropClosed();
    EXPECT_EQ(subfile->GetRow(2)->FindField(L"DAY8")->GetShownText(), L"09032024");
    EXPECT_EQ(subfile->GetRow(2)->GetChangeCode(), L'C');
    // Record 1 staying unchanged shows that the pick did not spill over to a neighbouring record.
    EXPECT_EQ(subfile->GetRow(1)->GetChangeCode(), L' ');

    // Alt+D opens it on the current cell.
    grid->SetCurrentCell(4, Col(L"DUE"));
    // Row 4 is record 2. The text is written after the cell became current, so the calendar must
    // read the cell when the key is pressed: 150386 is 15 March 1986.
    SetCell(2, L"DUE", L"150386");
    QTest::keyClick(grid, Qt::Key_D, Qt::AltModifier);
    popup = dynamic_cast<xfPopupCalendar*>(grid->GetOpenCalendar());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetCalendar()->selectedDate(), QDate(1986, 3, 15));
    popup->close();
    DropClosed();

    // A field without decimals takes the integer part of the calculator's result.
    grid->SetCurrentCell(3, Col(L"QTY"));
    grid->ShowCalculator();
    const std::vector<xfCalcolatrice*> calculators = Calculators(*grid);
    ASSERT_EQ(calculators.size(), 1U);
    // The separator is asked of the calculator, so the typed keys suit it whether it expects a
    // point or a comma.
    for (const wchar_t c : std::wstring(L"12") + xfCalcolatrice::GetDecimalSeparator() + L"7") {
        calculators.front()->OnChar(c);
    }
    calculators.front()->ApplyResult();
    // 12.7 becomes 12, where rounding would have given 13.
    EXPECT_EQ(subfile->GetRow(1)->FindField(L"QTY")->GetShownText(), L"12");
    // Deleting a child takes it off the grid's list of children, so the grid will not delete it
    // again.
    delete calculators.front();
}

TEST_F(GridCellActions, PastingReadsTheClipboardBoundedAndChangesNoCell) {
    // The text must be longer than kClipboardTextLimit, or the cut would not show.
    QApplication::clipboard()->setText(QString(5000, QLatin1Char('x')));
    grid->SetCurrentCell(3, Col(L"DUE"));
    const std::wstring before = subfile->GetRow(1)->FindField(L"DUE")->GetShownText();
    RunFromMenu(L"DUE", 1, kCmdPaste);
    EXPECT_EQ(grid->GetPastedText(), std::wstring(kClipboardTextLimit, L'x'));
    // The pasted text is kept by the grid alone; the cell's value and the record's change code
    // stay as they were.
    EXPECT_EQ(subfile->GetRow(1)->FindField(L"DUE")->GetShownText(), before);
    EXPECT_EQ(subfile->GetRow(1)->GetChangeCode(), L' ');
}

TEST_F(GridCellActions, HostSettingsRegroupTheGridInOrderAndBadDocumentsChangeNothing) {
    const auto encoded = [](std::initializer_list<std::string> documents) {
        std::wstring text = L"<KVDOC><SETTINGS>";
        for (const std::string& d : documents) {
            // Base64 uses no character that XML treats as markup, so the encoded document can
            // stand in the element as it is.
            text += L"<ENCODEDXML>" + Base64(d) + L"</ENCODEDXML>";
        }
        return text + L"</SETTINGS></KVDOC>";
    };
    const struct Case {
        const char* name;
        std::function<void()> apply;
        const char* groups;
        const char* sorts;
    } cases[] = {
        {"two encoded settings, in order: the second's grouping, the first's sort stays",
         [&] {
             // 603 carries the grouping and 602 the sorting. The second document has no 602, so
             // AMOUNT survives from the first; applied in reverse order, the grouping would end as
             // REGION.
             grid->ApplyEncodedSettings(encoded({SettingsXml({"603=R(REGION;C:1;);602=R(AMOUNT;);"}),
                                                 SettingsXml({"603=R(NAME;C:1;);"})}));
         },
         "NAME", "AMOUNT"},
        {"the last S of a setting counts",
         [&] {
             grid->ApplySettingsXml(Wide("<KVDOC><KVHEAD><SETTINGS><SETTING><S>603=R(NAME;);</S>"
                                         "<S>603=R(REGION;);</S></SETTING></SETTINGS></KVHEAD></KVDOC>"));
         },
         "REGION", ""},
        {"an encoded text that is not Base64 is passed over",
         [&] { grid->ApplyEncodedSettings(L"<KVDOC><X><ENCODEDXML>%%%</ENCODEDXML></X></KVDOC>"); }, "", ""},
        {"not XML", [&] { grid->ApplySettingsXml(L"603=R(NAME;);"); }, "", ""},
        {"unfinished XML",
         [&] { grid->ApplySettingsXml(L"<KVDOC><KVHEAD><SETTINGS><SETTING><S>603=R(NAME;);</S>"); }, "", ""},
        {"SETTINGS not first in KVHEAD",
         [&] {
             // The document is otherwise well formed and its setting valid, so the element before
             // SETTINGS alone decides the outcome.
             grid->ApplySettingsXml(Wide("<KVDOC><KVHEAD><X/><SETTINGS><SETTING><S>603=R(NAME;);</S></SETTING>"
                                         "</SETTINGS></KVHEAD></KVDOC>"));
         },
         "", ""},
        {"another root", [&] { grid->ApplySettingsXml(Wide("<DOC><KVHEAD><SETTINGS><SETTING><S>603=R(NAME;);"
                                                          "</S></SETTING></SETTINGS></KVHEAD></DOC>")); },
         "", ""},
        {"an entity is refused",
         [&] {
             // Expanded, the entity would yield a valid grouping by NAME, so an empty result shows
             // that it was not taken.
             grid->ApplySettingsXml(Wide("<!DOCTYPE KVDOC [<!ENTITY g \"603=R(NAME;);\">]><KVDOC><KVHEAD>"
                                         "<SETTINGS><SETTING><S>&g;</S></SETTING></SETTINGS></KVHEAD></KVDOC>"));
         },
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must start without grouping or sorting, or one expecting none would see what
        // the case before left. The flag is lowered first because an active user setting is meant
        // to hold against the program's keywords applied next.
        subfile->SetUserSettingActive(0);
        subfile->ApplySettings(L"603=;602=;");
        c.apply();
        EXPECT_EQ(GroupNames(), c.groups);
        EXPECT_EQ(SortNames(), c.sorts);
    }
    // A user's setting holds: the host's own keywords do not undo it.
    grid->ApplySettingsXml(Wide(SettingsXml({"603=R(REGION;C:1;);"})));
    EXPECT_EQ(subfile->IsUserSettingActive(), 1);
    // The applying flag covers just the time of the call, whereas the active flag stays up
    // afterwards.
    EXPECT_EQ(subfile->IsApplyingUserSetting(), 0);
}

TEST_F(GridCellActions, TheProgramsSettingComesBackAfterTheUsersOwn) {
    // The program's setting, as the host applies it.
    subfile->ApplySettings(L"603=R(REGION;C:1;);602=R(NAME;);");
    grid->DoDataExchange(0);
    grid->ApplySettingsXml(Wide(SettingsXml({"603=R(NAME;C:1;);602=R(AMOUNT;);"})));
    // Without this check the test could pass although the user's setting had never replaced the
    // program's.
    ASSERT_EQ(GroupNames(), "NAME");
    // A further change to the sorting, which must vanish as well: the list has to end as NAME
    // alone.
    subfile->PutSortFieldFirst(L"DUE");

    grid->SetSettingsProgram(L"JXSFLSTGS", false);
    ASSERT_EQ(grid->OnCommand(9221), 1);
    EXPECT_EQ(GroupNames(), "REGION");
    EXPECT_EQ(SortNames(), "NAME");
    EXPECT_EQ(subfile->IsUserSettingActive(), 0);
}

TEST_F(GridCellActions, TheSettingsBarsListsComeFromTheModel) {
    xfSflSettingsBar bar;
    // Without a bar, adding a grouping does nothing.
    ASSERT_EQ(grid->OnCommand(9218), 1);
    // The command returned 1 without a bar too, so its result says nothing about the lists; what
    // the bar holds afterwards does.
    xfSetSflSettingsBarSource([&bar] { return &bar; });
    subfile->ApplySettings(L"603=R(REGION;C:1;);602=R(NAME;XNAME;);607=R(AMOUNT<SUM,COUNT>;);");
    grid->DoDataExchange(0);
    ASSERT_EQ(grid->OnCommand(9218), 1);
    std::string lists;
    for (const auto& g : bar.GetGrouping()) {
        lists += "G:" + std::string(g.name.begin(), g.name.end()) + " ";
    }
    for (const auto& s : bar.GetSorting()) {
        lists += "S:" + std::string(s.name.begin(), s.name.end()) + " ";
    }
    for (const auto& [list, t] : bar.GetTotals()) {
        lists += std::string(list.begin(), list.end()) + ":" + std::string(t.name.begin(), t.name.end()) + " ";
    }
    // The grouping field leads the sorting list although 602 names only NAME. AMOUNT<SUM,COUNT>
    // becomes two entries, one in TOTAL and one in COUNT.
    EXPECT_EQ(lists, "G:REGION S:REGION S:NAME TOTAL:AMOUNT COUNT:AMOUNT ");
    ASSERT_FALSE(bar.GetGrouping().empty());
    // The types are the letters given in kFields: REGION is A, AMOUNT is N.
    EXPECT_EQ(bar.GetGrouping().front().type, L"A");
    EXPECT_EQ(bar.GetTotals().front().second.type, L"N");
    // Filled again, the lists start empty.
    grid->FillSettingsBar();
    // Two entries, REGION and NAME; had the second filling been added to the first there would be
    // four.
    EXPECT_EQ(bar.GetSorting().size(), 2U);
}

TEST_F(GridCellActions, AnAttachmentsAnswerMarksOneRecordPerCharacter) {
    const auto answer = [this](const std::string& ebcdic) {
        const std::filesystem::path file = scratch.path() / "KVLANSWER";
        // Binary mode keeps the bytes as given. The stream is a temporary, closed at the end of
        // the statement, so the content is on disk before the path is handed out.
        std::ofstream(file, std::ios::binary) << ebcdic;
        return file;
    };
    // A mark set beforehand tells "left alone" from "cleared" for the record that the short answer
    // does not reach.
    subfile->GetRow(2)->SetAttachmentMark(1);
    // "SN" in EBCDIC, then a line end and more that is not read.
    const std::filesystem::path file = answer("\xE2\xD5\x25\xD5\xD5\xD5");
    ASSERT_EQ(grid->ReadAttachmentAnswer(file.wstring()), 1);
    // S gives mark 1 and N gives mark 2. Record 2 keeps its 1; had reading gone on past the 0x25
    // byte, an N would have made it 2.
    EXPECT_EQ(subfile->GetRow(0)->GetAttachmentMark(), 1);
    EXPECT_EQ(subfile->GetRow(1)->GetAttachmentMark(), 2);
    EXPECT_EQ(subfile->GetRow(2)->GetAttachmentMark(), 1);
    // The answer is removed once read, so it cannot be taken for the next one.
    EXPECT_FALSE(std::filesystem::exists(file));

    // A longer answer than the records marks the records alone.
    ASSERT_EQ(grid->ReadAttachmentAnswer(answer(std::string(10000, '\xD5')).wstring()), 1);
    // The record goes from 1 to 2, so the answer was applied up to the last record and the
    // remaining characters had no effect.
    EXPECT_EQ(subfile->GetRow(2)->GetAttachmentMark(), 2);

    // No file: "Richiesta non eseguibile."
    const std::size_t before = boxes.Shown().size();
    EXPECT_EQ(grid->ReadAttachmentAnswer((scratch.path() / "none").wstring()), 0);
    ASSERT_EQ(boxes.Shown().size(), before + 1);
    EXPECT_EQ(boxes.Shown().back().messageId, 57380U);

    // "Cancella verifica" clears every mark.
    grid->SetAttachmentsChecked(true);
    // The previous answer left nonzero marks, so the zeros expected below can only come from this
    // command.
    ASSERT_EQ(grid->OnCommand(9083), 1);
    EXPECT_FALSE(grid->IsAttachmentsChecked());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(subfile->GetRow(i)->GetAttachmentMark(), 0);
    }
}

TEST_F(GridCellActions, TheFirstVisibleRecordAndTheCountInView) {
    // With the three of the set-up this makes 63 records, so a count below 63 shows that the view
    // and not the whole subfile was measured.
    AddRecords(60);
    grid->DoDataExchange(0);
    int first = 0;
    int count = 0;
    grid->GetVisibleRecords(first, count);
    // Records count from 1 here, unlike GetRow. The first data row is 2, so top row 12 below gives
    // record 11.
    EXPECT_EQ(first, 1);
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 63);
    grid->SetTopRow(12);
    grid->GetVisibleRecords(first, count);
    EXPECT_EQ(first, 11);
}

TEST(GridCellMarks, EachKindDrawsItsColourAtItsCornerOfTheNarrowedCell) {
    // The cell is 40 x 20: the marks keep 3 pixels off its right (and 4 off its bottom for 3 and 4).
    const struct Case {
        // With 3 pixels kept free at the right of 40, the last usable column is 36; with 4 free at
        // the bottom of 20, the last usable row is 15. Kind 0 draws nothing.
        int kind;
        QPoint at;
        QColor colour;
    } cases[] = {{1, {36, 0}, QColor(255, 0, 0)},
                 {2, {0, 0}, QColor(71, 139, 83)},
                 {3, {36, 15}, QColor(255, 156, 23)},
                 {4, {0, 15}, QColor(0, 0, 255)},
                 {0, {0, 0}, QColor(Qt::white)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter has a block of its own so that it has finished before the image is read.
            QPainter painter(&image);
            xfSubfileControl::DrawCellMark(painter, QRect(0, 0, 40, 20), c.kind);
        }
        EXPECT_EQ(image.pixelColor(c.at), c.colour);
        int marked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                marked += image.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
                // Checks that no mark touches the last two columns, whatever its corner.
                EXPECT_FALSE(x >= 38 && image.pixelColor(x, y) != QColor(Qt::white)) << x << "," << y;
            }
        }
        // A mark is four pixels in total, so one of the right colour but the wrong size fails too.
        EXPECT_EQ(marked, c.kind == 0 ? 0 : 4);
    }
}

// help entries
TEST_F(GridCellActions, HelpOfACellAsksForTheHelpEntriesOfItsColumnsField) {
    constexpr int kCmdHelpEntries = 9207;
    std::vector<xfHelpPropertiesRequest> asked;
    // Records the request in place of opening anything, so the test can look at what the grid
    // passed on.
    xfSetHelpPropertiesOpener([&asked](const xfHelpPropertiesRequest& request) { asked.push_back(request); });
    RunFromMenu(L"NAME", 2, kCmdHelpEntries);
    ASSERT_EQ(asked.size(), 1u);
    // Compared by address: the request must carry the subfile's column field itself, although the
    // menu was opened on record 2.
    EXPECT_EQ(asked[0].model, &Field(L"NAME"));
    EXPECT_EQ(asked[0].parent, grid);
    EXPECT_EQ(asked[0].formatUnderMouse, nullptr);
}

} // namespace
