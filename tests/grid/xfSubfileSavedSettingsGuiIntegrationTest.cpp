// The demo's sales subfile against the simulated gateway: its default setting comes from the host at every
// load, a setting chosen from the corner menu is loaded and kept by the form for the next loads, "Modifica"
// opens the settings bar on it; a check-box cell toggled goes to the host with Enter. The signer run on the
// customer list's document: its arguments, its key files, its outputs uploaded when it reports success.
#include "../shell/kvClientRunFixture.h"
#include "kvGatewayLog.h"
#include "kvGridRun.h"
#include "kvScreenshot.h"
#include "xfFiltersGrid.h"
#include "xfFormView.h"
#include "xfInstallation.h"
#include "xfProcess.h"
#include "xfProfile.h"
#include "xfRegistry.h"
#include "xfSflFilterList.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfSflSettingsBar.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kRegionKey = "CUSTDSPF  SALES     REG";
constexpr const char* kCustomerKey = "CUSTDSPF  SALES     CLI";

class SavedSettingsRun : public kvtest::ClientRunTest {
protected:
    // The sales subfile of the settings scenario, shown from the customer list with F6.
    void OpenSales() {
        StartScenarioGateway("sflsettings");
        ASSERT_TRUE(StartClient());
        kvtest::SettleEvents();
        sales = kvtest::ShowFromTheList(app.get(), Qt::Key_F6, L"KVSALES");
        ASSERT_NE(sales, nullptr);
    }
    // The keys the settings requests asked for, in order.
    [[nodiscard]] std::vector<std::string> SettingKeys() const {
        std::vector<std::string> keys;
        for (const kvtest::Json& request : kvtest::GatewayRequests(*gateway, "GETDFT")) {
            keys.push_back(kvtest::RequestHead(request, "DFTKEY"));
        }
        return keys;
    }
    [[nodiscard]] int IndexOf(const wchar_t* name) const {
        const xfSflSettingList& settings = sales->GetSubfile()->GetSflSettings();
        for (std::size_t i = 0; i < settings.GetSize(); ++i) {
            if (settings.GetAt(i)->name == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    [[nodiscard]] std::vector<std::wstring> Groups() const { return sales->GetSubfile()->GetGroupFieldNames(); }

    xfSubfileControlEx* sales = nullptr;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(SavedSettingsRun, TheDefaultLoadsAtEveryLoadUntilASettingIsChosenWhichTheFormThenKeeps) {
    OpenSales();
    if (HasFatalFailure()) {
        return;
    }
    // The host's default, "Per regione", asked by display file, subfile and its text.
    EXPECT_EQ(SettingKeys(), (std::vector<std::string>{kRegionKey}));
    EXPECT_EQ(Groups(), std::vector<std::wstring>{L"REGION"});

    // The corner menu lists both settings.
    QMenu menu(sales);
    sales->BuildSubfileMenu(menu);
    QMenu* hierarchy = nullptr;
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr && action->text() == "Gerarchizzazioni") {
            hierarchy = action->menu();
        }
    }
    ASSERT_NE(hierarchy, nullptr);
    QStringList names;
    for (const QAction* action : hierarchy->actions()) {
        if (action->data().toInt() >= 7000 && action->data().toInt() <= 7100) {
            names << action->text();
        }
    }
    EXPECT_EQ(names, (QStringList{"Per cliente", "Per regione"}));
    hierarchy->popup(sales->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(kvtest::SaveScreenshot(*hierarchy, "grid-settings-menu.png"));
    hierarchy->hide();

    // "Per cliente" chosen: loaded now, and again at the next load instead of the default.
    const int customer = IndexOf(L"Per cliente");
    ASSERT_GE(customer, 0);
    ASSERT_EQ(sales->OnCommand(7000 + customer), 1);
    EXPECT_EQ(SettingKeys(), (std::vector<std::string>{kRegionKey, kCustomerKey}));
    EXPECT_EQ(Groups(), std::vector<std::wstring>{L"CUSTNAME"});
    QTest::keyClick(sales, Qt::Key_Return);
    kvtest::SettleEvents();
    xfSubfileControlEx* list = kvtest::ShownSessionGrid(app.get());
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_F6);
    kvtest::SettleEvents();
    sales = kvtest::ShownSessionGrid(app.get());
    ASSERT_NE(sales, nullptr);
    ASSERT_EQ(sales->GetSubfile()->GetName(), L"KVSALES");
    EXPECT_EQ(SettingKeys(), (std::vector<std::string>{kRegionKey, kCustomerKey, kCustomerKey}));
    EXPECT_EQ(Groups(), std::vector<std::wstring>{L"CUSTNAME"});
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SavedSettingsRun, SettingCommandsAddressTheirSettingByIndexAndEditingOpensTheBarOnIt) {
    OpenSales();
    if (HasFatalFailure()) {
        return;
    }
    xfSubfileModelEx* subfile = sales->GetSubfile();
    // 101 settings in all: "Per cliente", "Per regione", then "S000" to "S098" (by name).
    for (int i = 0; i < 99; ++i) {
        wchar_t name[8];
        std::swprintf(name, 8, L"S%03d", i);
        (void)subfile->AddSflSetting(L"", L"", L"", L"DEMO", name, std::wstring(L"V") + name, false, 5000 + i);
    }
    ASSERT_EQ(subfile->GetSflSettings().GetSize(), 101U);
    const struct Case {
        int id;
        const char* key; // nullptr: nothing asked
    } cases[] = {
        {7000, kCustomerKey},
        {7001, kRegionKey},
        {7100, "CUSTDSPF  SALES     VS098"},
        {7101, nullptr},
        {7301, nullptr},
    };
    for (const Case& c : cases) {
        const std::size_t before = SettingKeys().size();
        (void)sales->OnCommand(c.id);
        const std::vector<std::string> keys = SettingKeys();
        if (c.key == nullptr) {
            EXPECT_EQ(keys.size(), before) << c.id;
        } else {
            ASSERT_EQ(keys.size(), before + 1) << c.id;
            EXPECT_EQ(keys.back(), c.key) << c.id;
        }
    }
    // With five settings, 7005 asks nothing.
    while (subfile->GetSflSettings().GetSize() > 5) {
        subfile->RemoveSflSetting(subfile->GetSflSettings().GetAt(subfile->GetSflSettings().GetSize() - 1));
    }
    const std::size_t before = SettingKeys().size();
    EXPECT_EQ(sales->OnCommand(7005), 1);
    EXPECT_EQ(SettingKeys().size(), before);

    // "Modifica" of "Per regione": loaded, and the bar floats beside the grid with it current.
    const int region = IndexOf(L"Per regione");
    ASSERT_GE(region, 0);
    ASSERT_EQ(sales->OnCommand(7200 + region), 1);
    EXPECT_EQ(SettingKeys().back(), kRegionKey);
    xfSflSettingsBar* bar = xfGetSflSettingsBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    ASSERT_NE(bar->GetCurrentSetting(), nullptr);
    EXPECT_EQ(bar->GetCurrentSetting()->name, L"Per regione");
    EXPECT_EQ(bar->GetGroupingRule(), L"603=R(REGION;C:1;);");
}

TEST_F(SavedSettingsRun, TheLaterOfTwoEqualDefaultsLoadsAndTheStoredFilterGoes) {
    OpenSales();
    if (HasFatalFailure()) {
        return;
    }
    xfSubfileModelEx* subfile = sales->GetSubfile();
    (void)subfile->AddSflSetting(L"", L"", L"", L"DEMO", L"Zeta uno", L"Z1", true, 5001);
    (void)subfile->AddSflSetting(L"", L"", L"", L"DEMO", L"Zeta due", L"Z2", true, 5002);
    xfFormView* form = sales->FindOutermostView();
    ASSERT_NE(form, nullptr);
    xfSflKey key;
    ASSERT_TRUE(xfMakeSflKey(subfile, key));
    form->StoreSflFilter(key, std::make_unique<xfSflFilterHolder>(std::make_unique<xfSflFilterList>()));
    ASSERT_NE(form->FindSflFilter(key), nullptr);

    sales->LoadDefaultSettings();
    // "Zeta uno" sorts after "Zeta due": the later in the list wins the tie.
    EXPECT_EQ(SettingKeys().back(), "CUSTDSPF  SALES     Z1");
    EXPECT_EQ(form->FindSflFilter(key), nullptr);
}

TEST_F(SavedSettingsRun, ACheckBoxClickedGoesToTheHostWithEnter) {
    OpenSales();
    if (HasFatalFailure()) {
        return;
    }
    const int column = kvtest::CellColumnOf(*sales, L"SEL");
    ASSERT_GT(column, 0);
    const int record = kvtest::RowShowing(*sales, L"CUSTNAME", L"Conti Alimentari", false);
    ASSERT_GE(record, 0);
    // Its region's folder opened first.
    const int centro = kvtest::RowShowing(*sales, L"REGION", L"CENTRO", true);
    ASSERT_GE(centro, 0);
    kvtest::ClickCell(*sales, centro, 1);
    ASSERT_TRUE(sales->IsGridRowShown(record + 2));
    kvtest::ClickCell(*sales, record, column);
    xfSubfileRow* row = sales->GetSubfile()->GetRow(record);
    EXPECT_EQ(row->FindField(L"SEL")->GetShownText(), L"S");
    sales->scrollTo(sales->IndexOfCell(record + 2, column));
    EXPECT_TRUE(kvtest::SaveScreenshot(*sales, "grid-checkbox.png"));

    QTest::keyClick(sales, Qt::Key_Return);
    kvtest::SettleEvents();
    // Only the changed record goes: record 4 with its check box on.
    const std::vector<std::map<std::string, std::string>> rows = kvtest::SentRows(*gateway, "KVSALESCTL");
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].at("KVSALESRRN"), "4");
    EXPECT_EQ(rows[0].at("KVSALESREADC"), "C");
    EXPECT_EQ(rows[0].at("SEL"), "S");
}

// ---------------------------------------------------------------------------
// The signer

namespace fs = std::filesystem;

// Starts real processes and remembers the last one.
class ChildLauncher final : public xfProcessLauncher {
public:
    pid_t Start(const xfProcessRequest& request) override {
        started.push_back(request);
        last = spawn.Start(request);
        return last;
    }
    int Wait(pid_t pid) override { return spawn.Wait(pid); }
    int GetExitCode(pid_t pid) override { return spawn.GetExitCode(pid); }
    xfSpawnLauncher spawn;
    pid_t last = -1;
    std::vector<xfProcessRequest> started;
};

// A clock that stands still: each pause moves it on and returns once the last child has ended, so the run
// looks at an ended signer without waiting on the real time.
class ChildClock final : public xfClock {
public:
    explicit ChildClock(const ChildLauncher& launcher) : m_launcher(launcher) {}
    [[nodiscard]] time_point now() const override { return m_manual.now(); }
    void Pause(std::chrono::milliseconds d) const override {
        m_manual.Pause(d);
        if (m_launcher.last > 0) {
            siginfo_t info{};
            (void)::waitid(P_PID, static_cast<id_t>(m_launcher.last), &info, WEXITED | WNOWAIT);
        }
    }

private:
    const ChildLauncher& m_launcher;
    xfManualClock m_manual;
};

// A stand-in signer: it lists its arguments, writes a signed file after /X and a stamped one after /Z, and
// ends as the file "end" beside it says (a code, or "kill" for a signal).
constexpr const char* kSignerScript = R"(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/args.txt"
for a in "$@"; do
  case "$a" in
    /X*) x="${a#/X}";;
    /Z*) z="${a#/Z}";;
  esac
done
printf 'firmato' > "$x.p7m"
printf 'marcato' > "$z.tsd"
end=$(cat "$here/end")
[ "$end" = kill ] && kill -9 $$
exit "$end"
)";

class SignerRun : public kvtest::ClientRunTest {
protected:
    void EndRun() override {
        if (env) {
            env->SetDesktop(nullptr);
        }
    }
    // The customer list of the settings scenario, the first customer's document current, the stand-in
    // signer installed.
    void OpenList() {
        StartScenarioGateway("sflsettings");
        ASSERT_TRUE(StartClient());
        env->SetDesktop(&desktop);
        kvtest::SettleEvents();
        list = kvtest::ShowTheList(app.get());
        ASSERT_NE(list, nullptr);
        signer = scratch.path() / "signer" / "firma.sh";
        fs::create_directories(signer.parent_path());
        std::ofstream(signer) << kSignerScript;
        fs::permissions(signer, fs::perms::owner_all);
        xfWriteProfileString(kUserSection, L"SignerProgram", signer.wstring());
        SelectCell(L"DOCREF");
    }
    void SelectCell(const wchar_t* field) {
        const int column = kvtest::GridColumnOf(*list, field);
        ASSERT_GT(column, 0);
        list->SetCurrentCell(list->GetFirstDataRow(), column);
    }
    void EndWith(const char* end) const { std::ofstream(signer.parent_path() / "end") << end; }
    [[nodiscard]] std::vector<std::string> Uploads() const {
        std::vector<std::string> names;
        for (const kvtest::Json& upload : kvtest::GatewayRequests(*gateway, "*UPLOAD")) {
            names.push_back(upload["upload_name"].text);
        }
        return names;
    }
    // The argument of a switch, without the switch; "<none>" when it was not given.
    static std::wstring Argument(const xfProcessRequest& request, const wchar_t* flag) {
        for (const std::wstring& a : request.argv) {
            if (a.starts_with(flag)) {
                return a.substr(2);
            }
        }
        return L"<none>";
    }
    static bool EmptyFolder(const fs::path& folder) {
        std::error_code error;
        return fs::is_directory(folder, error) && fs::is_empty(folder, error);
    }

    kvtest::RecordingDesktop desktop;
    xfSubfileControlEx* list = nullptr;
    fs::path signer;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(SignerRun, TheSignersOutputsGoToTheHostOnlyWhenItReportsSuccessAndItsFoldersAreEmptied) {
    OpenList();
    if (HasFatalFailure()) {
        return;
    }
    const struct Case {
        int mode;
        const char* end;
        const wchar_t* action;
        std::vector<std::string> uploads;
    } cases[] = {
        {0, "1", L"S", {"/kvdemo/firmati/ord101.p7m", "/kvdemo/marcati/ord101.tsd"}},
        {1, "0", L"T", {}},
        {2, "kill", L"S+T", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        EndWith(c.end);
        const std::size_t fetches = kvtest::GatewayRequests(*gateway, "GETIFSOBJ").size();
        const std::size_t uploads = Uploads().size();
        ChildLauncher launcher;
        const xfScopedProcessLauncher scopedLauncher(launcher);
        const ChildClock clock(launcher);
        const xfScopedClock scopedClock(clock);
        list->RunSigner(c.mode);
        ASSERT_EQ(launcher.started.size(), 1U);
        const xfProcessRequest& request = launcher.started[0];
        EXPECT_EQ(request.argv[0], signer.wstring());
        EXPECT_EQ(Argument(request, L"/A"), c.action);
        // The three key files fetched into the run's own folder (0700), emptied with it.
        EXPECT_EQ(kvtest::GatewayRequests(*gateway, "GETIFSOBJ").size(), fetches + 3);
        const fs::path certificate = Argument(request, L"/C");
        EXPECT_EQ(certificate.filename(), "certificato.pem");
        EXPECT_EQ(fs::path(Argument(request, L"/K")).filename(), "chiave.key");
        EXPECT_EQ(fs::path(Argument(request, L"/P")).filename(), "archivio.pfx");
        const fs::path keys = certificate.parent_path();
        EXPECT_EQ(fs::status(keys).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_TRUE(EmptyFolder(keys));
        // The outputs: each folder followed by the document's base name; the folders stay, emptied.
        const fs::path first = Argument(request, L"/X");
        const fs::path second = Argument(request, L"/Z");
        EXPECT_EQ(first.filename(), "ord101");
        EXPECT_EQ(second.filename(), "ord101");
        EXPECT_NE(first.parent_path(), second.parent_path());
        EXPECT_TRUE(EmptyFolder(first.parent_path()));
        EXPECT_TRUE(EmptyFolder(second.parent_path()));
        // The time-stamp service's password only in the launcher's variable.
        EXPECT_EQ(Argument(request, L"/W"), L"");
        EXPECT_EQ(request.extraEnv, std::vector<std::wstring>{std::wstring(kChildPasswordVariable) + L"=MARCA001"});
        std::ifstream listed(signer.parent_path() / "args.txt");
        const std::string arguments((std::istreambuf_iterator<char>(listed)), std::istreambuf_iterator<char>());
        EXPECT_EQ(arguments.find("MARCA001"), std::string::npos);
        std::vector<std::string> sent = Uploads();
        sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(uploads));
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(sent, c.uploads);
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SignerRun, ASignerThatNeverEndsIsLeftAfterTwoMinutesAndFilesNotFetchedStayEmpty) {
    OpenList();
    if (HasFatalFailure()) {
        return;
    }
    xfSessionConfig& config = env->GetSessionConfig();
    config.KVPFCE.clear();
    config.KVPKPR = L"/kvdemo/firma/assente.key";
    config.KVPPFX.clear();
    xfRecordingLauncher launcher;
    const xfScopedProcessLauncher scopedLauncher(launcher);
    xfManualClock clock;
    const xfScopedClock scopedClock(clock);
    const auto start = clock.now();
    list->RunSigner(0);
    ASSERT_EQ(launcher.Started().size(), 1U);
    EXPECT_EQ(clock.now() - start, std::chrono::seconds(120));
    const xfProcessRequest request = launcher.Started()[0];
    EXPECT_EQ(Argument(request, L"/C"), L"");
    EXPECT_EQ(Argument(request, L"/K"), L"");
    EXPECT_EQ(Argument(request, L"/P"), L"");
    EXPECT_TRUE(Uploads().empty());
    EXPECT_TRUE(EmptyFolder(fs::path(Argument(request, L"/X")).parent_path()));
}

TEST_F(SignerRun, AModuleNotInstalledIsOfferedAndWithoutItsComponentNothingRuns) {
    OpenList();
    if (HasFatalFailure()) {
        return;
    }
    env->GetSessionConfig().KVDLLN = L"*TOKENX";
    const fs::path setup = scratch.path() / "zsetup";
    const struct Case {
        const char* what;
        bool setupManager;
        int secure;
        const wchar_t* page; // nullptr: the setup manager starts instead
    } cases[] = {
        {"no setup manager", false, 0, L"http://"},
        {"no setup manager, secure host", false, 1, L"https://"},
        {"setup manager installed", true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setupManager) {
            ASSERT_TRUE(xfRegistrySetString(xfRegistryRoot::LocalMachine, xfInstallationKey(L"ZSETUPMGR"),
                                            L"InstallDirectory", setup.wstring()));
        }
        env->SetSecure(c.secure);
        desktop.files.clear();
        const std::size_t shown = boxes.ShownIds().size();
        xfRecordingLauncher launcher;
        const xfScopedProcessLauncher scopedLauncher(launcher);
        list->RunSigner(0);
        if (c.page == nullptr) {
            ASSERT_EQ(launcher.Started().size(), 1U);
            EXPECT_EQ(launcher.Started()[0].argv,
                      (std::vector<std::wstring>{(setup / "ZSETUPMGR.exe").wstring(), L"/LTOKENX"}));
            EXPECT_TRUE(desktop.files.empty());
        } else {
            EXPECT_TRUE(launcher.Started().empty());
            ASSERT_EQ(desktop.files.size(), 1U);
            EXPECT_EQ(desktop.files[0], std::wstring(c.page) + env->GetHostAndPort() +
                                            L"/Kestrav400/zsetupmgr/install.htm");
        }
        // No "TOKENXPKCS11" component: the token is missing, no signer runs.
        const std::vector<unsigned> ids = boxes.ShownIds();
        EXPECT_EQ(std::vector<unsigned>(ids.begin() + static_cast<std::ptrdiff_t>(shown), ids.end()),
                  std::vector<unsigned>{57494});
    }
    env->SetSecure(0);
}

TEST_F(SignerRun, AReferenceThatIsNoWebObjectIsRefused) {
    OpenList();
    if (HasFatalFailure()) {
        return;
    }
    SelectCell(L"CITY");
    xfRecordingLauncher launcher;
    const xfScopedProcessLauncher scopedLauncher(launcher);
    list->RunSigner(2);
    EXPECT_TRUE(launcher.Started().empty());
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{57382});
}

} // namespace
