/*
 * Turns the raw bytes of a document into text and shows it in a read-only window that does not
 * block the session. The two steps are separate: a caller decodes with the first function and
 * passes the result to the second.
 */
#include "xfDebugTextWindow.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// How far into the document its declaration is looked for.
constexpr std::size_t kDeclarationLength = 200;

} // namespace

QString xfDebugText(std::string_view document, bool cut) {
    cut = cut || document.size() > kDebugTextMaxBytes;
    const std::string_view shown = document.substr(0, std::min(document.size(), kDebugTextMaxBytes));
    // Read as Latin-1 because there each byte is a character, so the declaration can be searched
    // before the encoding is known.
    const QString head =
        QString::fromLatin1(shown.data(), static_cast<qsizetype>(std::min(shown.size(), kDeclarationLength)));
    // Anchored at the first character: a declaration after a blank or a byte order mark is not
    // matched, and the document is read as UTF-8.
    static const QRegularExpression latin1(QStringLiteral(R"(^<\?xml[^>]*encoding\s*=\s*["']ISO-8859-1["'])"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = latin1.match(head).hasMatch()
                       ? QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size()))
                       : QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
    if (cut) {
        text +=
            QStringLiteral("\n\n(... testo troncato: sono mostrati i primi %1 byte)").arg(kDebugTextMaxBytes);
    }
    return text;
}

QWidget* xfShowDebugText(QWidget* owner, const QString& title, const QString& text) {
    auto* window = new QDialog(owner != nullptr ? owner->window() : nullptr);
    // Closing destroys the window, so a caller must not use the returned pointer after that
    // without guarding it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    window->setWindowTitle(title);
    auto* view = new QPlainTextEdit(window);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setAccessibleName(title);
    view->setPlainText(text);
    auto* buttons = new QDialogButtonBox(window);
    QPushButton* close = buttons->addButton(QStringLiteral("Chiudi"), QDialogButtonBox::RejectRole);
    // The same slot that Esc reaches, so both ways of closing end in the deletion.
    QObject::connect(close, &QPushButton::clicked, window, &QDialog::reject);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(view, 1);
    layout->addWidget(buttons);
    window->resize(720, 520);
    window->show();
    window->raise();
    window->activateWindow();
    view->setFocus();
    return window;
}
