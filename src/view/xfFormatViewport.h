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
#include <QRect>
#include <QSize>

#include <memory>
#include <vector>

class xfFieldModel;
class xfFormatController;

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
enum class xfControlKind : int { Edit, Count };
using xfControlCreator = std::unique_ptr<xfBaseViewport> (*)(xfFieldModel& field, xfFormatViewport& view);
void xfSetControlCreator(xfControlKind kind, xfControlCreator creator);
// The pixel adjustment (left, top, right, bottom) a component code's control gets at creation.
struct xfControlAdjustment {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
[[nodiscard]] xfControlAdjustment xfControlAdjustmentOf(int componentCode);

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
    // The control of one field (the control factory's entry).
    virtual xfBaseViewport* CreateComponent(xfFieldModel& field);
    // The control of an input field (component code 1).
    virtual xfBaseViewport* CreateEditControl(xfFieldModel& field);
    int LayoutComponents();
    // A key or mouse message of one of the view's field controls, before the control sees it: 1 when
    // the format's controller consumed it. Nothing is consumed until the format's keys are handled.
    virtual int RouteToController(int message, QEvent* event, xfBaseViewport& from);
    void AddComponent(std::unique_ptr<xfBaseViewport> component);
    void DestroyComponents();
    void DestroyAllComponentsWindow();
    void ClearShownFlags();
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
    void DetachModel() override;
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override;

    // Timers.
    int FireTimerEvents(int timerId) override;
    int OnTimerEvent(xfTimerEvent& event) override;
    int SendKeepAlive();
    void StartAutoEnterTimer() override;

protected:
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
};
