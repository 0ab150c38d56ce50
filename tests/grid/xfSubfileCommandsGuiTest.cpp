// The grid's host commands for cells: which catalogue commands apply to a cell of a record, the commands
// of hidden columns, the buttons of the commands bars, the cached command lists, the help topics of a cell
// and the commands menu tree.
#include "kvGridScreen.h"
#include "xfButtonInfo.h"
#include "xfFieldMenu.h"
#include "xfFormatJob.h"
#include "xfHostEnvironmentLink.h"
#include "xfIniFile.h"
#include "xfKvCmd.h"
#include "xfMenuItems.h"
#include "xfSubfileRow.h"
#include "xfToolbarCommands.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using kvtest::GridField;

// OPT (input of one), CUSTNO (numeric 6), CUSTKEY (hidden, 8), CUSTNAME (30), NOTE (hidden, 10), CITY (20).
// Record b shows on row b + 2; record b's values are the field name and b + 1 ("CUSTKEY2").
const std::vector<GridField> kFields = {
    {L"OPT", L'A', 1, 1, 1, 2},       {L"CUSTNO", L'N', 2, 6, 1, 5},  {L"CUSTKEY", L'A', 2, 8, 1, 12},
    {L"CUSTNAME", L'A', 2, 30, 1, 21}, {L"NOTE", L'A', 2, 10, 1, 52}, {L"CITY", L'A', 2, 20, 1, 63},
};

// A short form of a command's parameter rule for the tests. The members after the names have
// defaults, so a case gives only the leading ones: {{L"CITY"}, L"A", 1, 20} is an optional
// alphanumeric parameter of length 1 to 20. The initialisers are positional, so a new member
// belongs at the end.
struct Param {
    std::vector<std::wstring> names;
    std::wstring type = L"A";
    int from = 1;
    int to = 30;
    std::wstring required;
    int kind = 0; // 0 "%", 1 "&", 2 both
};

// Builds a catalogue command in memory, without a commands document. Command text and caption are
// both derived from the key: key "A" gives "CALL PGM(A)" and "Menu/A". The rule's parameters and
// the lists of kinds, types and lengths run parallel, so each parameter must add one entry to all
// four.
xfToolbarCommand Definition(const wchar_t* key, std::vector<Param> params, int fillMode = 0, int first = 0,
                            int second = 0, const wchar_t* category = L"1") {
    xfToolbarCommand command;
    command.key = key;
    command.category = category;
    command.command = L"CALL PGM(" + std::wstring(key) + L")";
    command.caption = std::wstring(L"Menu/") + key;
    command.id = 15000;
    command.fillMode = fillMode;
    // The two minimums matter together with the fill mode. Case F passes mode 1 with a first
    // minimum of 0 and applies although its one parameter is unfilled; case J passes mode 2 with a
    // second minimum of 1 and is refused, as its "&" parameter finds no field.
    command.firstMinimum = first;
    command.secondMinimum = second;
    for (const Param& p : params) {
        xfCommandParameterRule rule;
        rule.names = p.names;
        rule.type = p.type;
        rule.lengthFrom = p.from;
        rule.lengthTo = p.to;
        rule.decimals = 0;
        rule.required = p.required;
        command.rule.parameters.push_back(rule);
        command.kinds.push_back(p.kind);
        command.types.push_back(p.type);
        command.lengths.push_back(-1);
    }
    return command;
}

// Gives each test a shown list of three records with two hidden columns, CUSTKEY and NOTE, lying
// between shown ones. That column order decides several expected results, so moving a field in the
// table changes more than the layout.
class GridCommands : public kvtest::GridScreenTest {
protected:
    void SetUp() override {
        GridScreenTest::SetUp();
        MakeSubfile(kFields);
        for (const GridField& f : kFields) {
            // Gives the columns the lengths that the commands' ranges are written for: CUSTNO with
            // 6 fits 1 to 6, CUSTKEY with 8 fits 1 to 8.
            subfile->FindColumnField(f.name)->SetLength(f.width);
        }
        subfile->FindColumnField(L"CUSTKEY")->SetHiddenFlag(1);
        subfile->FindColumnField(L"NOTE")->SetHiddenFlag(1);
        AddRecords(3);
        // Customer numbers 0 (a numeric zero), 102 and 103.
        for (int r = 0; r < 3; ++r) {
            // Replaces the generated text in CUSTNO with digits, since the column is numeric.
            // Record index 1 gets "10" followed by "2", hence the "102" expected on grid row 3
            // throughout.
            xfSubfileRow* row = subfile->GetRow(r);
            row->SetFieldValue(row->FindField(L"CUSTNO"), r == 0 ? L"0" : L"10" + std::to_wstring(r + 1), false);
        }
        // Shown last, once columns, hidden flags and values are in place. A failed assertion here
        // also keeps the test body from running, so the tests use the grid without checking it.
        ASSERT_NE(Show(), nullptr);
    }
    void TearDown() override {
        // The catalogue hangs on the global host link and not on the fixture, so it would
        // otherwise carry over into the next test.
        xfGetHostLink().GetCommands().RemoveAll();
        GridScreenTest::TearDown();
    }
    // Loads the catalogue from the commands document's XFCMD elements.
    void LoadCatalogue(const std::string& commands) {
        const std::filesystem::path file = scratch.path() / "kvcmd.xml";
        // The stream is a temporary: it is destroyed at the end of this statement, which flushes
        // and closes the file before ParseFile reads it. A named stream would need closing first.
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XFCMDDOC>" << commands << "</XFCMDDOC>";
        // Emptied first, so that a second load within one test replaces the catalogue. The help
        // topics test depends on this when it loads a shorter one and expects a lower number of
        // topics.
        xfGetHostLink().GetCommands().RemoveAll();
        ASSERT_EQ(xfGetHostLink().GetCommands().ParseFile(file.wstring()), 1);
    }
    // Finds the field by name in the subfile's column order and translates its index into the
    // grid's own column number, as the two need not be equal. An unknown name gives -1, which no
    // test here asks for.
    [[nodiscard]] int Col(const wchar_t* name) const {
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            if (subfile->GetColumnField(i)->GetName() == name) {
                return grid->GetFieldColumn(i);
            }
        }
        return -1;
    }
};

// Which commands apply to a cell: name patterns, types, required values, fill modes, the record's other
// fields and the hidden field a key is mapped to.
TEST_F(GridCommands, ApplicabilityOfCommandsToACell) {
    // Shared by the cases that need a required numeric parameter. Record index 0 holds a numeric
    // zero, which does not count as a value for it, while 102 in the next record does.
    const Param custno{{L"CUSTNO"}, L"N", 1, 6, L"Y", 0};
    const struct Case {
        const char* name;
        xfToolbarCommand definition;
        int record;
        const wchar_t* cell;
        const wchar_t* fieldName;
        bool checkTypes;
        int expected;
        // One entry for each parameter, filled or not: case J expects two although no record has a
        // field NOPE. Values can also be left behind by a refused command, as case M returns 0 and
        // still has "102", so the return value alone tells whether the command applies.
        std::vector<std::wstring> values;
    } cases[] = {
        {"the cell's own field", Definition(L"A", {custno}), 1, L"CUSTNO", L"", true, 1, {L"102"}},
        {"\"%\" at the end: exactly one more character", Definition(L"B", {{{L"CUSTN%"}, L"N", 1, 6}}), 1, L"CUSTNO",
         L"", true, 1, {L"102"}},
        {"\"%\" at the end: two more characters do not match", Definition(L"C", {{{L"CUST%"}, L"N", 1, 6}}), 1,
         L"CUSTNO", L"", true, 0, {L""}},
        {"\"*\" at the end: any run", Definition(L"D", {{{L"CUST*"}, L"N", 1, 6}}), 1, L"CUSTNO", L"", true, 1,
         {L"102"}},
        {"required numeric zero: no value, mode 0 refuses", Definition(L"E", {custno}), 0, L"CUSTNO", L"", true, 0,
         {L""}},
        {"required numeric zero: mode 1 may miss it", Definition(L"F", {custno}, 1, 0), 0, L"CUSTNO", L"", true, 1,
         {L""}},
        {"type that does not fit is passed over", Definition(L"G", {{{L"CUSTNO"}, L"A", 1, 6}}), 1, L"CUSTNO", L"",
         true, 0, {L""}},
        {"a parameter from the record's other field", Definition(L"H", {custno, {{L"CITY"}, L"A", 1, 20}}), 1,
         L"CUSTNO", L"", true, 1, {L"102", L"CITY2"}},
        {"with type checks the cell must fit a parameter", Definition(L"I", {{{L"CITY"}, L"A", 1, 20}}), 2,
         L"CUSTNO", L"", true, 0, {L""}},
        {"without them the record's field fills it", Definition(L"I", {{{L"CITY"}, L"A", 1, 20}}), 2, L"CUSTNO",
         L"", false, 1, {L"CITY3"}},
        {"mode 2 counts the \"&\" parameters", Definition(L"J", {{{L"CUSTNO"}, L"N", 1, 6, L"", 0},
                                                               {{L"NOPE"}, L"A", 1, 6, L"", 1}}, 2, 0, 1),
         1, L"CUSTNO", L"", true, 0, {L"102", L""}},
        {"the hidden field the key is mapped to", Definition(L"K", {{{L"CUSTKEY"}, L"A", 1, 8, L"Y"}}), 1,
         L"CITY", L"CUSTKEY", true, 1, {L"CUSTKEY2"}},
        {"no field of that name", Definition(L"L", {{{L"CUSTKEY"}, L"A", 1, 8}}), 1, L"CITY", L"GONE", true, 0,
         {}},
        {"an unknown fill mode", Definition(L"M", {custno}, 7), 1, L"CUSTNO", L"", true, 0, {L"102"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfFieldCommand values;
        // The case counts records from 0, while the first record stands on grid row 2; record 1 is
        // therefore asked for as row 3. A mapped field name makes the hidden field the source
        // instead of the cell: case K stands on CITY and yields "CUSTKEY2".
        EXPECT_EQ(grid->IsCellCommandApplicable(c.definition, c.record + 2, Col(c.cell), values, c.fieldName,
                                                c.checkTypes, false),
                  c.expected);
        EXPECT_EQ(values.values, c.values);
        // The case whose mapped field GONE does not exist expects no values, and for it the key,
        // format and library are left unchecked.
        if (!c.values.empty()) {
            EXPECT_EQ(values.key, c.definition.key);
            EXPECT_EQ(values.format, L"KVLIST");
            EXPECT_EQ(values.library, L"KVLIB");
        }
    }
    // Outside the records nothing applies and nothing is read.
    xfFieldCommand values;
    // The same command applies on row 3, so the 0 is due to the row alone: three records take rows
    // 2 to 4, and 40 lies beyond them.
    EXPECT_EQ(grid->IsCellCommandApplicable(Definition(L"A", {custno}), 40, Col(L"CUSTNO"), values, L"", true,
                                            false),
              0);
    EXPECT_TRUE(values.key.empty());
}

// A key reached by a shown and a hidden field is a hidden column's command only when a hidden field comes
// after the last shown one; attachments keep every key a column accepts.
TEST_F(GridCommands, CommandsOfHiddenColumnsFollowTheColumnOrder) {
    // Makes a command with a single alphanumeric parameter that accepts any of the names separated
    // by ";". The range 1 to 30 takes in every alphanumeric column of the list, so neither type
    // nor length decides the outcome, only the columns' order and the category.
    const auto command = [](const char* key, const char* category, const char* names) {
        return std::string("<XFCMD><CMDKEY>") + key + "</CMDKEY><TEXT>Menu/" + key + "</TEXT><KVCMD>CALL " + key +
               " PARM('%1')</KVCMD><KVCMDCATG>" + category + "</KVCMDCATG><V1 N=\"" + names +
               "\" T=\"A\" LF=\"1\" LT=\"30\" D=\"0\" LO=\"8\"/></XFCMD>";
    };
    // The columns run OPT, CUSTNO, CUSTKEY, CUSTNAME, NOTE, CITY. "OPT;CUSTKEY" ends on a hidden
    // column and is kept; "CUSTKEY;CUSTNAME" ends on a shown one and is dropped; "CITY" reaches no
    // hidden column. LINK is kept out of this list and is collected separately below.
    LoadCatalogue(command("SHOWNFIRST", "1", "OPT;CUSTKEY") + command("HIDDENFIRST", "1", "CUSTKEY;CUSTNAME") +
                  command("SHOWNONLY", "1", "CITY") + command("TWOHIDDEN", "1", "CUSTKEY;NOTE") +
                  command("LINK", "5", "CUSTKEY;CITY"));
    grid->CollectHiddenFieldCommands();
    const xfHiddenCommandKeys& commands = grid->GetHiddenCommandKeys(2185);
    EXPECT_EQ(commands.keys, (std::vector<std::wstring>{L"SHOWNFIRST", L"TWOHIDDEN"}));
    EXPECT_EQ(commands.fields.at(L"SHOWNFIRST"), L"CUSTKEY");
    // Both of this key's fields are hidden, and the later column is the one recorded: NOTE, not
    // CUSTKEY.
    EXPECT_EQ(commands.fields.at(L"TWOHIDDEN"), L"NOTE");
    EXPECT_EQ(commands.fields.count(L"HIDDENFIRST"), 0U);
    EXPECT_EQ(commands.state, 1);
    // The state is kept for each kind of list: 2185, which found keys, stands at 1 while 2186
    // stands at 2.
    EXPECT_EQ(grid->GetHiddenCommandKeys(2186).state, 2);
    EXPECT_EQ(grid->GetHiddenFieldCommands(2185).size(), 2U);

    std::vector<std::wstring> links;
    std::map<std::wstring, std::wstring> linkFields;
    grid->CollectAttachmentCommands(links, linkFields);
    EXPECT_EQ(links, (std::vector<std::wstring>{L"LINK"}));
    // Here a shown column at the end does not rule the key out. LINK accepts CUSTKEY and CITY, and
    // the later of them, CITY, is recorded as its field.
    EXPECT_EQ(linkFields.at(L"LINK"), L"CITY");

    // Another kind finds nothing; the rebuild starts from empty lists.
    std::vector<std::wstring> keys{L"OLD"};
    std::map<std::wstring, std::wstring> fields{{L"OLD", L"X"}};
    grid->RebuildHiddenFieldCommands(2999, keys, fields);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(fields.empty());
}

// The buttons of bar 9200 for a record: the hidden field's value fills the command; the caption comes from
// the command text after ";" or from the last part of the caption path; the maximum is kept.
TEST_F(GridCommands, ToolbarButtonsOfHiddenColumnsForARecord) {
    LoadCatalogue(
        "<XFCMD><CMDKEY>DSPORD</CMDKEY><TEXT>Ordini/Visualizza ordini</TEXT><KVCMD>CALL PGM(ORDDSP) PARM('%1')"
        "</KVCMD><KVCMDCATG>1</KVCMDCATG><V1 N=\"CUSTKEY\" T=\"A\" LF=\"1\" LT=\"8\" D=\"0\" LO=\"8\" M=\"Y\"/>"
        "</XFCMD>"
        "<XFCMD><CMDKEY>NOTES</CMDKEY><TEXT>Note</TEXT><KVCMD>CALL NOTES;Note del cliente</KVCMD><KVCMDCATG>1"
        "</KVCMDCATG><V1 N=\"NOTE\" T=\"A\" LF=\"1\" LT=\"10\" D=\"0\" LO=\"10\"/></XFCMD>");
    grid->CollectHiddenFieldCommands();
    std::vector<xfFieldCommand> values;
    std::vector<xfButtonInfo> buttons;
    // Grid row 3 is the second record, hence values ending in 2. NONE is not in the catalogue and
    // is passed over without ending the search, so three keys give two buttons. Buttons and values
    // come back in the order of the keys, entry for entry.
    ASSERT_EQ(grid->CollectToolbarButtons(subfile, {L"DSPORD", L"NOTES", L"NONE"}, 10, 3, values, buttons, 9200), 2);
    EXPECT_EQ(buttons[0].m_caption, L"Visualizza ordini");
    EXPECT_EQ(buttons[1].m_caption, L"Note del cliente");
    EXPECT_EQ(values[0].key, L"DSPORD");
    EXPECT_EQ(values[0].values, std::vector<std::wstring>{L"CUSTKEY2"});
    // The field reads "HIDDEN" instead of the column's name, which marks the command as one that
    // came through a hidden column.
    EXPECT_EQ(values[0].field, L"HIDDEN");
    EXPECT_EQ(values[1].values, std::vector<std::wstring>{L"NOTE2"});

    // The lists still hold the two entries of the previous call. The result counts this call's
    // buttons only, and the limit of 1 stops before NOTES.
    EXPECT_EQ(grid->CollectToolbarButtons(subfile, {L"DSPORD", L"NOTES"}, 1, 3, values, buttons, 9200), 1);
    // The key and row that gave a button above give none for another bar number or without a
    // subfile. The buttons must also end up empty, so entries of an earlier call do not survive.
    EXPECT_EQ(grid->CollectToolbarButtons(subfile, {L"DSPORD"}, 10, 3, values, buttons, 9201), 0);
    EXPECT_EQ(grid->CollectToolbarButtons(subfile, {L"DSPORD"}, 10, 3, values, buttons, 9999), 0);
    EXPECT_EQ(grid->CollectToolbarButtons(nullptr, {L"DSPORD"}, 10, 3, values, buttons, 9200), 0);
    EXPECT_TRUE(buttons.empty());
}

// A lookup's copy of a record carries the buttons of its hidden columns, most used first (the counts kept
// for the hidden lists once the catalogue is newer than the cache), and the lookup puts them in the bar's
// free slots.
TEST_F(GridCommands, TheLookupsCopyOffersTheHiddenColumnsButtonsInTheFreeSlots) {
    LoadCatalogue(
        "<XFCMD><CMDKEY>DSPORD</CMDKEY><TEXT>Ordini/Visualizza ordini</TEXT><KVCMD>CALL PGM(ORDDSP) PARM('%1')"
        "</KVCMD><KVCMDCATG>1</KVCMDCATG><V1 N=\"CUSTKEY\" T=\"A\" LF=\"1\" LT=\"8\" D=\"0\" LO=\"8\" M=\"Y\"/>"
        "</XFCMD>"
        "<XFCMD><CMDKEY>NOTES</CMDKEY><TEXT>Note</TEXT><KVCMD>CALL NOTES;Note del cliente</KVCMD><KVCMDCATG>1"
        "</KVCMDCATG><V1 N=\"NOTE\" T=\"A\" LF=\"1\" LT=\"10\" D=\"0\" LO=\"10\"/></XFCMD>");
    grid->CollectHiddenFieldCommands();
    std::wstring section;
    // The section name comes back through the argument, so this call has to precede the write and
    // the read of the cached counts.
    const std::filesystem::path cache = grid->GetCommandsCacheFile(section);
    ASSERT_FALSE(cache.empty());
    // Seeds counts that test two things at once: GONE has the highest count but no catalogue
    // entry, and NOTES outranks DSPORD although it stands after it.
    ASSERT_TRUE(xfIniWriteValue(cache, section, L"HIDDENcmd", L"GONE:9;DSPORD:2;NOTES:5;"));

    // The copy is taken for the current cell, so the cell is set first. Row 3 makes the second
    // record's key, "CUSTKEY2", the expected value.
    grid->SetCurrentCell(3, Col(L"CUSTNO"));
    const xfGridLookupCopy copy = grid->TakeLookupCopy();
    // Taking the copy also rewrites the cached list: GONE is dropped, while the other two keep
    // their counts. The text is not sorted by count; only the buttons below are, with NOTES at 5
    // before DSPORD at 2.
    EXPECT_EQ(xfIniReadValue(cache, section, L"HIDDENcmd").value_or(L""), L"DSPORD:2;NOTES:5;");
    ASSERT_EQ(copy.hiddenCommands.size(), 2U);
    EXPECT_EQ(copy.hiddenCommands[0].m_caption, L"Note del cliente");
    EXPECT_EQ(copy.hiddenCommands[1].m_caption, L"Visualizza ordini");
    ASSERT_EQ(copy.hiddenCommandValues.size(), 2U);
    // Values follow the same order as the buttons: index 1 is DSPORD in both. Sorting one list
    // without the other would start a command with another command's value.
    EXPECT_EQ(copy.hiddenCommandValues[1].values, std::vector<std::wstring>{L"CUSTKEY2"});
    EXPECT_TRUE(copy.hiddenLinks.empty());

    const struct Case {
        const char* name;
        std::size_t used;
        std::vector<std::wstring> added;
    } cases[] = {
        {"an empty bar takes both", 0, {L"Note del cliente", L"Visualizza ordini"}},
        {"one slot left", 23, {L"Note del cliente"}},
        {"a full bar", 24, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Default buttons stand for the slots already taken. The bar has 24, so 23 used leave room
        // for one, and the most used command gets it.
        std::vector<xfButtonInfo> buttons(c.used);
        std::vector<xfFieldCommand> pending;
        xfSubfileControl::PlaceHiddenButtons(copy, buttons, pending);
        std::vector<std::wstring> added;
        for (std::size_t i = c.used; i < buttons.size(); ++i) {
            added.push_back(buttons[i].m_caption);
        }
        EXPECT_EQ(added, c.added);
        // Each button placed must bring its pending command along, and a button that found no slot
        // must leave none behind.
        EXPECT_EQ(pending.size(), c.added.size());
    }
    // Without the commands service the copy offers none.
    env.GetSessionConfig().KVSCMD = 0;
    EXPECT_TRUE(grid->TakeLookupCopy().hiddenCommands.empty());
    env.GetSessionConfig().KVSCMD = 1;
}

// The free slots are shared as the bar's own: commands first, links keep up to half of them.
TEST(GridCommandCounts, SplitButtonSlotsSharesTheFreeSlots) {
    // Links are assured half the slots, rounded down, and either side may take what the other
    // leaves. With 5 free and 10 of each, links get 2 and commands 3; with no commands, links get
    // all 5; with 24 free and only 4 links, commands get 20. More than 24 free counts as 24, and a
    // negative number as none.
    const struct Case {
        int free, commands, links;
        std::pair<int, int> expected;
    } cases[] = {
        {24, 3, 2, {3, 2}}, {24, 30, 30, {12, 12}}, {24, 30, 4, {20, 4}}, {5, 10, 10, {3, 2}},
        {5, 0, 10, {0, 5}},  {0, 3, 3, {0, 0}},     {40, 30, 0, {24, 0}}, {-1, 3, 3, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfSubfileControl::SplitButtonSlots(c.free, c.commands, c.links), c.expected)
            << c.free << " " << c.commands << " " << c.links;
    }
}

// The size of the list on entry is its capacity, and on return it is the number of entries read.
// The capacity applies before the sorting: with room for two, "A:1;B:7;C:9;" keeps A and B, and C
// is left out despite its higher count. A missing or unreadable count becomes 0, while a piece
// without a key is skipped.
TEST(GridCommandCounts, ParseCommandCountsSortsAndFits) {
    const struct Case {
        const char* name;
        std::size_t capacity;
        const wchar_t* text;
        std::vector<std::pair<std::wstring, int>> expected;
    } cases[] = {
        {"highest count first, ties keep their order", 80, L"A:1;B:7;C:1;D:9;",
         {{L"D", 9}, {L"B", 7}, {L"A", 1}, {L"C", 1}}},
        {"more entries than the list holds", 2, L"A:1;B:7;C:9;", {{L"B", 7}, {L"A", 1}}},
        {"no count, a bad count, empty pieces", 80, L"A;;B:x;:5;C:3", {{L"C", 3}, {L"A", 0}, {L"B", 0}}},
        {"an empty list holds nothing", 0, L"A:1;", {}},
        {"an empty text", 80, L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<xfToolbarCommandEntry> entries(c.capacity);
        for (xfToolbarCommandEntry& entry : entries) {
            // Set beforehand so that the check below proves the parser resets the mark, instead of
            // merely finding the default.
            entry.found = true;
        }
        EXPECT_EQ(xfSubfileControl::ParseCommandCounts(entries, c.text), static_cast<int>(c.expected.size()));
        std::vector<std::pair<std::wstring, int>> got;
        for (const xfToolbarCommandEntry& entry : entries) {
            got.emplace_back(entry.key, entry.count);
            EXPECT_FALSE(entry.found);
        }
        EXPECT_EQ(got, c.expected);
    }
}

// Cached entries resolve against the catalogue for the current cell: found entries take the command's
// texts, others stay unfound; only `count` entries are looked at.
TEST_F(GridCommands, ResolveCachedCommandsForTheCurrentCell) {
    // BYNO needs only CUSTNO and can apply. BYCITY also names NOPE, a field no record has, and so
    // stays unfound even though that parameter is not marked as required.
    LoadCatalogue(
        "<XFCMD><CMDKEY>BYNO</CMDKEY><TEXT>Cliente/Scheda</TEXT><KVCMD>CALL SCHEDA PARM('%1')</KVCMD><KVCMDICO>"
        "/Res/card.wdf</KVCMDICO><KVCMDCATG>1</KVCMDCATG><V1 N=\"CUSTNO\" T=\"N\" LF=\"1\" LT=\"6\" D=\"0\" "
        "LO=\"6\" M=\"Y\"/></XFCMD>"
        "<XFCMD><CMDKEY>BYCITY</CMDKEY><TEXT>Citta</TEXT><KVCMD>CALL CITTA PARM('%1' '%2')</KVCMD><KVCMDCATG>1"
        "</KVCMDCATG><V1 N=\"CUSTNO\" T=\"N\" LF=\"1\" LT=\"6\" D=\"0\" LO=\"6\" M=\"Y\"/><V2 N=\"NOPE\" T=\"A\""
        " LF=\"1\" LT=\"6\" D=\"0\" LO=\"6\"/></XFCMD>");
    // The entries are resolved against this copy, not the live catalogue, so it has to be taken
    // after the load above.
    const xfToolbarCatalogue catalogue = xfSubfileControl::CopyCommandCatalogue();
    std::vector<xfToolbarCommandEntry> entries(80);
    ASSERT_EQ(xfSubfileControl::ParseCommandCounts(entries, L"BYCITY:5;GONE:4;BYNO:2;"), 3);
    xfFieldModel* field = subfile->FindColumnField(L"CUSTNO");

    grid->SetCurrentCell(3, Col(L"CUSTNO"));
    std::vector<xfFieldCommand> pending;
    // The counts 5, 4 and 2 leave BYNO at index 2. Looking at two entries stops just before it and
    // finds nothing; a count of 3 reaches it.
    EXPECT_EQ(grid->ResolveCachedCommands(field, entries, catalogue, 2, &pending), 0);
    EXPECT_EQ(grid->ResolveCachedCommands(field, entries, catalogue, 3, &pending), 1);
    EXPECT_FALSE(entries[0].found);
    EXPECT_FALSE(entries[1].found);
    ASSERT_TRUE(entries[2].found);
    // The entry keeps the whole caption path, unlike a toolbar button, which shows only its last
    // part.
    EXPECT_EQ(entries[2].caption, L"Cliente/Scheda");
    EXPECT_EQ(entries[2].command, L"CALL SCHEDA PARM('%1')");
    EXPECT_EQ(entries[2].icon, L"/Res/card.wdf");
    ASSERT_EQ(pending.size(), 1U);
    EXPECT_EQ(pending[0].values, std::vector<std::wstring>{L"102"});
    // Record 1's numeric zero fills no required parameter.
    grid->SetCurrentCell(2, Col(L"CUSTNO"));
    // The pending list is optional, and a null one only means that no commands are collected. A
    // null field, in the next call, resolves nothing.
    EXPECT_EQ(grid->ResolveCachedCommands(field, entries, catalogue, 3, nullptr), 0);
    EXPECT_EQ(grid->ResolveCachedCommands(nullptr, entries, catalogue, 3, nullptr), 0);
}

// FindHelpTopic answers the index of the first help topic that applies to the current cell, the number of
// topics when none does, and nothing while the commands service is off.
TEST_F(GridCommands, HelpTopicsOfTheCurrentCell) {
    // A topic that applies to no cell, as its only parameter names a field the list lacks. Placed
    // first, it makes the search go past index 0.
    const std::string noTopic = "<XFCMD><CMDKEY>NOHELP</CMDKEY><TEXT>Aiuto/Altro</TEXT><KVCMD>CALL H0 PARM('%1')"
                                "</KVCMD><KVCMDCATG>3</KVCMDCATG><V1 N=\"NOPE\" T=\"A\" LF=\"1\" LT=\"20\" "
                                "D=\"0\" LO=\"20\"/></XFCMD>";
    LoadCatalogue(noTopic +
                  "<XFCMD><CMDKEY>KEYHELP</CMDKEY><TEXT>Aiuto/Chiave</TEXT><KVCMD>CALL H2 PARM('%1')</KVCMD>"
                  "<KVCMDCATG>3</KVCMDCATG><V1 N=\"CUSTKEY\" T=\"A\" LF=\"1\" LT=\"8\" D=\"0\" LO=\"8\"/>"
                  "</XFCMD>");
    env.GetSessionConfig().KVSCMD = 1;
    grid->SetCurrentCell(3, Col(L"CUSTNAME"));
    // The record's hidden key fills the second topic from any cell of the record.
    EXPECT_EQ(grid->FindHelpTopic(), 1);
    env.GetSessionConfig().KVSCMD = 0;
    EXPECT_EQ(grid->FindHelpTopic(), -1);
    env.GetSessionConfig().KVSCMD = 1;
    LoadCatalogue(noTopic);
    // The 1 here means something else than the 1 above: the catalogue now holds a single topic, so
    // 1 is the number of topics and no valid index. A caller has to compare the result with that
    // number before using it.
    EXPECT_EQ(grid->FindHelpTopic(), 1);
}

TEST_F(GridCommands, AnEmptyCommandsTreeGivesOneGrayedEntry) {
    QMenu empty;
    // An empty tree still gives the menu one disabled entry, so that it does not open blank. The
    // text is compared literally and must change together with the one in the grid's code.
    xfSubfileControl::BuildCommandsMenu(xfMenuItems(), empty);
    ASSERT_EQ(empty.actions().size(), 1);
    EXPECT_EQ(empty.actions()[0]->text(), QStringLiteral("Comandi non disponibili"));
    EXPECT_FALSE(empty.actions()[0]->isEnabled());

    xfMenuItems tree;
    tree.AddPath(L"Ordini/Visualizza", 15001);
    tree.AddPath(L"Scheda", 15002);
    QMenu menu;
    xfSubfileControl::BuildCommandsMenu(tree, menu);
    // Each "/" in a path opens a submenu, so "Ordini/Visualizza" appears at the top level only as
    // Ordini. The command's id travels in the action's data, on the final entry of the path, and
    // that is how a chosen action leads back to its command.
    ASSERT_EQ(menu.actions().size(), 2);
    ASSERT_NE(menu.actions()[0]->menu(), nullptr);
    EXPECT_EQ(menu.actions()[0]->menu()->actions()[0]->data().toInt(), 15001);
    EXPECT_EQ(menu.actions()[1]->data().toInt(), 15002);
}

TEST(GridTextLists, TextListOperations) {
    std::vector<std::wstring> list{L"A", L" B ", L"A"};
    // Blanks around a stored text are ignored, so " B " answers to "B", but case counts.
    EXPECT_EQ(xfSubfileControl::ContainsText(list, L"B"), 1);
    EXPECT_EQ(xfSubfileControl::ContainsText(list, L"b"), 0);
    EXPECT_EQ(xfSubfileControl::AddTextIfAbsent(list, L"A"), 0);
    EXPECT_EQ(xfSubfileControl::AddTextIfAbsent(list, L"C"), 1);
    // Only the first match goes: of the two "A" entries, the one after " B " stays. The other
    // entries keep their order and their blanks.
    EXPECT_EQ(xfSubfileControl::RemoveText(list, L"A"), 1);
    EXPECT_EQ(list, (std::vector<std::wstring>{L" B ", L"A", L"C"}));
    EXPECT_EQ(xfSubfileControl::RemoveText(list, L"Z"), 0);

    xfHiddenCommandKeys keys;
    keys.keys = {L"K1", L"K2"};
    keys.fields = {{L"K1", L"F1"}, {L"K2", L"F2"}};
    // This overload has to take the key out of both the list and the field map; otherwise a
    // removed command would keep its mapping.
    EXPECT_EQ(xfSubfileControl::RemoveText(keys, L"K1"), 1);
    EXPECT_EQ(keys.keys, std::vector<std::wstring>{L"K2"});
    EXPECT_EQ(keys.fields.count(L"K1"), 0U);
}

} // namespace
