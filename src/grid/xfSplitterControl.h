#pragma once
// The splitter every subfile grid sits in: two rows, the filter pane (row 0, closed at height 0) above the
// subfile grid (row 1). Alt+F opens the filter pane at 20 pixels with the focus in it, and closes it again
// with the focus back in the grid at the same column. The pane's height is kept per subfile by the session's
// form view: written at every saving data exchange, applied at every update, so it outlives each answer.
//
// The splitter is the format view of the subfile record: component 0 is the filter pane, component 1 the
// grid. The grid keeps the form's view as its owner (its font, drops and the fields around it).
#include "xfFormatViewport.h"

#include <QSplitter>

#include <string>

class xfFiltersGrid;
class xfFormView;
class xfSubfileControlEx;
struct xfSflKey;

class xfSplitterControl : public QSplitter, public xfFormatViewport {
public:
    static constexpr int kOpenFilterHeight = 20;
    static constexpr int kPaneId = 0xE900;

    // The splitter in the window of `view`, bound to the subfile format (no panes yet).
    xfSplitterControl(xfFormatModel& subfile, xfFormatViewport& view);
    ~xfSplitterControl() override;

    // The two panes of a subfile view: row 0 the filter pane, row 1 the subfile grid. 0 when the grid could
    // not be made.
    int CreateStatic();
    // Binds the format as a splitter of one row and no pane (nothing in the program makes one).
    static std::unique_ptr<xfSplitterControl> CreateDynamic(xfFormatModel& format, xfFormatViewport& parent);
    int CreateSubfilePane(int row, int column, int width, int height, xfFormatModel& format);
    int CreateFiltersPane(int row, int column, int width, int height, xfFormatModel& format);

    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfSplitterControl*>(this); }
    void Reposition() override;
    int DoDataExchange(int save) override;
    int UpdateState() override;
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override;

    // The subfile grid answers for the splitter's format; with fewer than two panes there is none.
    [[nodiscard]] xfBaseViewport* FindFormatView(const std::wstring& name) const;
    [[nodiscard]] xfBaseViewport* FindComponentByControlId(int id) const;
    // Alt+F: true when the key was taken.
    bool PreTranslateMessage(QEvent* event);
    bool ForwardMessage(QEvent* event) { return PreTranslateMessage(event); }

    // What the panes ask of each other.
    void FocusSecondPaneRow(int column);
    void AddToSecondPaneList(const std::wstring& text);
    void ClearSecondPaneList();
    // The subfile grid's left column becomes `column`, `offset` pixels into it.
    void RedrawSecondPaneRow(int column, int offset = 0);
    void ForwardToFirstPane(int leftColumn, int scrollOnly);
    void SetFilterAreaHeight(int height);
    [[nodiscard]] int GetFilterAreaHeight() const;
    [[nodiscard]] bool IsFilterPaneOpen() const { return GetFilterAreaHeight() > 0; }

    [[nodiscard]] xfFiltersGrid* GetFiltersGrid() const;
    [[nodiscard]] xfSubfileControlEx* GetSubfileGrid() const;
    // The form view that keeps the subfile's filter state (the outermost view's), or nullptr.
    [[nodiscard]] xfFormView* FindOutermostSplitter() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    [[nodiscard]] QSplitterHandle* createHandle() override;

private:
    [[nodiscard]] bool MakeKey(xfSflKey& key) const;
    void Watch(QWidget& pane);

    xfFormatViewport* m_view = nullptr;
    std::vector<std::wstring> m_filteredNames;
};

// The grid of a subfile view: the view itself when it is a grid, the grid pane of a splitter; else nullptr.
[[nodiscard]] xfSubfileControlEx* xfSubfileGridOf(xfBaseViewport* view);
