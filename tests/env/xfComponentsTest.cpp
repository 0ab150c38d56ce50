// Companion components: where they come from, the signature that guards them, and the data-interceptor
// plug-in.
#include "xfComponents.h"

#include "kvEnvironmentFixture.h"
#include "kvSigner.h"
#include "xfFileHelpers.h"
#include "xfInstallation.h"
#include "xfRegistry.h"
#include "xfText.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <map>

namespace fs = std::filesystem;

namespace {

// A host link that serves files from a map by URL and records what was asked.
class FileHostLink final : public xfEnvironmentHostLink {
public:
    FileHostLink(std::map<std::wstring, std::string>& files, std::vector<std::wstring>& asked,
                 std::wstring release)
        : m_files(files), m_asked(asked), m_release(std::move(release)) {}
    std::wstring GetReleaseName() const override { return m_release; }
    void SendFinalQuit(const xfFinalQuitRequest&) override {}
    long DownloadFile(const std::wstring& url, const fs::path& local, const std::wstring&,
                      const std::wstring&, bool) override {
        m_asked.push_back(url);
        const auto it = m_files.find(url);
        if (it == m_files.end()) {
            return 0;
        }
        // Nothing the environment has not verified may carry the component's name meanwhile.
        EXPECT_EQ(local.filename().string().find(".EXE"), std::string::npos);
        kvtest::WriteFile(local, it->second);
        return static_cast<long>(it->second.size());
    }

private:
    std::map<std::wstring, std::string>& m_files;
    std::vector<std::wstring>& m_asked;
    std::wstring m_release;
};

class Components : public kvtest::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        Name();
        install = scratch.path() / "install";
        fs::create_directories(install);
        xfWriteProfileString(L"KESTRAV400", L"DirectoryInstallazione", xfFromPath(install));
        env->SetHost(L"srv:4400");
        env->SetUser(L"DEMO");
        env->SetPassword(L"DEMO1234");
    }
    void Link(const std::wstring& release = L"") {
        env->SetHostLink(std::make_unique<FileHostLink>(files, asked, release));
    }
    void UseKey(const kvtest::Signer& signer) {
        const fs::path key = scratch.path() / "key.pem";
        signer.WritePublicKey(key);
        xfRegistrySetString(xfRegistryRoot::LocalMachine, kComponentKeyPath, kComponentKeyValue,
                            xfFromPath(key));
    }
    void Offer(const std::wstring& url, const std::string& data, const std::string& sig) {
        files[url] = data;
        if (!sig.empty()) {
            files[url + L".sig"] = sig;
        }
    }

    fs::path install;
    std::map<std::wstring, std::string> files;
    std::vector<std::wstring> asked;
};

TEST_F(Components, EnsureTable) {
    Link(L"4.2");
    kvtest::Signer signer;
    UseKey(signer);
    // 18 is present without a look and the path is left as given.
    std::wstring path = L"/nowhere/x";
    EXPECT_EQ(env->EnsureComponent(18, path), 0);
    EXPECT_EQ(path, L"/nowhere/x");
    EXPECT_TRUE(asked.empty());

    // An installed product wins: nothing is fetched.
    kvtest::WriteFile(scratch.path() / "mail" / "agent", "x");
    xfRegisterProgram(L"JXMAILAGNT", xfFromPath(scratch.path() / "mail"), L"agent");
    EXPECT_EQ(env->EnsureComponent(3, path), 0);
    EXPECT_EQ(path, xfFromPath(scratch.path() / "mail" / "agent"));
    EXPECT_TRUE(asked.empty());

    // The release's folder on the gateway, HTTPS when secure.
    env->EnsureComponent(4, path);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], L"http://srv:4400/kestrav400/applet/4.2/JXDSPLDR.EXE");
    asked.clear();
    env->SetSecure(1);
    env->EnsureComponent(2, path);
    EXPECT_EQ(asked.at(0), L"https://srv:4400/kestrav400/applet/4.2/ROVIRIVUZID.EXE");
    asked.clear();
    env->SetSecure(0);

    // The broker in the component folder brings its helper program and library.
    const std::string data = "broker";
    Offer(L"http://srv:4400/kestrav400/applet/4.2/JXOBROKER.EXE", data, signer.Sign(data));
    EXPECT_EQ(env->EnsureComponent(1, path), 0);
    EXPECT_EQ(path, xfFromPath(install / "4.2" / "jxobroker.exe"));
    EXPECT_NE(std::find(asked.begin(), asked.end(), L"http://srv:4400/kestrav400/applet/4.2/MORQA.EXE"),
              asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), L"http://srv:4400/kestrav400/applet/4.2/OBRAVIN5.DLL"),
              asked.end());
}

// The query program beside the client is the one the statements run with; nothing else is looked for.
TEST_F(Components, TheQueryProgramBesideTheClientIsTheInstalledOne) {
    Link();
    const fs::path beside = scratch.path() / "client";
    const fs::path program = beside / "kestrav400-query";
    const std::wstring folder = xfFromPath(beside) + L"/";
    std::wstring path;
    // Not there (or not a program): nothing is recorded.
    xfRegisterQueryProgram(folder);
    kvtest::WriteFile(program, "#!/bin/sh\n");
    xfRegisterQueryProgram(folder);
    EXPECT_EQ(xfGetInstalledProgramPath(L"ROVIRIVUZID", path), 0);

    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    xfRegisterProgram(L"ROVIRIVUZID", L"/opt/elsewhere/", L"ROVIRIVUZID.EXE");
    xfRegisterQueryProgram(folder);
    EXPECT_EQ(env->EnsureComponent(2, path), 0);
    EXPECT_EQ(xfToPath(path), program);
    EXPECT_TRUE(asked.empty());
}

// A user who may not write the machine's record still runs the statements with the program beside the
// client, and nothing is downloaded; once that program is gone, or for a client without one beside it, it
// is not found.
TEST_F(Components, WithoutRightsOnTheMachineRecordTheQueryProgramBesideTheClientServes) {
    Link();
    const fs::path beside = scratch.path() / "client";
    const fs::path program = beside / "kestrav400-query";
    kvtest::WriteFile(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    // The machine folder cannot be made: every write of the record fails.
    kvtest::WriteFile(scratch.path() / "blocked", "");
    setenv("KV_MACHINE_DIR", (scratch.path() / "blocked" / "machine").c_str(), 1);

    xfRegisterQueryProgram(xfFromPath(beside) + L"/");
    std::wstring path;
    EXPECT_EQ(xfGetInstalledProgramPath(L"ROVIRIVUZID", path), 0);
    EXPECT_EQ(env->EnsureComponent(2, path), 0);
    EXPECT_EQ(xfToPath(path), program);
    EXPECT_TRUE(asked.empty());

    // Removed since the start, or a client with none beside it: the program is not found.
    for (const bool removed : {true, false}) {
        if (removed) {
            fs::remove(program);
        } else {
            xfRegisterQueryProgram(xfFromPath(scratch.path() / "elsewhere"));
        }
        path.clear();
        EXPECT_EQ(env->EnsureComponent(2, path), 1) << removed;
        EXPECT_NE(xfToPath(path), program) << removed;
    }
}

TEST_F(Components, OnlyVerifiedDownloadsAreKeptAndMadeExecutable) {
    Link();
    kvtest::Signer signer;
    kvtest::Signer stranger;
    const std::string data = "mail agent program";
    const std::wstring url = L"http://srv:4400/kestrav400/applet/JXMAILAGNT.EXE";
    const fs::path target = install / "JxMailAgnt.exe";
    struct Case {
        const char* what;
        bool key;
        std::string sig;
        bool kept;
    } cases[] = {
        {"no key set", false, signer.Sign(data), false},
        {"missing signature", true, "", false},
        {"another key's signature", true, stranger.Sign(data), false},
        {"signature of other bytes", true, signer.Sign("other"), false},
        {"good signature", true, signer.Sign(data), true},
    };
    for (const auto& c : cases) {
        files.clear();
        if (c.key) {
            UseKey(signer);
        }
        Offer(url, data, c.sig);
        std::wstring path;
        EXPECT_EQ(env->EnsureComponent(3, path), c.kept ? 0 : 1) << c.what;
        EXPECT_EQ(fs::exists(target), c.kept) << c.what;
        // Nothing unverified is left behind under any name.
        std::size_t entries = 0;
        for (const auto& e : fs::directory_iterator(install)) {
            ++entries;
            EXPECT_EQ(e.path(), target) << c.what;
        }
        EXPECT_EQ(entries, c.kept ? 1u : 0u) << c.what;
        if (c.kept) {
            EXPECT_EQ(kvtest::ReadFile(target), data);
            EXPECT_TRUE((fs::status(target).permissions() & fs::perms::owner_exec) != fs::perms::none);
        }
    }
}

using CallList = const std::vector<std::wstring>* (*)();

TEST_F(Components, DataInterceptorSeesEveryKey) {
    // A path that does not load is tried again at the next call.
    env->SetDataInterceptorLibrary(xfFromPath(scratch.path() / "missing.so"));
    env->CallDataInterceptor(13, 0, nullptr);
    EXPECT_EQ(env->GetDataInterceptorModule(), nullptr);
    env->SetDataInterceptorLibrary(xfFromUtf8(KV_TEST_INTERCEPTOR));
    int model = 0;
    for (auto [key, modifiers] : {std::pair{5112, 1}, {5123, 0}, {13, 0}, {5124, 0}}) {
        env->CallDataInterceptor(key, modifiers, &model);
    }
    ASSERT_NE(env->GetDataInterceptorModule(), nullptr);
    auto calls =
        reinterpret_cast<CallList>(dlsym(env->GetDataInterceptorModule(), "kvTestInterceptorCalls"))();
    const std::vector<std::wstring> expected{
        L"F13|KESTRAV400|DEMO|srv:4400|model", L"F12|KESTRAV400|DEMO|srv:4400|model",
        L"ENTER|KESTRAV400|DEMO|srv:4400|model", L"|KESTRAV400|DEMO|srv:4400|model"};
    EXPECT_EQ(*calls, expected);
}

} // namespace
