#pragma once
// The window that shows a field's control (the session's form view or a popup form): where the focus goes
// when a field is full, what scrolls a focused control into sight, and the command-list entries a control
// hands on.
class xfBaseViewport;
class xfFieldModel;

class xfFieldParentView {
public:
    virtual void FocusNextControl(xfBaseViewport& from) = 0;
    virtual void FocusPreviousControl(xfBaseViewport& from) = 0;
    virtual void EnsureVisible(xfBaseViewport& control) = 0;
    // Runs the pending command of the command list with this id (15000 to 15999).
    virtual void ExecuteMenuCommand(int id) = 0;
    // A push button of the field was clicked: non-zero when the window handled the click itself, so that
    // the button sends nothing to the format.
    virtual int OnButtonClick(xfFieldModel& /*field*/) { return 0; }

protected:
    ~xfFieldParentView() = default;
};
