// Named shared memory: the last steps, and a name held by one process at a time, freed when its holder
// dies. The second process is a fork of the test.
#include "CSharedMemory.h"

#include "kvForkedHolder.h"
#include "kvTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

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

} // namespace
