#include "xfFieldControls.h"

#include "xfComboBoxControl.h"
#include "xfEditControl.h"
#include "xfFieldModel.h"
#include "xfFormatViewport.h"
#include "xfStaticFrameControl.h"
#include "xfStaticHyperlink.h"
#include "xfStaticImageControl.h"
#include "xfStaticScroll.h"
#include "xfStaticTextControl.h"

namespace {

std::unique_ptr<xfBaseViewport> MakeEditControl(xfFieldModel& field, xfFormatViewport& view) {
    auto edit = std::make_unique<xfEditControl>();
    // A control whose window could not be made is still registered, so the view stays in step.
    (void)edit->Create(&field, &view);
    return edit;
}

template <class Control>
std::unique_ptr<xfBaseViewport> MakeStaticControl(xfFieldModel& field, xfFormatViewport& view) {
    auto control = std::make_unique<Control>();
    (void)control->Create(&field, &view);
    return control;
}

} // namespace

void xfRegisterFieldControls() {
    xfSetControlCreator(xfControlKind::Edit, &MakeEditControl);
    xfSetControlCreator(xfControlKind::StaticText, &MakeStaticControl<xfStaticTextControl>);
    xfSetControlCreator(xfControlKind::StaticFrame, &MakeStaticControl<xfStaticFrameControl>);
    xfSetControlCreator(xfControlKind::ComboBox, &MakeStaticControl<xfComboBoxControl>);
    xfSetControlCreator(xfControlKind::StaticImage, &MakeStaticControl<xfStaticImageControl>);
    xfSetControlCreator(xfControlKind::StaticBtnImage, &MakeStaticControl<xfStaticBtnImageControl>);
    xfSetControlCreator(xfControlKind::StaticHyperlink, &MakeStaticControl<xfStaticHyperlink>);
    xfSetControlCreator(xfControlKind::StaticScroll, &MakeStaticControl<xfStaticScroll>);
}
