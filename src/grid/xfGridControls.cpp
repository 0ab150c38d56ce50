/*
 * Supplies the form views with the functions that build grid-side controls: the subfile grid, tab
 * controls, their requery and dynamic SQL fields. Registration only stores the function pointers;
 * MakeSubfileGrid does its work when a view asks for a subfile, and answers null for a format that
 * is not an xfSubfileModelEx.
 */
#include "xfGridControls.h"

#include "xf3DTabControl.h"
#include "xfDynamicSQLControl.h"
#include "xfDynamicSQLFieldHook.h"
#include "xfFormatViewport.h"
#include "xfFormatViewportServices.h"
#include "xfSplitterControl.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"
#include "xfTabControlHook.h"

namespace {

std::unique_ptr<xfBaseViewport> MakeSubfileGrid(xfFormatModel& subfile, xfFormatViewport& view) {
    auto* model = dynamic_cast<xfSubfileModelEx*>(&subfile);
    if (model == nullptr) {
        return nullptr;
    }
    if (view.GetWindow() == nullptr) {
        return nullptr;
    }
    // The grid sits in the lower pane of a splitter whose upper pane holds its filters.
    auto splitter = std::make_unique<xfSplitterControl>(*model, view);
    splitter->SetSubfileContainer(1);
    // On failure the unique_ptr destroys the splitter, so the caller gets a created, shown one or
    // null.
    if (splitter->CreateStatic() == 0) {
        return nullptr;
    }
    splitter->show();
    return splitter;
}

} // namespace

void xfRegisterGridControls() {
    xfSetSubfileCreator(&MakeSubfileGrid);
    xfSetTabControlCreator(&xfMakeTabControl);
    xfSetTabRequery(&xfRequeryTabContainer);
    xfSetDynamicSQLCreator(&xfMakeDynamicSQLField);
}
