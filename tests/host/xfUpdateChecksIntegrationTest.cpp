// The update checks against the simulated gateway: the updater is replaced only by a verified program,
// the version files move only when they should, and the updater starts without a password argument.
#include "xfUpdateChecks.h"

#include "../env/kvUIEnvironmentFixture.h"
#include "kvGatewayLog.h"
#include "kvSigner.h"
#include "kvTestSupport.h"
#include "xfComponents.h"
#include "xfFileHelpers.h"
#include "xfHostEnvironmentLink.h"
#include "xfProcess.h"
#include "xfProfile.h"
#include "xfRegistry.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "za400UIEnvironmentControl.h"

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;

namespace {

// The same text serves as local file, as gateway file and as expected result, so the tests compare
// whole files byte for byte. The key differs by file: Versione in VM.VER, KESTRAV400 in
// kestrav400.ver.
std::string VersionFile(const std::string& key, int number) {
    return "[CHECK_VERSION]\n" + key + "=" + std::to_string(number) + "\n";
}

// Keeps the message ids in the order shown and counts the closes, so that a test can compare the
// whole sequence and notice an extra message as well as a missing one. The text parameter is
// ignored.
class RecordingProgress final : public xfUpdateProgress {
public:
    void Show(unsigned messageId, const std::wstring&) override { shown.push_back(messageId); }
    void Close() override { ++closed; }
    std::vector<unsigned> shown;
    int closed = 0;
};

// The user-interface environment (the updater is its companion program) signed on as the gateway's DEMO,
// with a signing key configured.
class UpdateChecks : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        env->SetPassword(L"DEMO1234");
        env->SetHostLink(std::make_unique<xfHostEnvironmentLink>());
        key = scratch.path() / "key.pem";
        signer.WritePublicKey(key);
        // The registry value holds the path of the public key file, not the key itself. Tests can
        // thus take the key away by changing this value alone.
        xfRegistrySetString(xfRegistryRoot::LocalMachine, kComponentKeyPath, kComponentKeyValue,
                            xfFromPath(key));
    }
    // A gateway whose applet folder holds these files.
    std::unique_ptr<kvtest::TestGateway> Gateway(const std::map<std::string, std::string>& applet) {
        // Each call writes a new numbered scenario folder, so files offered in one case cannot
        // turn up in the next. It also points the environment at the new gateway; the caller must
        // keep the returned object while the checks run and while it reads the log.
        std::map<std::string, std::string> files;
        for (const auto& [name, content] : applet) {
            files["applet/" + name] = content;
        }
        auto gateway =
            std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{kvtest::WriteScenario(
                scratch.path() / ("scenario" + std::to_string(++scenarios)), R"("rules": [])", files)});
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        return gateway;
    }
    // Paths come in the order of the requests. Comparing the whole list proves that nothing else
    // was asked for.
    std::vector<std::string> Paths(const kvtest::TestGateway& gateway) {
        std::vector<std::string> paths;
        for (const kvtest::Json& entry : kvtest::GatewayLog(gateway)) {
            paths.push_back(entry["path"].text);
        }
        return paths;
    }

    fs::path key;
    kvtest::Signer signer;
    int scenarios = 0;
    // A small script whose comment line carries the version mark. Its 6 matches the number that
    // the first test's gateway announces.
    const std::string updater = std::string("#!/bin/sh\necho updater 6\n# ") + kUpdaterVersionMark + "6\n";
};

// The old program carries no version mark, so it counts as version 5 from VM.VER, and the offered
// 6 is newer in each case. What separates the cases is therefore only the signature and the key.
// The check returns 0 either way, so the outcome has to be read from the files.
TEST_F(UpdateChecks, TheUpdaterIsReplacedOnlyByAVerifiedProgram) {
    const std::string good = signer.Sign(updater);
    struct Case {
        const char* what;
        std::string signature; // empty: none on the gateway
        bool withKey;
        bool replaced;
    } cases[] = {
        {"a good signature", good, true, true},
        {"signed by another key", kvtest::Signer().Sign(updater), true, false},
        {"no signature", "", true, false},
        {"no key configured", good, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::WriteFile(install / "VM.VER", VersionFile("Versione", 5));
        kvtest::WriteFile(install / "VELUMO.EXE", "old");
        // The first case leaves a signature behind when it replaces the program; without this
        // removal the later cases would find it and fail.
        fs::remove(install / "VELUMO.EXE.sig");
        // The registry value outlasts an iteration, so each case sets it anew.
        xfRegistrySetString(xfRegistryRoot::LocalMachine, kComponentKeyPath, kComponentKeyValue,
                            c.withKey ? xfFromPath(key) : L"");
        std::map<std::string, std::string> applet{{"VM.VER", VersionFile("Versione", 6)},
                                                  {"VELUMO.EXE", updater}};
        if (!c.signature.empty()) {
            applet["VELUMO.EXE.sig"] = c.signature;
        }
        auto gateway = Gateway(applet);
        RecordingProgress progress;
        EXPECT_EQ(xfCheckVelumo(&progress), 0);
        // The message appears and is closed once even when the downloaded program is then refused.
        EXPECT_EQ(progress.shown, std::vector<unsigned>{kMsgUpdatingVelumo});
        EXPECT_EQ(progress.closed, 1);
        EXPECT_EQ(kvtest::ReadFile(install / "VELUMO.EXE"), c.replaced ? updater : "old");
        EXPECT_EQ(kvtest::ReadFile(install / "VM.VER"), VersionFile("Versione", c.replaced ? 6 : 5))
            << "the version moves only with a program in place";
        EXPECT_EQ(fs::exists(install / "VELUMO.EXE.sig"), c.replaced);
        // A replacement leaves VM.VER, the program and its signature, which makes 3. A refusal
        // leaves the 2 files written above, so a leftover download would show as one more.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(install)) {
            ++files;
        }
        EXPECT_EQ(files, c.replaced ? 3u : 2u) << "no download is left behind";
        EXPECT_EQ(kvtest::GatewayLog(*gateway).front()["user"].text, "DEMO");
    }
}

// The gateway's "VM.VER" is signed by nobody: a gateway may announce any number and hand out an older
// updater that was validly signed in its day. The version the signed program carries decides.
TEST_F(UpdateChecks, AnOlderSignedUpdaterNeverReplacesTheOneInPlace) {
    // Builds a program that differs only in its version mark; nullptr leaves the mark line out
    // altogether.
    auto program = [](const char* version) {
        std::string text = "#!/bin/sh\necho updater\n";
        if (version != nullptr) {
            text += std::string("# ") + kUpdaterVersionMark + version + "\n";
        }
        return text;
    };
    struct Case {
        const char* what;
        const char* inPlace; // nullptr: a program without a version; "-": none in place
        const char* offered; // nullptr: a program without a version
        bool replaced;
    } cases[] = {
        {"older than the one in place", "7", "5", false},
        {"without a version, over one with", "7", nullptr, false},
        {"the same version", "7", "7", true},
        {"newer", "7", "12", true},
        {"newer by its digits, not its text", "9", "10", true},
        // A program in place without a version is as old as the local version file says (5).
        {"over one without a version, older than its recorded version", nullptr, "3", false},
        {"over one without a version, at its recorded version", nullptr, "5", true},
        {"without a version, over one without either", nullptr, nullptr, false},
        {"with nothing in place", "-", "3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The null test comes first because a std::string must not be built from a null pointer.
        const bool present = c.inPlace == nullptr || std::string(c.inPlace) != "-";
        const std::string before = present ? program(c.inPlace) : "";
        fs::remove(install / "VELUMO.EXE");
        fs::remove(install / "VELUMO.EXE.sig");
        // The program in place gets a valid signature of its own, so a refusal cannot come from a
        // doubtful starting state.
        if (present) {
            kvtest::WriteFile(install / "VELUMO.EXE", before);
            kvtest::WriteFile(install / "VELUMO.EXE.sig", signer.Sign(before));
        }
        // The recorded 5 differs on purpose from the marks in place. With 7 in place and 5
        // offered, a comparison against this file would let the offer through as equal; the
        // expected refusal shows that the mark in the program goes first. The 5 decides only where
        // the program in place has no mark: 3 is refused and 5 accepted.
        kvtest::WriteFile(install / "VM.VER", VersionFile("Versione", 5));
        const std::string offered = program(c.offered);
        // The gateway announces a far newer updater whatever it hands out.
        auto gateway = Gateway({{"VM.VER", VersionFile("Versione", 99)},
                                {"VELUMO.EXE", offered},
                                {"VELUMO.EXE.sig", signer.Sign(offered)}});
        EXPECT_EQ(xfCheckVelumo(), 0);
        // The text before is empty only in the case with nothing in place, and that case expects a
        // replacement, so there is a file to read each time.
        EXPECT_EQ(kvtest::ReadFile(install / "VELUMO.EXE"), c.replaced ? offered : before);
        EXPECT_EQ(kvtest::ReadFile(install / "VM.VER"), VersionFile("Versione", c.replaced ? 99 : 5))
            << "a refused updater is looked at again at the next sign-on";
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(install)) {
            ++files;
        }
        // With a program in place there are 3 files whether it was kept or replaced: VM.VER, the
        // program and its signature.
        EXPECT_EQ(files, c.replaced || present ? 3u : 1u) << "no download is left behind";
    }
    // The version is read from the program's own bytes, and only digits count.
    const fs::path probe = scratch.path() / "probe";
    // 0 stands for no version. The mark may stand anywhere in the bytes, and reading stops at the
    // first character that is no digit, so 42z gives 42. A number too large for an int, such as
    // 99999999999, gives 0 instead of a wrapped value, and of two marks the first one counts.
    const std::pair<std::string, int> reads[] = {
        {"", 0},
        {std::string("x") + kUpdaterVersionMark + "42z", 42},
        {std::string(kUpdaterVersionMark) + "abc", 0},
        {std::string(kUpdaterVersionMark) + "99999999999", 0},
        {std::string(kUpdaterVersionMark) + "8 " + kUpdaterVersionMark + "9", 8},
    };
    for (const auto& [text, number] : reads) {
        kvtest::WriteFile(probe, text);
        EXPECT_EQ(xfUpdaterProgramVersion(probe), number) << text;
    }
    // A file that cannot be found reads like a program without a mark.
    EXPECT_EQ(xfUpdaterProgramVersion(scratch.path() / "missing"), 0);
}

// The gateway offers a properly signed updater in each case and none is installed here, yet it is
// not downloaded: without a higher number in the gateway's VM.VER the check ends after that one
// request.
TEST_F(UpdateChecks, OnlyTheVersionFileIsFetchedWithoutANewerUpdater) {
    struct Case {
        const char* what;
        int local; // 0: no local file
        int host;  // 0: no host file
    } cases[] = {{"same version", 6, 6},
                 {"older on the gateway", 7, 6},
                 {"none on the gateway", 0, 0},
                 {"none on the gateway, one here", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared first because a local number of 0 means that no file may be there, and the
        // previous case may have left one.
        fs::remove(install / "VM.VER");
        if (c.local) {
            kvtest::WriteFile(install / "VM.VER", VersionFile("Versione", c.local));
        }
        std::map<std::string, std::string> applet{{"VELUMO.EXE", updater},
                                                  {"VELUMO.EXE.sig", signer.Sign(updater)}};
        if (c.host) {
            applet["VM.VER"] = VersionFile("Versione", c.host);
        }
        auto gateway = Gateway(applet);
        RecordingProgress progress;
        EXPECT_EQ(xfCheckVelumo(&progress), 0);
        EXPECT_TRUE(progress.shown.empty());
        EXPECT_EQ(Paths(*gateway), std::vector<std::string>{"/kestrav400/applet/VM.VER"});
        EXPECT_FALSE(fs::exists(install / "VELUMO.EXE"));
        // A version file missing on the gateway neither creates a local one nor removes the one
        // that is there.
        EXPECT_EQ(fs::exists(install / "VM.VER"), c.local != 0);
    }
}

// A result of 1 means that the gateway's client is newer, and 0 that the sign-on may go on. A
// missing local file counts as older than 7. The gateway's number is recorded by the check itself,
// before the updater is started.
TEST_F(UpdateChecks, ANewerClientStopsTheSignOnAndStartsTheUpdaterWithoutThePassword) {
    // The loop removes only kestrav400.ver, so this signed updater is still in place when
    // xfRefreshApplication needs it at the end.
    kvtest::WriteFile(install / "VELUMO.EXE", updater);
    kvtest::WriteFile(install / "VELUMO.EXE.sig", signer.Sign(updater));
    struct Case {
        const char* what;
        int local; // 0: no local file
        int host;  // 0: none on the gateway
        int result;
        int recorded; // the local number afterwards, 0: no file
    } cases[] = {{"no local file", 0, 7, 1, 7},
                 {"newer on the gateway", 6, 7, 1, 7},
                 {"same version", 7, 7, 0, 7},
                 {"none on the gateway", 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(install / "kestrav400.ver");
        if (c.local) {
            kvtest::WriteFile(install / "kestrav400.ver", VersionFile("KESTRAV400", c.local));
        }
        std::map<std::string, std::string> applet;
        if (c.host) {
            applet["kestrav400.ver"] = VersionFile("KESTRAV400", c.host);
        }
        auto gateway = Gateway(applet);
        EXPECT_EQ(xfCheckClientVersion(), c.result);
        // The check asks for the version file alone; fetching the new client is left to the
        // updater.
        EXPECT_EQ(Paths(*gateway), std::vector<std::string>{"/kestrav400/applet/kestrav400.ver"});
        if (c.recorded) {
            EXPECT_EQ(kvtest::ReadFile(install / "kestrav400.ver"), VersionFile("KESTRAV400", c.recorded));
        } else {
            EXPECT_FALSE(fs::exists(install / "kestrav400.ver"));
        }
    }

    xfRecordingLauncher launcher;
    // From here to the end of the test, process starts are recorded and not carried out. The
    // launcher is declared first so that it outlives the object that installs it.
    xfScopedProcessLauncher scoped(launcher);
    xfRefreshApplication();
    const std::vector<xfProcessRequest> started = launcher.Started();
    // ASSERT, because the lines below index the first request.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv.front(), xfFromPath(install / "VELUMO.EXE"));
    for (const std::wstring& argument : started[0].argv) {
        // Searching within each argument also catches a password embedded in a longer one, such as
        // an option with its value.
        EXPECT_EQ(argument.find(L"DEMO1234"), std::wstring::npos) << xfToUtf8(argument);
    }
    // The password travels in the started process's environment instead. Comparing the whole list
    // shows that no other variable is added.
    EXPECT_EQ(started[0].extraEnv, std::vector<std::wstring>{L"KV_PASSWORD=DEMO1234"});
}

} // namespace
