// The main frame's company and application boxes and its menu-entry command, driven through a real frame:
// keys typed into the application box, companies chosen in the company box, entries handed to the frame
// as the menu tree hands them. The session template records the command each new window would run.
#include "kvMainFrameFixture.h"
#include "xfHostEnvironmentLink.h"
#include "xfMainFrameBoxes.h"
#include "xfMenuModel.h"
#include "xfProfile.h"
#include "xfServerEnvironment.h"
#include "xfWorkspaceWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace {

std::vector<std::wstring>& Opened() {
    static std::vector<std::wstring> opened;
    return opened;
}

// A session document that only notes the command it was opened for.
class RecordingDoc final : public xfDoc {
public:
    bool OnOpenDocument(const std::wstring& command) override {
        Opened().push_back(command);
        return false;
    }
};

// A menu of folders and entries, the tree the search table of the workspace also uses.
constexpr const char* kMenu = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<XFMDOC>
  <XFMNODE TYPE="F" TEXT="Menu" KEY="TREE">
    <XFMNODE TYPE="F" TEXT="Vendite" KEY="VEN">
      <XFMNODE TYPE="P" TEXT="Gestione Ordini Clienti" KEY="ORD01" SRTCT="GOC">EX ORDINI(ORD01)</XFMNODE>
      <XFMNODE TYPE="P" TEXT="Clienti - ordini aperti" KEY="CLI02" SRTCT="coa">CALL PGM(KVDEMO/CUSTPGM)</XFMNODE>
    </XFMNODE>
    <XFMNODE TYPE="F" TEXT="Cartella (FOLD)" KEY="F1">
      <XFMNODE TYPE="P" TEXT="Ordini fornitori" KEY="FOR01">CALL PGM(KVDEMO/FORPGM)</XFMNODE>
    </XFMNODE>
  </XFMNODE>
</XFMDOC>
)xml";

class FrameBoxes : public kvtest::MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        Opened().clear();
        const std::filesystem::path file = scratch.path() / "tree.xml";
        kvtest::WriteFile(file, kMenu);
        env->SetMenuFile(xfFromPath(file));
    }
    void TearDown() override {
        Opened().clear();
        MainFrameTest::TearDown();
    }
    xfMainFrame& StartFullFrame() {
        xfMainFrameOptions options;
        options.fullToolBar = true;
        options.menuTree = true;
        xfMainFrame& made = StartFrame(true, options);
        made.SetSessionTemplate(&recorder);
        return made;
    }
    static std::wstring Setting(const wchar_t* section, const std::wstring& key) {
        return xfGetProfileString(section, key, L"");
    }
    std::wstring StoredCompany() const {
        return Setting(kApplicationsSection, L"LastInformationSystem-" + env->GetHostAndPort());
    }
    void AddHostEnvironment(const wchar_t* value, const wchar_t* text) {
        auto entry = std::make_unique<xfServerEnv>();
        entry->m_value = value;
        entry->m_text = text;
        xfGetHostLink().GetServerEnvs().GetList().Add(std::move(entry));
    }
    // Types the text into the application box and presses Enter there.
    void EnterCode(const QString& text) {
        QLineEdit* edit = frame->GetApplicationBox()->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    xfMultiDocTemplate recorder{{}, [] { return std::make_unique<RecordingDoc>(); }};
};

// The company box lists the frame's nine companies, or the host's environments when the host sent some,
// and selects the stored company; a stored company that matches none gives way to the first, stored.
TEST_F(FrameBoxes, TheCompanyBoxSelectsTheStoredCompanyOrStoresTheFirst) {
    struct Case {
        const char* name;
        bool hostList;
        const wchar_t* stored;
        int selected;
        const wchar_t* company;
    };
    const Case cases[] = {
        {"nine companies, stored 3", false, L"3", 2, L"3"},
        {"nine companies, stored none of them", false, L"077", 0, L"1"},
        {"host environments, stored 002", true, L"002", 1, L"002"},
        {"host environments, stored none of them", true, L"999", 0, L"001"},
    };
    xfWriteProfileString(kUserSection, L"RagioneSocialeDitta3", L"Terza S.p.A.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfGetHostLink().GetServerEnvs().GetList().RemoveAndDeleteAll();
        if (c.hostList) {
            AddHostEnvironment(L"001", L"Demo S.p.A.");
            AddHostEnvironment(L"002", L"Demo Servizi S.r.l.");
        }
        xfWriteProfileString(kApplicationsSection, L"LastInformationSystem-" + env->GetHostAndPort(), c.stored);
        StartFullFrame();
        QComboBox* box = frame->GetCompanyBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->property("controlId").toInt(), xfMainFrame::kCompanyBoxId);
        EXPECT_EQ(box->count(), c.hostList ? 2 : xfMainFrame::kCompanies);
        EXPECT_EQ(box->currentIndex(), c.selected);
        EXPECT_EQ(StoredCompany(), c.company);
        EXPECT_EQ(env->GetCompanyId(), c.company);
        if (!c.hostList) {
            EXPECT_EQ(box->itemText(2), QStringLiteral("Terza S.p.A."));
            EXPECT_EQ(box->itemText(8), QStringLiteral("Ditta 9"));
        }
    }
    xfGetHostLink().GetServerEnvs().GetList().RemoveAndDeleteAll();
}

// Choosing a company stores its number (the frame's list) or its value (the host's list); the company box
// of the short tool bar is there too, without the application box.
TEST_F(FrameBoxes, ChoosingACompanyStoresIt) {
    xfMainFrameOptions shortBar;
    StartFrame(true, shortBar);
    ASSERT_NE(frame->GetCompanyBox(), nullptr);
    EXPECT_EQ(frame->GetApplicationBox(), nullptr);
    xfWriteProfileString(kUserSection, L"NumeroDitta4", L"040");
    frame.reset();
    StartFrame(true, shortBar);
    QComboBox* box = frame->GetCompanyBox();
    box->setCurrentIndex(3);
    emit box->activated(3);
    EXPECT_EQ(StoredCompany(), L"040");
    EXPECT_EQ(env->GetCompanyId(), L"040");

    AddHostEnvironment(L"001", L"Demo S.p.A.");
    AddHostEnvironment(L"002", L"Demo Servizi S.r.l.");
    StartFrame(true, shortBar);
    box = frame->GetCompanyBox();
    box->setCurrentIndex(1);
    emit box->activated(1);
    EXPECT_EQ(StoredCompany(), L"002");
    xfGetHostLink().GetServerEnvs().GetList().RemoveAndDeleteAll();
}

// A code typed into the application box runs through the PLXLIBEX program or the configured template
// and becomes the first recent code and the current shortcut; refused codes open nothing and change
// nothing.
TEST_F(FrameBoxes, AnEnteredApplicationCodeOpensItsCommand) {
    struct Case {
        const char* name;
        const wchar_t* commandTemplate; // nullptr: none
        bool menuCheck;
        QString typed;
        std::optional<std::wstring> opened; // nothing: refused with 57374
        const wchar_t* recent;
    };
    const Case cases[] = {
        {"trimmed, upper case, PLXLIBEX", nullptr, false, QStringLiteral(" ord01 "),
         L"CALL PGM(PLXLIBEX) PARM('EX ORD01 001')", L"ORD01"},
        {"template, first &KVCMD only", L"CALL PGM(&KVCMD) PARM(&KVCMD &KVCOMPID)", false, QStringLiteral("ab1"),
         L"CALL PGM(AB1) PARM(&KVCMD 001)", L"AB1"},
        {"template, a code that is no name", L"CALL PGM(&KVCMD)", false, QStringLiteral("A) PARM(X"),
         std::nullopt, L""},
        {"PLXLIBEX, an apostrophe stays inside the value", nullptr, false, QStringLiteral("o'k"),
         L"CALL PGM(PLXLIBEX) PARM('EX O''K 001')", L"O'K"},
        {"menu checking, a shortcut of the menu", nullptr, true, QStringLiteral("goc"),
         L"CALL PGM(PLXLIBEX) PARM('EX GOC 001')", L"GOC"},
        {"menu checking, a parenthesised code of the menu", nullptr, true, QStringLiteral("ord01"),
         L"CALL PGM(PLXLIBEX) PARM('EX ORD01 001')", L"ORD01"},
        {"menu checking, a lower-case shortcut never matches", nullptr, true, QStringLiteral("coa"), std::nullopt,
         L""},
        {"menu checking, a folder's code is no entry", nullptr, true, QStringLiteral("fold"), std::nullopt, L""},
        {"blanks only", nullptr, false, QStringLiteral("   "), std::nullopt, L""},
    };
    // The first of the frame's companies is the stored one.
    xfWriteProfileString(kUserSection, L"NumeroDitta1", L"001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfWriteProfileString(L"KESTRAV400", kApplicationCommandKey, c.commandTemplate ? c.commandTemplate : L"");
        xfWriteProfileInt(L"KESTRAV400", kMenuCheckKey, c.menuCheck ? 1 : 0);
        xfWriteProfileString(kUserSection, L"CodiceElaborato1", L"");
        xfWriteProfileString(kUserSection, L"CurrentShortcut", L"");
        Opened().clear();
        const std::size_t shownBefore = boxes.ShownIds().size();
        StartFullFrame();
        ASSERT_NE(frame->GetApplicationBox(), nullptr);
        frame->GetWorkspaceWindow()->show();
        EnterCode(c.typed);
        if (c.opened) {
            ASSERT_EQ(Opened().size(), 1u) << xfToUtf8(Opened().front()) << " / " << xfToUtf8(Opened().back());
            EXPECT_EQ(Opened()[0], *c.opened);
            EXPECT_EQ(boxes.ShownIds().size(), shownBefore);
            EXPECT_TRUE(frame->GetWorkspaceWindow()->isHidden());
        } else {
            EXPECT_TRUE(Opened().empty());
            const std::vector<unsigned> shown = boxes.ShownIds();
            const std::vector<unsigned> added(shown.begin() + static_cast<std::ptrdiff_t>(shownBefore), shown.end());
            EXPECT_EQ(added, c.typed.trimmed().isEmpty() ? std::vector<unsigned>{}
                                                         : std::vector<unsigned>{kMsgNotInUserMenu});
            EXPECT_FALSE(frame->GetWorkspaceWindow()->isHidden());
        }
        EXPECT_EQ(Setting(kUserSection, L"CodiceElaborato1"), c.recent);
        EXPECT_EQ(Setting(kUserSection, L"CurrentShortcut"), c.recent);
    }
}

// The application box shows what is typed in upper case; taking the focus it lists the typed code (unless
// it is the most recent one) and the recent codes up to the first empty one.
TEST_F(FrameBoxes, TheApplicationBoxListsTheTypedCodeAndTheRecentCodes) {
    struct Case {
        const char* name;
        std::vector<const wchar_t*> recent;
        QString typed;
        QStringList listed;
    };
    const Case cases[] = {
        {"no recent codes", {}, QStringLiteral("abc"), {QStringLiteral("ABC")}},
        {"recent codes", {L"X1", L"X2"}, QStringLiteral("abc"),
         {QStringLiteral("ABC"), QStringLiteral("X1"), QStringLiteral("X2")}},
        {"the typed code is the most recent", {L"ABC", L"X2"}, QStringLiteral("abc"),
         {QStringLiteral("ABC"), QStringLiteral("X2")}},
        {"nothing typed, a gap ends the list", {L"X1", L"", L"X3"}, QString(), {QStringLiteral("X1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 1; i <= 13; ++i) {
            const std::size_t at = static_cast<std::size_t>(i - 1);
            xfWriteProfileString(kUserSection, L"CodiceElaborato" + std::to_wstring(i),
                                 at < c.recent.size() ? c.recent[at] : L"");
        }
        StartFullFrame();
        QComboBox* box = frame->GetApplicationBox();
        ASSERT_NE(box, nullptr);
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), c.typed);
        EXPECT_EQ(box->currentText(), c.typed.toUpper());
        frame->OnApplicationBoxFocus();
        QStringList listed;
        for (int i = 0; i < box->count(); ++i) {
            listed << box->itemText(i);
        }
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(box->currentIndex(), listed.isEmpty() ? -1 : 0);
    }
}

// A chosen menu entry opens its command: with a key upper-cased, its session variables quoted, an "EX "
// entry's company as NUMAZ and its parenthesised code as the recent code, then "@@@" and the key; without
// a key an "EX " entry through PLXLIBEX, anything else as it stands.
TEST_F(FrameBoxes, AChosenMenuEntryOpensItsCommand) {
    struct Case {
        const char* name;
        const wchar_t* content;
        const wchar_t* key;
        std::wstring opened;
        const wchar_t* recent; // the first recent code and the shortcut afterwards
    };
    const Case cases[] = {
        {"EX with key", L"ex Ordini(C1) x", L"KEY", L"EX ORDINI(C1) X NUMAZ(001)@@@KEY", L"C1"},
        {"EX with key, no parentheses", L"EX ORDINI", L"K", L"EX ORDINI NUMAZ(001)@@@K", L""},
        {"EX with key, no closing parenthesis", L"EX ORDINI(C1", L"K", L"EX ORDINI(C1 NUMAZ(001)@@@K", L""},
        {"other with key, variables quoted", L"call pgm(x) parm(&KVCOMPID &KVUSRID)", L"K9",
         L"CALL PGM(X) PARM('001' 'DEMO')@@@K9", L""},
        {"EX without key", L"EX Ordini(C1)", L"", L"CALL PGM(PLXLIBEX) PARM('KESTRAV400/EX Ordini(C1) 001')", L""},
        {"EX without key, apostrophe", L"EX O'HARA", L"",
         L"CALL PGM(PLXLIBEX) PARM('KESTRAV400/EX O''HARA 001')", L""},
        {"other without key", L"wrkactjob", L"", L"wrkactjob", L""},
    };
    xfWriteProfileString(kUserSection, L"NumeroDitta1", L"001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfWriteProfileString(kUserSection, L"CodiceElaborato1", L"");
        xfWriteProfileString(kUserSection, L"CurrentShortcut", L"OLD");
        Opened().clear();
        StartFullFrame();
        frame->GetWorkspaceWindow()->show();
        xfMenuNode node;
        node.content = c.content;
        node.KEY = c.key;
        frame->OnMenuOption(node);
        ASSERT_EQ(Opened().size(), 1u);
        EXPECT_EQ(Opened()[0], c.opened);
        EXPECT_EQ(Setting(kUserSection, L"CodiceElaborato1"), c.recent);
        EXPECT_EQ(Setting(kUserSection, L"CurrentShortcut"), c.recent);
        EXPECT_TRUE(frame->GetWorkspaceWindow()->isHidden());
    }
}

// Membership in the user menu: entries without children by their shortcut or parenthesised code, exact
// case; folders never themselves; an empty menu holds nothing.
TEST_F(FrameBoxes, IsInUserMenuLooksAtTheEntriesOnly) {
    struct Case {
        const wchar_t* code;
        bool found;
    };
    const Case cases[] = {
        {L"GOC", true}, {L"goc", true},   {L"ORD01", true},  {L"KVDEMO/CUSTPGM", true},
        {L"COA", false}, {L"FOLD", false}, {L"FOR01", false}, {L"", false},
    };
    StartFullFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.code));
        EXPECT_EQ(frame->IsInUserMenu(c.code), c.found);
    }
    xfMenuModel empty;
    EXPECT_FALSE(xfIsCodeInMenu(empty.GetNodes(), L"GOC"));
}

// The tool bar with both boxes open, as the user sees the company list.
TEST_F(FrameBoxes, Screenshot) {
    AddHostEnvironment(L"001", L"Demo S.p.A.");
    AddHostEnvironment(L"002", L"Demo Servizi S.r.l.");
    xfWriteProfileString(kApplicationsSection, L"LastInformationSystem-" + env->GetHostAndPort(), L"002");
    xfWriteProfileString(kUserSection, L"CodiceElaborato1", L"ORD01");
    StartFullFrame();
    QToolBar* bar = frame->GetBar(xfMainFrame::ToolBar);
    QComboBox* box = frame->GetCompanyBox();
    frame->GetApplicationBox()->lineEdit()->setText(QStringLiteral("VEN02"));
    box->showPopup();
    QCoreApplication::processEvents();
    const QPixmap barImage = bar->grab();
    QWidget* popup = box->view()->window();
    const QPixmap listImage = popup->grab();
    const QPoint listAt = box->mapTo(bar, QPoint(0, box->height()));
    QImage shot(std::max(barImage.width(), listAt.x() + listImage.width()),
                barImage.height() + listImage.height(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, barImage);
    painter.drawPixmap(listAt.x(), barImage.height(), listImage);
    painter.end();
    box->hidePopup();
    EXPECT_EQ(box->currentText(), QStringLiteral("Demo Servizi S.r.l."));
    EXPECT_TRUE(shot.save(kvtest::ScreenshotPath("companybox.png")));
    xfGetHostLink().GetServerEnvs().GetList().RemoveAndDeleteAll();
}

} // namespace
