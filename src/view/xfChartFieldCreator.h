#pragma once
// The chart field (component code 50) lives in the control library like the other field controls: its
// library hands in the creator (xfRegisterFieldControls). Without one the field keeps the plain text view.
#include "xfFormatViewport.h"

void xfSetChartFieldCreator(xfControlCreator creator);
