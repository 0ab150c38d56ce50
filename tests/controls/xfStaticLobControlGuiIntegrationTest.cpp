// The document fields of a session against the simulated gateway: the host sends a note (UTF-16 text) and
// an offer (a web archive whose page names a tracking picture on the gateway itself); the page shows
// without the gateway ever being asked for it, and a character typed at the end of the note goes back to
// the host with the next Enter, as UTF-16 with its mark.
#include "../view/kvControllerDoubles.h"
#include "../view/kvGatewaySessionFixture.h"
#include "CBase64Coder.h"
#include "kvGatewayLog.h"
#include "xfChildFrame.h"
#include "xfFormView.h"
#include "xfPictureBudget.h"
#include "xfPopupForm.h"
#include "xfStaticLobControl.h"

#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DocumentFieldSession : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        StartGateway("viewers");
    }
    xfFormView* OpenDocuments(const wchar_t* command = L"CALL PGM(KVDEMO/DOCPGM)") {
        if (sessions.OpenDocumentFile(command, true) == nullptr || host->area->subWindowList().isEmpty()) {
            return nullptr;
        }
        auto* frame = qobject_cast<xfChildFrame*>(host->area->subWindowList().back());
        host->window.activateWindow();
        QApplication::processEvents();
        return qobject_cast<xfFormView*>(frame->GetView());
    }
    // The document the last PROCEED request carried for the field, decoded; "<missing>" without one.
    std::string PostedDocument(const std::string& field) const {
        const std::vector<kvtest::Json> sent = Requests("PROCEED");
        if (sent.empty()) {
            return "<missing>";
        }
        const std::string& body = sent.back()["body"].text;
        const std::size_t open = body.find("<" + field + " ");
        const std::size_t close = body.find("</" + field + ">");
        if (open == std::string::npos || close == std::string::npos) {
            return "<missing>";
        }
        const std::size_t start = body.find('>', open) + 1;
        CBase64Coder coder;
        if (!coder.DecodeText(body.substr(start, close - start).c_str())) {
            return "<undecodable>";
        }
        return {reinterpret_cast<const char*>(coder.GetDecodedBytes()), coder.GetDecodedSize()};
    }
};

TEST_F(DocumentFieldSession, TheOfferFetchesNothingAndTheTypedNoteGoesBackAsUtf16) {
    xfFormView* view = OpenDocuments();
    ASSERT_NE(view, nullptr);
    auto* note = dynamic_cast<xfStaticLobControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"WLOB_NOTE"));
    auto* offer = dynamic_cast<xfStaticLobControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"WLOB_OFFER"));
    ASSERT_NE(note, nullptr);
    ASSERT_NE(offer, nullptr);
    ASSERT_NE(note->GetTextViewer(), nullptr);
    ASSERT_NE(offer->GetHtmlViewer(), nullptr);
    EXPECT_EQ(note->GetTextViewer()->GetDocumentText(),
              L"Rossi Forniture S.r.l.\r\nRichiamare luned\u00EC per l'offerta 35.\r\nSconto concordato: 5%");
    // The page is laid out and drawn: every picture it names has been looked for.
    (void)offer->GetHtmlViewer()->grab();
    QApplication::processEvents();
    EXPECT_TRUE(offer->GetHtmlViewer()->toPlainText().contains(QStringLiteral("Offerta n. 35")));
    EXPECT_TRUE(
        offer->GetHtmlViewer()->GetRefusedResources().join(' ').contains(QStringLiteral("track.gif")));

    xfTEXTActiveXController* text = note->GetTextViewer();
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), text);
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text, QStringLiteral("X"));
    // Enter belongs to the note (a new line there): the user moves to the customer number for it.
    QWidget* number = kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO");
    ASSERT_NE(number, nullptr);
    QTest::mouseClick(number, Qt::LeftButton);
    QApplication::processEvents();
    QTest::keyClick(number, Qt::Key_Return);
    QApplication::processEvents();

    const std::string posted = PostedDocument("WLOB_NOTE");
    ASSERT_GE(posted.size(), 4u) << posted;
    EXPECT_EQ(posted.substr(0, 2), std::string("\xFF\xFE", 2));
    EXPECT_EQ(posted.substr(posted.size() - 2), std::string("X\0", 2));
    std::u16string expected = u"\uFEFFRossi Forniture S.r.l.\r\nRichiamare luned\u00EC per l'offerta 35.\r\n"
                              u"Sconto concordato: 5%X";
    std::string bytes;
    for (const char16_t c : expected) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    EXPECT_EQ(posted, bytes);

    // Nothing of the archive's outside references ever reached the gateway.
    for (const kvtest::Json& entry : kvtest::GatewayLog(*gateway)) {
        EXPECT_EQ(entry["path"].text.find("track.gif"), std::string::npos);
        EXPECT_EQ(entry["path"].text.find("/kvdemo/script"), std::string::npos);
        EXPECT_EQ(entry["path"].text.find("listino"), std::string::npos);
    }
}

// The demo's customer window shows the customer's note from the host.
class DemoNoteSession : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        StartGateway("");
    }
};

TEST_F(DemoNoteSession, TheCustomerWindowShowsTheCustomersNote) {
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(host->window.windowHandle(), Qt::Key_Return);
        QApplication::processEvents();
    }
    ASSERT_FALSE(view->GetPopupForms().empty());
    auto* note =
        dynamic_cast<xfStaticLobControl*>(kvtest::FieldWidgetOf(*view->GetPopupForms().back(), L"WLOB_NOTE"));
    ASSERT_NE(note, nullptr);
    ASSERT_NE(note->GetTextViewer(), nullptr);
    EXPECT_TRUE(note->GetTextViewer()->isVisible());
    EXPECT_EQ(note->GetTextViewer()->GetDocumentText(),
              L"Cliente storico dal 1998.\r\nRichiamare per il rinnovo del listino.");
}

// Lower picture limits for one test; the limits in force come back with the test's end.
class PictureLimitsForTest {
public:
    explicit PictureLimitsForTest(const xfPictureLimits& limits) : m_saved(xfGetPictureLimits()) {
        xfSetPictureLimits(limits);
    }
    ~PictureLimitsForTest() { xfSetPictureLimits(m_saved); }

private:
    xfPictureLimits m_saved;
};

// The host's catalogue names three pictures of 100 x 100 (40,000 bytes each, decoded) in a document whose
// budget holds two: the first two are decoded, the third shows as a missing picture, and the rest of the
// page shows.
TEST_F(DocumentFieldSession, PicturesPastTheDocumentsBudgetShowAsMissing) {
    const xfPictureLimits limits = xfGetPictureLimits();
    const PictureLimitsForTest lowered({limits.screenBytes, 100000, limits.cacheBytes});
    xfFormView* view = OpenDocuments(L"CALL PGM(KVDEMO/PICPGM)");
    ASSERT_NE(view, nullptr);
    auto* offer = dynamic_cast<xfStaticLobControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"WLOB_OFFER"));
    ASSERT_NE(offer, nullptr);
    xfHTMLActiveXController* page = offer->GetHtmlViewer();
    ASSERT_NE(page, nullptr);
    (void)page->grab();
    QApplication::processEvents();
    EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("Tre articoli in offerta")));
    const auto picture = [page](const char* name) {
        return page->document()
            ->resource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(name)))
            .value<QImage>();
    };
    EXPECT_EQ(picture("uno.png").size(), QSize(100, 100));
    EXPECT_EQ(picture("due.png").size(), QSize(100, 100));
    // A missing picture is one transparent pixel: never an empty one, which the document would look up
    // in the local file system itself.
    EXPECT_EQ(picture("tre.png").size(), QSize(1, 1));
    // Named as the page resolved it against its place in the archive.
    ASSERT_EQ(page->GetOverBudgetPictures().size(), 1);
    EXPECT_EQ(page->GetOverBudgetPictures().front(),
              QStringLiteral("http://kvdemo.example/catalogo/tre.png"));
    EXPECT_TRUE(page->GetRefusedResources().isEmpty());
}

} // namespace
