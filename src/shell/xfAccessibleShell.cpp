/*
 * Presents the status bar to assistive technology as a tree: the bar's interface answers with one
 * text child for each pane, followed by the children Qt finds for the widget itself. Panes are not
 * widgets, so their interfaces are made on demand, registered with Qt and remembered by id in the
 * bar's interface, which deletes them when it goes. The factory connects this to Qt, which calls
 * it when a status bar is first queried. Texts, places and states are read from the bar at each
 * call, so nothing has to be refreshed here.
 */
#include "xfAccessibleShell.h"

#include "xfAccessibleControls.h"
#include "xfAccessibleViews.h"
#include "xfStatusBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace {

// One pane of the status bar: a label with the pane's text, where the pane lies.
class xfAccessibleStatusPane final : public QAccessibleInterface {
public:
    xfAccessibleStatusPane(xfStatusBar* bar, int index) : m_bar(bar), m_index(index) {}

    // The guarded pointer turns null when the bar is destroyed, and the index check covers a bar
    // that now has fewer panes than when this interface was made.
    [[nodiscard]] bool isValid() const override { return m_bar != nullptr && m_index < m_bar->GetPaneCount(); }
    // A pane has no QObject of its own; it is reached through its parent's child list.
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override {
        return m_bar != nullptr ? m_bar->window()->windowHandle() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* parent() const override {
        return m_bar != nullptr ? QAccessible::queryAccessibleInterface(m_bar) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value)) {
            return {};
        }
        return m_bar->GetShownText(m_index);
    }
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
    [[nodiscard]] QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // The bar gives the pane in its own coordinates, while accessibility expects screen
        // coordinates; only the corner needs mapping, the size stays.
        const QRect pane = m_bar->GetItemRect(m_index);
        return QRect(m_bar->mapToGlobal(pane.topLeft()), pane.size());
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::StaticText; }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid() || !m_bar->isVisible()) {
            state.invisible = true;
        } else if ((m_bar->GetPaneStyle(m_index) & kPaneStyleDisabled) != 0) {
            state.disabled = true;
        }
        return state;
    }

private:
    QPointer<xfStatusBar> m_bar;
    int m_index;
};

// The status bar: its panes first, then its own child widgets (the size grip).
class xfAccessibleStatusBar final : public QAccessibleWidget {
public:
    explicit xfAccessibleStatusBar(xfStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
    // The panes were registered with Qt's cache, which owns them, so they are removed by id and
    // not with delete. An id of 0 marks a pane that was never asked for.
    ~xfAccessibleStatusBar() override {
        for (const QAccessible::Id id : m_panes) {
            if (id != 0) {
                QAccessible::deleteAccessibleInterface(id);
            }
        }
    }
    xfAccessibleStatusBar(const xfAccessibleStatusBar&) = delete;
    xfAccessibleStatusBar& operator=(const xfAccessibleStatusBar&) = delete;

    [[nodiscard]] int childCount() const override { return Panes() + QAccessibleWidget::childCount(); }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        // Without this test a negative index would count as a pane and become a huge vector size
        // in Pane.
        if (index < 0) {
            return nullptr;
        }
        // With 5 panes and one child widget, indexes 0 to 4 are panes and index 5 becomes the
        // widget's child 0. indexOfChild adds the same offset back.
        return index < Panes() ? Pane(index) : QAccessibleWidget::child(index - Panes());
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        // Only panes already made can match, and ids left over from a larger pane count are passed
        // over.
        for (std::size_t i = 0; i < m_panes.size() && static_cast<int>(i) < Panes(); ++i) {
            if (m_panes[i] != 0 && QAccessible::accessibleInterface(m_panes[i]) == child) {
                return static_cast<int>(i);
            }
        }
        const int index = QAccessibleWidget::indexOfChild(child);
        return index < 0 ? -1 : index + Panes();
    }
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
        const int pane = Bar()->HitTestPane(Bar()->mapFromGlobal(QPoint(x, y)));
        return pane >= 0 ? Pane(pane) : QAccessibleWidget::childAt(x, y);
    }

private:
    [[nodiscard]] xfStatusBar* Bar() const { return static_cast<xfStatusBar*>(widget()); }
    [[nodiscard]] int Panes() const { return Bar()->GetPaneCount(); }
    // The pane's interface, made the first time it is asked for and kept while the bar lives.
    [[nodiscard]] QAccessibleInterface* Pane(int index) const {
        const auto i = static_cast<std::size_t>(index);
        if (i >= m_panes.size()) {
            // Grows just far enough for this index; the slots in between hold 0 until their panes
            // are asked for.
            m_panes.resize(i + 1, 0);
        }
        if (m_panes[i] == 0) {
            m_panes[i] = QAccessible::registerAccessibleInterface(new xfAccessibleStatusPane(Bar(), index));
        }
        return QAccessible::accessibleInterface(m_panes[i]);
    }

    // Indexed by pane, 0 where none is made yet; mutable because the const queries fill it.
    mutable std::vector<QAccessible::Id> m_panes;
};

QAccessibleInterface* xfAccessibleShellFactory(const QString& className, QObject* object) {
    // Qt asks with the class name of the object and then of its base classes, so a derived status
    // bar gets here too. Null lets Qt go on to other factories.
    if (className == QLatin1StringView(xfStatusBar::staticMetaObject.className())) {
        if (auto* bar = qobject_cast<xfStatusBar*>(object)) {
            return new xfAccessibleStatusBar(bar);
        }
    }
    return nullptr;
}

} // namespace

void xfInstallAccessibility() {
    xfInstallAccessibleControls();
    xfInstallAccessibleViews();
    QAccessible::installFactory(&xfAccessibleShellFactory);
}
