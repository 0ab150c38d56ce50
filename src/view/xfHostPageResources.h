#pragma once
// The one answer every viewer of a host page gives its text document when the page asks for a picture, a
// style sheet or another page: the part of the host's answer that the name stands for
// (xfHostPageReferences.h), else a value of the kind asked for that holds nothing: one transparent pixel,
// an empty text, no bytes. Never no value and never an empty picture: given either, the document (or its
// picture handler) would look the name up in the local file system itself, and a page naming "/dev/zero"
// would read without end.
#include "xfHostPageReferences.h"

#include <QImage>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <string>

class QTextDocument;
class QTextEdit;
class QUrl;

// What the user reads above the plain text of a host page too complex to lay out.
inline constexpr const wchar_t* kHostPageShownAsText =
    L"Pagina troppo complessa per essere mostrata con la sua formattazione: ne \u00e8 mostrato solo il testo.";

// Every viewer of a host page gives it to its text document here: a page within the bounds of
// xfHostPageBounds.h is set as HTML; a page past them is set as the word above and the page's plain text
// (traced with its measures). Returns whether the page was set as HTML.
bool xfSetHostPage(QTextEdit& viewer, const QString& page);

class xfHostPageResources {
public:
    // What came with the page; without a finder (the default) the page came alone and shows nothing
    // besides its text. Forgets the references refused before.
    void SetParts(xfHostPartFinder find);
    // How a picture part is decoded (a null picture: not decoded); without one, the part's bytes are
    // decoded as they stand.
    using PictureDecoder = std::function<QImage(const std::string& part, const QUrl& name)>;
    void SetPictureDecoder(PictureDecoder decode) { m_decode = std::move(decode); }

    // The value for the document's resource of that type (QTextDocument::ResourceType): a picture, a text
    // or bytes of the part, or one of that kind that holds nothing (a part that is no picture shows as
    // none). The value is filed in the document, so a page
    // naming a picture many times looks it up once. The base is the document's base address.
    QVariant Load(QTextDocument& document, int type, const QUrl& name);

    // The references the page asked for that its parts do not hold (never read, never fetched).
    [[nodiscard]] const QStringList& GetRefused() const { return m_refused; }

private:
    xfHostPartFinder m_find;
    PictureDecoder m_decode;
    QStringList m_refused;
};
