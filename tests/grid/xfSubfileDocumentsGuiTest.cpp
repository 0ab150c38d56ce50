// The grid's actions on a cell's put rule, documents and commands cache: put values chosen from the cell
// menu (cut to the field's input length, then the rule's key), the signature check and the mail of a
// reference the objects cache cannot fetch, and the commands cache of hidden columns.
#include "kvGridScreen.h"
#include "xfFieldMenu.h"
#include "xfFieldServices.h"
#include "xfIniFile.h"
#include "xfMessageBox.h"
#include "xfProcess.h"
#include "xfProfile.h"
#include "xfSubfileRow.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kvtest::Add;
using kvtest::GridField;

// OPT (input of 1), CODE (input of 5), DOC (output holding a reference).
const std::vector<GridField> kFields = {
    {L"OPT", L'A', 1, 1, 1, 2},
    {L"CODE", L'A', 1, 5, 1, 5},
    {L"DOC", L'A', 2, 22, 1, 12},
};

// Two records in a shown grid, with pressed keys and message boxes recorded and the cell menu
// answered by a function instead of a person. A test sets values, calls Choose with a record and a
// menu command, and reads back the field, the keys or the boxes.
class GridDocuments : public kvtest::GridScreenTest {
protected:
    void SetUp() override {
        GridScreenTest::SetUp();
        MakeSubfile(kFields);
        // A put value is cut to the field's length, so it is set from the width: 1 for OPT, 5 for
        // CODE.
        for (const GridField& f : kFields) {
            Field(f.name.c_str()).SetLength(f.width);
        }
        AddRecords(2);
        master.AddObserver(&keys);
        ASSERT_NE(Show(), nullptr);
        QApplication::setActiveWindow(window.get());
    }
    // The recorder is a member of this class and is destroyed before the base's members, so it has
    // to be taken off first. The menu function is set for the whole program and would otherwise
    // answer the menus of later tests.
    void TearDown() override {
        master.RemoveObserver(&keys);
        xfSetMenuChooser(nullptr);
        GridScreenTest::TearDown();
    }
    xfFieldModel& Field(const wchar_t* name) { return *subfile->FindColumnField(name); }
    // Gives the grid column, not the field index, and -1 for a name the subfile does not have.
    [[nodiscard]] int Col(const wchar_t* name) const {
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            if (subfile->GetColumnField(i)->GetName() == name) {
                return grid->GetFieldColumn(i);
            }
        }
        return -1;
    }
    void SetValue(int record, const wchar_t* name, const std::wstring& value) {
        xfSubfileRow* row = subfile->GetRow(record);
        row->SetFieldValue(row->FindField(name), value, false);
    }
    [[nodiscard]] std::wstring Value(int record, const wchar_t* name) const {
        xfSubfileRow* row = subfile->GetRow(record);
        return row->FindField(name)->GetShownText();
    }
    // A right click on the cell whose menu answers `id`.
    void Choose(int record, const wchar_t* name, int id) {
        xfSetMenuChooser([id](QMenu&, const QPoint&) { return id; });
        // Record b is on row b + 2, below the headings. visualRect answers in the viewport's
        // coordinates, the ones the click needs.
        const QPoint point = grid->visualRect(grid->IndexOfCell(record + 2, Col(name))).center();
        QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, point);
    }
    [[nodiscard]] std::wstring Cache(const wchar_t* key) const {
        std::wstring section;
        const std::filesystem::path file = grid->GetCommandsCacheFile(section);
        return xfIniReadValue(file, section, key).value_or(L"<none>");
    }

    kvtest::KeyRecorder keys;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

// The value is kept whole and the old text gives way. In a field of 5, X before ABCDE leaves four
// characters (XABCD), X after it also four (ABCDX), and X on both sides three (XABCX). *F03 is
// pressed as 9000 + 3; a rule without a key presses Enter, and a key that is not understood
// presses nothing, though the value still goes in.
TEST_F(GridDocuments, PutValuesAreCutToTheInputLengthAndPressTheirKey) {
    const struct Case {
        const char* name;
        const wchar_t* field;
        const wchar_t* rule;
        int id;
        // Null where the test checks just the start of the result and that the old text is gone.
        const wchar_t* value;
        std::vector<int> pressed;
    } cases[] = {
        {"the value", L"CODE", L"*putL_R:X a:*F03", 9202, L"X", {9003}},
        {"value and text", L"CODE", L"*putL_R:X a:*F03", 9203, L"XABCD", {9003}},
        {"text and value", L"CODE", L"*putL_R:X a:*F03", 9204, L"ABCDX", {9003}},
        {"around", L"CODE", L"*putL_R:X a:*F03", 9205, L"XABCX", {9003}},
        {"Enter", L"CODE", L"*putL:X a:*ENTER", 9203, L"XABCD", {kVirtualKeyReturn}},
        {"no key presses Enter", L"CODE", L"*putL:X", 9203, L"XABCD", {kVirtualKeyReturn}},
        {"a key past 24 presses nothing", L"CODE", L"*putL:X a:*F25", 9203, L"XABCD", {}},
        {"a key of no number presses nothing", L"CODE", L"*putL:X a:*FX", 9203, L"XABCD", {}},
        {"around a field of 1 takes none of its text", L"OPT", L"*putL_R:Z a:*F12", 9205, nullptr, {9012}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rule = std::make_unique<xfAttribute>(kKeywordPutRule, c.rule);
        rule->value = c.rule;
        Field(c.field).ReplaceAttribute(std::move(rule));
        SetValue(0, L"CODE", L"ABCDE");
        SetValue(0, L"OPT", L"Q");
        // Blanked after the values are set, so the C expected below comes from the put itself.
        subfile->GetRow(0)->SetChangeCode(L' ');
        keys.keys.clear();
        Choose(0, c.field, c.id);
        if (c.value != nullptr) {
            EXPECT_EQ(Value(0, c.field), c.value);
        } else {
            EXPECT_TRUE(Value(0, c.field).starts_with(L"Z"));
            EXPECT_EQ(Value(0, c.field).find(L'Q'), std::wstring::npos);
        }
        EXPECT_EQ(subfile->GetRow(0)->GetChangeCode(), L'C');
        EXPECT_EQ(keys.keys, c.pressed);
    }
    // A cell without a put rule takes nothing.
    keys.keys.clear();
    Choose(1, L"DOC", 9202);
    EXPECT_EQ(Value(1, L"DOC"), L"DOC2");
    EXPECT_TRUE(keys.keys.empty());
}

TEST_F(GridDocuments, AReferenceTheCacheCannotFetchIsNeitherSignedNorMailed) {
    xfRecordingLauncher launcher;
    xfScopedProcessLauncher scopedLauncher(launcher);
    // A signer is set up so that the document that cannot be fetched, not a missing program, is
    // what stops the command.
    xfWriteProfileString(kUserSection, L"SignerProgram", L"/opt/signer/sign");
    xfWriteProfileString(kUserSection, L"SignerCaCertificate", L"/opt/signer/ca.pem");
    // Nothing listens there: the web object cannot be fetched.
    SetValue(0, L"DOC", L"http://127.0.0.1:9/docs/a.pdf");
    SetValue(1, L"DOC", L"ftp://127.0.0.1:9/docs/b.pdf");
    Choose(0, L"DOC", 9228);
    Choose(1, L"DOC", 9228);
    Choose(0, L"DOC", 9049);
    // 9228 gives 57382 for each of the two schemes, and 9049 gives 57381.
    EXPECT_EQ(boxes.ShownIds(), (std::vector<unsigned>{57382, 57382, 57381}));
    EXPECT_TRUE(launcher.Started().empty());
    xfWriteProfileString(kUserSection, L"SignerProgram", L"");
    xfWriteProfileString(kUserSection, L"SignerCaCertificate", L"");
}

// The new list decides what stays: CMDA drops out, CMDB keeps its 1 and CMDC starts at 0. Names
// are compared whole, so XCMDB gives CMDB no count. They are also trimmed, repeats and empty names
// are left out, and 12x is read as 12.
TEST_F(GridDocuments, HiddenCommandCountsKeepWholeEntriesOnly) {
    const struct Case {
        const char* name;
        const wchar_t* old;
        std::vector<std::wstring> names;
        const wchar_t* stored;
    } cases[] = {
        {"kept and new", L"CMDA:3;CMDB:1;", {L"CMDB", L"CMDC"}, L"CMDB:1;CMDC:0;"},
        {"a longer name is another entry", L"XCMDB:7;", {L"CMDB"}, L"CMDB:0;"},
        {"trimmed, once, digits only", L"CMDA:12x;", {L" CMDA ", L"CMDA", L""}, L"CMDA:12;"},
        {"nothing stored", L"", {L"CMDA"}, L"CMDA:0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring section;
        const std::filesystem::path file = grid->GetCommandsCacheFile(section);
        ASSERT_FALSE(file.empty());
        ASSERT_TRUE(xfIniWriteValue(file, section, L"HIDDENcmd", c.old));
        grid->StoreHiddenCommandCounts(c.names, 1);
        EXPECT_EQ(Cache(L"HIDDENcmd"), c.stored);
    }
    // The second argument picks the key: 1 writes HIDDENcmd, 0 writes HIDDENlink.
    grid->StoreHiddenCommandCounts({L"LNK"}, 0);
    EXPECT_EQ(Cache(L"HIDDENlink"), L"LNK:0;");
}

TEST_F(GridDocuments, TheHiddenCommandsCacheIsCurrentUntilAFileChanges) {
    const std::filesystem::path copy = scratch.path() / "KVDSPF.wdf";
    kvtest::WriteFile(copy, "description");
    const std::wstring name = xfFromPath(copy);
    // The call does more than ask: when it answers 0 it also stores the file's present state, so
    // the next call answers 1.
    EXPECT_EQ(grid->IsHiddenCommandCacheCurrent(name), 0) << "nothing stored yet";
    EXPECT_EQ(grid->IsHiddenCommandCacheCurrent(name), 1);
    EXPECT_EQ(grid->IsHiddenCommandCacheCurrent(name), 1);
    // Moved by a whole hour, since a quick rewrite could fall within the file system's time step.
    // The content stays the same, so the time alone makes the cache out of date.
    std::filesystem::last_write_time(copy, std::filesystem::last_write_time(copy) + std::chrono::hours(1));
    EXPECT_EQ(grid->IsHiddenCommandCacheCurrent(name), 0) << "the file changed";
    EXPECT_EQ(grid->IsHiddenCommandCacheCurrent(name), 1);
}

} // namespace
