// The popup calculator of a grid's numeric input cells (Alt+X): its result goes into the cell's record
// the way a typed value does, marked changed.
#include "xfCalcolatrice.h"
#include "xfFieldModel.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "za400EnvironmentControl.h"

#include <QPointer>

void xfSubfileControl::ShowCalculator() {
    // Plain names, not a structured binding: the lambdas below capture them.
    const std::pair<int, int> current = GetCurrentCell();
    const int row = current.first;
    const int column = current.second;
    xfFieldModel* field = GetCellField(row, column);
    if (field == nullptr || m_subfile == nullptr || !isEnabled()) {
        return;
    }
    // The column's field carries the type and the kind; the record's copy holds the value.
    const xfFieldModel* rules = m_subfile->GetColumnField(GetCellFieldIndex(row, column));
    if (rules == nullptr) {
        rules = field;
    }
    const int kind = rules->GetComponentKind();
    if (rules->GetDataType() != L'N' || (kind != 1 && kind != 45) || !IsCellEditable(row, column)) {
        return;
    }
    auto* calculator = new xfCalcolatrice(*field, nullptr, this);
    // The grid may reload (or go) while the calculator is open: the result goes to the cell only while
    // the grid exists, and the grid's store refuses it during a reload.
    const QPointer<xfSubfileControl> grid(this);
    calculator->SetResultReceiver([grid, row, column](const std::wstring& shown) {
        if (grid.isNull()) {
            return;
        }
        std::wstring text = shown;
        if (const za400EnvironmentControl* environment = xfGetEnvironment()) {
            if (const wchar_t thousands = environment->GetThousandsSeparator(); thousands != L'\0') {
                std::erase(text, thousands);
            }
        }
        (void)grid->StoreCellValue(row, column, text);
    });
    const QRect cell = visualRect(IndexOfCell(row, column));
    calculator->move(viewport()->mapToGlobal(cell.bottomLeft()));
    calculator->show();
}

int xfSubfileControl::OnAltKey(int key) {
    // The calendar (Alt+D) and the calculator (Alt+X) serve the field of the current cell: a cell without
    // one leaves the key to the form.
    if (key != Qt::Key_X && key != Qt::Key_D) {
        return 0;
    }
    const auto [row, column] = GetCurrentCell();
    if (row < 0 || GetCellField(row, column) == nullptr) {
        return 0;
    }
    if (key == Qt::Key_D) {
        ShowCalendar();
    } else {
        ShowCalculator();
    }
    return 1;
}
