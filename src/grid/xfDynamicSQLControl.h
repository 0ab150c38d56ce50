#pragma once
// The grid of a field that runs an SQL query: the subfile grid over the field's query model. Until the
// query processes are built, starting the query only counts the start (and tells the observer a test or a
// trace installs); the grid keeps showing the query model's rows.
#include "xfSubfileControlEx.h"

#include <functional>

class xfDynamicSQLModel;

class xfDynamicSQLControl : public xfSubfileControlEx {
public:
    explicit xfDynamicSQLControl(QWidget* parent = nullptr);
    ~xfDynamicSQLControl() override;

    // The grid on `page` (the page's viewport owns its window) over the query model.
    int CreateDynamicSQLWindow(xfDynamicSQLModel& model, xfFormatViewport& page);
    [[nodiscard]] xfDynamicSQLModel* GetQueryModel() const { return m_query; }
    void SetShownOnTab(bool shown) { m_shownOnTab = shown; }
    [[nodiscard]] bool IsShownOnTab() const { return m_shownOnTab; }

    void StartQuery();
    [[nodiscard]] int GetQueryStarts() const { return m_queryStarts; }
    using StartObserver = std::function<void(xfDynamicSQLControl& grid)>;
    static void SetStartObserver(StartObserver observer);

    // Hands the statement and the chart's columns, taken from the selection, to the host's chart program.
    void ShowChartOfSelection();

    // On a tab page the grid fills the page.
    void Reposition() override;

private:
    xfDynamicSQLModel* m_query = nullptr;
    bool m_shownOnTab = false;
    int m_queryStarts = 0;
};
