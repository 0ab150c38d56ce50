#pragma once
// The pictures the grouping grid draws its tree with: folders that open and close, the connectors between
// a folder and its rows, and the lines of a level tree. They are built into the program; nothing a host
// sends ever names or loads one.
class QImage;

enum class xfTreeBitmap : unsigned char {
    None,
    FolderPlus,  // closed folder of a grouping, 40 x 16
    FolderMinus, // open folder of a grouping, 40 x 16
    FolderSum,   // folder of a summary, 40 x 16
    TeeConn2,    // data row of a grouping with a next sibling, 40 x 24
    AngleConn2,  // last data row of a grouping, 40 x 24
    FolderClose, // closed folder of a level tree, 17 x 15
    FolderOpen,  // open folder of a level tree, 18 x 15
    TeeConn3,    // level-tree connector to a row with a later sibling, 20 x 24
    AngleConn3,  // level-tree connector to the last child, 24 x 24
    VertConn1,   // line of an ancestor with later children, 16 x 16
    HorzConn,    // line from a level-tree leaf to its data, 40 x 16
};

// The picture's resource name ("FOLDER_PLUS"); empty for None.
[[nodiscard]] const char* xfTreeBitmapName(xfTreeBitmap bitmap);
// The picture, read once from the built-in resources; a null image for None.
[[nodiscard]] const QImage& xfTreeBitmapImage(xfTreeBitmap bitmap);
// Connectors run from the top to the bottom of their cell, so in a row taller than they are they are
// stretched to its height (never shrunk: a shrunk line could drop out); folders keep their size.
[[nodiscard]] bool xfTreeBitmapStretches(xfTreeBitmap bitmap);
