#include "CZZCompressionLibrary32Wrapper.h"

#include "kvTestSupport.h"
#include "xfProcess.h"

#include <gtest/gtest.h>
#include <zip.h>

namespace fs = std::filesystem;

namespace {

class ZipFixture : public ::testing::Test {
protected:
    fs::path file(const std::string& name, const std::string& content) {
        const fs::path p = scratch.path() / name;
        kvtest::WriteFile(p, content);
        return p;
    }
    // An archive with the given entry names, written directly with libzip
    // (names a well-behaved tool would never write included).
    fs::path rawArchive(const std::string& name, const std::vector<std::string>& entries) {
        const fs::path p = scratch.path() / name;
        int err = 0;
        zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        for (const auto& e : entries) {
            zip_source_t* s = zip_source_buffer(z, e.data(), e.size(), 0);
            zip_file_add(z, e.c_str(), s, ZIP_FL_ENC_UTF_8);
        }
        zip_close(z);
        return p;
    }
    kvtest::ScratchFolder scratch;
    CZZCompressionLibrary32Wrapper zip;
};

TEST_F(ZipFixture, PackAndUnpackWithAndWithoutPassword) {
    ASSERT_TRUE(zip.LoadDll());
    EXPECT_GE(CZZCompressionLibrary32Wrapper::LoadCount(), 1);
    std::string content(100000, 'x');
    content += "<KVDOC>fine</KVDOC>";
    const fs::path src = file("DSPF.xml", content);

    const fs::path plain = scratch.path() / "plain.zip";
    ASSERT_EQ(zip.AddFileToZip(plain, src), 1);
    EXPECT_EQ(zip.ExtractZipContent(scratch.path() / "out1.xml", plain), static_cast<long>(content.size()));
    EXPECT_EQ(kvtest::ReadFile(scratch.path() / "out1.xml"), content);

    const fs::path locked = scratch.path() / "locked.zip";
    ASSERT_EQ(zip.AddFileToZipWithPassword(locked, src, L"pàssword"), 1);
    EXPECT_GT(zip.ExtractZipContentWithPassword(scratch.path() / "out2.xml", locked, L"pàssword"), 0);
    EXPECT_EQ(kvtest::ReadFile(scratch.path() / "out2.xml"), content);
    EXPECT_EQ(zip.ExtractZipContentWithPassword(scratch.path() / "out3.xml", locked, L"wrong"), 0);
    EXPECT_EQ(zip.ExtractZipContent(scratch.path() / "out4.xml", locked), 0);
    EXPECT_FALSE(fs::exists(scratch.path() / "out3.xml"));
    EXPECT_FALSE(fs::exists(scratch.path() / "out4.xml"));

    // Adding again replaces the entry of the same name.
    const fs::path src2 = file("sub/DSPF.xml", "second");
    ASSERT_EQ(zip.AddFileToZip(plain, src2), 1);
    EXPECT_EQ(zip.ExtractZipContent(scratch.path() / "out5.xml", plain), 6);
}

TEST_F(ZipFixture, ArchivesOfTheZipCommandLineWithAPassword) {
    const fs::path src = file("answer.xml", "<KVDOC/>");
    xfProcessRequest req;
    req.argv = {L"zip", L"-q", L"-j", L"-P", L"segreto", (scratch.path() / "cli.zip").wstring(), src.wstring()};
    const pid_t pid = xfStartProcess(req);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(xfGetProcessLauncher().Wait(pid), 0);
    EXPECT_EQ(zip.ExtractZipContentWithPassword(scratch.path() / "out.xml", scratch.path() / "cli.zip", L"segreto"), 8);
    EXPECT_EQ(kvtest::ReadFile(scratch.path() / "out.xml"), "<KVDOC/>");
}

TEST_F(ZipFixture, EntriesThatLeaveTheTargetFolderRefuseTheArchive) {
    const fs::path target = scratch.path() / "target";
    for (const char* bad : {"../evil.txt", "/tmp/abs-evil.txt", "a/../../evil.txt", "..\\evil.txt", "C:evil.txt"}) {
        const fs::path archive = rawArchive("bad.zip", {"good.txt", bad});
        EXPECT_EQ(zip.ExtractZipContentTo(target, archive), -1) << bad;
        EXPECT_FALSE(fs::exists(scratch.path() / "evil.txt")) << bad;
        EXPECT_FALSE(fs::exists(target / "good.txt")) << bad; // refused before anything was written
    }
    EXPECT_FALSE(fs::exists("/tmp/abs-evil.txt"));

    const fs::path good = rawArchive("good.zip", {"a.txt", "menu/b.txt", "menu/"});
    EXPECT_EQ(zip.ExtractZipContentTo(target, good), 2);
    EXPECT_EQ(kvtest::ReadFile(target / "menu" / "b.txt"), "menu/b.txt");
}

TEST_F(ZipFixture, WhatIsNotAnArchiveGivesNothing) {
    const fs::path junk = file("junk.zip", "PK\x03\x04 truncated");
    EXPECT_EQ(zip.ExtractZipContent(scratch.path() / "o", junk), 0);
    EXPECT_EQ(zip.ExtractZipContent(scratch.path() / "o", scratch.path() / "missing.zip"), 0);
    EXPECT_EQ(zip.ExtractZipContentTo(scratch.path() / "t", junk), -1);
    EXPECT_EQ(zip.AddFileToZip(scratch.path() / "new.zip", scratch.path() / "missing.txt"), 0);
    EXPECT_EQ(zip.ExtractZipContent(scratch.path() / "o", rawArchive("empty.zip", {})), 0);
}

} // namespace
