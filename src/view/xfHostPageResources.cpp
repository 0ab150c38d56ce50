/*
 * Answers a text document's requests for pictures, style sheets and other resources from the parts
 * handed to SetParts, and puts a page into a viewer. Load gives every request a value, a
 * substitute when no part matches, and stores it in the document. xfSetHostPage measures a page
 * before the viewer parses it and falls back to plain text when a bound is passed.
 */
#include "xfHostPageResources.h"

#include "xfHostPageBounds.h"
#include "xfTrace.h"

#include <QByteArray>
#include <QImage>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

namespace {

// What a picture the page may not have shows as: one transparent pixel. Never an empty picture: given one,
// the document's picture handler would load the name from the local file system itself.
QImage NoPicture() {
    // The format needs an alpha channel for the transparent fill; a new QImage's pixels are
    // undefined until filled.
    QImage picture(1, 1, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    return picture;
}

} // namespace

void xfHostPageResources::SetParts(xfHostPartFinder find) {
    m_find = std::move(find);
    // The refused names belong to the earlier parts, so they go with them.
    m_refused.clear();
}

QVariant xfHostPageResources::Load(QTextDocument& document, int type, const QUrl& name) {
    const QString reference = name.toString();
    const std::string* part =
        xfFindHostPagePart(reference.toStdString(), document.baseUrl().toString().toStdString(), m_find);
    QVariant value;
    if (part == nullptr) {
        // A name asked for again is listed once, in the order of first refusal.
        if (!m_refused.contains(reference)) {
            m_refused.push_back(reference);
        }
        if (type == QTextDocument::ImageResource) {
            value = NoPicture();
        } else if (type == QTextDocument::StyleSheetResource || type == QTextDocument::HtmlResource) {
            value = QString(QLatin1String(""));
        } else {
            value = QByteArray("");
        }
    } else {
        // QByteArray copies the bytes, so a value kept by the document does not depend on the
        // part's lifetime.
        const QByteArray bytes(part->data(), static_cast<qsizetype>(part->size()));
        if (type == QTextDocument::ImageResource) {
            // A decoder, when set, replaces Qt's own reading entirely; a null picture from either
            // becomes the transparent pixel.
            const QImage picture = m_decode ? m_decode(*part, name) : QImage::fromData(bytes);
            value = picture.isNull() ? NoPicture() : picture;
        } else if (type == QTextDocument::StyleSheetResource || type == QTextDocument::HtmlResource) {
            value = QString::fromUtf8(bytes);
        } else {
            value = bytes;
        }
    }
    // Stored under the requested name, refusals too, so the document finds it in its cache the
    // next time.
    document.addResource(type, name, value);
    return value;
}

bool xfSetHostPage(QTextEdit& viewer, const QString& page) {
    // A view of the page's own UTF-16 units, not a copy: the page must stay unchanged while it is
    // used.
    const std::u16string_view text(reinterpret_cast<const char16_t*>(page.utf16()),
                                   static_cast<std::size_t>(page.size()));
    const xfHostPageMeasure measure = xfMeasureHostPage(text);
    if (measure.within) {
        viewer.setHtml(page);
        return true;
    }
    xfTraceFormat(L"xfSetHostPage: a page of %u characters shown as text: nesting %u, tables %u nested %u, "
                  L"elements %u, text %u, longest word %u (the measure stops past the first bound)",
                  static_cast<unsigned>(page.size()), static_cast<unsigned>(measure.depth),
                  static_cast<unsigned>(measure.tables), static_cast<unsigned>(measure.tableDepth),
                  static_cast<unsigned>(measure.elements), static_cast<unsigned>(measure.text),
                  static_cast<unsigned>(measure.word));
    const std::u16string plain = xfHostPagePlainText(text);
    // Set as plain text, so a "<" read from an entity shows as a character and starts no tag. The
    // notice comes on top of the text limit, which cuts only the page's own text.
    viewer.setPlainText(QString::fromStdWString(kHostPageShownAsText) + QStringLiteral("\n\n") +
                        QString::fromUtf16(plain.data(), static_cast<qsizetype>(plain.size())));
    return false;
}
