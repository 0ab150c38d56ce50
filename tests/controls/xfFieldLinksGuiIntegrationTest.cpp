// A link of the host's command catalogue that names a program of this machine, chosen from the field's
// menu as a user chooses it: a right click on the customer number, "Allegati", the link's caption. The
// host chose both the caption and the command line, so the program starts only once the user, shown the
// whole command line, answers Yes; No (the default) starts nothing.
#include "../services/kvModalSteps.h"
#include "../view/kvGatewaySessionFixture.h"
#include "kvFileWait.h"
#include "kvTestSupport.h"
#include "xfHostEnvironmentLink.h"
#include "xfKestrav400Session.h"
#include "xfKvCmd.h"
#include "xfQtMessageBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Chooses the entry of that text from the menu that pops up with it, with a click on it, looking on every
// turn of the event loop for a bounded time, until the test's modal steps are cancelled. The flag says
// whether it clicked.
std::shared_ptr<bool> ClickInMenu(const QString& entry) {
    auto clicked = std::make_shared<bool>(false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const int generation = kvtest::detail::ModalGeneration();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [entry, clicked, deadline, generation, weak = std::weak_ptr<std::function<void()>>(poll)] {
        if (generation != kvtest::detail::ModalGeneration()) {
            return;
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu != nullptr && menu->isVisible()) {
            for (QAction* action : menu->actions()) {
                if (action->text() == entry) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    *clicked = true;
                    return;
                }
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // A menu without the entry is left the way a user leaves it, so that the test goes on.
            if (menu != nullptr) {
                menu->close();
            }
            return;
        }
        if (auto again = weak.lock()) {
            QTimer::singleShot(1, [again] { (*again)(); });
        }
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
    return clicked;
}

class FieldLinks : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        // The program the host's link names: it notes each start with its argument.
        program = scratch.path() / "documenti.sh";
        marker = scratch.path() / "started.txt";
        kvtest::WriteFile(program, "#!/bin/sh\necho \"$1\" >> '" + marker.string() + "'\n");
        fs::permissions(program, fs::perms::owner_all);
        // The demo's host, whose catalogue has "Documenti del cliente" run that program.
        const fs::path scenario = scratch.path() / "scenario";
        kvtest::WriteFile(
            scenario / "rules.json",
            R"({"base": "default", "rules": [{"method": "POST", "path": "/kestrav400p/jxxhtml09.pgm", )"
            R"("action": "GETKVCMD", "answer": "kvcmd.xml"}]})");
        kvtest::WriteFile(
            scenario / "kvcmd.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XFCMDDOC><XFCMD><CMDKEY>CUSTDOC</CMDKEY>"
            "<TEXT>Documenti del cliente</TEXT><KVCMD>" +
                program.string() +
                " %1</KVCMD><KVCMDCATG>5</KVCMDCATG>"
                "<V1 N=\"CUSTNO\" T=\"N\" LF=\"1\" LT=\"6\" D=\"0\" LO=\"6\"/></XFCMD></XFCMDDOC>\n");
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{scenario.string()});
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        env->GetSessionConfig().KVSCMD = 1;
        env->GetSessionConfig().KVDBLNKS = 1;
        xfKestrav400Session session;
        ASSERT_TRUE(
            session.SetURL(xfFromUtf8("http://" + gateway->hostAndPort() + "/kestrav400p/jxxhtml09.pgm")));
        session.SetUserName(L"DEMO");
        session.SetPassword(L"DEMO1234");
        ASSERT_TRUE(session.Connect());
        ASSERT_EQ(xfGetHostLink().GetCommands().LoadCommands(session, L"KVDEMO", L"DEMO", L"KVDEMO", true),
                  1);
    }
    void TearDown() override {
        kvtest::CancelModalSteps();
        xfGetHostLink().GetCommands().RemoveAll();
        GatewaySessionTest::TearDown();
    }
    // Types the customer number, then right-clicks it and chooses "Allegati" and the link; the question
    // that comes is answered with that button. The question's text, "" when none came.
    QString ChooseTheLink(QWidget* number, const QString& customer, QMessageBox::StandardButton answer) {
        number->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(number, customer);
        QString question;
        kvtest::WhenModal<QMessageBox>(
            [&question, answer](QMessageBox& box) {
                question = box.text();
                EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
                QAbstractButton* button = box.button(answer);
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
            },
            std::chrono::seconds(30), false);
        // The field's menu, then the links menu that pops up once the field's menu has closed.
        const std::shared_ptr<bool> links = ClickInMenu(QStringLiteral("Allegati"));
        const std::shared_ptr<bool> link = ClickInMenu(QStringLiteral("Documenti del cliente"));
        QTest::mousePress(number, Qt::RightButton, {}, QPoint(5, 5));
        QApplication::processEvents();
        EXPECT_TRUE(*links);
        EXPECT_TRUE(*link);
        kvtest::CancelModalSteps();
        return question;
    }

    kvtest::ScratchFolder scratch;
    fs::path program;
    fs::path marker;
    xfQtMessageBox questions;
    xfScopedMessageBox scopedQuestions{questions};
};

TEST_F(FieldLinks, AProgramTheHostsLinkNamesStartsOnlyWhenTheUserAgrees) {
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    QWidget* number = kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO");
    ASSERT_NE(number, nullptr);

    const struct {
        const char* what;
        QString customer;
        QMessageBox::StandardButton answer;
    } cases[] = {
        {"No starts nothing", QStringLiteral("101"), QMessageBox::No},
        {"Yes starts the program once", QStringLiteral("202"), QMessageBox::Yes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString question = ChooseTheLink(number, c.customer, c.answer);
        // The question shows the whole command line, the customer's value among it.
        EXPECT_TRUE(question.contains(QString::fromStdString(program.string()))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("000") + c.customer)) << question.toStdString();
    }
    ASSERT_TRUE(kvtest::WaitForFileText(marker, "000202", std::chrono::seconds(30)));
    // The answer No, given first, started nothing; Yes started the program once.
    EXPECT_EQ(kvtest::ReadFile(marker), "000202\n");
}

} // namespace
