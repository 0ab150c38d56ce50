/*
 * Makes strings display literally in Qt widgets, by escaping them where the widget parses rich
 * text and by fixing the format where it can be set.
 */
#include "xfPlainText.h"

#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

QString xfPlainTipText(const QString& text, Qt::WhiteSpaceMode mode) {
    if (text.isEmpty()) {
        return {};
    }
    if (mode != Qt::WhiteSpacePre) {
        return Qt::convertFromPlainText(text, mode);
    }
    QString escaped = text.toHtmlEscaped();
    // Breaks go in after escaping, or their own brackets would be escaped too: "a<b\nc" becomes
    // "a&lt;b<br>c".
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p style=\"white-space:pre\">") + escaped + QStringLiteral("</p>");
}

void xfShowPlainTip(const QPoint& place, const QString& text, QWidget* over) {
    // An empty text stays empty here, and Qt then hides the tip.
    QToolTip::showText(place, xfPlainTipText(text), over);
}

QLabel* xfPlainLabel(QLabel* label) {
    if (label != nullptr) {
        label->setTextFormat(Qt::PlainText);
    }
    return label;
}

QString xfHtmlShownAsText(const QString& text) {
    return text.toHtmlEscaped();
}
