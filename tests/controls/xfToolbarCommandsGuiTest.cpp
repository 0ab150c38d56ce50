// The commands a field offers on the services bar: the cached lists in rank order, the help topic first,
// a cache older than the catalogue rebuilt (ranks kept, the catalogue's time stored), and the fill modes
// that decide whether a field fills enough of a command.
#include "xfToolbarCommands.h"

#include "kvTestSupport.h"
#include "xfKvCmd.h"
#include "za400EnvironmentControl.h"
#include "xfProfile.h"

#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

xfToolbarCommand Command(const std::wstring& key, const std::wstring& category, const std::wstring& caption,
                         int id, const std::wstring& pattern = L"CUST*") {
    xfToolbarCommand command;
    command.key = key;
    command.category = category;
    command.caption = caption;
    command.id = id;
    xfCommandParameterRule parameter;
    parameter.names = {pattern};
    command.rule.parameters.push_back(parameter);
    command.kinds = {0};
    return command;
}

xfFieldSnapshot Field() {
    xfFieldSnapshot field;
    field.displayFile = L"KVENTRY";
    field.library = L"KVDEMO";
    field.format = L"ENTRY";
    field.field = L"CUSTNO";
    field.shownText = L"  1042";
    field.type = L'A';
    field.length = 6;
    return field;
}

class xfToolbarCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = m_scratch.path();
        m_catalogue.file = m_folder / "kvcmd.xml";
        std::ofstream(m_catalogue.file) << "<XFCMDDOC/>";
        m_lookup.settings.file = (m_folder / "KvCmdSettings.ini").wstring();
        m_lookup.settings.section = L"KVENTRYENTRY";
        m_lookup.settings.field = L"CUSTNO";
        m_lookup.settings.displayFileCopy = m_folder / "KVENTRY.wdf";
        m_lookup.settings.catalogueFile = m_catalogue.file;
    }
    std::wstring Read(const std::wstring& key) {
        wchar_t buffer[512] = {};
        xfGetPrivateProfileString(m_lookup.settings.section, key, L"", buffer, std::size(buffer),
                                  m_lookup.settings.file);
        return buffer;
    }
    void Write(const std::wstring& key, const std::wstring& value) {
        ASSERT_TRUE(xfWritePrivateProfileString(m_lookup.settings.section, key, value, m_lookup.settings.file));
    }
    static std::wstring Captions(const std::vector<xfButtonInfo>& buttons) {
        std::wstring out;
        for (const xfButtonInfo& button : buttons) {
            out += (out.empty() ? L"" : L",") + button.m_caption;
        }
        return out;
    }

    kvtest::ScratchFolder m_scratch;
    fs::path m_folder;
    xfToolbarCatalogue m_catalogue;
    xfToolbarLookup m_lookup;
};

TEST_F(xfToolbarCommandsTest, TheCachedListComesInRankOrderAfterTheHelpTopic) {
    m_catalogue.Add(Command(L"K1", L"1", L"Clienti/Uno", 15001));
    m_catalogue.Add(Command(L"K2", L"1", L"Due", 15002));
    m_catalogue.Add(Command(L"K3", L"1", L"Tre", 15003));
    m_catalogue.Add(Command(L"L1", L"5", L"Scheda", 15004));
    m_catalogue.Add(Command(L"OTHER", L"1", L"Altro", 15005, L"ORD*"));
    Write(L"CUSTNOtime", L"991231235959");
    Write(L"CUSTNOcmd", L"K1:5;K2:9;K3:1;");
    Write(L"CUSTNOlink", L"L1:0;");

    xfToolbarResult result = xfFindToolbarCommand(m_lookup, m_catalogue, Field());
    EXPECT_FALSE(result.reloaded);
    EXPECT_TRUE(result.show);
    EXPECT_EQ(Captions(result.buttons), L"Due,Uno,Tre,Scheda");
    EXPECT_EQ(result.buttons[1].m_tooltip, L"Clienti/Uno");
    EXPECT_EQ(result.buttons[0].m_commandId, 15002);

    // A help topic that applies goes first, its caption the part after the last "/".
    m_catalogue.Add(Command(L"H1", L"3", L"Aiuto/Cliente", 15006));
    result = xfFindToolbarCommand(m_lookup, m_catalogue, Field());
    EXPECT_EQ(Captions(result.buttons), L"Cliente,Due,Uno,Tre,Scheda");

    // Without the commands service neither the help topic nor the commands come; links still do.
    m_lookup.commandsService = false;
    result = xfFindToolbarCommand(m_lookup, m_catalogue, Field());
    EXPECT_EQ(Captions(result.buttons), L"Scheda");
}

TEST_F(xfToolbarCommandsTest, ASettingsTimeOlderThanTheCatalogueReloadsKeepingTheRanks) {
    m_catalogue.Add(Command(L"K1", L"1", L"Uno", 15001));
    m_catalogue.Add(Command(L"K4", L"1", L"Quattro", 15004));
    m_catalogue.Add(Command(L"K5", L"1", L"Cinque", 15005, L"ORD*")); // not for this field
    m_catalogue.Add(Command(L"K1", L"1", L"Uno bis", 15007));        // listed once
    Write(L"CUSTNOtime", L"000101000000");
    Write(L"CUSTNOcmd", L"AK1:7;K1:5;K9:3;");

    const xfToolbarResult result = xfFindToolbarCommand(m_lookup, m_catalogue, Field());
    EXPECT_TRUE(result.reloaded);
    // The rank of K1 is its own entry's, never "AK1"'s; K9 left the catalogue; K4 is new.
    EXPECT_EQ(Read(L"CUSTNOcmd"), L"K1:5;K4:0;");
    const std::wstring stored = Read(L"CUSTNOtime");
    EXPECT_EQ(stored.size(), 12u);
    EXPECT_GT(stored, L"000101000000");
    // Both commands of key K1 resolve into its one button, which shows the last; K1 ranks first.
    EXPECT_EQ(Captions(result.buttons), L"Uno bis,Quattro");

    // Now current: the next lookup reads the cache as it stands.
    Write(L"CUSTNOcmd", L"K4:2;K1:1;");
    EXPECT_EQ(xfIsCommandCacheCurrent(m_lookup.settings), 1);
    EXPECT_FALSE(xfFindToolbarCommand(m_lookup, m_catalogue, Field()).reloaded);
    // A catalogue written after the stored time makes it stale again.
    Write(L"CUSTNOtime", L"000101000000");
    EXPECT_EQ(xfIsCommandCacheCurrent(m_lookup.settings), 0);
    EXPECT_EQ(xfIsCommandCacheCurrent(m_lookup.settings), 1);
}

TEST(xfToolbarCommands, FillModesDecideHowManyParametersTheFieldMustFill) {
    // Parameter 1 ("%") matches the field, parameter 2 ("&") names another field.
    xfToolbarCommand command = Command(L"K", L"1", L"K", 15000);
    xfCommandParameterRule other;
    other.names = {L"ORDNO"};
    command.rule.parameters.push_back(other);
    command.kinds = {0, 1};
    struct Case {
        int mode;
        int first;
        int second;
        bool runs;
    };
    const Case cases[] = {
        {0, 0, 0, false}, // every parameter
        {1, 1, 0, true},  // one "%" parameter
        {1, 2, 0, false},
        {2, 0, 1, false}, // one "&" parameter
        {2, 0, 0, true},
    };
    for (const Case& c : cases) {
        command.fillMode = c.mode;
        command.firstMinimum = c.first;
        command.secondMinimum = c.second;
        std::vector<std::wstring> values;
        EXPECT_EQ(xfCanRunCommand(command, Field(), values), c.runs) << c.mode << ' ' << c.first << ' ' << c.second;
        if (c.runs) {
            EXPECT_EQ(values[0], L"1042"); // without the leading blanks
        }
    }
    // Mode 0 with both parameters matching the field.
    command.rule.parameters[1].names = {L"CUSTNO"};
    command.fillMode = 0;
    std::vector<std::wstring> values;
    EXPECT_TRUE(xfCanRunCommand(command, Field(), values));

    // A required value the field does not show passes the parameter over.
    command.rule.parameters[0].required = L"Y";
    command.rule.parameters[1].required = L"Y";
    xfFieldSnapshot empty = Field();
    empty.shownText = L"   ";
    EXPECT_FALSE(xfCanRunCommand(command, empty, values));
    // A parameter whose length range leaves the field out is not filled by it.
    command.rule.parameters[0].required.clear();
    command.rule.parameters[1].required.clear();
    command.rule.parameters[1].lengthTo = 5;
    EXPECT_FALSE(xfCanRunCommand(command, Field(), values));
}

TEST(xfToolbarCommands, TheScreensOtherFieldsFillTheParametersTheFieldLeaves) {
    // Parameter 1 is the field's own, parameter 2 names the customer's name on the same screen.
    xfToolbarCommand command = Command(L"CUSTORD", L"1", L"Ordini", 15000, L"CUSTNO");
    xfCommandParameterRule name;
    name.names = {L"CUST*AME"};
    name.lengthTo = 30;
    name.required = L"Y";
    command.rule.parameters.push_back(name);
    command.kinds = {0, 0};
    struct Case {
        const char* what;
        std::vector<xfScreenFieldValue> screen;
        bool runs;
        std::wstring second;
    };
    const Case cases[] = {
        {"another field's value", {{L"CUSTNAME", L"  Rossi", L'A', 30, 0}}, true, L"Rossi"},
        {"the first field that suits",
         {{L"CUSTLONGNAME", L"Too long", L'A', 40, 0}, {L"CUSTNAME", L"Bianchi", L'A', 30, 0}}, true, L"Bianchi"},
        {"an empty required value passes over", {{L"CUSTNAME", L"   ", L'A', 30, 0}}, false, L""},
        {"no field of that name", {{L"CITY", L"Milano", L'A', 30, 0}}, false, L""},
        {"no other field", {}, false, L""},
    };
    for (const Case& c : cases) {
        xfFieldSnapshot field = Field();
        field.screenFields = c.screen;
        std::vector<std::wstring> values;
        EXPECT_EQ(xfCanRunCommand(command, field, values), c.runs) << c.what;
        if (c.runs) {
            EXPECT_EQ(values, (std::vector<std::wstring>{L"1042", c.second})) << c.what;
        }
    }
}

TEST(xfToolbarCommands, TheCatalogueGivesEachCommandItsFillModeAndMinimums) {
    // A drag-and-drop command whose text names parameter 1 with "%" and parameter 2 with "&", in the
    // mode that needs one "%" parameter: the field fills parameter 1 only, and that is enough.
    xfKvCmdMap map;
    auto command = std::make_unique<xfKvCmd>();
    command->m_commandKey = L"CPYCUST";
    command->m_category = L"2";
    command->m_command = L"CALL PGM(CUSTCPY) PARM('%1' '&2')";
    command->m_preCommand = L"PRE";
    command->m_postCommand = L"POST";
    command->m_parameterCount = 2;
    command->m_parameters[0].m_names = {L"CUSTNO"};
    command->m_parameters[0].LO = L"6";
    command->m_parameters[0].T = L"N";
    command->m_parameters[1].m_names = {L"CUSTNAME"};
    command->m_parameters[1].LT = L"30";
    command->m_parameters[0].m_dtFlag = 1;
    command->m_parameters[1].m_dtFlag = 1;
    command->m_value1 = 1;
    {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        map.AddCommand(std::move(command));
    }
    xfToolbarCatalogue catalogue;
    {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        catalogue = xfCopyToolbarCatalogue(map);
    }
    ASSERT_EQ(catalogue.all.size(), 1u);
    const xfToolbarCommand& copied = catalogue.all.front();
    EXPECT_EQ(copied.fillMode, 1);
    EXPECT_EQ(copied.firstMinimum, 1);
    EXPECT_EQ(copied.secondMinimum, 1);
    EXPECT_EQ(copied.kinds, (std::vector<int>{0, 1}));
    EXPECT_EQ(copied.lengths, (std::vector<int>{6, 30}));
    EXPECT_EQ(copied.pre, L"PRE");
    EXPECT_EQ(copied.post, L"POST");
    xfFieldSnapshot number = Field();
    number.type = L'N';
    std::vector<std::wstring> values;
    EXPECT_TRUE(xfCanRunCommand(copied, number, values));
    // The same command in mode 0 needs both parameters.
    xfToolbarCommand every = copied;
    every.fillMode = 0;
    EXPECT_FALSE(xfCanRunCommand(every, number, values));

    // What the job keeps of it: the texts and the values found, with their types and lengths.
    const xfPendingCommand pending{&copied, {L"1042", L""}};
    const xfFieldCommand kept = xfMakeFieldCommand(pending, Field());
    EXPECT_EQ(kept.key, L"CPYCUST");
    EXPECT_EQ(kept.field, L"CUSTNO");
    EXPECT_EQ(kept.library, L"KVDEMO");
    EXPECT_EQ(kept.values, (std::vector<std::wstring>{L"1042", L""}));
    EXPECT_EQ(kept.types, (std::vector<std::wstring>{L"N", L""}));
    map.RemoveAll(); // takes the commands lock itself
}

} // namespace
