// The commands catalogue as the field models test their fields against it: the rules each command
// becomes, the command flags and parameter values of fields on a display file, and the command keys.
#include "xfKvCmdCatalogue.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::wstring kFixture = (fs::path(KV_TEST_DATA_DIR) / "catalogues" / "fieldcmd.xml").wstring();

class FieldCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(map.ParseFile(kFixture), 1);
        xfSetCommandCatalogue(&catalogue);
        master.SetName(L"A");
        master.GetHeader().displayFileLibrary = L"LIB1";
        master.GetHeader().displayFileName = L"A";
        master.GetHeader().serverDate = L"261214";
        auto owned = std::make_unique<xfFormatModel>();
        owned->SetName(L"FMT");
        owned->SetSizeX(80);
        owned->SetSizeY(24);
        format = owned.get();
        master.AddFormatModel(std::move(owned));
    }
    void TearDown() override { xfSetCommandCatalogue(nullptr); }
    xfFieldModel* AddField(const std::wstring& name, wchar_t type, int length, int decimals,
                           const std::wstring& value) {
        auto owned = std::make_unique<xfFieldModel>(name, type);
        owned->SetLength(length);
        owned->SetDecimals(decimals);
        owned->SetValue(value, false);
        xfFieldModel* field = owned.get();
        format->AddFieldModel(std::move(owned));
        return field;
    }
    std::vector<int> Flags(xfFieldModel& field) {
        field.UpdateCommonActionFlags();
        return {field.GetCommandFlag(1), field.GetCommandFlag(2), field.GetCommandFlag(3),
                field.GetCommandFlag(4)};
    }

    xfKvCmdMap map;
    xfKvCmdCatalogue catalogue{map};
    xfFormatModel master;
    xfFormatModel* format = nullptr;
};

TEST_F(FieldCatalogue, ACommandBecomesTheRulesOfItsSlots) {
    const xfCommandRule rule = xfKvCmdCatalogue::MakeRule(*map.Lookup(L"CLIDSP"));
    EXPECT_EQ(rule.displayFileLibrary, L"LIB1");
    EXPECT_EQ(rule.displayFiles, (std::vector<std::wstring>{L"A", L"B"}));
    ASSERT_EQ(rule.parameters.size(), 1U);
    const xfCommandParameterRule& p = rule.parameters[0];
    EXPECT_EQ(p.names, (std::vector<std::wstring>{L"ART*", L"CLI*"}));
    EXPECT_EQ(p.lengthFrom, 1);
    EXPECT_EQ(p.lengthTo, 10);
    EXPECT_EQ(p.decimals, 0);
    EXPECT_EQ(p.type, L"A");
    EXPECT_EQ(p.fieldFlag, 1);
    const xfCommandRule required = xfKvCmdCatalogue::MakeRule(*map.Lookup(L"REQUIRED"));
    ASSERT_EQ(required.parameters.size(), 3U);
    EXPECT_EQ(required.parameters[0].lengthFrom, -1);
    EXPECT_EQ(required.parameters[0].required, L"Y");
    EXPECT_EQ(required.parameters[2].conditions, (std::vector<std::wstring>{L"= 'X'", L"LIKE 'C%'"}));
    EXPECT_TRUE(xfKvCmdCatalogue::MakeRule(*map.Lookup(L"NOPARM")).parameters.empty());
}

TEST_F(FieldCatalogue, CommandFlagsOfFieldsOnTheDisplayFile) {
    xfFieldModel* customer = AddField(L"CLIENTE", L'A', 8, 0, L"C001");
    xfFieldModel* quantity = AddField(L"QTY", L'N', 7, 2, L"3");
    xfFieldModel* other = AddField(L"NOTE", L'A', 8, 0, L"");
    EXPECT_EQ(Flags(*customer), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(Flags(*quantity), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(Flags(*other), (std::vector<int>{0, 0, 0, 0}));
    // Display file C is not in the list of the category-1 command.
    master.GetHeader().displayFileName = L"C";
    EXPECT_EQ(Flags(*customer), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(FieldCatalogue, RequiredValuesComeFromTheFieldsOrTheServer) {
    xfFieldModel* customer = AddField(L"CLIENTE", L'A', 8, 0, L"");
    customer->AddAttribute(std::make_unique<xfAttribute>(2036, L""));
    xfFieldModel* quantity = AddField(L"QTY", L'N', 7, 2, L"0");
    const xfCommandRule rule = xfKvCmdCatalogue::MakeRule(*map.Lookup(L"REQUIRED"));
    std::vector<int> taken;
    std::vector<std::wstring> values;
    EXPECT_TRUE(customer->CollectCommandValues(rule, taken, values));
    EXPECT_FALSE(quantity->CollectCommandValues(rule, taken, values));
    EXPECT_EQ(taken, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(values[0], L"261214");
    xfFieldModel* code = AddField(L"CODICE", L'A', 8, 0, L"C7");
    EXPECT_TRUE(code->CollectCommandValues(rule, taken, values));
    EXPECT_EQ(taken, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(values[2], L"C7");
}

TEST_F(FieldCatalogue, CommandKeysAreTheCatalogues) {
    EXPECT_TRUE(xfFieldModel::IsInEnvironmentList(L"CLIDSP"));
    EXPECT_FALSE(xfFieldModel::IsInEnvironmentList(L"clidsp"));
    EXPECT_FALSE(xfFieldModel::IsInEnvironmentList(L"MISSING"));
    std::vector<std::wstring> seen;
    EXPECT_FALSE(catalogue.AnyCommand(L"2", [&](const xfCommandRule& rule) {
        seen.push_back(rule.displayFileLibrary);
        return false;
    }));
    EXPECT_EQ(seen.size(), 2U);
    EXPECT_FALSE(catalogue.AnyCommand(L"8", [](const xfCommandRule&) { return true; }));
}

} // namespace
