// Every text a dialog loads with an empty built-in default must be in the program's string table: without
// the entry the label, caption or title shows nothing. The lookups are found in the sources of the user
// interface: SetItemText(control, id, L""), xfLoadString(id, L"") and <text>.Load(id, L""), the id a number
// or a constant of the same file.
#include "xfStringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Lookup {
    unsigned id;
    std::string where;
};

// The lookups with an empty default in one source text; where names the file and the id as written.
std::vector<Lookup> EmptyDefaultLookups(const std::string& text, const std::string& file) {
    static const std::regex constant(R"(constexpr\s+(?:unsigned|int|UINT)\s+(k\w+)\s*=\s*(\d+)\s*;)");
    static const std::regex lookup(
        R"((?:SetItemText\s*\(\s*[^,()]+,|xfLoadString\s*\(|\.Load\s*\()\s*(\d+|k\w+)\s*,\s*L""\s*\))");
    std::map<std::string, unsigned> constants;
    for (std::sregex_iterator it(text.begin(), text.end(), constant), end; it != end; ++it) {
        constants[(*it)[1]] = static_cast<unsigned>(std::stoul((*it)[2]));
    }
    std::vector<Lookup> found;
    for (std::sregex_iterator it(text.begin(), text.end(), lookup), end; it != end; ++it) {
        const std::string written = (*it)[1];
        if (std::isdigit(static_cast<unsigned char>(written.front()))) {
            found.push_back({static_cast<unsigned>(std::stoul(written)), file + ": " + written});
        } else if (const auto known = constants.find(written); known != constants.end()) {
            found.push_back({known->second, file + ": " + written});
        }
    }
    return found;
}

TEST(xfDialogStrings, TheScanFindsLiteralAndNamedIdsWithAnEmptyDefault) {
    const std::string sample = "constexpr unsigned kCaption = 59019;\n"
                               "SetItemText(58004, 58004, L\"\");\n"
                               "SetItemText(kIdOk, 58029,\n    L\"OK\");\n"
                               "caption.Load(kCaption, L\"\");\n"
                               "text.Load(static_cast<unsigned>(messageId), L\"\");\n"
                               "label->setText(xfLoadString(58013, L\"\"));\n";
    const auto found = EmptyDefaultLookups(sample, "sample");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].id, 58004u);
    EXPECT_EQ(found[1].id, 59019u);
    EXPECT_EQ(found[2].id, 58013u);
}

TEST(xfDialogStrings, EveryIdLoadedWithoutADefaultIsInTheStringTable) {
    std::vector<Lookup> all;
    for (const char* folder : {"view", "controls", "grid", "services", "shell"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(KV_SOURCE_DIR) / "src" / folder)) {
            if (!entry.is_regular_file() ||
                (entry.path().extension() != ".cpp" && entry.path().extension() != ".h")) {
                continue;
            }
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            for (auto& each : EmptyDefaultLookups(text.str(), entry.path().filename().string())) {
                all.push_back(std::move(each));
            }
        }
    }
    // The configuration's connection page is among them: the scan reads the real sources.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const Lookup& l) { return l.id == 58004; }));
    for (const Lookup& each : all) {
        const auto text = xfStringTable::Current().Find(each.id);
        EXPECT_TRUE(text && !text->empty())
            << each.where << " (" << each.id << ") is not in the string table";
    }
}

} // namespace
