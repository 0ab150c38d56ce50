// The component catalogue.
#include "CAHCatalog.h"
#include "kvTestSupport.h"
#include "xfFileHelpers.h"
#include "xfInstallation.h"

#include <gtest/gtest.h>

#include <climits>

namespace fs = std::filesystem;

namespace {

const std::wstring kData = xfFromPath(fs::path(KV_TEST_DATA_DIR));

// Joins description and file name, because entries with equal descriptions can be told apart only
// by their files. An entry that has neither shows as a bare "/".
std::vector<std::wstring> descriptions(const CAHCatalog& catalog) {
    std::vector<std::wstring> out;
    for (const auto& c : catalog.GetComponents()) {
        out.push_back(c->description + L"/" + c->fileName);
    }
    return out;
}

TEST(CAHCatalog, ReadsNestedCatalogsAndSortsByDescriptionKeepingTheFileOrder) {
    kvtest::ScratchFolder scratch;
    // Given a path, the constructor loads the file at once, so a const catalogue is already
    // filled.
    const CAHCatalog catalog(kData + L"/catalog.xml");
    EXPECT_EQ(catalog.GetComponents().GetSize(), 7u);
    // Upper case sorts before lower case; equal descriptions keep their order in the file.
    const std::vector<std::wstring> expected = {L"/",
                                                L"Broken date/",
                                                L"Broken time/",
                                                L"Object broker/jxobroker.exe",
                                                L"Token module/first.so",
                                                L"Token module/second.so",
                                                L"a lower-case twin/lower.so"};
    EXPECT_EQ(descriptions(catalog), expected);
}

TEST(CAHCatalog, PropertiesBecomeTheEntrysValues) {
    kvtest::ScratchFolder scratch;
    const CAHCatalog catalog(kData + L"/catalog.xml");
    CAHComponentInfo broker;
    // The result is the entry's position in the sorted list, counted from 1, which leaves 0 free
    // to mean not found. Object broker is the fourth description, hence 4.
    EXPECT_EQ(catalog.FindComponent(L"JXOBROKER", broker), 4u);
    EXPECT_EQ(broker.fileName, L"jxobroker.exe");
    EXPECT_EQ(broker.fileVersion, L"4.0.0.12");
    EXPECT_EQ(broker.filePath, L"/opt/zol/broker");
    EXPECT_EQ(broker.remotePath, L"applet/JXOBROKER.EXE");
    EXPECT_EQ(broker.productName, L"Web Object Broker");
    EXPECT_EQ(broker.productVersion, L"4.0");
    EXPECT_EQ(broker.lastUpdate, L"2024-03-01");
    EXPECT_EQ(broker.type, 3);
    EXPECT_EQ(broker.size, 123456);
    EXPECT_EQ(broker.autoVersion, 1);
    EXPECT_EQ(broker.updateIfExist, 1);
    EXPECT_EQ(broker.addToMenu, 0);
    EXPECT_EQ(broker.system, 0); // "y": only an upper-case Y sets a flag
    EXPECT_EQ(broker.shared, 1);
    // The expected time is 2024-03-01 10:20:30 local time: tm_year counts from 1900, so 124 is
    // 2024, and tm_mon counts from 0, so 2 is March. With tm_isdst at -1, mktime works out
    // daylight saving itself, and the test does not depend on the machine's time zone.
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 1;
    tm.tm_hour = 10;
    tm.tm_min = 20;
    tm.tm_sec = 30;
    tm.tm_isdst = -1;
    EXPECT_EQ(broker.modificationTime, std::mktime(&tm));

    CAHComponentInfo bad;
    ASSERT_NE(catalog.FindComponent(L"BADTIME", bad), 0u);
    EXPECT_EQ(bad.modificationTime, 0);
    EXPECT_EQ(bad.type, SHRT_MAX);
    EXPECT_EQ(bad.size, -7);
    // The same variable is used again, and a failed search leaves it as it was. Without the
    // assertion, the zero time left by BADTIME would pass for the result of BADDATE.
    ASSERT_NE(catalog.FindComponent(L"BADDATE", bad), 0u);
    EXPECT_EQ(bad.modificationTime, 0);
    EXPECT_EQ(bad.size, INT_MAX);
}

TEST(CAHCatalog, FindComponentMatchesTheExactNameAndTakesTheFirst) {
    kvtest::ScratchFolder scratch;
    const CAHCatalog catalog(kData + L"/catalog.xml");
    CAHComponentInfo found;
    EXPECT_EQ(catalog.FindComponent(L"PKCS11", found), 5u);
    EXPECT_EQ(found.fileName, L"first.so");
    // The lower-case name belongs to a different entry, which sorts last, so a search that ignored
    // case would stop at position 5.
    EXPECT_EQ(catalog.FindComponent(L"pkcs11", found), 7u);
    EXPECT_EQ(found.fileName, L"lower.so");
    CAHComponentInfo untouched;
    EXPECT_EQ(catalog.FindComponent(L"Pkcs11", untouched), 0u);
    EXPECT_EQ(catalog.FindComponent(L"HIDDEN", untouched), 0u);
    // A miss writes nothing to the caller's entry, so only the returned 0 tells that nothing was
    // found.
    EXPECT_TRUE(untouched.name.empty());
}

TEST(CAHCatalog, AMissingOrBrokenFileGivesAnEmptyCatalogue) {
    kvtest::ScratchFolder scratch;
    CAHCatalog broken(kData + L"/catalog-broken.xml");
    EXPECT_EQ(broken.GetComponents().GetSize(), 0u);
    CAHCatalog missing(kData + L"/no-such-catalog.xml");
    EXPECT_EQ(missing.Load(), 0u);
}

TEST(CAHCatalog, TheDefaultCatalogueLivesInTheCommonDataFolder) {
    // This must come before the catalogue, whose common data folder resolves to a path inside the
    // scratch folder.
    kvtest::ScratchFolder scratch;
    CAHCatalog catalog;
    const fs::path common = scratch.path() / "KV_MACHINE_DIR" / "ZOL Srl";
    EXPECT_EQ(xfToPath(catalog.GetCommonDataFolder()), common);
    EXPECT_EQ(xfToPath(catalog.GetPath()), common / "catalog.xml");
    EXPECT_EQ(catalog.GetComponents().GetSize(), 0u); // nothing is loaded by the constructor

    std::wstring path;
    EXPECT_EQ(xfGetCatalogComponentPath(L"PKCS11", path), 0);
    // copy_file does not create folders, so the common data folder has to exist by now.
    fs::copy_file(fs::path(KV_TEST_DATA_DIR) / "catalog.xml", common / "catalog.xml");
    EXPECT_EQ(catalog.Load(), 7u);
    // The function is given no catalogue object; it finds the entry through the default catalogue
    // file, which was absent at the first call.
    EXPECT_EQ(xfGetCatalogComponentPath(L"PKCS11", path), 1);
    EXPECT_EQ(path, L"/opt/zol/a/first.so");
}

} // namespace
