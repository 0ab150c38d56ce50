// Function-key legends split into key fields, key tokens, and the field's side of the catalogue commands:
// applicability, command flags, parameter values, field-assignment texts and change indicators.
#include "FieldCommands.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Keywords = std::vector<std::pair<int, std::wstring>>;

// A display file (the root, which carries its library and name) with one record format.
class Screen : public ::testing::Test {
protected:
    void SetUp() override { Build(L"DSPF1", L"FMT"); }
    // The header says LIB1 and DSPF1 whatever rootName is, so a test can rename the root without
    // changing the display file it stands for. The common-actions test calls this a second time,
    // after emptying both models.
    void Build(const std::wstring& rootName, const std::wstring& formatName) {
        master.SetName(rootName);
        master.GetHeader().displayFileLibrary = L"LIB1";
        master.GetHeader().displayFileName = L"DSPF1";
        auto owned = std::make_unique<xfFormatModel>();
        owned->SetName(formatName);
        owned->SetPosX(1);
        owned->SetPosY(1);
        owned->SetSizeX(80);
        owned->SetSizeY(24);
        format = owned.get();
        master.AddFormatModel(std::move(owned));
    }
    xfFieldModel* AddField(const std::wstring& name, wchar_t type, int length, const std::wstring& value,
                           const Keywords& keywords = {}) {
        auto owned = std::make_unique<xfFieldModel>(name, type);
        owned->SetLength(length);
        owned->SetPosX(1);
        owned->SetPosY(24);
        owned->SetSizeX(length);
        owned->SetSizeY(1);
        owned->SetValue(value, false);
        xfFieldModel* field = owned.get();
        format->AddFieldModel(std::move(owned));
        for (const auto& [id, text] : keywords) {
            field->AddAttribute(std::make_unique<xfAttribute>(id, text));
        }
        return field;
    }
    // Keeps the order of the format's field list, which the legend test compares index by index
    // with the keys from left to right.
    std::vector<xfFieldModel*> KeyFields() const {
        std::vector<xfFieldModel*> keys;
        for (const auto& f : format->GetFields()) {
            if (f->GetComponentKind() == kKindKeyField) {
                keys.push_back(f.get());
            }
        }
        return keys;
    }

    xfFormatModel master;
    xfFormatModel* format = nullptr;
};

// ---------------------------------------------------------------------------
// Legends

struct LegendCase {
    std::wstring legend;
    std::vector<std::wstring> values; // the key fields' values; none when the legend is not split
    std::vector<std::wstring> keys;   // their two-digit key numbers
    // 1 for a legend that was split and for a blank one, 0 for a legend whose text stays whole.
    int legendHidden;
};

// The split is all or nothing: F25 lies beyond the last key, 24, so F3=Esci F25=X stays whole
// although its first key is good. Numbers are padded to two digits, so CMD3 gives 03. A leading
// "invio" is dropped. The F of "Fine" has no digits behind it and must not keep the F12 that
// follows from being found.
TEST_F(Screen, LegendsSplitIntoOneKeyFieldPerKey) {
    const std::vector<LegendCase> cases = {
        {L"F3=Esci F12=Ritorno", {L"F3=Esci", L"F12=Ritorno"}, {L"03", L"12"}, 1},
        {L"  F1=Aiuto   F3=Fine  ", {L"F1=Aiuto", L"F3=Fine"}, {L"01", L"03"}, 1},
        {L"F3=Fine F12=Ritorno", {L"F3=Fine", L"F12=Ritorno"}, {L"03", L"12"}, 1},
        {L"CMD3=Fine", {L"CMD3=Fine"}, {L"03"}, 1},
        {L"invio F5=Aggiorna", {L"F5=Aggiorna"}, {L"05"}, 1},
        {L"F24=Altri tasti", {L"F24=Altri tasti"}, {L"24"}, 1},
        {L"ENTER=Conferma F3=Esci", {}, {}, 0},
        {L"F25=X", {}, {}, 0},
        {L"F0=X", {}, {}, 0},
        {L"F99999999999=X", {}, {}, 0},
        {L"Premere un tasto", {}, {}, 0},
        // A bare number after a word cannot be cut off cleanly: the legend stays whole, so no key is lost.
        {L"F3=Esci 12=Ritorno", {}, {}, 0},
        {L"F3=Esci F25=X", {}, {}, 0},
        {L"", {}, {}, 1},
        {L"   ", {}, {}, 1},
    };
    for (const LegendCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "legend \"" << std::string(c.legend.begin(), c.legend.end()) << "\"");
        // Clears the fields of the row before; otherwise KeyFields would return its keys too.
        format->DeleteContainedModels();
        xfFieldModel* legend = AddField(L"LEG", L'A', 78, c.legend);
        const std::size_t before = format->GetFields().GetSize();
        // The result tells whether key fields were made, not whether the legend changed: a blank
        // legend returns false and is hidden all the same.
        EXPECT_EQ(legend->SplitKeyLegend(*format), !c.values.empty());
        EXPECT_EQ(legend->GetHiddenFlag(), c.legendHidden);
        if (c.legendHidden == 0) {
            EXPECT_EQ(legend->GetDisplayedFlag(), 1);
        }
        const std::vector<xfFieldModel*> keys = KeyFields();
        ASSERT_EQ(keys.size(), c.values.size());
        // The legend stays in the format beside its keys, so a legend with two keys turns one
        // field into three.
        EXPECT_EQ(format->GetFields().GetSize(), before + keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            xfFieldModel& key = *keys[i];
            EXPECT_EQ(key.GetName(), L"FKEYVAR_LEG");
            EXPECT_EQ(key.GetValue(), c.values[i]);
            EXPECT_EQ(key.GetHiddenFlag(), 0);
            EXPECT_EQ(key.GetDisplayedFlag(), 1);
            ASSERT_NE(key.FindAttribute(kKeywordKeyAction), nullptr);
            // For F3 the text is T();R(K03=1);E(SUBMIT): an empty condition, the padded key number
            // and the submit action.
            EXPECT_EQ(key.FindAttribute(kKeywordKeyAction)->valueText,
                      L"T();R(K" + c.keys[i] + L"=1);E(SUBMIT)");
            ASSERT_EQ(key.GetTextsA().size(), 1U);
            EXPECT_EQ(key.GetTextsA()[0].text, c.values[i]);
            EXPECT_NE(key.FindAttribute(kKeywordGeneratedField), nullptr);
            EXPECT_FALSE(key.HasDisplayAttr(xfDisplayAttr::NonDisplay));
            EXPECT_FALSE(key.HasDisplayAttr(xfDisplayAttr::HiddenWhile));
        }
    }
}

// The key fields take over the legend's display entries, so they come and go under the same
// conditions as the text they replace. T(03);R(ND) becomes the NonDisplay condition 03 and
// T(N04);R(D) the HiddenWhile condition N04, with the N kept in the text.
TEST_F(Screen, KeyFieldsCarryTheLegendsDisplayConditionsAndGoWithTheGeneratedFields) {
    xfFieldModel* legend =
        AddField(L"LEG", L'A', 78, L"F3=Esci F12=Ritorno",
                 {{kKeywordDisplayEntry, L"T(03);R(ND);E()"}, {kKeywordDisplayEntry, L"T(N04);R(D);E()"}});
    ASSERT_TRUE(legend->SplitKeyLegend(*format));
    const std::vector<xfFieldModel*> keys = KeyFields();
    ASSERT_EQ(keys.size(), 2U);
    for (xfFieldModel* key : keys) {
        ASSERT_TRUE(key->HasDisplayAttr(xfDisplayAttr::NonDisplay));
        EXPECT_EQ(key->GetDisplayCondition(xfDisplayAttr::NonDisplay), L"03");
        ASSERT_TRUE(key->HasDisplayAttr(xfDisplayAttr::HiddenWhile));
        EXPECT_EQ(key->GetDisplayCondition(xfDisplayAttr::HiddenWhile), L"N04");
    }
    // Takes the key fields out of the format, so the pointers in keys are not to be used past this
    // line; the check asks KeyFields again.
    format->DeleteKeyword810Fields();
    EXPECT_TRUE(KeyFields().empty());
    EXPECT_EQ(legend->GetHiddenFlag(), 1); // the legend itself stays
}

// One name goes per call, which is why ENTER INVIO leaves INVIO. Blanks in front go too, even with
// no name to remove, but an equals sign behind the name stays: ENTER=Conferma F3=Esci becomes
// =Conferma F3=Esci.
TEST(FieldCommands, EnterKeyNamesGoInAnyCase) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"ENTER=Conferma F3=Esci", L"=Conferma F3=Esci"},
        {L"Invio F3=Esci", L"F3=Esci"},
        {L"F3=Esci enter=Ok", L"F3=Esci =Ok"},
        {L"ENTER INVIO", L"INVIO"},
        {L"  F3=Esci", L"F3=Esci"},
    };
    for (auto [text, expected] : cases) {
        xfFieldModel::RemoveEnterKeyName(text);
        EXPECT_EQ(text, expected);
    }
}

struct KeyTokenCase {
    std::wstring text;
    int start;
    // 1 passes over an F token and 2 over a CMD token: F3=X with 1 and CMD5=X with 2 both come
    // back as bare numbers, prefix 0.
    int mode;
    int position;
    int prefix;
};

// With a prefix, the position is that of its first letter and prefix is its length: 0 and 3 for
// CMD3. A bare number has prefix 0 and a position one before its digit: in FOO CMD BAR 7=X the 7
// is at 12 and the result 11. F25=X gives 1, which fits the 5 at 2 taken alone, as 25 is no key. A
// start outside the text gives -1.
TEST(FieldCommands, KeyTokens) {
    const std::vector<KeyTokenCase> cases = {
        {L"F3=ESCI", 0, 0, 0, 1},
        {L"F3=ESCI F12=X", 2, 0, 8, 1},
        {L"CMD3=FINE", 0, 0, 0, 3},
        {L"X CMD12=FINE", 0, 0, 2, 3},
        // An "F" without digits: the search goes on without "F" tokens and finds the bare number.
        {L"F3=FINE F12=X", 2, 0, 8, 0},
        {L"F3=X", 0, 1, 0, 0},
        {L"CMD5=X", 0, 2, 2, 0},
        {L"F25=X", 0, 0, 1, 0},
        {L"F99999999999=X", 0, 0, 10, 0},
        // Digits in the last two characters are no token.
        {L"ABC 5", 0, 0, -1, 0},
        {L"NO KEYS", 0, 0, -1, 0},
        // An "F" and a "CMD" without digits each send the search on without their kind.
        {L"FOO CMD BAR", 0, 0, -1, 0},
        {L"FOO CMD BAR 7=X", 0, 0, 11, 0},
        {L"F3=X", 9, 0, -1, 0},
        {L"F3=X", -1, 0, -1, 0},
    };
    for (const KeyTokenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text.begin(), c.text.end()) << " from " << c.start);
        // No row expects -5, so a prefix of 0 beside a position of -1 proves that the method wrote
        // it.
        int prefix = -5;
        EXPECT_EQ(xfFieldModel::ParseCommandKey(c.text, c.start, prefix, c.mode), c.position);
        EXPECT_EQ(prefix, c.prefix);
    }
}

// ---------------------------------------------------------------------------
// Catalogue commands

xfCommandParameterRule Parameter(std::vector<std::wstring> names, int from = 1, int to = 10, int decimals = 0,
                                 std::wstring type = L"A", int fieldFlag = 1) {
    xfCommandParameterRule p;
    p.names = std::move(names);
    p.lengthFrom = from;
    p.lengthTo = to;
    p.decimals = decimals;
    p.type = std::move(type);
    p.fieldFlag = fieldFlag;
    return p;
}

// An empty library and an empty file list set no restriction; such a command is judged by its
// parameters alone.
xfCommandRule Command(std::vector<xfCommandParameterRule> parameters, std::wstring library = {},
                      std::vector<std::wstring> files = {}) {
    xfCommandRule c;
    c.displayFileLibrary = std::move(library);
    c.displayFiles = std::move(files);
    c.parameters = std::move(parameters);
    return c;
}

// A catalogue held in the test: the commands by category and the command keys.
class FakeCatalogue final : public xfCommandCatalogue {
public:
    // The registration is global and lasts as long as the object. The destructor has to clear it,
    // or a later test without a catalogue of its own would reach a destroyed one.
    FakeCatalogue() { xfSetCommandCatalogue(this); }
    ~FakeCatalogue() { xfSetCommandCatalogue(nullptr); }
    // The destructor of a copy would clear the registration while the first object was still in
    // use.
    FakeCatalogue(const FakeCatalogue&) = delete;
    FakeCatalogue& operator=(const FakeCatalogue&) = delete;
    // Stops at the first command that visit accepts; a category without an entry counts as having
    // no commands.
    bool AnyCommand(std::wstring_view category,
                    const std::function<bool(const xfCommandRule&)>& visit) const override {
        const auto it = commands.find(std::wstring(category));
        if (it == commands.end()) {
            return false;
        }
        for (const xfCommandRule& c : it->second) {
            if (visit(c)) {
                return true;
            }
        }
        return false;
    }
    bool HasCommandKey(std::wstring_view key) const override {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
    std::map<std::wstring, std::vector<xfCommandRule>> commands;
    std::vector<std::wstring> keys;
};

struct ApplicabilityCase {
    const char* what;
    xfCommandRule command;
    bool fieldFlagRequired;
    bool applies;
    int use;
};

// Both methods must agree in each row, and FindCommandParameter also hands back the field flag of
// the matching entry, 0 when none matches. The length range includes its ends: length 8 fits 8 to
// 8 but not 9 to 10. The sign * stands for a run and % for one character, so CLI% covers four
// characters and misses CLIENTE. In the last row the first entry fails on its type and the search
// goes on to the second.
TEST_F(Screen, CommandApplicability) {
    xfFieldModel* field = AddField(L"CLIENTE", L'A', 8, L"C001");
    const std::vector<ApplicabilityCase> cases = {
        {"no parameters never applies", Command({}), false, false, 0},
        {"plain match", Command({Parameter({L"CLIENTE"})}), false, true, 1},
        {"run pattern", Command({Parameter({L"X", L"CLI*"})}), false, true, 1},
        {"one-character pattern", Command({Parameter({L"%LIENTE"})}), false, true, 1},
        {"one-character pattern too short", Command({Parameter({L"CLI%"})}), false, false, 0},
        {"patterns are case-sensitive", Command({Parameter({L"cliente"})}), false, false, 0},
        {"library matches", Command({Parameter({L"CLIENTE"})}, L"LIB1"), false, true, 1},
        {"other library", Command({Parameter({L"CLIENTE"})}, L"LIB2"), false, false, 0},
        {"display file in the list", Command({Parameter({L"CLIENTE"})}, {}, {L"A", L"DSPF1"}), false, true,
         1},
        {"display file not in the list", Command({Parameter({L"CLIENTE"})}, {}, {L"A", L"B"}), false, false,
         0},
        {"length at the upper bound", Command({Parameter({L"CLIENTE"}, 8, 8)}), false, true, 1},
        {"length below the range", Command({Parameter({L"CLIENTE"}, 9, 10)}), false, false, 0},
        {"other decimals", Command({Parameter({L"CLIENTE"}, 1, 10, 1)}), false, false, 0},
        {"other type", Command({Parameter({L"CLIENTE"}, 1, 10, 0, L"N")}), false, false, 0},
        {"type of two characters", Command({Parameter({L"CLIENTE"}, 1, 10, 0, L"AA")}), false, false, 0},
        {"field flag not set, not required", Command({Parameter({L"CLIENTE"}, 1, 10, 0, L"A", 0)}), false,
         true, 0},
        {"field flag required", Command({Parameter({L"CLIENTE"}, 1, 10, 0, L"A", 0)}), true, false, 0},
        {"second entry matches",
         Command({Parameter({L"CLIENTE"}, 1, 10, 0, L"N"), Parameter({L"CLI*"}, 1, 10, 0, L"A", 1)}), true,
         true, 1},
    };
    for (const ApplicabilityCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(field->IsCommandApplicable(0, c.command, c.fieldFlagRequired), c.applies);
        int use = -1;
        EXPECT_EQ(field->FindCommandParameter(0, c.command, use, c.fieldFlagRequired), c.applies);
        EXPECT_EQ(use, c.use);
    }
    xfFieldModel alone(L"CLIENTE", L'A');
    alone.SetLength(8);
    // The name pattern fits and length 8 lies within 1 to 10, so it is the lack of an owning
    // format that rules the command out.
    EXPECT_FALSE(alone.IsCommandApplicable(0, Command({Parameter({L"*"})}), false));
}

// Category 1 sets flag 1, category 2 flags 1 and 4, category 5 flag 2 and category 3 flag 3;
// category 8 sets none. One applicable command among several is enough. The matching entry must
// carry the field flag: noFieldFlag fits by name and still leaves flag 1 at 0.
TEST_F(Screen, CommandFlagsFollowTheCategoriesOfTheApplicableCommands) {
    xfFieldModel* field = AddField(L"CLIENTE", L'A', 8, L"C001");
    // Until the first UpdateCommonActionFlags a flag is -1, which sets "not worked out yet" apart
    // from 0.
    EXPECT_EQ(field->GetCommandFlag(1), -1);
    FakeCatalogue catalogue;
    const xfCommandRule applies = Command({Parameter({L"CLI*"})});
    const xfCommandRule other = Command({Parameter({L"ART*"})});
    const xfCommandRule noFieldFlag = Command({Parameter({L"CLI*"}, 1, 10, 0, L"A", 0)});
    struct Case {
        std::map<std::wstring, std::vector<xfCommandRule>> commands;
        std::vector<int> flags;
    };
    const std::vector<Case> cases = {
        {{}, {0, 0, 0, 0}},
        {{{L"1", {other, applies}}}, {1, 0, 0, 0}},
        {{{L"2", {applies}}}, {1, 0, 0, 1}},
        {{{L"5", {applies}}}, {0, 1, 0, 0}},
        {{{L"3", {applies}}, {L"1", {other}}}, {0, 0, 1, 0}},
        {{{L"1", {noFieldFlag}}, {L"8", {applies}}}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        catalogue.commands = c.commands;
        // Works the flags out anew, so nothing is left from the row before: flag 1 is 1 in the
        // category 2 row and 0 again in the category 5 row.
        field->UpdateCommonActionFlags();
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(field->GetCommandFlag(n), c.flags[static_cast<std::size_t>(n - 1)]) << "flag " << n;
        }
    }
    // Kinds that never offer commands keep every flag at 0.
    catalogue.commands = {{L"1", {applies}}};
    // The category 1 command would set flag 1 for this field, so the 0 comes from the kind.
    for (int kind : {38, 40, 41, 50, 52, 803, 804, 806}) {
        field->SetComponentKind(kind);
        EXPECT_FALSE(field->AllowsCommands());
        field->UpdateCommonActionFlags();
        EXPECT_EQ(field->GetCommandFlag(1), 0) << kind;
    }
    field->SetComponentKind(1);
    EXPECT_TRUE(field->AllowsCommands());
}

// No catalogue is registered here, so the flags come from the names: root KVCMNACTD, format KVT1
// and field ICMNACT01 give flags 1 and 4, the same pair as category 2. ICMNAC01, one letter short,
// gets no flag 1.
TEST_F(Screen, TheCommonActionsBarOffersItsCommandsWithoutTheCatalogue) {
    format->DeleteContainedModels();
    master.DeleteContainedModels();
    Build(L"KVCMNACTD", L"KVT1");
    xfFieldModel* field = AddField(L"ICMNACT01", L'A', 8, L"X");
    xfFieldModel* plain = AddField(L"ICMNAC01", L'A', 8, L"X");
    field->UpdateCommonActionFlags();
    plain->UpdateCommonActionFlags();
    EXPECT_EQ(field->GetCommandFlag(1), 1);
    EXPECT_EQ(field->GetCommandFlag(2), 0);
    EXPECT_EQ(field->GetCommandFlag(3), 0);
    EXPECT_EQ(field->GetCommandFlag(4), 1);
    EXPECT_EQ(plain->GetCommandFlag(1), 0);
}

// Without a catalogue the answer is plainly false. With one, the whole key must match in the same
// case, so wrksplf and the shorter WRKSPL both fail.
TEST(FieldCommands, CommandKeysAreLookedUpExactly) {
    EXPECT_FALSE(xfFieldModel::IsInEnvironmentList(L"WRKSPLF"));
    FakeCatalogue catalogue;
    catalogue.keys = {L"WRKSPLF"};
    EXPECT_TRUE(xfFieldModel::IsInEnvironmentList(L"WRKSPLF"));
    EXPECT_FALSE(xfFieldModel::IsInEnvironmentList(L"wrksplf"));
    EXPECT_FALSE(xfFieldModel::IsInEnvironmentList(L"WRKSPL"));
}

struct ValueCase {
    const char* what;
    wchar_t type;
    std::wstring value;
    Keywords keywords;
    std::wstring required;
    std::vector<std::wstring> conditions;
    bool filled;
    std::wstring expected;
};

// The shown text comes first. When it is empty and the parameter is required, a keyword picks a
// value from the root's header: 2036 the date, 2163 the time, 2165 the user, 2161 the system name.
// With two such keywords the method's own order decides: 2161 is added first and the date still
// wins. A required number counts 0 as empty. Of several conditions, one that holds is enough.
TEST_F(Screen, ParameterValuesComeFromTheShownTextOrTheServer) {
    master.GetHeader().serverDate = L"261214";
    master.GetHeader().serverTime = L"194500";
    master.GetHeader().serverUser = L"ROSSI";
    master.GetHeader().serverSystemName = L"S1234";
    const std::vector<ValueCase> cases = {
        {"shown text without leading blanks", L'A', L"  C001", {}, L"", {}, true, L"C001"},
        {"empty, not required", L'A', L"", {}, L"", {}, true, L""},
        {"required, server date", L'A', L"", {{2036, L""}}, L"Y", {}, true, L"261214"},
        {"required, server time", L'A', L"", {{2163, L""}}, L"Y", {}, true, L"194500"},
        {"required, server user", L'A', L"", {{2165, L""}}, L"Y", {}, true, L"ROSSI"},
        {"required, system name", L'A', L"", {{2161, L""}}, L"Y", {}, true, L"S1234"},
        {"the first keyword decides", L'A', L"", {{2161, L""}, {2036, L""}}, L"Y", {}, true, L"261214"},
        {"required and empty", L'A', L"", {}, L"Y", {}, false, L""},
        {"required, zero on a number", L'N', L"0", {}, L"Y", {}, false, L""},
        {"zero on a number, not required", L'N', L"0", {}, L"", {}, true, L"0"},
        {"a condition that holds", L'A', L"C001", {}, L"", {L"= 'X'", L"LIKE 'C%'"}, true, L"C001"},
        {"no condition holds", L'A', L"C001", {}, L"", {L"= 'X'"}, false, L""},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        format->DeleteContainedModels();
        xfFieldModel* field = AddField(L"CLIENTE", c.type, 8, c.value, c.keywords);
        xfCommandParameterRule p = Parameter({L"X", L"CLI*"}, -1, -1, -1, std::wstring(1, c.type));
        p.required = c.required;
        p.conditions = c.conditions;
        std::vector<int> taken;
        std::vector<std::wstring> values;
        // The vectors go in empty and come back with a slot for each parameter, also when nothing
        // is filled. ART* does not match CLIENTE, so slot 0 stays 0 and the value lands in slot 1.
        EXPECT_EQ(field->CollectCommandValues(Command({Parameter({L"ART*"}), p}), taken, values), c.filled);
        ASSERT_EQ(taken.size(), 2U);
        EXPECT_EQ(taken[0], 0);
        EXPECT_EQ(taken[1], c.filled ? 1 : 0);
        EXPECT_EQ(values[1], c.expected);
    }
}

// Slot 0 is already taken and keeps its text. Slot 1 wants a length of 9 to 12 and slot 2 wants
// two decimals, which a field of length 8 without decimals does not meet. The result tells whether
// this call filled something, so it is false despite the slot taken before.
TEST_F(Screen, ParameterValuesAlreadyTakenOrOutsideTheRulesStay) {
    xfFieldModel* field = AddField(L"CLIENTE", L'A', 8, L"C001");
    std::vector<int> taken{1, 0, 0};
    std::vector<std::wstring> values{L"KEPT", L"", L""};
    const xfCommandRule command =
        Command({Parameter({L"*"}, -1), Parameter({L"*"}, 9, 12), Parameter({L"*"}, 1, 8, 2)});
    EXPECT_FALSE(field->CollectCommandValues(command, taken, values));
    EXPECT_EQ(taken, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(values[0], L"KEPT");
}

// ---------------------------------------------------------------------------
// Field-assignment texts and change indicators

struct EditSpecCase {
    std::wstring text;
    std::wstring whole, format, field, value;
    int key;
};

// F05:FMT.CLIENTE=C.1 is the full form: key 5, format FMT, field CLIENTE, value C.1. The dot that
// parts format from field is looked for before the equals sign, so the one in the value stays. A
// key needs two digits: F1: gives 0. A text with # and no equals sign comes back whole, while #A=1
// is an ordinary assignment. FMT.CLIENTE, with neither, yields nothing.
TEST(FieldCommands, FieldAssignmentTexts) {
    const std::vector<EditSpecCase> cases = {
        {L"", L"", L"", L"", L"", 0},
        {L"#NOME", L"#NOME", L"", L"", L"", 0},
        {L"#A=1", L"", L"", L"#A", L"1", 0},
        {L"CLIENTE=C001", L"", L"", L"CLIENTE", L"C001", 0},
        {L"FMT.CLIENTE=C001", L"", L"FMT", L"CLIENTE", L"C001", 0},
        {L"F05:FMT.CLIENTE=C.1", L"", L"FMT", L"CLIENTE", L"C.1", 5},
        {L"F12:X=", L"", L"", L"X", L"", 12},
        {L"F12:", L"", L"", L"", L"", 12},
        {L"FMT.CLIENTE", L"", L"", L"", L"", 0},
        {L"F", L"", L"", L"", L"", 0},
        {L"F1:", L"", L"", L"", L"", 0},
        {L"=V", L"", L"", L"", L"V", 0},
    };
    for (const EditSpecCase& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // The question marks show that each output is overwritten, with an empty text where its
        // part is absent.
        std::wstring whole = L"?", format = L"?", field = L"?", value = L"?";
        int key = -1;
        xfFieldModel::ParseEditSpec(c.text, whole, format, field, value, key);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(key, c.key);
    }
}

// Of the field's entries, those with a two-digit number from 01 to 99 count, blanks in front
// allowed: 05 and 99 are set, while 7, 00, AB and the empty one are passed over. Of the format's
// entries just the first is taken, so 40 is set and 41 is not.
TEST_F(Screen, ChangeIndicatorsNameIndicators01To99) {
    format->AddAttribute(std::make_unique<xfAttribute>(kKeywordChangeIndicator, L"T();R(40);E()"));
    format->AddAttribute(std::make_unique<xfAttribute>(kKeywordChangeIndicator, L"T();R(41);E()"));
    xfFieldModel* field = AddField(L"CLIENTE", L'A', 8, L"C001",
                                   {{kKeywordChangeIndicator, L"T();R(05);E()"},
                                    {kKeywordChangeIndicator, L"T();R( 99);E()"},
                                    {kKeywordChangeIndicator, L"T();R(7);E()"},
                                    {kKeywordChangeIndicator, L"T();R(00);E()"},
                                    {kKeywordChangeIndicator, L"T();R(AB);E()"},
                                    {kKeywordChangeIndicator, L"T();R();E()"}});
    field->ApplyKeywordEntries(format, 1);
    std::vector<int> on;
    for (int n = 1; n <= xfInd99Model::kCount; ++n) {
        if (format->GetIndicators().IsOn(n)) {
            on.push_back(n);
        }
    }
    EXPECT_EQ(on, (std::vector<int>{5, 40, 99}));
    // The second argument is the state to give: 0 clears what 1 has set, the format's own 40
    // included.
    field->ApplyKeywordEntries(format, 0);
    EXPECT_FALSE(format->GetIndicators().IsOn(5));
    EXPECT_FALSE(format->GetIndicators().IsOn(40));

    xfFieldModel alone(L"X", L'A');
    alone.AddAttribute(std::make_unique<xfAttribute>(kKeywordChangeIndicator, L"T();R(05);E()"));
    alone.ApplyKeywordEntries(nullptr, 1); // nothing to set, nothing breaks
}

} // namespace
