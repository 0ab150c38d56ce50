#pragma once
// The controller of a field control: an event filter on the control's widget that turns the commands of
// the field's menus into field-protocol calls, hands the widget's keys and mouse to the field's routing,
// passes the pointer leaving the widget to the field and fires the field model's due timer events.
#include "xfController.h"

class xfFieldViewport;

class xfFieldController final : public xfController {
public:
    explicit xfFieldController(xfFieldViewport& field);

    // A menu command at the point (x, y): true when handled. Only plain commands (code 0) are handled;
    // an update request for the command's state (any other code) is left to the default.
    bool OnCmdMsg(int id, int code, int x = 0, int y = 0);

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    // Offers the first due event of kind 1 of the field model to the field and answers false, so that the
    // control's own timer handling still runs.
    bool OnTimer(int timerId) override;

private:
    xfFieldViewport& m_field;
};
