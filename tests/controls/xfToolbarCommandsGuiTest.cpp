// The commands a field offers on the services bar: the cached lists in rank order, the help topic first,
// a cache older than the catalogue rebuilt (ranks kept, the catalogue's time stored), and the fill modes
// that decide whether a field fills enough of a command.
#include "xfToolbarCommands.h"

#include "kvTestSupport.h"
#include "xfProfile.h"

#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <fstream>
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

} // namespace
