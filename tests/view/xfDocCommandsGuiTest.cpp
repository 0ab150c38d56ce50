// The session document's commands on the demo's display file without a host: which are enabled, the grid
// commands, the screen structure the report editor gets, its print-file library, the display file's
// description shown from a copy deleted at once, and the views hidden and shown again.
#include "../env/kvUIEnvironmentFixture.h"
#include "../model/kvFormatTree.h"
#include "WDFFile.h"
#include "kvSessionHost.h"
#include "kvTestSupport.h"
#include "xfChildFrame.h"
#include "xfClock.h"
#include "xfDisplayFile.h"
#include "xfDoc.h"
#include "xfFieldModel.h"
#include "xfMessageBox.h"
#include "xfScreenStructure.h"
#include "xfSubfileModel.h"
#include "xfText.h"
#include "xfXml.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
namespace cmd = xfDocCommand;

namespace {

// The element tree as one line: name, attributes in brackets, "=text", children in parentheses.
std::string Outline(xmlNodePtr node) {
    // An element A with the attribute O=X, holding an empty B and a C with the text t, becomes
    // A[O=X](B C=t). The children are gathered apart and appended last, so an element's own text
    // comes before them wherever it stood.
    std::string out = reinterpret_cast<const char*>(node->name);
    std::string attributes;
    for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
        attributes += (attributes.empty() ? "" : ",") + std::string(reinterpret_cast<const char*>(a->name)) + "=" +
                      xfToUtf8(xfXmlGetPropW(node, reinterpret_cast<const char*>(a->name)).value_or(L""));
    }
    if (!attributes.empty()) {
        out += "[" + attributes + "]";
    }
    std::string children;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            // Whitespace between elements is skipped by the branch below, so the indentation of a
            // written file does not affect the comparison.
            children += (children.empty() ? "" : " ") + Outline(child);
        } else if (child->type == XML_TEXT_NODE && !xmlIsBlankNode(child)) {
            out += "=" + xfToUtf8(xfXmlGetNodeTextW(child).value_or(L""));
        }
    }
    return children.empty() ? out : out + "(" + children + ")";
}

// What the grid commands send to the active job's format; a handler may send the same command again.
struct GridTarget final : xfBaseModel, xfModelObserver {
    // The model observes itself, so whatever is sent to it is recorded without a second object.
    // The destructor takes the observer out again while the object is still whole.
    GridTarget() : xfBaseModel(xfModelKind::Plain) { AddObserver(this); }
    ~GridTarget() override { RemoveObserver(this); }
    void OnModelUpdate(xfBaseModel&, const xfModelMessage& message) override {
        if (message.GetMessageType() == xfMessageType::Subfile) {
            // The cast relies on Subfile messages being xfParamMessage objects. The code is stored
            // before the handler runs, so a delivery caused by that handler would show up as a
            // further entry.
            codes.push_back(static_cast<const xfParamMessage&>(message).code);
            if (again) {
                again(codes.back());
            }
        }
    }
    std::vector<int> codes;
    std::function<void(int)> again;
};

// Only FindSubfileMessageTarget gives a target. The Get variant returns null, so a grid command
// reaches the recorder only through the lookup.
struct ActiveJob final : xfActiveJob {
    void SubmitStartCommand(const std::wstring&) override {}
    [[nodiscard]] std::wstring GetDisplayFileName() const override { return {}; }
    [[nodiscard]] std::wstring GetDisplayFileLibrary() const override { return {}; }
    [[nodiscard]] std::wstring GetFunctionKeyText() const override { return {}; }
    [[nodiscard]] xfBaseModel* GetSubfileMessageTarget() override { return nullptr; }
    [[nodiscard]] xfBaseModel* FindSubfileMessageTarget() override { return target; }
    xfBaseModel* target = nullptr;
};

class DocCommands : public kvtest::UIEnvironmentTest {
protected:
    // The base class goes first, because env is used straight after it.
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        env->SetDesktop(&desktop);
        clock.SetTime(1'700'000'000);
    }
    // The desktop is a member of this fixture and the active job a local of one test, so env must
    // let go of both before its own teardown.
    void TearDown() override {
        env->SetActiveJob(nullptr);
        env->SetDesktop(nullptr);
        UIEnvironmentTest::TearDown();
    }
    // A session document on the demo's display file (without its tree format unless asked), showing the
    // active formats given.
    std::unique_ptr<xfDoc> Document(std::vector<std::wstring> active, bool withTree = false) {
        auto document = std::make_unique<xfDoc>();
        xfFormatModel& root = *document->GetJob().GetMasterFormat();
        xmlNodePtr description = kvtest::DisplayFileFixture::DisplayFileOf(screen.Root());
        // An EXPECT, since an ASSERT cannot leave a function that returns a value.
        EXPECT_NE(description, nullptr);
        root.ReadDescription(description);
        kvtest::ReadComponents(description, root, true);
        // The tree format enables the grid commands by its mere presence, even when it is not
        // among the active formats. It is therefore taken out unless a test is about it.
        if (!withTree) {
            (void)root.RemoveContainedModel(root.FindFormat(L"KVSTATTAB"));
        }
        root.GetActiveFormats() = std::move(active);
        // These two names identify the display file later on: they appear in the header of the
        // screen structure and match the file whose description is shown.
        root.GetHeader().displayFileName = L"CUSTDSPF";
        root.GetHeader().displayFileLibrary = L"KVDEMO";
        return document;
    }
    // Starts from false, so a command whose handler leaves the flag alone reads as disabled. The
    // returned true means only that the document knows the command, not that it is enabled.
    static bool Enabled(xfDoc& document, int id) {
        bool enabled = false;
        EXPECT_TRUE(document.OnUpdateCommand(id, enabled)) << id;
        return enabled;
    }

    kvtest::DisplayFileFixture screen{"../tools/testhost/scenarios/default/CUSTDSPF.xml"};
    kvtest::RecordingDesktop desktop;
    xfManualClock clock;
    // Declared after the clock it installs, and so destroyed before it. The message box pair below
    // depends on the same order.
    xfScopedClock scopedClock{clock};
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

// The four cases cover each combination of lock and permission. The debug commands depend only on
// the lock and need 0, the maintenance commands only on the permission and need 1. With lock 1 and
// permission 1, the first group is off and the second on.
TEST_F(DocCommands, EnablingFollowsTheLockThePermissionAndTheScreensGrids) {
    auto document = Document({L"KVENTRY"});
    struct Case {
        int lock;
        int permission;
        bool debug;
        bool maintenance;
    } cases[] = {{0, 0, true, false}, {1, 0, false, false}, {0, 1, true, true}, {1, 1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lock << c.permission);
        env->SetDebugCommandsLock(c.lock);
        env->SetMaintenancePermission(c.permission);
        for (int id : {cmd::kHostResponse, cmd::kClientRequest, cmd::kXmlDisplayFile}) {
            EXPECT_EQ(Enabled(*document, id), c.debug) << id;
        }
        for (int id : {cmd::kLanguageMaintenance, cmd::kObjectAttributes, cmd::kTabsMaintenance}) {
            EXPECT_EQ(Enabled(*document, id), c.maintenance) << id;
        }
        // These two stay disabled and the next three enabled in all four cases, whatever the lock
        // and the permission are.
        for (int id : {cmd::kStartSecondary, cmd::kActiveFormats}) {
            EXPECT_FALSE(Enabled(*document, id)) << id;
        }
        for (int id : {cmd::kJobLog, cmd::kInstantReport, cmd::kToggleViews}) {
            EXPECT_TRUE(Enabled(*document, id)) << id;
        }
    }
    bool enabled = true;
    // An id the document does not know is reported by the return value.
    EXPECT_FALSE(document->OnUpdateCommand(9999, enabled));

    // The grid commands: by the first grouped subfile, a tree format, a tab page or a query grid.
    const struct {
        const char* name;
        std::vector<std::wstring> active;
        std::function<void(xfFormatModel& root)> change;
        bool withTree;
        bool enabled;
    } grids[] = {
        {"entry screen", {L"KVENTRY"}, nullptr, false, false},
        {"subfile not grouped", {L"KVSALESCTL", L"KVSALES"}, nullptr, false, false},
        {"grouped subfile",
         {L"KVSALESCTL", L"KVSALES"},
         [](xfFormatModel& root) {
             // Raising the maximum level to 1 is what makes the subfile count as grouped. The same
             // screen without this change leaves the commands disabled.
             dynamic_cast<xfSubfileModel&>(*root.FindFormat(L"KVSALES")).GetRows().SetMaximumLevel(1);
         },
         false,
         true},
        {"grouped subfile not shown",
         {L"KVENTRY"},
         [](xfFormatModel& root) {
             // Grouped exactly like the case before, but KVSALES is not among the active formats,
             // so it does not count.
             dynamic_cast<xfSubfileModel&>(*root.FindFormat(L"KVSALES")).GetRows().SetMaximumLevel(1);
         },
         false,
         false},
        {"tree format", {L"KVENTRY"}, nullptr, true, true},
        {"query grid of the screen", {L"KVSQLORD"}, nullptr, false, true},
        {"tab page",
         {L"KVENTRY"},
         [](xfFormatModel& root) {
             // A page added under this name is enough, although only KVENTRY is active.
             auto page = std::make_unique<xfFormatModel>();
             page->SetName(L"DSF_ORDINI");
             root.AddFormatModel(std::move(page));
         },
         false,
         true},
    };
    for (const auto& g : grids) {
        SCOPED_TRACE(g.name);
        // This local hides the fixture's member of the same name only inside the loop. Document
        // still reads the description from the member.
        auto screen = Document(g.active, g.withTree);
        // Cases without a change hold an empty function, which must not be called. The change
        // comes before the queries, which look at the formats as they are at that moment.
        if (g.change) {
            g.change(*screen->GetJob().GetMasterFormat());
        }
        for (int id : {cmd::kExpandGrid, cmd::kCloseGrid, cmd::kCloseGridLevel, cmd::kExpandGridLevel}) {
            EXPECT_EQ(Enabled(*screen, id), g.enabled) << id;
        }
    }
}

TEST_F(DocCommands, AGridCommandGoesToTheActiveJobOnceEvenWhenItsHandlerSendsItAgain) {
    auto document = Document({L"KVSQLORD"});
    GridTarget target;
    ActiveJob job;
    job.target = &target;
    env->SetActiveJob(&job);
    // The handler sends the command again while its first delivery is still under way. The inner
    // call must report the command as handled yet deliver nothing, or the two would call each
    // other without end.
    target.again = [&](int code) { EXPECT_TRUE(document->OnCommand(code)); };
    for (int id : {cmd::kExpandGrid, cmd::kCloseGridLevel}) {
        EXPECT_TRUE(document->OnCommand(id));
    }
    // One entry for each command sent from the loop and none from the handler. The second command
    // also shows that the block is lifted once the first has finished.
    EXPECT_EQ(target.codes, (std::vector<int>{cmd::kExpandGrid, cmd::kCloseGridLevel}));
    // Disabled on a screen without a grid: nothing goes out.
    auto entry = Document({L"KVENTRY"});
    // True here means that the command was recognised, even though it is disabled and does
    // nothing.
    EXPECT_TRUE(entry->OnCommand(cmd::kExpandGrid));
    EXPECT_EQ(target.codes.size(), 2u);
}

TEST_F(DocCommands, StructureOfAScreenWhoseWindowIsListedSecond) {
    // KVDETWIN is second among the active formats, yet the expected structure puts it first in the
    // header's format list and last in the list of fields.
    auto document = Document({L"KVLISTCTL", L"KVDETWIN", L"KVLIST"});
    xfJobModel& job = document->GetJob();
    xfFormatModel& root = *job.GetMasterFormat();
    // The named master format changes, but the screen format stays the root, and the root is what
    // gets written below.
    root.SetMasterFormat(root.FindFormat(L"KVLISTCTL"));
    ASSERT_EQ(job.GetNamedMasterFormat(), root.FindFormat(L"KVLISTCTL"));
    ASSERT_EQ(document->GetScreenFormat(), &root);
    // The window record the job shows holds the company's field.
    job.SetWindowFormat(root.FindFormat(L"KVDETAIL"));
    // The company is taken from a field of the window format: the value set in PHONE must come out
    // as KVCOMP.
    job.SetCompanyFieldName(L"PHONE");
    root.FindFormat(L"KVDETAIL")->FindField(L"PHONE", false)->SetValue(L"Demo S.p.A.", false);
    const fs::path file = scratch.path() / "structure.xml";
    ASSERT_TRUE(xfWriteScreenStructure(file, root, job, L"Elenco clienti"));

    const xfXmlDocument written(xfXmlParseFile(file));
    ASSERT_NE(written, nullptr);
    // The header's format list gives each format with its types, and for the subfile KVLIST also
    // its columns, without CUSTKEY. The second list holds the fields of each format, CUSTKEY
    // included, with KVDETAIL nested inside its window KVDETWIN.
    EXPECT_EQ(Outline(xmlDocGetRootElement(written.get())),
              "KVDOC(KVHEAD(DSPFNAME=CUSTDSPF KVDSPFLIB=KVDEMO KVTITLE=Elenco clienti KVCOMP=Demo S.p.A. "
              "KVFMTS(KVDETWIN[O=KVDETWIN,XFTYPE=1,XFFMTTYP=1] KVLISTCTL[O=KVLISTCTL,XFTYPE=1,XFFMTTYP=0] "
              "KVLIST[O=KVLIST,XFTYPE=2,XFFMTTYP=0](SFLFLDS(OPT[O=OPT] CUSTNO[O=CUSTNO] CUSTNAME[O=CUSTNAME] "
              "CITY[O=CITY] DOCREF[O=DOCREF])))) "
              "KVFMTS(KVLISTCTL[O=KVLISTCTL](TITLE[O=TITLE] HEADING[O=HEADING] "
              "FKEYS[O=FKEYS] FKEYSTREE[O=FKEYSTREE]) "
              "KVLIST[O=KVLIST](OPT[O=OPT] CUSTNO[O=CUSTNO] CUSTNAME[O=CUSTNAME] CITY[O=CITY] DOCREF[O=DOCREF] "
              "CUSTKEY[O=CUSTKEY]) "
              "KVDETWIN[O=KVDETWIN](KVDETAIL[O=KVDETAIL](LBLCUSTNO[O=LBLCUSTNO] CUSTNO[O=CUSTNO] "
              "LBLCUSTNAME[O=LBLCUSTNAME] CUSTNAME[O=CUSTNAME] LBLCITY[O=LBLCITY] CITY[O=CITY] LBLPHONE[O=LBLPHONE] "
              "PHONE[O=PHONE] LOGO[O=LOGO] WLOB_NOTE[O=WLOB_NOTE] SITO[O=SITO] CALL[O=CALL] FKEYS[O=FKEYS]))))");

    // Without a master format: no title and no company.
    auto plain = Document({L"KVENTRY"});
    // Written over the first structure, so anything left from it would also show up in the
    // comparison.
    ASSERT_TRUE(xfWriteScreenStructure(file, *plain->GetScreenFormat(), plain->GetJob(), L"Elenco clienti"));
    const xfXmlDocument second(xfXmlParseFile(file));
    ASSERT_NE(second, nullptr);
    const std::string outline = Outline(xmlDocGetRootElement(second.get()));
    // Cut before the first format list, so a KVTITLE or KVCOMP in the header would still be seen,
    // although a title was passed in.
    EXPECT_EQ(outline.substr(0, outline.find(" KVFMTS")), "KVDOC(KVHEAD(DSPFNAME=CUSTDSPF KVDSPFLIB=KVDEMO");
}

// PRTFI01 wins over PRTFI02 because it comes first, and over KVDEMO although that is last. Without
// such a name the last library is taken, with its padding blanks removed. A reply without
// libraries gives an empty name.
TEST_F(DocCommands, ThePrintFileLibraryIsTheFirstPrtfiElseTheLast) {
    const struct {
        const char* list;
        const wchar_t* library;
    } cases[] = {
        {"<LIBRARY>QGPL</LIBRARY><LIBRARY>PRTFI01</LIBRARY><LIBRARY>PRTFI02</LIBRARY><LIBRARY>KVDEMO</LIBRARY>",
         L"PRTFI01"},
        {"<LIBRARY>QGPL      </LIBRARY><LIBRARY>KVDEMO    </LIBRARY>", L"KVDEMO"},
        {"<ACTION>PROCEED</ACTION>", L""},
    };
    const fs::path file = scratch.path() / "libl.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        kvtest::WriteFile(file, std::string("<?xml version=\"1.0\"?><KVDOC><KVHEAD>") + c.list + "</KVHEAD></KVDOC>");
        EXPECT_EQ(xfPickPrintFileLibrary(file), c.library);
    }
    // The document breaks off in the middle. The name could be read, but a file that does not
    // parse must give no library at all.
    kvtest::WriteFile(file, "<KVDOC><KVHEAD><LIBRARY>PRTFI01");
    EXPECT_EQ(xfPickPrintFileLibrary(file), L"");
}

// The window the debugging view opened with that title, or none.
QPlainTextEdit* DebugView(const QString& title) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A window that is closed but not yet deleted is still in the list, and the visibility
        // check leaves it out.
        if (window->isVisible() && window->windowTitle() == title) {
            return window->findChild<QPlainTextEdit*>();
        }
    }
    return nullptr;
}

TEST_F(DocCommands, TheDisplayFilesDescriptionShowsFromACopyOfItsOwnThatGoesAtOnce) {
    const QString title = QStringLiteral("XML Display File (Debug)");
    auto document = Document({L"KVENTRY"});
    // Not downloaded yet: the user is told so.
    EXPECT_TRUE(document->OnCommand(cmd::kXmlDisplayFile));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find(L"CUSTDSPF"), std::wstring::npos);
    EXPECT_EQ(DebugView(title), nullptr);

    // The loader's copy of the display file, as a load leaves it.
    xfDisplayFile local(L"KVDEMO", L"CUSTDSPF");
    // Fills in the local paths. The container path is needed to build the file, and the
    // description path for the check at the end.
    ASSERT_TRUE(local.FormatLocalPaths());
    const fs::path source = scratch.path() / "CUSTDSPF.xml";
    fs::copy_file(fs::path(KV_TEST_DATA_DIR) / "../tools/testhost/scenarios/default/CUSTDSPF.xml", source);
    {
        // The container is closed, with the result checked, before the command opens the same
        // file.
        WDFFile container;
        ASSERT_TRUE(container.Open(local.GetContainerPath(), WDFFile::modeCreate | WDFFile::modeWrite));
        ASSERT_EQ(container.CreateFrom(source), 1);
        ASSERT_TRUE(container.Close());
    }

    // Locked: nothing opens.
    env->SetDebugCommandsLock(1);
    // The return value is true here as well, so only the absence of a window shows that the lock
    // held.
    EXPECT_TRUE(document->OnCommand(cmd::kXmlDisplayFile));
    EXPECT_EQ(DebugView(title), nullptr);
    env->SetDebugCommandsLock(0);

    EXPECT_TRUE(document->OnCommand(cmd::kXmlDisplayFile));
    QPlainTextEdit* shown = DebugView(title);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->toPlainText(), QString::fromStdString(kvtest::ReadFile(source)));
    // The text opens in a window of the application itself and is not handed to the desktop as a
    // file.
    EXPECT_TRUE(desktop.files.empty());
    // The copy the text was read from is gone; the loader's own files stay as they were.
    const fs::path temporary = xfToPath(env->GetTempDirectory());
    for (const auto& entry : fs::recursive_directory_iterator(temporary)) {
        EXPECT_NE(entry.path().filename(), "CUSTDSPF.xml") << entry.path();
    }
    // The container was unpacked somewhere else: the path where the loader would put the
    // description must still be empty.
    EXPECT_FALSE(fs::exists(local.GetDescriptionPath()));
    EXPECT_TRUE(fs::exists(local.GetContainerPath()));
    // DebugView returns the text field inside the window, so the top-level window around it is
    // what has to be deleted.
    delete shown->window();
}

TEST_F(DocCommands, TheViewsAreHiddenAndShownAgain) {
    kvtest::SessionHost host;
    auto* frame = new xfChildFrame();
    ASSERT_TRUE(frame->Create(std::make_unique<xfDoc>(), [](xfDoc&) { return new QWidget; }));
    host.area->addSubWindow(frame);
    // A widget counts as visible only when all its ancestors are shown, so without this the checks
    // on the view would fail whatever the command did.
    host.window.show();
    frame->ActivateFrame();
    xfDoc& document = *frame->GetDocument();
    ASSERT_EQ(document.GetFirstView(), frame->GetView());
    ASSERT_TRUE(frame->GetView()->isVisible());
    // The same command hides and shows, depending on the present state of the views.
    EXPECT_TRUE(document.OnCommand(cmd::kToggleViews));
    EXPECT_FALSE(frame->GetView()->isVisible());
    EXPECT_TRUE(document.OnCommand(cmd::kToggleViews));
    EXPECT_TRUE(frame->GetView()->isVisible());
    frame->CloseDocument();
    // Carries out deletions that were only posted, while the host that holds the frame still
    // exists. No event loop runs here to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
