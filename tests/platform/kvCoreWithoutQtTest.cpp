// The core (platform, environment, display-file model, host protocol) builds and runs without Qt: none of
// its files includes a Qt header and none of its libraries links a Qt library or a user-interface one.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The files under folder whose include lines name a Qt header (<QFoo>, <QtCore/...>, <qfoo.h>).
std::vector<std::string> FilesIncludingQt(const fs::path& folder) {
    static const std::regex include(R"(^\s*#\s*include\s*[<"](Q[A-Za-z]|Qt[A-Za-z]+/|q[a-z]+\.h))");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            if (std::regex_search(line, include)) {
                found.push_back(entry.path().filename().string() + ": " + line);
                break;
            }
        }
    }
    return found;
}

TEST(kvCoreWithoutQt, ScannerFindsAQtIncludeAndIgnoresMentions) {
    const auto found = FilesIncludingQt(fs::path(KV_SOURCE_DIR) / "tests/platform/data/qtinclude");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rfind("withQt.h", 0), 0u);
}

TEST(kvCoreWithoutQt, NoCoreFolderIncludesAQtHeader) {
    for (const char* folder : {"platform", "env", "model", "host"}) {
        const auto found = FilesIncludingQt(fs::path(KV_SOURCE_DIR) / "src" / folder);
        EXPECT_TRUE(found.empty()) << folder << ": " << (found.empty() ? "" : found.front());
    }
}

TEST(kvCoreWithoutQt, NoCoreLibraryLinksQtOrTheUserInterface) {
    std::ifstream in(KV_CORE_LINKS_FILE);
    ASSERT_TRUE(in) << KV_CORE_LINKS_FILE;
    static const std::regex forbidden(R"(Qt[0-9]|kv_(res|view|controls|grid|services|shell)\b)");
    int libraries = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        ++libraries;
        EXPECT_FALSE(std::regex_search(line, forbidden)) << line;
    }
    EXPECT_EQ(libraries, 4);
}

} // namespace
