#include "xfHostPageResources.h"

#include <QByteArray>
#include <QImage>
#include <QTextDocument>
#include <QUrl>

namespace {

// What a picture the page may not have shows as: one transparent pixel. Never an empty picture: given one,
// the document's picture handler would load the name from the local file system itself.
QImage NoPicture() {
    QImage picture(1, 1, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    return picture;
}

} // namespace

void xfHostPageResources::SetParts(xfHostPartFinder find) {
    m_find = std::move(find);
    m_refused.clear();
}

QVariant xfHostPageResources::Load(QTextDocument& document, int type, const QUrl& name) {
    const QString reference = name.toString();
    const std::string* part =
        xfFindHostPagePart(reference.toStdString(), document.baseUrl().toString().toStdString(), m_find);
    QVariant value;
    if (part == nullptr) {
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
        const QByteArray bytes(part->data(), static_cast<qsizetype>(part->size()));
        if (type == QTextDocument::ImageResource) {
            const QImage picture = m_decode ? m_decode(*part, name) : QImage::fromData(bytes);
            value = picture.isNull() ? NoPicture() : picture;
        } else if (type == QTextDocument::StyleSheetResource || type == QTextDocument::HtmlResource) {
            value = QString::fromUtf8(bytes);
        } else {
            value = bytes;
        }
    }
    document.addResource(type, name, value);
    return value;
}
