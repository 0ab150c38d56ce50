#pragma once
// The component kinds whose value a file of saved screen values never holds and a load never writes into:
// static texts, hyperlinks, frames, group boxes, scrolling texts, image buttons, charts, call links and
// field lists.

// Whether a field of the component kind is left out of saved screen values.
[[nodiscard]] bool xfIsKindWithoutSavedValue(int kind);
