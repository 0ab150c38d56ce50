// Parameter and session-variable substitution, the command-line splitter and the installation code.
#include "xfEnvironmentServices.h"

#include "kvEnvironmentFixture.h"
#include "xfRegistry.h"
#include "xfText.h"

#include <gtest/gtest.h>

namespace {

// Lines up values and kinds by position: kinds[i] fills the type letter and length for the same
// parameter as texts[i]. A case may give fewer kinds than texts, or none; those parameters keep
// what a default xfCommandValues holds, and the cases below then expect the text unpadded.
xfCommandValues Values(std::vector<std::wstring> texts,
                       std::vector<std::pair<std::wstring, int>> kinds = {}) {
    xfCommandValues v;
    v.m_texts = std::move(texts);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        v.m_parameterTexts[i] = kinds[i].first;
        v.m_parameterValues[i] = kinds[i].second;
    }
    return v;
}

// In the first case kind A with length 4 pads "AB" on the right with blanks to 'AB  ', and kind N
// with length 3 pads "7" on the left with zeros to '007'. Apostrophes are doubled only where the
// template has an open string at the marker: in "A '%1' %2 '%1'" a lone apostrophe becomes two
// inside the strings and stays one between them.
TEST(xfSubstituteParameters, FillsPadsAndQuotes) {
    struct Case {
        const wchar_t* source;
        xfCommandValues values;
        // Selects the marker character: 0 reads %1, %2 and so on, 2 reads &1, &2. The other
        // character is then plain text, so "A &1 B %1" in mode 2 gives "A V B %1".
        int mode;
        const wchar_t* expected;
    } cases[] = {
        {L"CALL PGM(X) PARM('%1' '%2')", Values({L"AB", L"7"}, {{L"A", 4}, {L"N", 3}}), 0,
         L"CALL PGM(X) PARM('AB  ' '007')"},
        {L"X %11 Y", Values({L"A"}), 0, L"X 1 Y"},
        {L"X %11 Y %1", Values({L"A"}), 0, L"X A"},
        {L"no marker", Values({L"A"}), 0, L"no marker"},
        {L"A &1 B %1", Values({L"V"}), 2, L"A V B %1"},
        // Padded first, then each apostrophe doubled, so the value stays one CL string.
        {L"CALL P PARM('%1')", Values({L"O'BRIEN"}, {{L"A", 8}}), 0, L"CALL P PARM('O''BRIEN ')"},
        // Outside apostrophes the value is put as it stands.
        {L"CHGVAR %1", Values({L"O'B"}), 0, L"CHGVAR O'B"},
        // A number without a value puts nothing.
        {L"A '%3' B", Values({L"X"}), 0, L"A '' B"},
        // Whether a place is inside a string is read from the template: an apostrophe an earlier value
        // brought changes nothing for the next one.
        {L"CHGVAR %1 PARM('%2')", Values({L"O'B", L"X'Y"}), 0, L"CHGVAR O'B PARM('X''Y')"},
        {L"A %1 B %2", Values({L"O'B", L"C'D"}), 0, L"A O'B B C'D"},
        {L"A '%1' %2 '%1'", Values({L"'", L"'"}), 0, L"A '''' ' ''''"},
        {L"A &1 '&2'", Values({L"I'M", L"'"}), 2, L"A I'M ''''"},
        {L"X %", Values({}), 0, L"X %"},
    };
    for (const auto& c : cases) {
        std::wstring out;
        xfSubstituteParameters(c.values, c.source, out, c.mode);
        EXPECT_EQ(out, c.expected) << c.source;
    }
}

// A numeric length of two billion would ask for as many zeros. Only the upper bound of the result
// is checked, not its content, so the way the padding is limited may change as long as the text
// stays within 32766 characters.
TEST(xfSubstituteParameters, HugeLengthIsBounded) {
    std::wstring out;
    xfSubstituteParameters(Values({L"1"}, {{L"N", 2000000000}}), L"%1", out, 0);
    EXPECT_LE(out.size(), 32766u);
}

// Both variables are replaced from one reading of the text. In the last case the company's value
// is itself "&KVUSRID": replacing the company first and then searching again would put "U" into
// the first place and leave the real variable standing. The second case also fixes that a repeated
// &KVCOMPID is replaced only the first time.
TEST(xfSubstituteSessionVariables, QuotedAndPlain) {
    struct Case {
        const wchar_t* text;
        // When true, the value brings its own enclosing apostrophes, so O'B becomes 'O''B'. When
        // false it goes in bare, and its apostrophes are doubled only if the text already has a
        // string open there.
        bool quoted;
        const wchar_t* company;
        const wchar_t* user;
        const wchar_t* expected;
    } cases[] = {
        {L"X &KVCOMPID", true, L"001", L"U", L"X '001'"},
        {L"A('&KVUSRID') &KVCOMPID &KVCOMPID", false, L"C'1", L"O'B", L"A('O''B') C'1 &KVCOMPID"},
        {L"&KVUSRID", true, L"", L"O'B", L"'O''B'"},
        // The company's apostrophe does not turn the user's string inside out, whichever comes first.
        {L"A &KVCOMPID '&KVUSRID'", false, L"C'1", L"O'B", L"A C'1 'O''B'"},
        {L"A &KVUSRID '&KVCOMPID'", false, L"C'1", L"O'B", L"A O'B 'C''1'"},
        // A value is never searched for variables.
        {L"&KVCOMPID &KVUSRID", false, L"&KVUSRID", L"U", L"&KVUSRID U"},
    };
    for (const Case& c : cases) {
        std::wstring text = c.text;
        xfSubstituteSessionVariables(text, c.quoted, c.company, c.user);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

// A blank followed by / or - starts a new argument, and other blanks stay inside it, so "/Uuser
// name" is one. Brackets shield their content: the /Y in "/C[CALL X /Y]" starts nothing. A quoted
// program path is dropped, slashes and all, while an unquoted prog.exe before a switch is kept as
// argument 1.
TEST(xfCommandLine, SplitsSwitches) {
    struct Case {
        const wchar_t* line;
        std::vector<std::wstring> arguments;
    } cases[] = {
        {L"\"C:\\Prog\\kv.exe\" /Uuser name /C[CALL X /Y]", {L"/Uuser name", L"/C[CALL X /Y]"}},
        {L"\"/opt/kv/kestrav400\" /Ua -Hb", {L"/Ua", L"-Hb"}},
        {L"prog.exe -Ha:1", {L"prog.exe", L"-Ha:1"}},
        {L"   no switches", {}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        xfCommandLine line(c.line);
        // Must stop the test on a mismatch: GetArgument gives null for a number out of range, and
        // comparing null with a std::wstring below would be undefined behaviour.
        ASSERT_EQ(line.GetCount(), static_cast<int>(c.arguments.size())) << c.line;
        for (std::size_t i = 0; i < c.arguments.size(); ++i) {
            // Arguments are numbered from 1, the expected list from 0.
            EXPECT_EQ(line.GetArgument(static_cast<int>(i) + 1), c.arguments[i]) << c.line;
        }
    }
}

// The program name and 200 switches make 201 candidates in only 601 characters, so it is the limit
// on the count that stops at 128 here, not the one on the length. Valid numbers run from 1 to 128,
// with null on either side.
TEST(xfCommandLine, TakesAtMost128AndCutsLongLines) {
    std::wstring text = L"p";
    for (int i = 0; i < 200; ++i) {
        text += L" /a";
    }
    xfCommandLine line(text.c_str());
    EXPECT_EQ(line.GetCount(), 128);
    EXPECT_EQ(line.GetArgument(0), nullptr);
    EXPECT_EQ(line.GetArgument(129), nullptr);
    const std::wstring longLine = L"p /" + std::wstring(5000, L'x');
    // Parsing again with the same object starts over: the count falls from 128 to 2 instead of
    // adding to the earlier arguments.
    line.Parse(longLine.c_str());
    ASSERT_EQ(line.GetCount(), 2);
    // The line is cut at 1023 characters. "p " takes two of them, which leaves 1021 for the switch
    // with its slash.
    EXPECT_EQ(std::wstring(line.GetArgument(2)).size(), 1023u - 2u);
}

// The bytes are written in array order as 32 upper-case hexadecimal digits, with no hyphens and no
// swapping within the UUID's fields.
TEST(xfFormatInstallationCode, FieldsInOrder) {
    const std::array<std::uint8_t, 16> uuid{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0,
                                            0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    EXPECT_EQ(xfFormatInstallationCode(uuid), L"123456789ABCDEF00123456789ABCDEF");
}

class InstallationCode : public kvtest::EnvironmentTest {};

// RegisterInstallation is handed the address of this function as its source of UUIDs, so the code
// it makes is known beforehand.
std::array<unsigned char, 16> FixedUuid() {
    return {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
}
std::array<unsigned char, 16> NilUuid() {
    return {};
}

TEST_F(InstallationCode, MadeOnceStoredAndKept) {
    env->RegisterInstallation(&FixedUuid);
    EXPECT_EQ(env->GetInstallationCode(), L"123456789ABCDEF00123456789ABCDEF");
    EXPECT_EQ(xfRegistryGetString(xfRegistryRoot::LocalMachine, L"Software\\ZOL Srl\\MainSettings",
                                  L"PrimaryInstallationCode"),
              L"123456789ABCDEF00123456789ABCDEF");
    // Only the presence of the time is checked, since its value depends on when the test runs.
    EXPECT_TRUE(
        xfRegistryGetString(xfRegistryRoot::LocalMachine, L"Software\\ZOL Srl\\MainSettings", L"DateTime"));
    EXPECT_EQ(xfRegistryGetString(xfRegistryRoot::LocalMachine, L"Software\\ZOL Srl\\Kestrav400",
                                  L"CurrentVersion"),
              L"4.00.001");
    // A stored code wins over a new UUID.
    env->RegisterInstallation(&NilUuid);
    // Had the nil UUID been used, the code would now be empty, as in the next test.
    EXPECT_EQ(env->GetInstallationCode(), L"123456789ABCDEF00123456789ABCDEF");
}

TEST_F(InstallationCode, NilUuidStoresNoCode) {
    env->RegisterInstallation(&NilUuid);
    EXPECT_EQ(env->GetInstallationCode(), L"");
    EXPECT_FALSE(xfRegistryGetString(xfRegistryRoot::LocalMachine, L"Software\\ZOL Srl\\MainSettings",
                                     L"PrimaryInstallationCode"));
}

TEST_F(InstallationCode, UnwritableMachineHiveKeepsTheCodeForTheRun) {
    // A machine folder below a plain file can never be made, whatever the user's rights.
    kvtest::WriteFile(scratch.path() / "blocker", "x");
    // Set before registering, so that the attempt to store fails while the code itself can still
    // be made.
    setenv("KV_MACHINE_DIR", (scratch.path() / "blocker" / "machine").c_str(), 1);
    env->RegisterInstallation(&FixedUuid);
    EXPECT_EQ(env->GetInstallationCode(), L"123456789ABCDEF00123456789ABCDEF");
    EXPECT_FALSE(xfRegistryGetString(xfRegistryRoot::LocalMachine, L"Software\\ZOL Srl\\MainSettings",
                                     L"PrimaryInstallationCode"));
}

// The version is the number after the last dot of the recorded name, so "Excel.Application.11"
// gives 11. A name that ends without a number, with or without the final dot, gives 16.
TEST(xfGetExcelVersion, TheVersionRecordedElseTheWriters) {
    kvtest::ScratchFolder scratch;
    // Asked before the loop records anything, so this is the answer for a machine with no Excel
    // entry.
    EXPECT_EQ(xfGetExcelVersion(), kExcelWriterVersion);
    const struct {
        const wchar_t* recorded;
        int version;
    } cases[] = {{L"Excel.Application.11", 11}, {L"Excel.Application.8", 8}, {L"Excel.Application", 16},
                 {L"Excel.Application.", 16}};
    for (const auto& c : cases) {
        xfRegistrySetString(xfRegistryRoot::LocalMachine, L"SOFTWARE\\Classes\\Excel.Application\\CurVer\\", L"",
                            c.recorded);
        EXPECT_EQ(xfGetExcelVersion(), c.version) << xfToUtf8(c.recorded);
    }
}

} // namespace
