#include "xfFieldControls.h"

#include "xfEditControl.h"
#include "xfFieldModel.h"
#include "xfFormatViewport.h"

namespace {

std::unique_ptr<xfBaseViewport> MakeEditControl(xfFieldModel& field, xfFormatViewport& view) {
    auto edit = std::make_unique<xfEditControl>();
    // A control whose window could not be made is still registered, so the view stays in step.
    (void)edit->Create(&field, &view);
    return edit;
}

} // namespace

void xfRegisterFieldControls() {
    xfSetControlCreator(xfControlKind::Edit, &MakeEditControl);
}
