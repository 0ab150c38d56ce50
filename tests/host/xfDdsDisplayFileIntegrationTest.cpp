// DDS members served by the simulated gateway, read by the client's own display-file loader: each member's
// first screen, the entry screen's fields with their kinds, places, lengths and keyword entries, and the
// generic program walking the screens with what the user typed coming back.
#include "kvDdsScreen.h"
#include "kvGatewayLog.h"
#include "xfAttribute.h"
#include "xfFieldModel.h"
#include "xfSubfileModel.h"
#include "xfSubfileRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens DDS members through the DdsScreenTest fixture and compares the models they become with the
// values written here. StartMember fills the master format and returns how many formats are
// active. Press sends a key and returns the action that follows. After a new-format action,
// ApplyAnswer brings the answer into the same master and returns the new count. The master and job
// belong to the fixture, so a test that opens several members has to replace the job itself.
constexpr int kEnter = 13;
constexpr int kF3 = 114;
constexpr int kF12 = 123;

using DdsDisplayFile = kvtest::DdsScreenTest;

TEST_F(DdsDisplayFile, EveryMemberOpensItsFirstScreen) {
    struct Case {
        const char* member;
        const wchar_t* master;
        std::vector<std::wstring> active;
        int width, height;
    };
    // The size of the active list doubles as the expected return of StartMember, so CUSTLIST with
    // its three formats must return 3. The list is also compared in order, with the master format
    // first.
    const Case cases[] = {
        {"ENTRY", L"KVORDENT", {L"KVORDENT"}, 80, 24},
        {"CUSTLIST", L"KVCUSTCTL", {L"KVCUSTCTL", L"KVCUSTSFL", L"KVCUSTFTR"}, 80, 24},
        {"DATES", L"KVDATES", {L"KVDATES"}, 80, 24},
        {"WIDE", L"KVWIDE", {L"KVWIDE"}, 132, 27},
        {"ORDLINES", L"KVORDCTL", {L"KVORDCTL", L"KVORDSFL"}, 80, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // A new job model for each member keeps the formats and messages of the one before out of
        // these checks, above all the one for an empty message list at the end.
        job = std::make_unique<xfJobModel>();
        ASSERT_EQ(StartMember(c.member), static_cast<int>(c.active.size()));
        EXPECT_EQ(Master().GetHeader().displayFileName, xfFromUtf8(c.member));
        EXPECT_EQ(Master().GetHeader().displayFileLibrary, L"KVDDS");
        EXPECT_EQ(Master().GetHeader().masterFormatName, c.master);
        EXPECT_EQ(Master().GetActiveFormats(), c.active);
        xfFormatModel* first = Master().FindFormat(c.master);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetSizeX(), c.width);
        EXPECT_EQ(first->GetSizeY(), c.height);
        EXPECT_TRUE(job->GetMessages().IsEmpty());
    }
}

TEST_F(DdsDisplayFile, EntryScreenFieldsCarryTheirKindPlaceLengthAndKeywords) {
    ASSERT_EQ(StartMember("ENTRY"), 1);
    xfFormatModel* entry = Master().FindFormat(L"KVORDENT");
    ASSERT_NE(entry, nullptr);
    struct Case {
        const wchar_t* name;
        wchar_t type;
        int kind, column, line, length, decimals;
        const wchar_t* description;
    };
    const Case cases[] = {
        {L"CUSTNO", L'N', 1, 22, 4, 6, 0, L"Customer number"},
        {L"CUSTNAME", L'A', 2, 31, 4, 30, 0, L""},
        {L"ORDTYPE", L'A', 1, 22, 5, 1, 0, L""},
        {L"QTY", L'N', 1, 22, 6, 7, 2, L""},
        {L"DISC", L'N', 1, 22, 7, 4, 2, L""},
        {L"REFCODE", L'A', 1, 22, 8, 10, 0, L""},
        {L"STATUS", L'A', 2, 22, 10, 10, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.name));
        xfFieldModel* field = entry->FindField(c.name, false);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetDataType(), c.type);
        EXPECT_EQ(field->GetComponentKind(), c.kind);
        EXPECT_EQ(field->GetPosX(), c.column);
        EXPECT_EQ(field->GetPosY(), c.line);
        EXPECT_EQ(field->GetLength(), c.length);
        EXPECT_EQ(field->GetDecimals(), c.decimals);
        EXPECT_EQ(field->GetDescription(), c.description);
    }
    xfFieldModel* customer = entry->FindField(L"CUSTNO", false);
    // The lookup returns a pointer that is null when the field has no such entry, so it is
    // asserted before the value is read through it.
    ASSERT_NE(customer->FindAttribute(2115), nullptr);
    EXPECT_EQ(customer->FindAttribute(2115)->value, L"1 999999");
    EXPECT_NE(customer->GetCheckCodes() & xfCheckCodeFlag(xfCheckCode::RightZero), 0);
    EXPECT_NE(customer->GetDisplayFlags() & 0x0010, 0) << "DSPATR(PC)";
    xfFieldModel* quantity = entry->FindField(L"QTY", false);
    EXPECT_EQ(quantity->GetEditCode(), L"J");
    ASSERT_NE(quantity->FindAttribute(2032), nullptr);
    EXPECT_EQ(quantity->FindAttribute(2032)->value, L"GT 0");
    ASSERT_NE(quantity->FindAttribute(2052), nullptr);
    // The condition is stored beside the value, so the message text does not carry the 40 it
    // depends on.
    EXPECT_EQ(quantity->FindAttribute(2052)->condition, L"40");
    EXPECT_EQ(quantity->FindAttribute(2052)->value, L"Quantity must be positive");
    EXPECT_FALSE(entry->FindField(L"DISC", false)->GetEditWord().empty());
    EXPECT_NE(entry->FindField(L"REFCODE", false)->GetCheckCodes() & xfCheckCodeFlag(xfCheckCode::LowerCase),
              0);
    // COLOR(RED) under 50 and COLOR(GRN) under N50: both colours with their conditions.
    EXPECT_EQ(entry->FindField(L"STATUS", false)->GetColourBits(), 2 | 8);
    EXPECT_EQ(entry->FindField(L"HIDDEN1", false)->GetHiddenFlag(), 1);
    // The constant conditioned on indicator 60 shows only while 60 is on.
    xfFieldModel* credit = entry->FindField(L"CONST020", false);
    ASSERT_NE(credit, nullptr);
    EXPECT_EQ(credit->IsDisplayed(), 0);
    // The same field pointer is asked before and after the indicator changes. Whether it shows is
    // therefore worked out from the format's current indicators when asked, with no reload of the
    // screen.
    entry->GetIndicators().SetIndicator(60, true);
    EXPECT_NE(credit->IsDisplayed(), 0);
    EXPECT_EQ(credit->GetShownText(), L"Credit limit exceeded");
    EXPECT_NE(entry->FindField(L"CONST002", false)->IsDisplayed(), 0);

    // The record's keys: CA03 from the file, its own CF05 and CF12, and CF15 as the shifted F3.
    struct Key {
        int id;
        unsigned flags;
        const wchar_t* text;
        int commandAttention;
    };
    // The ids are 5000 plus the key code: 5114 is F3 (114), 5116 is F5 (116) and 5123 is F12
    // (123). Exit and Notes share 5114 and differ in the flags, so a lookup by id alone could
    // return the wrong one.
    const Key keys[] = {
        {5114, 0, L"Exit", 1}, {5116, 0, L"Refresh", 0}, {5123, 0, L"Cancel", 0}, {5114, 1, L"Notes", 0}};
    for (const Key& k : keys) {
        const xfKeyAttributes* key = entry->FindKeyAttributes(k.id, k.flags);
        ASSERT_NE(key, nullptr) << k.id << "/" << k.flags;
        EXPECT_EQ(key->keyText, k.text);
        EXPECT_EQ(key->commandAttention, k.commandAttention);
        EXPECT_EQ(key->action, L"SUBMIT");
    }
}

TEST_F(DdsDisplayFile, KeysWalkTheScreensAndTypedValuesComeBack) {
    ASSERT_EQ(StartMember("CUSTLIST"), 3);
    auto* rows = dynamic_cast<xfSubfileModel*>(Master().FindFormat(L"KVCUSTSFL"));
    ASSERT_NE(rows, nullptr);
    // Asking for the format that names the subfile leads to its control format, not to the subfile
    // itself.
    EXPECT_EQ(Master().FindFormatNaming(L"KVCUSTSFL"), Master().FindFormat(L"KVCUSTCTL"));
    ASSERT_EQ(rows->GetAllRows().GetCount(), 12);
    EXPECT_EQ(rows->GetAllRows().GetAt(1)->FindField(L"CUSTNO")->GetValue(), L"274");

    xfFieldModel* position = Master().FindFormat(L"KVCUSTCTL")->FindField(L"POSTO", false);
    ASSERT_NE(position, nullptr);
    // Setting the value and marking the field as changed are two steps here; together they stand
    // for the user typing into the field.
    position->SetValue(L"ROSSI", false);
    position->SetChanged(true);
    ASSERT_EQ(Press(kEnter), kActionNewFormat);
    // The window joins the three formats already active, which makes 4, and F12 below takes the
    // count back to 3.
    ASSERT_EQ(ApplyAnswer(), 4);
    EXPECT_EQ(Master().GetHeader().masterFormatName, L"KVCUSTWIN");
    EXPECT_NE(Master().FindFormat(L"KVCUSTWIN")->FindField(L"WCUSTNAME", false)->GetValue(), L"");
    // This pointer was taken before the answer was applied, so the check also needs the control
    // format's field to stay the same object while the window opens and closes.
    EXPECT_EQ(position->GetValue(), L"ROSSI");

    ASSERT_EQ(Press(kF12), kActionNewFormat);
    ASSERT_EQ(ApplyAnswer(), 3);
    EXPECT_EQ(Master().GetHeader().masterFormatName, L"KVCUSTCTL");
    EXPECT_EQ(position->GetValue(), L"ROSSI");

    // F3 ends the program, so there is no new format and no ApplyAnswer after it.
    ASSERT_EQ(Press(kF3), kActionQuit);
    const std::vector<kvtest::Json> log = kvtest::GatewayLog(*gateway);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back()["answer"].text, "dds");
}

} // namespace
