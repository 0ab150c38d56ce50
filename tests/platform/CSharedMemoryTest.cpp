// Named shared memory: the last steps, and a name held by one process at a time, freed when its holder
// dies. The second process is a fork of the test; pipes order the two, nothing waits on a clock.
#include "CSharedMemory.h"

#include "kvTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSize = 528;

// A child process that holds the section until it is told to go (or killed).
class Holder {
public:
    Holder(const fs::path& folder, const wchar_t* name) {
        int up[2];
        int down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            CSharedMemory memory;
            memory.SetFolder(folder);
            const char held = memory.Create(L"section.dat", name, kSize) != nullptr ? '1' : '0';
            (void)!::write(up[1], &held, 1);
            char go = 0;
            (void)!::read(down[0], &go, 1); // until the parent says so or goes
            memory.Close();
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        m_tell = down[1];
        char held = 0;
        m_held = ::read(up[0], &held, 1) == 1 && held == '1';
        ::close(up[0]);
    }
    ~Holder() { Release(); }
    [[nodiscard]] bool held() const { return m_held; }
    void Kill() {
        ::kill(m_pid, SIGKILL);
        Release();
    }
    void Release() {
        if (m_tell >= 0) {
            ::close(m_tell);
            m_tell = -1;
        }
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_tell = -1;
    bool m_held = false;
};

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
    Holder first(scratch.path(), L"Global\\Shared");
    ASSERT_TRUE(first.held());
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

    first.Kill();
    EXPECT_EQ(second.Open(L"Global\\Shared", kSize), nullptr);
    Holder next(scratch.path(), L"Global\\Shared");
    EXPECT_TRUE(next.held());
}

} // namespace
