// The notification channel: its name, one holder per user and host across processes (the other process
// is a fork of the test, ordered by pipes), a killed holder freeing the name, and the backing file.
#include "xfNotificationChannel.h"

#include "kvEnvironmentFixture.h"
#include "kvForkedHolder.h"
#include "xfFileHelpers.h"
#include "xfFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

class NotificationChannel : public kvtest::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        Name();
        env->SetUser(L"USER1");
        env->SetHost(L"a.b:4400");
    }
    fs::path BackingFile() { return xfToPath(env->GetNotificationDirectory()) / "notify.chn"; }

    // A second process whose environment switches the channel on; held() when it holds the channel.
    std::unique_ptr<kvtest::ForkedHolder> StartHolder() {
        return std::make_unique<kvtest::ForkedHolder>([this] {
            env->EnableNotificationChannel(1);
            return env->GetNotificationChannel().IsCreated() != 0;
        });
    }
};

TEST_F(NotificationChannel, NameOfUserAndHost) {
    const struct {
        const wchar_t* user;
        const wchar_t* host;
        const wchar_t* name;
    } cases[] = {
        {L"USER1", L"a.b:4400", L"Global\\USER1_A_B_NotificationChannel"},
        {L"user1", L"host", L"Global\\user1_HOST_NotificationChannel"},
        {L"../U", L"x/../y.z:1", L"Global\\U_Y_Z_NotificationChannel"},
    };
    for (const auto& c : cases) {
        xfNotificationChannel channel;
        channel.SetNames(c.user, c.host, scratch.path());
        EXPECT_EQ(channel.GetChannelName(), c.name);
        EXPECT_EQ(channel.GetFolder(), scratch.path());
    }
}

TEST_F(NotificationChannel, OffAndOnAgainMakesTheBackingFileAnew) {
    env->EnableNotificationChannel(1);
    EXPECT_EQ(env->GetNotificationWanted(), 1);
    ASSERT_EQ(env->GetNotificationChannel().IsOpen(), 1);
    EXPECT_EQ(env->GetNotificationChannel().IsCreated(), 1);
    env->EnableNotificationChannel(0);
    EXPECT_EQ(env->GetNotificationWanted(), 0);
    EXPECT_EQ(env->GetNotificationChannel().IsOpen(), 0);
    {
        std::ofstream out(BackingFile(), std::ios::binary | std::ios::trunc);
        out << "left over by an older run";
    }
    ::chmod(BackingFile().c_str(), 0644);

    env->EnableNotificationChannel(1);
    ASSERT_EQ(env->GetNotificationChannel().IsOpen(), 1);
    const std::string bytes = kvtest::ReadFile(BackingFile());
    EXPECT_EQ(bytes, std::string(528, '\0'));
    struct stat status {};
    ASSERT_EQ(::stat(BackingFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(BackingFile().parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // Switching on while held changes nothing.
    env->EnableNotificationChannel(1);
    EXPECT_EQ(env->GetNotificationChannel().IsCreated(), 1);
}

TEST_F(NotificationChannel, ASecondProcessHoldsNothingUntilTheFirstDies) {
    auto holder = StartHolder();
    ASSERT_TRUE(holder->held());
    env->EnableNotificationChannel(1);
    EXPECT_EQ(env->GetNotificationWanted(), 1);
    EXPECT_EQ(env->GetNotificationChannel().IsOpen(), 0);
    EXPECT_EQ(env->GetNotificationChannel().IsCreated(), 0);

    holder->Stop(true);
    env->EnableNotificationChannel(1);
    EXPECT_EQ(env->GetNotificationChannel().IsCreated(), 1);
    // Now this process is the holder the next one meets.
    xfNotificationChannel next;
    next.SetNames(L"USER1", L"a.b:4400", BackingFile().parent_path());
    EXPECT_EQ(next.Open(), 1);
    next.Close();
}

// Without XDG_RUNTIME_DIR the channel's name lives under the shared temporary folder. A folder of our
// name made there by another user, open to all, never receives it: the channel is held from a folder of
// our own.
TEST_F(NotificationChannel, AnotherUsersRuntimeFolderNeverHoldsTheName) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making another user's folder needs root";
    }
    unsetenv("XDG_RUNTIME_DIR");
    const fs::path planted = xfSystemTempFolder() / ("kestrav400-" + std::to_string(::geteuid()));
    ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
    ASSERT_EQ(::chown(planted.c_str(), 4242, 4242), 0);

    env->EnableNotificationChannel(1);
    ASSERT_EQ(env->GetNotificationChannel().IsCreated(), 1);
    EXPECT_TRUE(fs::is_empty(planted)) << "nothing of ours in another user's folder";
    const fs::path lock = CSharedMemory::NameLockPath(env->GetNotificationChannel().GetChannelName());
    EXPECT_NE(lock.parent_path(), planted);
    EXPECT_TRUE(fs::exists(lock));
    EXPECT_TRUE(xfIsPrivateFolder(lock.parent_path()));
    // Another program of the user finds the channel by its name all the same.
    xfNotificationChannel next;
    next.SetNames(L"USER1", L"a.b:4400", BackingFile().parent_path());
    EXPECT_EQ(next.Open(), 1);
    next.Close();
    env->EnableNotificationChannel(0);
}

TEST_F(NotificationChannel, CreateWhenHeldDoesNothing) {
    xfNotificationChannel channel;
    channel.SetNames(L"U", L"h", scratch.path());
    channel.Create();
    ASSERT_EQ(channel.IsOpen(), 1);
    channel.Create();
    EXPECT_EQ(channel.IsOpen(), 1);
    EXPECT_EQ(channel.GetLastStep(), CSharedMemory::kStepDone);
    EXPECT_EQ(channel.Open(), 0); // its own section is held already
    EXPECT_EQ(channel.IsOpen(), 1);
    channel.Close();
    EXPECT_EQ(channel.IsOpen(), 0);
    EXPECT_EQ(xfEnablePrivilege(L"SeSecurityPrivilege", true), 0);
}

} // namespace
