/*
 * Builds and runs the on-screen view of a display format: a tree of viewports whose leaves are
 * controls for fields, subfile grids and tab containers. CreateComponents walks the format's
 * contained models, converts their grid rectangles to pixels with the root's character cell and
 * asks the registered creators for controls, with a plain label or frame as fallback. A created
 * mark on the models keeps a second pass from making a view twice, so code that drops a view has
 * to clear that mark. DoDataExchange moves data, 0 towards the controls and 1 back into the
 * models, and UpdateState then refreshes what is shown. The arrow search and the start of a drag
 * are kept in the root and shared by the nested views.
 */
#include "xfFormatViewport.h"

#include "xfAccessibleViews.h"
#include "xfChartFieldCreator.h"
#include "xfDynamicSQLFieldHook.h"
#include "xfSubfileGridView.h"
#include "xfTabControlHook.h"
#include "xfController.h"
#include "xfDescriptionLimits.h"
#include "xfDrawingAndFormatting.h"
#include "xfDynamicSQLModel.h"
#include "xfFieldModel.h"
#include "xfFormatController.h"
#include "xfFormatJob.h"
#include "xfFormatSessionLink.h"
#include "xfJobModel.h"
#include "xfMainFrameServices.h"
#include "xfSubfileModel.h"
#include "xfTimerEvent.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The display attribute re-evaluated on every update (a generated button's display condition).
constexpr int kKeywordDisplayCondition = 2041;
// A field kind that never makes a format show something by itself.
constexpr int kFieldKindNoContent = 805;
// Compared with GetRecordType(), next to the kRecordType constants, and not with the model kind
// that GetKind() answers.
constexpr int kKindTabControl = 7;

// The kind tag is checked before the static_cast, so a null model or a model of another kind gives
// nullptr and callers need to test the result alone.
xfFormatModel* AsFormat(xfBaseModel* model) {
    return model != nullptr && model->GetKind() == xfModelKind::Format ? static_cast<xfFormatModel*>(model)
                                                                       : nullptr;
}

xfFieldModel* AsField(xfBaseModel* model) {
    return model != nullptr && model->GetKind() == xfModelKind::Field ? static_cast<xfFieldModel*>(model)
                                                                      : nullptr;
}

// A model's view goes: built again, the model gets a new one. A query model stands in the view for the
// field whose statement it runs, and that field (marked made when its grid was) gets its grid made again.
void ForgetView(xfBaseModel& model) {
    model.SetCreated(0);
    // The query model and its field are two models with a mark each. With the query's mark cleared
    // alone, CreateComponents would pass over the field as already made and the grid would not
    // come back.
    if (auto* query = dynamic_cast<xfDynamicSQLModel*>(&model)) {
        if (xfFieldModel* field = query->GetQueryField()) {
            field->SetCreated(0);
        }
    }
}

bool IsWindowFormat(const xfFormatModel& format) {
    return format.GetRecordType() == kRecordTypeWindow;
}

// The least height of a grid's row, and what its frame and the space under it take, in pixels.
constexpr int kGridMinRowHeight = 16;
constexpr int kGridFramePixels = 9;

// The first line at or below `from` on which a record of the window, other than the subfile and its
// records, shows a field (a line past the window when none does).
int FirstShownLineFrom(const xfFormatModel& window, int from, const xfFormatModel& subfile) {
    // The largest int stands for "no line found", so the caller can take std::min of the answer
    // and its own last line without a separate test.
    int first = std::numeric_limits<int>::max();
    const xfBaseModelList& records = window.GetContainedModels();
    for (std::size_t i = 0; i < records.GetSize(); ++i) {
        const auto* record = dynamic_cast<const xfFormatModel*>(records[i]);
        if (record == nullptr || record == &subfile || record->GetRecordType() == kRecordTypeSubfile) {
            continue;
        }
        const xfBaseModelList& fields = record->GetContainedModels();
        for (std::size_t k = 0; k < fields.GetSize(); ++k) {
            const auto* field = dynamic_cast<const xfFieldModel*>(fields[k]);
            // A field with no row of its own (PosY below 1) would give a line above its record, so
            // it is passed over together with the hidden ones.
            if (field == nullptr || field->GetHiddenFlag() != 0 || field->IsHidden() != 0 || field->GetPosY() < 1) {
                continue;
            }
            const int line = record->GetPosY() + field->GetPosY() - 1;
            if (line >= from) {
                first = std::min(first, line);
            }
        }
    }
    return first;
}

// The control a field gets until the control factory makes the real ones: its shown text as plain text
// (never rich text guessed from host data), at the field's pixel rectangle, in the tab chain.
class xfPlainFieldView final : public xfBaseViewport {
public:
    xfPlainFieldView(xfFieldModel& field, QWidget* parent, const QFont& font) {
        m_label = new QLabel(parent);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setFocusPolicy(Qt::StrongFocus);
        m_label->setFont(font);
        SetWindow(parent);
        SetModel(&field);
        Reposition();
    }
    // The parent widget may have deleted the label already. The QPointer is null then, and
    // deleting null does nothing.
    ~xfPlainFieldView() override { delete m_label.data(); }
    [[nodiscard]] QWidget* GetWidget() const override { return m_label; }
    void Reposition() override {
        if (m_label != nullptr && GetModel() != nullptr) {
            const xfPixelRect& r = GetModel()->GetPixelRect();
            // Right and bottom name the field's last pixel, because ShiftedByOwner takes one off,
            // hence the + 1: left 10 and right 19 give a width of 10. std::max keeps an inverted
            // rectangle from giving a negative size.
            m_label->setGeometry(r.left, r.top, std::max(0, r.right - r.left + 1),
                                 std::max(0, r.bottom - r.top + 1));
        }
    }
    int DoDataExchange(int save) override {
        // Only the load direction does something: a label cannot be edited, so a save leaves the
        // model as it is. The answer is 1 either way, since a 0 would stop the parent's exchange
        // loop before the components after this one.
        if (save == 0 && m_label != nullptr && GetModel() != nullptr) {
            m_label->setText(QString::fromStdWString(static_cast<xfFieldModel*>(GetModel())->GetShownText()));
        }
        return 1;
    }
    int UpdateState() override {
        if (m_label != nullptr && GetModel() != nullptr) {
            m_label->setVisible(GetModel()->IsDisplayed() != 0);
        }
        return 1;
    }

private:
    QPointer<QLabel> m_label;
};

// One accessor both reads and sets the creator, through the reference it answers. It holds null
// until xfSetSubfileCreator is called, and CreateSubfileView tests for that.
xfSubfileCreator& SubfileCreator() {
    static xfSubfileCreator creator = nullptr;
    return creator;
}

xfTabControlCreator& TabControlCreator() {
    static xfTabControlCreator creator = nullptr;
    return creator;
}

// The subfile's view while no grid library has handed in its creator: a frame at the subfile's rectangle.
class xfSubfileContainerView final : public xfBaseViewport {
public:
    xfSubfileContainerView(xfFormatModel& subfile, QWidget* parent) {
        m_frame = new QFrame(parent);
        m_frame->setFrameShape(QFrame::StyledPanel);
        m_frame->setObjectName(QStringLiteral("subfile"));
        SetWindow(parent);
        SetModel(&subfile);
        // OnModelUpdate and FireTimerEvents of the parent view pass subfile messages and timers on
        // to components that carry this mark.
        SetSubfileContainer(1);
        Reposition();
        m_frame->show();
    }
    ~xfSubfileContainerView() override { delete m_frame.data(); }
    [[nodiscard]] QWidget* GetWidget() const override { return m_frame; }
    void Reposition() override {
        if (m_frame != nullptr && GetModel() != nullptr) {
            const xfPixelRect& r = GetModel()->GetPixelRect();
            // There is no + 1 here, unlike in the field label: a subfile's rectangle comes from
            // GridToPixels without ShiftedByOwner, so right and bottom are edges just past the
            // frame.
            m_frame->setGeometry(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
        }
    }

private:
    QPointer<QFrame> m_frame;
};

} // namespace

// Turns a command id into a font code: 9215 gives 12, for instance. An id that is not listed gives
// 8, the same code GetFormatFontCode answers when there is no format.
int xfFontCodeOfCommand(int commandId) {
    switch (commandId) {
    case 9212:
        return 7;
    case 9214:
        return 10;
    case 9215:
        return 12;
    case 9216:
        return 14;
    case 9217:
        return 16;
    default:
        return 8;
    }
}

xfFormatViewport::xfFormatViewport() : xfBaseViewport(1) {}

// The owned model is picked up first because DetachModel clears the view's model pointer. It is
// deleted last because DetachModel still writes created marks into the format and into the models
// of the components.
xfFormatViewport::~xfFormatViewport() {
    xfFormatModel* owned = m_ownsModel ? GetFormat() : nullptr;
    DetachModel();
    DestroyComponents();
    delete owned;
}

// A view without a root viewport is the root itself, so the answer is not null and callers use it
// untested. The same holds when the registered root is no format viewport.
xfFormatViewport* xfFormatViewport::Root() {
    auto* root = dynamic_cast<xfFormatViewport*>(GetRootViewport());
    return root != nullptr ? root : this;
}

// ---------------------------------------------------------------------------
// Building

int xfFormatViewport::CreateController() {
    // m_formatController owns the controller, while SetController gets a plain pointer to it. The
    // model and the window are handed over as they are at this moment, so both have to be set on
    // the view before this call.
    m_formatController = std::make_unique<xfFormatController>(*this);
    m_formatController->SetModel(GetModel());
    m_formatController->Attach(GetWindow());
    SetController(m_formatController.get());
    return 1;
}

void xfFormatViewport::OnInitialUpdate() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    // A root converts with its own cell, which it has not measured before its first update.
    if (GetRootViewport() == nullptr && m_cellHeight == 0.0) {
        MeasureCellSize();
    }
    // The format's pixel rectangle has to be stored before its children are made: in a nested view
    // ShiftedByOwner adds this rectangle's left and top to the fields, and an old one would put
    // them in the wrong place.
    xfPixelRect rect;
    GridToPixels(GridRectOf(*format), rect, kGridToPixels);
    format->SetPixelRect(rect);
    CreateComponents();
}

// Makes views for the contained models that have none yet. It may be called again at any update,
// since models marked as created are passed over. The answer counts the models handled, including
// hidden ones and ones whose view could not be made, so it is not the number of controls.
int xfFormatViewport::CreateComponents() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return 0;
    }
    // The whole tree shares the root's cell, so that nested fields line up with the root's.
    if (xfFormatViewport* root = Root(); root != this) {
        SetCellSize(root->m_cellWidth, root->m_cellHeight);
    } else {
        MeasureCellSize();
    }
    // A window format of its own is shown by a popup form, not here.
    if (format->GetParentModel() == nullptr && format->IsWindow() != 0) {
        return 0;
    }
    // These record types lay out their contained models here. A subfile record is not among them:
    // its grid shows its fields, so it ends at the default branch without components.
    switch (format->GetRecordType()) {
    case kRecordTypePlain:
    case kRecordTypeSubfileControl:
    case kRecordTypeWindow:
    case kKindTabControl:
    case kRecordTypeGroup:
        break;
    default:
        return 0;
    }
    int count = 0;
    // No format shows more fields than the screen has positions: a control is made for each, and more
    // would only exhaust the window system.
    int fields = 0;
    // The list may grow while views are made (a nested view adds nothing here, but stay on indexes).
    const xfBaseModelList& contained = format->GetContainedModels();
    for (std::size_t i = 0; i < contained.GetSize(); ++i) {
        xfBaseModel* model = contained[i];
        if (model->IsCreated() != 0) {
            continue;
        }
        if (xfFormatModel* child = AsFormat(model)) {
            if (child->GetHiddenFlag() == 0) {
                // The mark takes the outcome of CreateFormatView. A format that is not active now
                // stays at 0 and is tried again on a later pass, for example at the root's next
                // UpdateState.
                child->SetCreated(CreateFormatView(*child));
            }
        } else if (xfFieldModel* field = AsField(model)) {
            // Counts the fields met in this pass that had no view yet. The field that goes over
            // the limit stays unmarked, and the break leaves the models after it, formats
            // included, without views in this pass.
            if (++fields > kMaxFormatFields) {
                xfTraceFormat(L"xfFormatViewport::CreateComponents: %s has more fields than a screen holds",
                              format->GetName());
                break;
            }
            if (field->GetHiddenFlag() == 0) {
                CreateComponent(*field);
            }
            // A field is marked whether or not it got a control. A hidden field, or one whose code
            // has no control, would otherwise be tried again at each update of the root.
            field->SetCreated(1);
        }
        ++count;
    }
    return count;
}

// Makes the views of the named formats alone. Unknown names are skipped. A name that is found
// counts even when its format is hidden or has its view already, so the answer tells how many
// names were known and not how many views were made.
int xfFormatViewport::CreateFormatViews(const std::vector<std::wstring>& names) {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return 0;
    }
    int count = 0;
    for (const std::wstring& name : names) {
        xfFormatModel* child = format->FindContainedModel(name);
        if (child == nullptr) {
            continue;
        }
        if (child->GetHiddenFlag() == 0 && child->IsCreated() == 0) {
            child->SetCreated(CreateFormatView(*child));
        }
        ++count;
    }
    return count;
}

int xfFormatViewport::CreateFormatView(xfFormatModel& child) {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return 0;
    }
    // A root whose format is no window shows just the formats that are active at the moment.
    // Nested views and windows do not ask the active list and go on to the record type.
    if (GetRootViewport() == nullptr && format->IsWindow() == 0 && !format->IsFormatActive(child.GetName())) {
        return 0;
    }
    switch (child.GetRecordType()) {
    case kRecordTypePlain:
    case kRecordTypeSubfileControl:
        return CreateNestedFormatView(child) != nullptr ? 1 : 0;
    case kRecordTypeSubfile:
        return CreateSubfileView(child) != nullptr ? 1 : 0;
    case kRecordTypeWindow:
        // A window record gets a view only inside a format that is itself a window. Elsewhere the
        // answer is 0, so the record's created mark stays clear.
        if (format->IsWindow() == 0 && !IsWindowFormat(*format)) {
            return 0;
        }
        if (CreateNestedFormatView(child) == nullptr) {
            return 0;
        }
        // The enclosing format takes over the window record's rectangle. That rectangle was set by
        // OnInitialUpdate within CreateNestedFormatView, so this line has to come after the nested
        // view is made.
        format->SetPixelRect(child.GetPixelRect());
        return 1;
    case kKindTabControl:
        if (const xfTabControlCreator creator = TabControlCreator()) {
            return creator(child, *this) != nullptr ? 1 : 0;
        }
        // Without the tab container the pages' fields show nested in place.
        return CreateNestedFormatView(child) != nullptr ? 1 : 0;
    default:
        return 0;
    }
}

// AddComponent comes before OnInitialUpdate because it sets the parent and the root. Without a
// root, the nested view would measure a cell of its own and convert against its own format, and
// its fields would not line up with the screen's. The plain pointer stays good after the move,
// since the unique_ptr moves and the view itself does not.
xfFormatViewport* xfFormatViewport::CreateNestedFormatView(xfFormatModel& child) {
    auto view = std::make_unique<xfFormatViewport>();
    xfFormatViewport* nested = view.get();
    nested->SetNested(1);
    nested->SetModel(&child);
    nested->SetWindow(GetWindow());
    AddComponent(std::move(view));
    nested->OnInitialUpdate();
    return nested;
}

int xfFormatViewport::GridLinesFor(int rows) {
    // A grid's rows and headings are drawn in the form's fixed font at the grid's row height, which may be
    // taller than the screen's lines: a page of rows takes as many lines as its pixels need.
    const QFontMetrics metrics(GetFormatFont());
    const int text = std::max(1, metrics.height());
    const int row = std::max(xfCellHeightOf(text), kGridMinRowHeight);
    // The headings take up to two rows' height (a heading row and the grid's own).
    const int heading = 2 * row;
    // A view that has not measured or been given a cell yet borrows the root's height.
    const double cell = m_cellHeight > 0.0 ? m_cellHeight : Root()->m_cellHeight;
    // Without a measured cell, or with a row count out of range, there is no pixel sum to make.
    // The answer is then the rows plus two lines for the headings.
    if (cell <= 0.0 || rows < 0 || rows > kMarkedRows) {
        return rows + 2;
    }
    // Each row takes one pixel more than its height. With rows 20 pixels high, 10 of them and a
    // cell of 18, the sum is 40 + 10 * 21 + 9 = 259 pixels, or 14.4 lines, and rounding up gives
    // 15.
    return static_cast<int>(std::ceil((heading + rows * (row + 1) + kGridFramePixels) / cell));
}

// Works out the grid's place in lines and columns from the subfile's first visible field, converts
// it to pixels, stores it in the model and makes the view: by the installed creator, or else as a
// plain frame. On the way each visible field gets a pixel rectangle that holds its size.
xfBaseViewport* xfFormatViewport::CreateSubfileView(xfFormatModel& subfile) {
    xfFormatModel* owner = subfile.GetOwnerModel();
    const bool inWindow = owner != nullptr && IsWindowFormat(*owner);
    const int count = static_cast<int>(subfile.GetContainedModels().GetSize());
    xfPixelRect grid;
    bool first = true;
    for (std::size_t i = 0; i < subfile.GetContainedModels().GetSize(); ++i) {
        xfFieldModel* field = AsField(subfile.GetContainedModels()[i]);
        if (field == nullptr || field->GetHiddenFlag() != 0) {
            continue;
        }
        xfPixelRect size;
        // Only a size is wanted here, so the rectangle starts at position 1, which is pixel 0.
        // With a cell 8 pixels wide, a field size of 10 gives a right edge of (10 - 1) * 8 = 72.
        GridToPixels({1, 1, field->GetSizeX(), field->GetSizeY()}, size, kGridToPixels | kGridNoMargin);
        field->SetPixelRect(size);
        // All visible fields are sized, but the first one alone places the grid; the rest of the
        // loop body runs once.
        if (!first) {
            continue;
        }
        first = false;
        grid.left = field->GetPosX();
        grid.top = subfile.GetPosY();
        if (!inWindow) {
            // A subfile narrower than 132 columns gets room that grows with its number of fields,
            // hidden ones included. With 80 columns, the first field in column 2 and 17 fields,
            // the right edge is 80 + 2 + 17 / 8 + 4 = 88.
            grid.right = subfile.GetSizeX() + field->GetPosX();
            if (subfile.GetSizeX() < 132) {
                grid.right += count / 8 + 4;
            }
            grid.bottom = subfile.GetPosY() + subfile.GetSizeY();
            // A subfile shows a page of records: a record described with its own lines alone gets the
            // page's lines (and the room its headings take), as far as the screen goes.
            if (const int page = subfile.GetSubfilePosition().page; page > 0 && page <= kMarkedRows) {
                // The base class's height is asked for by name because GetSizeY() may carry the
                // layout's override. At least one line is taken, so that a page of records cannot
                // come to nothing.
                const int lines = std::max(subfile.xfFormat::GetSizeY(), 1);
                const int screenRows =
                    subfile.GetParentModel() != nullptr && subfile.GetParentModel()->GetSizeY() > 0
                        ? subfile.GetParentModel()->GetSizeY()
                        : kDefaultRows;
                const int paged = subfile.GetPosY() +
                                  std::max(page * lines + (subfile.GetSizeY() - lines), GridLinesFor(page * lines));
                // The page can lengthen the grid but not shorten it. Its end is cut at the
                // screen's rows first, and the end found before stays when it is the greater one.
                grid.bottom = std::max(grid.bottom, std::min(paged, screenRows));
            }
            if (subfile.GetFitToScreen() != 0 && subfile.GetParentModel() != nullptr) {
                // The bottom is passed by reference and may come back changed. The call can also
                // move the formats under the subfile, so it has to run before the rectangle is
                // converted to pixels.
                FitSubfileToScreen(grid.bottom, *subfile.GetParentModel());
            }
        } else {
            // In a window the grid keeps to the window's columns, and takes for its page the lines down to
            // the window's last one or to the first line below the page that another record of the window
            // shows a field on.
            const int columns = owner->xfFormat::GetSizeX() > 0 ? owner->xfFormat::GetSizeX() : owner->GetSizeX();
            const int rows = owner->xfFormat::GetSizeY() > 0 ? owner->xfFormat::GetSizeY() : owner->GetSizeY();
            // The right edge is the position after the window's last column: a window of 60
            // columns gives 61. The grid keeps at least one column even when its first field
            // stands beyond that edge.
            grid.right = std::max(grid.left + 1, columns + 1);
            const int page = subfile.GetSubfilePosition().page;
            const int lines = std::max(subfile.xfFormat::GetSizeY(), 1);
            const int pageEnd = subfile.GetPosY() + (page > 0 && page <= kMarkedRows ? page : 1) * lines;
            grid.bottom = std::max(subfile.GetPosY() + 1,
                                   std::min(rows + 1, FirstShownLineFrom(*owner, pageEnd, subfile)));
        }
        // A grid whose first field stands in column 1 starts at column 2. The right edge was
        // worked out from the field's own column and does not move.
        if (grid.left == 1) {
            grid.left = 2;
        }
    }
    xfPixelRect pixels;
    GridToPixels(grid, pixels, kGridToPixels);
    // GridToPixels added a margin of 3, so taking 3 off puts the left edge back on the column
    // itself: column 2 with a cell 8 pixels wide starts at pixel 8.
    pixels.left -= 3;
    pixels.bottom -= 5;
    // The rectangle goes into the model before any view is made, because the fallback frame takes
    // its geometry from the model in its constructor.
    subfile.SetPixelRect(pixels);
    if (const xfSubfileCreator creator = SubfileCreator()) {
        // A creator that answers null is no error here: the plain frame is then made just as if no
        // creator were installed.
        if (std::unique_ptr<xfBaseViewport> grid = creator(subfile, *this)) {
            xfBaseViewport* made = grid.get();
            AddComponent(std::move(grid));
            return made;
        }
    }
    auto container = std::make_unique<xfSubfileContainerView>(subfile, GetWindow());
    xfBaseViewport* result = container.get();
    AddComponent(std::move(container));
    return result;
}

namespace {

// The table has one slot for each control kind, and the empty braces start them all at null.
// CreateByKind reads a null slot as a kind without a creator.
std::array<xfControlCreator, static_cast<std::size_t>(xfControlKind::Count)>& ControlCreators() {
    static std::array<xfControlCreator, static_cast<std::size_t>(xfControlKind::Count)> creators{};
    return creators;
}

constexpr int kComponentInput = 1;

} // namespace

// Affects the subfile views made after this call and leaves existing ones alone. A null creator
// brings the plain frame back.
void xfSetSubfileCreator(xfSubfileCreator creator) {
    SubfileCreator() = creator;
}

static xfControlCreator& ChartFieldCreator() {
    static xfControlCreator creator = nullptr;
    return creator;
}

void xfSetChartFieldCreator(xfControlCreator creator) { ChartFieldCreator() = creator; }

static xfDynamicSQLCreator& DynamicSQLCreator() {
    static xfDynamicSQLCreator creator = nullptr;
    return creator;
}

void xfSetDynamicSQLCreator(xfDynamicSQLCreator creator) { DynamicSQLCreator() = creator; }

void xfSetTabControlCreator(xfTabControlCreator creator) {
    TabControlCreator() = creator;
}

// The kind serves as an index without a range check, so it has to be an enumerator below Count. A
// null creator sends the fields of that kind back to the plain label.
void xfSetControlCreator(xfControlKind kind, xfControlCreator creator) {
    ControlCreators()[static_cast<std::size_t>(kind)] = creator;
}

namespace {
xfControlCreator& GroupboxCreator() {
    static xfControlCreator creator = nullptr;
    return creator;
}
xfGroupWindowCreator& GroupWindowCreator() {
    static xfGroupWindowCreator creator = nullptr;
    return creator;
}
} // namespace

// CreateGroup uses the two one after the other on the same view: the first makes the box, and the
// second is then called with that box and the group's style.
void xfSetGroupboxCreators(xfControlCreator box, xfGroupWindowCreator window) {
    GroupboxCreator() = box;
    GroupWindowCreator() = window;
}

// The offsets are in pixels and are added to the converted rectangle, so they do not scale with
// the font's cell. Codes that are not listed get the type's default value.
xfControlAdjustment xfControlAdjustmentOf(int componentCode) {
    switch (componentCode) {
    case 1:
    case 2:
    case 6:
    case 24:
    case 35:
    case 36:
    case 46:
    case 49:
    case 52:
    case 53:
    case 54:
        return {-4, 0, -1, -1};
    case 5:
        return {-5, 0, -3, -1};
    case 38:
        return {0, 7, 0, 0};
    case 39:
        return {-1, 0, 1, -7};
    case 45:
    case 48:
        return {-3, 0, 3, 0};
    default:
        return {};
    }
}

// The order of the tests decides: a date format wins even when the fixed-position conditions hold
// as well. CsEdit needs three things at once, the option, bit 2 of the flags and an empty second
// string. CreateComponent passes the attribute's condition as that string, so separators under a
// condition lead to the ordinary edit control.
xfInputControl xfInputControlOf(bool hasDateFormat, bool fixedPositionOption, int fieldFlags,
                                const std::wstring& secondString) {
    if (hasDateFormat) {
        return xfInputControl::DateMask;
    }
    if (fixedPositionOption && (fieldFlags & 2) != 0 && secondString.empty()) {
        return xfInputControl::CsEdit;
    }
    return xfInputControl::Edit;
}

namespace {

// Whether a code's control takes its adjustment: check boxes and group boxes always, buttons never, every
// other class only when the field has a width.
bool TakesAdjustment(int componentCode, int width) {
    switch (componentCode) {
    case 3:
        return false;
    case 5:
    case 39:
    case 42:
    case 43:
    case 44:
        return true;
    default:
        return width > 0;
    }
}

// Adds the offsets to whatever rectangle the model holds, so a second call would move the control
// once more. CreateComponent and LayoutComponents therefore both store a fresh rectangle from the
// grid before this is reached.
void AdjustForControl(xfFieldModel& field) {
    if (!TakesAdjustment(field.GetComponentKind(), field.GetSizeX())) {
        return;
    }
    const xfControlAdjustment a = xfControlAdjustmentOf(field.GetComponentKind());
    xfPixelRect r = field.GetPixelRect();
    r.left += a.left;
    r.top += a.top;
    r.right += a.right;
    r.bottom += a.bottom;
    field.SetPixelRect(r);
}

// The control made by the creator of its kind, adjusted by its code; nullptr when that kind has no
// creator yet.
std::unique_ptr<xfBaseViewport> CreateByKind(xfControlKind kind, xfFieldModel& field,
                                             xfFormatViewport& view) {
    const xfControlCreator creator = ControlCreators()[static_cast<std::size_t>(kind)];
    if (creator == nullptr) {
        return nullptr;
    }
    // The rectangle is adjusted only once a creator is known. A field of a kind without one gets
    // the plain label and keeps its bare grid rectangle, which is also how LayoutComponents treats
    // a plain label.
    AdjustForControl(field);
    return creator(field, view);
}

} // namespace

xfBaseViewport* xfFormatViewport::CreateEditControl(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::Edit, field);
}

xfBaseViewport* xfFormatViewport::CreateStaticTextControl(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::StaticText, field);
}

xfBaseViewport* xfFormatViewport::CreateStaticFrameControl(xfFieldModel& field) {
    // A box line of no width is still a line: the view stretches it across.
    field.SetFullWidthLine(1);
    return CreateRegistered(xfControlKind::StaticFrame, field);
}

// A null control means that the kind has no creator or that its creator made nothing. The field
// gets a plain label in both cases, so its text is still shown. The plain pointer is taken before
// the move, because `control` is empty afterwards.
xfBaseViewport* xfFormatViewport::CreateRegistered(xfControlKind kind, xfFieldModel& field) {
    std::unique_ptr<xfBaseViewport> control = CreateByKind(kind, field, *this);
    if (control == nullptr) {
        return CreatePlainView(field);
    }
    xfBaseViewport* result = control.get();
    AddComponent(std::move(control));
    return result;
}

xfBaseViewport* xfFormatViewport::CreatePlainView(xfFieldModel& field) {
    auto view = std::make_unique<xfPlainFieldView>(field, GetWindow(), GetFormatFont());
    xfBaseViewport* result = view.get();
    AddComponent(std::move(view));
    return result;
}

// clang-format off
xfBaseViewport* xfFormatViewport::CreateDateMaskControl(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::DateMask, field);
}
xfBaseViewport* xfFormatViewport::CreateCsEditCtrl(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::CsEdit, field);
}
xfBaseViewport* xfFormatViewport::CreateButtonControl(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::Button, field);
}
xfBaseViewport* xfFormatViewport::CreateCheckBoxControl(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::CheckBox, field);
}
xfBaseViewport* xfFormatViewport::CreateComboBoxControl(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::ComboBox, field);
}
xfBaseViewport* xfFormatViewport::CreateEditMaskControl(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::EditMask, field);
}
xfBaseViewport* xfFormatViewport::CreateStaticImageControl(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::StaticImage, field);
}
xfBaseViewport* xfFormatViewport::CreateStaticHyperlink(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::StaticHyperlink, field);
}
xfBaseViewport* xfFormatViewport::CreateMultilineEditControl(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::MultilineEdit, field);
}
xfBaseViewport* xfFormatViewport::CreateStaticScroll(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::StaticScroll, field);
}
xfBaseViewport* xfFormatViewport::CreateDynamicSQLField(xfFieldModel& field) {
    // This creator answers a plain pointer, and no AddComponent follows as it does for the other
    // kinds, so ownership of the grid is not taken here.
    xfBaseViewport* grid = DynamicSQLCreator() != nullptr ? DynamicSQLCreator()(field, *this) : nullptr;
    return grid != nullptr ? grid : CreatePlainView(field);
}
xfBaseViewport* xfFormatViewport::CreateStaticBtnImageControl(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::StaticBtnImage, field);
}
xfBaseViewport* xfFormatViewport::CreateStaticSWFGraphControl(xfFieldModel& field) {
    // The chart creator stands outside the table of kinds, so CreateByKind is not involved and no
    // adjustment by code is made at this point.
    std::unique_ptr<xfBaseViewport> control =
        ChartFieldCreator() != nullptr ? ChartFieldCreator()(field, *this) : nullptr;
    if (control == nullptr) {
        return CreatePlainView(field);
    }
    xfBaseViewport* result = control.get();
    AddComponent(std::move(control));
    return result;
}
xfBaseViewport* xfFormatViewport::CreateStaticCallControl(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::StaticCall, field);
}
xfBaseViewport* xfFormatViewport::CreateExtendedComboEdit(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::ExtendedComboEdit, field);
}
xfBaseViewport* xfFormatViewport::CreateStaticLobControl(xfFieldModel& field) {
    return CreateRegistered(xfControlKind::StaticLob, field);
}
// The four group kinds differ in the style number alone, which CreateGroup passes on to the group
// window creator without looking at it.
xfBaseViewport* xfFormatViewport::CreateGroupboxFrame(xfFieldModel& field) { return CreateGroup(field, 0); }
xfBaseViewport* xfFormatViewport::CreateButtonGroup(xfFieldModel& field) { return CreateGroup(field, 1); }
xfBaseViewport* xfFormatViewport::CreateRadioGroup(xfFieldModel& field) { return CreateGroup(field, 2); }
xfBaseViewport* xfFormatViewport::CreateCheckGroup(xfFieldModel& field) { return CreateGroup(field, 3); }
// clang-format on

std::unique_ptr<xfBaseViewport> xfFormatViewport::NewGroupbox(xfFieldModel& field) {
    return GroupboxCreator() != nullptr ? GroupboxCreator()(field, *this) : nullptr;
}

void xfFormatViewport::CreateGroupWindow(xfBaseViewport& group, xfFieldModel& field, int style) {
    if (GroupWindowCreator() != nullptr) {
        GroupWindowCreator()(group, field, *this, style);
    }
}

// The order matters: the rectangle is adjusted first, then AddComponent gives the group its
// parent, root and controller, and only then is the window creator called with it. Without a box
// creator the field falls back to a plain label and no group window is asked for.
xfBaseViewport* xfFormatViewport::CreateGroup(xfFieldModel& field, int style) {
    std::unique_ptr<xfBaseViewport> group = NewGroupbox(field);
    if (group == nullptr) {
        return CreatePlainView(field);
    }
    AdjustForControl(field);
    xfBaseViewport* result = group.get();
    AddComponent(std::move(group));
    CreateGroupWindow(*result, field, style);
    return result;
}

// Places the field and makes the control its component code asks for. The rectangle is computed
// without the margin, shifted by the owner's origin and stored in the model first, because a
// control such as the plain label reads it from there when it is constructed. Null means that no
// control was made.
xfBaseViewport* xfFormatViewport::CreateComponent(xfFieldModel& field) {
    xfPixelRect rect;
    GridToPixels(GridRectOf(field), rect, kGridToPixels | kGridNoMargin);
    field.SetPixelRect(ShiftedByOwner(rect));
    switch (field.GetComponentKind()) {
    case kComponentInput: {
        // The session's fixed-position option serves the fields that show column separators always, not
        // under an indicator.
        const za400EnvironmentControl* environment = xfGetEnvironment();
        // Without an environment the option counts as off, and an input field gets the date mask
        // or the ordinary edit control.
        const bool fixedPosition = environment != nullptr && environment->GetSessionConfig().KVENCS != 0;
        const int flags = field.HasDisplayAttr(xfDisplayAttr::ColumnSeparators) ? 2 : 0;
        switch (xfInputControlOf(field.FindAttribute(kKeywordDateFormat) != nullptr, fixedPosition, flags,
                                 field.GetDisplayCondition(xfDisplayAttr::ColumnSeparators))) {
        case xfInputControl::DateMask:
            return CreateDateMaskControl(field);
        case xfInputControl::CsEdit:
            return CreateCsEditCtrl(field);
        case xfInputControl::Edit:
            return CreateEditControl(field);
        }
        return nullptr;
    }
    case 2:
    case 52:
        return CreateStaticTextControl(field);
    case 3:
        return CreateButtonControl(field);
    case 5:
        return CreateCheckBoxControl(field);
    case 6:
        return CreateComboBoxControl(field);
    case 24:
        return CreateEditMaskControl(field);
    case 35:
        return CreateStaticImageControl(field);
    case 36:
        return CreateStaticHyperlink(field);
    case 38:
        return CreateStaticFrameControl(field);
    case 39:
        return CreateGroupboxFrame(field);
    case 42:
        return CreateButtonGroup(field);
    case 43:
        return CreateRadioGroup(field);
    case 44:
        return CreateCheckGroup(field);
    case 45:
    case 48:
        return CreateMultilineEditControl(field);
    case 46:
        return CreateStaticScroll(field);
    case 47:
        return CreateDynamicSQLField(field);
    case 49:
        return CreateStaticBtnImageControl(field);
    case 50:
        return CreateStaticSWFGraphControl(field);
    case 51:
        return CreateStaticCallControl(field);
    case 53:
        return CreateExtendedComboEdit(field);
    case 54:
        return CreateStaticLobControl(field);
    default:
        // Codes without a control class show nothing.
        return nullptr;
    }
}

int xfFormatViewport::RouteToController(int /*message*/, QEvent* event, xfBaseViewport& from) {
    // The nearest view up the tree that has a format controller sees the control's event first.
    for (xfBaseViewport* view = this; view != nullptr; view = view->GetParentViewport()) {
        if (auto* controller = dynamic_cast<xfFormatController*>(view->GetController())) {
            // The first controller found decides alone: its answer goes back as it is, and the
            // views above it are not asked even when it answers 0. The 0 after the loop means that
            // no view up the tree has a format controller.
            return controller->RouteViewMessage(event, &from);
        }
    }
    return 0;
}

// Takes ownership of the component and ties it into the tree, with the parent and root set before
// its controller is made. Components are listed in the order they are added, and the searches
// depend on it: ComponentFromPoint answers the first match, and ChooseInitialFocus keeps the
// earlier of two equal fields.
void xfFormatViewport::AddComponent(std::unique_ptr<xfBaseViewport> component) {
    component->SetParentViewport(this);
    component->SetRootViewport(Root());
    // Every control gets its controller, which hands its keys and mouse to the format's controller first.
    // Nested format views share the window that their root's controller watches already.
    if (dynamic_cast<xfFormatViewport*>(component.get()) == nullptr &&
        component->GetController() == nullptr) {
        component->CreateController();
    }
    m_components.push_back(std::move(component));
}

// Gives the component back to the caller undeleted, and its model's created mark stays as it is.
// Nested views are not searched, so a component that this view does not list itself gives nullptr.
std::unique_ptr<xfBaseViewport> xfFormatViewport::TakeComponent(const xfBaseViewport* component) {
    const auto it = std::find_if(m_components.begin(), m_components.end(),
                                 [component](const auto& listed) { return listed.get() == component; });
    if (it == m_components.end()) {
        return nullptr;
    }
    std::unique_ptr<xfBaseViewport> taken = std::move(*it);
    m_components.erase(it);
    return taken;
}

// Each component leaves the list before it is deleted, so code run by its destructor finds a list
// without it. They go in reverse order of creation. The created mark is cleared while the
// component still knows its model; a component detached earlier has none and is simply deleted.
void xfFormatViewport::DestroyComponents() {
    while (!m_components.empty()) {
        std::unique_ptr<xfBaseViewport> component = std::move(m_components.back());
        m_components.pop_back();
        if (component->GetModel() != nullptr) {
            ForgetView(*component->GetModel());
        }
        component.reset();
    }
}

void xfFormatViewport::DestroyAllComponentsWindow() {
    // The components stay listed, without their models, until DestroyComponents deletes them. Each model
    // is told that its view went: shown again (a window format's second visit), it gets a new one.
    for (auto it = m_components.rbegin(); it != m_components.rend(); ++it) {
        xfBaseViewport* component = it->get();
        if (xfBaseModel* model = component->GetModel()) {
            ForgetView(*model);
        }
        // A nested view draws in the window of its parent, so hiding that would hide the whole
        // screen. It hides the widgets of its own components instead, and does so before
        // DetachModel drops its model.
        if (auto* nested = dynamic_cast<xfFormatViewport*>(component)) {
            nested->DestroyAllComponentsWindow();
        } else if (QWidget* widget = component->GetWidget()) {
            widget->hide();
        }
        component->DetachModel();
    }
}

namespace {

// Codes whose controls never start with the focus: statics, buttons, frames, groups and the like.
bool NeverFocusedFirst(int componentCode) {
    switch (componentCode) {
    case 2:
    case 3:
    case 4:
    case 35:
    case 38:
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
    case 44:
    case 46:
    case 49:
    case 51: // the call field is never shown: keys would go nowhere
    case 52:
    case 54:
    case 803:
    case 804:
    case 805:
        return true;
    default:
        return false;
    }
}

} // namespace

void xfFormatViewport::FocusComponent(QWidget* /*window*/) {}

// The question goes up the tree, and this class has no answer of its own: a chain made of these
// views alone ends in nullptr.
xfFieldParentView* xfFormatViewport::GetFieldParentView() {
    auto* parent = dynamic_cast<xfFormatViewport*>(GetParentViewport());
    return parent != nullptr ? parent->GetFieldParentView() : nullptr;
}

// Takes the first widget along Qt's focus chain that is visible, enabled and reachable by Tab,
// inside `within` when that is given. When the lap comes back to `from` without a match, the focus
// stays where it is.
void xfMoveFocus(QWidget* from, bool backwards, const QWidget* within) {
    if (from == nullptr) {
        return;
    }
    QWidget* next = from;
    // The chain is a ring: one lap at most.
    do {
        next = backwards ? next->previousInFocusChain() : next->nextInFocusChain();
        // TabFocus is one bit of the policy, so a StrongFocus widget such as the plain label
        // passes the test, while one that takes the focus by click alone does not.
        if (next != nullptr && next != from && next->isVisible() && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus) != 0 && (within == nullptr || within->isAncestorOf(next))) {
            next->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    } while (next != nullptr && next != from);
}

// Picks the control that starts with the focus and gives it the focus. A nested view returns at
// once unless its format is a window, so the choice is made for the whole screen. The choice and
// its level are cleared first, since a pointer kept from an earlier call may belong to a control
// deleted since.
void xfFormatViewport::FocusFirstInputField() {
    xfFormatModel* format = GetFormat();
    if (IsNested() != 0 && (format == nullptr || format->IsWindow() == 0)) {
        return;
    }
    m_focusChoice = nullptr;
    m_focusPriority = 0;
    // The host's cursor is in the record format it wrote last: that format's fields come first, and when it
    // is a subfile control record, its subfile's grid may take the focus.
    xfFocusSearch search;
    if (format != nullptr) {
        search.cursorFormat = format->FindFormat(format->GetHeader().masterFormatName);
        // When the named format is this view's own, there is no nested view to search ahead of the
        // others, so the search runs without a preference.
        if (search.cursorFormat == format) {
            search.cursorFormat = nullptr;
        }
    }
    if (search.cursorFormat != nullptr && search.cursorFormat->GetRecordType() == kRecordTypeSubfileControl) {
        // The subfile is looked for in the parent of this view's format when there is one, else in
        // the format itself. It is recognised by the control format it refers to, not by its name,
        // and the first match is taken.
        xfFormatModel* outer = format->GetParentModel() != nullptr ? format->GetParentModel() : format;
        for (const auto& model : outer->GetContainedModels()) {
            auto* subfile = dynamic_cast<xfSubfileModel*>(model.get());
            if (subfile != nullptr && subfile->GetControlFormat() == search.cursorFormat) {
                search.subfile = subfile;
                break;
            }
        }
    }
    ChooseInitialFocus(*this, search);
    if (m_focusChoice == nullptr) {
        FocusWithoutField();
        return;
    }
    FocusComponent(m_focusChoice->GetWidget());
    m_focusChoice->FocusAndSelectAll();
}

// The best match so far lives in the root, because one search runs through several nested views
// that have to compare their fields with each other's. It has to be cleared before a new search,
// or the previous result would still compete with the new candidates.
void xfFormatViewport::ResetArrowSearch() {
    Root()->m_arrowSearch = {};
}

xfArrowSearch xfFormatViewport::GetArrowSearch() {
    return Root()->m_arrowSearch;
}

xfBaseViewport* xfFormatViewport::FindFieldBelow(int row, int left, int id) {
    return FindFieldVertically(row, left, id, true);
}

xfBaseViewport* xfFormatViewport::FindFieldAbove(int row, int left, int id) {
    return FindFieldVertically(row, left, id, false);
}

// Looks for the nearest enabled field on a row below or above the given one, going by control ids
// and rows first and by the left edge for some ties. Below, a candidate needs both a greater row
// and a greater id; above, both have to be smaller. Nested views compare against the same record
// in the root, so a later field takes over only by beating the best of the tree so far.
xfBaseViewport* xfFormatViewport::FindFieldVertically(int row, int left, int id, bool below) {
    xfArrowSearch& best = Root()->m_arrowSearch;
    if (below && best.bestRow == 0) {
        best.bestRow = row;
    }
    xfBaseViewport* found = nullptr;
    for (const auto& component : m_components) {
        xfBaseModel* model = component->GetModel();
        if (model == nullptr) {
            continue;
        }
        if (auto* nested = dynamic_cast<xfFormatViewport*>(component.get())) {
            xfFormatModel* inner = nested->GetFormat();
            if (inner != nullptr && inner->GetRecordType() != kRecordTypeSubfile &&
                inner->IsDisplayed() != 0) {
                // A nested view answers a field only when that field improved the shared best, so
                // its answer can replace the one found before it without another comparison.
                if (xfBaseViewport* inside = nested->FindFieldVertically(row, left, id, below)) {
                    found = inside;
                }
            }
            continue;
        }
        xfFieldModel* field = AsField(model);
        const QWidget* widget = component->GetWidget();
        if (field == nullptr || widget == nullptr || !widget->isEnabled()) {
            continue;
        }
        const int code = field->GetComponentKind();
        if (code != kComponentInput && code != 3 && code != 53) {
            continue;
        }
        const xfFormatModel* owner = GetFormat();
        // The screen row, with both positions counted from 1: a field on row 3 of a format at row
        // 5 stands on 3 + 5 - 1 = 7. Without a format the field's own row is used unchanged.
        const int fieldRow = field->GetPosY() + (owner != nullptr ? owner->GetPosY() : 1) - 1;
        const int fieldId = field->GetControlId();
        const int fieldLeft = field->GetPixelRect().left;
        // Ids are compared by their unsigned distance, as the windows numbered them.
        const auto distance = [id, below](int other) {
            // Candidates lie on one side of `id`, so turning the subtraction round keeps the
            // distance positive: from 1003 down to 1010 is 7, and from 1010 up to 1003 is 7 as
            // well. Unsigned subtraction is also defined where a signed one would overflow.
            return below ? static_cast<unsigned>(other) - static_cast<unsigned>(id)
                         : static_cast<unsigned>(id) - static_cast<unsigned>(other);
        };
        bool takes = false;
        if (below) {
            if (fieldRow <= row || fieldId <= id) {
                continue;
            }
            // A field is taken when it is the first candidate, when its id is nearer, or when it
            // stands exactly at the starting left edge on a row no lower than the best one. With a
            // best of id 20 on row 6, a field with id 25 on row 6 still takes over if its left
            // edge equals the start's.
            takes = best.bestId == 0 || distance(fieldId) < distance(best.bestId) ||
                    (fieldLeft == left && fieldRow <= best.bestRow);
        } else {
            if (fieldRow >= row || fieldId >= id) {
                continue;
            }
            // Above, a field has to be nearer by id and no higher on the screen than the best one.
            // On a lower row it then wins outright; on the same row its left edge must be at least
            // as close to the start. Starting from 100 with a best at 60, a field at 90 is 10 away
            // against 40 and wins.
            const bool considered =
                best.bestId == 0 || (distance(fieldId) < distance(best.bestId) && fieldRow >= best.bestRow);
            takes = considered && (fieldRow > best.bestRow ||
                                   (fieldRow == best.bestRow && fieldId > best.bestId &&
                                    std::abs(fieldLeft - left) <= std::abs(best.bestLeft - left)));
        }
        if (takes) {
            best = {fieldId, fieldRow, fieldLeft};
            found = component.get();
        }
    }
    return found;
}

// Qt gives a drop event a source object only when the drag began in this application; a drag from
// another program has none.
bool xfIsOwnDrop(const QDropEvent& event) {
    return event.source() != nullptr;
}

// Keeps at most kDropTextLimit - 1 characters, one short of the limit. A shorter text passes
// unchanged.
std::wstring xfBoundedDropText(const QString& text) {
    return text.left(kDropTextLimit - 1).toStdWString();
}

// The text is cut twice. Four bytes are the most that UTF-8 needs for a character, so the first
// cut bounds the decoding and still leaves enough for the second, which counts characters. A
// character split by the first cut lies past what the second one keeps.
std::wstring xfDropCommandsText(const QMimeData& data) {
    const QByteArray bytes = data.data(QString::fromLatin1(kDropCommandsMimeType));
    // Read no more than the drop buffer holds: a path is far shorter.
    return xfBoundedDropText(QString::fromUtf8(bytes.left(kDropTextLimit * 4)));
}

namespace {

xfDragRunner& TheDragRunner() {
    static xfDragRunner runner;
    return runner;
}

} // namespace

void xfSetDragRunner(xfDragRunner runner) {
    TheDragRunner() = std::move(runner);
}

// Without a runner the drag goes through Qt's own exec, offered as a copy. An installed runner
// takes its place entirely and its answer is passed on.
Qt::DropAction xfRunDrag(QDrag& drag) {
    return TheDragRunner() ? TheDragRunner()(drag) : drag.exec(Qt::CopyAction);
}

// Writes the field's commands file, renders the text the drag carries and runs the drag to its
// end. False means that there was no widget or nothing to drag; true means that a drag ran,
// whether or not something accepted it.
bool xfFormatViewport::StartFieldDrag(xfBaseViewport& field) {
    QWidget* source = field.GetWidget() != nullptr ? field.GetWidget() : GetWindow();
    if (source == nullptr || field.WriteDragCommandsFile() <= 0) {
        return false;
    }
    const std::wstring text = field.RenderDragText();
    if (text.empty()) {
        field.ClearDropText();
        return false;
    }
    // The last drag of commands ends here, as a grid's drag ends it.
    xfEndCommandsDrag();
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kDropCommandsMimeType), QString::fromStdWString(text).toUtf8());
    // The drag has the source widget as its parent, so it can be gone after the loop, deleted by
    // Qt or together with the widget. The QPointer shows this, and the drag in turn owns the mime
    // data given to it.
    const QPointer<QDrag> drag = new QDrag(source);
    drag->setMimeData(data);
    // The drop runs the commands while the drag is still on: an answer may replace the screen and its
    // fields, the dragged one included (which then takes its document with it).
    const QPointer<QWidget> alive(source);
    if (TheDragRunner()) {
        (void)TheDragRunner()(*drag);
    } else {
        (void)drag->exec(Qt::CopyAction);
    }
    // Qt's loop disposes of its drag itself; one a runner completed is still here.
    if (!drag.isNull()) {
        drag->deleteLater();
    }
    // `field` is a plain reference that the dropped commands may have left dangling. Its widget
    // stands in as the witness: once that is gone, the field must not be touched.
    if (!alive.isNull()) {
        field.ClearDropText();
    }
    return true;
}

bool xfFormatViewport::HasDropCommands(xfFieldModel& field) {
    return field.AllowsCommands() && field.GetCommandFlag(1) > 0;
}

int xfFormatViewport::AcceptDropText(xfBaseViewport& field, const std::wstring& text) {
    return field.AcceptDropText(text);
}

namespace {

QRect RectOf(const xfPixelRect& r) {
    // QRect's two-point constructor counts both corners as inside, which suits rectangles that
    // name their last pixel: from (10, 5) to (19, 9) is 10 wide and 5 high.
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

} // namespace

// Searches the components in order of creation, going into nested views on the way, and answers
// the first field hit. The rectangles of nested fields already include their format's origin, so
// the point is passed down unchanged.
xfBaseViewport* xfFormatViewport::ComponentFromPoint(int x, int y) {
    // (-1, -1) is the mark for "no press" in the root's drag start, and this test turns it into no
    // component.
    if (x < 0 || y < 0) {
        return nullptr;
    }
    for (const auto& component : m_components) {
        xfBaseModel* model = component->GetModel();
        if (model == nullptr || model->IsDisplayed() == 0) {
            continue;
        }
        if (auto* nested = dynamic_cast<xfFormatViewport*>(component.get())) {
            if (xfBaseViewport* inside = nested->ComponentFromPoint(x, y)) {
                return inside;
            }
            continue;
        }
        const xfFieldModel* field = AsField(model);
        const QWidget* widget = component->GetWidget();
        const xfPixelRect& r = model->GetPixelRect();
        // Code 39, the group box, is passed over because it would hide the fields that stand
        // inside it. The comparisons are strict, so a point on the border pixel misses: with left
        // 10 and right 19, x hits from 11 to 18.
        if (field != nullptr && field->GetComponentKind() != 39 && widget != nullptr && !widget->isHidden() &&
            x > r.left && x < r.right && y > r.top && y < r.bottom) {
            return component.get();
        }
    }
    return nullptr;
}

int xfFormatViewport::OnLButtonDown(int x, int y) {
    m_buttonDown = true;
    m_dragging = false;
    xfFormatViewport* root = Root();
    // A press at a new point first clears the previous start. A press beside the fields therefore
    // leaves a null rectangle behind, and OnMouseMove starts no drag from it.
    if (QPoint(x, y) != root->m_dragStart) {
        root->m_dragStartRect = QRect();
        root->m_dragStart = QPoint(-1, -1);
    }
    if (xfBaseViewport* field = ComponentFromPoint(x, y)) {
        root->m_dragStart = QPoint(x, y);
        root->m_dragStartRect = RectOf(field->GetModel()->GetPixelRect());
    }
    return 0;
}

// A drag starts when the pointer leaves the rectangle of the pressed field with the left button
// still down; movement inside the field remains part of a click. m_dragging keeps further moves
// from starting a second drag while one runs.
void xfFormatViewport::OnMouseMove(int flags, int x, int y) {
    constexpr int kLeftButton = 1;
    if (!m_buttonDown) {
        return;
    }
    // A move without the left button shows that the button was released without this view being
    // told, so the press is forgotten instead of turning into a drag later.
    if ((flags & kLeftButton) == 0) {
        m_buttonDown = false;
        m_dragging = false;
        return;
    }
    xfFormatViewport* root = Root();
    if (m_dragging || root->m_dragStartRect.isNull() || root->m_dragStartRect.contains(x, y)) {
        return;
    }
    // The field is looked up again from the press point and not kept as a pointer since the press,
    // so a control replaced in the meantime is not used.
    xfBaseViewport* field = ComponentFromPoint(root->m_dragStart.x(), root->m_dragStart.y());
    if (field == nullptr) {
        return;
    }
    m_dragging = true;
    // The field's release, not the view's: the press point and the field's rectangle stay while the drag
    // runs, so that a drop back on the field is told apart.
    (void)field->OnLButtonUp(x, y);
    const QPointer<QWidget> window(GetWindow());
    (void)StartFieldDrag(*field);
    // The commands dropped may have closed the view's window, and the view with it.
    if (!window.isNull()) {
        OnLButtonUp(x, y);
    }
}

int xfFormatViewport::OnLButtonUp(int /*x*/, int /*y*/) {
    m_buttonDown = false;
    m_dragging = false;
    xfFormatViewport* root = Root();
    root->m_dragStartRect = QRect();
    root->m_dragStart = QPoint(-1, -1);
    return 0;
}

// Answers 1 when the field under the point takes a drop of commands, else 0. It also tells the
// field where the drag began that the pointer is now outside it.
int xfFormatViewport::OnDragOverPoint(int x, int y) {
    xfFormatViewport* root = Root();
    // A start of (-1, -1) means that no press on a field is recorded, as when the drag came from
    // elsewhere. The notice goes out at each call outside the starting rectangle, not just at the
    // first.
    if (root->m_dragStart != QPoint(-1, -1) && !root->m_dragStartRect.contains(x, y)) {
        if (xfBaseViewport* origin = ComponentFromPoint(root->m_dragStart.x(), root->m_dragStart.y())) {
            origin->OnDragLeftField();
        }
    }
    xfBaseViewport* component = ComponentFromPoint(x, y);
    xfFieldModel* field = component != nullptr ? AsField(component->GetModel()) : nullptr;
    if (field == nullptr || !HasDropCommands(*field)) {
        return 0;
    }
    // The action-list fields take a drop only while they show something to act on.
    if (field->GetName().rfind(L"ICMNACT", 0) == 0 && field->GetShownText().empty()) {
        return 0;
    }
    return 1;
}

int xfFormatViewport::OnDropAtPoint(const std::wstring& text, int x, int y) {
    // A drop inside the rectangle the drag started from counts as a drag given up: the answer is 0
    // and no command runs.
    const QRect& start = Root()->m_dragStartRect;
    if (!start.isNull() && start.contains(x, y)) {
        return 0;
    }
    xfBaseViewport* field = ComponentFromPoint(x, y);
    if (field == nullptr) {
        return 0;
    }
    field->ClearDropText();
    const int accepted = AcceptDropText(*field, text);
    // The widget is watched across OpenCommandsMenu, because the commands can delete the field
    // behind the plain pointer. It has to be taken before the menu opens.
    const QPointer<QWidget> alive(field->GetWidget());
    if (accepted != 0) {
        (void)field->OpenCommandsMenu(x, y);
    }
    // The commands run may have replaced the screen's fields.
    if (!alive.isNull()) {
        field->ClearDropText();
    }
    return accepted;
}

// Views are matched by the identity of their model, not by a name, and a nested view is tried
// before its own children. This view itself is not among the candidates.
xfFormatViewport* xfFormatViewport::FindNestedView(const xfFormatModel& format) const {
    for (const auto& component : m_components) {
        auto* nested = dynamic_cast<xfFormatViewport*>(component.get());
        if (nested == nullptr) {
            continue;
        }
        if (nested->GetModel() == &format) {
            return nested;
        }
        if (xfFormatViewport* found = nested->FindNestedView(format)) {
            return found;
        }
    }
    return nullptr;
}

// Walks the tree and leaves the best field in `chooser`, whose choice and level serve the whole
// recursion. The view with the host's cursor is walked first: equal levels keep the earlier field,
// so its fields win a tie, while a higher level elsewhere still takes over. The inner calls get an
// empty search, so the preference is applied once.
void xfFormatViewport::ChooseInitialFocus(xfFormatViewport& chooser, const xfFocusSearch& search) {
    xfFormatViewport* cursorView =
        search.cursorFormat != nullptr ? FindNestedView(*search.cursorFormat) : nullptr;
    if (cursorView != nullptr) {
        cursorView->ChooseInitialFocus(chooser, {});
    }
    for (const auto& component : m_components) {
        xfBaseModel* model = component->GetModel();
        if (model == nullptr) {
            continue;
        }
        // The cursor's subfile offers its grid (itself, or the grid pane of the splitter that holds it):
        // taken when nothing is chosen yet, or when the host asked for the cursor in the subfile; the level
        // reached so far stays.
        const auto offerGrid = [&](xfBaseViewport& grid) {
            if (chooser.m_focusChoice == nullptr || search.subfile->EvaluateKeywords2052() != 0) {
                chooser.m_focusChoice = &grid;
            }
        };
        if (auto* nested = dynamic_cast<xfFormatViewport*>(component.get())) {
            const xfFormatModel* inner = nested->GetFormat();
            if (nested->IsSubfileContainer() != 0 && model == search.subfile && search.subfile != nullptr) {
                for (const auto& pane : nested->GetComponents()) {
                    if (pane->GetModel() == model && dynamic_cast<xfSubfileGridView*>(pane.get()) != nullptr) {
                        offerGrid(*pane);
                    }
                }
                continue;
            }
            // The cursor's view was walked before the loop. A subfile record is not entered
            // either: its grid can be chosen through offerGrid, not its fields one by one.
            if (nested != cursorView && inner != nullptr && inner->GetRecordType() != kRecordTypeSubfile) {
                nested->ChooseInitialFocus(chooser, {});
            }
            continue;
        }
        if (model == search.subfile && search.subfile != nullptr &&
            dynamic_cast<xfSubfileGridView*>(component.get()) != nullptr) {
            offerGrid(*component);
            continue;
        }
        xfFieldModel* field = AsField(model);
        if (field == nullptr || NeverFocusedFirst(field->GetComponentKind()) || field->IsProtected() != 0 ||
            field->IsNotDAttribute() == 0) {
            continue;
        }
        // A control the screen does not show (a record format of the display file that is not on screen
        // now keeps its hidden fields) can never take the cursor: chosen, it would leave the new screen
        // without one.
        if (const QWidget* control = component->GetWidget();
            control != nullptr && !control->isVisibleTo(control->window())) {
            continue;
        }
        // Of the fields that are not displayed, those with the input code alone remain candidates;
        // the other codes are dropped here.
        if (field->IsDisplayed() == 0 && field->GetComponentKind() != kComponentInput) {
            continue;
        }
        // Equal levels keep the earlier field; only a strictly higher level takes over.
        const int priority = field->EvaluateKeywords2052();
        // The first candidate is taken whatever its level. A grid offered before any field fills
        // the choice but leaves the level at 0, so a field needs a level above 0 to take its
        // place.
        if (chooser.m_focusChoice == nullptr || priority > chooser.m_focusPriority) {
            chooser.m_focusChoice = component.get();
            chooser.m_focusPriority = priority;
        }
    }
}

// Clears the shown flag of the views and the created mark of their models, down through the nested
// views. In a rebuild this has to happen while the components still have their models, before
// DestroyAllComponentsWindow detaches them.
void xfFormatViewport::ClearShownFlags() {
    SetShown(0);
    for (const auto& component : m_components) {
        component->SetShown(0);
        if (component->GetModel() != nullptr) {
            ForgetView(*component->GetModel());
        }
        if (auto* nested = dynamic_cast<xfFormatViewport*>(component.get())) {
            nested->ClearShownFlags();
        }
    }
}

// Computes the rectangles again from the grid positions and moves the existing controls, without
// making new ones. A format shown by something other than a format viewport, such as the plain
// subfile frame, matches neither branch and keeps its rectangle.
int xfFormatViewport::LayoutComponents() {
    for (const auto& component : m_components) {
        xfBaseModel* model = component->GetModel();
        if (model == nullptr) {
            continue;
        }
        if (auto* nested = dynamic_cast<xfFormatViewport*>(component.get())) {
            xfPixelRect rect;
            GridToPixels(GridRectOf(*model), rect, kGridToPixels);
            // The nested format's rectangle is stored before its own layout runs, because its
            // fields are shifted by this origin.
            model->SetPixelRect(rect);
            component->Reposition();
            nested->LayoutComponents();
        } else if (model->GetKind() == xfModelKind::Field) {
            xfPixelRect rect;
            GridToPixels(GridRectOf(*model), rect, kGridToPixels | kGridNoMargin);
            model->SetPixelRect(ShiftedByOwner(rect));
            // A real control keeps the adjustment of its code, as at creation.
            xfFieldModel* field = AsField(model);
            if (field != nullptr && dynamic_cast<xfPlainFieldView*>(component.get()) == nullptr) {
                AdjustForControl(*field);
            }
            component->Reposition();
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Geometry

xfPixelRect xfFormatViewport::GridRectOf(const xfBaseModel& model) const {
    // Right and bottom are the positions just after the model: one at column 5 that is 10 wide
    // runs to 15, so the difference of the edges is the size.
    return {model.GetPosX(), model.GetPosY(), model.GetPosX() + model.GetSizeX(),
            model.GetPosY() + model.GetSizeY()};
}

xfPixelRect xfFormatViewport::ShiftedByOwner(xfPixelRect rect) const {
    const xfFormatModel* format = GetFormat();
    // One is taken off right and bottom, so that they name the last pixel and not the one after
    // it. In a nested view the format's origin is added as well: 80 to 160 in a format whose left
    // is 3 becomes 83 to 162.
    if (IsNested() != 0 && format != nullptr) {
        const xfPixelRect& origin = format->GetPixelRect();
        return {rect.left + origin.left, rect.top + origin.top, rect.right + origin.left - 1,
                rect.bottom + origin.top - 1};
    }
    return {rect.left, rect.top, rect.right - 1, rect.bottom - 1};
}

QFont xfFormatViewport::GetFormatFont() {
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    // Without the drawing service the text falls back to the application's default font, whatever
    // the format's font code says.
    if (drawing == nullptr) {
        return QFont();
    }
    return drawing->GetFontForType(GetFormatFontCode());
}

int xfFormatViewport::GetFormatFontCode() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return 8;
    }
    // The enclosing window format decides; without one the master of the tree, else the format itself.
    xfFormatModel* source = format;
    while (source != nullptr && !IsWindowFormat(*source)) {
        source = source->GetOwnerModel();
    }
    if (source == nullptr) {
        source = format->GetParentModel() != nullptr ? format->GetParentModel() : format;
    }
    return source->GetFontSize();
}

int xfFormatViewport::MeasureCellSize() {
    static const QString sample =
        QStringLiteral("abcdefghkjilmnopqrstuvxyzABCDEFGHKJILMNOPQRSTUVXYZ01234567890");
    const QFontMetrics metrics(GetFormatFont());
    // The width is an average over a sample text and stays a double, so that rounding does not add
    // up across the line. At 7.6 pixels, column 80 starts at 79 * 7.6 = 600; a whole-number cell
    // would put it at 553 or 632.
    m_cellWidth = static_cast<double>(metrics.horizontalAdvance(sample)) / kSampleLength;
    m_cellHeight = xfCellHeightOf(metrics.height());
    return static_cast<int>(m_cellWidth);
}

// Converts a rectangle both ways: with kGridToPixels from character positions, counted from 1, to
// pixels, and without it from pixels to the grid. The size of the grid comes from the root's
// format, with the default columns and rows when that is missing or not positive.
int xfFormatViewport::GridToPixels(const xfPixelRect& in, xfPixelRect& out, int flags) {
    xfFormatViewport* root = Root();
    const xfFormatModel* reference = root->GetFormat();
    int columns = reference != nullptr ? reference->GetSizeX() : 0;
    int rows = reference != nullptr ? reference->GetSizeY() : 0;
    if (columns <= 0) {
        columns = kDefaultColumns;
    }
    if (rows <= 0) {
        rows = kDefaultRows;
    }
    // A view without a cell of its own takes the root's at its first conversion and keeps it, so a
    // later change of the root's cell has to be passed on, as CreateComponents does.
    if (m_cellWidth == 0.0) {
        m_cellWidth = root->m_cellWidth;
    }
    if (m_cellHeight == 0.0) {
        m_cellWidth = root->m_cellWidth;
        m_cellHeight = root->m_cellHeight;
    }
    if ((flags & kGridToPixels) != 0) {
        const int margin = (flags & kGridNoMargin) != 0 ? 0 : 3;
        // Position 1 is pixel 0, plus a margin of 3 unless kGridNoMargin is given. Column 11 with
        // a cell 7.5 pixels wide starts at 10 * 7.5 + 3 = 78. The cut to a whole number comes
        // after the multiplication, so fractions of a cell are not lost column by column.
        out.left = static_cast<int>((in.left - 1) * m_cellWidth) + margin;
        out.right = static_cast<int>((in.right - 1) * m_cellWidth) + margin;
        out.top = static_cast<int>((in.top - 1) * m_cellHeight) + margin;
        out.bottom = static_cast<int>((in.bottom - 1) * m_cellHeight) + margin;
        return 0;
    }
    const long long width = static_cast<long long>(columns * m_cellWidth);
    const long long height = static_cast<long long>(rows * m_cellHeight);
    if (width <= 0 || height <= 0) {
        // Nothing measured yet: there is no grid to convert into.
        out = {-1, -1, -1, -1};
        return 0;
    }
    // The product is formed before the division, in 64 bits, so that whole-number division does
    // not swallow the position: 300 * 80 / 600 is 40, before the 1 is taken off, while 300 / 600
    // would already be 0.
    out.left = static_cast<int>(in.left * static_cast<long long>(columns) / width - 1);
    out.top = static_cast<int>(in.top * static_cast<long long>(rows) / height - 1);
    out.right = static_cast<int>(in.right * static_cast<long long>(columns) / width - 1);
    out.bottom = static_cast<int>(in.bottom * static_cast<long long>(rows) / height - 1);
    return 0;
}

// Sets the format's height from the rows that its active, visible children cover, so that a screen
// with few lines does not take the full height. The rows are marked first, then the overrides are
// reset, and a search from the bottom finds the last marked one.
void xfFormatViewport::FitToActiveFormats() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    std::array<bool, kMarkedRows> marked{};
    bool header = false;
    bool footer = false;
    const xfBaseModelList& contained = format->GetContainedModels();
    for (std::size_t i = 0; i < contained.GetSize(); ++i) {
        xfFormatModel* child = AsFormat(contained[i]);
        if (child == nullptr || child->GetHiddenFlag() != 0 || !format->IsFormatActive(child->GetName())) {
            continue;
        }
        // Rows count from 1 and the array from 0: a child at row 3 with a height of 2 marks the
        // entries 2 and 3. Rows past the array are not marked.
        const int first = std::max(0, child->GetPosY() - 1);
        for (int row = first; row < first + child->GetSizeY() && row < kMarkedRows; ++row) {
            marked[static_cast<std::size_t>(row)] = true;
        }
        // The host's own rows tell header and footer apart, not the layout's overrides.
        const int baseRow = child->xfFormat::GetPosY();
        const int baseHeight = child->xfFormat::GetSizeY();
        // A child on row 1 counts as a header when it has at most 5 lines, and one that starts
        // below row 20 as a footer. When either is present among several contained models, the
        // function returns before the search and the format keeps its full height.
        if (baseRow == 1) {
            header = baseHeight <= 5;
        } else if (baseRow > 20) {
            footer = true;
        }
    }
    // The overrides go before the height is read for the search, so that it starts from the
    // format's own size and not from one set by an earlier call.
    format->ResetGeometryOverrides();
    xfPixelRect rect;
    GridToPixels(GridRectOf(*format), rect, kGridToPixels);
    format->SetPixelRect(rect);
    if (contained.GetSize() > 1 && (header || footer)) {
        return;
    }
    // The last index of the array is the upper bound, so that a format with more rows than the
    // array does not read past its end.
    int index = std::min(format->GetSizeY(), kMarkedRows - 1);
    while (index >= 0 && !marked[static_cast<std::size_t>(index)]) {
        --index;
    }
    // With no row marked the height stays: there is nothing to shrink to.
    if (index < 0) {
        return;
    }
    format->SetSizeY(index);
    GridToPixels(GridRectOf(*format), rect, kGridToPixels);
    format->SetPixelRect(rect);
}

void xfFormatViewport::ResetContentExtent() {
    m_originX = 0;
    m_originY = 0;
    m_extentWidth = 0;
    m_extentHeight = 0;
    m_masterLeft = 0;
    m_masterRight = 0;
}

// Uses the view's extent fields as working space and clears them again afterwards. A caller that
// needs the finished extent has to run ComputeContentExtent after this, not before.
QSize xfFormatViewport::MeasureComponents() {
    ResetContentExtent();
    MeasureInto(*this);
    const QSize reach(m_extentWidth, m_extentHeight);
    ResetContentExtent();
    return reach;
}

// The extent and the right edge start at 0 and can only grow. For the left edge 0 means "nothing
// yet": the first rectangle sets it and later ones can only lower it.
void xfFormatViewport::Extend(const xfPixelRect& rect, xfFormatViewport& target) {
    target.m_extentWidth = std::max(target.m_extentWidth, rect.right);
    target.m_extentHeight = std::max(target.m_extentHeight, rect.bottom);
    target.m_masterLeft = target.m_masterLeft == 0 ? rect.left : std::min(target.m_masterLeft, rect.left);
    target.m_masterRight = std::max(target.m_masterRight, rect.right);
}

// Adds what this view shows to the extent of `target`. Nested views that are displayed pass the
// same target on, so one view gathers the measures of the whole tree below it.
void xfFormatViewport::MeasureInto(xfFormatViewport& target) {
    const xfFormatModel* master = GetFormat() != nullptr && GetFormat()->GetParentModel() != nullptr
                                      ? GetFormat()->GetParentModel()
                                      : GetFormat();
    for (const auto& component : m_components) {
        xfBaseModel* model = component->GetModel();
        if (model == nullptr) {
            continue;
        }
        if (xfFormatModel* child = AsFormat(model)) {
            if (child->GetRecordType() == kRecordTypeSubfile) {
                if (child->IsDisplayed() == 0) {
                    continue;
                }
                xfPixelRect rect = child->GetPixelRect();
                const xfFormatModel* owner = child->GetOwnerModel();
                // A grid on a tab page reaches at least to the tab control's bottom edge plus 7
                // pixels, so that the tab's frame around a short grid is measured too. With the
                // tab's bottom at 300, a grid that ends at 250 counts to 307, and one that ends at
                // 320 stays at 320.
                if (owner != nullptr && owner->GetRecordType() == kKindTabControl && owner != master &&
                    rect.bottom < owner->GetPixelRect().bottom) {
                    rect.bottom = owner->GetPixelRect().bottom + 7;
                }
                Extend(rect, target);
            } else if (IsWindowFormat(*child)) {
                // A window record counts with its own rectangle, and its fields are not visited.
                if (child->GetHiddenFlag() == 0) {
                    Extend(child->GetPixelRect(), target);
                }
            } else if (child->IsDisplayed() != 0) {
                if (auto* nested = dynamic_cast<xfFormatViewport*>(component.get())) {
                    nested->MeasureInto(target);
                }
            }
        } else if (xfFieldModel* field = AsField(model)) {
            // Full-width lines are left out because StretchFullWidthLines gives them their width
            // from the finished extent; they cannot help to find it.
            if (field->GetHiddenFlag() == 0 && field->IsFullWidthLine() == 0 &&
                component->GetWidget() != nullptr) {
                Extend(field->GetPixelRect(), target);
            }
        }
    }
}

// Gathers the extent and turns it into the size of the content with its margins. A nested view
// adds its part to the root, or to its parent when its owner is a window, and stops there.
// MeasureInto only enlarges the values, so a fresh measure needs ResetContentExtent first.
void xfFormatViewport::ComputeContentExtent() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    xfFormatViewport* target = Root();
    if (GetRootViewport() == nullptr || IsWindowFormat(*format)) {
        target = this;
    } else if (format->GetOwnerModel() != nullptr && IsWindowFormat(*format->GetOwnerModel())) {
        if (auto* parent = dynamic_cast<xfFormatViewport*>(GetParentViewport())) {
            target = parent;
        }
    }
    MeasureInto(*target);
    if (target != this) {
        return;
    }
    const bool window = IsWindowFormat(*format) || format->IsWindow() != 0;
    int margin = 5;
    if (window) {
        bool subfileActive = false;
        if (const xfFormatJob* job = format->GetJob()) {
            if (xfFormatModel* master = job->GetMasterFormat()) {
                for (const std::wstring& name : master->GetActiveFormats()) {
                    const xfFormatModel* active = master->FindContainedModel(name);
                    if (active != nullptr && active->GetRecordType() == kRecordTypeSubfile) {
                        subfileActive = true;
                        break;
                    }
                }
            }
        }
        // A window gets 17 pixels while one of the master's active formats is a subfile. Otherwise
        // it gets 11 when its content starts left of pixel 5, else 19.
        margin = subfileActive ? 17 : (m_masterLeft < 5 ? 11 : 19);
    }
    // Content narrower than 150 pixels gets 150 added as its margin, so a width of 100 becomes
    // 250.
    if (m_extentWidth - m_originX < 150) {
        margin = 150;
    }
    if (m_extentWidth == 0) {
        m_extentWidth = format->GetPixelRect().right + 10;
    } else {
        m_extentWidth += margin;
    }
    // Balance the margins when the screen leaves room for it.
    const int screenWidth = GetScreenSize().width();
    const int rightMargin = m_extentWidth - m_masterRight;
    const int leftMargin = m_masterLeft - m_originX;
    // The right margin is widened to match a greater left one. Content from 40 to 500 with a
    // margin of 5 is 505 wide, with 40 pixels free on the left and 5 on the right, and so becomes
    // 505 + 40 - 5 = 540, or the screen's width if that is less.
    if (m_extentWidth <= screenWidth && 0 < rightMargin && rightMargin < leftMargin) {
        m_extentWidth = std::min(m_extentWidth + leftMargin - rightMargin, screenWidth);
    }
    m_extentHeight += window ? 60 : 30;
    if (!window) {
        m_extentHeight = std::max(m_extentHeight, format->GetPixelRect().bottom + 30);
        // A screen shows its whole width, as a workstation does, however few fields reach its right side.
        m_extentWidth = std::max(m_extentWidth, format->GetPixelRect().right + 5);
    }
    // This comes last because the lines are drawn across the final width; any later change of the
    // extent would leave them too short or too long.
    StretchFullWidthLines(m_originX, m_originY, m_extentWidth, m_extentHeight);
}

// The stretch goes to the widget alone, at the field's own top and 2 pixels high. The model keeps
// its original rectangle, so the next layout starts from the unstretched line.
void xfFormatViewport::StretchFullWidthLines(int left, int top, int right, int bottom) {
    for (const auto& component : m_components) {
        xfBaseModel* model = component->GetModel();
        if (xfFieldModel* field = AsField(model)) {
            QWidget* widget = component->GetWidget();
            if (field->IsFullWidthLine() != 0 && field->IsDisplayed() != 0 && widget != nullptr) {
                widget->setGeometry(left, field->GetPixelRect().top, right - left + 1, 2);
            }
        } else if (AsFormat(model) != nullptr) {
            if (auto* nested = dynamic_cast<xfFormatViewport*>(component.get())) {
                nested->StretchFullWidthLines(left, top, right, bottom);
            }
        }
    }
}

QSize xfFormatViewport::GetScreenSize() const {
    // Without the drawing service the answer is Qt's invalid size of -1 by -1.
    // ComputeContentExtent then finds no room on the screen and leaves the margins as they are.
    if (const xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting()) {
        return {drawing->GetScreenWidth(), drawing->GetScreenHeight()};
    }
    return {};
}

QRect xfFormatViewport::GetClientArea() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The available geometry leaves out what taskbars and docks take, so it can be smaller than
    // the screen. Without a screen the rectangle is null and its height is 0.
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// Tells whether the format shows a field or a tab control, but it is more than a question: a tab
// control taller than the format raises the format's height on the way. A caller has to read the
// height after this call, not before.
int xfFormatViewport::HasVisibleContent(xfFormatModel& format) {
    const xfBaseModelList& contained = format.GetContainedModels();
    if (contained.GetSize() == 0) {
        return 0;
    }
    int answer = 0;
    for (std::size_t i = 0; i < contained.GetSize(); ++i) {
        xfBaseModel* model = contained[i];
        if (xfFieldModel* field = AsField(model)) {
            if (field->GetHiddenFlag() == 0 && field->IsHidden() == 0 &&
                field->GetComponentKind() != kFieldKindNoContent) {
                return 1;
            }
        } else if (xfFormatModel* child = AsFormat(model)) {
            if (child->GetRecordType() == kKindTabControl) {
                if (child->GetSizeY() > format.GetSizeY()) {
                    format.SetSizeY(child->GetSizeY());
                }
                return 1;
            }
            // Content found in a nested format does not end the loop, so that a tab control
            // further on in the list can still raise the height.
            if (HasVisibleContent(*child) != 0) {
                answer = 1;
            }
        }
    }
    return answer;
}

// Finds the last line a subfile's grid may take on this screen, and moves the formats below it
// down when there is room. The formats that count are active, visible and no windows, and start no
// higher than one line above the bottom passed in. The result goes back both through `bottom` and
// as the answer.
int xfFormatViewport::FitSubfileToScreen(int& bottom, xfFormatModel& parentFormat) {
    const QRect client = GetClientArea();
    const QSize screen = GetScreenSize();
    int limit = 0;
    // The limit in lines is a share of the usable height that depends on the screen and the font.
    // On a screen of 1920 by 1080 with 1040 usable pixels and font code 10 it is 1040 * 62 / 1400
    // = 46, and the 2 added below make it 48.
    if (screen.height() <= 767) {
        limit = client.height() * 66 / 1400;
    } else if (screen.width() < 1025 || screen.height() < 769 || GetFormatFontCode() < 9) {
        limit = client.height() * 69 / 1400;
    } else {
        limit = client.height() * 62 / 1400;
    }
    limit += 2;
    m_screenRowLimit = limit;

    int smallest = INT_MAX;
    int taken = 0;  // T
    int shift = 0;  // S
    int target = 0; // c
    bool any = false;
    bool ended = false;
    const xfBaseModelList& contained = parentFormat.GetContainedModels();
    for (std::size_t i = 0; i < contained.GetSize() && !ended; ++i) {
        xfFormatModel* below = AsFormat(contained[i]);
        if (below == nullptr || !parentFormat.IsFormatActive(below->GetName()) || IsWindowFormat(*below) ||
            below->GetPosY() + 1 < bottom || below->GetHiddenFlag() != 0 || HasVisibleContent(*below) == 0) {
            continue;
        }
        any = true;
        const int row = below->GetPosY();
        const int height = below->GetSizeY();
        smallest = std::min(smallest, row);
        if (below->GetRecordType() == kRecordTypeSubfile) {
            // Another subfile ends the search. When its view exists, this grid gives up one line;
            // otherwise it ends on the line before the highest format found so far, this second
            // subfile included.
            if (below->IsCreated() != 0) {
                --bottom;
            } else if (smallest > 1) {
                bottom = smallest - 1;
            }
            ended = true;
            break;
        }
        // A format that has its view already is not moved any more: the grid gives up one line and
        // the search ends. `ended` also holds back the shift of the formats listed before it.
        if (below->IsCreated() != 0) {
            --bottom;
            ended = true;
            break;
        }
        const bool wasEmpty = m_belowSubfile.empty();
        m_belowSubfile.push_back(below);
        // The first format found is aimed at the lower end of the screen. At row 20 with 3 lines
        // and a limit of 48 it goes to 48 - 3 - 1 = 44, a shift of 24. If it does not fit above
        // the limit, it stays at its row.
        int t = wasEmpty ? (row + height <= limit ? limit - height - 1 : row)
                         : std::min(row, limit - row - height - 1);
        target = t;
        if (t >= row && (taken == 0 || t < taken)) {
            taken = t;
            if (shift == 0 || t - row < shift) {
                shift = t - row;
            }
        }
    }
    if (!ended && taken != 0 && shift != 0) {
        // All listed formats move by the same number of lines, so the distances between them stay.
        // The new rows go into the models, and the views made later are placed from there.
        for (xfFormatModel* moved : m_belowSubfile) {
            moved->SetPosY(moved->GetPosY() + shift);
            taken = std::min(taken, moved->GetPosY());
        }
    }
    // With nothing below it, the grid takes the whole screen down to the limit. Otherwise it
    // reaches to the formats that were moved: in the case of one format shifted to row 44, the
    // bottom becomes 44.
    if (!any) {
        bottom = limit;
    } else if (!ended) {
        if (taken != 0) {
            bottom = std::max(target, taken);
        } else if (target > 0) {
            bottom = target;
        }
    }
    // The list holds plain pointers and serves one call. An entry left in it would make the first
    // format under the next subfile look like a later one.
    m_belowSubfile.clear();
    return bottom;
}

// ---------------------------------------------------------------------------
// State and data

int xfFormatViewport::UpdateState() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return 0;
    }
    // Only a root makes missing views here, and it does so before the data exchange, so that
    // controls made in this pass are loaded in this pass too.
    if (GetRootViewport() == nullptr) {
        CreateComponents();
    }
    // DoDataExchange goes down through the nested views by itself. It is started where a format
    // has no parent or is a window; started in each nested view as well, it would load the same
    // controls several times.
    if (format->GetParentModel() == nullptr || IsWindowFormat(*format)) {
        DoDataExchange(0);
    }
    for (const auto& component : m_components) {
        if (xfFieldModel* field = AsField(component->GetModel())) {
            // The display conditions are evaluated before the component's own UpdateState, so that
            // the control is updated from the flags of this pass and not of the last one.
            std::vector<xfAttribute*> conditions;
            field->CollectAttributes(kKeywordDisplayCondition, conditions);
            for (const xfAttribute* entry : conditions) {
                field->UpdateAttributeFlags(*entry);
            }
        }
        component->UpdateState();
    }
    // The user asked to hear when the host has something to say.
    if (GetRootViewport() == nullptr) {
        auto* job = dynamic_cast<xfJobModel*>(format->GetJob());
        const za400EnvironmentControl* environment = xfGetEnvironment();
        if (job != nullptr && environment != nullptr && environment->GetOption(xfUiOption::PlaySound) != 0 &&
            job->GetMessages().GetSize() > 0) {
            QApplication::beep();
        }
    }
    return 1;
}

int xfFormatViewport::DoDataExchange(int save) {
    for (const auto& component : m_components) {
        // The first component that answers 0 ends the exchange. In a save, the components before
        // it have then written to their models already and those after it have not.
        if (component->DoDataExchange(save) == 0) {
            return 0;
        }
    }
    if (save == 0) {
        // The labels are loaded: each input field takes the one before it as its name.
        xfNameInputFields(m_components);
    }
    return 1;
}

int xfFormatViewport::ValidateInput() {
    for (const auto& component : m_components) {
        // Validation ends at the first component that refuses, so the ones after it are not asked.
        if (component->ValidateInput() == 0) {
            return 0;
        }
    }
    return 1;
}

namespace {

// The field component whose widget holds the focus (the widget itself or one of its children), searched
// through the nested views; nullptr when the focus is elsewhere.
xfBaseViewport* FocusedComponentOf(const xfFormatViewport& view, const QWidget* focused) {
    if (focused == nullptr) {
        return nullptr;
    }
    for (const auto& component : view.GetComponents()) {
        if (const auto* nested = dynamic_cast<const xfFormatViewport*>(component.get())) {
            if (xfBaseViewport* found = FocusedComponentOf(*nested, focused)) {
                return found;
            }
            continue;
        }
        const QWidget* widget = component->GetWidget();
        if (widget != nullptr && component->GetModel() != nullptr &&
            (widget == focused || widget->isAncestorOf(focused))) {
            return component.get();
        }
    }
    return nullptr;
}

// Finds the control that shows a model, by the identity of the model. A nested view is searched
// but is not an answer itself. After a rebuild this leads from a remembered model to its new
// control.
xfBaseViewport* ComponentOfModel(const xfFormatViewport& view, const xfBaseModel& model) {
    for (const auto& component : view.GetComponents()) {
        if (const auto* nested = dynamic_cast<const xfFormatViewport*>(component.get())) {
            if (xfBaseViewport* found = ComponentOfModel(*nested, model)) {
                return found;
            }
        } else if (component->GetModel() == &model) {
            return component.get();
        }
    }
    return nullptr;
}

// The line editor of a field's widget (the widget itself or its editing part); nullptr for others.
QLineEdit* LineEditOf(QWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit;
    }
    // findChild looks through all descendants, so a composite widget such as an editable combo box
    // gives the line editor inside it.
    return widget->findChild<QLineEdit*>();
}

} // namespace

// The order of the steps matters. The values are saved while the old controls exist, the marks are
// cleared while the components still have their models, and the old views are gone before
// CreateComponents, which would pass over models still marked as made. UpdateState then loads the
// saved values into the new controls.
void xfFormatViewport::RebuildComponents() {
    // What the user typed is taken into the models first: the new controls show it, and the next Enter
    // sends it. The field with the cursor gets it back, with the caret where it stood.
    QWidget* focused = QApplication::focusWidget();
    xfBaseViewport* focusedComponent = FocusedComponentOf(*this, focused);
    // The model is remembered and not the component, because the component is deleted below while
    // the model stays.
    xfBaseModel* focusedModel = focusedComponent != nullptr ? focusedComponent->GetModel() : nullptr;
    int caret = -1;
    if (focusedComponent != nullptr) {
        if (const QLineEdit* edit = LineEditOf(focusedComponent->GetWidget())) {
            caret = edit->cursorPosition();
        }
    }
    (void)DoDataExchange(1);
    ClearShownFlags();
    DestroyAllComponentsWindow();
    DestroyComponents();
    CreateComponents();
    UpdateState();
    xfBaseViewport* again = focusedModel != nullptr ? ComponentOfModel(*this, *focusedModel) : nullptr;
    if (again == nullptr || again->GetWidget() == nullptr) {
        // No field had the cursor (a click beside the fields): the screen's first input field takes it.
        FocusFirstInputField();
        return;
    }
    FocusComponent(again->GetWidget());
    if (QLineEdit* edit = LineEditOf(again->GetWidget()); edit != nullptr && caret >= 0) {
        edit->deselect();
        // The new control may show a shorter text than the old one held, so the caret is kept
        // within it.
        edit->setCursorPosition(std::min(caret, static_cast<int>(edit->text().size())));
    }
}

// Sets the new font code and builds the components again, since the size of the cell and the place
// of the controls depend on the font.
void xfFormatViewport::ChangeFontSize(int commandId) {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    const int code = xfFontCodeOfCommand(commandId);
    format->SetFontSize(code);
    // Kept for the rebuild even where no settings file can hold it.
    format->SetFontSizeCache(code);
    // For a window the parent format's cached code is replaced for the time of the rebuild, so
    // that measuring and building use the new font. The old code is read before that, put back
    // afterwards, and the root is measured once more so that it matches its own font again.
    xfFormatModel* parent = nullptr;
    int savedCode = 0;
    if (format->IsWindow() != 0) {
        parent = format->GetParentModel() != nullptr ? format->GetParentModel() : format;
        savedCode = parent->GetFontSize();
        parent->SetFontSizeCache(code);
        Root()->MeasureCellSize();
    }
    RebuildComponents();
    if (parent != nullptr) {
        parent->SetFontSizeCache(savedCode);
        Root()->MeasureCellSize();
    }
}

// The marks are cleared before the components are detached, because ForgetView needs the model
// that DetachModel drops. A view that has no format any more returns at once, so a second call, as
// from the destructor, does nothing.
void xfFormatViewport::DetachModel() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    format->SetCreated(0);
    for (auto it = m_components.rbegin(); it != m_components.rend(); ++it) {
        if ((*it)->GetModel() != nullptr) {
            ForgetView(*(*it)->GetModel());
        }
        (*it)->DetachModel();
    }
    SetModel(nullptr);
}

void xfFormatViewport::OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) {
    // A model asks its view for work to be done later, never inside the model's own call.
    if (message.GetMessageType() == xfMessageType::Window && GetWindow() != nullptr) {
        // The cast is not checked: it relies on messages of the type Window being xfParamMessage
        // objects, so a sender has to use that class with this type.
        const auto& window = static_cast<const xfParamMessage&>(message);
        QCoreApplication::postEvent(GetWindow(),
                                    new xfPostedWindowMessage(window.code, window.param1, window.param2));
    }
    // A subfile message (the grid tree's commands) is meant for the subfile grids the form shows.
    if (message.GetMessageType() == xfMessageType::Subfile) {
        for (const auto& component : m_components) {
            // Nested views are included because the grids may sit deeper in the tree; they pass
            // the message on in the same way.
            if (component->IsFormatViewport() != 0 || component->IsSubfileContainer() != 0) {
                component->OnModelUpdate(model, message);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Timers

int xfFormatViewport::FireTimerEvents(int timerId) {
    for (const auto& component : m_components) {
        // A subfile grid's timer runs on this window too.
        if (component->IsFormatViewport() != 0 || component->IsSubfileContainer() != 0) {
            // Nested views and grids are asked first, and the first answer other than 0 ends the
            // search, so this view's own events are not looked at then.
            if (const int answer = component->FireTimerEvents(timerId); answer != 0) {
                return answer;
            }
        }
    }
    // A timer id of 0 is refused before the comparison, so that it cannot match a view whose own
    // id is 0.
    if (timerId == 0 || timerId != GetTimerId()) {
        return 0;
    }
    if (xfBaseModel* model = GetModel()) {
        xfFireDueTimerEventsOnce(model->GetTimerEvents(),
                                 [this](xfTimerEvent& event) { return OnTimerEvent(event) != 0; });
    }
    return 1;
}

int xfFormatViewport::OnTimerEvent(xfTimerEvent& event) {
    // The keep-alive alone answers 0, while the automatic Enter and unknown kinds answer 1.
    // FireTimerEvents hands this on as a bool to the walk that fires the events.
    switch (event.GetKind()) {
    case xfTimerEvent::kKeepAlive:
        SendKeepAlive();
        return 0;
    case xfTimerEvent::kAutoEnter:
        if (GetModel() != nullptr && GetWindow() != nullptr) {
            // The Enter is queued and not handled here, so whatever it sets off, such as an answer
            // that replaces the view, comes after the walk through the timer events has returned.
            // The queue owns the event from here on.
            QCoreApplication::postEvent(GetWindow(),
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        }
        return 1;
    default:
        return 1;
    }
}

int xfFormatViewport::SendKeepAlive() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return 0;
    }
    xfFormatSessionLink* session = format->GetSession();
    xfFormatJob* job = format->GetJob();
    if (session == nullptr || job == nullptr) {
        return 0;
    }
    // The key sent is this format's own in the ordinary case. When the window format, or else the
    // current one, has a parent and the job's master format has one too, the key of the master's
    // parent takes its place.
    std::wstring programKey = format->GetHeader().programKey;
    const xfFormatModel* current =
        job->GetWindowFormat() != nullptr ? job->GetWindowFormat() : job->GetCurrentFormat();
    if (current != nullptr && current->GetParentModel() != nullptr && job->GetMasterFormat() != nullptr &&
        job->GetMasterFormat()->GetParentModel() != nullptr) {
        programKey = job->GetMasterFormat()->GetParentModel()->GetHeader().programKey;
    }
    session->Alive(job->GetJobName(), format->GetHeader().jobKey, programKey);
    return 1;
}

void xfFormatViewport::StartAutoEnterTimer() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    const xfFormatModel* current = format->GetCurrentFormat();
    if (current == nullptr) {
        return;
    }
    const int delay = current->GetKeyword605Value();
    // Values outside 1 to 998 start no timer, and an automatic Enter set up earlier is left as it
    // is.
    if (delay < 1 || delay > 998) {
        return;
    }
    // Earlier events of this kind are removed first, so that repeated calls leave one automatic
    // Enter waiting and not several.
    RemoveAutoEnterEvents();
    format->AddTimerEvent(
        std::make_unique<xfTimerEvent>(xfTimerEvent::kAutoEnter, 0, 0, nullptr, delay, 1, 0));
    SetViewportTimer(1000);
}

void xfFormatViewport::RemoveAutoEnterEvents() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    xfTimerEventList& events = format->GetTimerEvents();
    // The walk goes from the end so that a removal does not move entries still to be visited. `i`
    // is one more than the index, which lets the unsigned counter stop at 0 without wrapping
    // round, also for an empty list.
    for (std::size_t i = events.GetSize(); i > 0; --i) {
        // An event being fired is removed by the walk that fires it.
        if (events[i - 1]->GetKind() == xfTimerEvent::kAutoEnter && !events[i - 1]->IsBusy()) {
            (void)events.RemoveAt(i - 1);
        }
    }
}
