#pragma once
// Hands the creators of the field controls to the format views; run once at start, before any view is
// built. A kind whose control class is not part of the build keeps the views' plain text view.
void xfRegisterFieldControls();
