#pragma once
// Text from the host, a display file, a catalogue or a setting reaches Qt's text widgets as text. A tooltip,
// a label in its automatic format and a chart's texts take anything that looks like markup for rich text,
// and their text document then reads pictures and style sheets named in it from the local disk: a label
// <img src=/dev/zero> would eat the memory, a local picture's path would show that picture. These are the
// one way every such text is handed to those widgets; only the bounded viewers show the host's HTML.
#include <QString>

class QLabel;
class QPoint;
class QWidget;

// A tooltip's text: the text escaped inside markup of our own, its blanks and lines kept as they are, or
// with WhiteSpaceNormal wrapped where the tip is wide (a bar's button). Empty for an empty text.
[[nodiscard]] QString xfPlainTipText(const QString& text, Qt::WhiteSpaceMode mode = Qt::WhiteSpacePre);

// Shows the text as a tooltip at the place, over the widget (QToolTip has no plain-text mode).
void xfShowPlainTip(const QPoint& place, const QString& text, QWidget* over);

// The label takes every text as it stands, whatever it looks like. Returns the label.
QLabel* xfPlainLabel(QLabel* label);

// A text for a widget that reads its texts as HTML only (chart titles, series, categories and slices).
[[nodiscard]] QString xfHtmlShownAsText(const QString& text);
