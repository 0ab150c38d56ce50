/*
 * Shows a subfile's records in a Qt table view and maps grid cells to records and fields. The
 * initial update measures the fonts, settles the flat or multi-row arrangement and sizes the
 * columns; data exchange then loads the rows between BeginReload and EndReload, applies the
 * section sizes and places the current cell. Grid rows and columns count the headings while view
 * rows and columns do not, so positions are converted between the two. Sizes are kept unzoomed and
 * scaled when applied. While m_initialising is set, StoreCellValue refuses texts, so the grid's
 * own reloads are not stored as edits.
 */
#include "xfSubfileControl.h"

#include "SubfileColumnOrder.h"
#include "xfDrawingStyle.h"
#include "xfFieldModel.h"
#include "xfFiltersGrid.h"
#include "xfFormView.h"
#include "xfFormatViewport.h"
#include "xfMainFrameServices.h"
#include "xfMessageBox.h"
#include "xfResourceString.h"
#include "xfSplitterControl.h"
#include "xfSubfileCellControls.h"
#include "xfSubfileItemModel.h"
#include "xfSubfileModelEx.h"
#include "xfTrace.h"
#include "xfTreeBitmaps.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kKeywordRowHeaders = 2178;
constexpr int kKeywordColumnHeadings = 2191;
constexpr int kKeywordBorderRoom = 2192;
constexpr int kEndBlockRows = 200;
constexpr int kMaxGridFontSize = 16;
constexpr int kZoomStep = 10;
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 400;
constexpr std::chrono::milliseconds kTipDelay{500};
// What of a pixel a character's advance may pass a whole pixel by and still count as that pixel.
constexpr double kAdvanceSlack = 1.0 / 16;
const QColor kGridLine(0xC0, 0xC0, 0xC0);

// The lowest byte is red, then green, then blue: 0xCDFBFE gives red 0xFE, green 0xFB and blue
// 0xCD. A negative value means no colour in the cell styles, so callers test for that first.
QColor ColourOf(int colorref) {
    return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

// Rounds to the nearest pixel and keeps at least one: 16 at 150 percent gives 24, while 1 at 10
// percent would round to 0 and gives 1, so no row or column vanishes at a small zoom.
int Scaled(int value, int zoom) {
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(value) * zoom / 100.0)));
}

} // namespace

// An attribute the field lacks is not in force, and one without a condition holds for every
// record. Otherwise the indicators of the given row decide, so the same column can answer
// differently from record to record.
bool xfConditionInForce(const xfFieldModel& field, xfDisplayAttr attribute, const xfSubfileRow& row) {
    if (!field.HasDisplayAttr(attribute)) {
        return false;
    }
    const std::wstring& condition = field.GetDisplayCondition(attribute);
    return condition.empty() || row.GetIndicators().TestCondition(condition);
}

// The headings of the grid: the two heading rows of the flat arrangement, the heading block of the
// multi-row one with its merged cells, painted over the view's columns and kept in place while the view
// scrolls down.
class xfSubfileHeadingView final : public QHeaderView {
public:
    // QHeaderView sends its section pressed and clicked signals for clickable sections; the grid's
    // sort by Alt + click and its selection by heading hang on them.
    explicit xfSubfileHeadingView(xfSubfileControl& grid) : QHeaderView(Qt::Horizontal, &grid), m_grid(grid) {
        setSectionsClickable(true);
        setHighlightSections(false);
    }

    [[nodiscard]] QSize sizeHint() const override {
        // The base class gives the width; the height is replaced by that of all heading rows,
        // where the base would leave room for a single line of text.
        QSize size = QHeaderView::sizeHint();
        size.setHeight(m_grid.GetHeadingRowHeight() * m_grid.GetHeadingRows());
        return size;
    }

protected:
    // Replaces the base painting altogether. The whole viewport is filled and every section in
    // view is drawn again, whatever part the event asks for, because merged headings reach over
    // several sections.
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), palette().button());
        const int rows = m_grid.GetHeadingRows();
        const int rowHeight = m_grid.GetHeadingRowHeight();
        const int first = visualIndexAt(0);
        int last = visualIndexAt(viewport()->width() - 1);
        // visualIndexAt answers -1 where no section lies. At the left edge that means there is
        // nothing to draw; at the right edge it means the columns end before the viewport does, so
        // the last section is used.
        if (first < 0) {
            return;
        }
        if (last < 0) {
            last = count() - 1;
        }
        painter.setFont(font());
        if (m_grid.IsFlat() != 0) {
            PaintFlat(painter, first, last, rowHeight);
            return;
        }
        const int blockRows = rows;
        for (int r = 0; r < blockRows; ++r) {
            for (int section = first; section <= last; ++section) {
                const int column = section + 1;
                int left = column;
                int right = column;
                int top = r;
                int bottom = m_grid.IsFlat() != 0 ? rows - 1 : r;
                if (m_grid.IsFlat() == 0) {
                    if (const std::optional<xfCellRange> range = m_grid.GetCoveredCellsRowCol(r, column)) {
                        // A merged block is painted once for the rows it covers: from its left
                        // column, or from the first section in view when that column is scrolled
                        // out. For a block over columns 2 to 4 with column 3 first in view, column
                        // 3 paints it and column 4 is skipped.
                        if (range->left != column && section != first) {
                            continue;
                        }
                        left = range->left;
                        right = range->right;
                        top = range->top;
                        bottom = range->bottom;
                        // The block's upper row has already painted its full height; painting it
                        // again from a lower row would draw its text a second time.
                        if (top != r) {
                            continue;
                        }
                    }
                }
                // Sections count from 0 and grid columns from 1, hence the -1. For a column
                // scrolled out to the left the position is negative, so a merged block keeps its
                // full width and its centred text does not shift as it scrolls.
                const int x = sectionViewportPosition(left - 1);
                const int endX = sectionViewportPosition(right - 1) + sectionSize(right - 1);
                const QRect cell(x, top * rowHeight, endX - x, (bottom - top + 1) * rowHeight);
                painter.setPen(kGridLine);
                painter.drawRect(cell.adjusted(0, 0, -1, -1));
                PaintHeading(painter, cell, r, column);
            }
        }
    }

private:
    void PaintHeading(QPainter& painter, const QRect& cell, int row, int column) {
        painter.setPen(kGridLine);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is
        // shrunk by one to keep the line inside the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const xfCellStyle style = m_grid.ComposeCellStyleWithBase(row, column);
        // A negative text colour means the style sets none, and the palette's button text colour
        // is used.
        painter.setPen(style.text >= 0 ? ColourOf(style.text) : palette().buttonText().color());
        // Host texts are plain text: drawn as they are, never read as markup.
        painter.drawText(cell.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromStdWString(style.value));
        // Called last, so what it draws lies over the border and the text.
        m_grid.OnDrawItem(painter, row, column, cell);
    }

    // The two heading rows: a heading over both rows, or a group's key over its columns and each
    // column's own text below it.
    void PaintFlat(QPainter& painter, int first, int last, int rowHeight) {
        const std::vector<xfColumnHeading>& headings = m_grid.GetGroupHeadings();
        const auto span = [&](int left, int right) {
            const int x = sectionViewportPosition(left - 1);
            return std::pair{x, sectionViewportPosition(right - 1) + sectionSize(right - 1) - x};
        };
        for (int section = first; section <= last; ++section) {
            const int column = section + 1;
            const std::size_t i = static_cast<std::size_t>(section);
            // A section past the end of the group headings is treated as one that belongs to no
            // group: its heading fills both rows.
            if (i >= headings.size() || headings[i].bothRows) {
                const auto [x, w] = span(column, column);
                PaintHeading(painter, QRect(x, 0, w, 2 * rowHeight), 0, column);
                continue;
            }
            const xfColumnHeading& heading = headings[i];
            // The group's key is painted at its first column, or at the first section in view when
            // the group starts further left. With a group over columns 3 to 5 and column 4 first
            // in view, the key is still laid out from column 3.
            if (column == heading.first || section == first) {
                // The group's last column is held to the section count, as the headings may have
                // been built for more columns than the view has now.
                const auto [x, w] = span(heading.first, std::min(heading.last, count()));
                PaintHeading(painter, QRect(x, 0, w, rowHeight), 0, column);
            }
            const auto [x, w] = span(column, column);
            PaintHeading(painter, QRect(x, rowHeight, w, rowHeight), 1, column);
        }
    }

    xfSubfileControl& m_grid;
};

xfSubfileControl::xfSubfileControl(QWidget* parent) : xfGridWnd(parent) {
    m_items = new xfSubfileItemModel(*this);
    m_heading = new xfSubfileHeadingView(*this);
    setHorizontalHeader(m_heading);
    setModel(m_items);
    setItemDelegate(new xfSubfileCellDelegate(*this));
    setShowGrid(false);
    setWordWrap(false);
    // With scrolling by item the vertical bar's value is a row of the view, not a pixel.
    // GetTopRow, SetTopRow and KeepBlankBlockOutOfView use it as a row and would go wrong with
    // scrolling by pixel.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::EditKeyPressed);
    setMouseTracking(true);
    // The program's own drags of commands may drop on the grid (the drag hooks refuse any other).
    setAcceptDrops(true);
    // A press on selected records that moves on drags their commands (startDrag).
    setDragEnabled(true);
    setFrameShape(QFrame::Box);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A changed width moves the places where the group headings start and end, so they are built
    // again after each resize.
    QObject::connect(m_heading, &QHeaderView::sectionResized, this, [this] { BuildGroupHeaders(); });
    // The scroll bar's line and page steps past the loaded records roll, as the wheel does.
    QObject::connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        const bool down = action == QAbstractSlider::SliderSingleStepAdd ||
                          action == QAbstractSlider::SliderPageStepAdd ||
                          action == QAbstractSlider::SliderToMaximum;
        const bool up = action == QAbstractSlider::SliderSingleStepSub;
        // When this signal comes, value() is still the place before the step and sliderPosition()
        // the one after it. A value already at the end thus means that this step could not move
        // the view, and the host is asked to roll. Upwards only the single step counts.
        if ((down && verticalScrollBar()->value() == verticalScrollBar()->maximum() &&
             IsLoadedEndInView(false)) ||
            (up && verticalScrollBar()->value() == verticalScrollBar()->minimum() &&
             IsLoadedEndInView(true))) {
            // After the scroll bar's own step: the roll reloads the rows under it.
            QTimer::singleShot(0, this, [grid = QPointer<xfSubfileControl>(this), down] {
                if (grid != nullptr) {
                    (void)grid->RouteVScroll(down ? 1 : 0);
                }
            });
        }
        // A step down ends, as the wheel does, with the last record at the bottom: the blank block under
        // the records is never a page of its own. The step's new place is taken before the bar moves.
        if (down || action == QAbstractSlider::SliderMove) {
            const int top = GetLastRecordsTop();
            if (top >= 0 && verticalScrollBar()->sliderPosition() > top) {
                verticalScrollBar()->setSliderPosition(top);
            }
        }
    });
    // Alt + click on a heading sorts by its column; a plain click is the heading's own.
    QObject::connect(m_heading, &QHeaderView::sectionClicked, this, [this](int section) {
        // Sorting belongs to the flat arrangement, where a row is one whole record; in the
        // multi-row one the click is ignored.
        if (m_flat && (QGuiApplication::keyboardModifiers() & Qt::AltModifier) != 0) {
            SortByColumn(section + 1);
        }
    });
    // A column or row chosen by its heading is a range the user selected, as one dragged over the cells.
    for (QHeaderView* heading : {static_cast<QHeaderView*>(m_heading), verticalHeader()}) {
        QObject::connect(heading, &QHeaderView::sectionPressed, this, [this](int) { OnStartSelecting(); });
    }
    ConnectOptionHooks();
    WatchHeadingDrags();
    // Saved settings and clicks: the corner's clicks and the end of a column's resizing.
    m_clickHooks = InstallClickHooks();
    // The grid stays hidden until CreateGridWindow has loaded its rows and shows it.
    hide();
}

xfSubfileControl::~xfSubfileControl() {
    xfTrace(L"xfSubfileControl::~xfSubfileControl");
    // The timer and the link to the model are given up while the grid's members still exist.
    KillViewportTimer();
    SetModel(nullptr);
    xfTrace(L"xfSubfileControl::~xfSubfileControl(End)");
}

// Ties a new grid to its subfile and window, and answers 0 without changing anything if one of
// them is missing. The order counts: the model, owner and parent must be set before Reposition and
// OnInitialUpdate, which read them, and the columns must exist before DoDataExchange(0) loads the
// rows. Qt hides a widget when it gets a new parent, so show comes last.
int xfSubfileControl::CreateGridWindow(xfSubfileModelEx* model, xfFormatViewport* owner) {
    if (model == nullptr || owner == nullptr || owner->GetWindow() == nullptr) {
        return 0;
    }
    m_subfile = model;
    SetModel(model);
    SetOwner(owner);
    SetWindow(owner->GetWindow());
    SetSubfileContainer(1);
    setParent(owner->GetWindow());
    setObjectName(QString::fromStdWString(model->GetName()));
    setFont(owner->GetFormatFont());
    Reposition();
    OnInitialUpdate();
    DoDataExchange(0);
    show();
    return 1;
}

void xfSubfileControl::Reposition() {
    if (m_subfile == nullptr) {
        return;
    }
    // In a splitter the splitter takes the grid's place and lays its panes out.
    if (auto* splitter = dynamic_cast<xfSplitterControl*>(parentWidget())) {
        splitter->Reposition();
        return;
    }
    const xfSubfileGridFacts& facts = m_subfile->GetGridFacts();
    // The override rectangle, when set, goes before the model's own. Negative widths and heights
    // are held at 0.
    const xfPixelRect& r = facts.hasOverrideRect ? facts.overrideRect : m_subfile->GetPixelRect();
    setGeometry(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

// Widens the grid until its columns fit, but does not narrow it. A grid inside a splitter is left
// alone, as the splitter sets its size.
void xfSubfileControl::WidenToColumns() {
    // The widest right edge of a grid sized to its columns, in characters.
    constexpr int kMaxGridColumns = 133;
    QWidget* window = parentWidget();
    if (m_subfile == nullptr || window == nullptr || dynamic_cast<xfSplitterControl*>(window) != nullptr) {
        return;
    }
    // Beside the columns the grid needs its frame on both sides, the vertical scroll bar and, when
    // shown, the row headings, four characters wide as in ApplySections.
    int needed = 2 * frameWidth() + verticalScrollBar()->sizeHint().width() +
                 (m_rowHeaderHidden ? 0 : Scaled(4 * m_charWidth, m_zoom));
    for (const int width : m_columnWidths) {
        needed += Scaled(width, m_zoom);
    }
    xfPixelRect rect = m_subfile->GetPixelRect();
    // As far as a grid of the form may reach (the rule of the grids sized at their start); the session
    // window then grows around the form where the screen has room.
    const int width = std::min(needed, kMaxGridColumns * m_charWidth - rect.left);
    if (width > rect.right - rect.left) {
        rect.right = rect.left + width;
        m_subfile->SetPixelRect(rect);
        Reposition();
        if (xfFormView* form = FindOutermostView()) {
            form->SizeToScreen();
        }
    }
}

// ---------------------------------------------------------------------------
// Initial update

void xfSubfileControl::MeasureCharacter(const QFont& font) {
    const QFontMetrics metrics(font);
    // Texts are laid out at the font's fractional advance, while the whole-pixel advance is rounded to the
    // nearest pixel: a width rounded down would leave every column a little narrower than its characters
    // (a 7-character heading at 5.4 pixels a character takes 38 pixels, not 35). The character width is
    // the advance rounded up, bar a trace of a pixel.
    const double advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('W'));
    // The slack keeps a tiny excess from costing a whole pixel: an advance of 7.03 gives 7, while
    // 5.4 gives 6. The width is at least 1, whatever the font reports.
    m_charWidth = std::max({1, metrics.horizontalAdvance(QLatin1Char('W')),
                            static_cast<int>(std::ceil(advance - kAdvanceSlack))});
    m_charHeight = std::max(1, metrics.height());
}

// Prepares colours, arrangement, font and columns, but loads no rows; DoDataExchange(0) does that
// afterwards. The character is measured twice: with the owner's format font for the total width of
// the columns, then with the grid's fixed font, from which the row height and the column widths
// follow.
void xfSubfileControl::OnInitialUpdate() {
    xfGridWnd::OnInitialUpdate();
    if (m_subfile == nullptr) {
        return;
    }
    xfSubfileModelEx& model = *m_subfile;
    model.FormatSettingsPath();
    za400EnvironmentControl* environment = xfGetEnvironment();
    const xfFormatModel* master = model.GetMasterFormat();
    xfDrawingStyle* style = nullptr;
    if (environment != nullptr) {
        const std::wstring library =
            master != nullptr ? master->GetHeader().displayFileLibrary : std::wstring();
        style = environment->FindDrawingStyle(library);
    }
    m_interior =
        style != nullptr ? ColourOf(style->GetNamedColour(xfSystemColour::COLOR_WINDOW)) : QColor(Qt::white);
    m_easyReadingColour = style != nullptr
                              ? ColourOf(style->GetNamedColour(xfSystemColour::COLOR_EASYREADING))
                              : QColor(0xFE, 0xFB, 0xCD);
    // Without a drawing style these three keep the values they had, while the interior and easy
    // reading colours above get built-in ones.
    if (style != nullptr) {
        m_defaultBackground = style->GetNamedColour(xfSystemColour::COLOR_WINDOW);
        m_defaultText = style->GetNamedColour(xfSystemColour::COLOR_WINDOWTEXT);
        m_alternateBackground = style->GetNamedColour(xfSystemColour::COLOR_EASYREADING);
    }

    // Set until the end of the method, so that nothing that happens while the columns are set up
    // is stored as an edit.
    m_initialising = true;
    model.LoadGridSettings();
    const bool resizable = environment == nullptr || environment->GetSessionConfig().KVCLCOL != 0;
    m_heading->setSectionResizeMode(resizable ? QHeaderView::Interactive : QHeaderView::Fixed);

    // The grid font: the fixed font at the size that fits the columns.
    const QFont fieldFont = GetOwner() != nullptr ? GetOwner()->GetFormatFont() : font();
    MeasureCharacter(fieldFont);
    m_easyReading = model.GetEasyReading() != 0;
    m_flat = model.GetFlatColumnArrangement() != 0;
    // A description whose fields all lie on one row gains nothing from the multi-row arrangement.
    // The grid turns flat, and the model is told so that both agree.
    if (!m_flat && !model.HasSeveralColumnRows()) {
        m_flat = true;
        model.SetFlatColumnArrangement(1);
    }
    // The order must be applied before the layout text is read and the widths are added up, since
    // those walk the visible columns. RebuildColumns keeps the same sequence.
    model.ApplyFieldsOrder();
    m_layoutText = LayoutText();
    // Fitting the font may also narrow the model's rectangle, so the rectangle is read again below
    // before its right edge is set.
    m_fontSize = FitFontToWidth();

    const int total = GetTotalColumnsWidth();
    xfGridEdgeFacts edge;
    edge.modelLeft = model.GetPixelRect().left;
    edge.totalWidth = total;
    edge.w = m_charWidth;
    edge.optimize = environment != nullptr && environment->GetOption(xfUiOption::OptimizeGridWidth) != 0;
    if (const xfMainFrameServices* frame = xfGetMainFrameServices()) {
        edge.clientRight = frame->GetClientArea().right();
    } else {
        // Without a main frame the limit is set 20 pixels past the columns: a left edge of 10 and
        // a total of 300 give 330.
        edge.clientRight = edge.modelLeft + total + 20;
    }
    const xfFormatModel* owner = model.GetOwnerModel();
    edge.windowFormat = owner != nullptr && owner->IsWindow() != 0;
    xfPixelRect rect = model.GetPixelRect();
    rect.right = xfComputeGridRight(edge);
    model.SetPixelRect(rect);

    QFont gridFont(QStringLiteral("Lucida Console"));
    gridFont.setStyleHint(QFont::TypeWriter);
    gridFont.setPointSize(m_fontSize);
    // From here on m_charWidth and m_charHeight are those of the grid's own font. SetupColumns
    // must come after this, or the columns would be sized for the format font.
    MeasureCharacter(gridFont);
    m_rowHeight = std::max(xfCellHeightOf(m_charHeight), 16);
    Reposition();

    if (m_flat) {
        SetupColumns();
    } else {
        SetupColumnsMultiRow();
    }
    // The columns have been set up in unzoomed pixels; the zoom comes in now, through ApplyFont
    // and ApplySections.
    m_zoom = model.GetZoomFactor();
    ApplyFont();
    ApplySections();
    SetViewportTimer(1000);
    m_initialising = false;
}

std::wstring xfSubfileControl::LayoutText() const {
    if (m_subfile == nullptr) {
        return {};
    }
    // The order the model holds goes first; the stored one is loaded when it holds none.
    if (!m_subfile->GetColumnOrder().empty()) {
        return m_subfile->GetColumnOrder();
    }
    std::wstring text;
    m_subfile->LoadFieldsOrder(text);
    return text;
}

// Gathers the facts for the font fitting and answers the chosen size. Without an owner the start
// size is 8, and without a drawing style the smallest size is 7. It can also change the model's
// rectangle, so callers must read that afterwards.
int xfSubfileControl::FitFontToWidth() {
    xfFontFitFacts facts;
    facts.startSize = GetOwner() != nullptr ? GetOwner()->GetFormatFontCode() : 8;
    if (m_subfile == nullptr) {
        return facts.startSize;
    }
    facts.hasGroupFields = m_subfile->GetGroupFieldCount() > 0;
    facts.hasTreeSetting = m_subfile->FindAttribute(kKeywordTreeFields) != nullptr;
    za400EnvironmentControl* environment = xfGetEnvironment();
    const xfFormatModel* master = m_subfile->GetMasterFormat();
    xfDrawingStyle* style =
        environment != nullptr
            ? environment->FindDrawingStyle(master != nullptr ? master->GetHeader().displayFileLibrary
                                                              : std::wstring())
            : nullptr;
    facts.styleFits = style != nullptr && style->m_subfileOption != 0;
    facts.minSize = style != nullptr ? style->m_smallestSubfileFont : 7;
    facts.maxSize = kMaxGridFontSize;
    for (const int index : m_subfile->GetVisibleColumnMap()) {
        // A negative entry marks the end of the visible columns, here and in the other loops over
        // this map.
        if (index < 0) {
            break;
        }
        if (const xfFieldModel* field = GetColumnFieldAt(index)) {
            facts.fieldLengths += field->GetSizeX();
        }
    }
    const xfPixelRect& rect = m_subfile->GetPixelRect();
    facts.modelWidth = rect.right - rect.left;
    const xfFontFit fit = xfFitFontToWidth(facts);
    if (fit.modelRight) {
        xfPixelRect narrowed = rect;
        // modelRight is counted from the grid's left edge: a left edge of 40 and a modelRight of
        // 600 put the right edge at 640.
        narrowed.right = rect.left + *fit.modelRight;
        m_subfile->SetPixelRect(narrowed);
    }
    return fit.size;
}

// ---------------------------------------------------------------------------
// Columns

std::wstring xfSubfileControl::GetColumnHeading(xfFieldModel& field) const {
    return field.GetKeywordText();
}

xfFieldModel* xfSubfileControl::GetColumnFieldAt(int index) const {
    if (m_subfile == nullptr) {
        return nullptr;
    }
    // In the flat arrangement a column is a cell of the template row: the cells follow the saved column
    // order (tree, group and label columns in front), while the record's fields keep the order they came
    // in, so the column's field is the one its cell shows.
    if (m_flat) {
        if (xfFieldModel* shown = m_subfile->GetColumnMainField(index)) {
            return shown;
        }
    }
    // Reached in the multi-row arrangement, and in the flat one when the template row has no main
    // field for the column.
    return m_subfile->GetColumnField(index);
}

// Gathers the facts about the field and leaves the sum to xfComputeColumnWidth. The result rests
// on m_layoutText, m_charWidth and m_flat, so these must be up to date before a width is asked
// for.
int xfSubfileControl::GetColumnWidth(xfFieldModel& field) {
    xfColumnFacts facts;
    facts.name = field.GetName();
    facts.length = field.GetSizeX();
    // A field without a height counts as one line.
    facts.lines = std::max(field.GetSizeY(), 1);
    facts.dataType = field.GetDataType();
    facts.kind = field.GetComponentKind();
    facts.hasValues = !field.GetValueList().empty();
    facts.groupListed = m_subfile != nullptr && m_subfile->IsListedField(field.GetName());
    facts.tn = field.HasDisplayAttr(xfDisplayAttr::TN);
    facts.pictureWidth = field.GetDimensionW();
    facts.pictureHeight = field.GetDimensionH();
    if (const xfAttribute* entry = field.FindAttribute(2311)) {
        facts.keyword2311 = entry->SplitValue().value;
    }
    facts.headingLength = static_cast<int>(GetColumnHeading(field).size());
    const za400EnvironmentControl* environment = xfGetEnvironment();
    // -1 stands for no minimum known, when there is no environment to ask.
    const int minimum = environment != nullptr ? environment->GetSessionConfig().KVMICOL : -1;
    return xfComputeColumnWidth(facts, m_layoutText, m_charWidth, m_flat, minimum);
}

int xfSubfileControl::GetTotalColumnsWidth() {
    if (m_subfile == nullptr) {
        return 0;
    }
    xfTotalsFacts facts;
    facts.w = m_charWidth;
    for (const int index : m_subfile->GetVisibleColumnMap()) {
        if (index < 0) {
            break;
        }
        xfFieldModel* field = GetColumnFieldAt(index);
        // The same fields are left out as in SetupColumns; the two tests must stay alike, or the
        // total would not match the columns shown.
        if (field != nullptr && field->GetHiddenFlag() == 0 && field->GetComponentKind() != kGridKindNoCell) {
            facts.columnsWidth += GetColumnWidth(*field);
        }
    }
    facts.rowHeadersShown = m_subfile->GetKeywordValue(kKeywordRowHeaders) != 0;
    facts.keyword2192 = m_subfile->GetKeywordValue(kKeywordBorderRoom);
    // The row store's grouping: the room taken back is that of the level tree's own columns, not of a
    // grouping by fields, whose key columns are counted at the width they show.
    facts.groupLevel = m_subfile->GetRows().GetGroupingMode();
    return xfComputeTotalColumnsWidth(facts);
}

void xfSubfileControl::SetupColumns() {
    if (m_subfile == nullptr) {
        return;
    }
    // Set here as well, because SetupColumnsMultiRow falls back to this method when its layout
    // does not fit.
    m_flat = true;
    m_rowsPerRecord = 1;
    // m_rowCount is the number of the last grid row, headings included, and not how many rows
    // there are. LoadRowsFlat sets it anew when the rows are loaded.
    m_rowCount = m_subfile->GetRowCount() + 1;
    // A flat heading row is about one and a half text lines high: a character height of 14 gives
    // (42 - 5) / 2 = 18 pixels.
    m_headerRowHeight = std::max((3 * m_charHeight - 5) / 2, 1);
    m_columnOrder.clear();
    m_columnWidths.clear();
    xfSubfileGridFacts& facts = m_subfile->GetGridFacts();
    for (const int index : m_subfile->GetVisibleColumnMap()) {
        if (index < 0) {
            break;
        }
        xfFieldModel* field = GetColumnFieldAt(index);
        if (field == nullptr || field->GetHiddenFlag() != 0 || field->GetComponentKind() == kGridKindNoCell) {
            continue;
        }
        if (field->GetComponentKind() == kGridKindEdit && facts.firstInputField.empty()) {
            facts.firstInputField = field->GetName();
        }
        // Order and width are added together: entry i of both lists belongs to grid column i + 1.
        // Hidden fields enter neither list, so the field's index can differ from its column.
        m_columnOrder.push_back(index);
        // The width Windows Vista needed on top never applies here.
        m_columnWidths.push_back(GetColumnWidth(*field));
    }
    m_columnCount = static_cast<int>(m_columnOrder.size());
}

bool xfSubfileControl::ComputeMultiRowLayout() {
    std::vector<xfLayoutField> fields;
    if (m_subfile != nullptr) {
        // The description's columns, bounded like the column order.
        for (int i = 0; i < static_cast<int>(kMaxColumnOrderEntries); ++i) {
            xfFieldModel* field = m_subfile->GetColumnField(i);
            if (field == nullptr) {
                break;
            }
            if (field->GetHiddenFlag() != 0 || field->GetComponentKind() == kGridKindNoCell) {
                // A skipped field leaves a gap: the index stored below remains the field's place
                // in the description, as SetupColumnsMultiRow uses it to find the field again.
                continue;
            }
            fields.push_back({i, field->GetPosY(), field->GetSizeX()});
        }
    }
    m_layout = xfComputeMultiRowLayout(fields);
    if (!m_layout.fits) {
        xfTraceFormat(L"xfSubfileControl::ComputeMultiRowLayout: %s exceeds the multi-row layout, shown flat",
                      m_subfile != nullptr ? m_subfile->GetName() : std::wstring());
        // Rows per record and layout columns are left as they were; the caller then sets up the
        // flat arrangement.
        return false;
    }
    m_rowsPerRecord = m_layout.rows;
    m_layoutColumns = m_layout.columns;
    return true;
}

// Lays the fields out over several rows per record. The layout is a table of field indexes, row by
// row, in which a field fills all the cells it covers and column 0 belongs to the row headings. A
// layout that does not fit ends in SetupColumns.
void xfSubfileControl::SetupColumnsMultiRow() {
    if (m_subfile == nullptr) {
        return;
    }
    xfSubfileGridFacts& facts = m_subfile->GetGridFacts();
    facts.cursorRow = facts.cursorColumn = -1;
    if (!ComputeMultiRowLayout()) {
        SetupColumns();
        return;
    }
    m_flat = false;
    m_spans.SetValues(m_layout.rows, m_layout.columns, m_layout.values);
    // Before any record is loaded the last grid row is the last heading row: with two rows per
    // record the headings are rows 0 and 1.
    m_rowCount = m_rowsPerRecord - 1;
    m_columnCount = m_layoutColumns - 1;
    m_headerRowHeight = 3 * m_charHeight;
    m_columnOrder.clear();
    // Every column starts one character wide and grows below where a field needs more.
    m_columnWidths.assign(static_cast<std::size_t>(std::max(m_columnCount, 0)), m_charWidth);
    bool firstMet = false;
    for (int i = 0; i < m_layout.rows; ++i) {
        for (int j = 1; j < m_layout.columns; ++j) {
            const int f = m_layout.values[static_cast<std::size_t>(i * m_layout.columns + j)];
            const int before = m_layout.values[static_cast<std::size_t>(i * m_layout.columns + j - 1)];
            // A negative entry is an empty cell, and the same field as in the cell to the left was
            // dealt with there.
            if (f < 0 || f == before) {
                continue;
            }
            xfFieldModel* field = m_subfile->GetColumnField(f);
            if (field == nullptr) {
                continue;
            }
            if (!firstMet) {
                firstMet = true;
                if (facts.firstInputField.empty()) {
                    facts.firstInputField = field->GetName();
                }
            }
            // A field that covers several rows is met again on the lower ones but must appear once
            // in the order.
            if (std::find(m_columnOrder.begin(), m_columnOrder.end(), f) == m_columnOrder.end()) {
                m_columnOrder.push_back(f);
            }
            const int wanted = GetColumnWidth(*field);
            const std::optional<xfCellRange> block = m_spans.GetCoveredCells(i, j);
            const int right = block ? block->right : j;
            int have = 0;
            for (int c = j; c <= right; ++c) {
                have += m_columnWidths[static_cast<std::size_t>(c - 1)];
            }
            // What the block lacks goes to its first column. Three columns of 8 pixels give 24; if
            // the field wants 60, the first one grows by 36 to 44. Fields handled later start from
            // these widened columns.
            if (have < wanted) {
                m_columnWidths[static_cast<std::size_t>(j - 1)] += wanted - have;
            }
        }
    }
}

void xfSubfileControl::ApplyFont() {
    QFont gridFont(QStringLiteral("Lucida Console"));
    gridFont.setStyleHint(QFont::TypeWriter);
    // The size may be a fraction, 9 points at 150 percent being 13.5, and is held at 1 or more,
    // since Qt refuses sizes of 0 and below.
    gridFont.setPointSizeF(std::max(1.0, m_fontSize * m_zoom / 100.0));
    setFont(gridFont);
    m_heading->setFont(gridFont);
    QFont rowHeaderFont = gridFont;
    rowHeaderFont.setWeight(QFont::Normal);
    verticalHeader()->setFont(rowHeaderFont);
}

// Brings the unzoomed row heights and column widths into the view's sections. A reload, a zoom or
// a sort must be followed by this call, or the view would keep its former sizes.
void xfSubfileControl::ApplySections() {
    QHeaderView* rows = verticalHeader();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(Scaled(m_rowHeight, m_zoom));
    for (const auto& [row, height] : m_rowHeights) {
        // The heights are kept by grid row; a row that the view does not hold now is passed over.
        const int viewRow = ViewRowOfGrid(row);
        if (viewRow >= 0 && viewRow < m_items->rowCount()) {
            rows->resizeSection(viewRow, Scaled(height, m_zoom));
        }
    }
    rows->setFixedWidth(m_rowHeaderHidden ? 0 : Scaled(4 * m_charWidth, m_zoom));
    rows->setVisible(!m_rowHeaderHidden);
    m_heading->setMinimumSectionSize(1);
    for (int c = 0; c < static_cast<int>(m_columnWidths.size()) && c < m_items->columnCount(); ++c) {
        m_heading->resizeSection(c, Scaled(m_columnWidths[static_cast<std::size_t>(c)], m_zoom));
    }
    m_heading->setFixedHeight(m_headingRowsHidden ? 0 : GetHeadingRowHeight() * GetHeadingRows());
    m_heading->setVisible(!m_headingRowsHidden);
    // resizeSection reports a change only where the size differs, so the group headings are built
    // here too, for the case in which no width changed.
    BuildGroupHeaders();
    viewport()->update();
    m_heading->viewport()->update();
}

int xfSubfileControl::GetHeadingRowHeight() const {
    return Scaled(m_headerRowHeight, m_zoom);
}

// Heading rows share one height. A row the view does not hold has height 0.
int xfSubfileControl::GetGridRowHeight(int row) const {
    if (row < GetFirstDataRow()) {
        return GetHeadingRowHeight();
    }
    const int viewRow = ViewRowOfGrid(row);
    return viewRow >= 0 && viewRow < m_items->rowCount() ? verticalHeader()->sectionSize(viewRow) : 0;
}

int xfSubfileControl::GetGridColumnWidth(int column) const {
    // Column 0 is the column of row headings, which the view keeps in its vertical header.
    if (column == 0) {
        return verticalHeader()->width();
    }
    return column - 1 < m_items->columnCount() ? m_heading->sectionSize(column - 1) : 0;
}

void xfSubfileControl::SetZoom(int zoom) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // The setting is kept before the grid follows it, so that a failure on the way loses no choice.
    if (m_subfile != nullptr) {
        m_subfile->SetZoomFactor(zoom);
    }
    m_zoom = zoom;
    ApplyFont();
    ApplySections();
}

void xfSubfileControl::ResetGridState() {
    // This still goes by the old m_flat; the arrangement is read from the model again at the end
    // of the method.
    m_rowsPerRecord = m_flat ? 1 : m_rowsPerRecord;
    m_layoutColumns = 0;
    m_layoutRecords = 0;
    m_initialising = false;
    // Lets the next DoDataExchange(0) collect the commands of hidden columns again.
    m_hiddenCommandsCollected = false;
    setCurrentIndex(QModelIndex());
    if (m_subfile != nullptr) {
        m_subfile->SetItemRow(-1);
        m_subfile->SetItemRowLimit(28);
        m_easyReading = m_subfile->GetEasyReading() != 0;
        m_flat = m_subfile->GetFlatColumnArrangement() != 0;
    }
}

void xfSubfileControl::ResetLayout() {
    if (m_subfile == nullptr) {
        return;
    }
    // The state is reset first, as it reads the arrangement by which ReapplyFieldsOrder then sets
    // the columns up.
    ResetGridState();
    m_rowCount = 0;
    m_columnCount = 0;
    m_subfile->SaveFieldsOrder(L"");
    xfSetColumnsMoved(*m_subfile, false);
    ReapplyFieldsOrder();
}

void xfSubfileControl::RebuildColumns() {
    if (m_subfile == nullptr) {
        return;
    }
    // The model takes the order first; the layout text and then the column widths depend on it.
    m_subfile->ApplyFieldsOrder();
    m_layoutText = LayoutText();
    if (m_flat) {
        SetupColumns();
    } else {
        SetupColumnsMultiRow();
    }
}

void xfSubfileControl::ReapplyFieldsOrder() {
    if (m_subfile == nullptr) {
        return;
    }
    // Painting is held back while columns and rows are replaced, so no half-built grid is shown.
    setUpdatesEnabled(false);
    RebuildColumns();
    DoDataExchange(0);
    setUpdatesEnabled(true);
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Rows

void xfSubfileControl::LoadRows() {
    if (m_flat) {
        LoadRowsFlat();
    } else {
        LoadRowsMultiRow();
    }
    // The filter pane above follows the grid's left column.
    if (auto* splitter = dynamic_cast<xfSplitterControl*>(parentWidget())) {
        // columnAt answers -1 when no column lies at the left edge; that becomes 0, and the pane
        // gets grid column 1.
        splitter->ForwardToFirstPane(std::max(columnAt(0), 0) + 1, 0);
    }
}

// What both arrangements read from the subfile before loading its rows: the cursor cell is placed anew,
// the headings and row headers may be hidden by the description, and the host says whether it sent the
// last record. Answers the number of records.
int xfSubfileControl::ReadLoadFacts() {
    // The subfile is used without a test here; both callers have checked it first.
    xfSubfileGridFacts& facts = m_subfile->GetGridFacts();
    facts.cursorRow = facts.cursorColumn = -1;
    // For both keywords the value 0 means hidden.
    m_headingRowsHidden = m_subfile->GetKeywordValue(kKeywordColumnHeadings) == 0;
    m_rowHeaderHidden = m_subfile->GetKeywordValue(kKeywordRowHeaders) == 0;
    m_endOfFile = m_subfile->GetSubfilePosition().endOfSubfile != 0;
    return m_subfile->GetRowCount();
}

void xfSubfileControl::LoadRowsFlat() {
    // Row count, row maps and heights are emptied before the subfile is looked at, so a grid
    // without a subfile, or one without records, ends up with no rows.
    m_rowCount = 0;
    GetOrderMaps().ClearRows();
    m_rowHeights.clear();
    if (m_subfile == nullptr) {
        return;
    }
    const int n = ReadLoadFacts();
    if (n >= 1) {
        // Below the records: one blank block once the host has sent the last one, else one white row that
        // says more are to come.
        m_rowCount = m_endOfFile ? n + kEndBlockRows : n + kFlatFirstDataRow;
    }
    PositionCursor(0);
}

void xfSubfileControl::LoadRowsMultiRow() {
    m_rowHeights.clear();
    if (m_subfile == nullptr) {
        m_rowCount = 0;
        return;
    }
    const int n = ReadLoadFacts();
    xfSubfileGridFacts& facts = m_subfile->GetGridFacts();
    m_layoutRecords = n;
    // Again the last row's number: three records of two rows give 4 * 2 - 1 = 7, that is rows 0
    // and 1 for the headings and rows 2 to 7 for the records.
    m_rowCount = (n + 1) * m_rowsPerRecord - 1;
    // Only the fields that can place the cursor or need a taller row are walked over the records.
    struct Walked {
        int field;
        xfFieldModel* column;
        bool cursor;
        bool image;
    };
    std::vector<Walked> walked;
    for (const int f : m_columnOrder) {
        xfFieldModel* column = m_subfile->GetColumnField(f);
        if (column == nullptr) {
            continue;
        }
        const bool cursor = column->HasDisplayAttr(xfDisplayAttr::PositionCursor);
        const bool image = column->GetComponentKind() == kGridKindImage;
        if (cursor || image) {
            walked.push_back({f, column, cursor, image});
        }
    }
    std::vector<int> heights;
    for (int i = 0; i < n && !walked.empty(); ++i) {
        const xfSubfileRow* row = m_subfile->GetRow(i);
        if (row == nullptr) {
            continue;
        }
        for (const Walked& w : walked) {
            int gridRow = -1;
            int gridColumn = -1;
            FindFieldCell(gridRow, gridColumn, w.field, i);
            // A field that has no cell for this record has no row to mark or to heighten.
            if (gridRow < 0) {
                continue;
            }
            if (w.cursor && !xfConditionInForce(*w.column, xfDisplayAttr::Protect, *row) &&
                xfConditionInForce(*w.column, xfDisplayAttr::PositionCursor, *row)) {
                // The search goes on, so a later match replaces an earlier one: the last
                // unprotected field whose cursor condition holds gets the cursor.
                facts.cursorRow = gridRow;
                facts.cursorColumn = gridColumn;
            }
            if (w.image) {
                xfFieldModel* cell = m_subfile->GetRowCellField(i, w.field);
                if (cell == nullptr || cell->GetShownText().empty()) {
                    continue;
                }
                auto found = std::find_if(m_rowHeights.begin(), m_rowHeights.end(),
                                          [gridRow](const auto& entry) { return entry.first == gridRow; });
                // Several pictures can share a row, so the height found so far is the one to beat.
                const int current = found != m_rowHeights.end() ? found->second : m_rowHeight;
                int height = current;
                if (w.column->HasDisplayAttr(xfDisplayAttr::TN)) {
                    height = 150;
                } else if (w.column->GetDimensionH() == -1) {
                    height = std::max(current, m_rowHeight);
                } else if (const int wanted = w.column->GetDimensionH() + 4;
                           wanted > m_rowHeight && wanted > current) {
                    height = wanted;
                }
                if (found != m_rowHeights.end()) {
                    found->second = height;
                } else if (height != m_rowHeight) {
                    // Only heights that differ from the normal one are kept; other rows take the
                    // view's default section size.
                    m_rowHeights.emplace_back(gridRow, height);
                }
            }
        }
    }
    ChooseInitialCursor();
}

void xfSubfileControl::ChooseInitialCursor() {
    if (m_subfile == nullptr) {
        return;
    }
    xfSubfileGridFacts& facts = m_subfile->GetGridFacts();
    // A cursor placed from the fields' conditions goes before the record the host names.
    if (facts.cursorRow >= 0) {
        return;
    }
    const int n = m_subfile->GetRowCount();
    if (n == 0) {
        // Row 0 is a heading row, so DoDataExchange makes no cell current when there are no
        // records.
        facts.cursorRow = 0;
        facts.cursorColumn = 0;
        return;
    }
    // A record the host names beyond those held goes to the first one.
    int e = facts.positioningRecord;
    if (e < 1 || e > n) {
        e = 1;
    }
    // Records are numbered from 1 here. In the multi-row arrangement the headings take as many
    // rows as a record, so record 3 with two rows each starts at row 6.
    facts.cursorRow = m_flat ? e - 1 + kFlatFirstDataRow : e * m_rowsPerRecord;
    facts.cursorColumn = 1;
}

// ---------------------------------------------------------------------------
// Data exchange

int xfSubfileControl::DoDataExchange(int save) {
    // With save set, the text being typed goes into the model for a request; with 0 the rows are
    // loaded from the model. Without a subfile there is nothing to do, and the answer is still 1.
    if (m_subfile == nullptr) {
        return 1;
    }
    if (save != 0) {
        // StoreCellValue refuses texts while this flag is set, so it has to be down before the
        // editor's text and the current cell are stored.
        m_initialising = false;
        // A text still in the cell editor goes into the model with the request.
        if (state() == QAbstractItemView::EditingState) {
            // The focus widget is taken for the cell editor only if it lies inside the grid; the
            // focus may be elsewhere while a cell is still being edited.
            if (QWidget* editor = QApplication::focusWidget(); editor != nullptr && isAncestorOf(editor)) {
                commitData(editor);
            }
        }
        const auto [row, column] = GetCurrentCell();
        if (row >= 0) {
            StoreCellText(row, column);
        }
        // Nothing the grid does while the request is under way is taken for the user's edit; the guard ends
        // with the request, whether an answer reloads the grid or not.
        m_initialising = true;
        QTimer::singleShot(0, this, [guard = QPointer<xfSubfileControl>(this)] {
            if (guard != nullptr) {
                guard->EndRequestGuard();
            }
        });
        return 1;
    }
    if (!m_hiddenCommandsCollected) {
        // Once is enough until ResetGridState clears the flag; it is set before the call, so a
        // nested exchange does not collect again.
        m_hiddenCommandsCollected = true;
        CollectHiddenFieldCommands();
    }
    // Only the rows that pass the subfile's filter are loaded.
    xfApplyStoredFilter(*this);
    // Saved settings: the user's setting (or the default one) after a load from the host.
    LoadPendingSettings();
    // Set from the start of the reload until the cursor cell is current, so that changes of the
    // view on the way are not stored as edits.
    m_initialising = true;
    m_items->BeginReload();
    LoadRows();
    m_items->EndReload();
    // Sizes can be given only to rows and columns the view already knows, so this comes after the
    // reload has ended.
    ApplySections();
    OnRowsLoaded();
    // A cursor row of -1 or one within the headings makes no cell current.
    if (m_subfile->GetGridFacts().cursorRow >= GetFirstDataRow()) {
        SetCurrentCell(m_subfile->GetGridFacts().cursorRow, m_subfile->GetGridFacts().cursorColumn);
    }
    viewport()->update();
    m_initialising = false;
    return 1;
}

void xfSubfileControl::EndRequestGuard() {
    // A reload still under way keeps the guard; DoDataExchange lowers it itself when it has
    // finished.
    if (!m_items->IsReloading()) {
        m_initialising = false;
    }
}

void xfSubfileControl::OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) {
    OnModelEvent(&message);
}

// ---------------------------------------------------------------------------
// Commands

void xfSubfileControl::ShowBox(unsigned id, const wchar_t* text, int icon) const {
    xfMessageBoxRequest request;
    request.messageId = id;
    request.text = xfLoadString(id, text);
    // An icon of 0 shows an error, any other value an information box.
    request.icon = icon == 0 ? xfMsgIcon::Error : xfMsgIcon::Information;
    (void)xfMessageBox(request);
}

// Answers 1 when the id is one of the grid's own commands and has been carried out, 0 for other
// ids or without a subfile. Easy reading and zoom act at once; the column reset and the
// arrangement change saved settings and ask the user to reload.
int xfSubfileControl::OnOwnCommand(int id) {
    if (m_subfile == nullptr) {
        return 0;
    }
    constexpr const wchar_t* kReloadText = L"Ricaricare l'applicazione per apportare i cambiamenti.";
    switch (id) {
    case kCommandEasyReading:
        m_easyReading = !m_easyReading;
        m_subfile->SetEasyReading(m_easyReading ? 1 : 0);
        DoDataExchange(0);
        return 1;
    case kCommandResetColumns:
        m_subfile->SaveFieldsOrder(L"");
        xfSetColumnsMoved(*m_subfile, false);
        m_subfile->SaveHiddenFields(L"");
        ShowBox(kMsgReloadForChanges, kReloadText, 1);
        return 1;
    case kCommandMultiRow:
        // The grid keeps its arrangement until the form is loaded again: only the setting changes.
        if (m_flat && !m_subfile->HasSeveralColumnRows()) {
            m_subfile->SaveFlatColumnArrangement(1);
            ShowBox(kMsgNoMultiRow, L"Subfile non abilitato alla visualizzazione multi riga.", 0);
        } else {
            // The opposite of what is on screen is saved. As m_flat itself does not change,
            // choosing the command twice before the reload saves the same value again and does not
            // switch back.
            m_subfile->SaveFlatColumnArrangement(m_flat ? 0 : 1);
            ShowBox(kMsgReloadForChanges, kReloadText, 1);
        }
        return 1;
    case kCommandResetZoom:
        SetZoom(100);
        return 1;
    default:
        return 0;
    }
}

bool xfSubfileControl::IsCommandChecked(int id) const {
    switch (id) {
    case kCommandEasyReading:
        return m_easyReading;
    case kCommandMultiRow:
        // The mark shows the arrangement on screen, which can differ from the saved one until the
        // reload.
        return !m_flat;
    default:
        return false;
    }
}

void xfSubfileControl::wheelEvent(QWheelEvent* event) {
    if ((event->modifiers() & Qt::ControlModifier) != 0) {
        // A usual wheel notch is 120 units: 240 makes two steps and adds 20 percent. A smaller
        // movement gives 0 steps, but is still consumed and does not scroll.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0) {
            SetZoom(m_zoom + steps * kZoomStep);
        }
        event->accept();
        return;
    }
    // Past the loaded records the host gives the next page (or the previous one) instead of a scroll.
    const QPointer<xfSubfileControl> alive(this);
    const int delta = event->angleDelta().y();
    // A positive delta turns up. The host is asked only when the loaded end on that side is in
    // view; if RouteVScroll answers false, the view scrolls as usual below.
    if (delta != 0 && IsLoadedEndInView(delta > 0) && RouteVScroll(delta < 0 ? 1 : 0)) {
        event->accept();
        // The answer may have replaced the screen and the grid with it.
        if (!alive.isNull() && delta < 0) {
            KeepBlankBlockOutOfView();
        }
        return;
    }
    xfGridWnd::wheelEvent(event);
    if (delta < 0) {
        KeepBlankBlockOutOfView();
    }
}

void xfSubfileControl::KeepBlankBlockOutOfView() {
    const int top = GetLastRecordsTop();
    // Only moves the view back up when it has gone too far; -1 means there is no blank block to
    // keep out.
    if (top >= 0 && verticalScrollBar()->value() > top) {
        verticalScrollBar()->setValue(top);
    }
}

int xfSubfileControl::GetLastRecordsTop() const {
    // The blank block below the last record: its first row in the view.
    int blank = m_items->rowCount();
    // Walks up from the last row as long as the rows belong to the blank block, so that blank ends
    // as the number of rows above it.
    while (blank > 0 && GetCellKind(GridRowOfView(blank - 1), 1) == CellKind::EndBlock) {
        --blank;
    }
    // There is nothing to hold back when no blank row was found, or when the view holds nothing
    // else.
    if (blank == m_items->rowCount() || blank == 0) {
        return -1;
    }
    // The highest top that still ends the view at the last record.
    const int room = viewport()->height();
    // Starts at the last record and adds the rows above as long as they fit. With 20 rows of 16
    // pixels in a height of 100, six rows fit and the top is row 14. The last record counts even
    // if it is higher than the view.
    int top = blank - 1;
    int used = rowHeight(top);
    while (top > 0 && used + rowHeight(top - 1) <= room) {
        used += rowHeight(top - 1);
        --top;
    }
    return top;
}

void xfSubfileControl::mouseMoveEvent(QMouseEvent* event) {
    // One tip waits at a time: a new cell replaces the pending one.
    m_pendingTip = xfNow() + kTipDelay;
    xfGridWnd::mouseMoveEvent(event);
}

// ---------------------------------------------------------------------------
// The view library's side

int xfSubfileControl::GetTopRow() const {
    return GridRowOfView(verticalScrollBar()->value());
}

void xfSubfileControl::SetTopRow(int row) {
    // A row the view does not hold is brought into range: the view goes to its first row when the
    // answer is negative.
    const int viewRow = std::clamp(ViewRowOfGrid(row), 0, std::max(m_items->rowCount() - 1, 0));
    verticalScrollBar()->setValue(viewRow);
    // Where every row fits the view does not move: the cursor still goes no higher than the row asked for
    // (a roll's first new record).
    m_topAsked = row;
}

int xfSubfileControl::GetLastVisibleRow() const {
    int viewRow = rowAt(viewport()->height() - 1);
    // rowAt answers -1 when the rows end above the lower edge; the last row is then the last one
    // visible.
    if (viewRow < 0) {
        viewRow = m_items->rowCount() - 1;
    }
    return GridRowOfView(viewRow);
}

void xfSubfileControl::RefreshCellStyles(int /*flag*/) {
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Cells

xfGridCellMapping xfSubfileControl::Mapping() const {
    // The mapping points to the grid's own spans and row maps and is made anew for each question,
    // so it follows the present arrangement. It must not be kept beyond a reload.
    xfGridCellMapping mapping;
    mapping.flat = m_flat;
    mapping.rowsPerRecord = m_rowsPerRecord;
    mapping.spans = &m_spans;
    mapping.maps = &GetOrderMaps();
    mapping.columnOrder = m_columnOrder;
    return mapping;
}

int xfSubfileControl::GetRecordIndex(int row, int column) const {
    return Mapping().GetRecordIndex(row, column);
}

int xfSubfileControl::GetCellFieldIndex(int row, int column) const {
    return Mapping().GetCellFieldIndex(row, column);
}

int xfSubfileControl::GetFieldColumn(int field) const {
    return Mapping().GetFieldColumn(field);
}

int xfSubfileControl::FindFieldCell(int& row, int& column, int field, int record) const {
    return Mapping().FindFieldCell(row, column, field, record);
}

xfFieldModel* xfSubfileControl::GetCellField(int row, int column) const {
    if (m_subfile == nullptr) {
        return nullptr;
    }
    const int record = GetRecordIndex(row, column);
    const int field = GetCellFieldIndex(row, column);
    // Headings, blank rows and columns without a field end here. What is answered below is the
    // record's own copy of the field, which holds the value; GetColumnFieldAt gives the column's
    // field.
    if (record < 0 || field < 0 || record >= m_subfile->GetRowCount()) {
        return nullptr;
    }
    return m_subfile->GetRowCellField(record, field);
}

std::wstring xfSubfileControl::GetCellText(int row, int column) const {
    if (m_subfile == nullptr) {
        return {};
    }
    if (row < GetFirstDataRow()) {
        return ComposeCellStyleWithBase(row, column).value;
    }
    return ComposeCellStyle(row, column, true).value;
}

xfSubfileControl::CellKind xfSubfileControl::GetCellKind(int row, int /*column*/) const {
    // The multi-row arrangement loads no rows below its records, so all its cells are data.
    if (!m_flat || m_subfile == nullptr) {
        return CellKind::Data;
    }
    const int n = m_subfile->GetRowCount();
    // Rows above this bound are the headings and the records; the heading rows count as data too.
    if (row < n + kFlatFirstDataRow) {
        return CellKind::Data;
    }
    return m_endOfFile ? CellKind::EndBlock : CellKind::Filler;
}

std::optional<xfCellRange> xfSubfileControl::GetCoveredCellsRowCol(int row, int column) const {
    if (!m_flat) {
        return column >= 1 ? m_spans.GetCoveredCells(row, column) : std::nullopt;
    }
    if (m_subfile == nullptr || column < 1 || m_columnCount < 1) {
        return std::nullopt;
    }
    // The first row after the records. The filler is this single row, and the blank block runs
    // from here to m_rowCount, which is itself a row; both are merged over all columns.
    const int below = m_subfile->GetRowCount() + kFlatFirstDataRow;
    switch (GetCellKind(row, column)) {
    case CellKind::Filler:
        return xfCellRange{below, 1, below, m_columnCount};
    case CellKind::EndBlock:
        return xfCellRange{below, 1, m_rowCount, m_columnCount};
    default:
        return std::nullopt;
    }
}

QColor xfSubfileControl::GetCellBackground(int row, int column) const {
    switch (GetCellKind(row, column)) {
    case CellKind::Filler:
        return QColor(Qt::white);
    case CellKind::EndBlock:
        return m_interior;
    default:
        break;
    }
    // The colour is chosen in this order: the one the cell's style sets, the easy reading colour,
    // the interior.
    const xfCellStyle style = ComposeCellStyle(row, column);
    if (style.background >= 0) {
        return ColourOf(style.background);
    }
    const int record = GetRecordIndex(row, column);
    // Records count from 0, so the second, fourth and so on are coloured. As the record decides
    // and not the row, all the rows of a multi-row record share one colour.
    if (m_easyReading && record >= 0 && record % 2 == 1) {
        return m_easyReadingColour;
    }
    return m_interior.isValid() ? m_interior : QColor(Qt::white);
}

Qt::Alignment xfSubfileControl::GetCellAlignment(int row, int column) const {
    switch (ComposeCellStyle(row, column, true).horizontal) {
    case xfCellAlign::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case xfCellAlign::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

bool xfSubfileControl::IsCellEditable(int row, int column) const {
    xfFieldModel* field = GetCellField(row, column);
    if (field == nullptr) {
        return false;
    }
    const int kind = field->GetComponentKind();
    // Cells of other component kinds cannot be edited, whatever their style says.
    if (kind != 1 && kind != 37 && kind != 45) {
        return false;
    }
    const xfCellStyle style = ComposeCellStyle(row, column);
    return !style.readOnly && style.enabled;
}

// Puts an edited text into the record and answers true only if it was handed to the row as a new
// value. Refused are texts that come during a reload or a request, for read-only cells, or that
// equal what the cell already holds or shows.
bool xfSubfileControl::StoreCellValue(int row, int column, const std::wstring& text) {
    if (m_initialising || m_items->IsReloading() || m_subfile == nullptr) {
        return false;
    }
    xfFieldModel* field = GetCellField(row, column);
    const int record = GetRecordIndex(row, column);
    xfSubfileRow* subfileRow = m_subfile->GetRow(record);
    if (field == nullptr || subfileRow == nullptr || ComposeCellStyle(row, column).readOnly) {
        return false;
    }
    const std::wstring& shown = field->GetShownText();
    // The text is compared with both the field's shown text and the composed cell text, since
    // formatting can make them differ; an editor closed without typing must not count as a change.
    if (text == shown || text == ComposeCellStyle(row, column, true).value) {
        return false;
    }
    // The column's field carries the keywords and conditions; the record's copy holds the value.
    xfFieldModel* rules = GetColumnFieldAt(GetCellFieldIndex(row, column));
    if (rules == nullptr) {
        rules = field;
    }
    std::wstring stored;
    const bool date = rules->FindAttribute(kKeywordDateFormat) != nullptr;
    const za400EnvironmentControl* environment = xfGetEnvironment();
    const bool encodesSeparators = environment != nullptr && environment->GetSessionConfig().KVENCS != 0;
    if (date) {
        // A date left as its mask alone is the field's blank date; the shown separator becomes the stored
        // one.
        stored = text;
        const wchar_t shownSeparator = rules->GetDateSeparator();
        const wchar_t storedSeparator = rules->GetStandardDateSeparator();
        // Tested while the shown separator is still in the text: with '/' shown, "__/__/__" counts
        // as blank. If there is no blank date for the field, the text goes on as it is.
        if (stored.find_first_not_of(std::wstring(L" _") + shownSeparator) == std::wstring::npos) {
            if (const std::optional<std::wstring> blank = xfBlankDateText(*rules)) {
                stored = *blank;
            }
        }
        // With '/' shown and '-' stored, "12/05/24" becomes "12-05-24".
        std::replace(stored.begin(), stored.end(), shownSeparator, storedSeparator);
    } else if (encodesSeparators && rules->HasDisplayAttr(xfDisplayAttr::ColumnSeparators) &&
               rules->GetDisplayCondition(xfDisplayAttr::ColumnSeparators).empty()) {
        // The masked cell's prompt characters are not part of the value.
        const wchar_t prompt = rules->GetDataType() == L'N' ? L'_' : L'.';
        // Only the prompts at the end are cut: "12__" in a numeric field gives "12", and "A.B.."
        // in another gives "A.B". A text of prompts alone gives an empty value.
        stored = text.substr(
            0, text.find_last_not_of(prompt) == std::wstring::npos ? 0 : text.find_last_not_of(prompt) + 1);
    } else {
        field->FormatPlainValue(stored, text);
    }
    // Formatting can bring the text back to the value already held, and a single blank counts as
    // the same as an empty field; neither is a change.
    if (stored == shown || (stored == L" " && shown.empty()) || (text == L" " && shown.empty())) {
        return false;
    }
    subfileRow->SetFieldValue(field, stored, true);
    viewport()->update();
    return true;
}

std::wstring xfSubfileControl::GetRecordHeading(int row) const {
    const int record = GetRecordIndex(row, 0);
    if (m_subfile == nullptr || record < 0 || record >= m_subfile->GetRowCount()) {
        return {};
    }
    // One number per record, on its block's first row.
    if (!m_flat && row % std::max(m_rowsPerRecord, 1) != 0) {
        return {};
    }
    // Shown numbers start at 1. With two rows per record, rows 4 and 5 belong to the record with
    // index 1: row 4 shows 2 and row 5 stays empty.
    return std::to_wstring(record + 1);
}

bool xfSubfileControl::IsGridRowShown(int row) const {
    const int viewRow = ViewRowOfGrid(row);
    return viewRow >= 0 && viewRow < m_items->rowCount() && !isRowHidden(viewRow);
}

// Runs a change of the rows the view shows and keeps the user's place. The current cell and the
// top row are remembered as grid rows, because view row numbers may mean other records after the
// change.
void xfSubfileControl::RemapViewRows(const std::function<void()>& change) {
    // The view drops its editors with its rows: a text still being typed goes into the record first.
    if (state() == QAbstractItemView::EditingState) {
        if (QWidget* editor = QApplication::focusWidget(); editor != nullptr && isAncestorOf(editor)) {
            commitData(editor);
        }
    }
    const auto [row, column] = GetCurrentCell();
    const int top = GetTopRow();
    m_items->BeginReload();
    change();
    m_items->EndReload();
    ApplySections();
    // If the change has taken the row out of the view, the former current cell is not restored.
    if (row >= 0 && ViewRowOfGrid(row) >= 0) {
        SetCurrentCell(row, column);
    }
    if (ViewRowOfGrid(top) >= 0) {
        SetTopRow(top);
    }
}

QModelIndex xfSubfileControl::IndexOfCell(int row, int column) const {
    const int viewRow = ViewRowOfGrid(row);
    // A row that the view does not hold gives an invalid index, which callers must test.
    return viewRow >= 0 ? m_items->index(viewRow, column - 1) : QModelIndex();
}

std::pair<int, int> xfSubfileControl::GetCurrentCell() const {
    const QModelIndex index = currentIndex();
    if (!index.isValid()) {
        // Headings can give no current cell, so -1 for both means that none is set.
        return {-1, -1};
    }
    return {GridRowOfView(index.row()), index.column() + 1};
}

void xfSubfileControl::SetCurrentCell(int row, int column) {
    // Column 0, the row headings, is taken as column 1; if the cell is not in the view, the
    // current one stays.
    const QModelIndex index = IndexOfCell(row, std::max(column, 1));
    if (index.isValid()) {
        setCurrentIndex(index);
    }
}

// ---------------------------------------------------------------------------
// Sorting: the records of the flat arrangement

int xfSubfileControl::FirstSortRow() const {
    return kFlatFirstDataRow;
}

int xfSubfileControl::LastSortRow() const {
    // With no records the last row lies one before the first, so the range is empty. Outside the
    // flat arrangement the answer is 0.
    return m_flat && m_subfile != nullptr ? m_subfile->GetRowCount() + kFlatFirstDataRow - 1 : 0;
}

std::wstring xfSubfileControl::GetSortText(int row, int column) const {
    xfFieldModel* cell = GetCellField(row, column);
    // A cell without a field sorts as an empty text.
    return cell != nullptr ? cell->GetShownText() : std::wstring();
}

void xfSubfileControl::RedrawAfterSort() {
    // Nothing stands between the two calls because the records have already been put in their new
    // order; the pair makes the view read its rows again. The section sizes must then be applied
    // anew.
    m_items->BeginReload();
    m_items->EndReload();
    ApplySections();
    OnRowsLoaded();
}
