#pragma once
// The subfile settings bar's lists as a grid fills them: the grouping, sorting and totals entries, each a
// column field's name, heading and type. The main frame owns the one bar of the process; until it offers
// one, xfGetSflSettingsBar answers none and the grid's settings commands leave the bar alone.
#include <QRect>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QWidget;
class xfSflSetting;

// One entry of the bar's lists: field name, caption (the column heading) and data-type letter. Equal when
// name and caption are.
struct xfSflSettingsInfo {
    std::wstring name;
    std::wstring caption;
    std::wstring type;
    bool operator==(const xfSflSettingsInfo& other) const {
        return name == other.name && caption == other.caption;
    }
};

class xfSflSettingsBar {
public:
    virtual ~xfSflSettingsBar() = default;

    // Every list emptied.
    virtual void RefreshLists();
    virtual void AddGroupingItem(const xfSflSettingsInfo& item) { m_grouping.push_back(item); }
    virtual void AddSortingItem(const xfSflSettingsInfo& item) { m_sorting.push_back(item); }
    // The list of a summary function: "TOTAL", "AVG", "MIN", "MAX" or "COUNT".
    virtual void AddTotalItem(const xfSflSettingsInfo& item, const std::wstring& list) {
        m_totals.emplace_back(list, item);
    }
    // Floats the bar beside the grid's screen rectangle, bound to the grid, the setting current (or none).
    virtual void ShowBeside(QWidget& /*grid*/, const QRect& /*screenRect*/, const xfSflSetting* /*current*/) {}

    [[nodiscard]] const std::vector<xfSflSettingsInfo>& GetGrouping() const { return m_grouping; }
    [[nodiscard]] const std::vector<xfSflSettingsInfo>& GetSorting() const { return m_sorting; }
    [[nodiscard]] const std::vector<std::pair<std::wstring, xfSflSettingsInfo>>& GetTotals() const {
        return m_totals;
    }

private:
    std::vector<xfSflSettingsInfo> m_grouping;
    std::vector<xfSflSettingsInfo> m_sorting;
    std::vector<std::pair<std::wstring, xfSflSettingsInfo>> m_totals;
};

// The main frame's settings bar; none while no frame offers one.
[[nodiscard]] xfSflSettingsBar* xfGetSflSettingsBar();
// Where the bar comes from; empty restores the default, which answers none.
void xfSetSflSettingsBarSource(std::function<xfSflSettingsBar*()> source);
