#pragma once
// Edits whose text is always upper case, whatever the user types or pastes (host commands, SQL
// statements, passwords of the host's profiles).
class QLineEdit;
class QPlainTextEdit;

void xfMakeUpperCaseEdit(QLineEdit* edit);
// Upper-cases the edit's text now, the caret where it was.
void xfUpperCaseText(QLineEdit& edit);
void xfMakeUpperCaseEdit(QPlainTextEdit* edit);
