/*
 * Runs the zip wrapper against real archives in a scratch folder, packed by the wrapper itself, by
 * the zip command, or built entry by entry with libzip. The fixture's builders return paths; the
 * tests hand them to the wrapper and check both its return value and what stands on disk.
 * Extracting to a single file gives the byte count, or 0 on refusal, while extracting to a folder
 * gives the number of files, or -1. One wrapper object serves a whole test, so a limit set on it
 * applies to the extractions that follow.
 */
#include "CZZCompressionLibrary32Wrapper.h"

#include "kvTestSupport.h"
#include "xfProcess.h"
#include "xfProfile.h"
#include "xfText.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>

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
        // ZIP_TRUNCATE drops whatever an archive of this name held, so a loop can build bad.zip
        // again without the entries of the round before.
        zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        for (const auto& e : entries) {
            // The final 0 leaves the buffer with the caller, and libzip reads it only in
            // zip_close. The loop must therefore bind by reference, since a copy per iteration
            // would be gone by then. Each entry's content is its own name.
            zip_source_t* s = zip_source_buffer(z, e.data(), e.size(), 0);
            zip_file_add(z, e.c_str(), s, ZIP_FL_ENC_UTF_8);
        }
        zip_close(z);
        return p;
    }
    // An archive of one entry holding `size` zeros, compressed (a few kilobytes per megabyte).
    fs::path zeroArchive(const std::string& name, std::size_t size) {
        const std::string zeros(size, '\0');
        return rawArchiveOf(name, {{"zeros.bin", zeros}});
    }
    fs::path rawArchiveOf(const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& entries) {
        const fs::path p = scratch.path() / name;
        int err = 0;
        zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        for (const auto& [entry, content] : entries) {
            zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
            const zip_int64_t i = zip_file_add(z, entry.c_str(), s, ZIP_FL_ENC_UTF_8);
            zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 9);
        }
        zip_close(z);
        return p;
    }
    // The archive with the uncompressed size of its (single) entry rewritten in the local and the central
    // header: a host that lies about what the entry expands to.
    fs::path withDeclaredSize(const fs::path& archive, std::uint32_t size) {
        std::string bytes = kvtest::ReadFile(archive);
        // Overwrites four bytes, lowest first as zip stores numbers: 1000 (0x3E8) becomes E8 03 00
        // 00. Taking the first match is enough for a single entry, and the compressed data stays
        // untouched.
        const auto patch = [&](const char* signature, std::size_t offset) {
            const std::size_t at = bytes.find(signature, 0, 4);
            ASSERT_NE(at, std::string::npos);
            for (int b = 0; b < 4; ++b) {
                bytes[at + offset + static_cast<std::size_t>(b)] =
                    static_cast<char>((size >> (8 * b)) & 0xFF);
            }
        };
        // The uncompressed size sits 22 bytes into the local header but 24 into the central one,
        // which carries an extra two-byte version field before it.
        patch("PK\x03\x04", 22);
        patch("PK\x01\x02", 24);
        // The size in the name keeps the variants apart, as the expansion test builds its whole
        // case table before it extracts anything.
        const fs::path p = archive.parent_path() / ("declares-" + std::to_string(size) + ".zip");
        kvtest::WriteFile(p, bytes);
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
    // Entries are stored under the bare file name, so sub/DSPF.xml meets the DSPF.xml already
    // there. Extraction takes the first file, so 6, the length of "second", shows the old 100019
    // bytes were replaced and not merely followed by a new entry.
    ASSERT_EQ(zip.AddFileToZip(plain, src2), 1);
    EXPECT_EQ(zip.ExtractZipContent(scratch.path() / "out5.xml", plain), 6);
}

TEST_F(ZipFixture, ArchivesOfTheZipCommandLineWithAPassword) {
    const fs::path src = file("answer.xml", "<KVDOC/>");
    xfProcessRequest req;
    req.argv = {L"zip",       L"-q", L"-j", L"-P", L"segreto", (scratch.path() / "cli.zip").wstring(),
                src.wstring()};
    const pid_t pid = xfStartProcess(req);
    ASSERT_GT(pid, 0);
    // Waiting for exit status 0 ensures the command has finished writing cli.zip before the
    // wrapper opens it.
    ASSERT_EQ(xfGetProcessLauncher().Wait(pid), 0);
    EXPECT_EQ(
        zip.ExtractZipContentWithPassword(scratch.path() / "out.xml", scratch.path() / "cli.zip", L"segreto"),
        8);
    EXPECT_EQ(kvtest::ReadFile(scratch.path() / "out.xml"), "<KVDOC/>");
}

TEST_F(ZipFixture, EntriesThatLeaveTheTargetFolderRefuseTheArchive) {
    const fs::path target = scratch.path() / "target";
    for (const char* bad :
         {"../evil.txt", "/tmp/abs-evil.txt", "a/../../evil.txt", "..\\evil.txt", "C:evil.txt"}) {
        // The harmless entry comes first on purpose: an extraction that checked names as it went
        // would already have written good.txt when it reached the bad one.
        const fs::path archive = rawArchive("bad.zip", {"good.txt", bad});
        EXPECT_EQ(zip.ExtractZipContentTo(target, archive), -1) << bad;
        EXPECT_FALSE(fs::exists(scratch.path() / "evil.txt")) << bad;
        EXPECT_FALSE(fs::exists(target / "good.txt")) << bad; // refused before anything was written
    }
    EXPECT_FALSE(fs::exists("/tmp/abs-evil.txt"));

    // The folder entry is not counted, hence 2, and it follows menu/b.txt, so the folder has to be
    // made from the file's own path.
    const fs::path good = rawArchive("good.zip", {"a.txt", "menu/b.txt", "menu/"});
    EXPECT_EQ(zip.ExtractZipContentTo(target, good), 2);
    EXPECT_EQ(kvtest::ReadFile(target / "menu" / "b.txt"), "menu/b.txt");
}

TEST_F(ZipFixture, SeveralEntriesGiveTheFirstFile) {
    const fs::path archive =
        rawArchiveOf("several.zip", {{"folder/", ""}, {"first.xml", "<A/>"}, {"second.xml", "<BB/>"}});
    EXPECT_EQ(zip.ExtractZipContent(scratch.path() / "out.xml", archive), 4);
    EXPECT_EQ(kvtest::ReadFile(scratch.path() / "out.xml"), "<A/>");
}

TEST_F(ZipFixture, ExpansionLimitComesFromTheSetting) {
    xfSetProfileApplicationName(L"KESTRAV400");
    EXPECT_EQ(zip.GetExpansionLimit(), 512u << 20);
    // The setting counts megabytes, and 1 gives 1048576 bytes. The same wrapper object sees the
    // new value at once, so the limit must not be cached at its first reading.
    xfWriteProfileInt(L"KESTRAV400", CZZCompressionLibrary32Wrapper::kMaxUnzippedSizeKey, 1);
    EXPECT_EQ(zip.GetExpansionLimit(), 1u << 20);
    const fs::path archive = zeroArchive("two-mb.zip", 2u << 20);
    EXPECT_EQ(zip.ExtractZipContent(scratch.path() / "out.bin", archive), 0);
    xfWriteProfileInt(L"KESTRAV400", CZZCompressionLibrary32Wrapper::kMaxUnzippedSizeKey, 3);
    EXPECT_EQ(zip.ExtractZipContent(scratch.path() / "out.bin", archive), 2l << 20);
    // The application name outlives the fixture, so it is cleared for the tests that run later in
    // this process.
    xfSetProfileApplicationName(L"");
}

// Archives that expand beyond the limit: refused by their declared size before anything is written, or
// stopped by the count of what came out when the declared size lies. Nothing partial is left, and a file
// already under the destination's name stays as it was.
TEST_F(ZipFixture, ArchivesThatExpandTooFarAreRefused) {
    const fs::path honest = zeroArchive("zeros.zip", 8u << 20);
    ASSERT_LT(fs::file_size(honest), 64u << 10);
    // The first case sets the limit to exactly the content's 8388608 bytes, so the limit is
    // inclusive. The 1 GB case is refused although the real 8 MB would fit under 64 MB: the
    // declared size alone decides. With 1000 declared that check passes, and the count of bytes
    // produced decides instead, also supplying the result.
    struct Case {
        const char* what;
        fs::path archive;
        std::uint64_t limit;
        long expected;
    } cases[] = {
        {"within the limit", honest, 8u << 20, 8l << 20},
        {"declared beyond the limit", honest, 1u << 20, 0},
        {"declares 1 GB", withDeclaredSize(honest, 1u << 30), 64u << 20, 0},
        {"declares little, expands beyond", withDeclaredSize(honest, 1000), 1u << 20, 0},
        {"declares little, expands within", withDeclaredSize(honest, 1000), 64u << 20, 8l << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = scratch.path() / "out";
        fs::remove_all(folder);
        fs::create_directories(folder);
        kvtest::WriteFile(folder / "answer.bin", "kept");
        zip.SetExpansionLimit(c.limit);
        EXPECT_EQ(zip.ExtractZipContent(folder / "answer.bin", c.archive), c.expected);
        // The last case succeeds after three refusals on the same object, so a success has to
        // clear the earlier error text.
        EXPECT_EQ(zip.GetLastErrorText().empty(), c.expected > 0) << xfToUtf8(zip.GetLastErrorText());
        if (c.expected == 0) {
            // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of zeros. The
            // single directory entry counted next is answer.bin, which rules out a leftover
            // temporary file; this has to run before the folder extraction below can add "all".
            EXPECT_TRUE(kvtest::ReadFile(folder / "answer.bin") == "kept");
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        }
        EXPECT_EQ(zip.ExtractZipContentTo(folder / "all", c.archive), c.expected > 0 ? 1 : -1);
        EXPECT_EQ(fs::exists(folder / "all" / "zeros.bin"), c.expected > 0);
    }
    // Several entries share one limit.
    const std::string mb(1u << 20, '\0');
    const fs::path three = rawArchiveOf("three.zip", {{"a", mb}, {"b", mb}, {"c", mb}});
    // 2.5 MB: each 1 MB entry fits alone and a with b makes 2 MB, but c would bring the total to 3
    // MB.
    zip.SetExpansionLimit((5u << 20) / 2);
    EXPECT_EQ(zip.ExtractZipContentTo(scratch.path() / "three", three), -1);
    EXPECT_NE(zip.GetLastErrorText().find(L"limit"), std::wstring::npos);
    EXPECT_FALSE(fs::exists(scratch.path() / "three" / "c"));
}

TEST_F(ZipFixture, WhatIsNotAnArchiveGivesNothing) {
    // Starts with a valid local header signature but has no central directory, so looking at the
    // first bytes is not enough to reject it.
    const fs::path junk = file("junk.zip", "PK\x03\x04 truncated");
    EXPECT_EQ(zip.ExtractZipContent(scratch.path() / "o", junk), 0);
    EXPECT_EQ(zip.ExtractZipContent(scratch.path() / "o", scratch.path() / "missing.zip"), 0);
    EXPECT_EQ(zip.ExtractZipContentTo(scratch.path() / "t", junk), -1);
    EXPECT_EQ(zip.AddFileToZip(scratch.path() / "new.zip", scratch.path() / "missing.txt"), 0);
    EXPECT_EQ(zip.ExtractZipContent(scratch.path() / "o", rawArchive("empty.zip", {})), 0);
}

} // namespace
