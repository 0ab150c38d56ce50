#pragma once
// The content of a session window's drill-down (navigation) bar. Its buttons live in a library above the
// views, which hands in the creator (the application's start-up); without one the bar stays empty. The
// form view gives the content its model, the view's root format, whenever it sizes the frame.
class QWidget;
class xfBaseModel;
class xfBaseViewport;
class xfChildFrame;

// Makes the content as a child of the bar; its window is the viewport's GetWidget().
using xfNavigationBarCreator = xfBaseViewport* (*)(QWidget* parent);
void xfSetNavigationBarCreator(xfNavigationBarCreator creator);

// The frame's bar content (nullptr without a creator).
[[nodiscard]] xfBaseViewport* xfGetNavigationContent(const xfChildFrame& frame);
// Gives the content the model and the view it sits in; nothing changes when the model is the one it has.
void xfSetNavigationModel(const xfChildFrame& frame, xfBaseModel* model, xfBaseViewport* view);
