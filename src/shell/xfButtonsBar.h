#pragma once
// A narrow panel of buttons in rows, with paging when they do not fit: the layout of the services commands
// bar, as operations of a viewport. The panel shows a list of button descriptions it does not own; a
// click sends the description's host command to the active session's format. The drill-down bar of each
// session window is the one panel of this kind.
#include "xfBaseViewport.h"
#include "xfButtonInfo.h"
#include "xfButtonRows.h"

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QPainter;
class xfButton;
class xfScrollButton;

class xfButtonsBarViewport : public xfBaseViewport {
public:
    static constexpr int kPoolSize = 24;
    static constexpr int kFirstButtonId = 5000;
    static constexpr int kPreviousPageId = 4998;
    static constexpr int kNextPageId = 4999;
    static constexpr int kPagingNeeded = 16;
    static constexpr int kPageButtonSize = 15;
    static constexpr int kMinWidth = xfButtonRowsMetrics::kMinWidth;
    static constexpr int kMaxWidth = xfButtonRowsMetrics::kMaxWidth;

    using Cell = xfButtonCell;

    xfButtonsBarViewport();
    ~xfButtonsBarViewport() override;

    // Makes the pool once (start -1: 0, count -1: the pool size).
    virtual void CreateButtons(int start, int count);
    // Shows the paging buttons at the panel's corners when paging is needed.
    virtual void CreatePageButtons(int flag);
    virtual void CreatePreviousPageButton();
    virtual void CreateNextPageButton();
    // The layout of the items start to end - 1 (-1: the first, the shown count).
    virtual void ShowButtons(int start, int end);
    virtual void DeleteButtons();
    virtual void DestroyPageButtons();
    // Empties the item list; the items themselves belong to whoever gave them.
    virtual void ClearItems();
    // The item's icon from its image text ("/Res/edit.wdf[;...]"), loaded once per image text.
    virtual void LoadItemIcon(xfButtonInfo& item);
    virtual void ShowItems();
    // Every pool button out of sight: zero size, no caption, tool tip or icon.
    virtual void HideButtons();
    virtual void Reset();
    // The tool tip of a pool button's item (empty for any other id).
    [[nodiscard]] virtual QString OnToolTipNeedText(int id) const;
    virtual void OnPreviousPage();
    virtual void OnNextPage();
    // The first cell and the button width; false when the panel has no inside area.
    virtual bool ComputeButtonCell(Cell& cell);
    // Sends the item's host command to the active session's format.
    virtual void SendItemCommand(int id, const xfButtonInfo& item);
    virtual int OnEraseBackground(QPainter& painter);
    virtual void OnSize();
    // A pool button's click (ids above 999 past the first are ignored).
    virtual void OnButtonCommand(int id);

    // What the layout shows.
    [[nodiscard]] const std::vector<xfButtonInfo*>& GetItems() const { return m_items; }
    void AddItem(xfButtonInfo* item) { m_items.push_back(item); }
    [[nodiscard]] xfButton* GetButton(int index) const;
    [[nodiscard]] int GetPoolSize() const { return static_cast<int>(m_buttons.size()); }
    // The paging buttons while they are shown, else nullptr.
    [[nodiscard]] xfScrollButton* GetPreviousPageButton() const;
    [[nodiscard]] xfScrollButton* GetNextPageButton() const;
    [[nodiscard]] int GetShownCount() const { return m_shownCount; }
    [[nodiscard]] int GetFirstShown() const { return m_paging.firstShown; }
    [[nodiscard]] int GetLastFitted() const { return m_paging.lastFitted; }
    [[nodiscard]] int GetPagingNeeded() const { return m_pagingNeeded; }
    [[nodiscard]] int GetButtonWidth() const { return m_buttonWidth; }
    [[nodiscard]] int GetRowHeight() const { return m_rowHeight; }
    [[nodiscard]] bool IsPoolCreated() const { return m_poolCreated; }
    [[nodiscard]] QColor GetBackgroundColor() const { return m_background; }

protected:
    // The panel's window; the buttons are its children.
    [[nodiscard]] QWidget* Panel() const { return GetWindow(); }
    // Makes one pool button (the drill-down bar makes its own kind).
    virtual xfButton* MakePoolButton(int id);
    // Takes a made button into the pool and connects its click.
    void AddPoolButton(xfButton* button, int id);

    std::vector<xfButton*> m_buttons; // children of the panel
    std::vector<xfButtonInfo*> m_items;
    int m_shownCount = 0;
    int m_pagingNeeded = 0;
    xfButtonPaging m_paging;
    int m_buttonWidth = 0;
    int m_rowHeight = 25;
    bool m_rowGap = true;
    bool m_pageButtonsShown = false;
    bool m_poolCreated = false;
    bool m_resizeLaysOut = true;
    QColor m_background;

private:
    QPointer<xfScrollButton> m_previousPage;
    QPointer<xfScrollButton> m_nextPage;
    std::map<std::wstring, QIcon> m_icons;
};

// The panel itself: a plain child window (131 by 490 dialog units) holding the viewport.
class xfButtonsBar : public QWidget, public xfButtonsBarViewport {
    Q_OBJECT
public:
    static constexpr int kDialogId = 6021;

    explicit xfButtonsBar(QWidget* parent = nullptr);
    ~xfButtonsBar() override;

    // The pool made once the panel exists; true.
    virtual bool OnInitDialog();
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfButtonsBar*>(this); }
    // Docked in a bar the panel grows to the bar's length; alone it takes a few rows.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
