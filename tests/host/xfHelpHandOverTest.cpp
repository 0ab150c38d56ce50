// What the help agent is told of a help document, by the topics tree and by the document editor, for a
// field of a format, a field without a format and a format: the arguments of the parameter file in their
// order, written by the environment's one writer, readable by this user only.
#include "xfHelpHandOver.h"

#include "../env/kvUIEnvironmentFixture.h"
#include "kvHelpDisplayFile.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfDisplayFile.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfTempNames.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// "NAME=value" of each argument, in order, joined by "|".
std::string Describe(const std::string& document) {
    // The scan looks for the attribute text N=" and not for element names, so it works without an
    // XML parser. Values are taken as written, with no entity decoded, and an expected string must
    // hold them in that form.
    std::string text;
    std::size_t at = 0;
    while ((at = document.find("N=\"", at)) != std::string::npos) {
        const std::size_t nameEnd = document.find('"', at + 3);
        const std::size_t close = document.find('>', nameEnd);
        std::string value;
        std::size_t next = close;
        // A slash just before the closing bracket marks an empty element, whose value stays empty.
        // Otherwise the value runs to the next opening bracket: N="KEYUN">K1< gives KEYUN=K1.
        if (document[close - 1] != '/') {
            next = document.find('<', close + 1);
            value = document.substr(close + 1, next - close - 1);
        }
        text += (text.empty() ? "" : "|") + document.substr(at + 3, nameEnd - at - 3) + "=" + value;
        // The search goes on behind the value just read, so the same name is not found twice.
        at = next;
    }
    return text;
}

// Sets up one signed-on session and one loaded display file. The two pointers point to models
// found in master and are good only as long as master is.
class HelpHandOver : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        xfSessionConfig& config = env->GetSessionConfig();
        config.KVADLIB = L"KVDEMO";
        config.KVAPPN = L"KVDEMO";
        config.KVSESI = L"DEMO01";
        kvtest::LoadHelpDisplayFile(scratch.path(), master, L"KVLIB");
        // A fatal assertion inside the loader ends only the loader, so the set-up has to ask for
        // it and stop before it uses a half-filled master.
        if (HasFatalFailure()) {
            return;
        }
        // This number comes back as the last argument, CCSID=280, for each subject that belongs to
        // a format.
        master.SetDisplayFileCcsid(280);
        w01 = master.FindFormat(L"KVW01");
        ASSERT_NE(w01, nullptr);
        cliente = w01->FindField(L"CLIENTE", false);
        ASSERT_NE(cliente, nullptr);
    }
    void TearDown() override {
        UIEnvironmentTest::TearDown();
        xfRemoveProcessTempFolder();
    }

    // Must stand before scopedClock: members are built in this order and destroyed in reverse, so
    // the clock outlives the object that refers to it.
    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    xfFormatModel master;
    xfFormatModel* w01 = nullptr;
    xfFieldModel* cliente = nullptr;
};

TEST_F(HelpHandOver, TreeAndEditorArgumentsForEachSubject) {
    // Belongs to no format, so its cases expect neither DSPFT nor CCSID, and the editor can name
    // only the field and a library.
    xfFieldModel alone(L"CODICE", L'A');
    const std::string screen =
        xfToUtf8(w01->GetMasterFormat() != nullptr ? w01->GetMasterFormat()->BuildJobFunctionKeyText()
                                                   : std::wstring());
    // Without a master format the whole argument is left out of the expected text, not written
    // with an empty value.
    const std::string dspft = w01->GetMasterFormat() != nullptr ? "|DSPFT=" + screen : "";
    const std::string sign = "HOST=srv:4400|USR=DEMO|PWD=S3cret!";
    const std::string app = "APP=KVDEMO|SES=DEMO01";
    enum Form { Tree, Editor };
    const struct Case {
        const char* name;
        Form form;
        xfBaseModel* model;
        const wchar_t* helpFolder; // KVHPTH
        // A relative path is put under the help folder and the help class: KVHKVDEMO, 6001 and
        // x.htm give /KVHKVDEMO/6001/x.htm. With no help folder it stays x.htm and HPTH is
        // missing; a path that begins with a slash is passed on unchanged.
        const wchar_t* path;
        bool secure;
        std::string expected;
    } cases[] = {
        {"tree, field of a format", Tree, cliente, L"", L"x.htm", false,
         sign + "|DSPFN=TREEDSPF|DSPFL=TREELIB|FMTN=W01|FLDN=W01CLIENTE|" + app + "|PATH=x.htm|KEYUN=K1" +
             dspft + "|CCSID=280"},
        {"tree, field without a format, help folder", Tree, &alone, L"KVHKVDEMO", L"x.htm", false,
         sign + "|DSPFN=TREEDSPF|DSPFL=TREELIB|FMTN=W01|FLDN=W01CLIENTE|" + app +
             "|HPTH=KVHKVDEMO|PATH=/KVHKVDEMO/6001/x.htm|KEYUN=K1"},
        {"tree, absolute path stays, over TLS", Tree, w01, L"KVHKVDEMO", L"/DOCS/a.pdf", true,
         sign + "|DSPFN=TREEDSPF|DSPFL=TREELIB|FMTN=W01|FLDN=W01CLIENTE|" + app +
             "|HPTH=KVHKVDEMO|PATH=/DOCS/a.pdf|KEYUN=K1|SSL=Y" + dspft + "|CCSID=280"},
        {"editor, field of a format", Editor, cliente, L"", L"x.htm", false,
         sign + "|DSPFN=HELPKF|DSPFL=KVLIB|FMTN=KVW01|FLDN=KVW01CLIENTE|" + app + "|PATH=x.htm|KEYUN=K1" +
             dspft + "|CCSID=280"},
        {"editor, field without a format: the field name alone", Editor, &alone, L"", L"x.htm", false,
         sign + "|DSPFL=KVDEMO|FLDN=CODICE|" + app + "|PATH=x.htm|KEYUN=K1"},
        {"editor, format", Editor, w01, L"KVHKVDEMO", L"x.htm", false,
         sign + "|DSPFN=HELPKF|DSPFL=KVLIB|FMTN=KVW01|" + app +
             "|HPTH=KVHKVDEMO|PATH=/KVHKVDEMO/6001/x.htm|KEYUN=K1" + dspft + "|CCSID=280"},
    };
    // The tree names the document by this subject and not by the model, so TREEDSPF is expected
    // although the models come from HELPKF. FLDN joins format and field: W01 and CLIENTE give
    // W01CLIENTE, even when the model is the format.
    const xfHelpTreeSubject subject{L"TREELIB", L"TREEDSPF", L"W01", L"CLIENTE"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment is shared by the cases, so both settings are written each time, or the
        // folder or SSL=Y of one case would show in the next.
        env->GetSessionConfig().KVHPTH = c.helpFolder;
        env->SetSecure(c.secure ? 1 : 0);
        xfKVHDC document;
        document.m_key = L"K1";
        document.m_path = c.path;
        document.m_helpClass = 6001;
        const xfSessionConfig& config = env->GetSessionConfig();
        const xfHelpAgentArgs args = c.form == Tree
                                         ? MakeTreeHelpAgentArgs(subject, c.model, document, config)
                                         : MakeEditorHelpAgentArgs(c.model, document, config);
        const fs::path file = xfToPath(env->WriteHelpAgentFile(L"@XF", args));
        ASSERT_FALSE(file.empty());
        EXPECT_TRUE(file.filename().string().starts_with("@XF"));
        // The comparison is for equality, so a right granted to the group or to others fails the
        // test as surely as a missing one of the owner.
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(Describe(kvtest::ReadFile(file)), c.expected);
    }
}

TEST_F(HelpHandOver, NoAgentMeansNotHandedOverAndTheFileGone) {
    // An empty argument list still gives a file, which is all this test needs.
    const fs::path file = xfToPath(env->WriteHelpAgentFile(L"@XF", {}));
    ASSERT_TRUE(fs::exists(file));
    // No agent program is installed: nothing listens, nothing is waited for.
    EXPECT_FALSE(env->StartHelpAgent(xfFromPath(file)));
    // The failed start removes the file itself; the caller has nothing left to delete.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(env->StartHelpAgent(L""));
}

} // namespace
