// The format view's services in their plain parts: the font submenu, the texts command items run, the use
// count of a command list entry and the host list program's input file.
#include "../model/kvFormatTree.h"
#include "kvTestSupport.h"
#include "xfFormatViewportServices.h"
#include "xfKestrav400Session.h"
#include "xfText.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::wstring, int>>;

TEST(xfFormatViewportServices, FontMenuLeavesOutTheCurrentSize) {
    const struct {
        int code;
        Entries shown;
    } cases[] = {
        {10, {{L"Font 7", 9212}, {L"Font 8 (Default)", 9213}, {L"Font 12", 9215}, {L"Font 14", 9216},
              {L"Font 16", 9217}}},
        {8, {{L"Font 7", 9212}, {L"Font 10", 9214}, {L"Font 12", 9215}, {L"Font 14", 9216}, {L"Font 16", 9217}}},
        {16, {{L"Font 7", 9212}, {L"Font 8 (Default)", 9213}, {L"Font 10", 9214}, {L"Font 12", 9215},
              {L"Font 14", 9216}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfFontMenuEntries(c.code), c.shown) << c.code;
    }
}

// The commands a field lists become its job's record-format items, each counted under the field's keys
// of its record format's section in its library's settings; the next list replaces them, the job's end
// takes them away.
TEST(xfFormatViewportServices, AFieldsListedCommandsAreItsJobsRecordItems) {
    kvtest::FakeFormatJob job;
    xfFieldCommand command;
    command.key = L"CPYCUST";
    command.command = L"CALL PGM(KVDEMO/CUSTCPY)";
    command.caption = L"Copia/Cliente";
    command.category = L"1";
    command.id = 15001;
    command.displayFile = L"CUSTDSPF";
    command.format = L"KVENTRY";
    command.field = L"CUSTNO";
    command.library = L"KVDEMO";
    xfFieldCommand link = command;
    link.key = L"WEB";
    link.category = L"5";
    link.id = 15002;

    xfSetRecordCommandItems(job, {command, link});
    const std::vector<xfMenuCommandItem>& items = xfRecordCommandItems(job);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 15001);
    EXPECT_EQ(items[0].kind, 0);
    EXPECT_EQ(items[1].kind, 1);
    EXPECT_EQ(items[0].name, L"Copia/Cliente");
    EXPECT_EQ((std::vector<std::wstring>{items[0].settingsFolder, items[0].sectionFirst,
                                         items[0].sectionSecond, items[0].keyPrefix}),
              (std::vector<std::wstring>{L"KVDEMO", L"CUSTDSPF", L"KVENTRY", L"CUSTNO"}));

    xfSetRecordCommandItems(job, {link});
    ASSERT_EQ(xfRecordCommandItems(job).size(), 1u);
    EXPECT_EQ(xfRecordCommandItems(job)[0].key, L"WEB");
    xfForgetRecordCommandItems(job);
    EXPECT_TRUE(xfRecordCommandItems(job).empty());
    xfForgetRecordCommandItems(job);
}

TEST(xfFormatViewportServices, UseCountOfAWholeEntryOnly) {
    const struct {
        const wchar_t* value;
        const wchar_t* key;
        const wchar_t* after; // the value afterwards; bumped when it differs
    } cases[] = {
        {L"K1:7;K2:3;", L"K1", L"K1:8;K2:3;"},
        {L"K2:3;K1:9;", L"K1", L"K2:3;K1:10;"},
        // A key inside another entry's key is not the entry.
        {L"XK1:5;K1:7;", L"K1", L"XK1:5;K1:8;"},
        {L"XK1:5;", L"K1", L"XK1:5;"},
        // Without its ":" or its ";" nothing changes.
        {L"K1;K2:3;", L"K1", L"K1;K2:3;"},
        {L"K1:7", L"K1", L"K1:7"},
        {L"", L"K1", L""},
        {L"K1:7;", L"", L"K1:7;"},
    };
    for (const auto& c : cases) {
        std::wstring value = c.value;
        const bool bumped = xfBumpCommandUse(value, c.key);
        EXPECT_EQ(value, c.after) << xfToUtf8(c.value) << " " << xfToUtf8(c.key);
        EXPECT_EQ(bumped, std::wstring(c.value) != c.after) << xfToUtf8(c.value);
    }
}

TEST(xfFormatViewportServices, HostCommandAndQueryTexts) {
    xfMenuCommandItem item;
    item.values = {L"L'X"};
    item.types = {L"A"};
    item.lengths = {5};
    const struct {
        const wchar_t* command;
        const wchar_t* pre;
        const wchar_t* post;
        const wchar_t* text;
    } commands[] = {
        {L"CALL PGM(A) PARM('%1')", L"", L"", L"CALL PGM(A) PARM('L''X  ')"},
        {L"CALL PGM(A)", L"CHGJOB", L"", L"<CMD>CALL PGM(A)</CMD><PRE>CHGJOB</PRE>"},
        {L"CALL PGM(A)", L"", L"DLYJOB", L"<CMD>CALL PGM(A)</CMD><POST>DLYJOB</POST>"},
        {L"", L"CHGJOB", L"DLYJOB", L"<PRE>CHGJOB</PRE><POST>DLYJOB</POST>"},
    };
    for (const auto& c : commands) {
        item.command = c.command;
        item.pre = c.pre;
        item.post = c.post;
        EXPECT_EQ(xfCommandItemText(item), c.text) << xfToUtf8(c.command);
    }

    const struct {
        const wchar_t* command;
        const wchar_t* pre;
        const wchar_t* version;
        const wchar_t* reference;
    } queries[] = {
        {L"sqli://SELECT * FROM T WHERE A = '%1'", L"CHGJOB", L"5.0.0.2",
         L"SQLI://<CMD>SELECT * FROM T WHERE A = 'L''X  '</CMD><PRE>CHGJOB</PRE>"},
        {L"SQLI://SELECT %1", L"", L"5.1", L"SQLI://SELECT L'X  "},
        // An older server runs the command alone, its pre and post texts left out.
        {L"sqli://SELECT * FROM T WHERE A = '%1'", L"CHGJOB", L"4.10",
         L"sqli://SELECT * FROM T WHERE A = 'L''X  '"},
    };
    for (const auto& c : queries) {
        item.command = c.command;
        item.pre = c.pre;
        item.post.clear();
        EXPECT_TRUE(xfIsQueryItem(item.command));
        EXPECT_EQ(xfQueryItemReference(item, c.version), c.reference) << xfToUtf8(c.command);
    }
    EXPECT_FALSE(xfIsQueryItem(L"Sqli://SELECT 1"));
    EXPECT_FALSE(xfIsQueryItem(L"CALL PGM(A)"));
}

TEST(xfFormatViewportServices, HostListRecordsAreEbcdicZeroPaddedAndCut) {
    kvtest::ScratchFolder scratch;
    const std::filesystem::path file = scratch.path() / "list.bin";
    const std::wstring longLine(300, L'Z');
    ASSERT_TRUE(xfWriteHostListFile({L"ABC", L"", longLine, L"\u20ACx"}, file));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), 4 * kHostListRecordLength);

    auto ebcdic = [](std::string text) {
        xfKestrav400Session::AsciiToEbcdic(text.data(), text.data(), text.size());
        return text;
    };
    // The first record: "ABC" in EBCDIC, then zero bytes.
    EXPECT_EQ(bytes.substr(0, 3), "\xC1\xC2\xC3");
    EXPECT_EQ(bytes.substr(3, kHostListRecordLength - 3), std::string(kHostListRecordLength - 3, '\0'));
    EXPECT_EQ(bytes.substr(kHostListRecordLength, kHostListRecordLength),
              std::string(kHostListRecordLength, '\0'));
    // A longer line fills its record and no more.
    EXPECT_EQ(bytes.substr(2 * kHostListRecordLength, kHostListRecordLength),
              ebcdic(std::string(kHostListRecordLength, 'Z')));
    // A character the code page cannot hold becomes "?".
    EXPECT_EQ(bytes.substr(3 * kHostListRecordLength, 2), ebcdic("?x"));

    EXPECT_FALSE(xfWriteHostListFile({L"A"}, scratch.path() / "missing" / "list.bin"));
}

} // namespace
