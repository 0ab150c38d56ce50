#pragma once
// The view of one record format. It turns the format model into widgets: one control per displayed field,
// one nested view per contained record format, a container for a subfile, a tab container for a
// tab-control format. It measures a character cell from the format's font, converts the host's character
// grid (column, row, width, height, counted from 1) into pixels, lays the controls out, exchanges data
// between controls and models, fires the models' timer events and rebuilds its controls when the font size
// changes.
//
// A format view has no window of its own: the window that shows the format (form view, popup form, tab
// page, splitter) gives it one; a nested view shares its parent viewport's window. The cell size, the grid
// size and the initial focus always come from the root viewport. Every format and field model keeps its
// pixel rectangle in the coordinates of the window that shows it.
#include "xfBaseViewport.h"
#include "xfFormatModel.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class xfFieldModel;
class xfFormatController;
struct xfMenuCommandItem;

// GridToPixels flags.
inline constexpr int kGridToPixels = 1;
inline constexpr int kGridNoMargin = 16;

// The cell height of a text height: × 1.6, rounded to the nearest whole number with halves up.
[[nodiscard]] constexpr int xfCellHeightOf(int textHeight) {
    return (textHeight * 16 + 5) / 10;
}
// The font code of a font-size command of the form's menu (9212 to 9217); 8 for any other.
[[nodiscard]] int xfFontCodeOfCommand(int commandId);

using xfComponentList = std::vector<std::unique_ptr<xfBaseViewport>>;

class xfFormatViewport;
// The control classes live in a library above the views: each kind of control is made by a creator the
// control library hands in (xfRegisterFieldControls). A kind without a creator keeps the plain text view.
enum class xfControlKind : int {
    Edit,
    StaticText,
    StaticFrame,
    ComboBox,
    MultilineEdit,
    Button,
    CheckBox,
    EditMask,
    DateMask,
    CsEdit,
    StaticImage,
    StaticBtnImage,
    StaticHyperlink,
    StaticScroll,
    StaticCall,
    ExtendedComboEdit,
    StaticLob,
    Count
};
using xfControlCreator = std::unique_ptr<xfBaseViewport> (*)(xfFieldModel& field, xfFormatViewport& view);
void xfSetControlCreator(xfControlKind kind, xfControlCreator creator);
// The group box of codes 39 and 42 to 44 comes in two steps: the bare box, registered with the view, then
// its window with its style (0 frame, 1 push buttons, 2 radio buttons, 3 check boxes), which generates the
// buttons. Without them the field keeps its plain text view.
using xfGroupWindowCreator = void (*)(xfBaseViewport& group, xfFieldModel& field, xfFormatViewport& view,
                                      int style);
void xfSetGroupboxCreators(xfControlCreator box, xfGroupWindowCreator window);
// The subfile grid lives in a library above the views too: its library hands in the creator of a subfile's
// view (xfRegisterGridControls). Without one a subfile shows as an empty frame at its rectangle.
using xfSubfileCreator = std::unique_ptr<xfBaseViewport> (*)(xfFormatModel& subfile, xfFormatViewport& view);
void xfSetSubfileCreator(xfSubfileCreator creator);
// The pixel adjustment (left, top, right, bottom) a component code's control gets at creation.
struct xfControlAdjustment {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
[[nodiscard]] xfControlAdjustment xfControlAdjustmentOf(int componentCode);
// The control an input field (component code 1) gets: a date format wins over everything; the fixed-position
// edit serves fields with flag 2 and an empty second string while that option is on; else the line edit.
enum class xfInputControl : int { Edit, DateMask, CsEdit };
[[nodiscard]] xfInputControl xfInputControlOf(bool hasDateFormat, bool fixedPositionOption, int fieldFlags,
                                              const std::wstring& secondString);

// The state of an arrow-key search: the best candidate's control id, absolute row and pixel left so far.
struct xfArrowSearch {
    int bestId = 0;
    int bestRow = 0;
    int bestLeft = 0;
};

// Moves the focus from `from` to the next (or previous) widget of the focus chain that takes the focus by
// Tab; with `within`, only to a widget inside it, round to its first (or last) one. Nothing moves when no
// other widget qualifies.
void xfMoveFocus(QWidget* from, bool backwards, const QWidget* within = nullptr);

class QDropEvent;
class xfFieldParentView;
// Drops come only from drags this program started: text from other programs is refused.
[[nodiscard]] bool xfIsOwnDrop(const QDropEvent& event);
// A dropped text as the drop buffer holds it: at most kDropTextLimit - 1 characters, the rest cut.
inline constexpr int kDropTextLimit = 4097;
[[nodiscard]] std::wstring xfBoundedDropText(const QString& text);
class QDrag;
class QMimeData;
// The private type under which a field's drag carries the path of its commands document: only a drag
// of this program's fields (or bars) offers it, so plain text dragged within the program runs nothing.
inline constexpr char kDropCommandsMimeType[] = "application/x-kestrav400-commands";
// The commands document path a drag carries, bounded as the drop buffer holds it; empty without one.
[[nodiscard]] std::wstring xfDropCommandsText(const QMimeData& data);
// Runs a field's drag (Qt's drag loop, which blocks until the drop) and answers the action taken. A test
// installs its own to complete the drag at once; empty restores Qt's loop.
using xfDragRunner = std::function<Qt::DropAction(QDrag& drag)>;
void xfSetDragRunner(xfDragRunner runner);
// Runs a drag the way field drags run (the runner installed, else Qt's loop).
Qt::DropAction xfRunDrag(QDrag& drag);

class xfFormatViewport : public xfBaseViewport {
public:
    static constexpr int kSampleLength = 61;
    static constexpr int kDefaultColumns = 80;
    static constexpr int kDefaultRows = 24;
    static constexpr int kMarkedRows = 600;
    static constexpr int kSubfileContainerId = 0xE900;

    xfFormatViewport();
    ~xfFormatViewport() override;

    [[nodiscard]] xfFormatModel* GetFormat() const { return dynamic_cast<xfFormatModel*>(GetModel()); }
    void SetOwnsModel(bool owns) { m_ownsModel = owns; }

    // Building.
    int CreateController() override;
    void OnInitialUpdate() override;
    int CreateComponents();
    int CreateFormatViews(const std::vector<std::wstring>& names);
    virtual int CreateFormatView(xfFormatModel& format);
    xfFormatViewport* CreateNestedFormatView(xfFormatModel& format);
    xfBaseViewport* CreateSubfileView(xfFormatModel& subfile);
    // The screen lines a grid takes to show that many rows under its headings.
    [[nodiscard]] int GridLinesFor(int rows);
    // The control of one field (the control factory's entry).
    virtual xfBaseViewport* CreateComponent(xfFieldModel& field);
    // One creator per control class; each answers the registered control, or nullptr when it made none.
    // Classes that are not built yet keep the field's plain text view.
    virtual xfBaseViewport* CreateEditControl(xfFieldModel& field);
    virtual xfBaseViewport* CreateDateMaskControl(xfFieldModel& field);
    virtual xfBaseViewport* CreateCsEditCtrl(xfFieldModel& field);
    virtual xfBaseViewport* CreateStaticTextControl(xfFieldModel& field);
    virtual xfBaseViewport* CreateButtonControl(xfFieldModel& field);
    virtual xfBaseViewport* CreateCheckBoxControl(xfFieldModel& field);
    virtual xfBaseViewport* CreateComboBoxControl(xfFieldModel& field);
    virtual xfBaseViewport* CreateEditMaskControl(xfFieldModel& field);
    virtual xfBaseViewport* CreateStaticImageControl(xfFieldModel& field);
    virtual xfBaseViewport* CreateStaticHyperlink(xfFieldModel& field);
    virtual xfBaseViewport* CreateStaticFrameControl(xfFieldModel& field);
    virtual xfBaseViewport* CreateGroupboxFrame(xfFieldModel& field);
    virtual xfBaseViewport* CreateButtonGroup(xfFieldModel& field);
    virtual xfBaseViewport* CreateRadioGroup(xfFieldModel& field);
    virtual xfBaseViewport* CreateCheckGroup(xfFieldModel& field);
    virtual xfBaseViewport* CreateMultilineEditControl(xfFieldModel& field);
    virtual xfBaseViewport* CreateStaticScroll(xfFieldModel& field);
    virtual xfBaseViewport* CreateDynamicSQLField(xfFieldModel& field);
    virtual xfBaseViewport* CreateStaticBtnImageControl(xfFieldModel& field);
    virtual xfBaseViewport* CreateStaticSWFGraphControl(xfFieldModel& field);
    virtual xfBaseViewport* CreateStaticCallControl(xfFieldModel& field);
    virtual xfBaseViewport* CreateExtendedComboEdit(xfFieldModel& field);
    virtual xfBaseViewport* CreateStaticLobControl(xfFieldModel& field);
    int LayoutComponents();
    // A key or mouse message of one of the view's field controls, before the control sees it: 1 when
    // the format's controller (this view's, else the nearest one up the tree) consumed it.
    virtual int RouteToController(int message, QEvent* event, xfBaseViewport& from);
    void AddComponent(std::unique_ptr<xfBaseViewport> component);
    // The component leaves the list and goes to the caller (nullptr when it is not listed here).
    std::unique_ptr<xfBaseViewport> TakeComponent(const xfBaseViewport* component);
    void DestroyComponents();
    void DestroyAllComponentsWindow();
    void ClearShownFlags();

    // Focus. The root view (or a window format's view) gives the focus to the field the screen starts
    // in: the first field of the highest cursor level that takes input. FocusComponent does nothing
    // here; the windows that show formats move their focus themselves.
    void FocusFirstInputField();
    virtual void FocusComponent(QWidget* window);
    // No field takes the initial focus: the window that shows the format keeps the focus itself, so that
    // the keys still reach the format's controller. Nothing in a view without a window of its own.
    virtual void FocusWithoutField() {}
    // The window that shows the view's fields (form view or popup form): a nested view asks the view it
    // is nested in; nullptr for a view shown by no such window.
    [[nodiscard]] virtual xfFieldParentView* GetFieldParentView();
    // The input field (or button) the Down and Up keys move to from the field of control id `id` on
    // `row` at pixel `left`; nullptr when none qualifies. The search state is kept by the root view and
    // reset before each search.
    xfBaseViewport* FindFieldBelow(int row, int left, int id);
    xfBaseViewport* FindFieldAbove(int row, int left, int id);
    void ResetArrowSearch();

    // Dragging a field's value and dropping on a field, in the coordinates of the view's window. A drag
    // starts only once the pointer leaves the pressed field; a drop back on that field is ignored.
    int OnLButtonDown(int x, int y) override;
    void OnMouseMove(int flags, int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    int OnDragOverPoint(int x, int y);
    int OnDropAtPoint(const std::wstring& text, int x, int y);
    // The displayed field component under a point, or nullptr.
    [[nodiscard]] xfBaseViewport* ComponentFromPoint(int x, int y);
    [[nodiscard]] xfArrowSearch GetArrowSearch();
    [[nodiscard]] const xfComponentList& GetComponents() const { return m_components; }

    // Geometry.
    // Virtual so that a test can fix the cell instead of measuring a font.
    virtual int MeasureCellSize();
    int GridToPixels(const xfPixelRect& in, xfPixelRect& out, int flags);
    [[nodiscard]] QFont GetFormatFont();
    [[nodiscard]] int GetFormatFontCode();
    [[nodiscard]] double GetCellWidth() const { return m_cellWidth; }
    [[nodiscard]] double GetCellHeight() const { return m_cellHeight; }
    void SetCellSize(double width, double height) {
        m_cellWidth = width;
        m_cellHeight = height;
    }
    void FitToActiveFormats();
    // The scroll extent; ResetContentExtent before each new measure.
    void ComputeContentExtent();
    void ResetContentExtent();
    [[nodiscard]] QRect GetContentExtent() const {
        return {m_originX, m_originY, m_extentWidth, m_extentHeight};
    }
    void SetContentOrigin(int x, int y) {
        m_originX = x;
        m_originY = y;
    }
    int FitSubfileToScreen(int& bottom, xfFormatModel& parentFormat);
    [[nodiscard]] int GetScreenRowLimit() const { return m_screenRowLimit; }
    int HasVisibleContent(xfFormatModel& format);

    // State and data.
    int UpdateState() override;
    int DoDataExchange(int save) override;
    int ValidateInput() override;
    void ChangeFontSize(int commandId) override;
    // The controls made again from the models (a new font, a new layout): what was typed, the field with
    // the cursor and the caret's place in it are kept.
    void RebuildComponents();
    void DetachModel() override;
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override;

    // Timers.
    int FireTimerEvents(int timerId) override;
    int OnTimerEvent(xfTimerEvent& event) override;
    int SendKeepAlive();
    // The form's queries that refer to a name run again: for a displayed format, the shown tab of every
    // tab container whose query holds "&NAME."; nested formats are searched, subfile records not. A grid
    // whose current record feeds them asks after the record changed.
    virtual void RequeryDependentQueries(const std::wstring& name);

    // The user's services of the view (xfFormatViewportServices.cpp).
    // The context menu: help and the font sizes other than the current one, at (x + 10, y) of the view's
    // window; the choice goes to the format's controller. 1.
    int OnContextMenu(int x, int y) override;
    // The customisation keys of the screen, for saving its values as a default.
    void ShowVideoCustomization() override;
    // The screen's saved defaults offered for a choice; the chosen one applied.
    void ManageDefaults() override;
    // Alt+Q: the one saved default applied at once, a choice among several, nothing without any.
    void ApplySavedDefaults();
    // The command item of the menu id: a record format's first (its use counted), else a field's.
    void ExecuteMenuCommand(int id);
    void ExecuteCommandItem(const xfMenuCommandItem& item);
    // The lines as the host list program's input; its output lands in the local file. 1 when it ran.
    int RunHostListProgram(const std::vector<std::wstring>& lines, const std::filesystem::path& localFile);
    // After new data: the job's drill-down links again, and model event 5 to the format's observers.
    void RefreshLinkedFields();
    // One automatic Enter per view: a new one replaces the one still pending, so that every update of a
    // timed screen counts its delay afresh and no update adds a second Enter.
    void StartAutoEnterTimer() override;
    // The automatic Enters still pending on the view's format.
    void RemoveAutoEnterEvents();

protected:
    // The group-box creators register the box before it is created, so that the buttons it generates
    // while it is created find it in the list. NewGroupbox answers the bare box (nullptr while the class
    // is not built); CreateGroupWindow creates it with its style (0 frame, 1 push buttons, 2 radio buttons,
    // 3 check boxes).
    [[nodiscard]] virtual std::unique_ptr<xfBaseViewport> NewGroupbox(xfFieldModel& field);
    virtual void CreateGroupWindow(xfBaseViewport& group, xfFieldModel& field, int style);
    // The field's side of a drag and a drop: the field writes the commands its value offers to a
    // document and the drag carries its path (false when it offers none); a field takes drops when the
    // catalogue gives it commands; the field's answer to a dropped text is 1 when it took it.
    virtual bool StartFieldDrag(xfBaseViewport& field);
    [[nodiscard]] virtual bool HasDropCommands(xfFieldModel& field);
    virtual int AcceptDropText(xfBaseViewport& field, const std::wstring& text);
    using xfBaseViewport::AcceptDropText;
    // The field's plain text view, for a class that is not built yet.
    xfBaseViewport* CreatePlainView(xfFieldModel& field);
    // The control of the kind's registered creator, registered here; the plain text view without one.
    xfBaseViewport* CreateRegistered(xfControlKind kind, xfFieldModel& field);

    // How far right and down the components reach, in pixels, without the margins of the scroll extent.
    // It leaves the content extent reset.
    [[nodiscard]] QSize MeasureComponents();

    // The screen and the part of it the main frame leaves to session windows.
    [[nodiscard]] virtual QSize GetScreenSize() const;
    [[nodiscard]] virtual QRect GetClientArea() const;

private:
    [[nodiscard]] xfFormatViewport* Root();
    [[nodiscard]] xfPixelRect GridRectOf(const xfBaseModel& model) const;
    [[nodiscard]] xfPixelRect ShiftedByOwner(xfPixelRect rect) const;
    void Extend(const xfPixelRect& rect, xfFormatViewport& target);
    void MeasureInto(xfFormatViewport& target);
    void StretchFullWidthLines(int left, int top, int right, int bottom);
    xfBaseViewport* CreateGroup(xfFieldModel& field, int style);
    // Where the initial focus is searched first: the record format the host's cursor is in and, when that
    // is a subfile control record, its subfile.
    struct xfFocusSearch {
        xfFormatModel* cursorFormat = nullptr;
        xfFormatModel* subfile = nullptr;
    };
    void ChooseInitialFocus(xfFormatViewport& chooser, const xfFocusSearch& search);
    [[nodiscard]] xfFormatViewport* FindNestedView(const xfFormatModel& format) const;
    xfBaseViewport* FindFieldVertically(int row, int left, int id, bool below);

    xfComponentList m_components;
    std::unique_ptr<xfFormatController> m_formatController;
    double m_cellWidth = 7.0;
    double m_cellHeight = 0.0;
    int m_screenRowLimit = 35;
    int m_originX = 0;
    int m_originY = 0;
    int m_extentWidth = 0;
    int m_extentHeight = 0;
    int m_masterLeft = 0;
    int m_masterRight = 0;
    std::vector<xfFormatModel*> m_belowSubfile;
    bool m_ownsModel = false;
    xfBaseViewport* m_focusChoice = nullptr;
    int m_focusPriority = 0;
    xfArrowSearch m_arrowSearch;
    // Drag state: the press point and the pressed field's rectangle live on the root view.
    bool m_buttonDown = false;
    bool m_dragging = false;
    QPoint m_dragStart{-1, -1};
    QRect m_dragStartRect;
};
