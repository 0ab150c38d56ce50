// The whole-buffer write that the files of the client are written through.
#include "xfLockedFile.h"
#include "kvTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 % 251); // NULs included, and no period a short write would hide
    }
    return bytes;
}

TEST(xfWriteAll, WritesTheWholeBufferAndNothingElse) {
    struct Case {
        const char* what;
        std::string data;
    };
    const Case cases[] = {
        {"empty", std::string()},
        {"one line", "riga unica\n"},
        // Several times what one write of a pipe or a page takes.
        {"large", patterned(3u * 1024u * 1024u + 17u)},
    };
    kvtest::ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = scratch.path() / c.what;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(xfWriteAll(fd, c.data));
        ::close(fd);
        EXPECT_EQ(xfReadFileBytes(file), c.data);
    }
}

TEST(xfWriteAll, ADescriptorThatTakesNoWritesAnswersFalseWithItsError) {
    kvtest::ScratchFolder scratch;
    const std::filesystem::path file = scratch.path() / "sola-lettura";
    const int readOnly = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(readOnly, 0);
    // Opened after the read-only one, so that nothing takes its number again once closed.
    const int closed = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(closed, 0);
    ::close(closed);

    struct Case {
        const char* what;
        int fd;
    };
    for (const Case& c : {Case{"invalid", -1}, Case{"closed", closed}, Case{"read only", readOnly}}) {
        SCOPED_TRACE(c.what);
        errno = 0;
        EXPECT_FALSE(xfWriteAll(c.fd, "dati"));
        EXPECT_EQ(errno, EBADF);
    }
    ::close(readOnly);
    EXPECT_EQ(xfReadFileBytes(file), "");
}

} // namespace
