/*
 * Ties the kinds of field control to the functions that build them. The registering function hands
 * out plain function pointers, so no control exists until one of them is called with a field model
 * and its view. A creator makes the object, asks it to create its window and passes ownership to
 * the caller through a base-class pointer. A new kind needs its header here and one more
 * registration line.
 */
#include "xfFieldControls.h"

#include "xfButtonControl.h"
#include "xfChartFieldCreator.h"
#include "xfComboBoxControl.h"
#include "xfCsEditCtrl.h"
#include "xfDateMaskControl.h"
#include "xfEditControl.h"
#include "xfEditMaskControl.h"
#include "xfExtendedComboEdit.h"
#include "xfFieldModel.h"
#include "xfGroupboxControl.h"
#include "xfFormatViewport.h"
#include "xfMultilineEditControl.h"
#include "xfStaticFrameControl.h"
#include "xfStaticCallControl.h"
#include "xfStaticHyperlink.h"
#include "xfStaticImageControl.h"
#include "xfStaticLobControl.h"
#include "xfStaticSWFGraphControl.h"
#include "xfStaticScroll.h"
#include "xfStaticTextControl.h"

namespace {

std::unique_ptr<xfBaseViewport> MakeEditControl(xfFieldModel& field, xfFormatViewport& view) {
    auto edit = std::make_unique<xfEditControl>();
    // A control whose window could not be made is still registered, so the view stays in step.
    (void)edit->Create(&field, &view);
    return edit;
}

// Works for a class that has a default constructor, a Create taking the field and the view, and
// xfBaseViewport as an accessible base. As with the edit control, the result of Create is ignored
// and the object is returned even when creation fails, so a non-null pointer does not prove that a
// window exists.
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
    xfSetControlCreator(xfControlKind::MultilineEdit, &MakeStaticControl<xfMultilineEditControl>);
    xfSetControlCreator(xfControlKind::Button, &MakeStaticControl<xfButtonControl>);
    xfSetControlCreator(xfControlKind::CheckBox, &MakeStaticControl<xfCheckBoxControl>);
    // Group boxes are set up through a pair of functions instead of the creator template, so they
    // have no kind in this list.
    xfSetGroupboxCreators(&xfNewGroupbox, &xfCreateGroupWindow);
    xfSetControlCreator(xfControlKind::EditMask, &MakeStaticControl<xfEditMaskControl>);
    xfSetControlCreator(xfControlKind::DateMask, &MakeStaticControl<xfDateMaskControl>);
    xfSetControlCreator(xfControlKind::CsEdit, &MakeStaticControl<xfCsEditCtrl>);
    xfSetControlCreator(xfControlKind::StaticImage, &MakeStaticControl<xfStaticImageControl>);
    xfSetControlCreator(xfControlKind::StaticBtnImage, &MakeStaticControl<xfStaticBtnImageControl>);
    xfSetControlCreator(xfControlKind::StaticHyperlink, &MakeStaticControl<xfStaticHyperlink>);
    xfSetControlCreator(xfControlKind::StaticScroll, &MakeStaticControl<xfStaticScroll>);
    xfSetControlCreator(xfControlKind::StaticCall, &MakeStaticControl<xfStaticCallControl>);
    xfSetControlCreator(xfControlKind::ExtendedComboEdit, &MakeStaticControl<xfExtendedComboEdit>);
    xfSetControlCreator(xfControlKind::StaticLob, &MakeStaticControl<xfStaticLobControl>);
    // The chart control uses the same template but has its own setter, so it is not reached
    // through a control kind registered here.
    xfSetChartFieldCreator(&MakeStaticControl<xfStaticSWFGraphControl>);
}
