// The help entries of a form or a window format: the view's format, with the nested format under the
// point the menu opened at.
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfHelpPropertiesHook.h"

#include <QCursor>
#include <QWidget>

#include <optional>

namespace {

constexpr int kSubfileRecord = 2;

// Empty except while a context-menu command runs: OnContextMenu stores the point before the
// command and clears it afterwards.
std::optional<QPoint>& MenuPoint() {
    static std::optional<QPoint> point;
    return point;
}

} // namespace

// The point is copied, so the caller may pass the address of a local; null clears the stored
// point.
void xfSetFormatHelpPoint(const QPoint* screenPoint) {
    MenuPoint() = screenPoint != nullptr ? std::optional<QPoint>(*screenPoint) : std::nullopt;
}

// x and y count from the top left of the given view's window. The result is the innermost
// displayed format under the point, or null when no nested format is hit; the view's own format is
// never returned.
xfFormatModel* xfFormatFromPoint(xfFormatViewport& view, int x, int y) {
    QWidget* window = view.GetWindow();
    for (const auto& component : view.GetComponents()) {
        auto* nested = dynamic_cast<xfFormatViewport*>(component.get());
        if (nested == nullptr) {
            continue;
        }
        xfFormatModel* format = nested->GetFormat();
        if (format == nullptr || format->IsDisplayed() == 0 || format->GetRecordType() == kSubfileRecord) {
            continue;
        }
        QWidget* inner = nested->GetWindow();
        QPoint point(x, y);
        // A query grid's format lies in this view's window; the others have a window of their own.
        if (!format->GetName().starts_with(L"DSF_") && inner != nullptr && window != nullptr &&
            inner != window) {
            if (!inner->isVisible()) {
                continue;
            }
            // The point goes through screen coordinates into the inner window's own, which the
            // recursive call then expects.
            point = inner->mapFromGlobal(window->mapToGlobal(point));
            if (!inner->rect().contains(point)) {
                continue;
            }
        } else {
            // Here the point stays in the outer window's coordinates and the edges do not count:
            // with left 10 and right 50, x hits from 11 to 49.
            const xfPixelRect& r = format->GetPixelRect();
            if (x <= r.left || x >= r.right || y <= r.top || y >= r.bottom) {
                continue;
            }
        }
        // The first component hit wins, so component order decides between overlapping formats.
        xfFormatModel* deeper = xfFormatFromPoint(*nested, point.x(), point.y());
        return deeper != nullptr ? deeper : format;
    }
    return nullptr;
}

void xfShowFormatHelpProperties(xfFormatViewport& view) {
    QWidget* window = view.GetWindow();
    xfFormatModel* format = view.GetFormat();
    if (window == nullptr || format == nullptr) {
        return;
    }
    // Without a stored point, as when help is asked for outside the context menu, the mouse
    // position counts.
    const QPoint point = window->mapFromGlobal(MenuPoint().value_or(QCursor::pos()));
    xfHelpPropertiesRequest request;
    request.parent = window;
    request.model = format;
    request.formatUnderMouse = xfFormatFromPoint(view, point.x(), point.y());
    (void)xfOpenHelpProperties(request);
}
