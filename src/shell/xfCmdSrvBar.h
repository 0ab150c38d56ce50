#pragma once
// The services commands bar: the host commands that apply to the focused field, as rows of flat buttons
// that page when they do not fit. The field fills the bar's list (its lookup hands the commands over
// under the commands lock, from its worker) and the bar lays them out on the user-interface thread; a
// click sends the button's command to the active session's format, unless a host request is running.
// The function-keys and options bars derive from it.
//
// Every access to the commands list holds the environment's commands lock: the callers of the bar
// interface hold it, the bar's own handlers (resize, paging, tool tips, clicks) take it themselves.
#include "xfBarButton.h"
#include "xfBaseModel.h"
#include "xfButtonInfo.h"
#include "xfButtonRows.h"
#include "xfMainFrameServices.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class za400UIEnvironmentControl;
class za400EnvironmentControl;

// The 16 by 16 picture a bar button shows for its item's image text ("/Res/" and a file of the resource
// folder, then ";" and more): loaded once per host name into the bar's cache, the item pointing at it.
void xfLoadBarButtonIcon(std::map<std::wstring, QIcon>& cache, xfButtonInfo& item,
                         za400EnvironmentControl* environment);

class xfCmdSrvBar : public QWidget, public xfServicesCommandsBar, protected xfModelObserver {
    Q_OBJECT
public:
    static constexpr int kPoolSize = 24;
    static constexpr int kFirstButtonId = 5000;
    static constexpr int kPreviousPageId = 4998;
    static constexpr int kNextPageId = 4999;
    static constexpr int kPagingNeeded = 16;
    static constexpr int kPageButtonSize = 15;
    static constexpr int kMinWidth = xfButtonRowsMetrics::kMinWidth;
    static constexpr int kMaxWidth = xfButtonRowsMetrics::kMaxWidth;
    // The tool tip text a button shows: at most this many characters.
    static constexpr int kToolTipLimit = 1019;

    using Cell = xfButtonCell;

    explicit xfCmdSrvBar(za400UIEnvironmentControl* environment, QWidget* parent = nullptr);
    ~xfCmdSrvBar() override;
    xfCmdSrvBar(const xfCmdSrvBar&) = delete;
    xfCmdSrvBar& operator=(const xfCmdSrvBar&) = delete;

    // xfServicesCommandsBar (the caller holds the commands lock). Off the user-interface thread the list
    // is only taken; the layout follows there.
    void ShowCommands(const std::vector<xfButtonInfo>& commands) override;
    void ClearCommands() override;
    [[nodiscard]] bool HasCommands() const override { return !m_commands.empty(); }
    [[nodiscard]] bool IsCommandsDragged() const override { return m_commandsDragged; }
    void SetCommandsDragged(bool dragged) override { m_commandsDragged = dragged; }

    // Lays the list out from its first command; nothing while the commands-bar lock is set.
    virtual void ShowCommands();
    // Every pool button out of sight: zero size, no caption, tool tip or icon.
    virtual void HideButtons();
    // The layout of the commands start to end - 1 (-1: the first, the shown count).
    void ShowButtons(int start, int end);
    // The first cell and the button width; false when the bar has no inside area.
    bool ComputeButtonCell(Cell& cell);
    void CreatePageButtons();
    void DestroyPageButtons();
    void OnPreviousPage();
    void OnNextPage();
    // A pool button's click, once the click's own handling is over.
    virtual void OnCommandButton(int id);

    // What the layout shows.
    [[nodiscard]] const std::vector<xfButtonInfo>& GetCommands() const { return m_commands; }
    [[nodiscard]] xfBarButton* GetButton(int index) const;
    // The paging buttons while they are shown, else nullptr.
    [[nodiscard]] xfBarButton* GetPreviousPageButton() const { return m_pageButtonsShown ? m_previousPage : nullptr; }
    [[nodiscard]] xfBarButton* GetNextPageButton() const { return m_pageButtonsShown ? m_nextPage : nullptr; }
    [[nodiscard]] int GetShownCount() const { return m_shownCount; }
    [[nodiscard]] int GetFirstShown() const { return m_paging.firstShown; }
    [[nodiscard]] int GetLastFitted() const { return m_paging.lastFitted; }
    [[nodiscard]] int GetPageStep() const { return m_paging.pageStep; }
    [[nodiscard]] int GetPagingNeeded() const { return m_pagingNeeded; }
    [[nodiscard]] int GetButtonWidth() const { return m_buttonWidth; }
    [[nodiscard]] bool IsCreated() const { return m_created; }
    // How many times the pool was made (once for the bar's life).
    [[nodiscard]] int GetPoolCreations() const { return m_poolCreations; }
    // How many layouts the bar ran.
    [[nodiscard]] int GetLayoutCount() const { return m_layouts; }
    [[nodiscard]] int GetPoolSize() const { return m_poolSize; }

    // Six widest buttons across in a bar docked at the top or bottom; docked at a side, the widest
    // button's width (the saved size when that is wider) whatever the captions, so the buttons stack and
    // the windows beside the bar keep their place from screen to screen, and the height of the rows that
    // show every button without paging.
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override;
    // Sends the command of a pool button to the active job's format.
    virtual void SendButtonCommand(const xfButtonInfo& command);
    // The command's icon from its image text ("/Res/edit.wdf[;...]"), loaded once per image text.
    void LoadCommandIcon(xfButtonInfo& command);
    // Makes the pool once; each new button is marked by PreparePoolButton.
    void CreatePool();
    // The marks of a pool button: this bar's are services buttons.
    virtual void PreparePoolButton(xfBarButton& button);
    // The list the layout shows, for the bars that fill it themselves.
    [[nodiscard]] std::vector<xfButtonInfo>& CommandList() { return m_commands; }
    // The look of the function-key and option bars: a pool of `poolSize` buttons in rows of `rowHeight`
    // without gaps, on RGB(212,212,212).
    void UseKeyBarLook(int poolSize, int rowHeight);
    // How many of the list the layout shows; a bar docked at a side asks for the height they need.
    void SetShownCount(int count);
    [[nodiscard]] za400UIEnvironmentControl* GetEnvironment() const { return m_environment; }

    int m_rowHeight = 25;
    bool m_rowGap = true;
    int m_poolSize = kPoolSize;

private:
    xfBarButton* MakePageButton(int id, bool previous);
    // The rows a bar of the width needs to show the whole list without paging (as the layout divides it).
    [[nodiscard]] int RowsForAll(int width) const;
    void RelayOut();

    za400UIEnvironmentControl* m_environment;
    std::vector<xfBarButton*> m_buttons; // children of the bar
    std::vector<xfButtonInfo> m_commands;
    std::map<std::wstring, QIcon> m_icons;
    QPointer<xfBarButton> m_previousPage;
    QPointer<xfBarButton> m_nextPage;
    int m_shownCount = 0;
    int m_pagingNeeded = 0;
    xfButtonPaging m_paging;
    int m_buttonWidth = 0;
    bool m_pageButtonsShown = false;
    bool m_created = false;
    bool m_poolCreated = false;
    int m_poolCreations = 0;
    int m_layouts = 0;
    bool m_commandsDragged = false;
    bool m_observing = false;
};
