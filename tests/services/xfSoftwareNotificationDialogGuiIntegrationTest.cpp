// The software-change notes dialog against the simulated gateway's notes scenario: a session started on the
// notes program shows the notes before any session window, F10 on the demo's entry screen shows them
// through the session window's own controller, and each "&Successivo" answers the host as a terminal
// would. Dialogs made over answers of the test's own show how each answer is taken.
#include "../env/kvUIEnvironmentFixture.h"
#include "../host/kvHostEnvironmentFixture.h"
#include "../view/kvControllerDoubles.h"
#include "kvGatewayLog.h"
#include "kvGatewayRunFixture.h"
#include "kvModalSteps.h"
#include "kvScreenshot.h"
#include "kvTestSupport.h"
#include "xfChildFrame.h"
#include "xfDoc.h"
#include "xfFieldModel.h"
#include "xfFieldViewport.h"
#include "xfFormView.h"
#include "xfFormatModel.h"
#include "xfKestrav400Response.h"
#include "xfMessageBox.h"
#include "xfSoftwareNotificationDialog.h"
#include "xfText.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Both paths are built from the source tree root given at compile time. Gateways run on the notes
// folder; the default one only lends a stored note to one test below.
const std::string kNotesScenario = std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/notes";
const std::string kDefaultScenario = std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/default";
constexpr const wchar_t* kNotesProgram = L"CALL PGM(KVSYS/RSWR01)";

// Reads in binary so the bytes reach the dialog unchanged. A file that cannot be opened gives an
// empty string rather than an error.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One answer of the host naming a notes screen (or another screen).
struct Note {
    // This key goes out as KPGM18. The rules written by NotesAnswersTest match on it, so it
    // decides which answer the host gives to the note.
    std::string program;
    // The first line becomes the title and the rest the body. The fields are set by designated
    // initializers, which must follow the order of declaration, so moving a field breaks the
    // callers below.
    std::vector<std::string> lines;
    // The defaults from here on describe an answer the dialog accepts as a note. A test changes
    // one of them to see whether the dialog still stays open.
    std::string file = "RSWM01FM";
    std::string library = "KVSYS";
    std::string action = "PROCEED";
    std::string date = "01/02/2024";
    std::string release = "REL 2024.03";
    std::string sector = "Magazzino";
};

// Builds the host's answer as text. Values go in as they stand, so a line holding "&" or "<" would
// have to come already escaped, and text beyond ASCII has to be UTF-8 as the header declares.
std::string NoteXml(const Note& note) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>" << note.action
        << "</ACTION><JOBNAME>QPADEV0001</JOBNAME><JOBNUMBER>123456</JOBNUMBER><K18>A1B2C3D4E5F6G7H8I9</K18>"
        << "<KPGM18>" << note.program << "</KPGM18><DSPFNAME>" << note.file << "</DSPFNAME><KVDSPFLIB>"
        << note.library << "</KVDSPFLIB><MSTFMTN>KVT1CTL</MSTFMTN><DSPHAVESFL>Y</DSPHAVESFL>"
        << "<KVIND24>000000000000000000000000</KVIND24>"
        << "<KVFMTS><KVT1CTL O=\"KVT1CTL\"/><KVT1SFL O=\"KVT1SFL\"/></KVFMTS></KVHEAD><KVFMTS>"
        << "<KVT1CTL O=\"KVT1CTL\"><VVXDRMOD O=\"VVXDRMOD\">" << note.date << "</VVXDRMOD>"
        << "<VVXNUMOD O=\"VVXNUMOD\">" << note.release << "</VVXNUMOD><VVXSCREL O=\"VVXSCREL\">"
        << note.sector << "</VVXSCREL></KVT1CTL><KVT1SFL O=\"KVT1SFL\">";
    for (std::size_t i = 0; i < note.lines.size(); ++i) {
        // Row numbers start at 1, so the line at index 0 is row 1.
        xml << "<KVROW><KVT1SFLRRN>" << i + 1 << "</KVT1SFLRRN><KVT1SFLREADC>N</KVT1SFLREADC>"
            << "<REXDSREL O=\"REXDSREL\">" << note.lines[i] << "</REXDSREL><XIDENT O=\"XIDENT  \">7</XIDENT>"
            << "<XPARTE O=\"XPARTE  \">" << i + 1 << "</XPARTE></KVROW>";
    }
    // The last row number is at least 1: three lines give 3, while a note without lines gives 1
    // with no row in the subfile.
    xml << "<SFLLASTRRN>" << std::max<std::size_t>(note.lines.size(), 1)
        << "</SFLLASTRRN></KVT1SFL></KVFMTS></KVDOC>\n";
    return xml.str();
}

// Gives nullptr when the id has no control or the control is not a button.
QAbstractButton* Button(const xfSoftwareNotificationDialog& dialog, int id) {
    return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
}
QString EditText(const xfSoftwareNotificationDialog& dialog, int id) {
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
    return edit != nullptr ? edit->text() : QStringLiteral("<none>");
}
// The click is delivered directly to the button, so its handler has run by the time this returns
// and a test can check the dialog on the next line.
void Click(const xfSoftwareNotificationDialog& dialog, int id) {
    QTest::mouseClick(Button(dialog, id), Qt::LeftButton);
}

// The value of "VVXSTCON" a request carried; nullopt when it carried none.
std::optional<std::string> SeenStatus(const kvtest::Json& entry) {
    const std::string& body = entry["body"].text;
    const std::string open = "<VVXSTCON O=\"VVXSTCON\">";
    const std::size_t at = body.find(open);
    if (at == std::string::npos) {
        // An absent element is kept apart from an empty one, which would give an empty string.
        return std::nullopt;
    }
    const std::size_t from = at + open.size();
    // Takes the text up to the next tag: "<VVXSTCON O=\"VVXSTCON\">V</VVXSTCON>" gives "V".
    return body.substr(from, body.find('<', from) - from);
}

// The notes scenario's gateway run.
class NotesTest : public kvtest::GatewayRunTest {
protected:
    // NotesAnswersTest overrides this again to run the gateway on rules of its own.
    [[nodiscard]] std::string Scenario() const override { return kNotesScenario; }
    // The dialog's answers: the requests posted for the notes screen.
    [[nodiscard]] std::vector<kvtest::Json> Answers() const { return AnswersTo("RSWM01FM"); }
    // A dialog over an answer of the host, shown and painted, not modal.
    std::unique_ptr<xfSoftwareNotificationDialog> Dialog(const std::string& answer) {
        // The grab after this renders the dialog into a pixmap at once, so its painting code has
        // run before a test looks at it, without waiting for the event loop. The caller owns the
        // dialog.
        auto dialog = ShowDialog<xfSoftwareNotificationDialog>(answer);
        (void)dialog->grab();
        return dialog;
    }
};

// ---------------------------------------------------------------------------
// The program's own objects, from the first request and from a key.

TEST_F(NotesTest, AFirstRequestOnTheNotesShowsThemBeforeAnySessionWindow) {
    int shown = 0;
    // The steps are registered before the document is opened, because the dialog is modal and the
    // opening call comes back only after it has closed. They hold references to this test's
    // locals.
    kvtest::WhenModal<xfSoftwareNotificationDialog>([&](xfSoftwareNotificationDialog& dialog) {
        ++shown;
        EXPECT_EQ(host->Sessions(), 0) << "no session window yet";
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ZOL SRL - Notifica Modifiche Software"));
        EXPECT_EQ(EditText(dialog, xfSoftwareNotificationDialog::kReleaseEdit),
                  QStringLiteral("REL 2024.01"));
        EXPECT_EQ(EditText(dialog, xfSoftwareNotificationDialog::kSectorEdit), QStringLiteral("Vendite"));
        EXPECT_EQ(EditText(dialog, xfSoftwareNotificationDialog::kDateEdit), QStringLiteral("15/01/2024"));
        // The title is the note's first line, and the body is the other lines joined, each
        // followed by a space, hence the blank at the end. The "&" must come out as a plain
        // character.
        EXPECT_EQ(dialog.GetTitleText(), L"Nuova gestione degli sconti in fattura");
        EXPECT_EQ(dialog.GetBodyText(), L"Dalla release 2024.01 lo sconto di riga & quello di testata "
                                        L"si sommano: il totale del documento mostra i due importi. ");
        EXPECT_TRUE(kvtest::SaveScreenshot(dialog, "softwareNotification.png"));

        // This first answer goes out with the box unticked, so its request must carry no status;
        // the second one below is ticked and must carry "V".
        Click(dialog, xfSoftwareNotificationDialog::kNextButton);
        ASSERT_TRUE(dialog.isVisible()) << "the host's second note";
        // The angle brackets are part of the text and must not be taken for markup. This note has
        // a title line only, so the body left by the first note must be gone.
        EXPECT_EQ(dialog.GetTitleText(), L"Il menu Stampe ha la nuova voce <Estratto conto>");
        EXPECT_EQ(dialog.GetBodyText(), L"");
        EXPECT_EQ(EditText(dialog, xfSoftwareNotificationDialog::kSectorEdit),
                  QStringLiteral("Amministrazione"));
        Click(dialog, xfSoftwareNotificationDialog::kSeenCheck);
        Click(dialog, xfSoftwareNotificationDialog::kNextButton);
        // The host's answer to the second note is no longer a note, which closes the dialog and
        // lets the opening go on.
        EXPECT_FALSE(dialog.isVisible());
    });
    // By the time this returns, both notes have been answered and the session window exists.
    document = sessions.OpenDocumentFile(kNotesProgram, true);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(shown, 1);

    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 2u);
    // Each answer must name the library and master format of the notes screen and carry its
    // control record, whether or not the box was ticked.
    for (const kvtest::Json& entry : answers) {
        EXPECT_EQ(kvtest::RequestHead(entry, "KVDSPFLIB"), "KVSYS");
        EXPECT_EQ(kvtest::RequestHead(entry, "MSTFMTN"), "KVT1CTL");
        EXPECT_NE(entry["body"].text.find("<KVT1CTL O=\"KVT1CTL\">"), std::string::npos);
    }
    EXPECT_EQ(SeenStatus(answers[0]), std::nullopt);
    EXPECT_EQ(SeenStatus(answers[1]), std::optional<std::string>("V"));

    // The answer that ended the notes is the one the new session window shows. The assertion also
    // makes it valid to take the first subwindow below.
    ASSERT_EQ(host->Sessions(), 1);
    EXPECT_EQ(document->GetRootFormat()->GetHeader().masterFormatName, L"KVENTRY");
    auto* frame = qobject_cast<xfChildFrame*>(host->area->subWindowList()[0]);
    auto* view = qobject_cast<xfFormView*>(frame->GetView());
    ASSERT_NE(view, nullptr);
    QWidget* title = kvtest::FieldWidgetOf(view->GetCanvas(), L"TITLE");
    ASSERT_NE(title, nullptr);
    xfFieldModel* field = dynamic_cast<xfFieldViewport*>(title)->GetField();
    // A find result of 0 means the shown title starts with this text; whatever follows it is not
    // checked.
    EXPECT_EQ(xfToUtf8(field->GetShownText()).find("Anagrafica clienti - Selezione"), 0u);
    EXPECT_TRUE(boxes.Shown().empty());
}

// The demo's entry screen in a session window of its own.
class NotesFromTheEntryScreen : public NotesTest {
protected:
    // The base set-up has to come first, since opening the entry screen needs the running gateway
    // it provides.
    void SetUp() override {
        NotesTest::SetUp();
        OpenEntryScreen();
    }
    // F10, and the dialog left without an answer: no answer of a note reaches the host (the session window
    // then handles the notes screen's answer as any other).
    void CancelAfterF10(bool escape) {
        // F10 itself is posted as PROCEED, the same action a note's answer uses, and earlier
        // requests may have used it too. So the requests are counted before the key and exactly
        // one more is expected after it.
        const std::size_t before = kvtest::GatewayRequests(*gateway, "PROCEED").size();
        int shown = 0;
        kvtest::WhenModal<xfSoftwareNotificationDialog>([&](xfSoftwareNotificationDialog& dialog) {
            ++shown;
            // Escape and the window's close box are separate ways out of a dialog, and both must
            // end it as rejected without a post.
            if (escape) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            } else {
                dialog.close();
            }
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        });
        Press(Qt::Key_F10);
        EXPECT_EQ(shown, 1);
        const auto posted = kvtest::GatewayRequests(*gateway, "PROCEED");
        ASSERT_EQ(posted.size(), before + 1) << "F10 alone was posted";
        // The key code 3A shows that the one new request is the F10 key and not an answer to the
        // note.
        EXPECT_EQ(kvtest::RequestHead(posted.back(), "DSPAID"), "3A");
        EXPECT_TRUE(Answers().empty());
    }
};

TEST_F(NotesFromTheEntryScreen, F10ShowsTheNotesThroughTheControllerAndTheEntryScreenComesBack) {
    // One dialog shows both notes: the count must stay at 1 while two titles are collected, so a
    // second dialog opened for the second note would fail the test.
    int shown = 0;
    std::vector<std::wstring> titles;
    kvtest::WhenModal<xfSoftwareNotificationDialog>([&](xfSoftwareNotificationDialog& dialog) {
        ++shown;
        titles.push_back(dialog.GetTitleText());
        Click(dialog, xfSoftwareNotificationDialog::kNextButton);
        titles.push_back(dialog.GetTitleText());
        Click(dialog, xfSoftwareNotificationDialog::kSeenCheck);
        Click(dialog, xfSoftwareNotificationDialog::kNextButton);
        EXPECT_FALSE(dialog.isVisible());
    });
    Press(Qt::Key_F10);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"Nuova gestione degli sconti in fattura",
                                                 L"Il menu Stampe ha la nuova voce <Estratto conto>"}));
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(SeenStatus(answers[0]), std::nullopt);
    EXPECT_EQ(SeenStatus(answers[1]), std::optional<std::string>("V"));
    // The answer to the last note is handed back through the controller to the same session
    // window, which shows the entry screen again.
    EXPECT_EQ(Screen(), L"KVENTRY");
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(NotesFromTheEntryScreen, EscapeSendsNothing) {
    CancelAfterF10(true);
}

TEST_F(NotesFromTheEntryScreen, TheCloseBoxSendsNothing) {
    CancelAfterF10(false);
}

// ---------------------------------------------------------------------------
// Dialogs made over answers of the test's own.

TEST_F(NotesTest, TheFirstNoteWithoutLinesShowsTheBuiltInTitleAndAnEmptyBoxAndHelpDoesNothing) {
    // With no first line to take as a title, the dialog falls back to its built-in one. This holds
    // for the first note only; an empty note that comes later leaves the previous title in place,
    // as RSWCASE00003 shows below.
    auto dialog = Dialog(NoteXml({.program = "123456RSWEMPTY0001", .lines = {}}));
    EXPECT_EQ(dialog->GetTitleText(), L"Devi sapere che ...");
    EXPECT_EQ(dialog->GetBodyText(), L"");
    EXPECT_EQ(EditText(*dialog, xfSoftwareNotificationDialog::kReleaseEdit), QStringLiteral("REL 2024.03"));
    EXPECT_FALSE(
        qobject_cast<QCheckBox*>(dialog->GetDlgItem(xfSoftwareNotificationDialog::kSeenCheck))->isChecked());
    EXPECT_EQ(dialog->GetSeen(), 0);

    // The whole log is counted rather than only PROCEED, so a request of any action sent by the
    // help button would be noticed.
    const std::size_t posted = kvtest::GatewayLog(*gateway).size();
    Click(*dialog, xfSoftwareNotificationDialog::kHelpButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(kvtest::GatewayLog(*gateway).size(), posted);
    EXPECT_EQ(dialog->GetTitleText(), L"Devi sapere che ...");
}

TEST_F(NotesTest, VistoUtenteGoesWithTheTickedAnswerOnlyAndEveryNoteStartsUnticked) {
    // The note comes from the default scenario's file, but the gateway running here follows the
    // notes scenario. Its first answer brings another note and its second ends the dialog.
    auto dialog = Dialog(ReadText(fs::path(kDefaultScenario) / "swnote-1.xml"));
    Click(*dialog, xfSoftwareNotificationDialog::kSeenCheck);
    EXPECT_EQ(dialog->GetSeen(), 1);
    Click(*dialog, xfSoftwareNotificationDialog::kNextButton);
    ASSERT_TRUE(dialog->isVisible());
    // The same check box serves every note, so the tick has to be cleared when the next note
    // arrives; otherwise the user would confirm a note not yet read.
    auto* seen = qobject_cast<QCheckBox*>(dialog->GetDlgItem(xfSoftwareNotificationDialog::kSeenCheck));
    EXPECT_FALSE(seen->isChecked()) << "the next note starts unticked";
    EXPECT_EQ(dialog->GetSeen(), 0);
    // Ticked and unticked again before the answer: nothing is seen.
    Click(*dialog, xfSoftwareNotificationDialog::kSeenCheck);
    Click(*dialog, xfSoftwareNotificationDialog::kSeenCheck);
    Click(*dialog, xfSoftwareNotificationDialog::kNextButton);
    EXPECT_FALSE(dialog->isVisible());

    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(SeenStatus(answers[0]), std::optional<std::string>("V"));
    EXPECT_EQ(SeenStatus(answers[1]), std::nullopt) << "the first note's V is not sent again";
}

// Each note opens on the same three-line note, whose program key picks the host's answer to it.
class NotesAnswersTest : public NotesTest {
protected:
    static constexpr const char* kFirstTitle = "Primo avviso";
    // Writes a scenario folder on the spot: one answer file and one rule for each entry of the
    // map, over the notes scenario as base. It reads the member map, so it can only be called on a
    // fully constructed fixture.
    [[nodiscard]] std::string Scenario() const override {
        const fs::path folder = scratch.path() / "scenario";
        fs::create_directories(folder);
        std::ostringstream rules;
        rules << "{\"base\": \"notes\", \"rules\": [\n";
        // Empty before the first rule and a comma afterwards, so the list has no trailing comma,
        // which JSON does not allow.
        const char* separator = "";
        for (const auto& [program, answer] : answers) {
            const std::string file = program + ".xml";
            kvtest::WriteFile(folder / file, answer);
            rules << separator << "{\"method\": \"POST\", \"action\": \"PROCEED\", \"when\": {\"KPGM18\": \""
                  << program << "\"}, \"answer\": \"" << file << "\"}";
            separator = ",\n";
        }
        // These two keys have no entry in the map. One is answered with status 503 and the other
        // has its connection dropped, which gives the two ways for the host to fail.
        rules << "],\n"
              << "\"faults\": [{\"when\": {\"KPGM18\": \"123456RSWFAIL00001\"}, \"status\": 503, "
              << "\"count\": 99},"
              << "{\"when\": {\"KPGM18\": \"123456RSWDROP00001\"}, \"drop\": true, \"count\": 99}]}\n";
        kvtest::WriteFile(folder / "rules.json", rules.str());
        return folder.string();
    }
    // A short title and a body far longer than its rectangle.
    static std::vector<std::string> LongLines() {
        // Sixty equal lines with the first replaced by the title leave 59 lines for the body.
        std::vector<std::string> lines(60, "Una riga lunga della nota che va a capo più volte");
        lines.front() = "Titolo breve";
        return lines;
    }
    // The blanks around "riga uno" are there to show that lines are trimmed before they are
    // joined.
    static Note FirstNote(const std::string& program) {
        return {.program = program, .lines = {kFirstTitle, "  riga uno  ", "riga due"}};
    }

    // Each key is the program of the note being answered, and each value is what the host sends
    // back. The entries vary one thing at a time: no body, blanks and tabs, no lines, another
    // display file, no library, and two other actions. The last one is for the paint test.
    std::map<std::string, std::string> answers = {
        {"123456RSWCASE00001", NoteXml({.program = "123456RSWNEXT00001", .lines = {"Solo il titolo"}})},
        {"123456RSWCASE00002", NoteXml({.program = "123456RSWNEXT00002",
                                        .lines = {"Titolo", "  a  ", "\tb ", "c"},
                                        .sector = "Acquisti"})},
        {"123456RSWCASE00003", NoteXml({.program = "123456RSWNEXT00003", .lines = {}, .sector = "Qualità"})},
        {"123456RSWCASE00004",
         NoteXml({.program = "123456CUSTPGM00001", .lines = {"x"}, .file = "CUSTDSPF"})},
        {"123456RSWCASE00005", NoteXml({.program = "123456RSWNEXT00005", .lines = {"x"}, .library = ""})},
        {"123456RSWCASE00006",
         NoteXml({.program = "123456RSWNEXT00006", .lines = {"x"}, .action = "NEWFORMAT"})},
        {"123456RSWCASE00007", NoteXml({.program = "123456RSWNEXT00007", .lines = {"x"}, .action = "QUIT"})},
        {"123456RSWLONG00001", NoteXml({.program = "123456RSWNEXT00008", .lines = LongLines()})},
    };
};

TEST_F(NotesAnswersTest, EachAnswerToSuccessivoKeepsTheDialogOnTheNextNoteOrEndsIt) {
    struct Case {
        const char* program;
        // Whether the dialog is still open after one click on "&Successivo".
        bool stays;
        const wchar_t* title;
        const wchar_t* body;
        const wchar_t* sector;
        const wchar_t* responseFile; // what the caller finds in its response afterwards
        unsigned box;                // 0: none
    };
    // Two lines trimmed and each followed by one space. The table below keeps pointers into this
    // string, so it has to outlive the table and stay unchanged.
    const std::wstring firstBody = L"riga uno riga due ";
    // Case 3 keeps the first note's title and body but takes the new sector. In cases 4 to 7 the
    // dialog ends with the first note still in its controls, while the response already holds the
    // new answer: case 4 leaves CUSTDSPF there for the caller.
    const Case cases[] = {
        {"123456RSWCASE00001", true, L"Solo il titolo", L"", L"Magazzino", L"RSWM01FM", 0},
        {"123456RSWCASE00002", true, L"Titolo", L"a b c ", L"Acquisti", L"RSWM01FM", 0},
        {"123456RSWCASE00003", true, L"Primo avviso", firstBody.c_str(), L"Qualità", L"RSWM01FM", 0},
        {"123456RSWCASE00004", false, L"Primo avviso", firstBody.c_str(), L"Magazzino", L"CUSTDSPF", 0},
        {"123456RSWCASE00005", false, L"Primo avviso", firstBody.c_str(), L"Magazzino", L"RSWM01FM", 0},
        {"123456RSWCASE00006", false, L"Primo avviso", firstBody.c_str(), L"Magazzino", L"RSWM01FM", 0},
        {"123456RSWCASE00007", false, L"Primo avviso", firstBody.c_str(), L"Magazzino", L"RSWM01FM", 0},
        // The host never answers: the note stays, in the dialog and in the caller's response.
        {"123456RSWFAIL00001", true, L"Primo avviso", firstBody.c_str(), L"Magazzino", L"RSWM01FM", 57472},
        {"123456RSWDROP00001", true, L"Primo avviso", firstBody.c_str(), L"Magazzino", L"RSWM01FM", 57397},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // The list of boxes grows over the whole loop, so each case is measured against its own
        // starting count.
        const std::size_t boxesBefore = boxes.Shown().size();
        auto dialog = Dialog(NoteXml(FirstNote(c.program)));
        ASSERT_EQ(dialog->GetTitleText(), L"Primo avviso");
        ASSERT_EQ(dialog->GetBodyText(), firstBody);
        // Ticked first, so that finding the box unticked at the end proves that the new note
        // cleared it.
        Click(*dialog, xfSoftwareNotificationDialog::kSeenCheck);
        Click(*dialog, xfSoftwareNotificationDialog::kNextButton);

        EXPECT_EQ(dialog->isVisible(), c.stays);
        if (!c.stays) {
            // Rejected is also the result after Escape, so a caller cannot tell from it whether
            // the host ended the notes or the user left them.
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
        }
        EXPECT_EQ(dialog->GetTitleText(), c.title);
        EXPECT_EQ(dialog->GetBodyText(), c.body);
        EXPECT_EQ(EditText(*dialog, xfSoftwareNotificationDialog::kSectorEdit),
                  QString::fromWCharArray(c.sector));
        EXPECT_EQ(response.GetDisplayFileName(), c.responseFile);
        const auto shown = boxes.ShownIds();
        // An assertion rather than an expectation, because the last box is read just below and
        // must exist.
        ASSERT_EQ(shown.size(), boxesBefore + (c.box != 0 ? 1 : 0));
        if (c.box != 0) {
            EXPECT_EQ(shown.back(), c.box);
            // A failed post must leave the first note's answer untouched in the response, key
            // included, instead of an empty or half-read one.
            EXPECT_EQ(response.GetAnswerValue("KPGM18"), xfFromUtf8(c.program))
                << "the note stays to be handled";
        }
        // Applies only where a new note arrived. After a failed post the same note is still on
        // show, and its tick is not checked here.
        if (c.stays && c.box == 0) {
            auto* seen =
                qobject_cast<QCheckBox*>(dialog->GetDlgItem(xfSoftwareNotificationDialog::kSeenCheck));
            EXPECT_FALSE(seen->isChecked());
        }
    }
}

// The note is painted: after Successivo the whole panel is drawn again, its title too, and a screen reader
// reads the new note's title and text on the panel.
TEST_F(NotesAnswersTest, SuccessivoDrawsTheNextNoteWholeAndAScreenReaderReadsIt) {
    auto dialog = Dialog(NoteXml(FirstNote("123456RSWCASE00002")));
    QWidget* panel = dialog->GetDlgItem(xfSoftwareNotificationDialog::kPanelGroup);
    ASSERT_NE(panel, nullptr);
    // The interface is asked for its text at each call, so the same helper reads the first note
    // and, after the click, the next one.
    const auto reads = [&](QAccessible::Text text) {
        return QAccessible::queryAccessibleInterface(panel)->text(text).toStdString();
    };
    EXPECT_EQ(reads(QAccessible::Name), "Primo avviso");
    EXPECT_EQ(reads(QAccessible::Description), "riga uno riga due ");

    // Adds up the regions of the dialog's paint events, since the repaint may come in several
    // pieces. Returning false passes each event on, so the dialog still paints normally.
    struct PaintRecorder : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                painted += static_cast<QPaintEvent*>(event)->region();
            }
            return false;
        }
    } recorder;
    // Lets pending events run before the recorder is installed, so that a paint left over from
    // showing the dialog is not counted as the redraw.
    QTest::qWait(0);
    dialog->installEventFilter(&recorder);
    Click(*dialog, xfSoftwareNotificationDialog::kNextButton);
    ASSERT_TRUE(dialog->isVisible());
    const QRect panelRect = dialog->GetPanelRect();
    // The repaint comes later from the event loop, so this waits up to five seconds until nothing
    // of the panel is left outside the painted area. Redrawing the body alone would leave the
    // title strip over and fail.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (QRegion(panelRect) - recorder.painted).isEmpty(); }, 5000))
        << "the title above the text is drawn again";
    dialog->removeEventFilter(&recorder);
    EXPECT_EQ(reads(QAccessible::Name), "Titolo");
    EXPECT_EQ(reads(QAccessible::Description), "a b c ");
}

TEST_F(NotesAnswersTest, AfterSuccessivoAPaintOfTheBodyRectangleChangesNoPixelOutsideIt) {
    auto dialog = Dialog(NoteXml(FirstNote("123456RSWLONG00001")));
    Click(*dialog, xfSoftwareNotificationDialog::kNextButton);
    ASSERT_TRUE(dialog->isVisible());
    // Each of the 59 body lines has 49 characters and a following space, so 59 times 50 gives
    // 2950. That is enough text to run past the bottom of the rectangle if it were not clipped.
    ASSERT_EQ(dialog->GetBodyText().size(), 59u * 50u) << "a body far longer than its rectangle";
    const QRect body = dialog->GetBodyRect();
    ASSERT_FALSE(body.isEmpty());
    ASSERT_TRUE(dialog->GetPanelRect().contains(body));

    // A colour the dialog is not expected to draw, so a pixel that still has it counts as
    // untouched.
    const QColor sentinel(255, 0, 255);
    // Calls the paint routine directly on a fresh image of the dialog's size. No widget clipping
    // applies here, so the routine itself has to keep to the update rectangle, and anything spilt
    // outside shows up.
    const auto paint = [&](const QRect& update) {
        QImage image(dialog->size(), QImage::Format_ARGB32);
        image.fill(sentinel);
        QPainter painter(&image);
        dialog->OnPaint(painter, update);
        return image;
    };
    // Counts the changed pixels on one side of the body rectangle: inside it when the flag is
    // true, outside it when false.
    const auto changed = [&](const QImage& image, bool inside) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (body.contains(x, y) == inside && image.pixelColor(x, y) != sentinel) {
                    ++count;
                }
            }
        }
        return count;
    };
    const QImage bodyOnly = paint(body);
    EXPECT_EQ(changed(bodyOnly, false), 0);
    // The count must equal the full area, so the background is filled too and not just the
    // letters; otherwise the previous note's text could show through.
    EXPECT_EQ(changed(bodyOnly, true), body.width() * body.height()) << "the body is filled and drawn";
    // Painting must not move or resize the body rectangle, since the comparisons here rely on it.
    EXPECT_EQ(dialog->GetBodyRect(), body);
    const QImage whole = paint(dialog->rect());
    // This also shows that the count above can detect drawing outside the body, so its zero means
    // something.
    EXPECT_GT(changed(whole, false), 0) << "a paint of the window draws the panel";
    EXPECT_EQ(bodyOnly.copy(body), whole.copy(body)) << "the body looks the same either way";
}

} // namespace
