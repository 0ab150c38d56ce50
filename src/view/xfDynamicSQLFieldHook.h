#pragma once
// The grid of a field that holds an SQL statement (component code 47) lives in the grid library, which the
// format views cannot see: the library hands them its creator (xfRegisterGridControls). The creator makes
// the field's query model, a nested view over it and the grid, and registers them with the view; it
// answers the grid, or nullptr when it made none. Without a creator the field keeps the plain text view.
class xfBaseViewport;
class xfFieldModel;
class xfFormatViewport;

using xfDynamicSQLCreator = xfBaseViewport* (*)(xfFieldModel& field, xfFormatViewport& view);
void xfSetDynamicSQLCreator(xfDynamicSQLCreator creator);
