#pragma once
// The viewport half of a button bound to a model (the drill-down button): the views' common protocol, with
// nothing of its own.
#include "xfBaseViewport.h"

class xfButtonViewport : public xfBaseViewport {
public:
    xfButtonViewport() : xfBaseViewport(0) {}
};
