#pragma once
// The tab container of a tab-control record format: every query field of the format (component code 47)
// becomes a tab whose page shows the field's query as a grid. Choosing a tab starts its query unless it was
// the last one started; after the screen's data were saved the visible tab's query runs again at the next
// load, and a change of a field the visible query refers to ("&NAME.") runs it again too.
//
// The container is a QTabWidget in the window of the view that made it, and the format view of the
// tab-control format; each page (xfTabDialog) is the format view of its tab's query model, whose grid is
// its one component. The pages are the container's components, so that whatever the form does to its
// controls (timers, focus, data exchange, refresh, tree commands) reaches the grids on the tabs too.
#include "xfFormatViewport.h"

#include <QTabWidget>

#include <memory>
#include <string>
#include <vector>

class xfDynamicSQLControl;
class xfDynamicSQLModel;

class xfTabDialog : public QWidget, public xfFormatViewport {
public:
    xfTabDialog(xfDynamicSQLModel& model, xfFormatViewport& tabs, QWidget* parent);
    ~xfTabDialog() override;

    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfTabDialog*>(this); }
    [[nodiscard]] xfDynamicSQLModel* GetQueryModel() const { return m_query; }
    // The page's grid fills the page.
    void AddGrid(xfDynamicSQLControl& grid);
    [[nodiscard]] xfDynamicSQLControl* GetGrid() const;
    // Enter goes to the format's controller (the page's own, else the nearest one up the tree), whose
    // answer is returned; anything else is offered to that controller's pre-translation. True when taken.
    bool PreTranslateMessage(QEvent* event);

protected:
    bool event(QEvent* event) override;
    // The grid's timer runs on the page's window: its ticks fire the page's timer walk.
    void timerEvent(QTimerEvent* event) override;

private:
    xfDynamicSQLModel* m_query = nullptr;
};

class xf3DTabControl : public QTabWidget, public xfFormatViewport {
public:
    xf3DTabControl(xfFormatModel& format, xfFormatViewport& creator);
    ~xf3DTabControl() override;

    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xf3DTabControl*>(this); }
    // The format's pixel rectangle, then one tab per query field.
    void OnInitialUpdate() override;
    int CreateTabs();
    xfBaseViewport* CreateDynamicSQLField(xfFieldModel& field) override;
    int DoDataExchange(int save) override;
    int ValidateInput() override;
    int UpdateState() override;
    // The query formats go first: their models leave the format with their pages.
    void DetachModel() override;

    int OnTabSelected(int index);
    [[nodiscard]] int GetTabCount() const { return count(); }
    void RequeryIfReferenced(const std::wstring& name);
    // The pages and their query models go; the fields make new ones at the next build. 0 when done; 1
    // and nothing removed while a query field of its own is among the components.
    int RemoveDynamicSqlFormats();
    [[nodiscard]] const std::vector<xfTabDialog*>& GetPages() const { return m_pages; }

    // The query grid of a tab, nullptr when there is no such tab; the grids of all tabs in tab order.
    [[nodiscard]] xfDynamicSQLControl* GetQueryGrid(int index) const;
    [[nodiscard]] std::vector<xfDynamicSQLControl*> GetQueryGrids() const;
    [[nodiscard]] int GetLastStartedTab() const { return m_lastStarted; }

private:
    // The query model of a field: the one made before for it (still held by its format), else a new one.

    // The pages, in tab order (owned as components).
    std::vector<xfTabDialog*> m_pages;
    int m_lastStarted = -1;
    bool m_fontsMade = false;
    bool m_selecting = false;
};

// The tab container's creator, handed to the format views (xfRegisterGridControls): made in the view's
// window, added to its components, built, placed (its height with room for the tabs) and its first tab
// selected.
xfBaseViewport* xfMakeTabControl(xfFormatModel& format, xfFormatViewport& view);
// The tab containers of the view's tree whose visible query refers to the field `name` run it again
// (nested formats searched, subfile records not), for a displayed format only.
void xfRequeryTabQueries(xfFormatViewport& view, const std::wstring& name);
// The tab container's part of the view's RequeryDependentQueries: true when the component is a tab
// container (its shown query re-run when it refers to the name).
bool xfRequeryTabContainer(xfBaseViewport& component, const std::wstring& name);
