// The subfile grid's rows dragged as commands and its headings dragged as a column list, a commands file
// dropped on a cell, and the commands menus of a cell and of the attachments check.
#include "../view/kvSessionHost.h"
#include "kvGridScreen.h"
#include "xfDropCommandsFile.h"
#include "xfFieldMenu.h"
#include "xfFieldServices.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfKvCmd.h"
#include "xfSubfileRow.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfXml.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using kvtest::GridField;

// CODE and NAME (output), QTY (numeric input).
const std::vector<GridField> kFields = {
    {L"CODE", L'A', 2, 6, 1, 2},
    {L"NAME", L'A', 2, 10, 1, 10},
    {L"QTY", L'N', 1, 5, 1, 30},
};

// A drag command on CODE (category "2"), with its prefix and suffix texts.
std::string DragCommand(const std::string& key, const std::string& services = "") {
    // The key doubles as text, program name and the tail of the prefix and suffix, so key "A"
    // gives CALL A PARM('%1'), PRE A and POST A. The services text goes in as raw XML before the
    // V1 element, which ties the parameter to CODE.
    return "<XFCMD><CMDKEY>" + key + "</CMDKEY><TEXT>" + key + "</TEXT><KVCMD>CALL " + key +
           " PARM('%1')</KVCMD><KVCMDPRE>PRE " + key + "</KVCMDPRE><KVCMDPOST>POST " + key +
           "</KVCMDPOST><KVCMDCATG>2</KVCMDCATG>" + services +
           "<V1 N=\"CODE\" T=\"A\" LF=\"1\" LT=\"10\" D=\"0\" LO=\"10\"/></XFCMD>";
}

// A host command (category "1") or attachment command ("5") on a field.
std::string CellCommand(const std::string& key, const std::string& category, const std::string& field) {
    // Unlike a drag command it carries no prefix or suffix, and the field its parameter is tied to
    // is the caller's choice.
    return "<XFCMD><CMDKEY>" + key + "</CMDKEY><TEXT>" + key + " text</TEXT><KVCMD>CALL " + key +
           " PARM('%1')</KVCMD><KVCMDCATG>" + category + "</KVCMDCATG><V1 N=\"" + field +
           "\" T=\"A\" LF=\"1\" LT=\"10\" D=\"0\" LO=\"10\"/></XFCMD>";
}

// One "CMD" element of a commands file: its key and texts, and whether it carries "PRE" and "POST".
struct Written {
    std::wstring key;
    std::wstring command;
    // True when both elements are there; just one of the two reads as false.
    bool prePost = false;
    bool operator==(const Written&) const = default;
};

// Walks the root's child elements in file order, so the result also checks the order of the
// commands. A file that can't be parsed gives an empty list, the same as a file with no commands.
std::vector<Written> ReadCommandsFile(const std::wstring& path) {
    std::vector<Written> out;
    xmlDocPtr document = xfXmlParseFile(xfToPath(path));
    if (document == nullptr) {
        return out;
    }
    for (xmlNodePtr command = xmlDocGetRootElement(document)->children; command != nullptr; command = command->next) {
        // Blank text between elements is a node of its own in libxml2 and must not count as a
        // command.
        if (command->type != XML_ELEMENT_NODE) {
            continue;
        }
        Written written;
        int parts = 0;
        for (xmlNodePtr part = command->children; part != nullptr; part = part->next) {
            if (part->type != XML_ELEMENT_NODE) {
                continue;
            }
            const std::string name = reinterpret_cast<const char*>(part->name);
            const std::wstring text = xfXmlGetNodeTextW(part).value_or(L"");
            if (name == "KEY") {
                written.key = text;
            } else if (name == "CMD") {
                // The inner "CMD" is the command's text; the outer element of each entry is taken
                // whatever its name.
                written.command = text;
            } else if (name == "PRE" || name == "POST") {
                ++parts;
            }
        }
        written.prePost = parts == 2;
        out.push_back(written);
    }
    // The nodes belong to the document, so it is freed after their texts have been copied into the
    // result.
    xmlFreeDoc(document);
    return out;
}

// The main frame, its subfile settings bar shown or not.
struct SettingsBarFrame : kvtest::SessionHost {
    // Read at each call, so a test can switch the bar on between two drags.
    [[nodiscard]] bool IsSflSettingsBarVisible() const override { return barShown; }
    bool barShown = false;
};

// Fixture whose drags end at once: a runner stands in for Qt's drag loop and keeps what the drag
// carried, so a test starts a drag and then looks at the count and the text.
class GridRowDrag : public kvtest::GridScreenTest {
protected:
    void SetUp() override {
        GridScreenTest::SetUp();
        env.GetSessionConfig().KVSCMD = 1;
        env.GetSessionConfig().KVDBLNKS = 1;
        MakeSubfile(kFields);
        for (const GridField& f : kFields) {
            subfile->FindColumnField(f.name)->SetLength(f.width);
        }
        // The payload is read here, while the drag and its mime data still exist. A drag without
        // mime data counts but leaves the text empty.
        xfSetDragRunner([this](QDrag& drag) {
            ++drags;
            dragged = drag.mimeData() != nullptr
                          ? xfDropCommandsText(*drag.mimeData())
                          : std::wstring();
            return Qt::CopyAction;
        });
    }
    void TearDown() override {
        // The runner captures this fixture, so it must be gone before the fixture is. The commands
        // sit in the host link, outside the fixture, and would otherwise reach the next test.
        xfSetDragRunner(nullptr);
        xfSetMenuChooser(nullptr);
        xfGetHostLink().GetCommands().RemoveAll();
        GridScreenTest::TearDown();
    }
    // Replaces the commands loaded before, so each case sees its own only. The temporary stream
    // closes at the end of its statement, which puts the whole file on disk before it is parsed.
    void LoadCatalogue(const std::string& commands) {
        const std::filesystem::path file = scratch.path() / "kvcmd.xml";
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XFCMDDOC>" << commands << "</XFCMDDOC>";
        xfGetHostLink().GetCommands().RemoveAll();
        ASSERT_EQ(xfGetHostLink().GetCommands().ParseFile(file.wstring()), 1);
    }
    // The count is of records to add, not the total wanted.
    void ShowRecords(int count) {
        AddRecords(count);
        ASSERT_NE(Show(), nullptr);
    }
    // Turns a field name into the grid's own column number, which need not equal the field's
    // index; -1 when no field has the name.
    [[nodiscard]] int Col(const wchar_t* name) const {
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            if (subfile->GetColumnField(i)->GetName() == name) {
                return grid->GetFieldColumn(i);
            }
        }
        return -1;
    }
    // Selects records first to last (from 0) as whole rows.
    void SelectRecords(int first, int last) {
        QItemSelectionModel* selection = grid->selectionModel();
        selection->clearSelection();
        for (int record = first; record <= last; ++record) {
            // Data rows start below the headings, hence the offset. One cell is enough, as the
            // Rows flag widens the selection to its whole row.
            const QModelIndex index = grid->IndexOfCell(record + grid->GetFirstDataRow(), 1);
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    int drags = 0;
    std::wstring dragged;
};

// Prefix and suffix are expected on a command whose key differs from the one written before it.
// With commands A and B the keys alternate over three records, so all six entries have them; with
// A alone only the first entry does.
TEST_F(GridRowDrag, SelectedRowsCarryTheirCommandsWithPrefixAndSuffixWhereTheKeyChanges) {
    struct Case {
        const char* name;
        std::string catalogue;
        int records;
        std::vector<Written> expected;
    };
    // Records count from 1 here, and the value is padded to ten characters: record 1 gives "CODE1"
    // and five blanks, record 150 "CODE150" and three.
    const auto w = [](const wchar_t* key, int record, bool prePost) {
        std::wstring value = L"CODE" + std::to_wstring(record);
        value.resize(10, L' ');
        return Written{key, std::wstring(L"CALL ") + key + L" PARM('" + value + L"')", prePost};
    };
    std::vector<Written> hundredFifty;
    for (int r = 1; r <= 150; ++r) {
        hundredFifty.push_back(w(L"A", r, r == 1));
    }
    // In the last case the command's parameter is on NAME while the drag starts from CODE, so
    // nothing is to be written.
    const std::vector<Case> cases = {
        {"three rows, two commands", DragCommand("A") + DragCommand("B"), 3,
         {w(L"A", 1, true), w(L"B", 1, true), w(L"A", 2, true), w(L"B", 2, true), w(L"A", 3, true),
          w(L"B", 3, true)}},
        {"one command, three rows", DragCommand("A"), 3, {w(L"A", 1, true), w(L"A", 2, false), w(L"A", 3, false)}},
        {"150 rows, no limit", DragCommand("A"), 150, hundredFifty},
        {"no command applies", CellCommand("X", "2", "NAME"), 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadCatalogue(c.catalogue);
        // Records stay from one case to the next, so only the shortfall is added: 3, none, 147,
        // none.
        if (subfile->GetRowCount() < c.records) {
            ShowRecords(c.records - subfile->GetRowCount());
        }
        SelectRecords(0, c.records - 1);
        const int written = grid->WriteDragCommands(Col(L"CODE"));
        EXPECT_EQ(written, static_cast<int>(c.expected.size()));
        if (c.expected.empty()) {
            EXPECT_TRUE(grid->GetDragText().empty());
            continue;
        }
        // Copied, as the path is needed once more after the drop text is cleared.
        const std::wstring path = grid->GetDragText();
        EXPECT_TRUE(xfIsDropCommandsPath(path)) << xfToUtf8(path);
        EXPECT_EQ(ReadCommandsFile(path), c.expected);
        // The next drag writes a file of its own; the last one goes.
        grid->ClearDropText();
        EXPECT_FALSE(std::filesystem::exists(xfToPath(path)));
    }
}

// The row drag carries the path of a commands file, the heading drag the column list itself as
// text.
TEST_F(GridRowDrag, ARowDragRunsWithTheFileAndAHeadingDragOnlyWhileTheSettingsBarIsShown) {
    LoadCatalogue(DragCommand("A"));
    SettingsBarFrame frame;
    kvtest::Add(*subfile->FindColumnField(L"CODE"), 2176, L"Codice");
    kvtest::Add(*subfile->FindColumnField(L"NAME"), 2176, L"Ragione sociale");
    ShowRecords(2);

    SelectRecords(1, 1);
    // The second record holds CODE2, the value expected in its single command.
    EXPECT_EQ(grid->OnStartRowDrag(grid->GetFirstDataRow() + 1, Col(L"CODE")), 1);
    EXPECT_EQ(drags, 1);
    ASSERT_EQ(ReadCommandsFile(dragged).size(), 1u);
    EXPECT_EQ(ReadCommandsFile(dragged).front().command, L"CALL A PARM('CODE2     ')");
    EXPECT_TRUE(ReadCommandsFile(dragged).front().prePost);

    // The headings: refused while the bar is hidden, nothing dragged.
    grid->selectionModel()->clearSelection();
    for (const wchar_t* name : {L"CODE", L"NAME"}) {
        grid->selectionModel()->select(grid->IndexOfCell(grid->GetFirstDataRow(), Col(name)),
                                       QItemSelectionModel::Select | QItemSelectionModel::Columns);
    }
    // Grid row 0 is the headings. The count staying at 1 shows that the runner was not reached.
    EXPECT_EQ(grid->OnStartRowDrag(0, Col(L"CODE")), 0);
    EXPECT_EQ(drags, 1);
    frame.barShown = true;
    EXPECT_EQ(grid->OnStartRowDrag(0, Col(L"CODE")), 1);
    EXPECT_EQ(drags, 2);
    // One group a column, with name, type and heading; the headings given in mixed case come out
    // in capitals.
    EXPECT_EQ(dragged, L"{CODE;A;CODICE}{NAME;A;RAGIONE SOCIALE}");
}

} // namespace
