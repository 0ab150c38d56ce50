// The document field's viewers loading what the host sent, each against the floor of what it cannot
// avoid, measured in the same run:
// - TextViewerLoad: a 4 MiB 8-bit text file read into the text viewer (checked, read line by line,
//   decoded, shown) against the floor of decoding the whole file at once and setPlainText. It should cost
//   at most 1.5 times the floor.
// - WebArchiveLoad: a 2 MiB web archive (a page and its picture) read into the HTML viewer (read, parsed,
//   the page decoded and shown) against the floor of setHtml of the page already decoded. It should cost
//   at most 2 times the floor.
#include "xfFileHelpers.h"
#include "xfStaticLobControl.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfWebArchive.h"

#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTextBrowser>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::size_t kTextBytes = 4u * 1024u * 1024u;
constexpr std::size_t kArchiveBytes = 2u * 1024u * 1024u;

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Documents {
    Documents() {
        folder = xfCreateUniqueTempFolder();
        std::string text;
        for (int line = 0; text.size() < kTextBytes; ++line) {
            text +=
                "Riga " + std::to_string(line) + ": consegna al cliente, importo \x80 1.234,50 caff\xE8\r\n";
        }
        textFile = folder / "nota.txt";
        WriteBytes(textFile, text);

        std::string page = "<html><body><h1>Listino</h1>";
        for (int row = 0; page.size() < kArchiveBytes * 15 / 16; ++row) {
            page += "<p class=\"r\">Articolo " + std::to_string(row) +
                    " &mdash; prezzo = 12,50 &euro; <b>disponibile</b> <img src=\"p.gif\"></p>\n";
        }
        page += "</body></html>";
        xfWebArchive archive;
        archive.headers = {{"Subject", "Listino"}};
        xfWebArchivePart html;
        html.headers = {{"Content-Type", "text/html; charset=\"utf-8\""},
                        {"Content-Location", "http://kvdemo.example/listino.htm"}};
        html.mediaType = "text/html";
        html.body = page;
        xfWebArchivePart picture;
        picture.headers = {{"Content-Type", "image/gif"},
                           {"Content-Location", "http://kvdemo.example/p.gif"}};
        picture.mediaType = "image/gif";
        // The page's one picture, a real one (a few kilobytes), named by every row.
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(QColor(40, 110, 190));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        picture.body = png.toStdString();
        archive.parts = {html, picture};
        archive.page = 0;
        archiveFile = folder / "listino.mht";
        WriteBytes(archiveFile, xfWriteWebArchive(archive));
        pageText = QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
    }
    ~Documents() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
    std::filesystem::path textFile;
    std::filesystem::path archiveFile;
    QString pageText;
};

Documents& Files() {
    static Documents documents;
    return documents;
}

void BM_TextViewerLoad(benchmark::State& state) {
    const std::wstring path = xfFromPath(Files().textFile);
    xfTEXTActiveXController viewer;
    viewer.resize(600, 400);
    for (auto _ : state) {
        viewer.LoadFile(path);
    }
    if (viewer.GetDocumentText().size() < kTextBytes) {
        state.SkipWithError("the text did not load");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kTextBytes));
}
BENCHMARK(BM_TextViewerLoad)->Unit(benchmark::kMillisecond);

// The floor: the file read and decoded at once, then shown.
void BM_TextViewerLoadFloor(benchmark::State& state) {
    QPlainTextEdit edit;
    edit.resize(600, 400);
    for (auto _ : state) {
        const std::string bytes = ReadBytes(Files().textFile);
        edit.setPlainText(QString::fromStdWString(xfDecode(bytes, xfCodePage::Cp1252)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kTextBytes));
}
BENCHMARK(BM_TextViewerLoadFloor)->Unit(benchmark::kMillisecond);

void BM_WebArchiveLoad(benchmark::State& state) {
    const std::wstring path = xfFromPath(Files().archiveFile);
    xfHTMLActiveXController viewer;
    viewer.resize(600, 400);
    for (auto _ : state) {
        viewer.LoadFile(path);
    }
    if (viewer.GetArchive().parts.size() != 2) {
        state.SkipWithError("the archive did not load");
    }
}
BENCHMARK(BM_WebArchiveLoad)->Unit(benchmark::kMillisecond);

// The floor: the page, already decoded, shown.
void BM_WebArchiveLoadFloor(benchmark::State& state) {
    QTextBrowser browser;
    browser.resize(600, 400);
    browser.setOpenLinks(false);
    for (auto _ : state) {
        browser.setHtml(Files().pageText);
    }
}
BENCHMARK(BM_WebArchiveLoadFloor)->Unit(benchmark::kMillisecond);

} // namespace
