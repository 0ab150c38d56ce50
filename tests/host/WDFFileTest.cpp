// The packed container: its byte layout read back by a reader of the test's own, the round trip, the
// fresh key of every container, and the broken files it refuses without touching the destination.
#include "WDFFile.h"

#include "CZZCompressionLibrary32Wrapper.h"
#include "kvHostEnvironmentFixture.h"
#include "kvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

std::uint32_t U16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t U32(const std::string& b, std::size_t at) {
    return U16(b, at) | (U16(b, at + 2) << 16);
}
void PutU16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// True when the bytes hold a run of ten upper-case hexadecimal digits: what a password would look like.
bool HoldsPasswordLikeRun(const std::string& bytes) {
    int run = 0;
    for (const char c : bytes) {
        run = ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) ? run + 1 : 0;
        if (run >= 10) {
            return true;
        }
    }
    return false;
}

const std::string kDescription =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DSPFILE XFFMTN=\"CUSTDSPF\" XFTYPE=\"1\"/>\n";

class WDFFileTest : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        fs::create_directories(scratch.path() / "src");
        source = scratch.path() / "src" / "CUSTDSPF.xml";
        kvtest::WriteFile(source, kDescription);
    }
    // Packs the source into a new container at the path; CreateFrom's result.
    int Pack(const fs::path& container, const fs::path& from) {
        WDFFile file;
        if (!file.Open(container, WDFFile::modeCreate | WDFFile::modeWrite | WDFFile::shareDenyWrite)) {
            return -1;
        }
        const int result = file.CreateFrom(from);
        file.Close();
        return result;
    }
    // Opens the container for reading and unpacks it: -1 when it does not open, else ExtractTo's result.
    long Unpack(const fs::path& container, const fs::path& destination) {
        WDFFile file;
        if (!file.Open(container, WDFFile::modeRead)) {
            return -1;
        }
        return file.ExtractTo(destination);
    }

    fs::path source;
};

TEST_F(WDFFileTest, WritesTheDocumentedLayout) {
    const fs::path container = scratch.path() / "CUSTDSPF.wdf";
    ASSERT_EQ(Pack(container, source), 1);
    const std::string b = kvtest::ReadFile(container);
    ASSERT_GT(b.size(), 796u);
    EXPECT_EQ(b.substr(0, 4), "XFWF");
    EXPECT_EQ(U16(b, 4), 796u);
    EXPECT_EQ(U16(b, 6), 1u);
    EXPECT_EQ(U16(b, 8), 0u);
    EXPECT_EQ(b.substr(10, 6), std::string(6, '\0'));
    EXPECT_EQ(U32(b, 16), 28u);
    EXPECT_EQ(U16(b, 20), 512u);
    EXPECT_EQ(U16(b, 22), 0u);
    EXPECT_EQ(U32(b, 24), 540u);
    // The bare name, zero-terminated, then zeros up to the flag, which is the only other thing in the block.
    EXPECT_EQ(b.substr(28, 13), std::string("CUSTDSPF.xml\0", 13));
    EXPECT_EQ(b.substr(41, 260 - 13), std::string(260 - 13, '\0'));
    EXPECT_EQ(U32(b, 288), 1u);
    EXPECT_EQ(b.substr(292, 540 - 292), std::string(540 - 292, '\0'));
    // The key block is random, the payload no plain zip ("PK" would begin one).
    EXPECT_NE(b.substr(540, 256), std::string(256, '\0'));
    EXPECT_NE(b.substr(796, 2), "PK");
}

TEST_F(WDFFileTest, NamesTheSourceInTheWindowsCodePage) {
    const fs::path named = scratch.path() / "src" / "citt\u00e0.xml";
    kvtest::WriteFile(named, kDescription);
    const fs::path container = scratch.path() / "citta.wdf";
    ASSERT_EQ(Pack(container, named), 1);
    EXPECT_EQ(kvtest::ReadFile(container).substr(28, 10), std::string("citt\xe0.xml\0", 10));
}

TEST_F(WDFFileTest, RoundTripsAndKeysEveryContainerAfresh) {
    const fs::path first = scratch.path() / "first.wdf";
    const fs::path second = scratch.path() / "second.wdf";
    ASSERT_EQ(Pack(first, source), 1);
    ASSERT_EQ(Pack(second, source), 1);
    const fs::path out = scratch.path() / "out.xml";
    EXPECT_EQ(Unpack(first, out), static_cast<long>(kDescription.size()));
    EXPECT_EQ(kvtest::ReadFile(out), kDescription);
    EXPECT_EQ(Unpack(second, out), static_cast<long>(kDescription.size()));
    EXPECT_EQ(kvtest::ReadFile(out), kDescription);

    const std::string a = kvtest::ReadFile(first);
    const std::string b = kvtest::ReadFile(second);
    EXPECT_EQ(a.substr(0, 540), b.substr(0, 540));
    EXPECT_NE(a.substr(540, 256), b.substr(540, 256));
    EXPECT_NE(a.substr(796), b.substr(796));
    // The password is ten upper-case hexadecimal digits; no such text stands anywhere in either file.
    EXPECT_FALSE(HoldsPasswordLikeRun(a));
    EXPECT_FALSE(HoldsPasswordLikeRun(b));
}

TEST_F(WDFFileTest, ReadsAnUnsubstitutedPayloadAsAPlainZip) {
    const fs::path written = scratch.path() / "written.wdf";
    ASSERT_EQ(Pack(written, source), 1);
    const fs::path zip = scratch.path() / "plain.zip";
    CZZCompressionLibrary32Wrapper wrapper;
    ASSERT_EQ(wrapper.AddFileToZip(zip, source), 1);
    std::string bytes = kvtest::ReadFile(written).substr(0, 796);
    PutU16(bytes, 288, 0);
    const fs::path plain = scratch.path() / "plain.wdf";
    kvtest::WriteFile(plain, bytes + kvtest::ReadFile(zip));
    const fs::path out = scratch.path() / "out.xml";
    EXPECT_EQ(Unpack(plain, out), static_cast<long>(kDescription.size()));
    EXPECT_EQ(kvtest::ReadFile(out), kDescription);
}

TEST_F(WDFFileTest, RefusesBrokenContainersAndLeavesTheDestination) {
    const fs::path good = scratch.path() / "good.wdf";
    ASSERT_EQ(Pack(good, source), 1);
    const std::string valid = kvtest::ReadFile(good);
    struct Case {
        const char* what;
        std::function<std::string(std::string)> edit;
        bool opens; // the header reads, but nothing unpacks
    };
    const Case cases[] = {
        {"wrong magic", [](std::string b) { return b.replace(0, 4, "XFWG"); }, false},
        {"version 2", [](std::string b) { return PutU16(b, 6, 2), b; }, false},
        {"second version 1", [](std::string b) { return PutU16(b, 8, 1), b; }, false},
        {"shorter than the header", [](std::string b) { return b.substr(0, 27); }, false},
        {"shorter than the payload offset", [](std::string b) { return b.substr(0, 795); }, false},
        {"name block too small for the flag", [](std::string b) { return PutU16(b, 20, 263), b; }, false},
        {"name block beyond the end", [](std::string b) { return PutU16(b, 18, 0x10), b; }, false},
        {"payload not a zip", [](std::string b) { return b.substr(0, 796) + std::string(300, 'x'); }, true},
        {"no payload", [](std::string b) { return b.substr(0, 796); }, true},
        {"another key block", [](std::string b) { return b[540] = static_cast<char>(b[540] ^ 0x5A), b; },
         true},
        {"truncated payload", [](std::string b) { return b.substr(0, b.size() - 40); }, true},
    };
    const fs::path out = scratch.path() / "out.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path broken = scratch.path() / "broken.wdf";
        kvtest::WriteFile(broken, c.edit(valid));
        kvtest::WriteFile(out, "kept");
        EXPECT_EQ(Unpack(broken, out), c.opens ? 0 : -1);
        EXPECT_EQ(kvtest::ReadFile(out), "kept");
    }
}

// A payload whose entry claims the old PKWARE encryption is refused before its entry is opened (the zip
// library would leak what it built for it once the password check failed).
TEST_F(WDFFileTest, RefusesAnEntryUnderTheOldZipEncryption) {
    const fs::path out = scratch.path() / "out.xml";
    kvtest::WriteFile(out, "kept");
    EXPECT_EQ(Unpack(kvtest::SourceFolder() / "tests/host/data/dspf/pkware.wdf", out), 0);
    EXPECT_EQ(kvtest::ReadFile(out), "kept");
}

TEST_F(WDFFileTest, AFailedPackLeavesTheOldContainerWhole) {
    fs::create_directories(scratch.path() / "box");
    const fs::path container = scratch.path() / "box" / "CUSTDSPF.wdf";
    ASSERT_EQ(Pack(container, source), 1);
    const std::string before = kvtest::ReadFile(container);
    EXPECT_EQ(Pack(container, scratch.path() / "src" / "missing.xml"), 0);
    EXPECT_EQ(kvtest::ReadFile(container), before);
    // Nothing of the attempt is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path() / "box")) {
        ++files;
    }
    EXPECT_EQ(files, 1);
    // A container opened for reading packs nothing.
    WDFFile reading;
    ASSERT_TRUE(reading.Open(container, WDFFile::modeRead));
    EXPECT_EQ(reading.CreateFrom(source), 0);
}

} // namespace
