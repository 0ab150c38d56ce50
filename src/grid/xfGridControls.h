#pragma once
// Hands the format views the creator of the subfile grid; the application's start calls it once, beside
// the field controls' registration.
void xfRegisterGridControls();
