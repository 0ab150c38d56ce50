#pragma once
// Edits whose text is always upper case, whatever the user types or pastes (host commands, SQL
// statements, passwords of the host's profiles).
class QLineEdit;
class QPlainTextEdit;

void xfMakeUpperCaseEdit(QLineEdit* edit);
void xfMakeUpperCaseEdit(QPlainTextEdit* edit);
