// The subfile grid's side of the filter pane: the stored filter applied before the rows load, and the
// field each grid column shows.
#include "xfFiltersGrid.h"
#include "xfFormView.h"
#include "xfSflFilterList.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"

xfSflFilterHolder::xfSflFilterHolder(std::unique_ptr<xfSflFilterList> list) : m_list(std::move(list)) {
    if (!m_list) {
        m_list = std::make_unique<xfSflFilterList>();
    }
}

xfSflFilterHolder::~xfSflFilterHolder() = default;

const xfSflFilterList* xfFindStoredFilterList(const xfFormView& form, const xfSflKey& key) {
    const auto* holder = dynamic_cast<const xfSflFilterHolder*>(form.FindSflFilter(key));
    return holder != nullptr ? &holder->GetList() : nullptr;
}

void xfApplyStoredFilter(xfSubfileControl& grid) {
    xfSubfileModelEx* subfile = grid.GetSubfile();
    if (subfile == nullptr) {
        return;
    }
    const xfFormView* form = grid.FindOutermostView();
    xfSflKey key;
    if (form == nullptr || !xfMakeSflKey(subfile, key)) {
        return;
    }
    if (const xfSflFilterList* list = xfFindStoredFilterList(*form, key)) {
        subfile->ApplyFilter(list);
    }
}

xfFieldModel* xfGridColumnField(const xfSubfileControl& grid, int column) {
    if (grid.GetSubfile() == nullptr || column < 1) {
        return nullptr;
    }
    // Flat, the column's field whatever the row; multi-row, the first line of the record block that
    // shows a field there.
    const int lines = grid.IsFlat() != 0 ? 1 : std::max(grid.GetRowsPerRecord(), 1);
    for (int line = 0; line < lines; ++line) {
        const int index = grid.GetCellFieldIndex(grid.GetFirstDataRow() + line, column);
        if (index >= 0) {
            return grid.GetColumnFieldAt(index);
        }
    }
    return nullptr;
}
