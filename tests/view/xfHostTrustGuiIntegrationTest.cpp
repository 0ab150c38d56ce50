// The question a changed certificate raises, as the user meets it: a real message box over a post of the
// session to the simulated HTTPS gateway, answered with the keyboard.
#include "../host/kvHostEnvironmentFixture.h"
#include "kvCertificates.h"
#include "kvGatewayLog.h"
#include "xfHostCertificate.h"
#include "xfKestrav400Session.h"
#include "xfMessageBox.h"
#include "xfQtMessageBox.h"
#include "xfText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;

namespace {

class HostTrustGui : public kvtest::HostEnvironmentTest {};

// Runs `answer` on the first modal message box once the event loop shows one.
void WhenTheBoxShows(const std::function<void(QMessageBox&)>& answer) {
    QTimer::singleShot(0, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            WhenTheBoxShows(answer); // the post has not asked yet: look again on the next turn
            return;
        }
        answer(*box);
    });
}

TEST_F(HostTrustGui, EnterOnTheChangedCertificateQuestionKeepsTheOldTrust) {
    kvtest::TestGateway gateway({"", true});
    ASSERT_TRUE(gateway.running());
    const fs::path other = kvtest::PlantEarlierTrust(scratch.path(), gateway.port());
    ASSERT_FALSE(other.empty());
    const fs::path trust = xfHostTrustFile(L"127.0.0.1", gateway.port());
    const std::string oldTrust = kvtest::ReadFile(trust);

    xfQtMessageBox desktopBoxes;
    xfScopedMessageBox scoped(desktopBoxes);
    QString shownText;
    WhenTheBoxShows([&shownText](QMessageBox& box) {
        shownText = box.text();
        const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
        fs::create_directories(folder);
        box.grab().save(QString::fromStdString((folder / "changedCertificate.png").string()), "PNG");
        // The user presses Enter without reading: the default button answers.
        QTest::keyClick(&box, Qt::Key_Return);
    });

    env->SetHost(xfFromUtf8(gateway.hostAndPort()));
    env->SetSecure(1);
    xfKestrav400Session session;
    ASSERT_TRUE(session.SetURL(xfFromUtf8("https://" + gateway.hostAndPort() + "/kestrav400p/jxxhtml09.pgm")));
    session.SetUserName(L"DEMO");
    session.SetPassword(L"DEMO1234");
    ASSERT_TRUE(session.Connect());
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KVDOC><KVHEAD><ACTION>GETENVS</ACTION>"
                       "</KVHEAD></KVDOC>";
    EXPECT_EQ(session.Post(body), 0);

    EXPECT_TRUE(shownText.contains(QStringLiteral("cambiato"))) << shownText.toStdString();
    EXPECT_TRUE(shownText.contains(QString::fromStdString(kvtest::OpensslFingerprint(other))));
    EXPECT_TRUE(shownText.contains(QString::fromStdString(kvtest::OpensslFingerprint(gateway.certificate()))));
    EXPECT_EQ(kvtest::ReadFile(trust), oldTrust) << "Enter is No: the old trust stays";
    EXPECT_TRUE(kvtest::GatewayLog(gateway).empty());
}

} // namespace
