// Named shared memory: the last steps, and a name held by one process at a time, freed when its holder
// dies. The second process is a fork of the test.
#include "CSharedMemory.h"

#include "kvForkedHolder.h"
#include "kvTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSize = 528;

// A second process holding the section under the name.
std::unique_ptr<kvtest::ForkedHolder> Holder(const fs::path& folder, const wchar_t* name) {
    return std::make_unique<kvtest::ForkedHolder>([&] {
        static CSharedMemory memory; // the child's own, left to the child's end
        memory.SetFolder(folder);
        return memory.Create(L"section.dat", name, kSize) != nullptr;
    });
}

TEST(CSharedMemory, CreateTwiceGivesNullWithStepFour) {
    kvtest::ScratchFolder scratch;
    CSharedMemory memory;
    memory.SetFolder(scratch.path());
    void* view = memory.Create(L"a.dat", L"Global\\Twice", kSize);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(memory.GetLastStep(), CSharedMemory::kStepDone);
    EXPECT_EQ(memory.Create(L"a.dat", L"Global\\Twice", kSize), nullptr);
    EXPECT_EQ(memory.GetLastStep(), CSharedMemory::kStepAlreadyOpen);
    EXPECT_EQ(memory.GetView(), view); // the first section is still held
    memory.Close();
    EXPECT_NE(memory.Create(L"a.dat", L"Global\\Twice", kSize), nullptr);
}

TEST(CSharedMemory, FailuresTellTheirStep) {
    kvtest::ScratchFolder scratch;
    CSharedMemory memory;
    EXPECT_EQ(memory.Open(L"Global\\Nobody", kSize), nullptr);
    EXPECT_EQ(memory.GetLastStep(), CSharedMemory::kStepMapping);
    memory.SetFolder(scratch.path() / "missing");
    EXPECT_EQ(memory.Create(L"a.dat", L"Global\\X", kSize), nullptr);
    EXPECT_EQ(memory.GetLastStep(), CSharedMemory::kStepFile);
    memory.SetFolder(scratch.path());
    EXPECT_EQ(memory.Create(L"a.dat", std::wstring(300, L'N'), kSize), nullptr);
    EXPECT_EQ(memory.GetLastStep(), CSharedMemory::kStepMapping);
    EXPECT_FALSE(memory.HasFile());
    // A long name is no fixed-size problem as long as it makes one file name.
    EXPECT_NE(memory.Create(L"a.dat", L"Global\\" + std::wstring(200, L'L'), kSize), nullptr);
}

TEST(CSharedMemory, OneProcessHoldsANameAndItsDeathFreesIt) {
    kvtest::ScratchFolder scratch;
    const auto first = Holder(scratch.path(), L"Global\\Shared");
    ASSERT_TRUE(first->held());
    struct stat status {};
    ASSERT_EQ(::stat((scratch.path() / "section.dat").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, static_cast<off_t>(kSize));

    CSharedMemory second;
    second.SetFolder(scratch.path() / "other");
    fs::create_directories(scratch.path() / "other");
    EXPECT_EQ(second.Create(L"section.dat", L"Global\\Shared", kSize), nullptr);
    EXPECT_EQ(second.GetLastStep(), CSharedMemory::kStepMapping);
    // The name leads to the holder's file.
    EXPECT_NE(second.Open(L"Global\\Shared", kSize), nullptr);
    second.Close();

    first->Stop(true);
    EXPECT_EQ(second.Open(L"Global\\Shared", kSize), nullptr);
    EXPECT_TRUE(Holder(scratch.path(), L"Global\\Shared")->held());
}

// The lock file tells where the section's file is; only what a program of this user made is followed:
// a lock or a backing file of another user, a file others can read, or a path with ".." steps leads
// nowhere. Root makes the other user's files with chown; without root those rows are left out.
TEST(CSharedMemory, OpenFollowsOnlyTheUsersOwnLockToTheUsersOwnFile) {
    constexpr uid_t kOtherUser = 4242;
    kvtest::ScratchFolder scratch;
    const auto holder = Holder(scratch.path(), L"Global\\Planted");
    ASSERT_TRUE(holder->held());
    const fs::path lock = CSharedMemory::NameLockPath(L"Global\\Planted");
    const fs::path genuine = scratch.path() / "section.dat";
    ASSERT_TRUE(fs::exists(lock));

    // Files the lock may be made to name: 528 bytes each, so that only the rules refuse them.
    auto makeFile = [&](const char* name, mode_t mode, uid_t owner) {
        const fs::path p = scratch.path() / name;
        kvtest::WriteFile(p, std::string(kSize, 'x'));
        EXPECT_EQ(::chmod(p.c_str(), mode), 0);
        EXPECT_EQ(::chown(p.c_str(), owner, owner), 0);
        return p;
    };
    const bool canChown = ::geteuid() == 0;
    fs::create_directories(scratch.path() / "sub");
    const fs::path own = makeFile("own.dat", 0600, ::geteuid());
    const fs::path readable = makeFile("readable.dat", 0644, ::geteuid());
    const fs::path foreign = canChown ? makeFile("foreign.dat", 0600, kOtherUser) : fs::path();

    struct Case {
        const char* what;
        std::string told; // what the lock file says
        uid_t lockOwner;
        bool opens;
        bool needsRoot;
    } cases[] = {
        {"the holder's own file", genuine.string(), ::geteuid(), true, false},
        {"another private file of ours", own.string(), ::geteuid(), true, false},
        {"a file others can read", readable.string(), ::geteuid(), false, false},
        {"a way round through ..", (scratch.path() / "sub" / ".." / "own.dat").string(), ::geteuid(), false,
         false},
        {"a relative path", "own.dat", ::geteuid(), false, false},
        {"another user's file", foreign.string(), ::geteuid(), false, true},
        {"a lock of another user", genuine.string(), kOtherUser, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !canChown) {
            continue;
        }
        {
            std::ofstream rewrite(lock, std::ios::binary | std::ios::trunc);
            rewrite << c.told;
        }
        ASSERT_EQ(::chown(lock.c_str(), c.lockOwner, c.lockOwner) == 0 || !canChown, true);
        CSharedMemory opener;
        EXPECT_EQ(opener.Open(L"Global\\Planted", kSize) != nullptr, c.opens);
        if (!c.opens) {
            EXPECT_EQ(opener.GetLastStep(), CSharedMemory::kStepView);
        }
        if (canChown) {
            ASSERT_EQ(::chown(lock.c_str(), ::geteuid(), ::getegid()), 0);
        }
    }
}

} // namespace
