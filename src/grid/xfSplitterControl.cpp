/*
 * Stacks a filter pane over a subfile grid and makes the pair act as one view of the subfile's
 * format. CreateStatic builds the panes in a fixed order, because the other methods find them by
 * their place in the component list. Keys for either pane pass through the event filter first,
 * where Alt+F moves the focus and the current column across. Data exchanges and forwarded model
 * messages run from the splitter down to the grid. The filter height travels through the session's
 * form view: a saving exchange stores it and the next state update reads it back.
 */
#include "xfSplitterControl.h"

#include "xfController.h"
#include "xfFiltersGrid.h"
#include "xfFormView.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"
#include "xfTrace.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSplitterHandle>

#include <algorithm>

namespace {

constexpr int kSplitBar = 2;

// A split bar of at most two pixels is drawn in the button face colour alone.
class xfSplitterHandle final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (height() > kSplitBar) {
            QSplitterHandle::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.fillRect(rect(), palette().button());
    }
};

// Ctrl is ruled out because Windows reports AltGr as Ctrl+Alt, and a character typed that way must
// stay text. Shift is not tested, so Alt+Shift+F counts too.
bool IsAltF(const QKeyEvent& key) {
    return key.key() == Qt::Key_F && (key.modifiers() & Qt::AltModifier) != 0 &&
           (key.modifiers() & Qt::ControlModifier) == 0;
}

} // namespace

xfSplitterControl::xfSplitterControl(xfFormatModel& subfile, xfFormatViewport& view)
    : QSplitter(Qt::Vertical, view.GetWindow()), m_view(&view) {
    setObjectName(QStringLiteral("splitter"));
    setHandleWidth(kSplitBar);
    // A pane may shrink to nothing, which is how the filter pane is closed: its widget stays, with
    // height 0.
    setChildrenCollapsible(true);
    // The panes take the focus; the splitter only passes on what it is given.
    setFocusPolicy(Qt::NoFocus);
    SetWindow(this);
    SetModel(&subfile);
    // The panes' views hang below the form's tree before the splitter joins the form's list.
    SetParentViewport(&view);
    SetRootViewport(view.GetRootViewport() != nullptr ? view.GetRootViewport() : &view);
    installEventFilter(this);
}

xfSplitterControl::~xfSplitterControl() {
    // The panes' views go before the splitter that holds their windows.
    DetachModel();
    // The panes are Qt children of the splitter as well as entries in the component list. Deleting
    // them here takes them off Qt's child list, so that QSplitter's destructor does not delete
    // them a second time.
    DestroyComponents();
}

int xfSplitterControl::CreateStatic() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return 0;
    }
    // The filter pane has to come first: it must be component 0 for GetFiltersGrid, and
    // CreateSubfilePane already sends it the grid's left column.
    CreateFiltersPane(0, 0, 10, 0, *format);
    if (CreateSubfilePane(1, 0, 10, 0, *format) == 0) {
        return 0;
    }
    // The heights are shared out from the splitter's own size, so the geometry is set before the
    // filter height.
    Reposition();
    // Closed until the update applies the height kept for the subfile.
    SetFilterAreaHeight(0);
    return 1;
}

std::unique_ptr<xfSplitterControl> xfSplitterControl::CreateDynamic(xfFormatModel& format,
                                                                    xfFormatViewport& parent) {
    if (parent.GetWindow() == nullptr) {
        return nullptr;
    }
    auto splitter = std::make_unique<xfSplitterControl>(format, parent);
    splitter->setMinimumWidth(250);
    return splitter;
}

// Returns 0 when the format is no subfile model or the grid window cannot be made; nothing has
// been inserted by then. The left column goes to the filter pane counted from 1: columnAt(0) is 3
// for the fourth column and 4 is sent, while the -1 of a grid without columns becomes 1.
int xfSplitterControl::CreateSubfilePane(int row, int /*column*/, int /*width*/, int height,
                                         xfFormatModel& format) {
    auto* model = dynamic_cast<xfSubfileModelEx*>(&format);
    if (model == nullptr || m_view == nullptr) {
        return 0;
    }
    auto grid = std::make_unique<xfSubfileControlEx>();
    // The grid draws with the form's font and places the fields around it in the form: the form's view
    // stays its owner, the splitter holds its window.
    if (grid->CreateGridWindow(model, m_view) == 0) {
        return 0;
    }
    insertWidget(row, grid.get());
    grid->show();
    setStretchFactor(row, 1);
    grid->setObjectName(QString::fromStdWString(model->GetName()));
    xfSubfileControlEx* made = grid.get();
    AddComponent(std::move(grid));
    // After the grid's controller, so that Alt+F is seen first.
    Watch(*made);
    Watch(*made->viewport());
    // The grid loaded its rows before it joined the splitter: the filter pane follows its left column now.
    ForwardToFirstPane(std::max(made->columnAt(0), 0) + 1, 0);
    (void)height;
    return 1;
}

int xfSplitterControl::CreateFiltersPane(int row, int /*column*/, int /*width*/, int height,
                                         xfFormatModel& format) {
    auto filters = std::make_unique<xfFiltersGrid>();
    filters->CreateGridWindow(format, 1);
    insertWidget(row, filters.get());
    filters->show();
    setStretchFactor(row, 0);
    xfFiltersGrid* made = filters.get();
    AddComponent(std::move(filters));
    Watch(*made);
    Watch(*made->viewport());
    // While this is the only pane the call does nothing, as SetFilterAreaHeight needs two;
    // CreateStatic sets the height once both exist.
    SetFilterAreaHeight(height);
    return 1;
}

void xfSplitterControl::Watch(QWidget& pane) {
    pane.installEventFilter(this);
}

QSplitterHandle* xfSplitterControl::createHandle() {
    return new xfSplitterHandle(orientation(), this);
}

// An override rectangle in the grid facts wins over the format's own. Edges are turned into sizes,
// so left 10 and right 110 give a width of 100, and reversed edges give 0 instead of a negative
// size.
void xfSplitterControl::Reposition() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    xfPixelRect r = format->GetPixelRect();
    if (auto* subfile = dynamic_cast<xfSubfileModelEx*>(format);
        subfile != nullptr && subfile->GetGridFacts().hasOverrideRect) {
        r = subfile->GetGridFacts().overrideRect;
    }
    setGeometry(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

xfFiltersGrid* xfSplitterControl::GetFiltersGrid() const {
    const xfComponentList& panes = GetComponents();
    return !panes.empty() ? dynamic_cast<xfFiltersGrid*>(panes[0].get()) : nullptr;
}

// Index 1 is the grid only when the filter pane was added before it. Callers must expect nullptr,
// as while the panes are being built.
xfSubfileControlEx* xfSplitterControl::GetSubfileGrid() const {
    const xfComponentList& panes = GetComponents();
    return panes.size() >= 2 ? dynamic_cast<xfSubfileControlEx*>(panes[1].get()) : nullptr;
}

xfBaseViewport* xfSplitterControl::FindFormatView(const std::wstring& /*name*/) const {
    return GetSubfileGrid();
}

xfBaseViewport* xfSplitterControl::FindComponentByControlId(int /*id*/) const {
    return GetSubfileGrid();
}

xfFormView* xfSplitterControl::FindOutermostSplitter() const {
    const xfBaseViewport* view = this;
    while (view->GetParentViewport() != nullptr) {
        view = view->GetParentViewport();
    }
    if (const auto* canvas = dynamic_cast<const xfFormCanvas*>(view)) {
        return &canvas->GetFormView();
    }
    // A popup form's fields live in a window of their own: the session's form view is up its widgets.
    for (QWidget* widget = parentWidget(); widget != nullptr; widget = widget->parentWidget()) {
        if (auto* form = dynamic_cast<xfFormView*>(widget)) {
            return form;
        }
    }
    return nullptr;
}

// The height is stored and looked up under these three names, so DoDataExchange and UpdateState
// must both build the key here. A missing parent or owner leaves its part empty; only a missing
// format makes the call fail.
bool xfSplitterControl::MakeKey(xfSflKey& key) const {
    const xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return false;
    }
    const xfFormatModel* parent = format->GetParentModel();
    const xfFormatModel* owner = format->GetOwnerModel();
    key.displayFile = parent != nullptr ? parent->GetHeader().displayFileName : std::wstring();
    key.format = owner != nullptr ? owner->GetName() : std::wstring();
    key.subfile = format->GetName();
    return true;
}

int xfSplitterControl::GetFilterAreaHeight() const {
    const QList<int> heights = sizes();
    return count() >= 2 && !heights.isEmpty() ? heights[0] : 0;
}

void xfSplitterControl::SetFilterAreaHeight(int height) {
    if (count() < 2) {
        return;
    }
    height = std::max(height, 0);
    const int total = orientation() == Qt::Vertical ? this->height() : width();
    // The grid gets what the filter pane and the bar leave: of 300 pixels with a height of 20 and
    // a bar of 2, that is 278. At least 1 is asked for, so that a splitter still without a size
    // does not close the grid.
    setSizes({height, std::max(total - height - handleWidth(), 1)});
}

// Toggles the filter pane. The current column is carried over to the pane that gets the focus,
// with 1 in place of a column of 0 or less; the grid keeps its own row, or takes its first data
// row when it has none. Other keys return false and go on to the pane.
bool xfSplitterControl::PreTranslateMessage(QEvent* event) {
    if (event->type() != QEvent::KeyPress || count() < 2) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!IsAltF(*key)) {
        return false;
    }
    xfFiltersGrid* filters = GetFiltersGrid();
    xfSubfileControlEx* grid = GetSubfileGrid();
    if (filters == nullptr || grid == nullptr) {
        return false;
    }
    // The first row after the stored filters: the stored filter lists come with the filters themselves, so
    // the row after the headings until then.
    const int filterRow = xfFiltersGrid::kFirstFilterRow;
    if (IsFilterPaneOpen()) {
        SetFilterAreaHeight(0);
        int column = filters->GetCurrentCell().second;
        column = column <= 0 ? 1 : column;
        const int gridRow = grid->GetCurrentCell().first;
        grid->setFocus(Qt::OtherFocusReason);
        grid->SetCurrentCell(gridRow <= 0 ? grid->GetFirstDataRow() : gridRow, column);
    } else {
        SetFilterAreaHeight(kOpenFilterHeight);
        int column = grid->GetCurrentCell().second;
        column = column <= 0 ? 1 : column;
        filters->setFocus(Qt::OtherFocusReason);
        filters->SetCurrentCell(filterRow, column);
    }
    return true;
}

// Alt+F arrives twice. Accepting the ShortcutOverride makes Qt deliver the key as an ordinary
// KeyPress instead of firing a shortcut, and PreTranslateMessage acts on that second event.
// Returning true keeps the pane from handling it too.
bool xfSplitterControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && count() >= 2 &&
        IsAltF(*static_cast<const QKeyEvent*>(event))) {
        // Alt+F is the splitter's, not a menu's mnemonic.
        event->accept();
        return true;
    }
    if (PreTranslateMessage(event)) {
        return true;
    }
    return QSplitter::eventFilter(watched, event);
}

void xfSplitterControl::focusInEvent(QFocusEvent* event) {
    QSplitter::focusInEvent(event);
    if (xfSubfileControlEx* grid = GetSubfileGrid()) {
        grid->setFocus(event->reason());
    }
}

int xfSplitterControl::DoDataExchange(int save) {
    if (save != 0) {
        if (xfFiltersGrid* filters = GetFiltersGrid()) {
            filters->BuildFilterList();
        }
        xfSflKey key;
        // A height of 0 is stored as well; otherwise a pane the user has closed would open again
        // at the next update.
        if (const int height = GetFilterAreaHeight(); height >= 0 && count() >= 2) {
            if (xfFormView* form = FindOutermostSplitter(); form != nullptr && MakeKey(key)) {
                form->StoreSflFiltersHeight(key, height);
            }
        }
    }
    if (xfSubfileControlEx* grid = GetSubfileGrid()) {
        return grid->DoDataExchange(save);
    }
    return 1;
}

int xfSplitterControl::UpdateState() {
    xfFormatModel* format = GetFormat();
    if (format != nullptr && format->IsDisplayed() != 0) {
        show();
        int height = 0;
        xfSflKey key;
        if (const xfFormView* form = FindOutermostSplitter(); form != nullptr && MakeKey(key)) {
            height = form->FindSflFiltersHeight(key);
        }
        SetFilterAreaHeight(height);
    } else {
        hide();
    }
    return xfFormatViewport::UpdateState();
}

// Window messages are posted, not handled on the spot, so the grid acts on them when control is
// back in the event loop. Qt owns and deletes the posted event.
void xfSplitterControl::OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) {
    xfSubfileControlEx* grid = GetSubfileGrid();
    if (message.GetMessageType() == xfMessageType::Window) {
        if (grid != nullptr) {
            const auto& window = static_cast<const xfParamMessage&>(message);
            QCoreApplication::postEvent(grid,
                                        new xfPostedWindowMessage(window.code, window.param1, window.param2));
        }
        return;
    }
    // The grid hears its own model itself: only what the form passes on is handed down.
    if (grid != nullptr && &model != grid->GetModel() && message.GetMessageType() == xfMessageType::Subfile) {
        grid->OnModelUpdate(model, message);
    }
}

void xfSplitterControl::FocusSecondPaneRow(int column) {
    if (xfSubfileControlEx* grid = GetSubfileGrid()) {
        const int row = grid->GetCurrentCell().first;
        grid->setFocus(Qt::OtherFocusReason);
        grid->SetCurrentCell(row <= 0 ? grid->GetFirstDataRow() : row, column);
    }
}

void xfSplitterControl::AddToSecondPaneList(const std::wstring& text) {
    if (xfSubfileControlEx* grid = GetSubfileGrid()) {
        // The grid is given the whole list each time, so the names collected so far are kept here.
        m_filteredNames.push_back(text);
        grid->SetFilteredFieldNames(m_filteredNames);
    }
}

void xfSplitterControl::ClearSecondPaneList() {
    if (xfSubfileControlEx* grid = GetSubfileGrid()) {
        m_filteredNames.clear();
        grid->SetFilteredFieldNames({});
    }
}

// Columns count from 1 here and from 0 in the header. The offset is held inside the column: for
// one that starts at 120 and is 50 wide, an offset of 70 becomes 49 and the scroll bar goes to
// 169.
void xfSplitterControl::RedrawSecondPaneRow(int column, int offset) {
    xfSubfileControlEx* grid = GetSubfileGrid();
    if (grid == nullptr || column < 1 || column > grid->horizontalHeader()->count()) {
        return;
    }
    const QHeaderView* heading = grid->horizontalHeader();
    const int start = heading->sectionPosition(column - 1);
    const int inside = std::clamp(offset, 0, std::max(heading->sectionSize(column - 1) - 1, 0));
    grid->horizontalScrollBar()->setValue(start + inside);
}

void xfSplitterControl::ForwardToFirstPane(int leftColumn, int scrollOnly) {
    if (xfFiltersGrid* filters = GetFiltersGrid()) {
        filters->CreateRowModels(leftColumn, scrollOnly);
    }
}

xfSubfileControlEx* xfSubfileGridOf(xfBaseViewport* view) {
    if (auto* splitter = dynamic_cast<xfSplitterControl*>(view)) {
        return splitter->GetSubfileGrid();
    }
    return dynamic_cast<xfSubfileControlEx*>(view);
}
