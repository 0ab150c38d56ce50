#include "xfGridControls.h"

#include "xfFormatViewport.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"

namespace {

std::unique_ptr<xfBaseViewport> MakeSubfileGrid(xfFormatModel& subfile, xfFormatViewport& view) {
    auto* model = dynamic_cast<xfSubfileModelEx*>(&subfile);
    if (model == nullptr) {
        return nullptr;
    }
    auto grid = std::make_unique<xfSubfileControlEx>();
    if (grid->CreateGridWindow(model, &view) == 0) {
        return nullptr;
    }
    return grid;
}

} // namespace

void xfRegisterGridControls() {
    xfSetSubfileCreator(&MakeSubfileGrid);
}
