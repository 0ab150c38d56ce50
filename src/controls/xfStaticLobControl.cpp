/*
 * Shows the file a document field names in an editable viewer and writes the user's edits back to
 * that file. A value arriving through DoDataExchange(0) becomes m_path; RefreshText then has
 * CreateViewer pick or make the viewer for the extension and calls LoadFile on it. On the way back
 * DoDataExchange asks the viewer IsModified, calls SaveFile, and marks the field changed once the
 * write has succeeded. Both viewers go through ReadDocument and WriteDocument, which check the
 * folder on each call. The field and its viewers are siblings in the form's window, and the
 * field's m_loading mutes focus handling while a document is loaded and shown.
 */
#include "xfStaticLobControl.h"

#include "xfFieldController.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfLockedFile.h"
#include "xfMessageBox.h"
#include "xfPathConfinement.h"
#include "xfPicture.h"
#include "xfPictureBudget.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTimerEvent.h"
#include "xfTrace.h"

#include <QBuffer>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <filesystem>
#include <optional>

namespace {

// Documents bigger than this are not loaded: the host sends nothing bigger in one answer.
constexpr std::uintmax_t kMaxDocumentBytes = 64u * 1024u * 1024u;

// Holds true because DoDataExchange returns 0 on a failed save and leaves the edited text in the
// viewer; the path is added there on a second line.
constexpr const wchar_t* kTextSaveFailed =
    L"Impossibile salvare il documento: le modifiche restano nel campo e non sono state inviate.";

// The document's bytes, when the file may be read and is not too big.
std::optional<std::string> ReadDocument(const std::wstring& path) {
    // A refused path is traced, while a missing, unreadable or oversized file gives nullopt
    // silently. The LoadFile methods treat these cases alike and show an empty document.
    if (!xfStaticLobControl::IsDocumentAllowed(path)) {
        xfTraceFormat(L"xfStaticLobControl: the document \"%s\" lies outside the temporary folder", path);
        return std::nullopt;
    }
    std::error_code ec;
    // canonical() fails for a path that does not exist and resolves links, so the type, size and
    // content below are those of the real file.
    const std::filesystem::path file = std::filesystem::canonical(xfToPath(path), ec);
    // A file of exactly 67108864 bytes still passes, one byte more does not. file_size returns the
    // largest uintmax_t on error, so a failed query is refused as well.
    if (ec || !std::filesystem::is_regular_file(file, ec) ||
        std::filesystem::file_size(file, ec) > kMaxDocumentBytes || ec) {
        return std::nullopt;
    }
    return xfReadFileBytes(file);
}

// Writes the bytes aside and renames them over the document, so that a failed write leaves the file whole.
bool WriteDocument(const std::wstring& path, const std::string& bytes) {
    if (!xfStaticLobControl::IsDocumentAllowed(path)) {
        xfTraceFormat(L"xfStaticLobControl: the document \"%s\" lies outside the temporary folder: not saved",
                      path);
        return false;
    }
    std::error_code ec;
    // The document must still exist, since canonical() fails otherwise: saving replaces a file and
    // never creates one. Resolving links first makes the replacement hit the target and not the
    // link.
    const std::filesystem::path file = std::filesystem::canonical(xfToPath(path), ec);
    if (ec) {
        return false;
    }
    ec = xfReplaceFile(file, 0600, [&](int fd) -> std::error_code {
        // errno is turned into an error_code right after the failed write, before another call can
        // overwrite it; the empty error_code below means success.
        if (!xfWriteAll(fd, bytes)) {
            return {errno, std::generic_category()};
        }
        return {};
    });
    if (ec) {
        xfTraceFormat(L"xfStaticLobControl: the document \"%s\" could not be saved: %s", path,
                      xfFromUtf8(ec.message()));
        return false;
    }
    return true;
}

// The page's text in its character set: the part's own, else the one the page declares, else CP1252.
QString DecodePage(const xfWebArchivePart& page) {
    const QByteArrayView bytes(page.body.data(), static_cast<qsizetype>(page.body.size()));
    std::string charset = page.charset;
    if (charset.empty()) {
        if (const std::optional<QStringConverter::Encoding> declared =
                QStringConverter::encodingForHtml(bytes)) {
            QStringDecoder decoder(*declared);
            return decoder.decode(bytes);
        }
    }
    // US-ASCII bytes mean the same in CP1252, so both names share one path.
    if (charset == "windows-1252" || charset == "cp1252" || charset == "us-ascii" || charset.empty()) {
        return QString::fromStdWString(xfDecode(page.body, xfCodePage::Cp1252));
    }
    QStringDecoder decoder(charset.c_str());
    // QStringDecoder is invalid for a character set name it does not know; the page is then read
    // as CP1252 so that something can still be shown.
    if (!decoder.isValid()) {
        return QString::fromStdWString(xfDecode(page.body, xfCodePage::Cp1252));
    }
    return decoder.decode(bytes);
}

// A viewer of the document field placed over the field's rectangle in the form, named by its control id.
bool PlaceViewer(QWidget& viewer, const xfStaticLobControl* owner, const QRect& rect, QWidget* parent, int id) {
    // On false the viewer has no parent yet, so the calling field must delete it; after success
    // the parent window owns it.
    if (owner == nullptr || parent == nullptr) {
        return false;
    }
    // setParent leaves a widget hidden, so nothing appears before ShowViewer.
    viewer.setParent(parent);
    viewer.setObjectName(QStringLiteral("lob%1").arg(id));
    viewer.setGeometry(rect);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The viewer protocol

void xfLOBActiveXController::BindToOwner(xfStaticLobControl* owner) {
    // The owner must not be null, which PlaceViewer has tested by now. Field, model and format
    // view are set before CreateController, which is virtual and runs the viewer's own override.
    m_ownerField = owner;
    SetModel(owner->GetModel());
    SetOwner(owner->GetOwner());
    (void)CreateController();
}

void xfLOBActiveXController::OnFieldFocus() {
    // m_ownerField is null until BindToOwner, so a focus event that comes earlier is dropped too.
    if (m_ownerField == nullptr || m_ownerField->IsLoading()) {
        return;
    }
    xfFieldViewport::OnFieldFocus();
}

int xfLOBActiveXController::RouteKeyMessage(int message, QEvent* event) {
    if ((message == kMsgKeyDown || message == kMsgKeyUp) && event != nullptr) {
        // The cast relies on the caller passing a QKeyEvent with these two messages; other
        // messages skip it.
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            return 0;
        }
    }
    return xfFieldViewport::RouteKeyMessage(message, event);
}

// ---------------------------------------------------------------------------------------------------------
// The HTML viewer

xfHTMLActiveXController::xfHTMLActiveXController() {
    SetWindow(this);
    // Links are shown, never followed, inside or outside the program.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // The page stays read-only until OnFieldFocus switches editing on.
    setReadOnly(true);
    hide();
}

xfHTMLActiveXController::~xfHTMLActiveXController() = default;

bool xfHTMLActiveXController::CreateViewer(xfStaticLobControl* owner, const QRect& rect, QWidget* parent,
                                           int id) {
    if (!PlaceViewer(*this, owner, rect, parent, id)) {
        return false;
    }
    BindToOwner(owner);
    return true;
}

int xfHTMLActiveXController::CreateController() {
    // The base call has to come first, because GetFieldController() is dereferenced right after
    // it.
    const int made = xfFieldViewport::CreateController();
    // The mouse reaches the page, not the frame: the controller watches both.
    GetFieldController()->Attach(viewport());
    return made;
}

void xfHTMLActiveXController::LoadFile(const std::wstring& path) {
    // The budget goes before the archive it was built from is replaced; while it is null,
    // DecodePicture returns a null image.
    m_pictures.reset();
    m_archive = {};
    // The callbacks capture the viewer and look into m_archive when called, so they serve
    // whichever archive is loaded at that moment.
    m_resources.SetParts([this](std::string_view reference) -> const std::string* {
        const xfWebArchivePart* part = m_archive.FindPart(reference);
        return part != nullptr ? &part->body : nullptr;
    });
    // The pictures the page names are decoded within the document's budget.
    m_resources.SetPictureDecoder([this](const std::string& body, const QUrl& name) -> QImage {
        // The callback gets only the body, so its part is found by address, not by content: two
        // parts with equal bytes stay distinct. This needs the very body the lookup above
        // returned; a copy would match no part and give a null image.
        for (const xfWebArchivePart& part : m_archive.parts) {
            if (&part.body == &body) {
                return DecodePicture(part, name);
            }
        }
        return {};
    });
    m_overBudget.clear();
    // Both stay empty when the file is refused, unreadable or no web archive. The steps below run
    // all the same, so the document shown before is cleared.
    QString page;
    QUrl base;
    if (const std::optional<std::string> bytes = ReadDocument(path)) {
        const xfWebArchiveError error = xfReadWebArchive(*bytes, m_archive);
        if (error != xfWebArchiveError::None) {
            xfTraceFormat(L"xfHTMLActiveXController: \"%s\" is not a web archive (%d)", path,
                          static_cast<int>(error));
        } else {
            const xfWebArchivePart& part = m_archive.parts[static_cast<std::size_t>(m_archive.page)];
            page = DecodePage(part);
            base = QUrl(QString::fromStdString(part.location));
        }
    }
    // Made after the archive is filled and before the page is set, because setting the page can
    // already ask for pictures, and DecodePicture refuses them without a budget.
    m_pictures = std::make_unique<xfWebArchivePictures>(m_archive, xfGetPictureLimits().documentBytes);
    // The pictures of the archive shown before go with it; the base first, so that the page's relative
    // references resolve against its own place in the archive.
    document()->clear();
    document()->setBaseUrl(base);
    m_shownAsText = !xfSetHostPage(*this, page);
    // Clears both flags once the page is in place, so that only later edits count.
    SetModified(false);
}

bool xfHTMLActiveXController::SaveFile(const std::wstring& path) {
    if (m_shownAsText || m_archive.page < 0 || static_cast<std::size_t>(m_archive.page) >= m_archive.parts.size()) {
        return false;
    }
    // The changes go into a copy, so that m_archive still matches the file when the write fails.
    xfWebArchive saved = m_archive;
    xfWebArchivePart& page = saved.parts[static_cast<std::size_t>(saved.page)];
    page.body = toHtml().toUtf8().toStdString();
    // Must change together with the body: with an old "windows-1252" left here, the UTF-8 bytes C3
    // A8 of "è" would be read back as two characters.
    page.charset = "utf-8";
    if (!WriteDocument(path, xfWriteWebArchive(saved))) {
        return false;
    }
    // The copy has the same parts in the same order, so the indexes DecodePicture computes still
    // name the same pictures.
    m_archive = std::move(saved);
    SetModified(false);
    SetEditable(false);
    return true;
}

bool xfHTMLActiveXController::IsModified() {
    // Typing raises the document's own flag without passing through SetModified, so both flags are
    // asked.
    return m_modified || document()->isModified();
}

void xfHTMLActiveXController::SetModified(bool modified) {
    m_modified = modified;
    document()->setModified(modified);
}

void xfHTMLActiveXController::SetEditable(bool editable) {
    xfFieldModel* field = GetField();
    // A refusal leaves the current state as it is, and switching editing off is never refused. A
    // viewer without a field counts as not protected.
    if (editable && ((field != nullptr && field->IsProtected() != 0) || m_shownAsText)) {
        return;
    }
    setReadOnly(!editable);
    // Read-only or not, a link is never followed: the browser keeps only what does not navigate.
    if (!editable) {
        // Set after setReadOnly, which assigns interaction flags of its own.
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
}

void xfHTMLActiveXController::OnFieldFocus() {
    // The base class's test is repeated because SetEditable(true) must be skipped too; otherwise a
    // focus change during loading would open the page for editing.
    if (m_ownerField == nullptr || m_ownerField->IsLoading()) {
        return;
    }
    xfFieldViewport::OnFieldFocus();
    SetEditable(true);
}

QVariant xfHTMLActiveXController::loadResource(int type, const QUrl& name) {
    // m_resources answers through the two callbacks set in LoadFile, which is how a picture the
    // page names reaches DecodePicture.
    return m_resources.Load(*document(), type, name);
}

QImage xfHTMLActiveXController::DecodePicture(const xfWebArchivePart& part, const QUrl& name) {
    if (!m_pictures || m_archive.parts.empty()) {
        return {};
    }
    // The part must be an element of m_archive.parts, not a copy: its distance from the start is
    // its index, so the third part gives 2.
    const auto index = static_cast<std::size_t>(&part - m_archive.parts.data());
    // fromRawData borrows the part's bytes without copying; the archive must not change while the
    // reader is in use.
    QByteArray bytes = QByteArray::fromRawData(part.body.data(), static_cast<qsizetype>(part.body.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The limit is static in QImageReader and holds for every reader in the process, not just this
    // one.
    QImageReader::setAllocationLimit(xfPicture::kAllocationLimitMb);
    QImageReader reader(&buffer);
    // Orientation stored in the picture is not applied, so the decoded image keeps the width and
    // height tested below.
    reader.setAutoTransform(false);
    // The decoder's own reading of the header: what it will allocate.
    const QSize announced = reader.size();
    const int bits = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    // An invalid size has sides of -1, which are raised to 0 before the cast to unsigned could
    // make them huge. At least 4 bytes are charged per pixel: an 8-bit or 32-bit format counts 4,
    // a 64-bit one (64 + 7) / 8 = 8.
    const xfPictureSize decoded{static_cast<std::uint32_t>(std::max(announced.width(), 0)),
                                static_cast<std::uint32_t>(std::max(announced.height(), 0)),
                                bits > 32 ? static_cast<std::uint32_t>((bits + 7) / 8) : 4u};
    // Only an Unsized answer is settled with the decoder's size; if the decoder has no valid size
    // either, the picture counts as over budget.
    xfWebArchivePictures::Verdict verdict = m_pictures->Admit(index);
    if (verdict == xfWebArchivePictures::Verdict::Unsized) {
        verdict = announced.isValid() ? m_pictures->AdmitSize(index, decoded)
                                      : xfWebArchivePictures::Verdict::OverBudget;
    }
    // A picture the decoder finds larger than it was charged for is not decoded either.
    const bool fits =
        verdict == xfWebArchivePictures::Verdict::Decode && announced.isValid() &&
        announced.width() <= xfPicture::kMaxSide && announced.height() <= xfPicture::kMaxSide &&
        xfDecodedPictureBytes(decoded) <= xfDecodedPictureBytes(m_pictures->GetChargedSize(index));
    if (!fits) {
        // A picture is listed once, however often the page asks for it; the trace is written each
        // time.
        if (!m_overBudget.contains(name.toString())) {
            m_overBudget.push_back(name.toString());
        }
        xfTraceFormat(L"xfHTMLActiveXController: the picture \"%s\" is not decoded: its header "
                      L"tells no size, or the document's pictures would pass %u bytes",
                      name.toString().toStdWString(), m_pictures->GetLimitBytes());
        return {};
    }
    QImage image;
    // A picture that fits but fails to decode also gives a null image, yet is not listed as over
    // budget.
    if (!reader.read(&image)) {
        return {};
    }
    return image;
}

// ---------------------------------------------------------------------------------------------------------
// The text viewer

xfTEXTActiveXController::xfTEXTActiveXController() {
    SetWindow(this);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    hide();
    // setPlainText in LoadFile emits textChanged as well; m_loading keeps that from counting as an
    // edit.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading) {
            m_modified = true;
        }
    });
}

xfTEXTActiveXController::~xfTEXTActiveXController() = default;

bool xfTEXTActiveXController::CreateViewer(xfStaticLobControl* owner, const QRect& rect, QWidget* parent,
                                           int id) {
    if (!PlaceViewer(*this, owner, rect, parent, id)) {
        return false;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    setFont(font);
    BindToOwner(owner);
    return true;
}

int xfTEXTActiveXController::CreateController() {
    const int made = xfFieldViewport::CreateController();
    GetFieldController()->Attach(viewport());
    return made;
}

std::wstring xfTEXTActiveXController::DecodeDocument(std::string_view bytes) {
    std::wstring text;
    // The casts matter where char is signed: the byte 0xFF would then compare as -1 and the mark
    // would never match.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // UTF-16, little-endian, after the mark; an odd last byte is no character.
        const std::size_t units = (bytes.size() - 2) / 2;
        std::u16string utf16(units, u'\0');
        for (std::size_t i = 0; i < units; ++i) {
            // The low byte comes first, so AC 20 gives 0x20AC. Building the units by hand keeps
            // the result independent of the machine's byte order; a file with nothing after the
            // mark gives an empty text.
            utf16[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                             (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
        }
        return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size())).toStdWString();
    }
    // A single-byte code page decodes byte by byte, so the whole text is decoded at once and its lines then
    // ended with "\r\n" as they are read: a "\r" before the "\n" belongs to the line end, and the last line
    // gets one too.
    const std::wstring decoded = xfDecode(bytes, xfCodePage::Cp1252);
    // An estimate of one added character per 32, plus the last line end: 3200 characters reserve
    // 3302. A text with more line ends simply grows.
    text.reserve(decoded.size() + decoded.size() / 32 + 2);
    std::size_t at = 0;
    while (at < decoded.size()) {
        const std::size_t end = decoded.find(L'\n', at);
        // With "a\r\nb" the first pass finds end 2, steps stop back to 1 and adds "a\r\n"; the
        // second finds no "\n", takes stop 4 and adds "b\r\n". A text that ends in "\n" gets no
        // extra empty line, and an empty one stays empty.
        std::size_t stop = end == std::wstring::npos ? decoded.size() : end;
        // The test against at keeps an empty line from looking back into the line before it. Just
        // one "\r" is dropped, so "a\r\r\n" keeps the other.
        if (stop > at && decoded[stop - 1] == L'\r') {
            --stop;
        }
        text.append(decoded, at, stop - at);
        text += L"\r\n";
        at = end == std::wstring::npos ? decoded.size() : end + 1;
    }
    return text;
}

std::string xfTEXTActiveXController::EncodeDocument(const QString& text) {
    QString lines = text;
    // Pairs are reduced to "\n" first; otherwise an existing "\r\n" would become "\r\r\n" in the
    // next step.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    std::string bytes;
    bytes.reserve(2 + static_cast<std::size_t>(lines.size()) * 2);
    bytes += static_cast<char>(0xFF);
    bytes += static_cast<char>(0xFE);
    // The loop runs over UTF-16 units, so a character outside the basic plane is written as its
    // two surrogates. The unit 0x20AC becomes AC 20, as DecodeDocument reads it.
    for (const QChar c : lines) {
        const char16_t unit = c.unicode();
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

void xfTEXTActiveXController::LoadFile(const std::wstring& path) {
    // Cleared first, so that a document that cannot be read shows an empty box and not the
    // previous text.
    m_text.clear();
    if (const std::optional<std::string> bytes = ReadDocument(path)) {
        m_text = DecodeDocument(*bytes);
    }
    m_loading = true;
    setPlainText(QString::fromStdWString(m_text));
    m_loading = false;
    SetModified(false);
}

bool xfTEXTActiveXController::SaveFile(const std::wstring& path) {
    // The text comes from the widget, since m_text keeps what was loaded. A CP1252 file therefore
    // becomes UTF-16, and its mark tells DecodeDocument so at the next load.
    if (!WriteDocument(path, EncodeDocument(toPlainText()))) {
        return false;
    }
    SetModified(false);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The document field

xfStaticLobControl::xfStaticLobControl(QWidget* parent) : xfStaticControl(parent) {
    // A gray rectangle under the viewer, never a focus stop of its own.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setForegroundRole(QPalette::Mid);
    setAutoFillBackground(false);
    setEnabled(false);
}

// A viewer already destroyed with the window reads as null through its QPointer, and deleting null
// does nothing.
xfStaticLobControl::~xfStaticLobControl() {
    // The viewers are siblings in the form's window; whichever is still there goes with the field.
    delete m_html.data();
    delete m_text.data();
}

int xfStaticLobControl::ViewerKindOf(const std::wstring& path) {
    const std::size_t dot = path.rfind(L'.');
    const std::size_t slash = path.find_last_of(L"/\\");
    // A dot before the last separator belongs to a folder: "a.txt/file" has no extension, while
    // "a/PAGE.MHT" gives the HTML viewer.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
        return kViewerNone;
    }
    std::wstring extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    if (extension == L".mht") {
        return kViewerHtml;
    }
    if (extension == L".txt") {
        return kViewerText;
    }
    return kViewerNone;
}

bool xfStaticLobControl::IsDocumentAllowed(const std::wstring& path) {
    if (path.empty()) {
        return false;
    }
    const std::filesystem::path folder = xfGetProcessTempFolder();
    // Without a temporary folder every path is refused.
    return !folder.empty() && xfIsWithinFolder(xfFromPath(folder), path);
}

bool xfStaticLobControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    // The path is taken before CreateWindow, because the RefreshText reached from there reads
    // m_path.
    if (model != nullptr) {
        m_path = model->GetShownText();
    }
    // Placing the window shows the document when there is one to show (RefreshText); otherwise the window
    // stays hidden, also once the form shows.
    const bool created = CreateWindow(model, view, true);
    // An explicit hide() is more than the default hidden state: without it Qt would show the
    // widget along with its parent.
    if (isHidden()) {
        hide();
    }
    return created;
}

bool xfStaticLobControl::CreateViewer() {
    const int kind = ViewerKindOf(m_path);
    // With no viewer in use the kind follows the path, and an empty path gives kViewerNone. Once a
    // viewer is in use, an empty path leaves it and its kind alone.
    if (m_viewer == nullptr) {
        m_kind = kind;
    } else if (!m_path.empty() && kind != m_kind) {
        // The old viewer is hidden and kept: going from ".mht" to ".txt" and back finds the first
        // HTML viewer again in m_html.
        m_viewer->HideViewer();
        m_viewer = nullptr;
        m_kind = kind;
    }
    if (m_viewer != nullptr || m_kind == kViewerNone || parentWidget() == nullptr) {
        return m_viewer != nullptr;
    }
    // geometry() is in the parent's coordinates, which are also those of the viewer, a sibling of
    // this field.
    QRect rect = geometry();
    // A viewer made takes the format's next control id.
    const auto nextId = [this] {
        xfFormatModel* format = GetFieldFormat();
        return format != nullptr ? format->NextSequence() : 0;
    };
    if (m_kind == kViewerHtml) {
        // One pixel less on each side leaves the field's frame visible: 100 by 50 at (10, 20)
        // becomes 98 by 48 at (11, 21). The text viewer takes the whole rectangle.
        rect.adjust(1, 1, -1, -1);
        if (m_html.isNull()) {
            auto* viewer = new xfHTMLActiveXController();
            if (viewer->CreateViewer(this, rect, parentWidget(), nextId())) {
                m_html = viewer;
            } else {
                delete viewer;
            }
        }
        m_viewer = m_html.data();
    } else {
        if (m_text.isNull()) {
            auto* viewer = new xfTEXTActiveXController();
            if (viewer->CreateViewer(this, rect, parentWidget(), nextId())) {
                m_text = viewer;
            } else {
                delete viewer;
            }
        }
        m_viewer = m_text.data();
    }
    m_viewerCreated = m_viewer != nullptr;
    return m_viewer != nullptr;
}

void xfStaticLobControl::RefreshText() {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    // While the format is not active, the viewer and its visibility are left as they are.
    if (field == nullptr || format == nullptr || !format->IsFormatActive(format->GetName())) {
        return;
    }
    // CreateViewer comes last in the test, so that no viewer is made for a field that is not
    // displayed or has no path.
    if (field->IsDisplayed() != 0 && !m_path.empty() && CreateViewer()) {
        show();
        // While the document loads and its viewer appears, focus moves are not the user's.
        m_loading = true;
        m_viewer->LoadFile(m_path);
        m_viewer->ShowViewer();
        m_loading = false;
        // Filling the viewer from the file is not an edit, so the field must not count as changed.
        field->SetChanged(false);
        return;
    }
    if (m_viewer != nullptr) {
        m_viewer->HideViewer();
    }
    hide();
}

int xfStaticLobControl::DoDataExchange(int save) {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return 1;
    }
    if (save == 0) {
        m_path = field->GetShownText();
        RefreshText();
        return 1;
    }
    // Without a path or a viewer there is nothing to save, which counts as success.
    if (m_path.empty() || m_viewer == nullptr) {
        return 1;
    }
    if (m_viewer->IsModified()) {
        // SaveFile clears the modified flag only on success. After a failure the method returns
        // before SetEditable(false), so the text stays editable and the next exchange tries the
        // save again.
        if (!m_viewer->SaveFile(m_path)) {
            xfMessageBoxRequest box;
            box.text = std::wstring(kTextSaveFailed) + L"\n" + m_path;
            box.icon = xfMsgIcon::Warning;
            (void)xfMessageBox(box);
            return 0;
        }
        // Set only after the file holds the new text, because this mark is what makes the request
        // carry the document.
        field->SetChanged(true);
    }
    m_viewer->SetEditable(false);
    return 1;
}

void xfStaticLobControl::DetachModel() {
    // BindToOwner gave each viewer the model as well, so both must let go of it, including one
    // that is hidden because the other kind is in use.
    if (!m_html.isNull()) {
        m_html->DetachModel();
    }
    if (!m_text.isNull()) {
        m_text->DetachModel();
    }
    xfStaticControl::DetachModel();
}

int xfStaticLobControl::OnTimerEvent(xfTimerEvent& event) {
    return event.IsBusy() ? 0 : 1;
}

void xfStaticLobControl::focusInEvent(QFocusEvent* event) {
    xfStaticControl::focusInEvent(event);
    NotifyFieldFocus();
    if (m_viewer != nullptr) {
        // The field passes the focus on, since the editing happens in the viewer; the HTML viewer
        // opens its page for editing when its own OnFieldFocus runs.
        m_viewer->FocusViewer();
    }
}
