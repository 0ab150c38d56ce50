// Host text stays text wherever a Qt widget would read it as markup: the tip of a refused key naming the
// field by its label, a bar button's cut caption shown as its tip, the message box dialog and the message
// boxes, the dialogs' labels and a chart's texts each show a label holding <b> and <img> as written, and
// read no picture. And a question's mnemonic letter typed alone answers nothing; Alt with it does.
#include "kvEditScreen.h"
#include "kvRegisteredControls.h"
#include "xfBarButton.h"
#include "xfBaseDialog.h"
#include "xfChartDocument.h"
#include "xfEditControl.h"
#include "xfMessageBoxDialog.h"
#include "xfPlainText.h"
#include "xfQtMessageBox.h"
#include "xfShockwaveFlash.h"
#include "za400EnvironmentControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPieSeries>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A label a display file could hold: markup, and a picture a text document would read from the disk.
const QString kMarkup = QStringLiteral("<b>Codice</b> <img src=\"/nonexistent/kv-host-text.png\"> & co");

// What a text shows when Qt reads it as rich text: the text of its document (a picture is U+FFFC).
QString AsRichText(const QString& text) {
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// What a label shows: its text as it stands in plain format, else as rich text when it looks like markup.
QString ShownBy(const QLabel& label) {
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    return rich ? AsRichText(label.text()) : label.text();
}

// The tooltip's label while a tip shows.
const QLabel* ShownTip() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("qtooltip_label") && widget->isVisible()) {
            return qobject_cast<const QLabel*>(widget);
        }
    }
    return nullptr;
}

void HideTip() {
    QToolTip::hideText();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct EditScreen : kvtest::EditScreenOf<kvtest::FixedCellViewport> {
    EditScreen() {
        xfSetEnvironment(&environment);
        view.CreateComponents();
        view.CreateController();
        window.show();
    }
    ~EditScreen() {
        view.DestroyComponents();
        xfSetEnvironment(nullptr);
    }
    za400EnvironmentControl environment;
    kvtest::RegisteredControls registered;
};

TEST(HostText, EveryPlaceShowsALabelWithMarkupAsWritten) {
    const struct Place {
        const char* name;
        QString (*shown)(const QString& label);
    } places[] = {
        {"the tip of a key the field refuses, naming the field by its label",
         [](const QString& label) {
             EditScreen screen;
             xfEditControl* amount = screen.Edit(L"AMOUNT");
             amount->setAccessibleName(label);
             amount->setFocus();
             QTest::keyClick(amount, Qt::Key_End);
             QTest::keyClick(amount, Qt::Key_A);
             const QLabel* tip = ShownTip();
             const QString shown = tip != nullptr ? ShownBy(*tip) : QStringLiteral("(no tip)");
             HideTip();
             // "Il valore del campo <label> non è valido.": the label as it shows in the message.
             const QString before = QStringLiteral("Il valore del campo ");
             const QString after = QStringLiteral(" non \u00e8 valido.");
             return shown.startsWith(before) && shown.endsWith(after)
                        ? shown.mid(before.size(), shown.size() - before.size() - after.size())
                        : shown;
         }},
        {"a bar button's cut caption, shown whole as its tip",
         [](const QString& label) {
             xfBarButton button;
             button.SetCaption(label);
             button.resize(30, 20);
             button.show();
             (void)button.grab();
             QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(&button, &help);
             const QLabel* tip = ShownTip();
             const QString shown = tip != nullptr ? ShownBy(*tip) : QStringLiteral("(no tip)");
             HideTip();
             return shown;
         }},
        {"the message box dialog of a validation message",
         [](const QString& label) {
             xfMessageBoxDialog dialog;
             dialog.SetMessageText(label.toStdWString());
             dialog.show();
             const auto* text = qobject_cast<QLabel*>(dialog.GetDlgItem(xfMessageBoxDialog::kMessageId));
             return text != nullptr ? ShownBy(*text) : QStringLiteral("(no label)");
         }},
        {"a message box's text",
         [](const QString& label) {
             xfMessageBoxRequest request;
             request.text = label.toStdWString();
             const auto box = xfQtMessageBox::Build(request);
             const auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
             return text != nullptr ? ShownBy(*text) : QStringLiteral("(no label)");
         }},
        {"a dialog's label given its text by id",
         [](const QString& label) {
             xfBaseDialog dialog(0);
             auto* text = new QLabel(&dialog);
             text->setProperty("controlId", 4242);
             dialog.SetItemText(4242, 0, label.toStdWString());
             return ShownBy(*text);
         }},
        {"a chart's title, category and series (a chart reads every text as HTML)",
         [](const QString& label) {
             QWidget parent;
             xfShockwaveFlash flash(&parent, 7);
             flash.setGeometry(0, 0, 400, 300);
             const std::string escaped = label.toHtmlEscaped().replace(QStringLiteral("\""), QStringLiteral("&quot;"))
                                             .toStdString();
             std::wstring data;
             if (!xfBuildChartXml("<chart caption=\"" + escaped + "\"><categories><category name=\"" + escaped +
                                      "\"/></categories><dataset seriesName=\"" + escaped +
                                      "\"><set value=\"1\"/></dataset></chart>",
                                  L"ffffff", data)) {
                 return QStringLiteral("(no chart)");
             }
             flash.SetFlashVars(xfChartStartVariables(data, 400, 300));
             flash.SetMovie(L"file:///r/column.swf");
             auto* view = qobject_cast<QChartView*>(flash.GetChartView());
             if (view == nullptr || view->chart()->series().isEmpty()) {
                 return QStringLiteral("(no chart)");
             }
             auto* bars = qobject_cast<QBarSeries*>(view->chart()->series().front());
             auto* axis = qobject_cast<QBarCategoryAxis*>(view->chart()->axes(Qt::Horizontal).value(0));
             const QString title = AsRichText(view->chart()->title());
             const QString series = bars != nullptr ? AsRichText(bars->barSets().value(0)->label()) : QString();
             const QString category = axis != nullptr ? AsRichText(axis->categories().value(0)) : QString();
             return title == series && title == category ? title : title + QStringLiteral(" | ") + series +
                                                                       QStringLiteral(" | ") + category;
         }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        EXPECT_EQ(place.shown(kMarkup), kMarkup);
    }
    // The bars' tips wrap, and show the text as written too.
    EXPECT_EQ(AsRichText(xfPlainTipText(kMarkup, Qt::WhiteSpaceNormal)), kMarkup);
    EXPECT_EQ(AsRichText(xfPlainTipText(QStringLiteral("A  - Alpha\nB  - Beta"))),
              QStringLiteral("A  - Alpha\nB  - Beta"));
}

// Yes is "&Yes" here and "&Sì" where the Italian translations load: its letter alone, in either case, or any
// other letter typed ahead presses nothing; Alt with it presses Yes; Escape answers No.
TEST(HostText, AQuestionsLetterTypedAloneAnswersNothingAndAltWithItAnswers) {
    xfMessageBoxRequest request;
    request.text = L"L'applicazione chiede di eseguire il programma:\n\n/bin/sh\n\nEseguire?";
    request.buttons = xfMsgButtons::YesNo;
    request.icon = xfMsgIcon::Question;
    request.defaultButton = 1;
    const auto box = xfQtMessageBox::Build(request);
    box->show();
    QApplication::setActiveWindow(box.get());
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    ASSERT_NE(yes, nullptr);
    const QKeySequence mnemonic = QKeySequence::mnemonic(yes->text());
    ASSERT_FALSE(mnemonic.isEmpty()) << yes->text().toStdString();
    const Qt::Key letter = mnemonic[0].key();
    QWidget* focus = box->focusWidget() != nullptr ? box->focusWidget() : box.get();
    for (const Qt::KeyboardModifiers shift : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        for (const Qt::Key key : {letter, Qt::Key_S, Qt::Key_Y, Qt::Key_1}) {
            QTest::keyClick(focus, key, shift);
            // A pressed mnemonic shows its button down at once, and clicks it a moment later.
            EXPECT_FALSE(yes->isDown()) << key;
            EXPECT_TRUE(box->isVisible()) << key;
        }
    }
    EXPECT_EQ(box->clickedButton(), nullptr);
    QTest::keyClick(focus, letter, Qt::AltModifier);
    QTRY_COMPARE(box->clickedButton(), yes);
}

} // namespace
