// What a screen reader reads of the demo's screens through Qt's accessibility: each control's role, name
// and value as the screen shows them (an input field named by the label before it on its line, a label
// and an output field by their text, buttons, boxes and groups by their captions), and the press action
// of a button the client draws, which clicks it once the screen reader's call is over.
#include "../model/kvFormatTree.h"
#include "kvRegisteredControls.h"
#include "xfAccessibleControls.h"
#include "xfAccessibleViews.h"
#include "xfBarButton.h"
#include "xfButtonControl.h"
#include "xfFieldModel.h"
#include "xfGroupboxControl.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One record format of the demo's display file shown in a view, its fields loaded.
struct DemoScreen {
    explicit DemoScreen(const wchar_t* format, const std::function<void(xfFormatModel&)>& prepare = {},
                        bool windowShown = false) {
        xfInstallAccessibleControls();
        xfInstallAccessibleViews();
        kvtest::DisplayFileFixture fixture("../tools/testhost/scenarios/default/CUSTDSPF.xml");
        master.SetJobLink(&job);
        kvtest::ReadDisplayFile(fixture.Root(), master);
        job.master = &master;
        shown = master.FindContainedModel(format);
        shown->SetDisplayed(1);
        if (prepare) {
            prepare(*shown);
        }
        window.resize(800, 700);
        if (windowShown) {
            window.show();
        }
        view.SetWindow(&window);
        view.SetModel(shown);
        view.CreateComponents();
        view.DoDataExchange(0);
    }
    ~DemoScreen() { view.DestroyComponents(); }
    DemoScreen(const DemoScreen&) = delete;
    DemoScreen& operator=(const DemoScreen&) = delete;

    // The widget of the named field of the format; nullptr when it has none.
    QWidget* Widget(const wchar_t* name) const {
        const xfFieldModel* field = shown->FindField(name, false);
        for (const auto& component : view.GetComponents()) {
            if (field != nullptr && component->GetModel() == field) {
                return component->GetWidget();
            }
        }
        return nullptr;
    }
    xfGroupboxControl* Group(const wchar_t* name) const { return dynamic_cast<xfGroupboxControl*>(Widget(name)); }

    kvtest::RegisteredControls registered;
    kvtest::FakeFormatJob job;
    xfFormatModel master;
    xfFormatModel* shown = nullptr;
    QWidget window;
    kvtest::FixedCellViewport view;
};

struct Expected {
    QAccessible::Role role;
    const char* name;
    const char* value; // nullptr: not checked
};

void ExpectReads(QObject* object, const Expected& expected) {
    ASSERT_NE(object, nullptr);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(object);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), expected.role);
    EXPECT_EQ(read->text(QAccessible::Name).toStdString(), expected.name);
    if (expected.value != nullptr) {
        EXPECT_EQ(read->text(QAccessible::Value).toStdString(), expected.value);
    }
}

TEST(AccessibleControls, EveryFieldOfTheDemoScreensReadsAsTheScreenShowsIt) {
    const struct Case {
        const wchar_t* format;
        const wchar_t* field;
        Expected expected;
    } cases[] = {
        // Input fields: the label before them on their line, dot leaders and colon left out.
        {L"KVENTRY", L"CUSTNO", {QAccessible::EditableText, "Codice cliente", "     0"}},
        {L"KVENTRY", L"CUSTNAME", {QAccessible::EditableText, "Ragione sociale", "Rossi & Figli"}},
        {L"KVENTRY", L"PROV", {QAccessible::ComboBox, "Provincia", nullptr}},
        {L"KVORDER", L"DELDT", {QAccessible::EditableText, "Data consegna", nullptr}},
        {L"KVORDER", L"AMOUNT", {QAccessible::EditableText, "Importo", nullptr}},
        {L"KVORDER", L"NOTES", {QAccessible::EditableText, "Note", "prima riga"}},
        // The nearest label to the left, not the first of the line.
        {L"KVORDER", L"SHIPDT", {QAccessible::EditableText, "Data spedizione", nullptr}},
        {L"KVPREFS", L"TERMS", {QAccessible::EditableText, "Pagamento", nullptr}},
        // Constants and output fields: their text on screen, an ampersand as it stands.
        {L"KVENTRY", L"TITLE", {QAccessible::StaticText, "Anagrafica clienti - Selezione",
                                "Anagrafica clienti - Selezione"}},
        {L"KVENTRY", L"LBLCUSTNO", {QAccessible::StaticText, "Codice cliente . . . :", "Codice cliente . . . :"}},
        {L"KVENTRY", L"DOCLINK", {QAccessible::StaticText, "Listino A&B", "Listino A&B"}},
        // Boxes and buttons: their captions, mnemonics left out.
        {L"KVOPTS", L"RIQUADRO", {QAccessible::Grouping, "Opzioni di stampa", nullptr}},
        {L"KVOPTS", L"COPIA", {QAccessible::CheckBox, "Invia copia", nullptr}},
        {L"KVOPTS", L"STAMPA", {QAccessible::PushButton, "Stampa", nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.field).toStdString());
        DemoScreen screen(c.format, [](xfFormatModel& format) {
            const std::pair<const wchar_t*, const wchar_t*> values[] = {
                {L"CUSTNAME", L"Rossi & Figli"}, {L"NOTES", L"prima riga"}, {L"DOCLINK", L"Listino A&B"}};
            for (const auto& [name, value] : values) {
                if (xfFieldModel* field = format.FindField(name, false)) {
                    field->SetValue(value, false);
                }
            }
        });
        ExpectReads(screen.Widget(c.field), c.expected);
    }
}

TEST(AccessibleControls, AnInputFieldWithoutALabelBeforeItIsNamedByTheField) {
    // The agent code's label moved to the right of its field: nothing stands before the field now.
    DemoScreen screen(L"KVORDER", [](xfFormatModel& format) { format.FindField(L"LBLCODE", false)->SetPosX(40); });
    ExpectReads(screen.Widget(L"CODE"), {QAccessible::EditableText, "CODE", ""});
    ExpectReads(screen.Widget(L"PRIO"), {QAccessible::EditableText, "Priorità (N/U)", ""});
}

TEST(AccessibleControls, AScreenComingBackInAShownWindowNamesItsFieldsByTheirLabelsAgain) {
    // On a return to a screen its controls are made in a window already on screen, hidden until the view
    // shows them after loading their data.
    DemoScreen screen(L"KVENTRY", {}, true);
    ExpectReads(screen.Widget(L"CUSTNO"), {QAccessible::EditableText, "Codice cliente", nullptr});
    ExpectReads(screen.Widget(L"PROV"), {QAccessible::ComboBox, "Provincia", nullptr});

    // Another screen came in front: the controls were hidden, and the data comes before they show again.
    for (const auto& component : screen.view.GetComponents()) {
        if (QWidget* widget = component->GetWidget()) {
            widget->hide();
        }
    }
    screen.view.DoDataExchange(0);
    ExpectReads(screen.Widget(L"CUSTNO"), {QAccessible::EditableText, "Codice cliente", nullptr});

    // A label hidden beside a field on screen is not read: the field goes by its own name.
    for (const auto& component : screen.view.GetComponents()) {
        if (QWidget* widget = component->GetWidget()) {
            widget->show();
        }
    }
    screen.Widget(L"LBLCUSTNO")->hide();
    screen.view.DoDataExchange(0);
    ExpectReads(screen.Widget(L"CUSTNO"), {QAccessible::EditableText, "CUSTNO", nullptr});
}

TEST(AccessibleControls, TheButtonsOfChoiceGroupsReadTheirChoicesAndState) {
    DemoScreen screen(L"KVOPTS", [](xfFormatModel& format) { format.FindField(L"FORMATO", false)->SetValue(L"2", false); });
    xfGroupboxControl* radios = screen.Group(L"FORMATO");
    ASSERT_NE(radios, nullptr);
    ASSERT_EQ(radios->GetRadioButtons().size(), 2u);
    ExpectReads(radios->GetRadioButtons()[0].get(), {QAccessible::RadioButton, "Verticale", nullptr});
    ExpectReads(radios->GetRadioButtons()[1].get(), {QAccessible::RadioButton, "Orizzontale", nullptr});
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(radios->GetRadioButtons()[0].get())->state().checked);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(radios->GetRadioButtons()[1].get())->state().checked);
    xfGroupboxControl* checks = screen.Group(L"INVIO");
    ASSERT_NE(checks, nullptr);
    ASSERT_EQ(checks->GetCheckButtons().size(), 3u);
    ExpectReads(checks->GetCheckButtons()[2].get(), {QAccessible::CheckBox, "Posta", nullptr});
    xfGroupboxControl* pushes = screen.Group(L"SCELTA");
    ASSERT_NE(pushes, nullptr);
    ASSERT_EQ(pushes->GetPushButtons().size(), 2u);
    ExpectReads(pushes->GetPushButtons()[0].get(), {QAccessible::PushButton, "Conferma", nullptr});
    ExpectReads(pushes->GetPushButtons()[1].get(), {QAccessible::PushButton, "Annulla", nullptr});
}

TEST(AccessibleControls, APaintedButtonIsNamedByItsCaptionAndPressedAsAClick) {
    xfInstallAccessibleControls();
    QWidget window;
    auto* bar = new xfBarButton(&window);
    bar->setText(QStringLiteral("ignored"));
    bar->SetCaption(QStringLiteral("&Opzioni && stampa"));
    bar->SetToolTipText(QStringLiteral("F2"));
    auto* field = new xfButtonControl(&window);
    field->setText(QStringLiteral("&Stampa"));
    window.show();
    const struct {
        QAbstractButton* button;
        const char* name;
    } cases[] = {{bar, "Opzioni & stampa"}, {field, "Stampa"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(c.button);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::PushButton);
        EXPECT_EQ(read->text(QAccessible::Name).toStdString(), c.name);
        QAccessibleActionInterface* actions = read->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

        QSignalSpy clicked(c.button, &QAbstractButton::clicked);
        actions->doAction(QAccessibleActionInterface::pressAction());
        // The click waits for the screen reader's call to return, then comes once.
        EXPECT_EQ(clicked.count(), 0);
        QCoreApplication::sendPostedEvents(c.button, QEvent::MetaCall);
        EXPECT_EQ(clicked.count(), 1);
        // A disabled button is not pressed.
        c.button->setEnabled(false);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::sendPostedEvents(c.button, QEvent::MetaCall);
        EXPECT_EQ(clicked.count(), 1);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Description).toStdString(), "F2");
}

TEST(AccessibleControls, ACaptionIsReadWithoutItsMnemonicMarks) {
    const struct {
        const char* caption;
        const char* read;
    } cases[] = {{"&Fine", "Fine"}, {"Salva && esci", "Salva & esci"}, {"A&&&B", "A&B"}, {"Fine&", "Fine"}, {"", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(xfAccessibleCaption(QString::fromUtf8(c.caption)).toStdString(), c.read) << c.caption;
    }
}

} // namespace
