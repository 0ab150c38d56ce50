#pragma once
// What the field controls and the format rendering ask of a field's display attributes: the highlights
// and colour in force, non-display and the "D" display condition, the displayed and protected states and
// the cursor. The answers are operations of xfFieldModel (FieldAttributes.cpp); this header holds the
// values they answer with.
#include "xfBaseModel.h"

// Highlight mask bits (GetActiveHighlights): the display-attribute flags of the model base.
inline constexpr int kHighlightBlink = xfDisplayFlag(xfDisplayAttr::Blink);                       // 0x01
inline constexpr int kHighlightColumnSeparators = xfDisplayFlag(xfDisplayAttr::ColumnSeparators); // 0x02
inline constexpr int kHighlightHighIntensity = xfDisplayFlag(xfDisplayAttr::HighIntensity);       // 0x04
inline constexpr int kHighlightReverse = xfDisplayFlag(xfDisplayAttr::ReverseImage);              // 0x20
inline constexpr int kHighlightUnderline = xfDisplayFlag(xfDisplayAttr::Underline);               // 0x40
inline constexpr int kHighlightMask = kHighlightBlink | kHighlightColumnSeparators | kHighlightHighIntensity |
                                      kHighlightReverse | kHighlightUnderline;

// The colours of the colour keyword as the controls draw them (0x00BBGGRR).
inline constexpr int kConditionColourBlue = 0xFF0000;
inline constexpr int kConditionColourGreen = 0x359533;
inline constexpr int kConditionColourPink = 0xFF00FF;
inline constexpr int kConditionColourRed = 0x0000FF;
inline constexpr int kConditionColourTurquoise = 0xFABC03;
inline constexpr int kConditionColourYellow = 0x0380FC;
[[nodiscard]] constexpr int xfConditionColourValue(xfColour c) {
    constexpr int kValues[kColourCount] = {kConditionColourBlue,      kConditionColourGreen,
                                           kConditionColourPink,      kConditionColourRed,
                                           kConditionColourTurquoise, kConditionColourYellow};
    return kValues[static_cast<int>(c)];
}

// The code of the show message (xfShowMessage) a field model sends its attached control when its
// displayed state is set; the first parameter is the new flag, 0 or 1.
inline constexpr int kShowCodeDisplayed = 2;
