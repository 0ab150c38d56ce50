#pragma once
// The layout the button panels share (the services commands bar and the buttons-bar viewport): buttons of
// one width in rows, filled left to right and top to bottom from a first cell, and the paging state a
// layout leaves behind for the page buttons.
#include <QRect>
#include <QWidget>

#include <algorithm>

// The cell of a layout, with exclusive right and bottom edges.
struct xfButtonCell {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct xfButtonPaging {
    int firstShown = 0;
    int lastFitted = -1;
    int pageStep = 0;
    bool morePages = false;

    // Where the previous page starts: one button back at least, so a page of one button still moves.
    [[nodiscard]] int PreviousStart() const { return std::max(firstShown - std::max(pageStep, 1), 0); }
    // Where the next page starts, or -1 when there is none: the last fully visible button opens it, and
    // the page moves by one at least.
    [[nodiscard]] int NextStart(int shownCount) const {
        if (!morePages || shownCount < lastFitted + 1) {
            return -1;
        }
        return std::max(lastFitted, firstShown + 1);
    }
};

struct xfButtonRowsMetrics {
    static constexpr int kMinWidth = 75;
    static constexpr int kMaxWidth = 100;
    static constexpr int kButtonGap = 2;
    static constexpr int kRowGapPixels = 5;
};

// The first cell and the button width for `shownCount` buttons inside `inside`, and `pagingFlag` in
// `pagingNeeded` when they do not all fit (a panel lower than one row always pages). False when the
// panel has no inside area.
inline bool xfComputeButtonCell(const QRect& inside, int shownCount, int rowHeight, int pagingFlag, int& buttonWidth,
                                int& pagingNeeded, xfButtonCell& cell) {
    if (inside.isEmpty()) {
        return false;
    }
    const int left = inside.left();
    const int top = inside.top();
    const int right = inside.left() + inside.width();
    const int bottom = inside.top() + inside.height();
    const int rows = (bottom - top) / rowHeight;
    const int perRow = std::max(shownCount / std::max(rows, 1), 1);
    buttonWidth = std::clamp((right - left) / perRow, xfButtonRowsMetrics::kMinWidth, xfButtonRowsMetrics::kMaxWidth);
    const int fitting = std::max((right - left) / buttonWidth, 1);
    pagingNeeded = shownCount >= rows * fitting ? pagingFlag : 0;
    cell = {left, top, left + buttonWidth, top + rowHeight};
    if (top == 0) {
        cell.top = 1;
        cell.bottom = rowHeight + 1;
    }
    return true;
}

// Lays the buttons of items first to last - 1 out from `cell` within `client`. `button(i)` gives item i's
// button, or null when it has none (it then takes no place); `fill(i, button)` shows the item on its
// button once placed. The paging state is set on the way: the first item placed, and once a row reaches
// below the client, the last item that fitted and the step of a page. True when a row reached below.
template <class ButtonOf, class Fill>
bool xfLayButtonRows(const xfButtonCell& cell, const QRect& client, int first, int last, int buttonWidth,
                     int rowHeight, bool rowGap, xfButtonPaging& paging, ButtonOf&& button, Fill&& fill) {
    int x = cell.left;
    int right = cell.right;
    int top = cell.top + 3;
    int bottom = cell.bottom;
    const int gap = rowGap ? xfButtonRowsMetrics::kRowGapPixels : 0;
    int rowBase = cell.top + cell.bottom;
    bool placedAny = false;
    bool below = false;
    for (int i = first; i < last; ++i) {
        QWidget* shown = button(i);
        if (shown == nullptr) {
            continue;
        }
        if (!placedAny) {
            top -= 3;
            paging.firstShown = i;
            placedAny = true;
        }
        shown->setGeometry(x, top, right - x, bottom - top);
        shown->show();
        fill(i, shown);
        x = right + xfButtonRowsMetrics::kButtonGap;
        right += buttonWidth;
        if (!below && bottom > client.bottom() + 1) {
            below = true;
            paging.morePages = true;
            paging.lastFitted = i - 1;
            paging.pageStep = i - 1 - paging.firstShown;
        }
        if (right > client.right() + 1) {
            x = cell.left;
            right = cell.right;
            top = rowBase + gap;
            bottom = top + rowHeight;
            rowBase += cell.bottom;
        }
    }
    return below;
}
