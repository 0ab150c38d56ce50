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
