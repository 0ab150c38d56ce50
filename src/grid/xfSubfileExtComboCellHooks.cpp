// Stand-ins of the multi-choice cell's hooks until that cell's own control provides them: the cell is not
// edited here and shows its composed text.
#include "xfSubfileCellControls.h"

QWidget* CreateExtComboCellEditor(QWidget* /*parent*/, xfSubfileControl& /*grid*/, int /*row*/,
                                  int /*column*/) {
    return nullptr;
}

bool PaintExtComboCell(QPainter& /*painter*/, const QRect& /*rect*/, xfSubfileControl& /*grid*/, int /*row*/,
                       int /*column*/) {
    return false;
}
