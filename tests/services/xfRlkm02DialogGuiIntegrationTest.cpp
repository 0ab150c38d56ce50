// The attachments dialog against the simulated gateway's attachments scenario: keys of the demo's entry
// screen answered with the host's attachment screen open the dialog through the session window's own
// controller; the dialog shows the attachment by mode, keeps the job alive and answers the host as a
// terminal would. A session started on the attachment screen shows only the dialog.
#include "../env/kvUIEnvironmentFixture.h"
#include "../host/kvHostEnvironmentFixture.h"
#include "kvGatewayLog.h"
#include "kvGatewayRunFixture.h"
#include "kvModalSteps.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfFormatViewHost.h"
#include "xfHlpTmplLst.h"
#include "xfJobModel.h"
#include "xfKestrav400Response.h"
#include "xfLinkClass.h"
#include "xfLinkRecords.h"
#include "xfMessageBox.h"
#include "xfObjectURL.h"
#include "xfPathConfinement.h"
#include "xfProcess.h"
#include "xfProfile.h"
#include "xfRlkm02ConfirmDialog.h"
#include "xfRlkm02Dialog.h"
#include "xfText.h"
#include "xfXml.h"
#include "za400UIEnvironmentControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include "kvScreenshot.h"

namespace fs = std::filesystem;

namespace {

// Drives the attachments dialog as a user would and judges it largely by the gateway's request
// log. A test gets its dialog in one of two ways: a key or a first request opens it modally, and a
// step registered beforehand works on it, or Dialog() shows it without a modal loop over an answer
// text. Sequence numbers in the log prove the order of commands, uploads, links and answers. The
// clock is a manual one, and the companion programs and the desktop only record what they are
// asked. A step for a modal dialog has to be registered before the action that opens it.
const std::string kScenario = std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/attachments";
// The apostrophe has to be doubled inside a host command: the RLKR91 call carries dell''ordine,
// while the fetch and the upload carry the name as it stands here.
const std::string kDocument = "/kvatt/doc/Offerta dell'ordine 35.pdf";
// Every attachment screen of the job lists the document classes first.
const std::string kClassesProgram = "CALL PGM(RLKR86) PARM('DEMO' '/kestrav400/temp/A1B2C3D4E5F6G7H8I9.xml')";
const std::string kDocumentsScenario = std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/attachdocs";

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The scenario's MODIFICA answer with some fields' values replaced.
std::string AnswerWith(const std::map<std::string, std::string>& values) {
    // The base is the default scenario's file whatever scenario the test runs, and it is always a
    // MODIFICA answer; a test of another mode has to replace XXXDSFLD.
    std::string text = ReadText(fs::path(KV_SOURCE_DIR) / "tools/testhost/scenarios/default/modifica.xml");
    for (const auto& [name, value] : values) {
        // Matches only an element whose O attribute repeats its name and whose content holds no
        // nested element. A field that is absent or written differently is left as it is without
        // an error, so a mistyped name shows up only as a value that did not change.
        const std::regex field("<" + name + " O=\"" + name + "\">[^<]*</" + name + ">");
        // The value is used as a regex replacement format and lands in the XML as it is. A dollar
        // sign would have a special meaning in it, and markup characters have to come already
        // escaped; the values passed here are plain text.
        text =
            std::regex_replace(text, field, "<" + name + " O=\"" + name + "\">" + value + "</" + name + ">");
    }
    return text;
}

// Serves push buttons, radio buttons and check boxes alike. For a control of another kind the cast
// gives nullptr, and the callers use the result at once, so the id has to belong to a button.
QAbstractButton* Button(xfBaseDialog& dialog, int id) {
    return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
}
// As with Button(), the id has to belong to a line edit, because the result is used without a
// check.
QLineEdit* Edit(xfBaseDialog& dialog, int id) {
    return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
}

// The user picks a class from the open class list (the one already shown too).
void ChooseClass(xfBaseDialog& dialog, int index) {
    auto* classes = qobject_cast<QComboBox*>(dialog.GetDlgItem(xfRlkm02Dialog::kClassCombo));
    ASSERT_NE(classes, nullptr);
    classes->showPopup();
    QAbstractItemView* list = classes->view();
    // Setting the view's index only moves the highlight; the choice is made by Return, which a
    // combo box reports as activated even when the entry is the one already shown. Setting the
    // combo box's own index from code would not report that, and the dialog would see no choice by
    // the user.
    list->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
}

// The user takes a template from the template list with a double click.
void DoubleClickTemplate(xfHlpTmplLst& list, const QString& name) {
    const auto found = list.GetList()->findItems(name, Qt::MatchExactly);
    // The name has to match one entry exactly. A failure leaves this helper only, and the step
    // that called it goes on.
    ASSERT_EQ(found.size(), 1);
    const QRect rect = list.GetList()->visualItemRect(found.front());
    QTest::mouseClick(list.GetList()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list.GetList()->viewport(), Qt::LeftButton, {}, rect.center());
}

// The companion programs as the dialog starts them: each start is recorded and reads as running for the
// number of looks its program is given (by file name); a program given -1 runs until it is ended.
class Companions final : public xfProcessLauncher {
public:
    // The pid is 5000 plus the number of starts with this one counted, so the first program gets
    // 5001 and the third 5003. End() works the pid out again from the place in the list of starts,
    // so the two formulas have to change together. A program without an entry in the table of
    // looks reads as ended from the first look.
    pid_t Start(const xfProcessRequest& request) override {
        started.push_back(request.argv);
        const pid_t pid = static_cast<pid_t>(5000 + started.size());
        const auto looks = running.find(Name(request.argv.at(0)));
        remaining[pid] = looks != running.end() ? looks->second : 0;
        // The effect runs before Start() returns, so what a program leaves behind is already there
        // when the dialog first looks at the program.
        if (const auto effect = effects.find(Name(request.argv.at(0))); effect != effects.end()) {
            effect->second(request.argv);
        }
        return pid;
    }
    // Never blocks, even for a program set to run until it is ended; time spent waiting shows only
    // through the looks taken with GetExitCode().
    int Wait(pid_t) override { return 0; }
    // Each call is one look and uses one up. With 2 looks given, the first two calls answer still
    // active and the third answers 0. A count of -1 is neither zero nor above it, so it is not
    // counted down and lasts until End() sets it to 0. A pid never handed out is inserted with 0
    // and reads as ended.
    int GetExitCode(pid_t pid) override {
        int& left = remaining[pid];
        if (left == 0) {
            return 0;
        }
        if (left > 0) {
            --left;
        }
        return kStillActive;
    }
    // The program's processes end.
    void End(const std::wstring& name) {
        // Ends every start of that program so far, but leaves its entry in the table of looks
        // alone: the next start of the same program runs again for as long as the entry says.
        // Start i, counted from 0, has the pid 5001 + i.
        for (std::size_t i = 0; i < started.size(); ++i) {
            if (Name(started[i].at(0)) == name) {
                remaining[static_cast<pid_t>(5001 + i)] = 0;
            }
        }
    }
    // The argument vectors the program was started with.
    [[nodiscard]] std::vector<std::vector<std::wstring>> Of(const std::wstring& name) const {
        // The vectors come in the order of the starts and keep the program's path as element 0, so
        // the first real argument is element 1. Programs are told apart by file name only,
        // whatever folder they were started from.
        std::vector<std::vector<std::wstring>> found;
        for (const auto& argv : started) {
            if (Name(argv.at(0)) == name) {
                found.push_back(argv);
            }
        }
        return found;
    }
    [[nodiscard]] std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        for (const auto& argv : started) {
            names.push_back(Name(argv.at(0)));
        }
        return names;
    }
    static std::wstring Name(const std::wstring& program) { return xfFromPath(xfToPath(program).filename()); }

    // Looks by file name, read once when a program starts. Changing an entry afterwards does
    // nothing to a program already started, whose count lives in the map of what remains.
    std::map<std::wstring, int> running;
    // What a program leaves behind when it starts, by file name.
    std::map<std::wstring, std::function<void(const std::vector<std::wstring>&)>> effects;
    // Looks left by pid, so two starts of one program are counted apart.
    std::map<pid_t, int> remaining;
    std::vector<std::vector<std::wstring>> started;
};

// The companion programs of the attachment documents: started through the recording launcher, present in
// the component folder when installed; the desktop records what it is asked to open.
struct CompanionPrograms {
    // The launcher has to stay declared before the scoped object built from it: members are
    // destroyed in reverse order, so the launcher outlives the time it is in place.
    Companions launcher;
    xfScopedProcessLauncher scoped{launcher};
    kvtest::RecordingDesktop desktop;
    // The environment has to exist already, so this is called from a test body and not while the
    // fixture is being built. What the files contain does not matter, since the recording launcher
    // takes every start; that a file of the name is there is what the tests vary.
    static void Install(std::initializer_list<const char*> names) {
        const fs::path folder = xfToPath(xfGetEnvironment()->GetComponentDirectory());
        for (const char* name : names) {
            kvtest::WriteFile(folder / name, "x");
        }
    }
};

// The exit question answered with one of its choices.
void AnswerExit(int choice) {
    // This only registers the step, so it has to come before the key or click that brings the
    // question. Ok is needed after the choice because a checked radio button alone neither ends
    // the question nor counts as an answer.
    kvtest::WhenModal<xfRlkm02ConfirmDialog>([choice](xfRlkm02ConfirmDialog& confirm) {
        Button(confirm, choice)->click();
        Button(confirm, xfBaseDialog::kIdOk)->click();
    });
}

// The attachments scenario's gateway run, with a clock that stands still.
class AttachmentsTest : public kvtest::GatewayRunTest {
protected:
    [[nodiscard]] std::string Scenario() const override { return kScenario; }
    static std::string Head(const kvtest::Json& entry, const std::string& name) {
        return kvtest::RequestHead(entry, name);
    }
    // The dialog's answers: the format requests of the attachment screen.
    [[nodiscard]] std::vector<kvtest::Json> Answers() const { return AnswersTo("RLKM02FM"); }
    // The files uploaded.
    [[nodiscard]] std::vector<kvtest::Json> Uploads() const {
        // Uploads are picked from the whole log by their content type and not by an action. Only
        // the start of the type is compared, so parameters after it do no harm.
        std::vector<kvtest::Json> uploads;
        for (const kvtest::Json& entry : kvtest::GatewayLog(*gateway)) {
            if (entry["content_type"].text.starts_with("application/kv-file-encoded")) {
                uploads.push_back(entry);
            }
        }
        return uploads;
    }
    // The host commands run, in order.
    [[nodiscard]] std::vector<std::string> Commands() const {
        std::vector<std::string> commands;
        for (const kvtest::Json& entry : Requests("EXECSCMD")) {
            commands.push_back(Head(entry, "CMD"));
        }
        return commands;
    }
    // The statements queried, in order.
    [[nodiscard]] std::vector<std::string> Queries() const {
        std::vector<std::string> statements;
        for (const kvtest::Json& entry : Requests("SQLI")) {
            statements.push_back(Head(entry, "CMD"));
        }
        return statements;
    }
    // The named values of each request of the action, in order.
    [[nodiscard]] std::vector<std::string> Asked(const std::string& action, const std::string& name) const {
        // Read from the request's query values, whereas Commands() and Queries() read theirs
        // through Head().
        std::vector<std::string> values;
        for (const kvtest::Json& entry : Requests(action)) {
            values.push_back(entry["query"][name].text);
        }
        return values;
    }
    // Turned into a number so that request 10 sorts after request 9, which a comparison of the
    // texts would get wrong. Text that is no number throws and so fails the test.
    [[nodiscard]] static long long Seq(const kvtest::Json& entry) { return std::stoll(entry["seq"].text); }

    // A dialog over an answer of the host (shown, not modal).
    std::unique_ptr<xfRlkm02Dialog> Dialog(const std::string& answer) {
        return ShowDialog<xfRlkm02Dialog>(answer);
    }

    xfManualClock clock;
    // Built from the clock above it and so declared after it. From then on time moves only when a
    // test advances it or code under test waits on this clock, which is what lets the tests
    // compare waits exactly.
    xfScopedClock scopedClock{clock};
};

// The demo's entry screen in a session window of its own.
class AttachmentsFromTheEntryScreen : public AttachmentsTest {
protected:
    void SetUp() override {
        AttachmentsTest::SetUp();
        OpenEntryScreen();
    }
    // Runs the step on the attachments dialog once it is up, and counts the dialogs that came.
    void OnDialog(std::function<void(xfRlkm02Dialog&)> step) {
        // The step is copied into the lambda because it runs later, inside Press(). It has to
        // leave the dialog closed, since Press() comes back only when the modal dialog has ended.
        kvtest::WhenModal<xfRlkm02Dialog>([this, step](xfRlkm02Dialog& dialog) {
            ++shown;
            step(dialog);
        });
    }
    // A further attachments dialog, should one come, is counted and closed: a test then fails instead of
    // waiting for ever.
    void CloseAnotherDialog() {
        // The final false marks the dialog as one that need not come: here its absence is the good
        // outcome. The step is registered at the end of a running step, because a second dialog
        // would open before Press() returns.
        kvtest::WhenModal<xfRlkm02Dialog>(
            [this](xfRlkm02Dialog& again) {
                ++shown;
                again.done(QDialog::Rejected);
            },
            std::chrono::seconds(10), false);
    }

    // Counts the expected dialog and an unwanted further one alike. Where CloseAnotherDialog() was
    // also set, a value of 1 after Press() shows both that the dialog came and that it did not
    // come back.
    int shown = 0;
};

TEST_F(AttachmentsFromTheEntryScreen, AbandoningAnEditAnswersK05RunsRlkr91AndDropsTheLocalCopy) {
    // Declared outside the step because the dialog can no longer be asked once Press() has
    // returned.
    std::wstring local;
    OnDialog([&](xfRlkm02Dialog& dialog) {
        EXPECT_EQ(dialog.GetMode(), xfRlkm02Dialog::kModeEdit);
        EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" : MODIFICA")))
            << dialog.windowTitle().toStdString();
        EXPECT_EQ(Edit(dialog, 7046)->text(), QStringLiteral("Offerta cliente 35"));
        EXPECT_EQ(Edit(dialog, 7060)->text().toStdString(), kDocument);
        local = dialog.GetLocalCopyPath();
        EXPECT_EQ(kvtest::ReadFile(xfToPath(local)).substr(0, 8), "%PDF-1.4");
        auto* icon = qobject_cast<QLabel*>(dialog.GetDlgItem(7147));
        EXPECT_FALSE(icon->pixmap().isNull()) << "the document's icon is drawn";
        EXPECT_EQ(icon->size(), QSize(32, 32));
        const fs::path shot = kvtest::ScreenshotFile("attachments-modifica.png");
        EXPECT_TRUE(dialog.grab().save(QString::fromStdString(shot.string())));
        // The answer is registered before Escape is sent: the key opens the exit question modally
        // and does not return until the question is answered.
        AnswerExit(xfRlkm02ConfirmDialog::kAbandonId);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    Press(Qt::Key_F8);
    EXPECT_EQ(shown, 1);

    // One request for this format is enough; the log may hold requests for other formats, so its
    // length is not compared.
    bool described = false;
    for (const kvtest::Json& entry : Requests("GETDSPF")) {
        described = described || Head(entry, "DSPFNAME") == "RLKM02FM";
    }
    EXPECT_TRUE(described);
    const auto fetched = Asked("GETIFSOBJ", "IFSOBJNAME");
    EXPECT_NE(std::find(fetched.begin(), fetched.end(), kDocument), fetched.end());

    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    // Abandoning sets the fifth of the 24 positions and nothing else. The save tests expect the
    // first position instead, so this text alone tells the host which exit was taken.
    EXPECT_EQ(Head(answers[0], "KVIND24"), "000010000000000000000000");
    EXPECT_EQ(Head(answers[0], "MSTFMTN"), "KVT2");
    EXPECT_EQ(Commands(),
              (std::vector<std::string>{kClassesProgram,
                                        "CALL PGM(RLKR91) PARM('/kvatt/doc/Offerta dell''ordine 35.pdf')"}));
    // The class list is asked for while the dialog is being filled, so it comes before the answer;
    // RLKR91 is called only once the answer has been sent.
    EXPECT_LT(Seq(Requests("EXECSCMD")[0]), Seq(answers[0]));
    EXPECT_GT(Seq(Requests("EXECSCMD")[1]), Seq(answers[0]));
    // Without this check an empty path would pass the next line by itself, since no file has an
    // empty name.
    EXPECT_FALSE(local.empty());
    EXPECT_FALSE(fs::exists(xfToPath(local))) << "the local copy is gone";
    EXPECT_TRUE(Uploads().empty());
    EXPECT_EQ(Screen(), L"KVENTRY") << "the host's next screen is shown";
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(AttachmentsFromTheEntryScreen, SavingUploadsTheCopyOnlyWhenItWasTouched) {
    for (const bool touched : {false, true}) {
        SCOPED_TRACE(touched ? "touched" : "untouched");
        // Both rounds run in one session and write to one log, so every count is compared with its
        // value at the start of the round.
        const std::size_t answersBefore = Answers().size();
        const std::size_t uploadsBefore = Uploads().size();
        const std::size_t checksBefore = Requests("CHKIFSPATH").size();
        OnDialog([&](xfRlkm02Dialog& dialog) {
            if (touched) {
                const fs::path local = xfToPath(dialog.GetLocalCopyPath());
                // Only the modification time moves and the content stays the same, yet the upload
                // is expected: the dialog judges by the file time. A full hour is beyond any
                // rounding of file times.
                fs::last_write_time(local, fs::last_write_time(local) + std::chrono::hours(1));
            }
            AnswerExit(xfRlkm02ConfirmDialog::kSaveId);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        Press(Qt::Key_F8);
        const auto answers = Answers();
        ASSERT_EQ(answers.size(), answersBefore + 1);
        EXPECT_EQ(Head(answers.back(), "KVIND24"), "100000000000000000000000");
        const auto uploads = Uploads();
        // An untouched copy still answers the host as saved; only the upload and the path check
        // before it are left out.
        if (!touched) {
            EXPECT_EQ(uploads.size(), uploadsBefore);
            continue;
        }
        ASSERT_EQ(uploads.size(), uploadsBefore + 1);
        EXPECT_EQ(uploads.back()["upload_name"].text, kDocument);
        ASSERT_EQ(Requests("CHKIFSPATH").size(), checksBefore + 1);
        // The chain has to be path check, upload, answer: the host must not be told of a saved
        // document before the document has arrived.
        EXPECT_LT(Seq(Requests("CHKIFSPATH").back()), Seq(uploads.back()));
        EXPECT_LT(Seq(uploads.back()), Seq(answers.back()));
    }
    EXPECT_EQ(shown, 2);
}

TEST_F(AttachmentsFromTheEntryScreen, AnUnattendedEditIsStoredAndAnsweredWithoutInput) {
    // No modal step is registered, so the key has to run through to the next screen without a
    // dialog that waits for someone.
    Press(Qt::Key_F10);
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Head(answers[0], "KVIND24"), "100000000000000000000000");
    const auto uploads = Uploads();
    // Nothing in this test touches the local copy, yet it is uploaded. The rule of the attended
    // save, where an untouched copy stays at home, does not hold here.
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(Requests("CHKIFSPATH").size(), 1u);
    EXPECT_LT(Seq(Requests("CHKIFSPATH")[0]), Seq(uploads[0]));
    EXPECT_LT(Seq(uploads[0]), Seq(answers[0]));
    EXPECT_EQ(Screen(), L"KVENTRY");
}

TEST_F(AttachmentsFromTheEntryScreen, DeletingTellsTheHostBeforeAndAfterTheAnswer) {
    OnDialog([&](xfRlkm02Dialog& dialog) {
        EXPECT_EQ(dialog.GetMode(), xfRlkm02Dialog::kModeDelete);
        EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" : ELIMINAZIONE")));
        // Control 2 is the exit button in every mode. In a deletion it only reads differently and
        // still leads to the exit question, where the save choice is the one that confirms the
        // deletion.
        EXPECT_EQ(Button(dialog, 2)->text(), QStringLiteral("&Elimina"));
        AnswerExit(xfRlkm02ConfirmDialog::kSaveId);
        QTest::mouseClick(Button(dialog, 2), Qt::LeftButton);
    });
    Press(Qt::Key_F9);
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Head(answers[0], "KVIND24"), "100000000000000000000000");
    const std::string path = "'/kvatt/doc/Vecchia offerta d''ordine.pdf'";
    EXPECT_EQ(Commands(), (std::vector<std::string>{kClassesProgram, "CALL PGM(RLKR90) PARM(" + path + ")",
                                                    "CALL PGM(RLKR91) PARM(" + path + ")",
                                                    "CALL PGM(RLKR89) PARM(" + path + ")"}));
    const auto commands = Requests("EXECSCMD");
    // The four commands stand around the answer: RLKR90 at place 1 goes before it and RLKR89 at
    // place 3 after it. The list above fixes their order among themselves, but only the sequence
    // numbers show where the answer falls.
    EXPECT_LT(Seq(commands[1]), Seq(answers[0]));
    EXPECT_GT(Seq(commands[3]), Seq(answers[0]));
    for (const std::string& fetched : Asked("GETIFSOBJ", "IFSOBJNAME")) {
        EXPECT_EQ(fetched.find("/kvatt/doc/"), std::string::npos) << "a document to delete is not fetched";
    }
}

// The session window keeps its job alive too, on its own real timer against the same clock: once the clock
// has moved on, any turn of the event loop (the exit question's, say) may let it send its keep-alive. Only
// the dialog's own keep-alives, those of the attachment screen's program, are counted; the session
// window's tick is given here on purpose, so that it always comes.
TEST_F(AttachmentsFromTheEntryScreen, TheJobIsKeptAliveUntilTheHostShowsTheAttachmentAgain) {
    const auto dialogAlives = [this] {
        std::vector<kvtest::Json> alive;
        for (const kvtest::Json& entry : Requests("ALIVE")) {
            if (entry["query"]["KPGM18"].text.starts_with("123456RLKAGAIN")) {
                alive.push_back(entry);
            }
        }
        return alive;
    };
    const auto sessionTick = [this] {
        xfFormCanvas& canvas = view->GetCanvas();
        ASSERT_GT(canvas.GetTimerId(), 0);
        // The event carries the window's real timer id, so the canvas treats it as its own tick;
        // an event with another id would not stand for that timer.
        QTimerEvent tick(canvas.GetTimerId());
        QApplication::sendEvent(canvas.GetWindow(), &tick);
    };
    OnDialog([&](xfRlkm02Dialog& dialog) {
        const int timer = dialog.GetTimerId();
        ASSERT_GT(timer, 0);
        // The ticks come at 0, 899 and 901 seconds on the manual clock. The first sends a
        // keep-alive, the second is too early, and the third sends the next one. The interval
        // therefore lies above 899 seconds and is over at 901, counted from the last keep-alive
        // sent and not from the last tick.
        for (const long long seconds : {0, 899, 2}) {
            clock.AdvanceSeconds(seconds);
            QTimerEvent tick(timer);
            QApplication::sendEvent(&dialog, &tick);
        }
        sessionTick();
        EXPECT_GT(Requests("ALIVE").size(), dialogAlives().size()) << "the session window's keep-alive went";
        const auto alive = dialogAlives();
        ASSERT_EQ(alive.size(), 2u) << "the first tick and the one 901 seconds later";
        for (const kvtest::Json& entry : alive) {
            EXPECT_EQ(entry["query"]["JOBNAME"].text, "QPADEV0001");
            EXPECT_EQ(entry["query"]["K18"].text, "A1B2C3D4E5F6G7H8I9");
            EXPECT_EQ(entry["query"]["KPGM18"].text, "123456RLKAGAIN0001");
        }

        // The host answers with the attachment screen again: the dialog stays, with the new data.
        AnswerExit(xfRlkm02ConfirmDialog::kAbandonId);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // The answer went out and the host replied with the same screen, so the running dialog is
        // filled anew instead of being closed and opened again.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Edit(dialog, 7172)->text(), QStringLiteral("Offerta rivista dopo la conferma"));
        EXPECT_EQ(Edit(dialog, 7127)->text(), QStringLiteral("VERDI"));
        // Leaving stops the timer, and the refilled dialog does not start it again; an id of 0
        // means that there is no timer.
        EXPECT_EQ(dialog.GetTimerId(), 0);
        clock.AdvanceSeconds(5000);
        // A tick under the old timer id, 5000 seconds later, stands for one still queued when the
        // timer was stopped. The time alone would be long enough for a keep-alive, so the count
        // stays at two only if the dialog goes by the id.
        QTimerEvent late(timer);
        QApplication::sendEvent(&dialog, &late);
        sessionTick();
        EXPECT_EQ(dialogAlives().size(), 2u) << "no keep-alive once the timer stopped";

        AnswerExit(xfRlkm02ConfirmDialog::kSaveId);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    Press(Qt::Key_F7);
    EXPECT_EQ(shown, 1);
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 2u);
    // The first screen's keep-alives carried RLKAGAIN0001. The second answer has to carry the 0002
    // of the refreshed screen, or it would answer a screen the host has already left.
    EXPECT_EQ(Head(answers[1], "KPGM18"), "123456RLKAGAIN0002");
    EXPECT_EQ(Head(answers[0], "KVIND24"), "000010000000000000000000");
    EXPECT_EQ(Head(answers[1], "KVIND24"), "100000000000000000000000")
        << "the abandon of the first answer is gone";
    EXPECT_EQ(Screen(), L"KVENTRY");
}

TEST_F(AttachmentsFromTheEntryScreen, ADroppedAnswerIsReportedAndTheDialogNotShownAgain) {
    OnDialog([&](xfRlkm02Dialog& dialog) {
        AnswerExit(xfRlkm02ConfirmDialog::kAbandonId);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        // The flag has to be down here: the code that opened the dialog would otherwise take the
        // old answer for a fresh one and show the attachment once more.
        EXPECT_FALSE(dialog.HasNewAnswer());
        CloseAnotherDialog();
    });
    Press(Qt::Key_F6);
    EXPECT_EQ(shown, 1) << "the stale answer is not handled again";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].icon, xfMsgIcon::Error);
    EXPECT_EQ(Answers().size(), 1u) << "sent once";
    EXPECT_EQ(Commands(), std::vector<std::string>{kClassesProgram})
        << "no RLKR91 after an answer never taken";
    EXPECT_EQ(Screen(), L"KVENTRY");
}

// The host shows the attachment again, then the answer to it is dropped: the attachment already shown is
// not handled again as if it were new.
TEST_F(AttachmentsFromTheEntryScreen, ADroppedAnswerAfterTheAttachmentCameAgainLeavesNothingToHandle) {
    OnDialog([&](xfRlkm02Dialog& dialog) {
        AnswerExit(xfRlkm02ConfirmDialog::kAbandonId);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        ASSERT_TRUE(dialog.isVisible()) << "the host showed the attachment again";
        EXPECT_TRUE(dialog.HasNewAnswer());
        AnswerExit(xfRlkm02ConfirmDialog::kAbandonId);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        // The flag was raised by the first exchange, which did bring an answer. The second
        // exchange has to clear it before sending; left standing, it would have the attachment on
        // the screen handled again.
        EXPECT_FALSE(dialog.HasNewAnswer());
        CloseAnotherDialog();
    });
    Press(Qt::Key_F5);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Answers().size(), 2u);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].icon, xfMsgIcon::Error);
    EXPECT_EQ(Screen(), L"KVENTRY");
}

TEST_F(AttachmentsFromTheEntryScreen, WithoutItsRecordTheDialogClosesWithoutAnAnswer) {
    OnDialog([&](xfRlkm02Dialog& dialog) {
        EXPECT_EQ(dialog.GetRecord(), nullptr);
        EXPECT_EQ(dialog.GetMode(), xfRlkm02Dialog::kModeNone);
        EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" : ")));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible()) << "Escape closes a dialog without its record";
        // Runs only when the expectation above has failed. The dialog has to be closed in that
        // case too, or Press() would go on waiting for it.
        if (dialog.isVisible()) {
            dialog.done(QDialog::Rejected);
        }
        CloseAnotherDialog();
    });
    Press(Qt::Key_F11);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Answers().empty());
    // Not even the class list is asked for, although an attachment screen with its record asks for
    // it first.
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Screen(), L"KVENTRY");
}

TEST_F(AttachmentsTest, AFirstRequestOnTheAttachmentShowsTheDialogAndNoSessionWindow) {
    int shown = 0;
    kvtest::WhenModal<xfRlkm02Dialog>([&](xfRlkm02Dialog& dialog) {
        ++shown;
        EXPECT_EQ(dialog.GetMode(), xfRlkm02Dialog::kModeEdit);
        AnswerExit(xfRlkm02ConfirmDialog::kAbandonId);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // The dialog is opened and answered within this call, so the step above has to be registered
    // first. A null result here means that no session window came of it, not that the request
    // failed, as the one answer in the log shows.
    EXPECT_EQ(sessions.OpenDocumentFile(L"CALL PGM(KVATT/RLKR02)", true), nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(host->Sessions(), 0);
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Head(answers[0], "KVIND24"), "000010000000000000000000");
}

// ---------------------------------------------------------------------------
// The screen by mode, the exchange and the limits, on dialogs made over the host's answers.

TEST_F(AttachmentsTest, EachModeShowsItsCaptionAndControls) {
    // The lists hold control ids, and a control named in no list is not checked for that mode, so
    // a new rule for a control needs its id added here. The four controls looked at for visibility
    // are the exception: each of them has to be hidden wherever the case does not name it.
    struct Case {
        const char* mode;
        int expected;
        const char* suffix;
        std::vector<int> readOnly, writable, disabled, enabled, shown;
        const char* exitText;
    };
    const Case cases[] = {
        {"MODIFICA",
         0,
         " : MODIFICA",
         {7054, 7060, 7046},
         {7172},
         {7141, 57637, 7165, 7372, 7385},
         {7146, 7150, 7178},
         {},
         "&Esci / Archivia"},
        {"AGGIUNTA",
         1,
         " : AGGIUNTA",
         {7060},
         {7054, 7046},
         {7146, 7150, 7165},
         {7372, 7385, 7141, 57637},
         {},
         "&Esci / Archivia"},
        {"NUOVA REVISIONE",
         2,
         " : NUOVA REVISIONE",
         {7060, 7046},
         {7054},
         {57637, 7165, 7372, 7385},
         {7141, 7146},
         {7369, 7368},
         "&Esci / Archivia"},
        {"ANNULLAMENTO",
         3,
         " : ELIMINAZIONE",
         {7054, 7060, 7046},
         {},
         {7150, 7141, 57637, 7146, 7178, 7188},
         {},
         {},
         "&Elimina"},
        {"ALTRO", -1, " : ", {7060}, {7054, 7046}, {7165, 7372, 7385}, {}, {}, "&Esci / Archivia"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The mode comes from the text of XXXDSFLD alone, and the caption has its own wording:
        // ANNULLAMENTO is shown as ELIMINAZIONE. A text the dialog does not know, such as ALTRO,
        // gives mode -1 and a caption that ends after the colon.
        auto dialog = Dialog(AnswerWith({{"XXXDSFLD", c.mode}}));
        EXPECT_EQ(dialog->GetMode(), c.expected);
        EXPECT_EQ(dialog->windowTitle(),
                  QStringLiteral("Kestrav400 - Gestione Allegati") + QString::fromLatin1(c.suffix));
        for (const int id : c.readOnly) {
            EXPECT_TRUE(Edit(*dialog, id)->isReadOnly()) << id;
        }
        for (const int id : c.writable) {
            EXPECT_FALSE(Edit(*dialog, id)->isReadOnly()) << id;
        }
        for (const int id : c.disabled) {
            EXPECT_FALSE(dialog->GetDlgItem(id)->isEnabled()) << id;
        }
        for (const int id : c.enabled) {
            EXPECT_TRUE(dialog->GetDlgItem(id)->isEnabled()) << id;
        }
        // Checked in every mode, listed or not. No case names 7258 or 7257, so these two have to
        // stay hidden throughout, and 7369 and 7368 appear for a new revision only.
        for (const int id : {7369, 7368, 7258, 7257}) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
            EXPECT_EQ(dialog->GetDlgItem(id)->isVisibleTo(dialog.get()), expected) << id;
        }
        EXPECT_EQ(Button(*dialog, 2)->text(), QString::fromLatin1(c.exitText));
        EXPECT_EQ(Button(*dialog, 7165)->text(), QStringLiteral("..."));
        if (c.expected == 1) {
            EXPECT_EQ(Edit(*dialog, 7054)->text(), QStringLiteral("1.00"));
            EXPECT_EQ(Button(*dialog, 7141)->text(), QStringLiteral("Crea/&Sfoglia"));
        }
    }
}

TEST_F(AttachmentsTest, ControlsAndFieldsExchangeTheHostsValues) {
    auto dialog = Dialog(
        AnswerWith({{"XXXDSFLD", "AGGIUNTA"}, {"DERDATEU", "0"}, {"DEXLKPVT", "S"}, {"DEXLKRPD", "0"}}));
    xfFormatModel& model = dialog->GetModel();
    // Looks the field up in the format KVT2 of the dialog's own model, so after an exchange it
    // shows what the host would be sent. The result can be null, which is why it is checked before
    // use below.
    const auto field = [&](const wchar_t* name) { return model.FindFormatField(L"KVT2", name); };
    auto* privateCheck = qobject_cast<QCheckBox*>(dialog->GetDlgItem(7177));
    auto* inProgress = qobject_cast<QCheckBox*>(dialog->GetDlgItem(7190));
    EXPECT_TRUE(privateCheck->isChecked());
    EXPECT_FALSE(inProgress->isChecked());
    EXPECT_EQ(Edit(*dialog, 7142)->text(), QStringLiteral("09:15:00")) << "91500 is 09:15:00";
    EXPECT_EQ(Edit(*dialog, 7128)->text(), QStringLiteral("15/01/24"));
    EXPECT_EQ(Edit(*dialog, 7129)->text(), QStringLiteral("//")) << "\"0\" stays out of the control";
    EXPECT_EQ(Edit(*dialog, 7161)->text(), QStringLiteral("OF1"));

    privateCheck->click();
    inProgress->click();
    QLineEdit* revision = Edit(*dialog, 7054);
    revision->setFocus();
    revision->selectAll();
    // Only digits are typed and the control places the point: 101 becomes 1.01, the value expected
    // in DEXLIVME below.
    QTest::keyClicks(revision, "101");
    // With false the exchange runs from the controls into the fields. Until then the clicks and
    // the typed revision are only in the controls.
    dialog->ExchangeData(false);

    struct Expected {
        const wchar_t* name;
        std::wstring value;
        bool changed;
    };
    // Changed means that the field's value differs from what the host sent, not that the user
    // touched it. DEXTIMEI came as 91500 and goes back as 09:15:00, so it counts as changed
    // without any input. DERDATEU keeps its 0 unchanged, because the control showing only
    // separators is not written back.
    const Expected expected[] = {
        {L"DEXLKPVT", L"N", true},    {L"DEXLKRPD", L"1", true},
        {L"DEXLIVME", L"1.01", true}, {L"DEXTIMEI", L"09:15:00", true},
        {L"DERDATEU", L"0", false},   {L"DEXDSLNK", L"Offerta cliente 35", true},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(xfToUtf8(e.name));
        ASSERT_NE(field(e.name), nullptr);
        EXPECT_EQ(field(e.name)->GetValue(), e.value);
        EXPECT_EQ(field(e.name)->IsChanged(), e.changed);
    }
}

TEST_F(AttachmentsTest, ARevisionOfZeroIsNeitherShownNorSentBack) {
    auto dialog = Dialog(AnswerWith({{"DEXLIVME", "0"}}));
    xfFieldModel* revision = dialog->GetModel().FindFormatField(L"KVT2", L"DEXLIVME");
    ASSERT_NE(revision, nullptr);
    // With no revision to show, the control is left with the bare point of its mask.
    EXPECT_EQ(Edit(*dialog, 7054)->text(), QStringLiteral("."));
    dialog->ExchangeData(false);
    // Writing the empty control back would replace the host's 0 and mark the field as changed, so
    // the exchange has to recognise the bare mask and leave the field alone.
    EXPECT_EQ(revision->GetValue(), L"0");
    EXPECT_FALSE(revision->IsChanged());
}

TEST_F(AttachmentsTest, LongTextsAreCutToTheirLimitWithTheMessageNamingIt) {
    struct Case {
        const char* mode;
        int control;
        int typed;
        int kept;
        std::vector<unsigned> boxes;
    };
    // Each cut case types one character more than is kept, so the message has to come at the last
    // key and once only. The last case types exactly the 80 allowed and has to stay silent. The
    // title has a message of its own, 57475, while the other three share 57467.
    const Case cases[] = {
        {"AGGIUNTA", 7046, 41, 40, {57475}}, {"AGGIUNTA", 7172, 81, 80, {57467}},
        {"AGGIUNTA", 7173, 21, 20, {57467}}, {"AGGIUNTA", 7176, 11, 10, {57467}},
        {"MODIFICA", 7172, 80, 80, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.control));
        // Takes the place of the fixture's recorder until the end of the round, so the ids of one
        // case can be compared as a whole list.
        xfScriptedMessageBox caseBoxes;
        xfScopedMessageBox scoped(caseBoxes);
        auto dialog = Dialog(AnswerWith({{"XXXDSFLD", c.mode}}));
        QLineEdit* edit = Edit(*dialog, c.control);
        edit->clear();
        edit->setFocus();
        QTest::keyClicks(edit, QString(c.typed, QLatin1Char('x')));
        EXPECT_EQ(edit->text().size(), c.kept);
        EXPECT_EQ(caseBoxes.ShownIds(), c.boxes);
        if (!c.boxes.empty()) {
            // The text names the limit itself, so the number in the message and the number of
            // characters kept cannot drift apart unnoticed.
            EXPECT_NE(caseBoxes.Shown()[0].text.find(std::to_wstring(c.kept)), std::wstring::npos);
        }
    }
    auto edit = Dialog(AnswerWith({{"XXXDSFLD", "MODIFICA"}}));
    EXPECT_TRUE(Edit(*edit, 7046)->isReadOnly()) << "the title of an edit is not typed";
}

TEST_F(AttachmentsTest, AHostNamedFileIsTakenOnlyFromTheServiceFiles) {
    const fs::path service = xfToPath(env->GetServiceFilesDirectory());
    ASSERT_FALSE(service.empty());
    const fs::path inside = service / "scan.pdf";
    kvtest::WriteFile(inside, "scan");
    const fs::path outside = scratch.path() / "secret.txt";
    kvtest::WriteFile(outside, "secret");
    const fs::path link = service / "link.txt";
    // The link's own path lies inside the service folder while its target does not. It can only be
    // refused if the resolved path is compared and not the spelling; the path with two steps up
    // needs the same.
    fs::create_symlink(outside, link);
    struct Case {
        const char* name;
        fs::path file;
        bool taken;
    };
    const Case cases[] = {
        {"inside", inside, true},
        {"outside", outside, false},
        {"a link out", link, false},
        {"climbing out", service / ".." / ".." / "secret.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfScriptedMessageBox caseBoxes;
        xfScopedMessageBox scoped(caseBoxes);
        auto dialog = Dialog(AnswerWith({{"DEXDSMDI", c.file.string()}}));
        if (c.taken) {
            EXPECT_EQ(dialog->GetFileToArchive(), xfFromPath(c.file));
            EXPECT_TRUE(caseBoxes.ShownIds().empty());
        } else {
            EXPECT_EQ(dialog->GetFileToArchive(), L"");
            // A refused file must not come in by the other way either, as the local copy that the
            // dialog works on.
            EXPECT_NE(dialog->GetLocalCopyPath(), xfFromPath(c.file));
            EXPECT_EQ(caseBoxes.ShownIds(), std::vector<unsigned>{57346});
        }
        // The control shows what was really taken, so after a refusal it is empty and does not
        // keep the host's path.
        EXPECT_EQ(Edit(*dialog, 7057)->text().toStdWString(), dialog->GetFileToArchive());
    }
    // Refusing a file must leave it where it is, also after the dialogs that were offered it have
    // been destroyed.
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(AttachmentsTest, TheNotificationChannelIsWantedAgainOnlyWhenItWasAtOpening) {
    for (const int wanted : {0, 1}) {
        SCOPED_TRACE(wanted);
        env->SetNotificationWanted(wanted);
        {
            auto dialog = Dialog(AnswerWith({}));
            EXPECT_EQ(env->GetNotificationWanted(), 0) << "closed while the dialog is open";
        }
        // The dialog is destroyed at the end of the inner block, and that puts the value back. The
        // round with 0 shows that the channel is restored to what it was and not simply switched
        // on.
        EXPECT_EQ(env->GetNotificationWanted(), wanted);
    }
}

// The attachment documents scenario: the classes, templates and data sources of the attachment
// application answered by its host programs and tables.
class AttachmentDocumentsTest : public AttachmentsTest {
protected:
    [[nodiscard]] std::string Scenario() const override { return kDocumentsScenario; }
    std::unique_ptr<xfRlkm02Dialog> DialogOf(const char* answerFile) {
        return Dialog(ReadText(fs::path(kDocumentsScenario) / answerFile));
    }
    void SetUp() override {
        AttachmentsTest::SetUp();
        // The time goes into the name of every new document, so it has to stand still: 31 December
        // 2007 at 10:15 gives the part Id(20071231.1015) expected in the paths below.
        clock.SetTime(kvtest::LocalTime(2007, 12, 31, 10, 15));
        env->SetDesktop(&companions.desktop);
    }
    void TearDown() override {
        // The chooser belongs to the class and not to one dialog. Left in place it would serve
        // later tests and still refer to local variables of a test that has ended.
        xfRlkm02Dialog::SetSaveChooser({});
        // The environment was given a pointer to this fixture's recorder, so the pointer is taken
        // back before the base takes the environment down.
        env->SetDesktop(nullptr);
        AttachmentsTest::TearDown();
    }
    // A new attachment of the invoices with a file pasted: its local copy is in the objects cache.
    std::unique_ptr<xfRlkm02Dialog> InvoiceWithFile(const fs::path& file) {
        // The class and the title have to come before the paste, which attaches nothing without
        // them. The title and the fixture's time then give the document its name,
        // FatturaN12-Id(20071231.1015).
        auto dialog = DialogOf("aggiunta.xml");
        ChooseClass(*dialog, 0);
        QTest::keyClicks(Edit(*dialog, xfRlkm02Dialog::kTitleEdit), QStringLiteral("fattura n° 12"));
        QApplication::clipboard()->setMimeData(Files({file}));
        Button(*dialog, xfRlkm02Dialog::kPasteButton)->click();
        return dialog;
    }
    // Covers the whole test, so a loop over several cases has to cut off what earlier cases
    // fetched.
    [[nodiscard]] std::vector<std::string> ModelsFetched() const {
        std::vector<std::string> models;
        for (const std::string& name : Asked("GETIFSOBJ", "IFSOBJNAME")) {
            if (name.starts_with("/DOC/MOD/")) {
                models.push_back(name);
            }
        }
        return models;
    }
    CompanionPrograms companions;
    // Local files as a drop or the clipboard carries them.
    static QMimeData* Files(const std::vector<fs::path>& files) {
        // Handed out without an owner, because setting it on the clipboard passes it to Qt. A drop
        // event does not take it over, so the drop test puts it into a unique_ptr of its own.
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const fs::path& file : files) {
            urls.append(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        }
        data->setUrls(urls);
        return data;
    }
    static constexpr const char* kInvoice = "/DOC/FATT/Rev/FatturaN11-Id(20071130.0900)-Rev(1.00).PDF";
    // The statement up to its last value; a test appends the quoted class code, for example 'FT'.
    static constexpr const char* kTemplates =
        "SELECT XCLSMO, XM1LNK, XLICD1, XLICD2, XLICD3, XLICD4, XLICD5, XLICD6, XLICD7, XLICD8 FROM LINLA "
        "WHERE XCLSDO = ";
};

TEST_F(AttachmentDocumentsTest, ANewAttachmentListsTheHostsClassesAndChoosingOneLoadsItsTemplates) {
    auto dialog = DialogOf("aggiunta.xml");
    ASSERT_EQ(dialog->GetMode(), xfRlkm02Dialog::kModeAdd);
    // The archive path is named after the new attachment's first revision from the first look on.
    EXPECT_TRUE(
        Edit(*dialog, xfRlkm02Dialog::kDocumentPathEdit)->text().contains(QStringLiteral("-Rev(1.00).")))
        << Edit(*dialog, xfRlkm02Dialog::kDocumentPathEdit)->text().toStdString();
    // The classes program answers with a file, fetched and removed from the host.
    EXPECT_EQ(Commands(), std::vector<std::string>{
                              "CALL PGM(RLKR86) PARM('DEMO' '/kestrav400/temp/A1B2C3D4E5F6G7H8I9.xml')"});
    ASSERT_FALSE(Asked("GETIFSOBJ", "IFSOBJNAME").empty());
    EXPECT_EQ(Asked("GETIFSOBJ", "IFSOBJNAME")[0], "/kestrav400/temp/A1B2C3D4E5F6G7H8I9.xml");
    EXPECT_EQ(Asked("RMIFSOBJ", "IFSOBJNAME"),
              std::vector<std::string>{"/kestrav400/temp/A1B2C3D4E5F6G7H8I9.xml"});
    auto* classes = qobject_cast<QComboBox*>(dialog->GetDlgItem(xfRlkm02Dialog::kClassCombo));
    ASSERT_EQ(classes->count(), 2);
    EXPECT_EQ(classes->itemText(0), QStringLiteral("Fatture"));
    // The record's class "AB1" is the class AB (the code shown stays the record's); its template table
    // is not there (a CPF message).
    EXPECT_EQ(classes->currentIndex(), 1);
    ASSERT_NE(dialog->GetCurrentClass(), nullptr);
    EXPECT_EQ(dialog->GetCurrentClass()->m_classCode, L"AB");
    EXPECT_EQ(Edit(*dialog, xfRlkm02Dialog::kClassCodeEdit)->text(), QStringLiteral("AB1"));
    // The class list came from the host program, so the class table is not asked as well. The one
    // query is for the templates, and it uses the matched class AB, not the record's AB1.
    EXPECT_EQ(Queries(), std::vector<std::string>{std::string(kTemplates) + "'AB'"}) << "no class table";
    EXPECT_TRUE(dialog->AreTemplatesUnavailable());
    EXPECT_FALSE(Button(*dialog, xfRlkm02Dialog::kNewButton)->isEnabled());

    // The user chooses the invoices: their templates, their revision folders checked, "Nuovo" offered
    // and the data sources to be refreshed.
    ChooseClass(*dialog, 0);
    EXPECT_EQ(Queries().back(), std::string(kTemplates) + "'FT'");
    ASSERT_NE(dialog->GetCurrentClass(), nullptr);
    EXPECT_EQ(dialog->GetCurrentClass()->m_templates.GetSize(), 2U);
    // Both revision folders of the invoices are checked as soon as the class is chosen, long
    // before anything is stored in them.
    EXPECT_EQ(Asked("CHKIFSPATH", "IFSPATH"), (std::vector<std::string>{"/DOC/FATT/Rev", "/DOC/FATT2/Rev"}));
    EXPECT_EQ(Edit(*dialog, xfRlkm02Dialog::kClassCodeEdit)->text(), QStringLiteral("FT"));
    EXPECT_EQ(dialog->GetModel().FindFormatField(L"KVT2", L"DEXCLSDO")->GetValue(), L"FT");
    EXPECT_TRUE(Button(*dialog, xfRlkm02Dialog::kNewButton)->isEnabled());
    EXPECT_EQ(Button(*dialog, xfRlkm02Dialog::kNewButton)->text(), QStringLiteral("Nuovo"));
    EXPECT_EQ(Button(*dialog, xfRlkm02Dialog::kBrowseButton)->text(), QStringLiteral("Sfoglia"));
    EXPECT_TRUE(
        qobject_cast<QCheckBox*>(dialog->GetDlgItem(xfRlkm02Dialog::kRefreshSourcesCheck))->isChecked());
    // Choosing the class without a model nor templates takes "Nuovo" away again.
    ChooseClass(*dialog, 1);
    EXPECT_FALSE(Button(*dialog, xfRlkm02Dialog::kNewButton)->isEnabled());
    // The refresh below works on the chosen class, and the prepare command carries its code FT, so
    // the invoices have to be current again.
    ChooseClass(*dialog, 0);

    // Data sources: the first code is empty, so only X is asked for; refreshed twice, one entry each.
    dialog->RefreshDataSources();
    dialog->RefreshDataSources();
    const std::string sources = "SELECT XLICDF, XTIPBD, XPAMBD, XSUNBD FROM LINDA WHERE XLICDF = 'X'";
    const auto queries = Queries();
    EXPECT_EQ(std::count(queries.begin(), queries.end(), sources), 2);
    // Two refreshes still leave three entries, X, Y and Z: a refresh replaces the list and does
    // not add to it.
    ASSERT_EQ(dialog->GetDataSources().GetSize(), 3U);
    // Without the template table the preparing program gets fourteen values.
    const std::string prepare = "CALL PGM(RLKR11) PARM('A1B2C3D4E5F6G7H8I9' 'FT'" + [] {
        std::string rest;
        for (int i = 0; i < 12; ++i) {
            rest += " ''";
        }
        return rest;
    }() + ")";
    EXPECT_EQ(Commands().back(), prepare);
    const xfLinkDataSourceClass& x = *dialog->GetDataSources().GetAt(0);
    const xfLinkDataSourceClass& y = *dialog->GetDataSources().GetAt(1);
    const xfLinkDataSourceClass& z = *dialog->GetDataSources().GetAt(2);
    EXPECT_EQ(kvtest::ReadFile(xfToPath(x.m_dataDocument)).find("<CLIENTE>35</CLIENTE>") != std::string::npos,
              true);
    EXPECT_EQ(kvtest::ReadFile(xfToPath(x.m_dataFile)), "35;Rossi\n");
    EXPECT_FALSE(y.m_dataDocument.empty());
    EXPECT_TRUE(y.m_dataFile.empty()) << "not a downloaded source";
    EXPECT_TRUE(z.m_dataDocument.empty()) << "no data document wanted";
    for (const kvtest::Json& entry : Requests("GETIFSOBJ")) {
        const std::string name = entry["query"]["IFSOBJNAME"].text;
        // A data document prepared for this job is removed from the host as it is fetched. The
        // source's own file, clienti.csv, is only read, so its fetch has to say NO.
        if (name.ends_with("I9X.xml") || name.ends_with("I9Y.xml")) {
            EXPECT_EQ(entry["query"]["DELOBJ"].text, "YES") << name;
        } else if (name == "/DOC/DATI/clienti.csv") {
            EXPECT_EQ(entry["query"]["DELOBJ"].text, "NO");
        }
    }
}

TEST_F(AttachmentDocumentsTest, ARevisionProposesTheNextNumberAndRefusesOneNotAboveTheLast) {
    auto dialog = DialogOf("revisione.xml");
    ASSERT_EQ(dialog->GetMode(), xfRlkm02Dialog::kModeRevision);
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 2U);
    EXPECT_EQ(commands[1], "CALL PGM(KVRLKR92) PARM('/kestrav400/temp/R1B2C3D4E5F6G7H8I9.xml' '" +
                               std::string(kInvoice) + "')");
    // No class list from the program: the class table, then the record's class's templates.
    EXPECT_EQ(Queries(), (std::vector<std::string>{"SELECT * FROM LINCL", std::string(kTemplates) + "'FT'"}));
    EXPECT_FALSE(dialog->AreTemplatesUnavailable());
    EXPECT_EQ(dialog->GetClassCodeText(), L"FT");
    EXPECT_EQ(dialog->GetLastRevision(), L"1.00");
    // The proposal is one hundredth above the last revision, 1.00 giving 1.01, and the check in
    // the next line takes it as it stands.
    EXPECT_EQ(Edit(*dialog, xfRlkm02Dialog::kRevisionEdit)->text(), QStringLiteral("1.01"));
    EXPECT_EQ(dialog->CheckRevisionNumber(), 1);
    // The class of an existing attachment stays.
    auto* classes = qobject_cast<QComboBox*>(dialog->GetDlgItem(xfRlkm02Dialog::kClassCombo));
    // The choice is made as a user would make it and has no effect: the index stays 0 and no
    // further templates are queried.
    ChooseClass(*dialog, 1);
    EXPECT_EQ(classes->currentIndex(), 0);
    EXPECT_EQ(Queries().size(), 2U);
    // The new revision's path, and the local copy renamed to it; the link names the document without its
    // revision.
    EXPECT_EQ(dialog->GetDocumentPath(), L"/DOC/FATT/Rev/FatturaN11-Id(20071130.0900)-Rev(1.01).PDF");
    // The link path is the document path without the folder Rev and without the part -Rev(1.01),
    // so it stays the same from one revision to the next and only its target moves.
    EXPECT_EQ(dialog->GetLinkPath(), L"/DOC/FATT/FatturaN11-Id(20071130.0900).PDF");
    const std::wstring local = dialog->GetLocalCopyPath();
    EXPECT_NE(local.find(L"-Rev(1.01).PDF"), std::wstring::npos) << xfToUtf8(local);
    EXPECT_TRUE(fs::exists(xfToPath(local)));
    // Putting 1.00 back into the local path gives the name the copy had before the new revision
    // was set; a file of that name would mean there are two copies.
    EXPECT_FALSE(fs::exists(xfToPath(xfReplacePathRevision(local, L"1.00")))) << "renamed, not copied";

    // The last revision typed back is refused, and nothing is sent.
    QLineEdit* revision = Edit(*dialog, xfRlkm02Dialog::kRevisionEdit);
    revision->selectAll();
    QTest::keyClicks(revision, QStringLiteral("100"));
    // The number is checked directly here, so the typed text is first carried into the fields.
    // ArchiveDocument() is called further down right after typing, without this step.
    dialog->ExchangeData(false);
    EXPECT_EQ(dialog->CheckRevisionNumber(), 0);
    // 1.00 is equal to the last revision and not above it, so one message names it and the work
    // stops before anything is sent.
    dialog->ArchiveDocument();
    ASSERT_EQ(boxes.Shown().size(), 1U);
    EXPECT_NE(boxes.Shown()[0].text.find(L"1.00"), std::wstring::npos) << xfToUtf8(boxes.Shown()[0].text);
    EXPECT_TRUE(Uploads().empty());
    EXPECT_TRUE(Answers().empty());

    // 1.01 again: stored under its revision, the link moved to it, and the host answered.
    revision->selectAll();
    QTest::keyClicks(revision, QStringLiteral("101"));
    dialog->ArchiveDocument();
    ASSERT_EQ(Uploads().size(), 1U);
    EXPECT_EQ(Uploads()[0]["upload_name"].text, "/DOC/FATT/Rev/FatturaN11-Id(20071130.0900)-Rev(1.01).PDF");
    // The link already exists from the earlier revision, so it is removed before it is made again
    // for 1.01. A new attachment has no such link.
    EXPECT_EQ(Asked("UNLINK", "FILENAME"),
              std::vector<std::string>{"/DOC/FATT/FatturaN11-Id(20071130.0900).PDF"});
    EXPECT_EQ(Asked("LINK", "LINKFILE"),
              std::vector<std::string>{"/DOC/FATT/FatturaN11-Id(20071130.0900).PDF"});
    EXPECT_EQ(Asked("LINK", "PHYSFILE"),
              std::vector<std::string>{"/DOC/FATT/Rev/FatturaN11-Id(20071130.0900)-Rev(1.01).PDF"});
    EXPECT_EQ(Answers().size(), 1U);
    EXPECT_LT(Seq(Requests("LINK")[0]), Seq(Answers()[0]));
    EXPECT_FALSE(fs::exists(xfToPath(dialog->GetLocalCopyPath()))) << "the stored copy is gone";
}

TEST_F(AttachmentDocumentsTest, AFileAttachedToANewAttachmentIsNamedByItsTitleAndStoredBesideItsLink) {
    const fs::path file = scratch.path() / "scansione.pdf";
    std::ofstream(file) << "%PDF-1.4 fattura";
    auto dialog = DialogOf("aggiunta.xml");
    QApplication::clipboard()->setMimeData(Files({file}));
    // Without a class of the user's and a title nothing is attached.
    Button(*dialog, xfRlkm02Dialog::kPasteButton)->click();
    ASSERT_EQ(boxes.Shown().size(), 1U);
    EXPECT_TRUE(dialog->GetFileToArchive().empty());

    ChooseClass(*dialog, 0);
    QTest::keyClicks(Edit(*dialog, xfRlkm02Dialog::kTitleEdit), QStringLiteral("fattura n° 12"));
    Button(*dialog, xfRlkm02Dialog::kPasteButton)->click();
    EXPECT_EQ(boxes.Shown().size(), 1U);
    // The title "fattura n° 12" becomes FatturaN12: words start with a capital, while the blanks
    // and the degree sign fall away. The fixture's time follows, then the first revision, 1.00,
    // and the extension of the attached file in capitals.
    const std::wstring path = L"/DOC/FATT/Rev/FatturaN12-Id(20071231.1015)-Rev(1.00).PDF";
    EXPECT_EQ(dialog->GetDocumentPath(), path);
    EXPECT_EQ(dialog->GetLinkPath(), L"/DOC/FATT/FatturaN12-Id(20071231.1015).PDF");
    EXPECT_EQ(Edit(*dialog, xfRlkm02Dialog::kDocumentPathEdit)->text().toStdWString(), path);
    EXPECT_EQ(Edit(*dialog, xfRlkm02Dialog::kFileToArchiveEdit)->text().toStdWString(), xfFromPath(file));
    EXPECT_TRUE(Button(*dialog, xfRlkm02Dialog::kEditButton)->isEnabled());
    const std::wstring local = dialog->GetLocalCopyPath();
    EXPECT_EQ(kvtest::ReadFile(xfToPath(local)), "%PDF-1.4 fattura");
    EXPECT_TRUE(xfIsWithinFolder(env->GetObjectsCacheDirectory(), local));
    const fs::path shot = kvtest::ScreenshotFile("attachments-aggiunta.png");
    EXPECT_TRUE(dialog->grab().save(QString::fromStdString(shot.string())));

    dialog->ArchiveDocument();
    // The list still holds only the message of the first paste, so storing brought no box of its
    // own.
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{xfRlkm02Dialog::kMsgClassAndTitle});
    // Whether the name is taken is found out by trying to fetch the new path. It therefore appears
    // among the fetched objects although nothing was there to be fetched.
    const auto looked = Asked("GETIFSOBJ", "IFSOBJNAME");
    EXPECT_NE(std::find(looked.begin(), looked.end(), xfToUtf8(path)), looked.end()) << "the name is free";
    ASSERT_EQ(Uploads().size(), 1U);
    EXPECT_EQ(Uploads()[0]["upload_name"].text, xfToUtf8(path));
    EXPECT_EQ(Asked("LINK", "PHYSFILE"), std::vector<std::string>{xfToUtf8(path)});
    EXPECT_EQ(Asked("LINK", "LINKFILE"),
              std::vector<std::string>{"/DOC/FATT/FatturaN12-Id(20071231.1015).PDF"});
    ASSERT_EQ(Answers().size(), 1U);
    EXPECT_GT(Seq(Answers()[0]), Seq(Requests("LINK")[0]));
    EXPECT_FALSE(fs::exists(xfToPath(local)));
    EXPECT_TRUE(fs::exists(file)) << "the user's file stays";
}

TEST_F(AttachmentDocumentsTest, ANewDocumentIsStoredOnlyUnderANameTheHostSaysIsFree) {
    const fs::path file = scratch.path() / "nota.pdf";
    std::ofstream(file) << "%PDF-1.4 nota";
    const struct {
        const char* title;
        unsigned message;
    } cases[] = {
        {"Esistente", xfRlkm02Dialog::kMsgNameTaken}, // the host has a document of that name
        {"Guasto", xfRlkm02Dialog::kMsgSaveFailed},   // the look failed: that says nothing of the name
    };
    for (const auto& c : cases) {
        // Both cases report to the fixture's recorder, so the second is compared with the count
        // before it.
        const std::size_t before = boxes.Shown().size();
        auto dialog = DialogOf("aggiunta.xml");
        ChooseClass(*dialog, 0);
        QTest::keyClicks(Edit(*dialog, xfRlkm02Dialog::kTitleEdit), QString::fromUtf8(c.title));
        // Dropped: the first local file of the drop.
        std::unique_ptr<QMimeData> dropped(Files({file, scratch.path() / "other.pdf"}));
        // Qt offers a drop only to a widget that accepted the drag on entering. Both events are
        // sent by hand here, so the acceptance has to be checked separately.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &drop);
        EXPECT_EQ(dialog->GetFileToArchive(), xfFromPath(file));
        const std::wstring local = dialog->GetLocalCopyPath();
        ASSERT_TRUE(fs::exists(xfToPath(local))) << c.title;
        dialog->ArchiveDocument();
        ASSERT_EQ(boxes.Shown().size(), before + 1) << c.title;
        EXPECT_EQ(boxes.ShownIds().back(), c.message) << c.title;
        EXPECT_TRUE(Uploads().empty()) << c.title;
        EXPECT_TRUE(Requests("LINK").empty()) << c.title;
        EXPECT_TRUE(Answers().empty()) << c.title;
        // A stored document loses its local copy. A refused one has to keep it, since nothing has
        // reached the host.
        EXPECT_TRUE(fs::exists(xfToPath(local))) << "the local copy is kept: " << c.title;
    }
}

// "Nuovo": the model the user takes (the template list when the class offers more than one), fetched into
// the objects cache under the new document's name and opened in the object program; a list left without a
// choice changes nothing, a model the host does not give is told.
TEST_F(AttachmentDocumentsTest, ANewDocumentStartsFromTheModelTheUserTakes) {
    CompanionPrograms::Install({"jxeoleob.exe"});
    const fs::path attached = scratch.path() / "allegato.pdf";
    kvtest::WriteFile(attached, "%PDF-1.4 allegato");
    const struct Case {
        const char* name;
        const char* answer;
        int listShows;    // entries of the template list; 0: no list comes
        const char* pick; // the entry double-clicked; nullptr: the list is left with Escape
        const char* templateCode;
        std::vector<std::string> fetched;
        std::vector<unsigned> boxes;
        const wchar_t* documentPath; // nullptr: none made
    } cases[] = {
        {"own model and two templates, none taken", "aggiunta.xml", 3, nullptr, "", {}, {}, nullptr},
        {"a template whose model is not there",
         "aggiunta.xml",
         3,
         "t2.dot",
         "T2",
         {"/DOC/MOD/t2.dot"},
         {xfRlkm02Dialog::kMsgModelUnavailable},
         L"/DOC/FATT/Rev/FatturaN12-Id(20071231.1015)-Rev(1.00).DOC"},
        {"the one template, taken without asking",
         "unico.xml",
         0,
         nullptr,
         "U1",
         {"/DOC/MOD/contratto.xlt"},
         {},
         L"/DOC/CONTR/Rev/FatturaN12-Id(20071231.1015)-Rev(1.00).XLS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfScriptedMessageBox caseBoxes;
        xfScopedMessageBox scoped(caseBoxes);
        const std::size_t startsBefore = companions.launcher.started.size();
        const std::vector<std::string> fetchedBefore = ModelsFetched();
        auto dialog = DialogOf(c.answer);
        ChooseClass(*dialog, 0);
        ASSERT_TRUE(Button(*dialog, xfRlkm02Dialog::kNewButton)->isEnabled());
        QTest::keyClicks(Edit(*dialog, xfRlkm02Dialog::kTitleEdit), QStringLiteral("fattura n° 12"));
        if (c.documentPath == nullptr) {
            // A file attached already stays attached when no model is taken.
            QApplication::clipboard()->setMimeData(Files({attached}));
            Button(*dialog, xfRlkm02Dialog::kPasteButton)->click();
            ASSERT_EQ(dialog->GetFileToArchive(), xfFromPath(attached));
        }
        // Stays 0 when no list comes, so one comparison covers both the number of entries and the
        // case in which the list must not appear.
        int listed = 0;
        kvtest::WhenModal<xfHlpTmplLst>(
            [&](xfHlpTmplLst& list) {
                listed = list.GetList()->count();
                if (c.pick == nullptr) {
                    QTest::keyClick(list.GetList(), Qt::Key_Escape);
                    return;
                }
                DoubleClickTemplate(list, QString::fromLatin1(c.pick));
            },
            std::chrono::seconds(10), c.listShows > 0);
        const auto before = clock.now();
        const std::wstring pathBefore = dialog->GetDocumentPath();
        const std::wstring localBefore = dialog->GetLocalCopyPath();
        Button(*dialog, xfRlkm02Dialog::kNewButton)->click();
        // Takes away a step still waiting for a list that never came, so that it cannot act on a
        // dialog of a later case.
        kvtest::CancelModalSteps();
        EXPECT_EQ(listed, c.listShows);
        std::vector<std::string> fetched = ModelsFetched();
        // Drops the fetches of earlier cases and leaves those of this click.
        fetched.erase(fetched.begin(), fetched.begin() + static_cast<long>(fetchedBefore.size()));
        EXPECT_EQ(fetched, c.fetched);
        EXPECT_EQ(caseBoxes.ShownIds(), c.boxes);
        // The second case expects T2 although its model could not be fetched: the code of the
        // template taken is recorded whether or not the model arrives.
        EXPECT_EQ(xfToUtf8(dialog->GetModel().FindFormatField(L"KVT2", L"DEXCLSMO")->GetValue()),
                  c.templateCode);
        if (c.documentPath == nullptr) {
            EXPECT_EQ(dialog->GetDocumentPath(), pathBefore);
            EXPECT_EQ(dialog->GetLocalCopyPath(), localBefore);
            EXPECT_EQ(dialog->GetFileToArchive(), xfFromPath(attached));
            EXPECT_EQ(kvtest::ReadFile(xfToPath(localBefore)), "%PDF-1.4 allegato");
            EXPECT_EQ(companions.launcher.started.size(), startsBefore);
            continue;
        }
        // The extension follows the template and turns from a model's into a document's: t2.dot
        // gives DOC and contratto.xlt gives XLS. The path is made even when the model does not
        // come.
        EXPECT_EQ(dialog->GetDocumentPath(), c.documentPath);
        EXPECT_TRUE(Button(*dialog, xfRlkm02Dialog::kEditButton)->isEnabled());
        const std::wstring local = dialog->GetLocalCopyPath();
        if (!c.boxes.empty()) {
            // The document has its name, but no file may stand under it, not even an empty one,
            // when the host gave no model.
            EXPECT_FALSE(fs::exists(xfToPath(local)));
            EXPECT_EQ(companions.launcher.started.size(), startsBefore) << "nothing to open";
            continue;
        }
        EXPECT_TRUE(xfIsWithinFolder(env->GetObjectsCacheDirectory(), local)) << xfToUtf8(local);
        EXPECT_EQ(kvtest::ReadFile(xfToPath(local)), "MODELLO fattura\n");
        const auto opened = companions.launcher.Of(L"jxeoleob.exe");
        // The count is for the whole loop: the earlier cases had nothing to open, so this is the
        // program's first start.
        ASSERT_EQ(opened.size(), 1U);
        EXPECT_EQ(opened[0].at(1), L"/O" + local);
        EXPECT_EQ(opened[0].back(), L"/R");
        // These seconds pass on the manual clock, so the test does not really wait for them.
        EXPECT_EQ(clock.now() - before, std::chrono::seconds(5))
            << "the object program is given five seconds";
    }
}

// The merge of the data sources: the active-documents program with the letters of each source, waited for
// every half second of the program's clock, a minute at most; without it the user is told.
TEST_F(AttachmentDocumentsTest, TheDataSourcesAreMergedByTheActiveDocumentsProgram) {
    // The waited time is looks times half a second: three looks give 1500 milliseconds. A program
    // that never ends is given up after 120 looks, which is 60 seconds. Without the program there
    // is no look and no time passes.
    const struct Case {
        const char* name;
        bool installed;
        int runningLooks;
        std::chrono::milliseconds waited;
    } cases[] = {
        {"ends after three looks", true, 3, std::chrono::milliseconds(1500)},
        {"never ends", true, -1, std::chrono::milliseconds(120 * 500)},
        {"not installed", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfScriptedMessageBox caseBoxes;
        xfScopedMessageBox scoped(caseBoxes);
        const fs::path program = xfToPath(env->GetComponentDirectory()) / "jxactdc.exe";
        std::error_code ec;
        // An earlier case may have left the program installed, so each case starts without it; the
        // error code keeps a failed removal from throwing.
        fs::remove(program, ec);
        if (c.installed) {
            CompanionPrograms::Install({"jxactdc.exe"});
        }
        // Has to be set before the refresh, because the number of looks is read when the program
        // starts.
        companions.launcher.running[L"jxactdc.exe"] = c.runningLooks;
        const std::size_t before = companions.launcher.Of(L"jxactdc.exe").size();
        auto dialog = DialogOf("aggiunta.xml");
        ChooseClass(*dialog, 0);
        QTest::keyClicks(Edit(*dialog, xfRlkm02Dialog::kTitleEdit), QStringLiteral("fattura n° 12"));
        const auto start = clock.now();
        dialog->RefreshDataSources();
        EXPECT_EQ(clock.now() - start, c.waited);
        const auto merges = companions.launcher.Of(L"jxactdc.exe");
        if (!c.installed) {
            EXPECT_EQ(merges.size(), before);
            EXPECT_EQ(caseBoxes.ShownIds(), std::vector<unsigned>{xfRlkm02Dialog::kMsgMergeMissing});
            continue;
        }
        ASSERT_EQ(merges.size(), before + 1);
        EXPECT_TRUE(caseBoxes.ShownIds().empty());
        const auto& sources = dialog->GetDataSources();
        ASSERT_EQ(sources.GetSize(), 3U);
        // X with its data document and file, Y without a file, Z without a document and with a file that
        // never arrived: no third switch.
        std::wstring local;
        xfObjectURL(dialog->GetDocumentPath(), L"KVATT")
            .FormatLocalCachePath(dialog->GetDocumentPath(), local);
        // The letters go by the source's place: B, C and D for the first, E and F for the second,
        // H for the third. A document or file that a source does not have leaves its switch out
        // altogether, so later arguments move forward.
        EXPECT_EQ(merges.back(),
                  (std::vector<std::wstring>{xfFromPath(program), L"/A" + local, L"/BX",
                                             L"/C" + sources.GetAt(0)->m_dataDocument,
                                             L"/D" + sources.GetAt(0)->m_dataFile, L"/EY",
                                             L"/F" + sources.GetAt(1)->m_dataDocument, L"/HZ", L"/I"}));
        EXPECT_FALSE(sources.GetAt(0)->m_dataFile.empty());
    }
}

// Viewing, saving a copy and mailing work on the local copy: the desktop opens it, a copy goes where the
// user says (an existing file only with the user's word, any other failure told as it is), the mail agent
// gets it through its order file, and the desktop's mail program when the agent is not there.
TEST_F(AttachmentDocumentsTest, TheLocalCopyIsViewedSavedAndMailed) {
    const fs::path file = scratch.path() / "scansione.pdf";
    kvtest::WriteFile(file, "%PDF-1.4 fattura");
    auto dialog = InvoiceWithFile(file);
    const std::wstring local = dialog->GetLocalCopyPath();
    ASSERT_TRUE(xfIsWithinFolder(env->GetObjectsCacheDirectory(), local));

    // A new attachment has nothing to view yet; a revision views the copy fetched for it.
    EXPECT_FALSE(Button(*dialog, xfRlkm02Dialog::kViewButton)->isEnabled());
    {
        auto revision = DialogOf("revisione.xml");
        Button(*revision, xfRlkm02Dialog::kViewButton)->click();
        // The copy opened is the one already renamed to 1.01, as the next line shows, and viewing
        // leaves it in place.
        EXPECT_EQ(companions.desktop.files, std::vector<std::wstring>{revision->GetLocalCopyPath()});
        EXPECT_NE(revision->GetLocalCopyPath().find(L"-Rev(1.01).PDF"), std::wstring::npos);
        EXPECT_TRUE(fs::exists(xfToPath(revision->GetLocalCopyPath())));
    }

    const fs::path target = scratch.path() / "copie" / "fattura.pdf";
    fs::create_directories(target.parent_path());
    QString asked;
    fs::path chosen = target;
    // Captures by reference, so one chooser serves all cases: each sets the path to be answered
    // and reads back the name that was suggested.
    xfRlkm02Dialog::SetSaveChooser([&](QWidget*, const QString& suggested) {
        asked = suggested;
        return QString::fromStdString(chosen.string());
    });
    // The scripted answers are used only by the two cases in which the target exists. The failed
    // save expects id 0 with the error icon, a box without a numbered message, and no file left
    // behind.
    const struct Case {
        const char* name;
        bool exists;
        std::initializer_list<int> answers;
        fs::path target;
        std::vector<unsigned> boxes;
        const char* content;
    } cases[] = {
        {"a new file", false, {}, target, {}, "%PDF-1.4 fattura"},
        {"an existing file kept", true, {IDCANCEL}, target, {57383}, "vecchio"},
        {"an existing file replaced", true, {IDOK}, target, {57383}, "%PDF-1.4 fattura"},
        {"a folder that is not there", false, {}, scratch.path() / "manca" / "f.pdf", {0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfScriptedMessageBox caseBoxes;
        xfScopedMessageBox scoped(caseBoxes);
        caseBoxes.Script(c.answers);
        // Every case but the last writes to the same target, so it is cleared before the case sets
        // up what should be there.
        fs::remove(c.target);
        if (c.exists) {
            kvtest::WriteFile(c.target, "vecchio");
        }
        chosen = c.target;
        Button(*dialog, xfRlkm02Dialog::kSaveAsButton)->click();
        // Only the file name of the local copy is suggested, without its cache folder.
        EXPECT_EQ(asked.toStdWString(), xfFromPath(xfToPath(local).filename()));
        EXPECT_EQ(caseBoxes.ShownIds(), c.boxes);
        if (c.content != nullptr) {
            EXPECT_EQ(kvtest::ReadFile(c.target), c.content);
        } else {
            EXPECT_FALSE(fs::exists(c.target));
            ASSERT_EQ(caseBoxes.Shown().size(), 1U);
            EXPECT_EQ(caseBoxes.Shown()[0].icon, xfMsgIcon::Error);
        }
    }

    // Mailing: the agent's order file names the local copy; without the agent, the desktop's mail program.
    CompanionPrograms::Install({"JxMailAgnt.exe"});
    Button(*dialog, xfRlkm02Dialog::kSendToButton)->click();
    const auto mailed = companions.launcher.Of(L"JxMailAgnt.exe");
    ASSERT_EQ(mailed.size(), 1U);
    ASSERT_GE(mailed[0].size(), 3U);
    // The agent is not given the document itself: its second argument is /F followed by the order
    // file's path, and that file holds the local copy's path as UTF-8.
    EXPECT_EQ(mailed[0][2].substr(0, 2), L"/F");
    EXPECT_EQ(kvtest::ReadFile(xfToPath(mailed[0][2].substr(2))), xfToUtf8(local));
    // With the agent's file gone, the second press goes to the mail program, so its presence is
    // looked up at each press and not remembered.
    fs::remove(xfToPath(env->GetComponentDirectory()) / "JxMailAgnt.exe");
    Button(*dialog, xfRlkm02Dialog::kSendToButton)->click();
    EXPECT_EQ(companions.launcher.started.back(),
              (std::vector<std::wstring>{L"xdg-email", L"--attach", local}));

    // Nothing to save or mail without a local copy.
    xfScriptedMessageBox emptyBoxes;
    xfScopedMessageBox scoped(emptyBoxes);
    // A new attachment without a file: both buttons can still be pressed and answer with a message
    // each.
    auto bare = DialogOf("aggiunta.xml");
    Button(*bare, xfRlkm02Dialog::kSaveAsButton)->click();
    Button(*bare, xfRlkm02Dialog::kSendToButton)->click();
    EXPECT_EQ(emptyBoxes.ShownIds(), (std::vector<unsigned>{xfRlkm02Dialog::kMsgNothingSelected,
                                                            xfRlkm02Dialog::kMsgNothingSelected}));
    ASSERT_EQ(emptyBoxes.Shown().size(), 2U);
    EXPECT_EQ(emptyBoxes.Shown()[1].icon, xfMsgIcon::Information);
}

// Editing: a word-processor document goes through the converter (its flags removed after), then opens in
// the object program; while that runs the document is neither opened again nor stored, and the dialog is
// not left.
TEST_F(AttachmentDocumentsTest, WhileTheDocumentIsEditedItIsNotStoredOpenedAgainOrLeft) {
    CompanionPrograms::Install({"jxactdc.exe", "jxeoleob.exe", "PAGYN.EXE"});
    // The object program runs until End() is called, which is what keeps the document open through
    // the middle of this test.
    companions.launcher.running[L"jxeoleob.exe"] = -1;
    companions.launcher.running[L"PAGYN.EXE"] = 2;
    // The converter leaves its flags beside the document.
    companions.launcher.effects[L"PAGYN.EXE"] = [](const std::vector<std::wstring>& argv) {
        // The first three arguments carry the document, the ready flag and the error flag behind a
        // switch of two characters, which substr(2) takes off. The flags are bare names, so they
        // are placed in the document's folder.
        const fs::path folder = xfToPath(argv.at(1).substr(2)).parent_path();
        kvtest::WriteFile(folder / xfToPath(argv.at(2).substr(2)), "pronto");
        kvtest::WriteFile(folder / xfToPath(argv.at(3).substr(2)), "errore");
    };
    const fs::path file = scratch.path() / "lettera.doc";
    kvtest::WriteFile(file, "lettera");
    auto dialog = InvoiceWithFile(file);
    const auto before = clock.now();
    Button(*dialog, xfRlkm02Dialog::kEditButton)->click();
    const std::wstring local = dialog->GetLocalCopyPath();
    // The order matters: the data sources are merged first, the document is converted next, and
    // only then opened for the user.
    ASSERT_EQ(companions.launcher.Names(),
              (std::vector<std::wstring>{L"jxactdc.exe", L"PAGYN.EXE", L"jxeoleob.exe"}));
    const auto converted = companions.launcher.started[1];
    ASSERT_EQ(converted.size(), 5U);
    EXPECT_EQ(converted[1], L"/F" + local);
    EXPECT_TRUE(converted[2].starts_with(L"/R@HL") && converted[2].ends_with(L"rdy"))
        << xfToUtf8(converted[2]);
    // The error flag has the ready flag's name with another ending. Taking five characters off the
    // length removes the two of the switch in front and the three of "rdy" at the end.
    EXPECT_EQ(converted[3], L"/E" + converted[2].substr(2, converted[2].size() - 5) + L"err");
    EXPECT_EQ(converted[4], L"/C0");
    // The converter's two looks take 1000 milliseconds and the object program is given 5000. The
    // merge program has no entry in the table of looks, so it has ended at the first look and adds
    // no time.
    EXPECT_EQ(clock.now() - before, std::chrono::milliseconds(2 * 500 + 5000));
    EXPECT_EQ(companions.launcher.started[2].at(1), L"/O" + local);
    EXPECT_TRUE(fs::exists(xfToPath(converted[1].substr(2))));
    EXPECT_FALSE(fs::exists(xfToPath(local).parent_path() / xfToPath(converted[2].substr(2))));
    EXPECT_FALSE(fs::exists(xfToPath(local).parent_path() / xfToPath(converted[3].substr(2))));

    // The user's edits in the open copy.
    kvtest::WriteFile(xfToPath(local), "lettera modificata");
    Button(*dialog, xfRlkm02Dialog::kEditButton)->click();
    EXPECT_EQ(companions.launcher.started.size(), 3U) << "neither merged nor opened twice";
    EXPECT_EQ(kvtest::ReadFile(xfToPath(local)), "lettera modificata");
    dialog->ArchiveDocument();
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{xfRlkm02Dialog::kMsgCloseDocumentFirst});
    int asked = 0;
    kvtest::WhenModal<xfRlkm02ConfirmDialog>(
        [&](xfRlkm02ConfirmDialog& confirm) {
            ++asked;
            confirm.done(QDialog::Rejected);
        },
        std::chrono::milliseconds(500), false);
    // The key has to be refused before the question is asked. The step above would close a
    // question that did come, so a failure ends the test instead of holding it up.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    kvtest::CancelModalSteps();
    EXPECT_EQ(asked, 0) << "no exit question while the document is open";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(Uploads().empty());
    EXPECT_TRUE(Answers().empty());

    // Closed in the object program: opened again, the edits kept; closed again: stored.
    companions.launcher.End(L"jxeoleob.exe");
    Button(*dialog, xfRlkm02Dialog::kEditButton)->click();
    EXPECT_EQ(companions.launcher.Of(L"jxeoleob.exe").size(), 2U);
    EXPECT_EQ(kvtest::ReadFile(xfToPath(local)), "lettera modificata")
        << "the attached file is not copied again";
    companions.launcher.End(L"jxeoleob.exe");
    dialog->ArchiveDocument();
    ASSERT_EQ(Uploads().size(), 1U);
    EXPECT_EQ(Uploads()[0]["upload_name"].text, "/DOC/FATT/Rev/FatturaN12-Id(20071231.1015)-Rev(1.00).DOC");
    EXPECT_EQ(Answers().size(), 1U);
}

// The attachment documents from the demo's entry screen: F7 a new attachment without a class yet, F6 a new
// revision of an invoice; the dialog is the one the session window's controller opens.
class AttachmentDocumentsFromTheEntryScreen : public AttachmentsFromTheEntryScreen {
protected:
    [[nodiscard]] std::string Scenario() const override { return kDocumentsScenario; }
    void SetUp() override {
        AttachmentsFromTheEntryScreen::SetUp();
        // The screen is already open at this point, but no document is named until a key opens the
        // dialog, so the time is still set early enough for the names.
        clock.SetTime(kvtest::LocalTime(2007, 12, 31, 10, 15));
        env->SetDesktop(&companions.desktop);
    }
    void TearDown() override {
        env->SetDesktop(nullptr);
        AttachmentsFromTheEntryScreen::TearDown();
    }
    // The first request of the action naming the object (IFSOBJNAME); nullptr when there is none.
    [[nodiscard]] std::optional<kvtest::Json> Naming(const std::string& action,
                                                     const std::string& object) const {
        // Both the name and the action have to match; the caller tests the result before using it,
        // and gets the earliest request when there are several.
        for (const kvtest::Json& entry : Requests(action)) {
            if (entry["query"]["IFSOBJNAME"].text == object) {
                return entry;
            }
        }
        return std::nullopt;
    }
    CompanionPrograms companions;
};

TEST_F(AttachmentDocumentsFromTheEntryScreen, F7MakesANewInvoiceFromItsModelAndStoresItBesideItsLink) {
    CompanionPrograms::Install({"jxactdc.exe", "PAGYN.EXE", "jxeoleob.exe"});
    companions.launcher.running[L"jxeoleob.exe"] = -1;
    std::wstring local;
    OnDialog([&](xfRlkm02Dialog& dialog) {
        EXPECT_EQ(dialog.GetMode(), xfRlkm02Dialog::kModeAdd);
        EXPECT_FALSE(Button(dialog, xfRlkm02Dialog::kNewButton)->isEnabled()) << "no class chosen yet";
        ChooseClass(dialog, 0);
        QTest::keyClicks(Edit(dialog, xfRlkm02Dialog::kTitleEdit), QStringLiteral("fattura n° 12"));
        // The steps are nested: this one is registered while the dialog's own step runs, because
        // the click below opens the template list modally.
        kvtest::WhenModal<xfHlpTmplLst>(
            [](xfHlpTmplLst& list) { DoubleClickTemplate(list, QStringLiteral("fattura.dot")); });
        QTest::mouseClick(Button(dialog, xfRlkm02Dialog::kNewButton), Qt::LeftButton);
        local = dialog.GetLocalCopyPath();
        // The content has to be read here, since storing the document removes the copy before
        // Press() returns.
        EXPECT_EQ(kvtest::ReadFile(xfToPath(local)), "MODELLO fattura\n");
        // The user closes the document in the object program, then stores it.
        companions.launcher.End(L"jxeoleob.exe");
        AnswerExit(xfRlkm02ConfirmDialog::kSaveId);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    Press(Qt::Key_F7);
    ASSERT_EQ(shown, 1);

    // The classes, from the classes program's answer file.
    const std::string classes = "/kestrav400/temp/A1B2C3D4E5F6G7H8I9.xml";
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 3U);
    EXPECT_EQ(commands[0], kClassesProgram);
    ASSERT_TRUE(Naming("GETIFSOBJ", classes));
    EXPECT_EQ(Asked("RMIFSOBJ", "IFSOBJNAME"), std::vector<std::string>{classes});
    // The invoices chosen: their templates and revision folder; "Nuovo": the model, the data sources
    // prepared by the host (fifteen values) and fetched, then merged and opened.
    EXPECT_EQ(
        Queries(),
        (std::vector<std::string>{
            "SELECT XCLSMO, XM1LNK, XLICD1, XLICD2, XLICD3, XLICD4, XLICD5, XLICD6, XLICD7, XLICD8 FROM "
            "LINLA WHERE XCLSDO = 'FT'",
            "SELECT XLICDF, XTIPBD, XPAMBD, XSUNBD FROM LINDA WHERE XLICDF = 'X'"}));
    const auto checked = Asked("CHKIFSPATH", "IFSPATH");
    EXPECT_NE(std::find(checked.begin(), checked.end(), "/DOC/FATT/Rev"), checked.end());
    const auto model = Naming("GETIFSOBJ", "/DOC/MOD/fattura.dot");
    ASSERT_TRUE(model);
    EXPECT_EQ((*model)["query"]["DELOBJ"].text, "NO");
    // The job key and the class code are followed by thirteen empty values, one more than when the
    // data sources are refreshed without a template.
    std::string prepare = "CALL PGM(RLKR11) PARM('A1B2C3D4E5F6G7H8I9' 'FT'";
    for (int i = 0; i < 13; ++i) {
        prepare += " ''";
    }
    EXPECT_EQ(commands[1], prepare + ")");
    for (const char* data :
         {"/kestrav400/temp/A1B2C3D4E5F6G7H8I9X.xml", "/kestrav400/temp/A1B2C3D4E5F6G7H8I9Y.xml"}) {
        const auto fetched = Naming("GETIFSOBJ", data);
        ASSERT_TRUE(fetched) << data;
        EXPECT_EQ((*fetched)["query"]["DELOBJ"].text, "YES") << data;
    }
    EXPECT_EQ(companions.launcher.Names(),
              (std::vector<std::wstring>{L"jxactdc.exe", L"PAGYN.EXE", L"jxeoleob.exe"}));
    const auto merge = companions.launcher.Of(L"jxactdc.exe").at(0);
    ASSERT_EQ(merge.size(), 9U);
    EXPECT_EQ(merge[1], L"/A" + local);
    // Places 2, 5, 7 and 8 hold the sources' names and the closing switch; the places between them
    // hold paths, which vary with the cache folder.
    EXPECT_EQ((std::vector<std::wstring>{merge[2], merge[5], merge[7], merge[8]}),
              (std::vector<std::wstring>{L"/BX", L"/EY", L"/HZ", L"/I"}));
    EXPECT_EQ(companions.launcher.Of(L"PAGYN.EXE").at(0).at(1), L"/F" + local);
    EXPECT_EQ(companions.launcher.Of(L"jxeoleob.exe").at(0).at(1), L"/O" + local);

    // "Salva": the new name is free (the host's ENOENT), the document stored, linked and answered.
    const std::string path = "/DOC/FATT/Rev/FatturaN12-Id(20071231.1015)-Rev(1.00).DOC";
    const auto look = Naming("GETIFSOBJ", path);
    ASSERT_TRUE(look);
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1U);
    EXPECT_EQ(uploads[0]["upload_name"].text, path);
    EXPECT_EQ(Asked("LINK", "PHYSFILE"), std::vector<std::string>{path});
    EXPECT_EQ(Asked("LINK", "LINKFILE"),
              std::vector<std::string>{"/DOC/FATT/FatturaN12-Id(20071231.1015).DOC"});
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(Head(answers[0], "KVIND24"), "100000000000000000000000");
    EXPECT_NE(answers[0]["body"].text.find(path), std::string::npos) << "DEXPALNK names the new document";
    EXPECT_EQ(commands[2], "CALL PGM(RLKR91) PARM('" + path + "')");
    // The whole order of a save: look whether the name is free, upload, link, answer, then RLKR91.
    // Each step relies on the one before it: a link needs its stored file, and the host is told of
    // the document only once both are in place.
    EXPECT_LT(Seq(*look), Seq(uploads[0]));
    EXPECT_LT(Seq(uploads[0]), Seq(Requests("LINK")[0]));
    EXPECT_LT(Seq(Requests("LINK")[0]), Seq(answers[0]));
    EXPECT_LT(Seq(answers[0]), Seq(Requests("EXECSCMD")[2]));
    EXPECT_FALSE(fs::exists(xfToPath(local))) << "the stored copy is gone";
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Screen(), L"KVENTRY");
}

TEST_F(AttachmentDocumentsFromTheEntryScreen, F6StoresTheNextRevisionAndMovesTheLinkToIt) {
    OnDialog([&](xfRlkm02Dialog& dialog) {
        EXPECT_EQ(dialog.GetMode(), xfRlkm02Dialog::kModeRevision);
        EXPECT_EQ(Edit(dialog, xfRlkm02Dialog::kRevisionEdit)->text(), QStringLiteral("1.01"));
        AnswerExit(xfRlkm02ConfirmDialog::kSaveId);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    Press(Qt::Key_F6);
    ASSERT_EQ(shown, 1);
    const auto commands = Commands();
    // Only the first two commands matter here, so more may follow the answer without failing the
    // test.
    ASSERT_GE(commands.size(), 2U);
    EXPECT_EQ(commands[1], "CALL PGM(KVRLKR92) PARM('/kestrav400/temp/R1B2C3D4E5F6G7H8I9.xml' "
                           "'/DOC/FATT/Rev/FatturaN11-Id(20071130.0900)-Rev(1.00).PDF')");
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1U);
    EXPECT_EQ(uploads[0]["upload_name"].text, "/DOC/FATT/Rev/FatturaN11-Id(20071130.0900)-Rev(1.01).PDF");
    const std::string link = "/DOC/FATT/FatturaN11-Id(20071130.0900).PDF";
    EXPECT_EQ(Asked("UNLINK", "FILENAME"), std::vector<std::string>{link});
    EXPECT_EQ(Asked("LINK", "LINKFILE"), std::vector<std::string>{link});
    EXPECT_EQ(Asked("LINK", "PHYSFILE"),
              std::vector<std::string>{"/DOC/FATT/Rev/FatturaN11-Id(20071130.0900)-Rev(1.01).PDF"});
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(Head(answers[0], "KVIND24"), "100000000000000000000000");
    // The old link is removed only after the new revision has been stored, and the answer waits
    // for the new link. If the upload came to nothing, the link would still lead to 1.00.
    EXPECT_LT(Seq(uploads[0]), Seq(Requests("UNLINK")[0]));
    EXPECT_LT(Seq(Requests("UNLINK")[0]), Seq(Requests("LINK")[0]));
    EXPECT_LT(Seq(Requests("LINK")[0]), Seq(answers[0]));
    EXPECT_EQ(Screen(), L"KVENTRY");
}

} // namespace
