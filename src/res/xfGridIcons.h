#pragma once
// The subfile grid's own pictures, by resource id: 2212 the Excel export mark of the heading corner (16 x 16),
// 2236 the end mark below the last record (13 x 10), 2237 the more mark (17 x 12). Built into the program.
class QPixmap;

inline constexpr int kIconExcelExport = 2212;
inline constexpr int kIconEndMark = 2236;
inline constexpr int kIconMoreMark = 2237;

// The picture of the id, read once; a null pixmap for an id that is none of the three.
[[nodiscard]] const QPixmap& xfGridIcon(int id);
