#include "xfUpperCaseEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

void xfMakeUpperCaseEdit(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = edit->cursorPosition();
            edit->setText(upper.left(edit->maxLength()));
            edit->setCursorPosition(cursor);
        }
    });
}

void xfUpperCaseText(QLineEdit& edit) {
    const QString upper = edit.text().toUpper();
    if (upper != edit.text()) {
        const int cursor = edit.cursorPosition();
        edit.setText(upper);
        edit.setCursorPosition(cursor);
    }
}

void xfMakeUpperCaseEdit(QPlainTextEdit* edit) {
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit]() {
        const QString text = edit->toPlainText();
        const QString upper = text.toUpper();
        if (upper == text) {
            return;
        }
        const int position = edit->textCursor().position();
        const QSignalBlocker block(edit);
        edit->setPlainText(upper);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(std::min(position, static_cast<int>(upper.size())));
        edit->setTextCursor(cursor);
    });
}
