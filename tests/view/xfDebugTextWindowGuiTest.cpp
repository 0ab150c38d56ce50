// The debugging views' window: the document's text decoded as it declares itself, a document too long cut
// and saying so, read only, and gone with Esc.
#include "xfDebugTextWindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

// The same letter arrives as the two bytes C3 A8 in UTF-8 and as the single byte E8 in ISO-8859-1.
// A document without a declaration is read as UTF-8.
TEST(xfDebugTextWindow, TheTextIsDecodedAsTheDocumentDeclaresItself) {
    const struct {
        std::string document;
        QString text;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><A>\xC3\xA8</A>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><A>\u00E8</A>")},
        {"<?xml version='1.0' encoding='iso-8859-1'?><A>\xE8</A>",
         QStringLiteral("<?xml version='1.0' encoding='iso-8859-1'?><A>\u00E8</A>")},
        {"<A>\xC3\xA8</A>", QStringLiteral("<A>\u00E8</A>")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfDebugText(c.document), c.text) << c.document;
    }
    // Ten bytes over the limit: exactly kDebugTextMaxBytes characters must remain, followed by a
    // blank line and a note in parentheses.
    const std::string longer(kDebugTextMaxBytes + 10, 'x');
    const QString shown = xfDebugText(longer);
    EXPECT_TRUE(shown.startsWith(QString(static_cast<qsizetype>(kDebugTextMaxBytes), QLatin1Char('x')) +
                                 QStringLiteral("\n\n(")));
    EXPECT_TRUE(shown.contains(QStringLiteral("troncato")));
}

TEST(xfDebugTextWindow, ItShowsTheTextReadOnlyAndEscClosesIt) {
    QWidget owner;
    owner.show();
    // A QPointer turns null when its widget is deleted, which lets the last check see that the
    // window is really gone and not just hidden.
    QPointer<QWidget> window =
        xfShowDebugText(&owner, QStringLiteral("Host Response (Debug)"), QStringLiteral("<KVDOC/>"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Host Response (Debug)"));
    auto* view = window->findChild<QPlainTextEdit*>();
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view, QStringLiteral("abc"));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("<KVDOC/>"));
    QTest::keyClick(view, Qt::Key_Escape);
    // The deletion is only posted by the key press, and no event loop is running here to carry it
    // out.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window, nullptr);
}

} // namespace
