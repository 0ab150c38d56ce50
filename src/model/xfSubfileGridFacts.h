#pragma once
// What the subfile grid keeps on its subfile between loads: the first input field's name, the cell the
// host's cursor attribute asks for (grid row and column, -1 when none), the host's record number to show
// the cursor on (0 when none) and a rectangle that overrides the subfile's own.
#include "xfBaseModel.h"

#include <string>

struct xfSubfileGridFacts {
    std::wstring firstInputField;
    int cursorRow = -1;
    int cursorColumn = -1;
    int positioningRecord = 0;
    bool hasOverrideRect = false;
    xfPixelRect overrideRect;
};
