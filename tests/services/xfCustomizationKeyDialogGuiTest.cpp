// The customisation key dialog: its subject checks complete each other, the standard function clears the
// audience but the language, every click or typing marks the key changed, and OK refuses a generic field
// help that names a display file or format, or that is not standard.
#include "../host/kvHostEnvironmentFixture.h"
#include "xfCustomizationKeyDialog.h"
#include "xfMessageBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include "kvScreenshot.h"

namespace {

using D = xfCustomizationKeyDialog;

// Runs each test in the host environment with message boxes routed to a recorder, so a refusal can
// be checked by its id and no box waits for a user.
class CustomizationKey : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        xfSetMessageBoxHandler(&boxes);
    }
    void TearDown() override {
        // The handler is taken away first, because it points into this fixture and must not be
        // reachable once the fixture is gone.
        xfSetMessageBoxHandler(nullptr);
        HostEnvironmentTest::TearDown();
    }
    // Gives null when the id is missing or belongs to another kind of control. The tests use the
    // result unchecked, so they must pass the id of a check box.
    QCheckBox* Check(D& dialog, int id) { return qobject_cast<QCheckBox*>(dialog.GetDlgItem(id)); }
    QLineEdit* Edit(D& dialog, int id) { return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)); }
    // On the check's box, at its left: a wide check answers only over its box and text.
    void Click(D& dialog, int id) {
        QWidget* item = dialog.GetDlgItem(id);
        // Eight pixels from the left edge, or the middle if the control is narrower than 16: a
        // width of 200 gives 8, a width of 10 gives 5.
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(qMin(8, item->width() / 2), item->height() / 2));
    }
    // "dspf fmt fld" as on/off letters of the three subject checks.
    std::string Subject(D& dialog) {
        std::string text;
        for (const int id : {D::kDisplayFileId, D::kFormatId, D::kFieldId}) {
            text += Check(dialog, id)->isChecked() ? '1' : '0';
        }
        return text;
    }

    xfScriptedMessageBox boxes;
};

TEST_F(CustomizationKey, ClicksCompleteTheSubjectAndClearTheAudience) {
    // Enables the standard function check, which the second half of this test clicks. It is set
    // before any dialog is made.
    env->GetSessionConfig().KVADDHLS = 1;
    // The click itself toggles its check, and the rest is the dialog's completion. In the first
    // row the field goes from on to off, which would leave 000, and the dialog turns all three on
    // instead. In the last two rows only the clicked check changes.
    const struct Case {
        const char* name;
        std::string before; // display file, format, field
        int click;
        std::string after;
    } cases[] = {
        {"field off with display file and format off: all three on", "001", D::kFieldId, "111"},
        {"format on with display file off and field off: display file and field", "000", D::kFormatId, "111"},
        {"format on with the field: the display file", "001", D::kFormatId, "111"},
        {"display file off, format off, field on: unchanged", "101", D::kDisplayFileId, "001"},
        {"display file on: unchanged", "010", D::kDisplayFileId, "110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D dialog;
        // The starting state is put into the key before the dialog is shown, so no click is needed
        // to reach it and the key is still unchanged.
        dialog.GetKey().m_displayFile.selected = c.before[0] == '1';
        dialog.GetKey().m_format.selected = c.before[1] == '1';
        dialog.GetKey().m_field.selected = c.before[2] == '1';
        dialog.show();
        // Showing the dialog must not mark the key, otherwise the check after the click would
        // prove nothing.
        EXPECT_FALSE(dialog.GetKey().m_changed);
        Click(dialog, c.click);
        EXPECT_EQ(Subject(dialog), c.after);
        EXPECT_TRUE(dialog.GetKey().m_changed);
    }

    // The standard function, on or off, clears company, group and user, not the language.
    D dialog;
    // All four parts start selected, so that a cleared check can be told from one that was never
    // on.
    for (auto* part : {&dialog.GetKey().m_company, &dialog.GetKey().m_language, &dialog.GetKey().m_group,
                       &dialog.GetKey().m_user}) {
        part->selected = true;
    }
    dialog.show();
    ASSERT_TRUE(Check(dialog, D::kStandardId)->isEnabled());
    // Two rounds click the standard function once in each direction.
    for (int round = 0; round < 2; ++round) {
        Click(dialog, D::kStandardId);
        EXPECT_FALSE(Check(dialog, D::kCompanyId)->isChecked());
        EXPECT_FALSE(Check(dialog, D::kGroupId)->isChecked());
        EXPECT_FALSE(Check(dialog, D::kUserId)->isChecked());
        EXPECT_TRUE(Check(dialog, D::kLanguageId)->isChecked());
        // Two clicks bring the language back to checked, as the next round expects to find it.
        Click(dialog, D::kLanguageId);
        Click(dialog, D::kLanguageId);
    }
}

TEST_F(CustomizationKey, TextsFolderLibraryTypingAndStandardRight) {
    D dialog;
    dialog.GetKey().m_folderLibrary = L"KVDEMO_F";
    dialog.GetKey().m_field.text = L"CUSTNO";
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Kestrav400 - Impostazione Estremi Di Personalizzazione");
    // Control 1 is the button that confirms the dialog, and the ampersand in its text marks the
    // shortcut letter.
    EXPECT_EQ(qobject_cast<QPushButton*>(dialog.GetDlgItem(1))->text(), "&Imposta");
    EXPECT_EQ(qobject_cast<QGroupBox*>(dialog.GetDlgItem(7124))->title(), "Estremi Funzione");
    EXPECT_EQ(Check(dialog, D::kCompanyId)->text(), "Sis.informativo");
    EXPECT_EQ(Edit(dialog, D::kFolderLibraryId)->text(), "KVDEMO_F");
    EXPECT_TRUE(Edit(dialog, D::kFolderLibraryId)->isReadOnly());
    EXPECT_EQ(Edit(dialog, 7065)->text(), "CUSTNO");
    // Without KVADDHLS the standard function cannot be chosen.
    EXPECT_FALSE(Check(dialog, D::kStandardId)->isEnabled());
    EXPECT_FALSE(dialog.GetKey().m_changed);
    // Typed in small letters on purpose: after OK the key must hold VEND in capitals. This edit
    // supplies the group's text.
    QTest::keyClicks(Edit(dialog, 7078), "vend");
    EXPECT_TRUE(dialog.GetKey().m_changed);
    // The picture is taken before the click on OK, which closes the dialog.
    const std::filesystem::path file = kvtest::ScreenshotFile("help-key.png");
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(file.string())));
    Click(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetKey().m_group.text, L"VEND");
}

TEST_F(CustomizationKey, OkRefusesGenericFieldHelpThatIsNotStandardOrNamesAFormat) {
    // An asterisk at either end makes the field name generic. A generic name passes only as a
    // standard function without a format, while plain CLI passes as a customised one too.
    const struct Case {
        const char* name;
        bool standard;
        bool format;
        const wchar_t* field;
        unsigned message; // 0: accepted
    } cases[] = {
        {"standard *CLI, field only", true, false, L"*CLI", 0},
        {"standard *CLI with the format", true, true, L"*CLI", D::kMsgGenericFieldWithFormat},
        {"customised CLI*", false, false, L"CLI*", D::kMsgGenericOnlyStandard},
        {"customised CLI", false, false, L"CLI", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so neither the result nor the key of the previous one
        // carries over.
        D dialog;
        dialog.GetKey().m_standardFunction = c.standard;
        dialog.GetKey().m_format.selected = c.format;
        dialog.GetKey().m_field.selected = true;
        dialog.GetKey().m_field.text = c.field;
        dialog.show();
        // The recorder keeps the boxes of all cases, so each case compares with the count from
        // before its own click.
        const std::size_t before = boxes.Shown().size();
        Click(dialog, 1);
        const auto shown = boxes.ShownIds();
        if (c.message == 0) {
            EXPECT_EQ(shown.size(), before);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        } else {
            // Must stop the test on failure, because the checks below read the last recorded box.
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_EQ(shown.back(), c.message);
            EXPECT_EQ(boxes.Shown().back().icon, xfMsgIcon::Information);
            // A refusal leaves the dialog open and not accepted, so the user can correct the
            // entry.
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_NE(dialog.result(), QDialog::Accepted);
        }
    }
}

} // namespace
