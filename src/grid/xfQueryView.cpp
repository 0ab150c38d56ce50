/*
 * Turns the query window's buttons and F3 into actions, closing the view or charting the grid's
 * selection, and looks the grid up afresh at each chart click, so that no pointer to it is kept.
 */
#include "xfQueryView.h"

#include "xfDynamicSQLControl.h"
#include "xfDynamicSQLModel.h"
#include "xfFieldModel.h"
#include "xfQueryDoc.h"

namespace {

constexpr const wchar_t* kGridModelName = L"DSF_QUERYSFL";

} // namespace

xfViewFactory xfQueryView::Factory() {
    return [](xfDoc& document) -> QWidget* { return new xfQueryView(document); };
}

xfDynamicSQLControl* xfQueryView::FindQueryGrid() const {
    // The grid is a window of the screen's record "QUERYCTL", wherever its viewport placed it.
    for (QWidget* child : GetCanvas().findChildren<QWidget*>()) {
        auto* grid = dynamic_cast<xfDynamicSQLControl*>(child);
        if (grid == nullptr) {
            continue;
        }
        // A grid without a query model is still recognised by the model it carries itself; the
        // cast gives nullptr when that is no format model, and the grid is passed over.
        const xfFormatModel* model = grid->GetQueryModel();
        if (model == nullptr) {
            model = dynamic_cast<const xfFormatModel*>(grid->GetModel());
        }
        if (model != nullptr && model->GetName() == kGridModelName) {
            return grid;
        }
    }
    return nullptr;
}

int xfQueryView::OnButtonClick(xfFieldModel& field) {
    if (field.GetName() == xfQueryDoc::kExitButton) {
        CloseView();
        return 1;
    }
    if (field.GetName() == xfQueryDoc::kChartButton) {
        if (xfDynamicSQLControl* grid = FindQueryGrid()) {
            grid->ShowChartOfSelection();
        }
        // Without a grid the click still counts as handled.
        return 1;
    }
    return 0;
}

int xfQueryView::OnUnhandledKey(int keyId, int shiftState) {
    if (keyId == kKeyIdF3 && (shiftState & kShiftStateShift) == 0) {
        CloseView();
    }
    return 0;
}
