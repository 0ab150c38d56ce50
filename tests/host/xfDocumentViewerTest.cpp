// The document viewer of document references: the user's command with the path as one argument of its
// own, or the desktop's opener without one.
#include "xfDocumentViewer.h"

#include "kvTestSupport.h"
#include "xfProcess.h"
#include "xfProfile.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Checks the argument vector xfLaunchDocumentViewer builds by putting a recording launcher where
// real processes would start. The document's name holds a space and a semicolon, which a shell
// would split, so a path that is not kept as one argument shows up at once. Each case writes the
// DocumentViewerCommand setting, launches, and compares the latest recorded start; a second
// launcher then plays a program that cannot start.
TEST(DocumentViewer, ThePathIsOneArgumentWhateverItHolds) {
    kvtest::ScratchFolder scratch;
    za400EnvironmentControl env;
    xfSetEnvironment(&env);
    env.SetApplicationName(L"KESTRAV400");
    xfRecordingLauncher launcher;
    xfScopedProcessLauncher scoped(launcher);
    const std::wstring document = (scratch.path() / "ord 101;rm -rf x.pdf").wstring();
    std::ofstream(document) << "%PDF-1.4\n";

    const struct Case {
        const char* name;
        const wchar_t* setting;
        std::vector<std::wstring> argv;
    } cases[] = {
        {"without the setting the desktop opens it", L"", {L"xdg-open", document}},
        {"the path in place of %s", L"viewer %s", {L"viewer", document}},
        {"inside a word, still that one word", L"\"my viewer\" --doc=%s -q", {L"my viewer", L"--doc=" + document, L"-q"}},
        {"a command without %s gets no path", L"viewer -q", {L"viewer", L"-q"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfWriteProfileString(kUserSection, L"DocumentViewerCommand", c.setting);
        // The launcher keeps its starts across the cases, so the count must grow by exactly one
        // before back() can be taken as this case's start.
        const std::size_t before = launcher.Started().size();
        EXPECT_TRUE(xfLaunchDocumentViewer(document));
        ASSERT_EQ(launcher.Started().size(), before + 1);
        EXPECT_EQ(launcher.Started().back().argv, c.argv);
    }
    // A program that does not start is told as such.
    xfRecordingLauncher failing(-1);
    xfSetProcessLauncher(&failing);
    xfWriteProfileString(kUserSection, L"DocumentViewerCommand", L"viewer %s");
    EXPECT_FALSE(xfLaunchDocumentViewer(document));
    // The failing launcher is destroyed before scoped is, so the first one is put back here and no
    // dead launcher stays installed meanwhile.
    xfSetProcessLauncher(&launcher);
    // Cleared while env is still alive, because the installed pointer does not own it.
    xfSetEnvironment(nullptr);
    xfSetProfileApplicationName(L"");
}

} // namespace
