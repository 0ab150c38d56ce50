/*
 * Draws a sunken one-pixel box whose visibility depends first on its record format: an inactive
 * format hides it at once, and only an active one passes the decision on to the field viewport.
 */
#include "xfStaticFrameControl.h"

#include "xfFormatModel.h"

xfStaticFrameControl::xfStaticFrameControl(QWidget* parent) : xfStaticControl(parent) {
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);
}

xfStaticFrameControl::~xfStaticFrameControl() = default;

bool xfStaticFrameControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    return CreateWindow(model, view, false);
}

int xfStaticFrameControl::UpdateState() {
    xfFormatModel* format = GetFieldFormat();
    if (format == nullptr || !format->IsFormatActive(format->GetName())) {
        setVisible(false);
        return 1;
    }
    return xfFieldViewport::UpdateState();
}
