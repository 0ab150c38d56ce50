#include "xfSflSettingsBar.h"

namespace {

std::function<xfSflSettingsBar*()>& Source() {
    static std::function<xfSflSettingsBar*()> source;
    return source;
}

} // namespace

void xfSflSettingsBar::RefreshLists() {
    m_grouping.clear();
    m_sorting.clear();
    m_totals.clear();
}

xfSflSettingsBar* xfGetSflSettingsBar() {
    return Source() ? Source()() : nullptr;
}

void xfSetSflSettingsBarSource(std::function<xfSflSettingsBar*()> source) {
    Source() = std::move(source);
}
