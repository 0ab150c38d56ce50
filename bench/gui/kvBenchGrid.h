#pragma once
// What the grid benchmarks and their floor do alike, so that their times compare: the view's fixed size on
// the offscreen platform, a screen painted into an image of that size, and PageDown pressed from a row made
// current at the top of the view.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QSize>

namespace kvbench {

inline constexpr QSize kGridViewSize{1024, 768};

// The view at its fixed size, shown (on the offscreen platform nothing reaches a screen).
inline void ShowAtGridSize(QAbstractItemView& view) {
    view.resize(kGridViewSize);
    view.show();
}

// The image a screen is painted into, made once per benchmark.
inline QImage GridScreenImage() {
    return QImage(kGridViewSize, QImage::Format_ARGB32_Premultiplied);
}

// The screen as the view shows it now, the view and its headers painted into the image.
inline void PaintScreen(QAbstractItemView& view, QImage& image) {
    view.render(&image);
}

// The first screen of a model just bound: the view lays its rows and headers out, then paints.
inline void PaintFirstScreen(QAbstractItemView& view, QImage& image) {
    view.doItemsLayout();
    PaintScreen(view, image);
}

// The row made current in the given column and scrolled to the top of the view.
inline void MakeCurrentAtTop(QAbstractItemView& view, int row, int column) {
    const QModelIndex index = view.model()->index(row, column);
    view.setCurrentIndex(index);
    view.scrollTo(index, QAbstractItemView::PositionAtTop);
}

// PageDown as the keyboard sends it to the view.
inline void PressPageDown(QAbstractItemView& view) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
}

} // namespace kvbench
