// The demo's options screen against the simulated gateway: F2 on the entry screen shows KVOPTS, whose
// push button "Stampa" has no F5 on its screen, so its click sets indicator 05 and presses Enter, and its
// check box sends its field's value for the box's state; "Conferma" of its push group sends Enter with the
// choice, the radio and check groups' values and control fields, "Annulla" (CF12) sends F12.
#include "../view/kvControllerDoubles.h"
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "xfButtonControl.h"
#include "xfFormView.h"
#include "xfDrawingAndFormatting.h"
#include "xfFieldModel.h"
#include "xfGroupboxControl.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>
#include "kvScreenshot.h"

namespace {

class OptionsScreen : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        // GoogleTest builds a new fixture and runs SetUp for each TEST_F, so neither test depends
        // on a session that the other one left behind.
        GatewaySessionTest::SetUp();
        StartGateway("");
    }
    // The options screen, reached by F2 from the entry screen; nullptr when it did not show.
    xfFormView* OpenOptions() { return OpenFromEntryScreen(Qt::Key_F2); }
};

TEST_F(OptionsScreen, StampaSendsEnterWithIndicator05AndTheCheckBoxsValue) {
    xfFormView* view = OpenOptions();
    ASSERT_NE(view, nullptr);
    // back() on an empty vector is undefined, so this has to stop the test before the next line
    // reads the last request.
    ASSERT_FALSE(Requests("PROCEED").empty());
    // The last request so far is the one that opened this screen, so it carries F2's code, 32. In
    // the same hexadecimal coding Enter is F1 and F12 is 3C, so the "F1" expected further down
    // means Enter, not the function key.
    EXPECT_EQ(kvtest::RequestHead(Requests("PROCEED").back(), "DSPAID"), "32");
    // The cast yields nullptr both when the field has no widget and when the widget is of another
    // class, so the ASSERT_NE checks below cover presence and type at once.
    auto* print = dynamic_cast<xfButtonControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"STAMPA"));
    auto* copy = dynamic_cast<xfCheckBoxControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"COPIA"));
    ASSERT_NE(print, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(print->text(), QStringLiteral("Stampa"));
    EXPECT_EQ(copy->text(), QStringLiteral("Invia copia"));
    EXPECT_FALSE(copy->isChecked()) << "the host sent N";
    view->window()->grab().save(kvtest::ScreenshotPath("buttons.png"));

    // The click lands 8 pixels in from the right edge, so the box has to toggle from there and not
    // just from its middle.
    QTest::mouseClick(copy, Qt::LeftButton, {}, QPoint(copy->width() - 8, copy->height() / 2));
    EXPECT_TRUE(copy->isChecked());
    // Counted after the check box click, so that the one new request expected below belongs to the
    // push button alone.
    const std::size_t before = Requests("PROCEED").size();
    QTest::mouseClick(print, Qt::LeftButton);
    QApplication::processEvents();
    const std::vector<kvtest::Json> sent = Requests("PROCEED");
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "MSTFMTN"), "KVOPTS");
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "DSPAID"), "F1");
    // The string has one character per indicator, starting with 01: four zeros, then the 1 in
    // fifth place for indicator 05, then nineteen zeros, 24 in all.
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "KVIND24"), "000010000000000000000000");
    // The host sent N and the click checked the box, so the field goes back as Y.
    EXPECT_NE(sent.back()["body"].text.find("<COPIA O=\"COPIA\">Y</COPIA>"), std::string::npos)
        << sent.back()["body"].text;
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(OptionsScreen, TheChoiceGroupsSendTheirValuesWithConfermaAndAnnullaIsF12) {
    struct Case {
        std::size_t button;
        const char* aid;
    };
    // Both rounds run in one gateway session, and each opens the screen again, because sending the
    // first one ends its use.
    for (const Case& c : {Case{0, "F1"}, Case{1, "3C"}}) {
        SCOPED_TRACE(c.aid);
        xfFormView* view = OpenOptions();
        ASSERT_NE(view, nullptr);
        auto* choice = dynamic_cast<xfGroupboxControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"SCELTA"));
        auto* format = dynamic_cast<xfGroupboxControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"FORMATO"));
        auto* sending = dynamic_cast<xfGroupboxControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"INVIO"));
        ASSERT_NE(choice, nullptr);
        ASSERT_NE(format, nullptr);
        ASSERT_NE(sending, nullptr);
        // The size is asserted, not just expected, because the lines below index both buttons, and
        // c.button picks one of them.
        ASSERT_EQ(choice->GetPushButtons().size(), 2u);
        EXPECT_EQ(choice->GetPushButtons()[0]->text(), QStringLiteral("Conferma"));
        EXPECT_EQ(choice->GetPushButtons()[1]->text(), QStringLiteral("Annulla"));
        EXPECT_TRUE(choice->GetPushButtons()[0]->isVisible());
        ASSERT_EQ(format->GetRadioButtons().size(), 2u);
        // The value counts from 1 while the vector counts from 0: value 1 is button 0, and
        // clicking button 1 below makes FORMATO 2.
        EXPECT_TRUE(format->GetRadioButtons()[0]->isChecked()) << "the host sent 1";
        ASSERT_EQ(sending->GetCheckButtons().size(), 3u);
        EXPECT_FALSE(sending->GetCheckButtons()[2]->isEnabled()) << "its control field holds 2";
        // The looks are checked in the first round only, and before the clicks below change what
        // is selected.
        if (c.button == 0) {
            view->window()->grab().save(kvtest::ScreenshotPath("optionsScreen.png"));
            // A generated button wears its group field's colours.
            xfButtonControl* confirm = choice->GetPushButtons()[0].get();
            // The sample is taken 4 pixels in from the left edge at half height, which assumes
            // that neither border nor caption covers that spot.
            const QColor face = confirm->grab().toImage().pixelColor(4, confirm->height() / 2);
            EXPECT_EQ(face.rgb(),
                      xfToQColor(static_cast<xfColorRef>(choice->GetField()->GetBackgroundColour(*xfGetEnvironment())))
                          .rgb());
            // So do the radio and check buttons, text and face.
            const auto colourOf = [](xfFieldModel* group, bool text) {
                const za400EnvironmentControl& env = *xfGetEnvironment();
                return xfToQColor(static_cast<xfColorRef>(text ? group->GetTextColour(env)
                                                               : group->GetBackgroundColour(env)))
                    .rgb();
            };
            // The two button classes are cast to their common Qt base because the braced list
            // needs a single element type.
            for (QAbstractButton* button : {static_cast<QAbstractButton*>(format->GetRadioButtons()[0].get()),
                                            static_cast<QAbstractButton*>(sending->GetCheckButtons()[0].get())}) {
                xfFieldModel* group = button == format->GetRadioButtons()[0].get() ? format->GetField()
                                                                                   : sending->GetField();
                const QImage face = button->grab().toImage();
                // The sample comes from the top right corner, away from the indicator and the text
                // that start at the left.
                EXPECT_EQ(face.pixelColor(face.width() - 2, 1).rgb(), colourOf(group, false));
                // The text colour is read from the palette because smoothed glyph edges in a grab
                // blend text and face.
                EXPECT_EQ(button->palette().color(QPalette::WindowText).rgb(), colourOf(group, true));
                // Without this difference the face check above would also pass for a button that
                // ignored its group's colours.
                EXPECT_NE(colourOf(group, false), QApplication::palette().color(QPalette::Window).rgb())
                    << "the group's face differs from the plain one";
            }
        }
        xfRadioButtonControl* landscape = format->GetRadioButtons()[1].get();
        QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(6, landscape->height() / 2));
        xfCheckButtonControl* fax = sending->GetCheckButtons()[1].get();
        QTest::mouseClick(fax, Qt::LeftButton, {}, QPoint(6, fax->height() / 2));
        const std::size_t before = Requests("PROCEED").size();
        QTest::mouseClick(choice->GetPushButtons()[c.button].get(), Qt::LeftButton);
        QApplication::processEvents();
        const std::vector<kvtest::Json> sent = Requests("PROCEED");
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(kvtest::RequestHead(sent.back(), "MSTFMTN"), "KVOPTS");
        EXPECT_EQ(kvtest::RequestHead(sent.back(), "DSPAID"), c.aid);
        if (c.button == 0) {
            const std::string& body = sent.back()["body"].text;
            // Only the second check box was clicked, so the control fields read 0, 1 and 2, the
            // disabled third one keeping its 2. INVIO is 1 although the second choice is the one
            // checked, so it is not that choice's position. SCELTA is 1 for the first push button.
            for (const char* value : {"<SCELTA O=\"SCELTA\">1</SCELTA>", "<FORMATO O=\"FORMATO\">2</FORMATO>",
                                      "<INVIO O=\"INVIO\">1</INVIO>", "<INVCTL1 O=\"INVCTL1\">0</INVCTL1>",
                                      "<INVCTL2 O=\"INVCTL2\">1</INVCTL2>", "<INVCTL3 O=\"INVCTL3\">2</INVCTL3>"}) {
                EXPECT_NE(body.find(value), std::string::npos) << value << "\n" << body;
            }
        }
        // subWindowList returns a list by value, so deleting windows while looping over it is
        // valid. The widgets found in this round may die with them, which is why the next round
        // looks them all up again.
        for (QMdiSubWindow* window : host->area->subWindowList()) {
            delete window;
        }
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

} // namespace
