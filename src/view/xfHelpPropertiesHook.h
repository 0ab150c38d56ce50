#pragma once
// The help entries of a field, a record format or a menu entry ("Gestione Help") open from the views,
// the field controls, the grid and the main frame; the dialog itself belongs to a library above them,
// which the application's start hands in here. Without it nothing opens.
#include <functional>
#include <string>

class QWidget;
class xfBaseModel;
class xfFormatModel;

struct xfHelpPropertiesRequest {
    QWidget* parent = nullptr;
    xfBaseModel* model = nullptr;              // a field, a record format or a menu entry's model
    xfFormatModel* formatUnderMouse = nullptr; // the nested format under the mouse, or none
    std::wstring menuFunction;                 // a menu entry's short-cut code
    std::wstring menuName;                     // the menu entry's library
};

using xfHelpPropertiesOpener = std::function<void(const xfHelpPropertiesRequest& request)>;
void xfSetHelpPropertiesOpener(xfHelpPropertiesOpener opener);
// Opens the dialog modally through the opener; false when none is set.
bool xfOpenHelpProperties(const xfHelpPropertiesRequest& request);

// The help entries of a form or window format: the view's format, with the nested format under the point
// the view's right-click menu opened at (the mouse's point outside a menu).
class QPoint;
class xfFormatViewport;
void xfShowFormatHelpProperties(xfFormatViewport& view);
// The screen point of the menu whose command runs now; nullptr once it ran.
void xfSetFormatHelpPoint(const QPoint* screenPoint);
// The displayed nested container format (not a subfile record) under a point of the view's window, the
// innermost one; nullptr when none.
[[nodiscard]] xfFormatModel* xfFormatFromPoint(xfFormatViewport& view, int x, int y);
