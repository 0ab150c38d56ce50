// The cache management's dialog and folder walks, and the fix-pack installer's file names and refusals.
#include "xfCacheManagementDlg.h"
#include "xfPtfInstallerDialog.h"

#include "../env/kvUIEnvironmentFixture.h"
#include "kvScreenshot.h"
#include "xfMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

// Makes the folders first, since a stream does not create them and would fail silently. The file
// is not empty but holds one character.
void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Every entry below the folder, as paths relative to it ("/" appended to a folder).
std::set<std::string> Tree(const fs::path& folder) {
    std::set<std::string> found;
    // The iterator does not enter linked folders by default, so a link counts as one entry and its
    // target's content is not listed.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), folder).generic_string();
        // is_directory follows a link, hence the second question: a link to a folder must not be
        // listed like a real folder. The set also makes the result independent of the order in
        // which the file system lists its entries.
        found.insert(it->is_directory() && !it->is_symlink() ? relative + "/" : relative);
    }
    return found;
}

// Works on the dialog alone, with the folders of a test environment and scripted message boxes.
// The tests use show() and not exec(), so they go on after a click and can ask the dialog for its
// state.
class CacheManagement : public kvtest::UIEnvironmentTest {
protected:
    // Gives null when the dialog has no such control or it is not a check box; the first test
    // asserts this for the four boxes.
    QCheckBox* Box(xfCacheManagementDlg& dialog, int id) {
        return qobject_cast<QCheckBox*>(dialog.GetDlgItem(id));
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(CacheManagement, NothingTickedAsksForAnOptionAndEnterCancels) {
    xfCacheManagementDlg dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Gestione cache"));
    const std::pair<int, const char*> texts[] = {
        {xfCacheManagementDlg::kRefreshMenuId, "Aggiorna menu"},
        {xfCacheManagementDlg::kRefreshCommandsId, "Aggiorna lista comandi"},
        {xfCacheManagementDlg::kEmptyObjectsId, "Svuota objects cache"},
        {xfCacheManagementDlg::kEmptyUserId, "Svuota cache utente"},
    };
    for (const auto& [id, text] : texts) {
        ASSERT_NE(Box(dialog, id), nullptr) << id;
        EXPECT_EQ(Box(dialog, id)->text(), QString::fromUtf8(text));
        EXPECT_FALSE(Box(dialog, id)->isChecked());
    }
    EXPECT_EQ(qobject_cast<QGroupBox*>(dialog.GetDlgItem(xfCacheManagementDlg::kOptionsId))->title(),
              QStringLiteral("Opzioni"));
    auto* execute = qobject_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk));
    ASSERT_NE(execute, nullptr);
    EXPECT_EQ(execute->text(), QStringLiteral("Esegui"));
    (void)kvtest::SaveScreenshot(dialog, "cacheManagement.png");

    QTest::mouseClick(execute, Qt::LeftButton);
    // An ASSERT, because the next lines read the first box and need it to exist.
    ASSERT_EQ(boxes.ShownIds(), std::vector<unsigned>{57369});
    EXPECT_EQ(boxes.Shown()[0].text, L"Selezionare un'opzione.");
    EXPECT_EQ(boxes.Shown()[0].icon, xfMsgIcon::Information);
    EXPECT_TRUE(dialog.isVisible());
    // QDialog::Rejected is 0 as well, so this value alone does not tell an open dialog from a
    // cancelled one; the visibility checked before it does.
    EXPECT_EQ(dialog.result(), 0);

    // A ticked box and Enter: the default button is Cancel, nothing is run.
    const fs::path kept = xfToPath(env->GetObjectsCacheDirectory()) / "logo.jpg";
    Touch(kept);
    Box(dialog, xfCacheManagementDlg::kEmptyObjectsId)->setFocus();
    // Ticked by keyboard so that the focus stays on the box, as for a user who then presses Enter.
    QTest::keyClick(Box(dialog, xfCacheManagementDlg::kEmptyObjectsId), Qt::Key_Space);
    ASSERT_TRUE(Box(dialog, xfCacheManagementDlg::kEmptyObjectsId)->isChecked());
    // A check box does not use Return itself; the key goes on to the dialog, which presses its
    // default button.
    QTest::keyClick(Box(dialog, xfCacheManagementDlg::kEmptyObjectsId), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The planted file is the real proof that Enter ran nothing, although its box was ticked.
    EXPECT_TRUE(fs::exists(kept));
    // Still the one box from the first click: the cancelling asks nothing.
    EXPECT_EQ(boxes.ShownIds().size(), 1u);
}

TEST_F(CacheManagement, EmptyingTheCachesKeepsTheSettingsFoldersAndLinkTargets) {
    const fs::path objects = xfToPath(env->GetObjectsCacheDirectory());
    const fs::path user = xfToPath(env->GetXmlDirectory());
    // Lies outside both caches and is reached from them through links alone. If the walk went
    // through a link instead of removing it, these files would be lost.
    const fs::path outside = scratch.path() / "outside";
    Touch(outside / "target.txt");
    Touch(outside / "folder" / "inner.txt");

    Touch(objects / "logo.jpg");
    Touch(objects / "KVDEMO" / "img" / "deep" / "a.png");
    Touch(objects / "Settings" / "kept-nowhere.ini"); // only the user cache keeps such folders
    fs::create_symlink(outside / "target.txt", objects / "file-link");
    fs::create_symlink(outside / "folder", objects / "folder-link");

    Touch(user / "kvcmd.xml");
    Touch(user / "Menu" / "MAIN.xml");
    Touch(user / "KVDEMO" / "CUSTDSPF.wdf");
    // A Settings folder deeper down, beside a file that has to go: the rule must hold at any depth
    // and not just directly below the user cache.
    Touch(user / "KVDEMO" / "Settings" / "CUSTDSPF.ini");
    Touch(user / "Settings" / "za400GridSettings.ini");
    Touch(user / "kvdatainterceptor" / "rules.xml");
    fs::create_symlink(outside / "folder", user / "folder-link");

    // Remembered because emptying must not leave the process in another working folder, which
    // would change the meaning of relative paths elsewhere.
    const fs::path current = fs::current_path();
    xfCacheManagementDlg dialog(nullptr);
    dialog.show();
    QTest::mouseClick(Box(dialog, xfCacheManagementDlg::kEmptyObjectsId), Qt::LeftButton);
    QTest::mouseClick(Box(dialog, xfCacheManagementDlg::kEmptyUserId), Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk)), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.ShownIds().empty());
    // The choices can still be read once the dialog has closed, as 1 or 0; this is how a caller
    // learns which refreshes to run.
    EXPECT_EQ(dialog.GetEmptyObjectsCache(), 1);
    EXPECT_EQ(dialog.GetEmptyUserCache(), 1);
    EXPECT_EQ(dialog.GetRefreshMenu(), 0);

    EXPECT_EQ(fs::current_path(), current);
    // The objects folder is emptied but not removed, so later downloads find it.
    EXPECT_TRUE(fs::is_directory(objects));
    EXPECT_EQ(Tree(objects), std::set<std::string>{});
    // In the user cache the files go and the plain folders stay: "Menu/" is there without
    // MAIN.xml, and "KVDEMO/" without its display file. Settings and kvdatainterceptor keep their
    // content, and the folder link is gone. "Log/" is not planted by this test.
    EXPECT_EQ(Tree(user), (std::set<std::string>{"KVDEMO/", "KVDEMO/Settings/", "KVDEMO/Settings/CUSTDSPF.ini",
                                                 "Log/", "Menu/", "Settings/", "Settings/za400GridSettings.ini",
                                                 "kvdatainterceptor/", "kvdatainterceptor/rules.xml"}));
    // Both links were deleted as links, and what they pointed to is untouched.
    EXPECT_EQ(Tree(outside), (std::set<std::string>{"folder/", "folder/inner.txt", "target.txt"}));
}

// The library is the first ten characters of the name, the description what follows the
// underscore. The shortest legal name thus has 10 + 6 = 16 characters with ".kvptf". The library
// is turned to upper case and the description left as it is; the extension matches in either case,
// and a backslash separates folders too.
TEST(PtfFileName, LibraryAndDescriptionOfTheName) {
    const struct {
        const wchar_t* path;
        // An empty optional stands for a refused name, which is different from an accepted name
        // with an empty description.
        std::optional<xfPtfFileName> expected;
    } cases[] = {
        {L"/home/u/KVFIX00001_Correzioni.kvptf", xfPtfFileName{L"KVFIX00001", L"Correzioni"}},
        {L"/home/u/KVFIX00001_Correzioni.KVPTF", xfPtfFileName{L"KVFIX00001", L"Correzioni"}},
        {L"kvfix00001_L'Aquila.kvptf", xfPtfFileName{L"KVFIX00001", L"L'Aquila"}},
        {L"/p/KVFIX00001.kvptf", xfPtfFileName{L"KVFIX00001", L""}},   // 16 characters
        {L"/p/KVFIX00001_.kvptf", xfPtfFileName{L"KVFIX00001", L""}},  // 17
        {L"/p/KVFIX     _Test.kvptf", xfPtfFileName{L"KVFIX", L"Test"}}, // blanks trimmed
        {L"C:\\PTF\\KVFIX00001_Win.kvptf", xfPtfFileName{L"KVFIX00001", L"Win"}},
        {L"/p/KVFIX0001.kvptf", std::nullopt},                // 15 characters
        {L"/p/KVFIX00001_Correzioni.zip", std::nullopt},      // another extension
        {L"/p.d/KVFIX00001_Correzioni", std::nullopt},        // no "." in the name
        {L"KVFIX00001_Correzioni", std::nullopt},             // no "." at all
        {L"/very/long/path/KVFIX.kvptf", std::nullopt},       // the name counts, not the path
        {L"/p/KV FIX0001_Test.kvptf", std::nullopt},          // a blank inside the library
        {L"/p/1VFIX00001_Test.kvptf", std::nullopt},          // a library begins with a letter
        {L"/p/KVF')X0001_Test.kvptf", std::nullopt},          // nothing of CL in the library
        {L"/p/          _Test.kvptf", std::nullopt},          // no library
    };
    for (const auto& c : cases) {
        // The path is printed on a failure, since the cases share this one line.
        EXPECT_EQ(xfParsePtfFileName(c.path), c.expected) << QString::fromWCharArray(c.path).toStdString();
    }
}

// The accessors fetch the dialog's controls by their ids, so the tests can work it the way a user
// does.
class PtfInstaller : public kvtest::UIEnvironmentTest {
protected:
    void TearDown() override {
        // The chooser is static and would outlive its test, together with references to that
        // test's local variables. It is cleared before the base class takes the environment down.
        xfPtfInstallerDialog::SetFileChooser(nullptr);
        UIEnvironmentTest::TearDown();
    }
    QPushButton* Install(xfPtfInstallerDialog& dialog) {
        return qobject_cast<QPushButton*>(dialog.GetDlgItem(xfPtfInstallerDialog::kInstallId));
    }
    QLineEdit* Path(xfPtfInstallerDialog& dialog) {
        return qobject_cast<QLineEdit*>(dialog.GetDlgItem(xfPtfInstallerDialog::kPathId));
    }
    QPlainTextEdit* Log(xfPtfInstallerDialog& dialog) {
        return qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(xfPtfInstallerDialog::kLogId));
    }
};

TEST_F(PtfInstaller, AnIllegalNameIsLoggedAndTheButtonComesBack) {
    xfPtfInstallerDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Installazione PTF"));
    EXPECT_EQ(qobject_cast<QPushButton*>(dialog.GetDlgItem(xfPtfInstallerDialog::kExitId))->text(),
              QStringLiteral("Esci"));
    ASSERT_NE(Install(dialog), nullptr);
    EXPECT_TRUE(Install(dialog)->isDefault());
    EXPECT_TRUE(Log(dialog)->isReadOnly());

    // An empty path does nothing, and leaves the button usable.
    QTest::mouseClick(Install(dialog), Qt::LeftButton);
    EXPECT_EQ(dialog.GetLog(), L"");
    EXPECT_TRUE(Install(dialog)->isEnabled());

    // One name for each of four refusals: 15 characters where 16 are needed, another extension, no
    // extension, and an apostrophe within the ten characters of the library, which would end up in
    // a host command.
    for (const char* path : {"/p/KVFIX0001.kvptf", "/p/KVFIX00001_Correzioni.zip", "/p/KVFIX00001_Correzioni",
                             "/p/KV'FIX0001_Test.kvptf"}) {
        Path(dialog)->setText(QString::fromUtf8(path));
        // Pressed in the path field, so this also shows that Return there reaches the install
        // button.
        QTest::keyClick(Path(dialog), Qt::Key_Return); // the default button
        // The button has to be usable again after a refusal; otherwise the next name in the loop
        // could not be tried.
        EXPECT_TRUE(Install(dialog)->isEnabled()) << path;
        EXPECT_TRUE(dialog.isVisible());
    }
    // The log grows from try to try and is not cleared. GetLog gives "\r\n" line ends, while the
    // text control holds the same lines with "\n".
    EXPECT_EQ(dialog.GetLog(), L"Illegal file name\r\nIllegal file name\r\nIllegal file name\r\nIllegal file name\r\n");
    EXPECT_EQ(Log(dialog)->toPlainText(),
              QStringLiteral("Illegal file name\nIllegal file name\nIllegal file name\nIllegal file name\n"));
    // No load command and not done: a refused name leaves nothing for the caller to run.
    EXPECT_EQ(dialog.GetLoadCommand(), L"");
    EXPECT_FALSE(dialog.IsDone());
}

TEST_F(PtfInstaller, TheFileBoxChoiceBecomesThePath) {
    xfPtfInstallerDialog dialog;
    dialog.show();
    Path(dialog)->setText(QStringLiteral("/typed/before.kvptf"));
    QString offered;
    // Takes the place of the file box, which would otherwise open and wait for a user.
    xfPtfInstallerDialog::SetFileChooser([&](QWidget*) {
        offered = Path(dialog)->text();
        return QStringLiteral("/home/u/KVFIX00001_Correzioni.kvptf");
    });
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(xfPtfInstallerDialog::kBrowseId)),
                      Qt::LeftButton);
    EXPECT_EQ(Path(dialog)->text(), QStringLiteral("/home/u/KVFIX00001_Correzioni.kvptf"));
    // The getter must follow the field, for the choice arrives through the button and not through
    // typing.
    EXPECT_EQ(dialog.GetPath(), L"/home/u/KVFIX00001_Correzioni.kvptf");

    // Cancelled: the path stays.
    xfPtfInstallerDialog::SetFileChooser([](QWidget*) { return QString(); });
    // An empty string from the chooser means cancelled, and it must not overwrite the path chosen
    // before.
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(xfPtfInstallerDialog::kBrowseId)),
                      Qt::LeftButton);
    EXPECT_EQ(dialog.GetPath(), L"/home/u/KVFIX00001_Correzioni.kvptf");
}

} // namespace
