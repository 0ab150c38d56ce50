// The customisation keys dialog: its modes, the keys it asks for and the host programs it starts.
#include "../env/kvUIEnvironmentFixture.h"
#include "../model/kvFormatTree.h"
#include "../services/kvModalSteps.h"
#include "xfFormatModel.h"
#include "xfMessageBox.h"
#include "xfVideoCustomizationDlg.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the customisation dialog as a user would and checks what it shows, which errors it raises
// and which host command it submits. The fixture loads a display file description into a format
// model and makes a recording job the active one, so commands are collected as text and nothing is
// run. Open fills and shows a dialog, Tick and PressOk operate it, and the tests then read the
// job's commands and the scripted message boxes. The job and the model must be in place before a
// dialog opens. Only the last test goes through the modal entry point.
class RecordingJob final : public xfActiveJob {
public:
    // Keeps the full text in order of submission, so the tests can compare quoting and padding
    // character by character.
    void SubmitStartCommand(const std::wstring& command) override { commands.push_back(command); }
    std::wstring GetDisplayFileName() const override { return L"CUSTDSPF"; }
    std::wstring GetDisplayFileLibrary() const override { return L"KVDEMO"; }
    std::wstring GetFunctionKeyText() const override { return {}; }
    xfBaseModel* GetSubfileMessageTarget() override { return nullptr; }
    std::vector<std::wstring> commands;
};

using Dlg = xfVideoCustomizationDlg;

class VideoCustomizationTest : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        env->SetActiveJob(&job);
        // The demo's display file: the entry screen, the list's subfile record and its control record.
        xmlNodePtr description = kvtest::DisplayFileFixture::DisplayFileOf(screen.Root());
        // A fatal failure in SetUp also keeps the test body from running, so no test works on an
        // empty model.
        ASSERT_NE(description, nullptr);
        master.ReadDescription(description);
        kvtest::ReadComponents(description, master, true);
        // Assigned through the returned reference. The order matters: the dialog lists the formats
        // in this order, without the KV prefix.
        master.GetActiveFormats() = {L"KVENTRY", L"KVLIST", L"KVLISTCTL"};
    }
    void TearDown() override {
        // The environment holds a plain pointer to a member of this fixture, so it is cleared
        // before the base class tears down and the job is destroyed.
        env->SetActiveJob(nullptr);
        UIEnvironmentTest::TearDown();
    }

    // A dialog of the mode, filled as its opener fills it, shown.
    std::unique_ptr<Dlg> Open(int mode, const std::wstring& language = L"ITA") {
        // show() returns at once, unlike a modal run, so a test can operate the dialog directly.
        // The values given here are the ones a ticked key sends when the test types nothing over
        // them.
        auto dialog = std::make_unique<Dlg>();
        dialog->SetMode(mode);
        dialog->SetFormat(&master);
        dialog->SetActiveFormats(master.GetActiveFormats());
        dialog->SetLanguageId(language);
        dialog->SetCompanyId(L"001");
        dialog->SetGroupId(L"GRP1");
        dialog->SetUser(L"DEMO");
        dialog->SetDisplayFileLibrary(L"KVDEMO");
        dialog->SetDisplayFileName(L"CUSTDSPF");
        dialog->show();
        return dialog;
    }
    // T has to be the control's own class or a base of it, otherwise qobject_cast gives null.
    template <class T> static T* Item(Dlg& dialog, int id) {
        return qobject_cast<T*>(dialog.GetDlgItem(id));
    }
    static QStringList Formats(Dlg& dialog) {
        QStringList names;
        auto* combo = Item<QComboBox>(dialog, Dlg::kIdFormat);
        for (int i = 0; i < combo->count(); ++i) {
            names << combo->itemText(i);
        }
        return names;
    }
    // What a user does: ticks a key and types its value over the one shown.
    static void Tick(Dlg& dialog, int checkId, int editId = 0, const QString& text = {}) {
        // The click toggles the box, so Tick counts on it being unticked, as it is when the dialog
        // opens.
        QTest::mouseClick(Item<QCheckBox>(dialog, checkId), Qt::LeftButton);
        // With editId left at 0 the value from Open stays: ticking just the group sends GRP1.
        if (editId != 0) {
            auto* edit = Item<QLineEdit>(dialog, editId);
            edit->selectAll();
            // The old value is deleted first because typing an empty text sends no keys; this is
            // how a ticked but empty key is made.
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
        }
    }
    static void PressOk(Dlg& dialog) {
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk)), Qt::LeftButton);
    }

    // Declared before master, so the XML tree is destroyed after the model that was read from it.
    kvtest::DisplayFileFixture screen{"../tools/testhost/scenarios/default/CUSTDSPF.xml"};
    xfFormatModel master;
    RecordingJob job;
    xfScriptedMessageBox boxes;
    // Must follow boxes, which it refers to, so that it is also destroyed first.
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(VideoCustomizationTest, EachModeHasItsCaptionItsDisabledControlsAndItsFormats) {
    const QStringList all = {QStringLiteral("ENTRY"), QStringLiteral("LIST"), QStringLiteral("LISTCTL")};
    // Mode 1 offers only the language and the record format as keys. Mode 4 offers the language,
    // company, group and user, but no record format. Modes 2 and 3 offer all of them.
    struct Case {
        int mode;
        QString caption;
        bool keysEnabled;   // company, group and user with their check boxes
        bool formatEnabled; // the record format's check box and combo box
        QStringList formats;
        const char* shot;
    } cases[] = {
        {1, QStringLiteral("Manutenzione Lingua Files Video"), false, true, all, "videoCustomization1.png"},
        {2, QStringLiteral("Manutenzione Profili Oggetti"), true, true, all, nullptr},
        // The tab pages are never on a subfile record.
        {3, QStringLiteral("Manutenzione TABs"), true, true, {QStringLiteral("ENTRY"), QStringLiteral("LISTCTL")},
         nullptr},
        {4, QStringLiteral("Salvataggio Defaults"), true, false, all, "videoCustomization4.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto dialog = Open(c.mode);
        EXPECT_EQ(dialog->windowTitle(), c.caption);
        for (int id : {Dlg::kIdUseCompany, Dlg::kIdCompany, Dlg::kIdUseGroup, Dlg::kIdGroup, Dlg::kIdUseUser,
                       Dlg::kIdUser}) {
            // The streamed id tells which control failed, since the loop checks several on one
            // line.
            EXPECT_EQ(dialog->GetDlgItem(id)->isEnabled(), c.keysEnabled) << id;
        }
        for (int id : {Dlg::kIdUseLanguage, Dlg::kIdLanguage}) {
            EXPECT_TRUE(dialog->GetDlgItem(id)->isEnabled()) << id;
        }
        for (int id : {Dlg::kIdUseFormat, Dlg::kIdFormat}) {
            EXPECT_EQ(dialog->GetDlgItem(id)->isEnabled(), c.formatEnabled) << id;
        }
        EXPECT_EQ(Formats(*dialog), c.formats);
        // The first format is preselected, so ticking the format key without choosing one sends
        // ENTRY.
        EXPECT_EQ(Item<QComboBox>(*dialog, Dlg::kIdFormat)->currentIndex(), 0);
        EXPECT_EQ(Item<QCheckBox>(*dialog, Dlg::kIdUseLanguage)->text(), QStringLiteral("Lingua"));
        EXPECT_EQ(Item<QCheckBox>(*dialog, Dlg::kIdUseFormat)->text(), QStringLiteral("Formato"));
        EXPECT_EQ(qobject_cast<QPushButton*>(dialog->GetDlgItem(xfBaseDialog::kIdOk))->text(),
                  QStringLiteral("Conferma"));
        EXPECT_TRUE(Item<QLineEdit>(*dialog, Dlg::kIdLibrary)->isReadOnly());
        EXPECT_TRUE(Item<QLineEdit>(*dialog, Dlg::kIdDisplayFile)->isReadOnly());
        EXPECT_EQ(Item<QLineEdit>(*dialog, Dlg::kIdLibrary)->text(), QStringLiteral("KVDEMO"));
        EXPECT_EQ(Item<QLineEdit>(*dialog, Dlg::kIdDisplayFile)->text(), QStringLiteral("CUSTDSPF"));
        EXPECT_EQ(Item<QLineEdit>(*dialog, Dlg::kIdCompany)->text(), QStringLiteral("001"));
        EXPECT_EQ(Item<QLineEdit>(*dialog, Dlg::kIdUser)->text(), QStringLiteral("DEMO"));
        if (c.shot != nullptr) {
            // KV_BUILD_DIR must be a string literal for this concatenation. save() returns false
            // when the file can't be written, so an unwritable build folder fails the test.
            EXPECT_TRUE(dialog->grab().save(QStringLiteral(KV_BUILD_DIR "/") + QString::fromLatin1(c.shot)));
        }
    }
}

TEST_F(VideoCustomizationTest, TheSystemLanguageShowsEmpty) {
    // The special value is turned into an empty field, while an ordinary code passes through
    // unchanged. The braces deduce the same pair of pointers for both entries, which the list
    // needs.
    for (const auto& [given, shown] : {std::pair{L"*SYSVAL", ""}, std::pair{L"ITA", "ITA"}}) {
        auto dialog = Open(Dlg::kModeLanguages, given);
        EXPECT_EQ(Item<QLineEdit>(*dialog, Dlg::kIdLanguage)->text(), QString::fromLatin1(shown));
    }
}

TEST_F(VideoCustomizationTest, OkChecksTheKeysAndStartsTheModesProgramWithTenCharacterValues) {
    // An edit id of 0 ticks the box and leaves the value shown as it is.
    struct KeyTick {
        int check;
        int edit;
        QString text;
    };
    // A case expects either a message with the dialog left open, or no message with the dialog
    // closed. A command is checked only where one is given; otherwise the job must have received
    // none.
    struct Case {
        const char* what;
        int mode;
        std::vector<KeyTick> ticks;
        bool withoutKeysOption;
        unsigned message; // 0: none
        std::wstring command; // empty: none run
        bool closes;
    };
    // What an unticked key sends in modes 2 and 3. Mode 1 sends '' instead for company, group and
    // user, which it does not offer.
    const std::wstring blank(10, L' ');
    // The parameters are language, company, group, user, library, display file and format. Each
    // value is cut or padded to ten characters: ABCDEFGHIJKL loses KL, and BOB gains seven blanks.
    // Apostrophes are doubled afterwards, so L'X is padded to ten and then takes eleven characters
    // between the quotes. A ticked key holding only blanks counts as no key and gives 57347, but
    // in mode 1 a ticked empty language gives 57348.
    const Case cases[] = {
        {"nothing ticked", 1, {}, false, 57347, L"", false},
        {"nothing ticked, profiles", 2, {}, false, 57347, L"", false},
        {"nothing ticked, defaults", 4, {}, false, 57347, L"", false},
        // Allowed without keys: the defaults are saved (none here, no dialogs are installed).
        {"nothing ticked, defaults without keys", 4, {}, true, 0, L"", true},
        {"nothing ticked, tabs, even with the option", 3, {}, true, 57347, L"", false},
        {"language ticked and empty", 1, {{Dlg::kIdUseLanguage, Dlg::kIdLanguage, QString()}}, false, 57348, L"",
         false},
        {"language only in a key other than language", 1, {{Dlg::kIdUseFormat, 0, {}}}, false, 57347, L"", false},
        {"languages",
         1,
         {{Dlg::kIdUseLanguage, Dlg::kIdLanguage, QStringLiteral("ENG")}, {Dlg::kIdUseFormat, 0, {}}},
         false,
         0,
         L"CALL KVLNGMC PARM('ENG       ' '' '' '' 'KVDEMO    ' 'CUSTDSPF  ' 'ENTRY     ')",
         true},
        {"company cut to 10, user padded, format unticked",
         2,
         {{Dlg::kIdUseCompany, Dlg::kIdCompany, QStringLiteral("ABCDEFGHIJKL")},
          {Dlg::kIdUseUser, Dlg::kIdUser, QStringLiteral("BOB")}},
         false,
         0,
         L"CALL KVOBJPRFC PARM('" + blank + L"' 'ABCDEFGHIJ' '" + blank + L"' 'BOB       ' 'KVDEMO    ' "
             L"'CUSTDSPF  ' '" + blank + L"')",
         true},
        {"profiles with every ticked key blank", 2, {{Dlg::kIdUseGroup, Dlg::kIdGroup, QStringLiteral("  ")}},
         false, 57347, L"", false},
        {"an apostrophe doubled after padding",
         3,
         {{Dlg::kIdUseLanguage, Dlg::kIdLanguage, QStringLiteral("L'X")}, {Dlg::kIdUseGroup, 0, {}}},
         false,
         0,
         L"CALL KVTABHANC PARM('L''X       ' '" + blank + L"' 'GRP1      ' '" + blank +
             L"' 'KVDEMO    ' 'CUSTDSPF  ' '" + blank + L"')",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The job is shared by all the cases, so commands of an earlier one would be counted here.
        job.commands.clear();
        // Set before the dialog opens. The option lets mode 4 go on without keys; mode 3 still
        // refuses.
        env->SetDefaultsWithoutKeys(c.withoutKeysOption ? 1 : 0);
        // The message boxes are not cleared between cases, so a new message shows as a count one
        // higher than this.
        const std::size_t before = boxes.Shown().size();
        auto dialog = Open(c.mode);
        for (const KeyTick& tick : c.ticks) {
            Tick(*dialog, tick.check, tick.edit, tick.text);
        }
        PressOk(*dialog);
        const auto shown = boxes.ShownIds();
        if (c.message != 0) {
            // Fatal, because back() on an empty list is undefined.
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_EQ(shown.back(), c.message);
            EXPECT_EQ(boxes.Shown().back().icon, xfMsgIcon::Error);
        } else {
            EXPECT_EQ(shown.size(), before);
        }
        // After an error the dialog stays open so the keys can be corrected; it closes only when
        // OK was accepted.
        EXPECT_EQ(dialog->isVisible(), !c.closes);
        if (c.command.empty()) {
            EXPECT_TRUE(job.commands.empty());
        } else {
            ASSERT_EQ(job.commands.size(), 1u);
            EXPECT_EQ(job.commands.front(), c.command);
        }
    }
}

TEST_F(VideoCustomizationTest, CancelRunsNothing) {
    auto dialog = Open(Dlg::kModeTabs);
    // With a key ticked, OK would have submitted a command, so the empty list below is due to
    // Cancel.
    Tick(*dialog, Dlg::kIdUseLanguage);
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog->GetDlgItem(xfBaseDialog::kIdCancel)), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(job.commands.empty());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(VideoCustomizationTest, TheEntryPointFillsTheDialogFromTheScreenAndTheEnvironment) {
    // These values differ from the ones Open uses, ITA, GRP1 and 001, so finding them in the
    // dialog shows that the entry point read the environment.
    env->GetSessionConfig().KVLANGID = L"FRA";
    env->GetSessionConfig().KVGRPID = L"GRP9";
    env->SetCompanyId(L"042");
    master.GetHeader().displayFileLibrary = L"KVDEMO";
    master.GetHeader().displayFileName = L"CUSTDSPF";
    QStringList seen;
    // The entry point blocks until the dialog ends, so the steps are registered beforehand and run
    // while it is open. Capturing by reference is fine because the call returns before seen goes
    // out of scope.
    kvtest::WhenModal<Dlg>([&](Dlg& dialog) {
        seen << dialog.windowTitle() << Item<QLineEdit>(dialog, Dlg::kIdLanguage)->text()
             << Item<QLineEdit>(dialog, Dlg::kIdGroup)->text() << Item<QLineEdit>(dialog, Dlg::kIdCompany)->text()
             << Item<QLineEdit>(dialog, Dlg::kIdUser)->text() << Item<QLineEdit>(dialog, Dlg::kIdLibrary)->text()
             << Item<QLineEdit>(dialog, Dlg::kIdDisplayFile)->text() << Formats(dialog).join(QLatin1Char(','));
        // Only the language is ticked. Company, group and user are filled in on screen but must
        // reach the command as blanks.
        Tick(dialog, Dlg::kIdUseLanguage);
        PressOk(dialog);
    });
    // Returning the OK id means the dialog was confirmed by the steps above, so the command can be
    // checked next.
    EXPECT_EQ(xfShowVideoCustomization(nullptr, master, Dlg::kModeTabs), xfBaseDialog::kIdOk);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Manutenzione TABs"), QStringLiteral("FRA"),
                                 QStringLiteral("GRP9"), QStringLiteral("042"), QStringLiteral("DEMO"),
                                 QStringLiteral("KVDEMO"), QStringLiteral("CUSTDSPF"),
                                 QStringLiteral("ENTRY,LISTCTL")}));
    ASSERT_EQ(job.commands.size(), 1u);
    EXPECT_EQ(job.commands.front(), L"CALL KVTABHANC PARM('FRA       ' '          ' '          ' '          ' "
                                    L"'KVDEMO    ' 'CUSTDSPF  ' '          ')");
    kvtest::CancelModalSteps();
}

} // namespace
