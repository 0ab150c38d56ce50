#pragma once
// What the screen's windows tell a screen reader through Qt's accessibility: the form canvas is a form
// named by its session window's title, the session window's inner window carries the same title, and the
// input fields of a format are named by the label before them on their line. Names are worked out when
// they are asked for or when the controls are loaded, never while painting.
#include "xfFormatViewport.h"

#include <QString>

class QWidget;

// A label's text as the name of the field it stands before: blanks, dot leaders and the closing colon
// at its end dropped ("Codice cliente . . . :" names "Codice cliente").
[[nodiscard]] QString xfLabelName(const QString& label);

// Gives every input field of the components the label before it: the nearest control to its left on the
// same line of the same format that shows a label text, or none.
void xfNameInputFields(const xfComponentList& components);

// The title of the session window that holds the widget (the window title the user sees); the top-level
// window's title when no session window holds it.
[[nodiscard]] QString xfSessionTitleOf(const QWidget& widget);

// Installs the interfaces of the form canvas and of the session window's inner window; installing again
// changes nothing.
void xfInstallAccessibleViews();
