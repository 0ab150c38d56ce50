#include "xfAccessibleControls.h"

#include "xfButton.h"
#include "xfButtonControl.h"
#include "xfComboBoxControl.h"
#include "xfFieldModel.h"
#include "xfGroupboxControl.h"
#include "xfStaticHyperlink.h"
#include "xfStaticTextControl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>

namespace {

// An output field or a constant: its text on screen is its name and its value.
class xfAccessibleStaticText final : public QAccessibleWidget {
public:
    explicit xfAccessibleStaticText(xfStaticTextControl* control)
        : QAccessibleWidget(control, QAccessible::StaticText) {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name || t == QAccessible::Value) {
            return static_cast<const xfStaticTextControl*>(widget())->GetLabelText();
        }
        return QAccessibleWidget::text(t);
    }
};

// A link field: a link, named by the address or command it shows.
class xfAccessibleHyperlink final : public QAccessibleWidget {
public:
    explicit xfAccessibleHyperlink(xfStaticHyperlink* link) : QAccessibleWidget(link, QAccessible::Link) {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name || t == QAccessible::Value) {
            xfFieldModel* field = static_cast<xfStaticHyperlink*>(widget())->GetField();
            return field != nullptr ? QString::fromStdWString(field->GetShownText()).trimmed() : QString();
        }
        return QAccessibleWidget::text(t);
    }
};

// A group box: its caption, as the frame draws it.
class xfAccessibleGroupbox final : public QAccessibleWidget {
public:
    explicit xfAccessibleGroupbox(xfGroupboxControl* group) : QAccessibleWidget(group, QAccessible::Grouping) {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            xfFieldModel* field = static_cast<xfGroupboxControl*>(widget())->GetField();
            return field != nullptr ? QString::fromStdWString(field->GetShownText()).trimmed() : QString();
        }
        return QAccessibleWidget::text(t);
    }
};

// A push button the client draws, or a radio button of a radio group: named by the caption it shows,
// pressed as a click. The click comes once the screen reader's call has returned, as Qt's own buttons do
// it: a click that opens a modal box would otherwise hold the call until the box closes. (A radio group's
// buttons leave the exclusion to their button group, and Qt would read them as check boxes.)
class xfAccessibleButton final : public QAccessibleWidget {
public:
    xfAccessibleButton(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            if (!widget()->accessibleName().isEmpty()) {
                return widget()->accessibleName();
            }
            if (const auto* drawn = dynamic_cast<const xfButton*>(button())) {
                return xfAccessibleCaption(drawn->GetCaption());
            }
            return xfAccessibleCaption(button()->text());
        case QAccessible::Description:
            if (const auto* drawn = dynamic_cast<const xfButton*>(button());
                drawn != nullptr && widget()->accessibleDescription().isEmpty()) {
                return drawn->GetToolTipText();
            }
            return QAccessibleWidget::text(t);
        default:
            return QAccessibleWidget::text(t);
        }
    }

    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (button()->isCheckable()) {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
        state.pressed = button()->isDown();
        return state;
    }

    [[nodiscard]] QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        if (button()->isEnabled() && button()->isVisible()) {
            QMetaObject::invokeMethod(button(), &QAbstractButton::click, Qt::QueuedConnection);
        }
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString& /*actionName*/) const override { return {}; }

private:
    [[nodiscard]] QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// A combo box field: named by its label, its value the choice shown. Qt's own combo box reads the choice as
// its name on this platform, which would leave the field's label unread.
class xfAccessibleComboBox final : public QAccessibleWidget {
public:
    explicit xfAccessibleComboBox(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return combo()->isEditable() && combo()->lineEdit() != nullptr ? combo()->lineEdit()->text()
                                                                             : combo()->currentText();
        }
        return QAccessibleWidget::text(t);
    }

    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.editable = combo()->isEditable();
        return state;
    }

    [[nodiscard]] QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (actionName != showMenuAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        if (combo()->isEnabled() && combo()->isVisible()) {
            QMetaObject::invokeMethod(combo(), &QComboBox::showPopup, Qt::QueuedConnection);
        }
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString& /*actionName*/) const override { return {}; }

private:
    [[nodiscard]] QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* xfAccessibleControlFactory(const QString& className, QObject* object) {
    // Asked once per class of the object's chain: answer for its own class only.
    if (object == nullptr || !object->isWidgetType() ||
        className != QLatin1StringView(object->metaObject()->className())) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (auto* label = dynamic_cast<xfStaticTextControl*>(widget)) {
        return new xfAccessibleStaticText(label);
    }
    if (auto* link = dynamic_cast<xfStaticHyperlink*>(widget)) {
        return new xfAccessibleHyperlink(link);
    }
    if (auto* group = dynamic_cast<xfGroupboxControl*>(widget)) {
        return new xfAccessibleGroupbox(group);
    }
    if (auto* combo = dynamic_cast<xfComboBoxControl*>(widget)) {
        return new xfAccessibleComboBox(combo);
    }
    if (dynamic_cast<xfButton*>(widget) != nullptr || dynamic_cast<xfButtonControl*>(widget) != nullptr) {
        return new xfAccessibleButton(static_cast<QAbstractButton*>(widget), QAccessible::PushButton);
    }
    if (auto* radio = dynamic_cast<xfRadioButtonControl*>(widget)) {
        return new xfAccessibleButton(radio, QAccessible::RadioButton);
    }
    return nullptr;
}

} // namespace

QString xfAccessibleCaption(const QString& caption) {
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // "&&" is an ampersand; a single one only marks the next character.
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                shown += u'&';
                ++i;
            }
            continue;
        }
        shown += caption[i];
    }
    return shown;
}

void xfInstallAccessibleControls() {
    QAccessible::installFactory(&xfAccessibleControlFactory);
}
