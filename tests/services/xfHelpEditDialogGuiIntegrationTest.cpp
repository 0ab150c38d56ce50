// The help document editor against the simulated gateway's help scenario: a new document made from a
// template, a chosen file or found documents, a changed document and a deletion, each stored on the host
// only when the user leaves with "Salva modifiche". The object program and the document converter are
// recorded in place of the companion programs; what reaches the host is read back from its log.
#include "../env/kvUIEnvironmentFixture.h"
#include "../host/kvHostEnvironmentFixture.h"
#include "../host/kvRequestDocs.h"
#include "kvGatewayLog.h"
#include "kvModalSteps.h"
#include "kvScreenshot.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfDocumentNames.h"
#include "xfFieldModel.h"
#include "xfHelpEditDialog.h"
#include "xfHelpSearchDialog.h"
#include "xfHlpTmplLst.h"
#include "xfMessageBox.h"
#include "xfProcess.h"
#include "xfRlkm02ConfirmDialog.h"
#include "xfTempNames.h"
#include "xfXml.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

using E = xfHelpEditDialog;

// The object program runs until the test ends it; the converter, when started, leaves the page, one
// companion file and its ready flag beside the source, or fails.
class CompanionPrograms final : public xfProcessLauncher {
public:
    static constexpr pid_t kConverterPid = 9000;

    // Each request is recorded before the program is looked at, so a pid for anything but the
    // converter is 100 plus the starts so far: 101 for a first start, 102 for a second. Converter
    // starts count too, so after an edit, a conversion and another edit the pids are 101, 9000 and
    // 103.
    pid_t Start(const xfProcessRequest& request) override {
        started.push_back(request);
        if (xfToPath(request.argv.at(0)).filename() != "PAGYN.EXE") {
            return static_cast<pid_t>(100 + started.size());
        }
        // Arguments 1 to 3 each carry a two-character prefix, cut off by substr(2): the source,
        // the page and the ready flag. The flag is made as a folder beside the source. With
        // convert off nothing is written, yet the same pid comes back and its exit code is 0, so a
        // failed conversion shows only by the missing output.
        if (convert) {
            const fs::path source = xfToPath(request.argv.at(1).substr(2));
            const fs::path page = xfToPath(request.argv.at(2).substr(2));
            kvtest::WriteFile(page, "<html>pagina</html>");
            // The companion folder is the page's name without its extension plus "_file". A page
            // FatturaClienteN1....HTM gets FatturaClienteN1..._file/image001.png, the name the
            // upload check for standard help expects.
            kvtest::WriteFile(page.parent_path() / (page.stem().string() + "_file") / "image001.png", "png");
            fs::create_directories(source.parent_path() / xfToPath(request.argv.at(3).substr(2)));
        }
        return kConverterPid;
    }
    int Wait(pid_t) override { return 0; }
    // The converter counts as finished at once. Any other pid stays kStillActive until the test
    // puts it in `ended`, which is how a test plays the user closing the object program.
    int GetExitCode(pid_t pid) override {
        return pid == kConverterPid || ended.count(pid) != 0 ? 0 : kStillActive;
    }
    // The object programs started, in order.
    std::vector<xfProcessRequest> Editors() const {
        std::vector<xfProcessRequest> editors;
        for (const xfProcessRequest& request : started) {
            if (xfToPath(request.argv.at(0)).filename() == "jxeoleob.exe") {
                editors.push_back(request);
            }
        }
        return editors;
    }

    // Read at each converter start, so a test may switch it between two editors.
    bool convert = true;
    // Grows through the whole test and is not cleared between cases, because its size also yields
    // the next pid.
    std::vector<xfProcessRequest> started;
    std::set<pid_t> ended;
};

// Gives null when the id is absent or belongs to a control that is no button. The tests use the
// result directly, so the ids written here have to match the dialog's.
QAbstractButton* Button(xfBaseDialog& dialog, int id) {
    return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
}
QLineEdit* TitleBox(E& editor) {
    return qobject_cast<QLineEdit*>(editor.GetDlgItem(7046));
}

// Runs one editor at a time against a gateway started by the test. A test calls Start, then Open,
// works the controls and calls Leave; Actions then turns the gateway's log from `mark` onwards
// into short strings to compare. The clock, process launcher and message box are replaced for the
// fixture's lifetime, so names, pids and answers are predictable.
class HelpEditor : public kvtest::UIEnvironmentTest {
protected:
    // The base comes first, since env and the install folder are used right after it. The two
    // programs are one-letter files; the recorded launcher takes every start, so they are not
    // executed. Tests change `key` afterwards where they need standard help.
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        kvtest::UseDemoApplication(*env);
        xfXmlSetUtf8(1);
        kvtest::WriteFile(install / "jxeoleob.exe", "x");
        kvtest::WriteFile(install / "PAGYN.EXE", "x");
        key.m_library = L"KVDEMO";
        key.m_folderLibrary = L"KVDEMO";
        key.m_field = {true, L"CUSTNO"};
        key.m_format = {true, L"CLIENTI"};
        field = std::make_unique<xfFieldModel>(L"CUSTNO", L'A');
    }
    // Pending modal steps are cancelled first, so none fires on a dialog that is being destroyed.
    // The editor goes before the field because it was given the field's raw pointer, and the UTF-8
    // switch set in SetUp is put back.
    void TearDown() override {
        kvtest::CancelModalSteps();
        editor.reset();
        field.reset();
        gateway.reset();
        xfXmlSetUtf8(0);
        UIEnvironmentTest::TearDown();
        xfRemoveProcessTempFolder();
    }
    // The help scenario, or rules of the test's own on top of it.
    void Start(const std::string& ownRules = "") {
        kvtest::TestGateway::Options options{(kvtest::SourceFolder() / "tools/testhost/scenarios/help").string()};
        // ownRules is a comma-separated run of JSON objects without brackets, which are added
        // here. An answer file such a rule names, like single.xml, is put in this same scenario
        // folder by the test.
        if (!ownRules.empty()) {
            const fs::path folder = scratch.path() / "scenario";
            kvtest::WriteFile(folder / "rules.json", "{\"base\": \"help\", \"rules\": [" + ownRules + "]}");
            options.scenario = folder.string();
        }
        // Calling Start again within a test replaces the gateway, so the host address has to be
        // set from the new one each time.
        gateway = std::make_unique<kvtest::TestGateway>(options);
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        env->SetUser(L"DEMO");
        env->SetPassword(L"DEMO1234");
    }
    // An editor of the mode, opened; the log is read from here on.
    E& Open(int mode, const xfKVHDC* descriptor = nullptr) {
        // The previous editor is destroyed here, so a reference returned by an earlier Open must
        // not be used any more. Key, model and descriptor are handed over before show(); a later
        // change to `key` reaches only the next editor.
        editor = std::make_unique<E>();
        editor->SetMode(mode);
        editor->SetSubjectKind(E::kSubjectField);
        editor->SetKey(key);
        editor->SetModel(field.get());
        editor->SetDisplayFileCcsid(280);
        if (descriptor != nullptr) {
            editor->SetDescriptor(*descriptor);
        }
        editor->show();
        // Taken after show(), so requests made while the editor opens, such as the fetch of an
        // existing document, stay out of Actions().
        mark = kvtest::GatewayLog(*gateway).size();
        return *editor;
    }
    static xfKVHDC Descriptor(const wchar_t* key, const wchar_t* title, const wchar_t* path) {
        xfKVHDC descriptor;
        descriptor.m_key = key;
        descriptor.m_title = title;
        descriptor.m_path = path;
        descriptor.m_helpClass = 6001;
        return descriptor;
    }
    // The keys arrive one at a time, as from a user. The test of the 40 character limit depends on
    // this: the 41st key has to be refused by itself while the earlier ones stay.
    void Type(const QString& title) {
        TitleBox(*editor)->setFocus();
        QTest::keyClicks(TitleBox(*editor), title);
    }
    // Leaves the editor with the choice of the exit question.
    void Leave(int choice) {
        // The answer has to be arranged before OnCancel, because the exit question holds the call
        // until it is closed. The choice is clicked first and then OK confirms it. If the editor
        // asks nothing, the step stays pending until TearDown cancels it.
        kvtest::WhenModal<xfRlkm02ConfirmDialog>([choice](xfRlkm02ConfirmDialog& confirm) {
            Button(confirm, choice)->click();
            Button(confirm, xfBaseDialog::kIdOk)->click();
        });
        editor->OnCancel();
    }
    // The actions since the editor opened (an upload as "*UPLOAD <name>"; downloads with their object).
    std::vector<std::string> Actions() const {
        // Each log entry from `mark` on becomes one string, in the order the host received them.
        // An upload name wins, then an ACTION in the query, and last the first head value of the
        // posted body.
        std::vector<std::string> actions;
        const std::vector<kvtest::Json> log = kvtest::GatewayLog(*gateway);
        for (std::size_t i = mark; i < log.size(); ++i) {
            const kvtest::Json& entry = log[i];
            // Both texts mean that the entry is no upload: a null value and an absent key.
            if (entry["upload_name"].text != "null" && entry["upload_name"].text != "<missing>") {
                actions.push_back("*UPLOAD " + entry["upload_name"].text);
            } else if (entry["query"]["ACTION"].text != "<missing>") {
                const std::string object = entry["query"]["IFSOBJNAME"].text;
                const std::string path = entry["query"]["IFSPATH"].text;
                // The object name is preferred to the path, and with neither the action stands
                // alone. So a template listing is just "GETDIRFL", while a folder check reads
                // "CHKIFSPATH /KVHKVDEMO/6001/KVDEMO/6001".
                actions.push_back(entry["query"]["ACTION"].text +
                                  (object != "<missing>" ? " " + object : path != "<missing>" ? " " + path : ""));
            } else {
                // A body without head values gives an empty string rather than being skipped, so
                // the number of actions still equals the number of requests.
                const kvtest::Values head = kvtest::HeadValues(entry["body"].text);
                actions.push_back(head.empty() ? "" : head.front().second);
            }
        }
        return actions;
    }
    // Uses the same function as the product code under the manual clock. No test here moves that
    // clock, so the expected names and the editor's names carry the same stamp.
    std::string Stamp() const { return xfToUtf8(xfMakeDocumentTimeStamp()); }

    // 2026-12-16 09:30 local time: the time stamp of new documents.
    xfManualClock clock{std::chrono::system_clock::from_time_t([] {
        // tm counts years from 1900 and months from zero, so 126 and 11 are December 2026. With
        // tm_isdst at -1, mktime works out daylight saving itself, and the local reading is 09:30
        // in whatever time zone the test runs.
        std::tm local{};
        local.tm_year = 126;
        local.tm_mon = 11;
        local.tm_mday = 16;
        local.tm_hour = 9;
        local.tm_min = 30;
        local.tm_isdst = -1;
        return std::mktime(&local);
    }())};
    // Each scoped object is declared after the one it installs. Members are destroyed in reverse
    // order, so the replacement is taken out before the object behind it goes.
    xfScopedClock scopedClock{clock};
    CompanionPrograms programs;
    xfScopedProcessLauncher scopedPrograms{programs};
    xfScriptedMessageBox box;
    xfScopedMessageBox scopedBox{box};
    std::unique_ptr<kvtest::TestGateway> gateway;
    std::unique_ptr<E> editor;
    std::unique_ptr<xfFieldModel> field;
    xfCustomKeys key;
    // An index into the gateway log, not a time. Tests move it forward when they want to look at
    // the exit alone.
    std::size_t mark = 0;
};

// Matches the template folder of class 6001 only, so other classes keep the answers of the help
// scenario. It needs a single.xml in the test's scenario folder.
const std::string kSingleTemplate =
    R"({"method": "POST", "path": "/kestrav400p/jxxhtml09.pgm", "action": "GETDIRFL",
        "when": {"PATH": "/KVHKVDEMO/6001/Templates"}, "answer": "single.xml"})";

// The single template modello.DOT of class 6001.
void WriteSingleTemplate(const fs::path& scenario) {
    kvtest::WriteFile(scenario / "single.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVHELPTMPLTS><FILE>/KVHKVDEMO/6001/Templates/"
                      "modello.DOT</FILE></KVHELPTMPLTS>\n");
}

// Follows one document through three stages: made from the template, kept open while the object
// program runs, and stored once that program has ended. With a single template no list is shown,
// and the host is asked for the file straight away.
TEST_F(HelpEditor, ANewDocumentFromTheTemplateIsStoredOnlyAfterTheObjectProgramHasEnded) {
    WriteSingleTemplate(scratch.path() / "scenario");
    Start(kSingleTemplate);
    E& dialog = Open(E::kModeNew);
    EXPECT_EQ(dialog.windowTitle(), "Kestrav400 - Gestione Funzioni di Aiuto in Linea");
    EXPECT_EQ(Button(dialog, 7377)->text(), "Esci/Archivia");
    ASSERT_EQ(dialog.GetClasses().GetSize(), 3u);
    Type("fattura cliente n.1");
    Button(dialog, 7165)->click();

    const std::string folder = "/KVHKVDEMO/6001/KVDEMO/6001/";
    // The class number appears twice, around the folder library. The title becomes the file name
    // by joining its capitalised words without spaces or dots: "fattura cliente n.1" gives
    // FatturaClienteN1, followed by the time stamp and the template's extension.
    const std::string document = folder + "FatturaClienteN1" + Stamp() + ".DOC";
    EXPECT_EQ(Actions(), (std::vector<std::string>{"GETDIRFL", "GETIFSOBJ /KVHKVDEMO/6001/Templates/modello.DOT"}));
    const fs::path local = xfToPath(dialog.GetLocalCopy());
    EXPECT_EQ(local.filename().string(), "FatturaClienteN1" + Stamp() + ".DOC");
    EXPECT_EQ(kvtest::ReadFile(local), "modello di fattura\n");
    ASSERT_EQ(programs.Editors().size(), 1u);
    const xfProcessRequest started = programs.Editors().front();
    EXPECT_NE(std::find(started.argv.begin(), started.argv.end(), L"/R"), started.argv.end());
    EXPECT_NE(std::find(started.argv.begin(), started.argv.end(), L"/O" + dialog.GetLocalCopy()), started.argv.end());
    // Command lines can be read by other processes of the machine, so the password must not be in
    // any argument. It is handed over in the environment instead, as the check below requires.
    for (const std::wstring& argument : started.argv) {
        EXPECT_EQ(argument.find(L"DEMO1234"), std::wstring::npos) << xfToUtf8(argument);
    }
    EXPECT_EQ(started.extraEnv, std::vector<std::wstring>{L"KV_PASSWORD=DEMO1234"});
    dialog.resize(760, 460);
    kvtest::SaveScreenshot(dialog, "help-editor.png");

    // While the document is open in the object program, leaving does nothing at all.
    bool asked = false;
    // This step is expected not to run. Should the question appear after all, it is rejected so
    // that the test fails on `asked` instead of hanging in the modal loop.
    kvtest::WhenModal<xfRlkm02ConfirmDialog>(
        [&](xfRlkm02ConfirmDialog& confirm) {
            asked = true;
            confirm.reject();
        },
        std::chrono::milliseconds(50), false);
    dialog.OnCancel();
    // Lets queued events run, so that a question or a close that was only posted would show up in
    // the checks below.
    QTest::qWait(0);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Actions().size(), 2u);

    // From here GetExitCode returns 0 for this pid, and the editor accepts that the document is
    // finished.
    programs.ended.insert(dialog.GetEditorProcess());
    Leave(xfRlkm02ConfirmDialog::kSaveId);
    // The order matters: the folder is checked, the document's own name is asked for before it is
    // uploaded, and the descriptor and the rule are written only after the file is there.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"GETDIRFL", "GETIFSOBJ /KVHKVDEMO/6001/Templates/modello.DOT",
                                                   "CHKIFSPATH /KVHKVDEMO/6001/KVDEMO/6001", "GETIFSOBJ " + document,
                                                   "*UPLOAD " + document, "KVHDCSAVE", "KVWRTCATR", "UPDDSPD"}));
    EXPECT_EQ(dialog.GetResult(), E::kResultStored);
    EXPECT_FALSE(dialog.isVisible());
    // The editor was opened without a descriptor, so both the key and the sequence have been
    // filled in while storing.
    EXPECT_EQ(dialog.GetDescriptor().m_key, L"CUSTNO000000000009");
    EXPECT_EQ(dialog.GetDescriptor().m_attribute.sequence, 5007);
    EXPECT_FALSE(fs::exists(local));
    EXPECT_TRUE(box.ShownIds().empty());
}

// The host lists its templates by their paths; a bare name is no path on the host and is never asked for.
TEST_F(HelpEditor, ATemplateListedWithoutAHostPathIsRefused) {
    kvtest::WriteFile(scratch.path() / "scenario" / "single.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVHELPTMPLTS><FILE>modello.DOT</FILE>"
                      "</KVHELPTMPLTS>\n");
    Start(kSingleTemplate);
    E& dialog = Open(E::kModeNew);
    Type("fattura cliente n.1");
    Button(dialog, 7165)->click();
    // The listing is the only request: the refusal comes before any attempt to fetch the bare
    // name, and no local copy or object program results.
    EXPECT_EQ(Actions(), std::vector<std::string>{"GETDIRFL"});
    EXPECT_EQ(box.ShownIds(), std::vector<unsigned>{57404});
    EXPECT_EQ(box.Shown().back().text, L"Modello selezionato non disponibile.");
    EXPECT_TRUE(programs.Editors().empty());
    EXPECT_TRUE(dialog.GetLocalCopy().empty());
}

// One editor is used from start to end, so shown messages and actions add up. The later checks
// therefore look at the last message or at the whole list of actions so far.
TEST_F(HelpEditor, TitleClassAndTemplateChoicesAreCheckedBeforeAnythingIsMade) {
    Start();
    E& dialog = Open(E::kModeNew);
    // No title: nothing asked of the host.
    Button(dialog, 7165)->click();
    Button(dialog, 7141)->click();
    EXPECT_EQ(box.ShownIds(), (std::vector<unsigned>{57406, 57410}));

    // The 41st character is refused; 40 are kept.
    Type(QString(40, 'a') + "b");
    EXPECT_EQ(TitleBox(dialog)->text(), QString(40, 'a'));
    EXPECT_EQ(box.ShownIds().back(), 57475u);
    EXPECT_EQ(box.Shown().back().text, L"Il titolo può essere al\n massimo di 40 caratteri.");

    // Two templates: the list chooses, and a cancelled list makes nothing.
    kvtest::WhenModal<xfHlpTmplLst>([](xfHlpTmplLst& list) {
        // Without rules of its own the test gets the scenario's two templates for class 6001, and
        // that is what brings up the list.
        EXPECT_EQ(list.GetList()->count(), 2);
        list.reject();
    });
    Button(dialog, 7165)->click();
    EXPECT_EQ(Actions(), std::vector<std::string>{"GETDIRFL"});
    EXPECT_TRUE(programs.Editors().empty());

    // A class without templates, and a class change that asks the host for the class's folder.
    qobject_cast<QComboBox*>(dialog.GetDlgItem(7203))->setCurrentIndex(1);
    EXPECT_EQ(dialog.GetCurrentClass()->m_id, 6002);
    Button(dialog, 7165)->click();
    EXPECT_EQ(box.ShownIds().back(), 57405u);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"GETDIRFL", "CHKIFSPATH /KVHKVDEMO/6002/KVDEMO/6002", "GETDIRFL"}));

    // Nothing made: leaving with "Salva modifiche" says so and stores nothing.
    Leave(xfRlkm02ConfirmDialog::kSaveId);
    // The exit question was answered with save, but without a local copy there is nothing to
    // store. The editor stays open, and the action count still at 3 shows that no request went
    // out.
    EXPECT_EQ(box.ShownIds().back(), 57408u);
    EXPECT_EQ(dialog.GetResult(), E::kResultNothing);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Actions().size(), 3u);
}

TEST_F(HelpEditor, StandardHelpIsStoredAsAPageWithItsFilesAndItsOfficeSource) {
    // `messages` holds only what the case itself adds. In both refused cases nothing may be
    // uploaded and the local copy must survive, so that the user's work is not lost.
    const struct Case {
        const char* name;
        const char* title;
        bool converts;
        std::vector<unsigned> messages;
        bool stored;
    } cases[] = {
        {"converted", "fattura cliente n.1", true, {}, true},
        {"conversion failed", "fattura cliente n.1", false, {57403}, false},
        {"a name the host already has", "listino prezzi", true, {57400}, false},
    };
    WriteSingleTemplate(scratch.path() / "scenario");
    Start(kSingleTemplate);
    // Set before Open, which copies the key into each editor. Standard help also needs the
    // KVADDHLS right, switched on next.
    key.m_standardFunction = true;
    env->GetSessionConfig().KVADDHLS = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        programs.convert = c.converts;
        E& dialog = Open(E::kModeNew);
        Type(c.title);
        Button(dialog, 7165)->click();
        programs.ended.insert(dialog.GetEditorProcess());
        // The box keeps the messages of the earlier cases, so the new ones are cut off from this
        // point. In the third case one message is already there, and only 57400 should follow it.
        const std::size_t shown = box.ShownIds().size();
        Leave(xfRlkm02ConfirmDialog::kSaveId);
        const std::vector<unsigned> all = box.ShownIds();
        const std::vector<unsigned> messages(all.begin() + static_cast<std::ptrdiff_t>(shown), all.end());
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(dialog.GetResult(), c.stored ? E::kResultStored : E::kResultNothing);
        EXPECT_EQ(dialog.isVisible(), !c.stored);
        std::vector<std::string> uploads;
        for (const std::string& action : Actions()) {
            // Only uploads and the two final writes are compared. A standard document's rule goes
            // out as KVWRTATR, whereas a customised one uses KVWRTCATR; if the wrong one were sent
            // it would be missing from this list and the case would fail.
            if (action.starts_with("*UPLOAD") || action == "KVHDCSAVE" || action == "KVWRTATR") {
                uploads.push_back(action);
            }
        }
        if (!c.stored) {
            EXPECT_TRUE(uploads.empty());
            EXPECT_TRUE(fs::exists(xfToPath(dialog.GetLocalCopy())));
            continue;
        }
        const std::string name = "FatturaClienteN1" + Stamp();
        // The page goes first, then its companion file, both to the normal folder, and the office
        // source goes to the parallel folder starting with /EKVH. Descriptor and rule follow once
        // the files are up, and the descriptor names the page, not the source.
        EXPECT_EQ(uploads, (std::vector<std::string>{
                               "*UPLOAD /KVHKVDEMO/6001/KVDEMO/6001/" + name + ".HTM",
                               "*UPLOAD /KVHKVDEMO/6001/KVDEMO/6001/" + name + "_file/image001.png",
                               "*UPLOAD /EKVHKVDEMO/6001/KVDEMO/6001/" + name + ".DOC", "KVHDCSAVE", "KVWRTATR"}));
        EXPECT_EQ(dialog.GetDescriptor().m_path, L"/KVHKVDEMO/6001/KVDEMO/6001/" + xfFromUtf8(name) + L".HTM");
    }
}

TEST_F(HelpEditor, AFailedUploadKeepsTheDocumentAndTheEditorOpen) {
    WriteSingleTemplate(scratch.path() / "scenario");
    // The leading comma joins a second object to the template rule, since Start wraps the whole
    // text in one array. The rule answers uploads with status 500.
    Start(kSingleTemplate + R"(, {"method": "POST", "action": "*UPLOAD", "status": 500})");
    E& dialog = Open(E::kModeNew);
    Type("fattura cliente n.1");
    Button(dialog, 7165)->click();
    programs.ended.insert(dialog.GetEditorProcess());
    Leave(xfRlkm02ConfirmDialog::kSaveId);
    EXPECT_EQ(box.ShownIds(), std::vector<unsigned>{57413});
    EXPECT_EQ(box.Shown().front().text, L"Errore durante il salvataggio dell'oggetto.");
    // The failed upload is the last request, so neither a descriptor nor a rule was written for a
    // document the host does not have.
    EXPECT_TRUE(Actions().back().starts_with("*UPLOAD"));
    EXPECT_EQ(dialog.GetResult(), E::kResultNothing);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(kvtest::ReadFile(xfToPath(dialog.GetLocalCopy())), "modello di fattura\n");
}

TEST_F(HelpEditor, AChosenFileIsCopiedIntoTheCacheAndTheOriginalIsLeftAlone) {
    Start();
    const fs::path original = scratch.path() / "documenti" / "rep-2026.pdf";
    kvtest::WriteFile(original, "%PDF originale");
    E::SetFileChooser([&](QWidget*) { return QString::fromStdString(original.string()); });
    E& dialog = Open(E::kModeNew);
    Type("riepilogo");
    Button(dialog, 7141)->click();
    const fs::path copy = xfToPath(dialog.GetLocalCopy());
    EXPECT_NE(copy, original);
    // The copy takes its name from the title and its extension, in capitals, from the chosen file:
    // "riepilogo" and rep-2026.pdf give Riepilogo, the stamp and .PDF.
    EXPECT_EQ(copy.filename().string(), "Riepilogo" + Stamp() + ".PDF");
    EXPECT_EQ(kvtest::ReadFile(copy), "%PDF originale");
    EXPECT_EQ(TitleBox(dialog)->text(), "riepilogo");
    EXPECT_EQ(xfToUtf8(dialog.GetDocumentPath()), "/KVHKVDEMO/6001/KVDEMO/6001/Riepilogo" + Stamp() + ".PDF");

    // Pasted: only a local file's URL is taken.
    auto* web = new QMimeData;
    web->setUrls({QUrl("https://example.com/rep-2026.pdf")});
    QApplication::clipboard()->setMimeData(web);
    Button(dialog, 57637)->click();
    EXPECT_EQ(xfToPath(dialog.GetLocalCopy()), copy);
    const fs::path pasted = scratch.path() / "documenti" / "incollato.txt";
    kvtest::WriteFile(pasted, "incollato");
    auto* local = new QMimeData;
    local->setUrls({QUrl::fromLocalFile(QString::fromStdString(pasted.string()))});
    QApplication::clipboard()->setMimeData(local);
    Button(dialog, 57637)->click();
    EXPECT_EQ(xfToPath(dialog.GetLocalCopy()).filename().string(), "Riepilogo" + Stamp() + ".TXT");
    EXPECT_EQ(kvtest::ReadFile(xfToPath(dialog.GetLocalCopy())), "incollato");
    EXPECT_EQ(kvtest::ReadFile(pasted), "incollato");
    // The pasted text file changes the extension, and so the name, from .PDF to .TXT. The copy it
    // replaces has to be removed, or it would stay behind in the cache.
    EXPECT_FALSE(fs::exists(copy));

    Leave(xfRlkm02ConfirmDialog::kAbandonId);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.GetResult(), E::kResultNothing);
    EXPECT_FALSE(fs::exists(xfToPath(dialog.GetLocalCopy())));
    EXPECT_EQ(kvtest::ReadFile(original), "%PDF originale");
    // Choosing, pasting and abandoning are purely local; from opening to closing the host received
    // no request.
    EXPECT_TRUE(Actions().empty());
}

TEST_F(HelpEditor, AChangedDocumentIsUploadedOnlyWhenTouchedAndRegisteredAgain) {
    Start();
    // The descriptor is registered in both cases; only the upload depends on whether the local
    // copy was changed.
    const struct Case {
        const char* name;
        bool touched;
        std::vector<std::string> actions;
    } cases[] = {
        {"untouched", false, {"KVHDCSAVE"}},
        {"touched", true, {"*UPLOAD /KVHKVDEMO/6001/listino.txt", "KVHDCSAVE"}},
    };
    const xfKVHDC listino = Descriptor(L"CUSTNO000000000003", L"Listino", L"/KVHKVDEMO/6001/listino.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        E& dialog = Open(E::kModeChanged, &listino);
        EXPECT_FALSE(TitleBox(dialog)->isEnabled());
        EXPECT_EQ(TitleBox(dialog)->text(), "Listino");
        const fs::path local = xfToPath(dialog.GetLocalCopy());
        EXPECT_EQ(kvtest::ReadFile(local), "listino prezzi 2026\n");
        if (c.touched) {
            kvtest::WriteFile(local, "listino prezzi 2027\n");
            // The new text is as long as the old one, so the size gives no hint, and a write soon
            // after the download could carry the same time on a coarse file system. Moving the
            // time two seconds on makes the change certain to be noticed.
            fs::last_write_time(local, fs::last_write_time(local) + std::chrono::seconds(2));
        }
        mark = kvtest::GatewayLog(*gateway).size();
        Leave(xfRlkm02ConfirmDialog::kSaveId);
        EXPECT_EQ(Actions(), c.actions);
        EXPECT_EQ(dialog.GetResult(), E::kResultStored);
        EXPECT_FALSE(fs::exists(local));
    }

    // A standard page whose office source is in the edit folder: the source is what is edited.
    key.m_standardFunction = true;
    const xfKVHDC page = Descriptor(L"CUSTNO000000000001", L"Codice cliente", L"/KVHKVDEMO/6001/custno.htm");
    E& dialog = Open(E::kModeChanged, &page);
    // The editor swaps the page for its source: /KVHKVDEMO/6001/custno.htm becomes
    // /EKVHKVDEMO/6001/custno.DOC. The result is an office file, so saving it under another name
    // is allowed.
    EXPECT_EQ(dialog.GetDocumentPath(), L"/EKVHKVDEMO/6001/custno.DOC");
    EXPECT_EQ(kvtest::ReadFile(xfToPath(dialog.GetLocalCopy())), "codice cliente (sorgente)\n");
    EXPECT_TRUE(Button(dialog, 7178)->isEnabled());
}

TEST_F(HelpEditor, ADeletionRemovesTheDocumentOnlyWhenNoOtherRuleLinksIt) {
    kvtest::WriteFile(scratch.path() / "scenario" / "page.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>PROCEED</ACTION>"
                      "<XKEYUN>CUSTNO000000000002</XKEYUN><XPATHD>/KVHKVDEMO/6001/Page.htm</XPATHD>"
                      "<XHLPCL>6001</XHLPCL><XTITLE>L'offerta</XTITLE></KVHEAD></KVDOC>\n");
    // The title L'offerta contains an apostrophe, which must be doubled inside the SQL text. The
    // rule matches the exact query, so an undoubled quote would miss this answer.
    Start(R"({"method": "POST", "action": "KVHDCGET", "when": {"XKEYUN": "CUSTNO000000000002"}, "answer": "page.xml"},
             {"method": "POST", "action": "XFQQ03",
              "when": {"QUERY": "SELECT XFSEQA FROM KVDEMO/KVATR WHERE XFRULE = 'CUSTNO000000000002::L''offerta'"},
              "answer": "links-none.xml"})");
    // The rule is removed in each case. Only when no other rule links the document do the object
    // and its descriptor follow; a standard page also loses its companion files, then their
    // folder, and the possible office sources in the /EKVH folder.
    const struct Case {
        const char* name;
        bool standard;
        const wchar_t* title;
        std::vector<std::string> removals;
    } cases[] = {
        {"another rule still links it", false, L"Codice cliente (filiale)", {"KVDELCATR"}},
        {"no rule links it", false, L"L'offerta",
         {"KVDELCATR", "RMIFSOBJ /KVHKVDEMO/6001/Page.htm", "KVHDCDEL"}},
        {"a standard page", true, L"L'offerta",
         {"KVDELATR", "RMIFSOBJ /KVHKVDEMO/6001/Page.htm", "KVHDCDEL", "RMIFSOBJ /KVHKVDEMO/6001/Page_file/image001.png",
          "RMIFSOBJ /KVHKVDEMO/6001/Page_file/filelist.xml", "RMIFSOBJ /KVHKVDEMO/6001/Page_file/altro.htm",
          "RMVIFSPATH /KVHKVDEMO/6001/Page_file", "RMIFSOBJ /EKVHKVDEMO/6001/Page.DOC",
          "RMIFSOBJ /EKVHKVDEMO/6001/Page.XLS", "RMIFSOBJ /EKVHKVDEMO/6001/Page.PPS",
          "RMIFSOBJ /EKVHKVDEMO/6001/Page.PPT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key.m_standardFunction = c.standard;
        xfKVHDC descriptor = Descriptor(L"CUSTNO000000000002", c.title, L"/KVHKVDEMO/6001/Page.htm");
        // The sequence agrees with the kind of help: 12 for the standard page, 5012 for the
        // customised entries.
        descriptor.m_attribute.sequence = c.standard ? 12 : 5012;
        E& dialog = Open(E::kModeDelete, &descriptor);
        EXPECT_EQ(Button(dialog, 7377)->text(), "Elimina");
        EXPECT_FALSE(Button(dialog, 7146)->isEnabled());
        mark = kvtest::GatewayLog(*gateway).size();
        Leave(xfRlkm02ConfirmDialog::kSaveId);
        std::vector<std::string> removals;
        for (const std::string& action : Actions()) {
            // "RM" covers both RMIFSOBJ and RMVIFSPATH. KVHDCDEL does not begin with KVDEL and so
            // has to be named; the reading requests in between are left out.
            if (action.starts_with("KVDEL") || action.starts_with("RM") || action == "KVHDCDEL") {
                removals.push_back(action);
            }
        }
        EXPECT_EQ(removals, c.removals);
        EXPECT_EQ(dialog.GetResult(), E::kResultStored);
    }
}

TEST_F(HelpEditor, LinkingFoundDocumentsHandsBackOnlyTheRulesTheHostWrote) {
    const struct Case {
        const char* name;
        std::string rules;
        std::size_t linked;
    } cases[] = {
        {"both written", "", 2},
        {"the first refused", R"({"method": "POST", "action": "KVWRTCATR", "count": 1, "status": 500})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.rules);
        E& dialog = Open(E::kModeNew);
        // Arranged before the button is clicked, because the search dialog is modal. The search
        // for "cliente" finds two documents, and both are selected.
        kvtest::WhenModal<xfHelpSearchDialog>([](xfHelpSearchDialog& search) {
            auto* title = qobject_cast<QLineEdit*>(search.GetDlgItem(xfHelpSearchDialog::kTitleId));
            QTest::keyClicks(title, "cliente");
            Button(search, xfHelpSearchDialog::kSearchId)->click();
            Button(search, xfHelpSearchDialog::kSelectAllId)->click();
            Button(search, xfBaseDialog::kIdOk)->click();
        });
        Button(dialog, 7168)->click();
        std::vector<std::string> written;
        for (const std::string& action : Actions()) {
            if (action.starts_with("KVWRT")) {
                written.push_back(action);
            }
        }
        // Two writes are expected even when the first is refused: one failure does not keep the
        // remaining documents from being linked.
        EXPECT_EQ(written, (std::vector<std::string>{"KVWRTCATR", "KVWRTCATR"}));
        EXPECT_EQ(dialog.GetResult(), E::kResultLinked);
        ASSERT_EQ(dialog.GetLinkedRules().GetSize(), c.linked);
        for (std::size_t i = 0; i < c.linked; ++i) {
            EXPECT_EQ(dialog.GetLinkedRules()[i]->sequence, 5007);
        }
        // The editor has closed by itself after linking; Leave is not called and no exit question
        // is needed.
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(HelpEditor, SaveAsCopiesTheLocalDocumentAndAsksBeforeOverwriting) {
    Start();
    const fs::path target = scratch.path() / "salvati" / "copia.txt";
    E::SetSaveChooser([&](QWidget*, const QString&) { return QString::fromStdString(target.string()); });
    const xfKVHDC listino = Descriptor(L"CUSTNO000000000003", L"Listino", L"/KVHKVDEMO/6001/listino.txt");
    E& dialog = Open(E::kModeChanged, &listino);
    fs::create_directories(target.parent_path());
    // The target does not exist yet, so this first save asks nothing. That is why only two
    // questions are counted after three saves.
    Button(dialog, 7178)->click();
    EXPECT_EQ(kvtest::ReadFile(target), "listino prezzi 2026\n");
    kvtest::WriteFile(target, "altro");
    // The scripted answers serve the overwrite question in turn: Cancel must leave "altro" in the
    // file, and OK must replace it.
    box.Script({IDCANCEL});
    Button(dialog, 7178)->click();
    EXPECT_EQ(kvtest::ReadFile(target), "altro");
    box.Script({IDOK});
    Button(dialog, 7178)->click();
    EXPECT_EQ(kvtest::ReadFile(target), "listino prezzi 2026\n");
    EXPECT_EQ(box.ShownIds(), (std::vector<unsigned>{57383, 57383}));

    // A page cannot be saved as a file; without a local copy there is nothing to save.
    const xfKVHDC page = Descriptor(L"CUSTNO000000000001", L"Codice cliente", L"/KVHKVDEMO/6001/custno.htm");
    E& pageEditor = Open(E::kModeChanged, &page);
    // OnSaveAs is called directly because a click on a disabled button would do nothing. The page
    // gives 57407 and the new editor without a copy gives 57408. Each Open destroys the editor
    // before it.
    pageEditor.OnSaveAs();
    E& empty = Open(E::kModeNew);
    empty.OnSaveAs();
    EXPECT_EQ(box.ShownIds(), (std::vector<unsigned>{57383, 57383, 57407, 57408}));
}

} // namespace
