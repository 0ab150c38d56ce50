#include "xfAccessibleViews.h"

#include "xfFieldModel.h"
#include "xfFormView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMainWindow>
#include <QMdiSubWindow>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// The canvas of a session: a form whose name is the window's title.
class xfAccessibleFormCanvas final : public QAccessibleWidget {
public:
    explicit xfAccessibleFormCanvas(QWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Form) {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return xfSessionTitleOf(*widget());
        }
        return QAccessibleWidget::text(t);
    }
};

// The inner main window of a session window: a window that is not top-level gets no title from Qt, so
// it takes the session window's.
class xfAccessibleSessionWindow final : public QAccessibleWidget {
public:
    explicit xfAccessibleSessionWindow(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return xfSessionTitleOf(*widget());
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* xfAccessibleViewFactory(const QString& className, QObject* object) {
    // Asked once per class of the object's chain: answer for its own class only.
    if (object == nullptr || !object->isWidgetType() ||
        className != QLatin1StringView(object->metaObject()->className())) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (dynamic_cast<xfFormCanvas*>(widget) != nullptr) {
        return new xfAccessibleFormCanvas(widget);
    }
    if (qobject_cast<QMainWindow*>(widget) != nullptr &&
        qobject_cast<QMdiSubWindow*>(widget->parentWidget()) != nullptr) {
        return new xfAccessibleSessionWindow(widget);
    }
    return nullptr;
}

const xfFieldModel* FieldOf(const xfBaseViewport& component) {
    const xfBaseModel* model = component.GetModel();
    return model != nullptr && model->GetKind() == xfModelKind::Field ? static_cast<const xfFieldModel*>(model)
                                                                      : nullptr;
}

bool IsLabelSeparator(QChar c) {
    return c.isSpace() || c == u'.' || c == u':';
}

} // namespace

QString xfLabelName(const QString& label) {
    qsizetype end = label.size();
    while (end > 0 && IsLabelSeparator(label[end - 1])) {
        --end;
    }
    qsizetype start = 0;
    while (start < end && label[start].isSpace()) {
        ++start;
    }
    return label.mid(start, end - start);
}

void xfNameInputFields(const xfComponentList& components) {
    // The labels by format, line and column, so that each input field finds its own with one search.
    struct Label {
        const xfBaseModel* format;
        int line;
        int column;
        QString text;
        bool hidden;
    };
    const auto key = [](const Label& l) { return std::tie(l.format, l.line, l.column); };
    std::vector<Label> labels;
    for (const auto& component : components) {
        const xfFieldModel* field = FieldOf(*component);
        const QWidget* widget = component->GetWidget();
        if (field == nullptr || widget == nullptr) {
            continue;
        }
        QString text = component->GetLabelText();
        if (!xfLabelName(text).isEmpty()) {
            // Hidden on purpose: a control made in a window already shown is hidden only until its view
            // shows it.
            const bool hidden = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
            labels.push_back({field->GetOwner(), field->GetPosY(), field->GetPosX(), std::move(text), hidden});
        }
    }
    std::sort(labels.begin(), labels.end(), [&](const Label& a, const Label& b) { return key(a) < key(b); });
    for (const auto& component : components) {
        const xfFieldModel* field = FieldOf(*component);
        const QWidget* widget = component->GetWidget();
        if (field == nullptr || widget == nullptr) {
            continue;
        }
        // The nearest label of the line that starts before the field. A label hidden beside a shown field
        // is not on the screen and names nothing; while the whole screen is hidden (loaded before it
        // shows, or coming back) its labels count as they will show.
        const bool inputHidden = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
        const Label probe{field->GetOwner(), field->GetPosY(), field->GetPosX(), {}, false};
        auto it = std::lower_bound(labels.begin(), labels.end(), probe,
                                   [&](const Label& a, const Label& b) { return key(a) < key(b); });
        QString name;
        while (it != labels.begin()) {
            --it;
            if (it->format != probe.format || it->line != probe.line) {
                break;
            }
            if (!it->hidden || inputHidden) {
                name = it->text;
                break;
            }
        }
        component->SetLabelName(name);
    }
}

QString xfSessionTitleOf(const QWidget& widget) {
    for (const QWidget* w = &widget; w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<const QMdiSubWindow*>(w) != nullptr || w->isWindow()) {
            return w->windowTitle();
        }
    }
    return {};
}

void xfInstallAccessibleViews() {
    QAccessible::installFactory(&xfAccessibleViewFactory);
}
