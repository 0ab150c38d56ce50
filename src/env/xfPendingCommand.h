#pragma once
// The three values of a command the environment keeps waiting for the next answer. A command item that
// runs at once resets them, so no waiting command runs after it.
[[nodiscard]] int xfGetPendingCommandValue(int index);
void xfSetPendingCommandValue(int index, int value);
void xfResetPendingCommandValues();
