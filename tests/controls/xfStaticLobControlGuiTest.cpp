// The document field: the viewer its document's extension chooses, text files in UTF-16 and 8-bit text,
// web archives shown from their own parts alone, an edited document written back (or, when it cannot be,
// kept in the viewer with the user told), and the job told which field the user is in.
#include "../env/kvUIEnvironmentFixture.h"
#include "../model/kvFormatTree.h"
#include "kvRegisteredControls.h"
#include "xfFileHelpers.h"
#include "xfFormatViewport.h"
#include "xfMessageBox.h"
#include "xfStaticLobControl.h"
#include "xfTempNames.h"
#include "xfWebArchive.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Utf16(const std::u16string& text, bool mark) {
    std::string bytes = mark ? std::string("\xFF\xFE", 2) : std::string();
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// A small picture as PNG bytes.
std::string PictureBytes(QColor colour) {
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(6, 6, 12, 12, Qt::white);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A web archive as a browser saves it: the page in quoted-printable, its picture (named relative to the
// page) in Base64, and references the archive does not hold: a tracking picture on a web server, a local
// file and a script.
std::string ArchiveBytes(const std::string& extraHtml = "", QColor logoColour = QColor(40, 110, 190)) {
    const std::string page =
        "<html><head><script>document.write('x')</script></head><body><h2>Offerta 35</h2>"
        "<p>Consegna entro il 30 giugno, prezzo =E2=82=AC 1.200</p>"
        "<img src=3D\"logo.png\"><img src=3D\"http://127.0.0.1:9/kvdemo/track.gif\">"
        "<img src=3D\"file:///etc/hostname\"><a href=3D\"http://example.com/\">sito</a>" +
        extraHtml + "</body></html>";
    return "From: <Saved by the browser>\r\nSubject: Offerta\r\nMIME-Version: 1.0\r\n"
           "Content-Type: "
           "multipart/related;\r\n\ttype=\"text/html\";\r\n\tboundary=\"----=_NextPart_01\"\r\n\r\n"
           "This is a multi-part message in MIME format.\r\n\r\n"
           "------=_NextPart_01\r\nContent-Type: text/html; charset=\"utf-8\"\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "Content-Location: http://kvdemo.example/offerta/page.htm\r\n\r\n" +
           page +
           "\r\n------=_NextPart_01\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
           "Content-Location: http://kvdemo.example/offerta/logo.png\r\n\r\n" +
           xfEncodeMimeBase64(PictureBytes(logoColour)) + "\r\n------=_NextPart_01--\r\n";
}

// The document format in a window under a user-interface environment, its documents in a folder of the
// process temporary folder, where the answers put them.
class DocumentField : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        kvtest::DisplayFileFixture fixture("controls/data/docScreen.xml");
        master.SetJobLink(&job);
        kvtest::ReadDisplayFile(fixture.Root(), master);
        job.master = &master;
        docs = master.FindContainedModel(L"DOCS");
        master.GetActiveFormats() = {L"DOCS"};
        docs->SetDisplayed(1);
        window.resize(640, 420);
        view.SetWindow(&window);
        view.SetModel(docs);
        view.MeasureCellSize();
        note = master.FindField(L"WLOB_NOTE", true);
        page = master.FindField(L"WLOB_PAGE", true);
        note->SetDisplayed(1);
        page->SetDisplayed(1);
        folder = xfCreateUniqueTempFolder();
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(xfStaticLobControl::IsDocumentAllowed(xfFromPath(folder)) || fs::is_directory(folder));
    }
    void TearDown() override {
        view.DestroyComponents();
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_all, ec);
        fs::remove_all(folder, ec);
        UIEnvironmentTest::TearDown();
    }
    // A document of the temporary folder with these bytes; its path.
    std::wstring Document(const std::string& name, const std::string& bytes) {
        const fs::path file = folder / name;
        WriteBytes(file, bytes);
        return xfFromPath(file);
    }
    // The field's control made by the view with the field's value, as the form makes it.
    xfStaticLobControl* Create(xfFieldModel& field, const std::wstring& path) {
        field.SetValue(path, false);
        field.SetChanged(false);
        return dynamic_cast<xfStaticLobControl*>(view.CreateComponent(field));
    }
    void Show() {
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }

    kvtest::RegisteredControls registered;
    kvtest::FakeFormatJob job;
    xfFormatModel master;
    xfFormatModel* docs = nullptr;
    xfFieldModel* note = nullptr;
    xfFieldModel* page = nullptr;
    QWidget window;
    kvtest::FixedCellViewport view;
    fs::path folder;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(DocumentField, TheExtensionChoosesTheViewer) {
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
    };
    const Case cases[] = {
        {"offerta.MHT", ArchiveBytes(), xfStaticLobControl::kViewerHtml},
        {"nota.txt", "Riga uno\r\n", xfStaticLobControl::kViewerText},
        {"Nota.Txt", "Riga uno\r\n", xfStaticLobControl::kViewerText},
        {"fattura.pdf", "%PDF-1.4\n", xfStaticLobControl::kViewerNone},
        {"senza", "x", xfStaticLobControl::kViewerNone},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.DestroyComponents();
        xfStaticLobControl* control = Create(*note, Document(c.name, c.bytes));
        ASSERT_NE(control, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(control->GetViewerKind(), c.kind);
        EXPECT_FALSE(control->isEnabled());
        if (c.kind == xfStaticLobControl::kViewerNone) {
            EXPECT_EQ(control->GetViewer(), nullptr);
            EXPECT_FALSE(control->isVisible());
        } else if (c.kind == xfStaticLobControl::kViewerHtml) {
            ASSERT_NE(control->GetHtmlViewer(), nullptr);
            EXPECT_TRUE(control->GetHtmlViewer()->isVisible());
            EXPECT_TRUE(control->GetHtmlViewer()->toPlainText().contains(QStringLiteral("Offerta 35")));
            EXPECT_TRUE(control->GetHtmlViewer()->toPlainText().contains(QStringLiteral("€ 1.200")));
            // The page lies inside the field's gray rectangle, one pixel in.
            EXPECT_EQ(control->GetHtmlViewer()->geometry(), control->geometry().adjusted(1, 1, -1, -1));
        } else {
            ASSERT_NE(control->GetTextViewer(), nullptr);
            EXPECT_TRUE(control->GetTextViewer()->isVisible());
            EXPECT_EQ(control->GetTextViewer()->geometry(), control->geometry());
            EXPECT_EQ(control->GetTextViewer()->font().pointSize(), 10);
        }
        EXPECT_FALSE(note->IsChanged());
    }
}

TEST_F(DocumentField, TextFilesLoadAsUtf16OrAs8BitLinesAndSaveAsUtf16WithTheMark) {
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring shown;
    };
    const Case cases[] = {
        // The mark is not part of the text.
        {"utf16.txt", Utf16(u"Caff\u00E8 \u20AC5\r\nseconda", true), L"Caff\u00E8 \u20AC5\r\nseconda"},
        // 8-bit text is CP1252, read line by line, every line ended with "\r\n".
        {"ansi.txt",
         "Caff\xE8 \x80"
         "5\nseconda\r\nterza",
         L"Caff\u00E8 \u20AC5\r\nseconda\r\nterza\r\n"},
        {"empty.txt", "", L""},
        // Big-endian UTF-16 has no mark this reader knows: it is 8-bit text.
        {"be.txt",
         "\xFE\xFF"
         "AB",
         L"\u00FE\u00FFAB\r\n"},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.DestroyComponents();
        const std::wstring path = Document(c.name, c.bytes);
        xfStaticLobControl* control = Create(*note, path);
        ASSERT_NE(control, nullptr);
        xfTEXTActiveXController* text = control->GetTextViewer();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetDocumentText(), c.shown);
        EXPECT_FALSE(text->IsModified());

        // Unedited, the exchange leaves the file and the field as they are.
        EXPECT_EQ(control->DoDataExchange(1), 1);
        EXPECT_FALSE(note->IsChanged());
        EXPECT_EQ(ReadBytes(xfToPath(path)), c.bytes);

        // One character typed at the end: saved as UTF-16 with its mark, "\r\n" line ends, field changed.
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral("X"));
        EXPECT_TRUE(text->IsModified());
        EXPECT_EQ(control->DoDataExchange(1), 1);
        EXPECT_TRUE(note->IsChanged());
        EXPECT_FALSE(text->IsModified());
        std::u16string expected;
        for (const wchar_t c16 : c.shown) {
            expected += static_cast<char16_t>(c16);
        }
        EXPECT_EQ(ReadBytes(xfToPath(path)), Utf16(expected + u"X", true));
    }
}

// The web archive's page shows with the archive's own picture; the references it does not hold (a web
// server's tracking picture, a local file) are refused, never fetched or read; a link is never followed.
TEST_F(DocumentField, AWebArchiveShowsFromItsOwnPartsAlone) {
    Show();
    // A picture of this machine that the page names by its file URL and by its path.
    const fs::path local = folder / "locale.png";
    WriteBytes(local, PictureBytes(Qt::red));
    const QString localUrl = QUrl::fromLocalFile(QString::fromStdString(local.string())).toString();
    const QString localPath = QString::fromStdString(local.string());
    xfStaticLobControl* control = Create(
        *note, Document("offerta.mht", ArchiveBytes("<img src=3D\"" + localUrl.toStdString() +
                                                    "\"><img src=3D\"" + localPath.toStdString() + "\">")));
    ASSERT_NE(control, nullptr);
    xfHTMLActiveXController* html = control->GetHtmlViewer();
    ASSERT_NE(html, nullptr);
    (void)html->grab();
    QApplication::processEvents();
    const QVariant logo = html->document()->resource(QTextDocument::ImageResource, QUrl("logo.png"));
    EXPECT_TRUE(logo.isValid());
    const QStringList refused = html->GetRefusedResources();
    EXPECT_TRUE(refused.contains(QStringLiteral("http://127.0.0.1:9/kvdemo/track.gif")))
        << refused.join(",").toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("file:///etc/hostname"))) << refused.join(",").toStdString();
    EXPECT_TRUE(refused.contains(localUrl)) << refused.join(",").toStdString();
    // The path is asked for resolved against the page's place in the archive.
    EXPECT_TRUE(std::any_of(refused.begin(), refused.end(), [&](const QString& r) {
        return r.endsWith(localPath);
    })) << refused.join(",").toStdString();
    // Nothing of the local file reached the page, not even through the document's own file lookup or its
    // picture handler's: what the page got for it is no picture, or one transparent pixel.
    for (const QString& name : {localUrl, localPath}) {
        const QVariant file = html->document()->resource(QTextDocument::ImageResource, QUrl(name));
        const QImage picture = file.value<QImage>();
        EXPECT_TRUE(picture.isNull() ||
                    (picture.size() == QSize(1, 1) && picture.pixelColor(0, 0).alpha() == 0))
            << name.toStdString();
        EXPECT_TRUE(file.toByteArray().isEmpty());
    }
    const QImage shown = html->grab().toImage();
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            ASSERT_NE(shown.pixelColor(x, y), QColor(Qt::red)) << x << "," << y;
        }
    }
    EXPECT_FALSE(html->toPlainText().contains(QStringLiteral("document.write")));
    // Another archive naming its picture alike shows its own picture, not the one shown before.
    note->SetValue(Document("altra.mht", ArchiveBytes("", QColor(200, 30, 30))), false);
    control->DoDataExchange(0);
    (void)html->grab();
    const QImage other =
        html->document()->resource(QTextDocument::ImageResource, QUrl("logo.png")).value<QImage>();
    ASSERT_FALSE(other.isNull());
    EXPECT_EQ(other.pixelColor(1, 1), QColor(200, 30, 30));
    EXPECT_FALSE(html->openLinks());
    EXPECT_FALSE(html->openExternalLinks());
    // A click on the link leaves the page where it is.
    const QString before = html->toHtml();
    html->setSource(QUrl());
    QTest::mouseClick(html->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(html->toHtml(), before);
    EXPECT_EQ(html->source(), QUrl());
}

// Typing in the page saves the archive once the form's data goes to the model: the page in the toolkit's
// HTML with what was typed, the picture as it was; the field is changed. A protected archive stays
// read-only, its file untouched.
TEST_F(DocumentField, AnEditedArchiveIsSavedWithItsOtherPartsWhileAProtectedOneStaysReadOnly) {
    Show();
    const std::wstring notePath = Document("nota.mht", ArchiveBytes());
    const std::wstring pagePath = Document("pagina.mht", ArchiveBytes());
    xfStaticLobControl* editable = Create(*note, notePath);
    xfStaticLobControl* locked = Create(*page, pagePath);
    ASSERT_NE(editable, nullptr);
    ASSERT_NE(locked, nullptr);
    xfHTMLActiveXController* html = editable->GetHtmlViewer();
    ASSERT_NE(html, nullptr);
    EXPECT_TRUE(html->isReadOnly());
    html->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(html->isReadOnly()) << "editable while it has the focus";
    html->moveCursor(QTextCursor::End);
    QTest::keyClicks(html, QStringLiteral("Z9"));
    EXPECT_EQ(editable->DoDataExchange(1), 1);
    EXPECT_TRUE(note->IsChanged());
    EXPECT_TRUE(html->isReadOnly()) << "editing ends with the exchange";

    xfWebArchive saved;
    ASSERT_EQ(xfReadWebArchive(ReadBytes(xfToPath(notePath)), saved), xfWebArchiveError::None);
    ASSERT_EQ(saved.parts.size(), 2u);
    EXPECT_NE(saved.parts[0].body.find("Z9"), std::string::npos);
    EXPECT_NE(saved.parts[0].body.find("Offerta 35"), std::string::npos);
    EXPECT_EQ(saved.parts[0].location, "http://kvdemo.example/offerta/page.htm");
    EXPECT_EQ(saved.parts[1].body, PictureBytes(QColor(40, 110, 190)));
    EXPECT_EQ(saved.parts[1].location, "http://kvdemo.example/offerta/logo.png");
    EXPECT_EQ(xfWebArchiveHeader(saved.headers, "Subject"), "Offerta");

    xfHTMLActiveXController* readOnly = locked->GetHtmlViewer();
    ASSERT_NE(readOnly, nullptr);
    readOnly->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(readOnly->isReadOnly());
    QTest::keyClicks(readOnly, QStringLiteral("Q"));
    EXPECT_FALSE(readOnly->IsModified());
    EXPECT_EQ(locked->DoDataExchange(1), 1);
    EXPECT_FALSE(page->IsChanged());
    EXPECT_EQ(ReadBytes(xfToPath(pagePath)), ArchiveBytes());
}

TEST_F(DocumentField, AnArchiveTooComplexToLayOutShowsAsItsTextAndIsNeverSavedOverWithIt) {
    Show();
    std::string nested;
    for (int i = 0; i < 40; ++i) {
        nested = "<table><tr><td>" + nested + "</td></tr></table>";
    }
    const std::string bytes = ArchiveBytes(nested);
    const std::wstring path = Document("nota.mht", bytes);
    xfStaticLobControl* control = Create(*note, path);
    ASSERT_NE(control, nullptr);
    xfHTMLActiveXController* html = control->GetHtmlViewer();
    ASSERT_NE(html, nullptr);
    EXPECT_TRUE(html->toPlainText().startsWith(QString::fromStdWString(kHostPageShownAsText) +
                                               QStringLiteral("\n\nOfferta 35\nConsegna entro il 30 giugno")))
        << html->toPlainText().toStdString();
    // Editable field or not, the text is never edited and never saved in place of the page.
    html->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(html->isReadOnly());
    QTest::keyClicks(html, QStringLiteral("Z9"));
    EXPECT_FALSE(html->IsModified());
    EXPECT_EQ(control->DoDataExchange(1), 1);
    EXPECT_FALSE(note->IsChanged());
    EXPECT_EQ(ReadBytes(xfToPath(path)), bytes);
}

TEST_F(DocumentField, ATextThenAnArchiveSwapsTheViewersAndBackAgain) {
    Show();
    xfStaticLobControl* control = Create(*note, Document("nota.txt", "testo\n"));
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->GetTextViewer(), nullptr);
    EXPECT_TRUE(control->GetTextViewer()->isVisible());

    note->SetValue(Document("offerta.mht", ArchiveBytes()), false);
    control->DoDataExchange(0);
    ASSERT_NE(control->GetHtmlViewer(), nullptr);
    EXPECT_EQ(control->GetViewer(), control->GetHtmlViewer());
    EXPECT_TRUE(control->GetHtmlViewer()->isVisible());
    EXPECT_FALSE(control->GetTextViewer()->isVisible());

    // Back to a text: the text viewer made before serves again.
    xfTEXTActiveXController* first = control->GetTextViewer();
    note->SetValue(Document("altra.txt", "altro\n"), false);
    control->DoDataExchange(0);
    EXPECT_EQ(control->GetTextViewer(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(control->GetHtmlViewer()->isVisible());
    EXPECT_EQ(first->GetDocumentText(), L"altro\r\n");

    // A document of another kind, or none shown, hides it all.
    note->SetValue(Document("fattura.pdf", "%PDF"), false);
    control->DoDataExchange(0);
    EXPECT_EQ(control->GetViewer(), nullptr);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(control->isVisible());
}

TEST_F(DocumentField, FocusInTheViewerRecordsTheFieldInTheJob) {
    Show();
    xfStaticLobControl* control = Create(*note, Document("nota.txt", "testo\n"));
    ASSERT_NE(control, nullptr);
    job.cursorName.clear();
    job.focusName.clear();
    control->GetTextViewer()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(job.cursorName, L"DOCSWLOB_NOTE");
    EXPECT_EQ(job.focusName, L"WLOB_NOTE");
    EXPECT_EQ(job.current, docs);
}

// Only documents of the process temporary folder are read or written: not a file elsewhere, not a link
// inside the folder that leads out of it.
TEST_F(DocumentField, DocumentsOutsideTheTemporaryFolderAreNeitherReadNorWritten) {
    Show();
    const fs::path outside = scratch.path() / "fuori.txt";
    WriteBytes(outside, "segreto\n");
    const fs::path link = folder / "link.txt";
    fs::create_symlink(outside, link);
    for (const fs::path& path : {outside, link}) {
        SCOPED_TRACE(path.string());
        view.DestroyComponents();
        xfStaticLobControl* control = Create(*note, xfFromPath(path));
        ASSERT_NE(control, nullptr);
        ASSERT_NE(control->GetTextViewer(), nullptr);
        EXPECT_EQ(control->GetTextViewer()->toPlainText(), QString());
        QTest::keyClicks(control->GetTextViewer(), QStringLiteral("nuovo"));
        EXPECT_EQ(control->DoDataExchange(1), 0);
        EXPECT_FALSE(note->IsChanged());
        EXPECT_EQ(ReadBytes(outside), "segreto\n");
    }
    EXPECT_EQ(boxes.Shown().size(), 2u);
}

// A document that cannot be written: the file keeps what it held, the viewer keeps the user's text and
// stays modified, the field unchanged, and the user is told; the exchange fails so the answer of a
// request does not replace the text. Once the file can be written, the next exchange saves it.
TEST_F(DocumentField, AFailedSaveKeepsTheFileTheTextAndTheFieldAndTellsTheUser) {
    Show();
    const std::wstring path = Document("nota.txt", "originale\n");
    xfStaticLobControl* control = Create(*note, path);
    ASSERT_NE(control, nullptr);
    xfTEXTActiveXController* text = control->GetTextViewer();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("aggiunta"));
    // A folder where the file was: nothing can be renamed over it.
    const fs::path file = xfToPath(path);
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(control->DoDataExchange(1), 0);
    EXPECT_FALSE(note->IsChanged());
    EXPECT_TRUE(text->IsModified());
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("aggiunta")));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find(path), std::wstring::npos);
    EXPECT_TRUE(fs::is_directory(file));

    fs::remove(file);
    WriteBytes(file, "originale\n");
    EXPECT_EQ(control->DoDataExchange(1), 1);
    EXPECT_TRUE(note->IsChanged());
    EXPECT_NE(ReadBytes(file).find(Utf16(u"aggiunta", false)), std::string::npos);
}

TEST_F(DocumentField, ScreenshotOfANoteAndAnArchive) {
    window.resize(620, 300);
    Show();
    xfStaticLobControl* text =
        Create(*note, Document("nota.txt",
                               Utf16(u"Cliente: Rossi S.p.A.\r\nRichiamare luned\u00EC per l'offerta.\r\n"
                                     u"Sconto concordato 5%.",
                                     true)));
    xfStaticLobControl* archive = Create(*page, Document("offerta.mht", ArchiveBytes()));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(archive, nullptr);
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    const fs::path shots = fs::path(KV_BUILD_DIR) / "screenshots";
    fs::create_directories(shots);
    ASSERT_TRUE(image.save(QString::fromStdString((shots / "documentViewer.png").string())));
}

} // namespace
