#pragma once
// What the subfile grid keeps on its subfile between loads: the first input field's name, the cell the
// host's cursor attribute asks for (grid row and column, -1 when none), the host's record number to show
// the cursor on (0 when none) and a rectangle that overrides the subfile's own.
#include "xfBaseModel.h"

#include <string>
#include <vector>

struct xfSubfileGridFacts {
    std::wstring firstInputField;
    int cursorRow = -1;
    int cursorColumn = -1;
    int positioningRecord = 0;
    // The form around the grid: the record number to show at the top (above 1 only), whether a scroll is
    // still to be done, whether the form adjusts itself (then the grid only adjusts the form), the first and
    // last record values that turn the adjustment on (-1 when not set), the format-and-field names
    // ("FORMAT.FIELD") of the fields overlapping the grid and of the second list, and of those to hide.
    int recordToShow = 0;
    bool pendingScroll = false;
    bool formAdjustment = false;
    int firstRecordValue = -1;
    int lastRecordValue = -1;
    std::vector<std::wstring> overlapNames;
    std::vector<std::wstring> secondNames;
    std::vector<std::wstring> hideNames;
    bool hasOverrideRect = false;
    xfPixelRect overrideRect;
};
