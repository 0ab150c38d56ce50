#pragma once
// The tab container of a tab-control format (record kind 7) lives in the grid library, because its pages
// show query grids: the library hands the format views its creator (xfRegisterGridControls). The creator
// makes the container in the view's window, adds it to the view's components, builds its tabs, places it
// and selects its first tab; it answers the container, or nullptr when it made none. Without a creator a
// tab-control format shows its fields nested in place.
class xfBaseViewport;
class xfFormatModel;
class xfFormatViewport;

using xfTabControlCreator = xfBaseViewport* (*)(xfFormatModel& format, xfFormatViewport& view);
void xfSetTabControlCreator(xfTabControlCreator creator);
