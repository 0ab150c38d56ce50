// The output bar: the host messages the environment announces, numbered on the "User Message" page in
// red on yellow; a clearing message starts the page and the numbering again, and gives the front back to the
// session page.
#include "../env/kvUIEnvironmentFixture.h"
#include "xfMessages.h"
#include "xfOutputControlBar.h"

#include <QApplication>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include "kvScreenshot.h"

namespace {

class OutputBar : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        bar = std::make_unique<xfOutputControlBar>(env.get());
        bar->resize(600, 140);
        bar->show();
    }
    void TearDown() override {
        bar.reset();
        UIEnvironmentTest::TearDown();
    }
    void Announce(int code, const std::wstring& text = {}) {
        env->UpdateAllObservers(nullptr, xfErrorMessage(code, 0, 1, 10, text));
    }
    [[nodiscard]] QString Page() const { return bar->GetUserMessage()->toPlainText(); }

    std::unique_ptr<xfOutputControlBar> bar;
};

TEST_F(OutputBar, MessagesAreNumberedOnTheUserMessagePageAndAClearingMessageStartsAgain) {
    QTabWidget& tabs = *bar->GetTabWindow();
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Sessione Internet"));
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("User Message"));
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(bar->GetSessionStatus()->property("controlId").toInt(), 3094);
    EXPECT_EQ(bar->GetUserMessage()->property("controlId").toInt(), 3095);

    Announce(1, L"Elenco clienti aggiornato");
    Announce(1, L"<b>Cliente</b> 104 bloccato");
    // Other messages of the environment leave the page alone.
    env->UpdateAllObservers(nullptr, xfErrorMessage(3, 0, 0, 0));
    env->UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0));
    Announce(1, L"Ordine 35 in attesa");
    EXPECT_EQ(Page(), QStringLiteral(" 0  Elenco clienti aggiornato\n 1  <b>Cliente</b> 104 bloccato\n"
                                     " 2  Ordine 35 in attesa"));
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_EQ(bar->GetMessageNumber(), 3);

    // Emptied, the page leaves the front to the session page; the next message brings it back.
    Announce(2);
    EXPECT_EQ(Page(), QString());
    EXPECT_EQ(tabs.currentIndex(), 0);
    Announce(1, L"Listino scaduto");
    EXPECT_EQ(Page(), QStringLiteral(" 0  Listino scaduto"));
    EXPECT_EQ(tabs.currentIndex(), 1);
    // The page counts every line it was given.
    EXPECT_EQ(bar->GetUserMessage()->GetLineCount(), 5);
    EXPECT_EQ(bar->GetSessionStatus()->toPlainText(), QString());
}

TEST_F(OutputBar, UserMessagesAreRedOnYellow) {
    Announce(1, L"IIIIIIIIII ERRORE ||||||||||");
    QApplication::processEvents();
    const QImage shot = bar->GetUserMessage()->viewport()->grab().toImage();
    EXPECT_TRUE(bar->grab().save(kvtest::ScreenshotPath("outputbar.png")));
    int red = 0;
    int yellow = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb pixel = shot.pixel(x, y) & 0xFFFFFF;
            red += pixel == 0xFF0000 ? 1 : 0;
            yellow += pixel == 0xFFFF00 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10);
    EXPECT_GT(yellow, shot.width() * shot.height() / 2);
}

} // namespace
