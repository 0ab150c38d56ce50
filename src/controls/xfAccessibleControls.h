#pragma once
// What the controls that paint themselves tell a screen reader through Qt's accessibility: an output
// field or constant is a label named by its text on screen, a group box a grouping named by its caption,
// and every push button the client draws (push-button fields, the bars' buttons, the drill-down buttons)
// a push button named by its caption whose press action clicks it. A combo box field reads its label as
// its name and its choice as its value. The other stock controls (edits, check and radio buttons) keep
// Qt's own interfaces; an input field gets its name from the label before it (xfNameInputFields).
// Everything is read from the controls when it is asked for.
#include <QString>

// A caption as a screen reader reads it: the mnemonic marks dropped, a doubled "&" read as one.
[[nodiscard]] QString xfAccessibleCaption(const QString& caption);

// Installs the interfaces; installing again changes nothing.
void xfInstallAccessibleControls();
