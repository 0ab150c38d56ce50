// Display attributes of a field: highlight and colour precedence, non-display and the "D" display
// condition, visibility, protection, the host's cursor position and the displayed state passed to the
// field's control.
#include "FieldAttributes.h"
#include "kvFormatTree.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using Keywords = std::vector<std::pair<int, std::wstring>>;

void AddKeywords(xfFieldModel& field, const Keywords& keywords) {
    for (const auto& [id, text] : keywords) {
        field.AddAttribute(std::make_unique<xfAttribute>(id, text));
    }
}

// The tests rely on a fresh xfInd99Model having its indicators off, so an empty list is the case
// in which no T(n) condition holds.
xfInd99Model Indicators(std::initializer_list<int> on) {
    xfInd99Model indicators;
    for (const int n : on) {
        indicators.SetIndicator(n, true);
    }
    return indicators;
}

// Each row runs in two stages: GetActiveHighlights ORs together the bits of the entries whose
// condition holds, then FlagToIndex turns that mask into one index. With 31 on, UL gives 0x40 and
// the conditioned BL 0x01, so the mask is 0x41 and the index 6. CS has a bit (0x02) but no place
// in the index: CS with HI is 0x06 and yields 0, just as no highlight does.
TEST(FieldAttributes, HighlightsInForceAndTheirDrawingIndex) {
    const struct {
        const char* what;
        Keywords keywords;
        std::initializer_list<int> on;
        int mask;
        int index;
    } cases[] = {
        {"HI RI", {{2041, L"R(HI RI);"}}, {}, 0x24, 7},
        {"BL alone", {{2041, L"R(BL);"}}, {}, 0x01, 0},
        {"CS spoils the index", {{2041, L"R(CS HI);"}}, {}, 0x06, 0},
        {"HI whose condition does not hold", {{2041, L"T(30);R(HI);"}}, {}, 0, 0},
        {"HI whose condition holds", {{2041, L"T(30);R(HI);"}}, {30}, 0x04, 1},
        {"UL and a conditioned BL", {{2041, L"R(UL);"}, {2041, L"T(31);R(BL);"}}, {31}, 0x41, 6},
        {"no highlights among the attributes", {{2041, L"R(PR ND PC);"}}, {}, 0, 0},
        {"all four", {{2041, L"R(BL HI RI UL);"}}, {}, 0x65, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xfFieldModel field(L"F", L'A');
        AddKeywords(field, c.keywords);
        const int mask = field.GetActiveHighlights(Indicators(c.on));
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(xfFieldModel::FlagToIndex(mask), c.index);
    }
    // FlagToIndex on its own. The table takes in the sixteen combinations of BL 0x01, HI 0x04, RI
    // 0x20 and UL 0x40: pairs give 4 to 9, triples 10 to 13, all four 14. BL alone shares index 0
    // with the empty mask, so an index cannot be turned back into a mask. The last two masks hold
    // a bit outside those four and also give 0.
    const int table[][2] = {{0x00, 0},  {0x01, 0},  {0x04, 1},  {0x20, 2},  {0x40, 3}, {0x05, 4},
                            {0x21, 5},  {0x41, 6},  {0x24, 7},  {0x44, 8},  {0x60, 9}, {0x25, 10},
                            {0x45, 11}, {0x61, 12}, {0x64, 13}, {0x65, 14}, {0x02, 0}, {0x80, 0}};
    for (const auto& [mask, index] : table) {
        EXPECT_EQ(xfFieldModel::FlagToIndex(mask), index) << mask;
    }
}

// Precedence comes from the method's own order of colours and not from the order of the
// attributes: YLW is added before TRQ and yellow still wins. An entry whose condition fails drops
// out, so T(30);R(RED); with 30 off leaves green in force. Without a colour entry the answer is 0.
TEST(FieldAttributes, TheLastColourInTableOrderWins) {
    const struct {
        const char* what;
        Keywords keywords;
        std::initializer_list<int> on;
        int colour;
    } cases[] = {
        {"none", {}, {}, 0},
        {"green and red both hold", {{2031, L"R(GRN);"}, {2031, L"R(RED);"}}, {}, kConditionColourRed},
        {"red whose condition does not hold",
         {{2031, L"R(GRN);"}, {2031, L"T(30);R(RED);"}},
         {},
         kConditionColourGreen},
        {"blue whose condition holds", {{2031, L"T(30);R(BLU);"}}, {30}, kConditionColourBlue},
        {"yellow after turquoise whatever the order given",
         {{2031, L"R(YLW);"}, {2031, L"R(TRQ);"}},
         {},
         kConditionColourYellow},
        {"pink", {{2031, L"R(PNK);"}}, {}, kConditionColourPink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xfFieldModel field(L"F", L'A');
        AddKeywords(field, c.keywords);
        EXPECT_EQ(field.GetConditionColour(Indicators(c.on)), c.colour);
    }
    EXPECT_EQ(kConditionColourGreen, 0x359533); // red 51, green 149, blue 53
    // Red is the lowest byte and blue the highest: 0x03 is red 3, 0xBC green 188, 0xFA blue 250.
    EXPECT_EQ(kConditionColourTurquoise, 0xFABC03);
}

// A record format holding one field, and what it takes to test the field's visibility.
struct FieldInFormat {
    FieldInFormat() {
        format.SetName(L"FMT");
        auto owned = std::make_unique<xfFieldModel>(L"F", L'A');
        field = owned.get();
        // The raw pointer has to be taken before this move empties owned. From here on the format
        // owns the field.
        format.AddFieldModel(std::move(owned));
    }
    xfFormatModel format;
    xfFieldModel* field = nullptr;
};

// The three answers are separate questions and can disagree. An ND that holds hides the field and
// leaves it no shown text, yet the D question stays true. A D without condition hides the field
// although IsDAttributeSatisfied is true. The 101 entries matter as a group: a field without them
// is displayed, one whose 101 entries fail is not.
TEST(FieldAttributes, VisibilityTable) {
    const struct {
        const char* what;
        Keywords keywords;
        std::initializer_list<int> on;
        int hidden; // the description's flag
        int displayed;
        bool hasShownText;
        bool dSatisfied;
    } cases[] = {
        {"nothing", {}, {}, 0, 1, false, true},
        {"keyword 2184 whatever its condition", {{2184, L"T(41);"}}, {}, 0, 0, false, true},
        {"a text A that holds", {{101, L"T(30);R(Ciao);"}}, {30}, 0, 1, true, true},
        {"no text A holds", {{101, L"T(30);R(Ciao);"}}, {}, 0, 0, false, true},
        {"ND holds", {{101, L"R(Ciao);"}, {2041, L"T(30);R(ND);"}}, {30}, 0, 0, false, true},
        {"ND does not hold", {{101, L"R(Ciao);"}, {2041, L"T(30);R(ND);"}}, {}, 0, 1, true, true},
        // "D" is the field's display condition: shown while it holds, never when it is empty.
        {"D without condition", {{101, L"R(Ciao);"}, {2041, L"R(D);"}}, {}, 0, 0, false, true},
        {"D holds", {{101, L"R(Ciao);"}, {2041, L"T(40);R(D);"}}, {40}, 0, 1, true, true},
        {"D does not hold", {{101, L"R(Ciao);"}, {2041, L"T(40);R(D);"}}, {}, 0, 0, false, false},
        {"a hidden field's value stands for something", {{2041, L"R(ND);"}}, {}, 1, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FieldInFormat m;
        AddKeywords(*m.field, c.keywords);
        m.field->SetHiddenFlag(c.hidden);
        for (const int n : c.on) {
            // The indicators belong to the owning format. The questions without an argument read
            // them there, so setting them on a separate xfInd99Model would change nothing here.
            m.format.GetIndicators().SetIndicator(n, true);
        }
        // With the flag at 1, a 0 from IsDisplayed cannot come from the flag and must come from
        // the keywords.
        m.field->SetDisplayed(1);
        EXPECT_EQ(m.field->IsDisplayed(), c.displayed);
        EXPECT_EQ(m.field->HasShownText(), c.hasShownText);
        EXPECT_EQ(m.field->IsDAttributeSatisfied(), c.dSatisfied);
        // The flag SetDisplayed gave stays; a field not shown is never displayed.
        EXPECT_EQ(m.field->GetDisplayedFlag(), 1);
        m.field->SetDisplayed(0);
        EXPECT_EQ(m.field->IsDisplayed(), 0);
    }
}

// SetDisplayed is called once and the answers then change with the indicators alone, because the
// conditions are tested again at each question. A cached answer would leave the field hidden after
// 30 goes off. The field shows while 40 is on and 30 is off.
TEST(FieldAttributes, AFieldHiddenByAnIndicatorComesBackWhenItChanges) {
    FieldInFormat m;
    AddKeywords(*m.field, {{2041, L"T(30);R(ND);"}, {2041, L"T(40);R(D);"}});
    m.field->SetDisplayed(1);
    xfInd99Model& indicators = m.format.GetIndicators();
    indicators.SetIndicator(40, true);
    EXPECT_EQ(m.field->IsDisplayed(), 1);
    EXPECT_FALSE(m.field->IsNonDisplayNow());
    EXPECT_TRUE(m.field->IsDAttributeOnNow());
    indicators.SetIndicator(30, true);
    EXPECT_EQ(m.field->IsDisplayed(), 0);
    EXPECT_TRUE(m.field->IsNonDisplayNow());
    indicators.SetIndicator(30, false);
    EXPECT_EQ(m.field->IsDisplayed(), 1);

    // The same questions for indicators of the caller's own (a grid row's).
    EXPECT_TRUE(m.field->IsNonDisplay(Indicators({30})));
    EXPECT_FALSE(m.field->IsNonDisplay(Indicators({})));
    // The format still has 40 on, so D would count as on here if the caller's indicators were
    // merged with the format's. The set handed in replaces them.
    EXPECT_FALSE(m.field->IsDAttributeOn(Indicators({})));
}

// IsShownButNonDisplay needs the displayed flag at 1, an ND that holds and no other reason to
// hide. With only 30 on, T(40);R(D); fails as well and the answer is false; with 30 and 40 on, ND
// is the sole reason left and the answer is true.
TEST(FieldAttributes, ANonDisplayFieldIsShownForInputWithoutItsValue) {
    // Shown but for ND: the field takes input and shows none of it; any other reason hides it whole.
    const struct {
        const char* what;
        Keywords keywords;
        std::initializer_list<int> on;
        bool secret;
    } cases[] = {
        {"ND without condition", {{2041, L"R(ND);"}}, {}, true},
        {"ND holds", {{2041, L"T(30);R(ND);"}}, {30}, true},
        {"ND does not hold", {{2041, L"T(30);R(ND);"}}, {}, false},
        {"ND holds, D does not", {{2041, L"T(30);R(ND);"}, {2041, L"T(40);R(D);"}}, {30}, false},
        {"ND and D hold", {{2041, L"T(30);R(ND);"}, {2041, L"T(40);R(D);"}}, {30, 40}, true},
        {"no ND", {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FieldInFormat m;
        AddKeywords(*m.field, c.keywords);
        for (const int n : c.on) {
            m.format.GetIndicators().SetIndicator(n, true);
        }
        m.field->SetDisplayed(1);
        EXPECT_EQ(m.field->IsShownButNonDisplay(), c.secret);
        if (c.secret) {
            EXPECT_EQ(m.field->IsDisplayed(), 0);
        }
        m.field->SetDisplayed(0);
        EXPECT_FALSE(m.field->IsShownButNonDisplay());
    }
}

// A field outside a format has no indicators to test. The Now questions then go by the presence of
// the keyword, so T(30);R(ND D); counts as on for both. IsDAttributeSatisfied answers false, while
// IsDisplayed leaves both keywords aside and follows the flag.
TEST(FieldAttributes, WithoutAnOwnerOnlyTheFlagsCount) {
    xfFieldModel field(L"F", L'A');
    EXPECT_FALSE(field.IsNonDisplayNow());
    AddKeywords(field, {{2041, L"T(30);R(ND D);"}});
    EXPECT_TRUE(field.IsNonDisplayNow());
    EXPECT_TRUE(field.IsDAttributeOnNow());
    EXPECT_FALSE(field.IsDAttributeSatisfied());
    // Without indicators to test, ND and D do not hide the field.
    field.SetDisplayed(1);
    EXPECT_EQ(field.IsDisplayed(), 1);
}

// A master format that protects the other formats while it is the master, and a second format.
class ProtectedFormats : public ::testing::Test {
protected:
    void SetUp() override {
        master.SetName(L"DSPF");
        master.SetJobLink(&job);
        head = AddFormat(L"HEAD");
        ctl = AddFormat(L"CTL");
        // This keyword counts while ctl is the chosen master, and SetUp chooses none: a test that
        // needs the protection calls SetMasterFormat(ctl) itself.
        ctl->AddAttribute(std::make_unique<xfAttribute>(kKeywordProtectOthers, L"R(Y);"));
    }
    xfFormatModel* AddFormat(const std::wstring& name) {
        auto format = std::make_unique<xfFormatModel>();
        format->SetName(name);
        format->SetRecordType(kRecordTypePlain);
        format->SetPosX(1);
        format->SetPosY(1);
        format->SetSizeX(80);
        format->SetSizeY(10);
        xfFormatModel* raw = format.get();
        master.AddFormatModel(std::move(format));
        return raw;
    }
    xfFieldModel* AddField(xfFormatModel& format, const std::wstring& name, int kind, int line, int column,
                           int width, const Keywords& keywords = {}) {
        auto field = std::make_unique<xfFieldModel>(name, L'A');
        field->SetComponentKind(kind);
        field->SetPosY(line);
        field->SetPosX(column);
        field->SetSizeX(width);
        field->SetSizeY(1);
        xfFieldModel* raw = field.get();
        format.AddFieldModel(std::move(field));
        AddKeywords(*raw, keywords);
        return raw;
    }

    // Members are destroyed in reverse order of declaration, so job has to stay above master,
    // which is given a link to it.
    kvtest::FakeFormatJob job; // outlives the formats
    xfFormatModel master;
    xfFormatModel* head = nullptr;
    xfFormatModel* ctl = nullptr;
};

// With ctl as master, a kind 3 field in head is protected, while one in ctl is protected by its
// own keywords alone. Kinds 2, 38 and 805 in head are left free. A value list with a single value
// leaves nothing to choose and protects even a field of kind 2; a list of X and Y does not.
TEST_F(ProtectedFormats, ProtectionTable) {
    master.SetMasterFormat(ctl);
    const struct {
        const char* what;
        bool inMaster;
        int kind;
        Keywords keywords;
        int protect;
    } cases[] = {
        {"input field of another format", false, 3, {}, 1},
        {"input field of the master", true, 3, {}, 0},
        {"PR in the master", true, 3, {{2041, L"R(PR);"}}, 1},
        {"PR whose condition does not hold", true, 3, {{2041, L"T(30);R(PR);"}}, 0},
        {"output field (kind 2) of another format", false, 2, {}, 0},
        {"kind 38", false, 38, {}, 0},
        {"kind 805", false, 805, {}, 0},
        {"one allowed value", true, 3, {{kKeywordValueList, L"R(X);"}}, 1},
        {"two allowed values", true, 3, {{kKeywordValueList, L"R(X Y);"}}, 0},
        {"one allowed value on an output field", false, 2, {{kKeywordValueList, L"R(X);"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xfFieldModel* field = AddField(c.inMaster ? *ctl : *head, L"F", c.kind, 2, 2, 5, c.keywords);
        EXPECT_EQ(field->IsProtected(), c.protect);
        EXPECT_EQ(field->GetProtectedFlag(), c.protect);
    }
    // Another master lifts the protection of the other formats.
    xfFieldModel* input = AddField(*head, L"IN", 3, 3, 2, 5);
    EXPECT_EQ(input->IsProtected(), 1);
    master.SetMasterFormat(head);
    // Nothing is called on the field between the two answers, so protection must follow the
    // current master at each question.
    EXPECT_EQ(input->IsProtected(), 0);
}

TEST_F(ProtectedFormats, TheHostsCursorPositionMarksTheFieldUnderIt) {
    ctl->SetPosY(3);
    ctl->AddAttribute(std::make_unique<xfAttribute>(kKeywordCursorPair, L"T(31);R(ROW COL);"));
    xfFieldModel* row = AddField(*ctl, L"ROW", 2, 1, 70, 3);
    xfFieldModel* col = AddField(*ctl, L"COL", 2, 1, 75, 3);
    row->SetDataType(L'N');
    col->SetDataType(L'N');
    row->SetValue(L"5", false);
    col->SetValue(L"12", false);
    // Line 3 of the format, line 5 of the screen.
    xfFieldModel* at10 = AddField(*ctl, L"A", 3, 3, 10, 3);
    xfFieldModel* at13 = AddField(*ctl, L"B", 3, 3, 13, 3);
    xfFieldModel* placed = AddField(*ctl, L"C", 3, 9, 40, 2);
    placed->SetDPosY(5);
    placed->SetDPosX(11);
    xfFieldModel* keyword = AddField(*ctl, L"D", 3, 3, 10, 3, {{2054, L""}});
    // Columns 9 to 11: the cursor lies one column past it.
    xfFieldModel* at9 = AddField(*ctl, L"E", 3, 3, 9, 3);

    const auto levels = [&] {
        return std::vector<int>{at10->EvaluateKeywords2052(), at13->EvaluateKeywords2052(),
                                placed->EvaluateKeywords2052(), keyword->EvaluateKeywords2052(),
                                at9->EvaluateKeywords2052()};
    };
    // Not the current format, or the pair's condition does not hold: the base levels only.
    const std::vector<int> none{kCursorNone, kCursorNone, kCursorNone, kCursorKeyword, kCursorNone};
    EXPECT_EQ(levels(), none);
    job.current = ctl;
    EXPECT_EQ(levels(), none);
    ctl->GetIndicators().SetIndicator(31, true);
    EXPECT_EQ(levels(), (std::vector<int>{kCursorHostPosition, kCursorNone, kCursorHostPosition,
                                          kCursorKeyword, kCursorNone}));
    EXPECT_EQ(at10->GetCursorLevel(), kCursorHostPosition);
    // No cursor position from the host.
    col->SetValue(L"0", false);
    EXPECT_EQ(levels(), none);
}

class RecordingControl final : public xfModelObserver {
public:
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override {
        const auto* show = dynamic_cast<const xfShowMessage*>(&message);
        // A failed ASSERT returns from this method, so a message of another type is reported and
        // show is not read while null.
        ASSERT_NE(show, nullptr);
        EXPECT_EQ(&model, expectedModel);
        EXPECT_EQ(show->code, kShowCodeDisplayed);
        flags.push_back(show->param1);
    }
    const xfBaseModel* expectedModel = nullptr;
    std::vector<int> flags;
};

// The first SetDisplayed(1) comes before a control is attached, and attaching does not deliver it
// later: the control records just the 0 and the 1 that follow.
TEST(FieldAttributes, TheAttachedControlLearnsEveryDisplayedState) {
    xfFormatModel format;
    format.SetName(L"FMT");
    auto owned = std::make_unique<xfFieldModel>(L"F", L'A');
    xfFieldModel* field = owned.get();
    format.AddFieldModel(std::move(owned));
    field->SetDisplayed(1); // nobody attached yet
    RecordingControl control;
    control.expectedModel = field;
    field->SetAttachedControl(&control);
    field->SetDisplayed(0);
    field->SetDisplayed(1);
    EXPECT_EQ(control.flags, (std::vector<int>{0, 1}));
    EXPECT_EQ(field->GetDisplayedFlag(), 1);
    // Observers are not the control: they hear nothing of it.
    RecordingControl observer;
    field->AddObserver(&observer);
    field->SetAttachedControl(nullptr);
    field->SetDisplayed(0);
    EXPECT_TRUE(observer.flags.empty());
    // The 0 set after detaching reached neither listener, so the control still has its two earlier
    // flags.
    EXPECT_EQ(control.flags.size(), 2u);
}

} // namespace
