// The configuration dialog as the user opens it from the main frame's "&Configurazione": its pages, the
// job name's rules, what OK writes (and the style file it keeps), what Cancel leaves, the web addresses.
#include "kvMainFrameFixture.h"
#include "kvScreenshot.h"
#include "xfConfigurationDlg.h"
#include "xfHostEnvironmentLink.h"
#include "xfMainMenu.h"
#include "xfProfile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A value as the store holds it, "<none>" when it holds none; reading it writes nothing back.
std::wstring Stored(std::wstring_view section, std::wstring_view key) {
    wchar_t buffer[256];
    xfGetPrivateProfileString(section, key, L"<none>", buffer, 256, xfGetIniFileName());
    return buffer;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class Configuration : public kvtest::MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        env->SetDesktop(&desktop);
        StartFrame();
        xfInstallConfigurationDialog();
    }
    void TearDown() override {
        xfGetHostLink().GetServerEnvs().GetList().RemoveAndDeleteAll();
        env->SetDesktop(nullptr);
        MainFrameTest::TearDown();
    }
    // Chooses "&Configurazione" and acts on the dialog once it shows; a dialog still open afterwards is
    // cancelled.
    void Open(const std::function<void(xfConfigurationDlg&)>& act) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<xfConfigurationDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                if (QWidget* other = QApplication::activeModalWidget()) {
                    other->close();
                }
                return;
            }
            shown = true;
            act(*dialog);
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        QAction* item = xfGetMainMenu(*frame)->GetAction(xfMainMenuCommand::kConfiguration);
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_TRUE(shown);
    }
    static QStringList Tabs(const xfConfigurationDlg& dialog) {
        QStringList labels;
        for (int i = 0; i < dialog.GetTabWindow()->count(); ++i) {
            labels << dialog.GetTabWindow()->tabText(i);
        }
        return labels;
    }
    static void PressOk(xfConfigurationDlg& dialog) {
        QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk)), Qt::LeftButton);
    }
    static fs::path StyleFile() { return xfAdvancedParms::StyleFile(); }
    void AddHostCompany() {
        auto entry = std::make_unique<xfServerEnv>();
        entry->m_value = L"001";
        entry->m_text = L"Demo S.p.A.";
        xfGetHostLink().GetServerEnvs().GetList().Add(std::move(entry));
    }

    kvtest::RecordingDesktop desktop;
};

struct JobNameCase {
    const char* name;
    const char* typed;
    bool pasted;
    std::vector<unsigned> messages;
    const char* shown;
    const wchar_t* saved;
};

TEST_F(Configuration, TheJobNameIsAtMostSixCharactersAndNeverBeginsWithADigit) {
    const JobNameCase cases[] = {
        // Each character past the sixth is refused again.
        {"typed too long", "abcdefgh", false, {57467, 57467}, "ABCDEF", L"ABCDEF"},
        {"pasted beginning with a digit", "1AB", true, {57468}, "", L""},
        {"typed short: kept as typed, saved upper case", "abc", false, {}, "abc", L"ABC"},
    };
    for (const JobNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        xfWriteProfileString(kClientServerSection, L"Jobname", L"KV");
        const std::size_t before = boxes.Shown().size();
        Open([&](xfConfigurationDlg& dialog) {
            QLineEdit* job = dialog.GetConnectionPage()->Edit(xfConnectionParmsDlg::kJobId);
            ASSERT_NE(job, nullptr);
            EXPECT_EQ(job->text(), QStringLiteral("KV"));
            job->clear();
            job->setFocus();
            if (c.pasted) {
                QApplication::clipboard()->setText(QString::fromLatin1(c.typed));
                QTest::keyClick(job, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(job, QString::fromLatin1(c.typed));
            }
            EXPECT_EQ(job->text(), QString::fromLatin1(c.shown));
            std::vector<unsigned> ids;
            for (std::size_t i = before; i < boxes.Shown().size(); ++i) {
                ids.push_back(boxes.Shown()[i].messageId);
                if (boxes.Shown()[i].messageId == 57467) {
                    EXPECT_EQ(boxes.Shown()[i].text,
                              L"La descrizione può essere al\n massimo di 6 caratteri.");
                }
            }
            EXPECT_EQ(ids, c.messages);
            PressOk(dialog);
        });
        EXPECT_EQ(Stored(kClientServerSection, L"Jobname"), c.saved);
        ASSERT_FALSE(boxes.ShownIds().empty());
        EXPECT_EQ(boxes.ShownIds().back(), xfConfigurationDlg::kMsgRestart);
    }
}

TEST_F(Configuration, WithTheHostsCompanyListTheCompaniesAreNeitherShownNorWritten) {
    AddHostCompany();
    Open([&](xfConfigurationDlg& dialog) {
        EXPECT_EQ(Tabs(dialog), (QStringList{"Connessione", "Avanzate", "IPs"}));
        EXPECT_EQ(dialog.GetGenericPage(), nullptr);
        EXPECT_EQ(dialog.GetTabWindow()->currentIndex(), 0);
        // Changed behind the dialog's back: a companies page would write back what it had read.
        for (int n = 1; n <= 9; ++n) {
            xfWriteProfileString(kUserSection, L"RagioneSocialeDitta" + std::to_wstring(n), L"Altrove");
            xfWriteProfileInt(kUserSection, L"NumeroDitta" + std::to_wstring(n), 100 + n);
        }
        dialog.GetConnectionPage()->Edit(xfConnectionParmsDlg::kUserId)->setText(QStringLiteral("OTHER"));
        PressOk(dialog);
    });
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{xfConfigurationDlg::kMsgRestart});
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(Stored(kUserSection, L"RagioneSocialeDitta" + std::to_wstring(n)), L"Altrove");
        EXPECT_EQ(Stored(kUserSection, L"NumeroDitta" + std::to_wstring(n)), std::to_wstring(100 + n));
    }
    // The other pages did write.
    EXPECT_EQ(Stored(kClientServerSection, L"Username"), L"OTHER");
}

TEST_F(Configuration, WithoutItTheCompaniesComeFirstAndOkWritesEveryPage) {
    xfWriteProfileString(kUserSection, L"RagioneSocialeDitta2", L"Demo Servizi");
    xfWriteProfileString(kUserSection, L"Host3", L"10.0.0.3");
    Open([&](xfConfigurationDlg& dialog) {
        EXPECT_EQ(Tabs(dialog), (QStringList{"Generale", "Connessione", "Avanzate", "IPs"}));
        xfGenericParmsDlg* companies = dialog.GetGenericPage();
        ASSERT_NE(companies, nullptr);
        EXPECT_EQ(companies->Edit(7103)->text(), QStringLiteral("Ditta 1"));
        EXPECT_EQ(companies->Edit(7104)->text(), QStringLiteral("Demo Servizi"));
        EXPECT_EQ(companies->Edit(7123)->text(), QStringLiteral("9"));
        companies->Edit(7112)->setText(QStringLiteral("Ultima"));
        companies->Edit(7123)->setText(QStringLiteral("42"));
        xfConnectionParmsDlg* connection = dialog.GetConnectionPage();
        EXPECT_EQ(connection->Edit(xfConnectionParmsDlg::kUserId)->text(), QStringLiteral("DEMO"));
        connection->Edit(xfConnectionParmsDlg::kHostId)->setText(QStringLiteral("as400.example"));
        // Port: shown empty and kept nowhere.
        EXPECT_TRUE(connection->Edit(xfConnectionParmsDlg::kPortId)->text().isEmpty());
        connection->Edit(xfConnectionParmsDlg::kPortId)->setText(QStringLiteral("4400"));
        // An address cleared is written empty.
        xfIpManagementDlg* addresses = dialog.GetAddressPage();
        EXPECT_EQ(addresses->Edit(7225)->text(), QStringLiteral("10.0.0.3"));
        addresses->Edit(7225)->clear();
        addresses->Edit(7115)->setText(QStringLiteral("10.0.0.10"));
        dialog.GetTabWindow()->setCurrentIndex(3);
        EXPECT_EQ(static_cast<QLabel*>(addresses->GetDlgItem(58014))->text(), QStringLiteral("Indirizzo  1"));
        EXPECT_EQ(static_cast<QLabel*>(addresses->GetDlgItem(58023))->text(), QStringLiteral("Indirizzo 10"));
        PressOk(dialog);
    });
    EXPECT_EQ(Stored(kUserSection, L"RagioneSocialeDitta1"), L"Ditta 1");
    EXPECT_EQ(Stored(kUserSection, L"RagioneSocialeDitta9"), L"Ultima");
    EXPECT_EQ(Stored(kUserSection, L"NumeroDitta9"), L"42");
    EXPECT_EQ(Stored(kClientServerSection, L"Hostname"), L"as400.example");
    EXPECT_EQ(Stored(kUserSection, L"Host3"), L"");
    EXPECT_EQ(Stored(kUserSection, L"Host10"), L"10.0.0.10");
}

TEST_F(Configuration, OkPutsTheOptionsInTheStyleFileAndKeepsWhatElseItHolds) {
    std::ofstream(StyleFile(), std::ios::binary)
        << "<XFSTYLES><XFSTYLE><FONTDIM>9</FONTDIM><VIDEODIM1>41</VIDEODIM1><VIDEOFONT4>12</VIDEOFONT4>"
           "</XFSTYLE></XFSTYLES>";
    xfWriteProfileBool(kApplicationsSection, L"SaveLastUser", true);
    Open([&](xfConfigurationDlg& dialog) {
        xfAdvancedParmsDlg* advanced = dialog.GetAdvancedPage();
        dialog.GetTabWindow()->setCurrentWidget(advanced);
        QComboBox* font = advanced->Combo(xfAdvancedParmsDlg::kFontSizeId);
        QComboBox* gridFont = advanced->Combo(xfAdvancedParmsDlg::kSubfileMinFontId);
        EXPECT_EQ(font->currentIndex(), -1);
        EXPECT_EQ(gridFont->currentText(), QStringLiteral("7"));
        EXPECT_TRUE(advanced->Check(xfAdvancedParmsDlg::kSaveLastUserId)->isChecked());
        EXPECT_EQ(advanced->Check(xfAdvancedParmsDlg::kPlaySoundId)->text(),
                  QStringLiteral("Abilita segnalazione sonora errori"));
        gridFont->setCurrentIndex(gridFont->findText(QStringLiteral("10")));
        QTest::mouseClick(advanced->Check(xfAdvancedParmsDlg::kSubfileOptionId), Qt::LeftButton);
        QTest::mouseClick(advanced->Check(xfAdvancedParmsDlg::kSaveLastUserId), Qt::LeftButton);
        QTest::mouseClick(advanced->Check(xfAdvancedParmsDlg::kPlaySoundId), Qt::LeftButton);
        PressOk(dialog);
    });
    xfAdvancedParms written;
    EXPECT_EQ(written.m_fontSize, 9);
    EXPECT_EQ(written.m_subfileMinFont, 10);
    EXPECT_EQ(written.m_subfileOption, 1);
    const std::string text = ReadText(StyleFile());
    EXPECT_NE(text.find("<VIDEODIM1>41</VIDEODIM1>"), std::string::npos) << text;
    EXPECT_NE(text.find("<VIDEOFONT4>12</VIDEOFONT4>"), std::string::npos) << text;
    EXPECT_EQ(Stored(kApplicationsSection, L"SaveLastUser"), L"FALSE");
    EXPECT_EQ(Stored(kUserSection, L"PlaySound"), L"TRUE");
    EXPECT_EQ(Stored(kUserSection, L"RZAttribute"), L"FALSE");
}

TEST_F(Configuration, CancelWritesNothing) {
    const std::string styles = "<XFSTYLES><XFSTYLE><FONTDIM>8</FONTDIM></XFSTYLE></XFSTYLES>";
    std::ofstream(StyleFile(), std::ios::binary) << styles;
    xfWriteProfileString(kClientServerSection, L"Jobname", L"KV");
    xfWriteProfileString(kUserSection, L"Host1", L"10.0.0.1");
    xfWriteProfileBool(kUserSection, L"PlaySound", false);
    Open([&](xfConfigurationDlg& dialog) {
        dialog.GetGenericPage()->Edit(7103)->setText(QStringLiteral("Altra"));
        dialog.GetConnectionPage()->Edit(xfConnectionParmsDlg::kJobId)->setText(QStringLiteral("JOB"));
        dialog.GetAddressPage()->Edit(7223)->clear();
        xfAdvancedParmsDlg* advanced = dialog.GetAdvancedPage();
        advanced->Combo(xfAdvancedParmsDlg::kFontSizeId)->setCurrentIndex(3);
        advanced->Check(xfAdvancedParmsDlg::kPlaySoundId)->setChecked(true);
        // Esc from inside a page leaves the whole dialog.
        dialog.GetAddressPage()->Edit(7224)->setFocus();
        QTest::keyClick(dialog.GetAddressPage()->Edit(7224), Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(boxes.ShownIds().empty());
    EXPECT_EQ(ReadText(StyleFile()), styles);
    EXPECT_EQ(Stored(kClientServerSection, L"Jobname"), L"KV");
    EXPECT_EQ(Stored(kUserSection, L"Host1"), L"10.0.0.1");
    EXPECT_EQ(Stored(kUserSection, L"PlaySound"), L"FALSE");
    EXPECT_EQ(Stored(kUserSection, L"RagioneSocialeDitta1"), L"Ditta 1");
}

TEST_F(Configuration, OnlyAWebAddressIsOfferedAndOpened) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"https://www.example.com/kestrav", true},
        {L"http://example.com", true},
        {L"", false},
        {L"file:///etc/passwd", false},
        {L"javascript:alert(1)", false},
        {L"/usr/bin/xterm", false},
        {L"https://", false},
        {L"https://user:secret@example.com/", false},
    };
    for (const auto& entry : cases) {
        const wchar_t* const address = entry.first;
        const bool offered = entry.second;
        SCOPED_TRACE(xfToUtf8(address));
        desktop.files.clear();
        xfWriteProfileString(env->GetApplicationName(), xfConfigurationDlg::kCompanyAddressKey, address);
        xfWriteProfileString(env->GetApplicationName(), xfConfigurationDlg::kProductAddressKey, address);
        Open([&](xfConfigurationDlg& dialog) {
            for (int id : {xfConfigurationDlg::kCompanyAddressId, xfConfigurationDlg::kProductAddressId}) {
                auto* label = static_cast<QLabel*>(dialog.GetDlgItem(id));
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->isVisible(), offered);
                QTest::mouseClick(label, Qt::LeftButton);
            }
        });
        const std::vector<std::wstring> opened =
            offered ? std::vector<std::wstring>{address, address} : std::vector<std::wstring>{};
        EXPECT_EQ(desktop.files, opened);
    }
}

TEST_F(Configuration, Screenshot) {
    Open([&](xfConfigurationDlg& dialog) {
        QApplication::processEvents();
        EXPECT_TRUE(kvtest::SaveScreenshot(dialog, "configurationDialog.png"));
        dialog.GetTabWindow()->setCurrentWidget(dialog.GetAdvancedPage());
        QApplication::processEvents();
        EXPECT_TRUE(kvtest::SaveScreenshot(dialog, "configurationDialogAdvanced.png"));
    });
}

} // namespace
