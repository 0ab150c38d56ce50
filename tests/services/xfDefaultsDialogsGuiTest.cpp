// The saved-defaults dialogs driven by keys and mouse: the management answers the row or the typed code it
// was given, the save dialog wants a code and a description, and the dates dialog turns its rows into
// relative-date rules that read back as the dates they mean.
#include "FieldDates.h"
#include "kvScreenshot.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfDefaultsDateDialog.h"
#include "xfDefaultsManagmentDialog.h"
#include "xfDefaultsSaveDialog.h"
#include "xfFieldModel.h"
#include "xfKvDft.h"
#include "xfMessageBox.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Management

void FillDefaults(xfKvDftMap& map) {
    // Adds D1, D2 and D3 in this order and hands each entry over to the map. The order matters to
    // the tests: the dialog answers a position, so D3 is index 2.
    const wchar_t* rows[][2] = {
        {L"D1", L"Clienti di Milano"}, {L"D2", L"Clienti di Torino"}, {L"D3", L"Esteri"}};
    for (const auto& row : rows) {
        auto entry = std::make_unique<xfKvDft>();
        entry->m_id = row[0];
        entry->m_description = row[1];
        map.Add(std::move(entry));
    }
}

// Null when the id belongs to no control or to one that is not a push button.
QPushButton* Button(const xfBaseDialog& dialog, int id) {
    return qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
}

// Clicks the middle of the description cell through the viewport, whose coordinates visualItemRect
// uses. Ctrl adds the row to the selection, Shift extends from the row clicked last.
void ClickRow(xfDefaultsManagmentDialog& dialog, int row, Qt::KeyboardModifiers modifiers = {}) {
    QTableWidget* grid = dialog.GetGrid();
    const QRect cell = grid->visualItemRect(grid->item(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
}

// Sends single key strokes instead of setting the text, so that what the field does to typed
// input, such as turning it into upper case, takes part in the test.
void TypeCode(xfDefaultsManagmentDialog& dialog, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(xfDefaultsManagmentDialog::kCodeId));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, text);
}

// Neither a selected row nor a current one.
void NoRow(xfDefaultsManagmentDialog& dialog) {
    // Clearing the selection leaves the current cell where it was, so that one has to be reset
    // separately.
    dialog.GetGrid()->clearSelection();
    dialog.GetGrid()->setCurrentCell(-1, -1);
}

// Message boxes are recorded instead of shown. The recorder is declared before the scope that
// refers to it and so outlives it.
class DefaultsManagement : public testing::Test {
protected:
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

// Runs each way of choosing a default on a fresh dialog. The rule the cases pin down: a typed code
// is looked up even when a row is selected; without a code, a single selected row is the answer;
// when neither gives an entry, the user is told and the dialog stays open.
TEST_F(DefaultsManagement, AnswersTheOneSelectedRowElseTheTypedCode) {
    using Dlg = xfDefaultsManagmentDialog;
    // One way of acting on the dialog and what must come of it. The index is the position in the
    // map, or -1 when nothing was chosen; boxes holds the ids of the messages this case alone
    // brings up.
    struct Case {
        const char* what;
        std::function<void(Dlg&)> act;
        bool chosen; // closed with OK
        int index;
        std::vector<unsigned> boxes;
    };
    const Case cases[] = {
        {"one row selected",
         [](Dlg& d) {
             ClickRow(d, 1);
             QTest::mouseClick(Button(d, Dlg::kExecuteId), Qt::LeftButton);
         },
         true,
         1,
         {}},
        {"two rows selected: the code typed in lower case, shown and matched in upper case",
         [](Dlg& d) {
             ClickRow(d, 0);
             ClickRow(d, 1, Qt::ControlModifier);
             // With two rows selected there is no single row to answer, so the typed code decides:
             // d3 becomes D3, which is position 2.
             TypeCode(d, QStringLiteral("d3"));
             EXPECT_EQ(qobject_cast<QLineEdit*>(d.GetDlgItem(Dlg::kCodeId))->text(), QStringLiteral("D3"));
             QTest::mouseClick(Button(d, Dlg::kExecuteId), Qt::LeftButton);
         },
         true,
         2,
         {}},
        {"rows extended with Shift and a code no entry has: told, and the dialog stays",
         [](Dlg& d) {
             ClickRow(d, 0);
             ClickRow(d, 2, Qt::ShiftModifier);
             EXPECT_EQ(d.GetGrid()->SelectedRows(), (std::vector<int>{0, 1, 2}));
             // "D" begins all three codes and still finds none: a code has to match as a whole.
             TypeCode(d, QStringLiteral("D"));
             QTest::mouseClick(Button(d, Dlg::kExecuteId), Qt::LeftButton);
         },
         false,
         -1,
         {Dlg::kMsgNoSuchDefault}},
        {"no row and no code",
         [](Dlg& d) {
             NoRow(d);
             QTest::mouseClick(Button(d, Dlg::kExecuteId), Qt::LeftButton);
         },
         false,
         -1,
         {Dlg::kMsgNoSuchDefault}},
        {"a double click applies its row",
         [](Dlg& d) {
             QTableWidget* grid = d.GetGrid();
             const QPoint at = grid->visualItemRect(grid->item(2, 0)).center();
             // The single click comes first, as it does when a person double-clicks, so the row is
             // already selected when the double click arrives.
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
         },
         true,
         2,
         {}},
        {"the grid's current row, never chosen, and a code no entry has: told, nothing applied",
         [](Dlg& d) {
             NoRow(d);
             QTableWidget* grid = d.GetGrid();
             // NoUpdate makes row 0 current without selecting it. That is the state to tell apart
             // from a chosen row: if the dialog went by the current row, it would answer 0 here.
             grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0),
                                                     QItemSelectionModel::NoUpdate);
             TypeCode(d, QStringLiteral("zz"));
             QTest::keyClick(d.GetDlgItem(Dlg::kCodeId), Qt::Key_Return);
         },
         false,
         -1,
         {Dlg::kMsgNoSuchDefault}},
        {"a row chosen, then a code typed: the code is looked up",
         [](Dlg& d) {
             ClickRow(d, 0);
             // The click alone would give index 0; the code typed after it gives 2.
             TypeCode(d, QStringLiteral("D3"));
             QTest::mouseClick(Button(d, Dlg::kExecuteId), Qt::LeftButton);
         },
         true,
         2,
         {}},
        {"Enter after a code was typed looks it up",
         [](Dlg& d) {
             NoRow(d);
             TypeCode(d, QStringLiteral("D2"));
             // Return in the code field does the same as a click on the execute button.
             QTest::keyClick(d.GetDlgItem(Dlg::kCodeId), Qt::Key_Return);
         },
         true,
         1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the dialog, which is given its address, and so destroyed after it.
        xfKvDftMap map;
        FillDefaults(map);
        Dlg dialog;
        dialog.SetDefaults(&map);
        dialog.show();
        ASSERT_EQ(dialog.GetGrid()->rowCount(), 3);
        // The recorder is shared by all cases and keeps growing, so the count before the action
        // marks where this case's messages begin.
        const std::size_t before = boxes.Shown().size();
        c.act(dialog);
        EXPECT_EQ(dialog.isVisible(), !c.chosen);
        // Rejected is also what a dialog reports that has not been closed yet, so the visibility
        // checked above is what shows that it stayed open.
        EXPECT_EQ(dialog.result(), c.chosen ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.GetSelectedIndex(), c.index);
        const std::vector<unsigned> ids = boxes.ShownIds();
        // Compares just the ids added since the action: with two messages from earlier cases, the
        // range starts at the third.
        EXPECT_EQ(std::vector<unsigned>(ids.begin() + static_cast<std::ptrdiff_t>(before), ids.end()),
                  c.boxes);
        // No override cursor, such as a wait cursor, may remain after the action, whether it
        // succeeded or not.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// Checks the look of the dialog and that neither typing nor the delete button changes the list
// when there is no session.
TEST_F(DefaultsManagement, ShowsTheListWithModifyDisabled) {
    xfKvDftMap map;
    FillDefaults(map);
    xfDefaultsManagmentDialog dialog;
    dialog.SetDefaults(&map);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Gestione Defaults"));
    QTableWidget* grid = dialog.GetGrid();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("D2"));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("Clienti di Torino"));
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Codice"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Descrizione"));
    // The description is as wide as 40 "A", the code as 6.
    const int a = QFontMetrics(grid->font()).horizontalAdvance(QLatin1Char('A'));
    EXPECT_EQ(grid->columnWidth(0), 6 * a);
    EXPECT_EQ(grid->columnWidth(1), 40 * a);
    EXPECT_EQ(grid->font().family(), QStringLiteral("Arial"));
    EXPECT_FALSE(Button(dialog, xfDefaultsManagmentDialog::kModifyId)->isEnabled());
    EXPECT_EQ(Button(dialog, xfDefaultsManagmentDialog::kDeleteId)->text(), QStringLiteral("Elimina"));
    EXPECT_EQ(Button(dialog, xfDefaultsManagmentDialog::kExecuteId)->text(), QStringLiteral("Esegui"));
    // Cells are read only: typing on a row changes nothing.
    ClickRow(dialog, 0);
    QTest::keyClicks(grid, QStringLiteral("xy"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Clienti di Milano"));
    // Without a session "Elimina" deletes nothing.
    QTest::mouseClick(Button(dialog, xfDefaultsManagmentDialog::kDeleteId), Qt::LeftButton);
    // Both the map and the grid are checked, since the rows and the entries behind them have to
    // stay in step.
    EXPECT_EQ(map.GetList().GetSize(), 3u);
    EXPECT_EQ(grid->rowCount(), 3);
    // Selects a row so that the screenshot shows one.
    ClickRow(dialog, 1);
    EXPECT_TRUE(kvtest::SaveScreenshot(dialog, "defaultsManagement.png"));
}

// ---------------------------------------------------------------------------
// Save

TEST(DefaultsSave, WantsACodeOfTwoAndADescriptionOfFifty) {
    xfScriptedMessageBox boxes;
    const xfScopedMessageBox scopedBoxes(boxes);
    const QString sixty(60, QLatin1Char('x'));
    // What is typed, whether OK closes the dialog, and what the getters answer afterwards. The
    // kept texts are checked for refused input too: a refusal must not lose what the user has
    // typed.
    struct Case {
        QString code;
        QString description;
        bool saved;
        std::wstring keptCode;
        std::wstring keptDescription;
    };
    // The first two cases pass, the second one cut to its limits: "abc" is kept as AB and sixty
    // letters as fifty. The last two leave out the code or the description, and either gap alone
    // is enough for a refusal.
    const Case cases[] = {
        {QStringLiteral("ab"), QStringLiteral("Clienti di Milano"), true, L"AB", L"Clienti di Milano"},
        {QStringLiteral("abc"), sixty, true, L"AB", std::wstring(50, L'x')},
        {QString(), QStringLiteral("Clienti"), false, L"", L"Clienti"},
        {QStringLiteral("D1"), QString(), false, L"D1", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString() + " / " + c.description.toStdString());
        xfDefaultsSaveDialog dialog;
        dialog.show();
        // An empty string sends no keys, so the field stays as the dialog opened it.
        QTest::keyClicks(dialog.GetDlgItem(xfDefaultsSaveDialog::kCodeId), c.code);
        QTest::keyClicks(dialog.GetDlgItem(xfDefaultsSaveDialog::kDescriptionId), c.description);
        const std::size_t before = boxes.Shown().size();
        QTest::mouseClick(Button(dialog, xfBaseDialog::kIdOk), Qt::LeftButton);
        EXPECT_EQ(dialog.isVisible(), !c.saved);
        EXPECT_EQ(dialog.result(), c.saved ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.GetCode(), c.keptCode);
        EXPECT_EQ(dialog.GetDescription(), c.keptDescription);
        const std::vector<xfMessageBoxRequest> shown = boxes.Shown();
        // Messages add up over the cases: one more than before after a refusal, the same number
        // after a save.
        ASSERT_EQ(shown.size(), before + (c.saved ? 0 : 1));
        if (!c.saved) {
            EXPECT_EQ(shown.back().messageId, xfDefaultsSaveDialog::kMsgCodeAndDescription);
            EXPECT_EQ(shown.back().icon, xfMsgIcon::Error);
        }
    }
    // A new dialog for the captions and the screenshot, filled with input that would be accepted.
    xfDefaultsSaveDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Salvataggio Defaults"));
    EXPECT_EQ(Button(dialog, xfBaseDialog::kIdOk)->text(), QStringLiteral("Conferma"));
    EXPECT_EQ(Button(dialog, xfBaseDialog::kIdCancel)->text(), QStringLiteral("Esci"));
    QTest::keyClicks(dialog.GetDlgItem(xfDefaultsSaveDialog::kCodeId), QStringLiteral("d1"));
    QTest::keyClicks(dialog.GetDlgItem(xfDefaultsSaveDialog::kDescriptionId),
                     QStringLiteral("Clienti di Milano"));
    EXPECT_TRUE(kvtest::SaveScreenshot(dialog, "defaultsSave.png"));
}

// ---------------------------------------------------------------------------
// Dates

// Picks the choice with the keyboard, from the first one down.
void Choose(xfDefaultsDateGrid& grid, int row, int column, const QString& text) {
    auto* combo = qobject_cast<QComboBox*>(grid.indexWidget(grid.model()->index(row, column)));
    ASSERT_NE(combo, nullptr) << row << "," << column;
    const int target = combo->findText(text);
    // Must hold before the loops: findText answers -1 for an unknown text, and the first loop
    // would then press Up at the top entry for ever, as the index never gets below 0.
    ASSERT_GE(target, 0) << text.toStdString();
    while (combo->currentIndex() > target) {
        QTest::keyClick(combo, Qt::Key_Up);
    }
    while (combo->currentIndex() < target) {
        QTest::keyClick(combo, Qt::Key_Down);
    }
}

// Types into the offset cell's editor; with `enter` leaves it with Enter, else it stays open.
void TypeOffset(xfDefaultsDateGrid& grid, int row, const QString& text, bool enter) {
    QTableWidgetItem* cell = grid.item(row, xfDefaultsDateGrid::kOffset);
    grid.setCurrentItem(cell);
    grid.editItem(cell);
    // The open editor: those closed before are hidden until they go.
    QLineEdit* editor = nullptr;
    // Goes through all editors in the viewport and keeps the last visible one. Taking the first
    // child could give the closed editor of an earlier row, and the keys would be lost.
    for (QLineEdit* each : grid.viewport()->findChildren<QLineEdit*>()) {
        editor = each->isVisible() ? each : editor;
    }
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, text);
    if (enter) {
        QTest::keyClick(editor, Qt::Key_Return);
        // The cell takes the text once the key has been handled.
        QCoreApplication::processEvents();
    }
}

// Each case fills one row of the same dialog. After a single click on "Salva" the texts written to
// the fields are compared, and the relative ones are then resolved on a fixed day to show that
// they mean the intended dates.
TEST(DefaultsDates, RowsBecomeRulesThatReadBackAsTheirDates) {
    // The choices for one row and the two texts expected after saving. An empty choice leaves that
    // cell untouched.
    struct Case {
        const char* meaning; // "" leaves the list as it is
        const char* sign;
        const char* offset;
        const char* format;
        std::wstring value; // the field's text after "Salva"
        std::wstring dateFormat;
    };
    // A sign and a number count only together: *ENDYEAR with just "+" or just "5" gives *ENDYR,
    // while "-" with "12ab" gives *TDY-12. A meaning without a format gets *DMY. A format without
    // a meaning changes nothing, so the fixed 150124 stays and the format remains empty.
    const Case cases[] = {
        {"*TODAY", "+", "10", "", L"*TDY+10", L"*DMY"},
        {"", "", "", "*YMD", L"150124", L""},              // a format without a meaning
        {"*ENDYEAR", "+", "", "", L"*ENDYR", L"*DMY"},     // a sign alone
        {"*ENDYEAR", "", "5", "*MDY", L"*ENDYR", L"*MDY"}, // an offset alone
        {"*TODAY", "-", "12ab", "", L"*TDY-12", L"*DMY"},  // letters after the digits
        {"*TODAY", "-", "+5", "", L"*TDY", L"*DMY"},       // no digits first: no offset
        {"*ENDMONTH", "", "", "*YMD", L"*ENDMNT", L"*YMD"},
        {"*STRYEAR", "-", "1", "", L"*STRYR-1", L"*DMY"},
        {"*STRMONTH", "+", "3", "", L"*STRMNT+3", L"*DMY"},
    };
    // Held through pointers so that the models keep their addresses while the vector grows; the
    // fields below refer to them.
    std::vector<std::unique_ptr<xfFieldModel>> models;
    // Both vectors have their full size from the start. The fields store the addresses of single
    // elements, and adding elements later could move them.
    std::vector<std::wstring> values(std::size(cases), L"150124");
    std::vector<std::wstring> formats(std::size(cases));
    std::vector<xfDefaultsDateField> fields;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        models.push_back(std::make_unique<xfFieldModel>(L"DATE" + std::to_wstring(i), L'N'));
        fields.push_back({models.back().get(), &values[i], &formats[i], L"Data " + std::to_wstring(i), L"15/01/2024"});
    }

    xfDefaultsDateDialog dialog;
    // The dialog gets the address of the list and writes through the pointers in it, so the list
    // and the texts must outlive the dialog; all are declared before it.
    dialog.SetDateFields(&fields);
    dialog.show();
    xfDefaultsDateGrid& grid = *dialog.GetGrid();
    ASSERT_EQ(grid.rowCount(), static_cast<int>(std::size(cases)));
    // The field by its label, with its value as the form shows it.
    EXPECT_EQ(grid.item(3, xfDefaultsDateGrid::kName)->text(), QStringLiteral("Data 3"));
    EXPECT_EQ(grid.item(3, xfDefaultsDateGrid::kValue)->text(), QStringLiteral("15/01/2024"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int row = static_cast<int>(i);
        if (*c.meaning != '\0') {
            Choose(grid, row, xfDefaultsDateGrid::kMeaning, QString::fromLatin1(c.meaning));
        }
        if (*c.sign != '\0') {
            Choose(grid, row, xfDefaultsDateGrid::kSign, QString::fromLatin1(c.sign));
        }
        if (*c.offset != '\0') {
            // The last one is still being typed when "Salva" is clicked.
            TypeOffset(grid, row, QString::fromLatin1(c.offset), i + 1 < std::size(cases));
        }
        if (*c.format != '\0') {
            Choose(grid, row, xfDefaultsDateGrid::kFormat, QString::fromLatin1(c.format));
        }
    }
    // The offset cell keeps its leading digits only, as the user sees it.
    EXPECT_EQ(grid.item(4, xfDefaultsDateGrid::kOffset)->text(), QStringLiteral("12"));
    // "+5" starts with no digit, so nothing is left of it. That is why the rule of this row is
    // plain *TDY in spite of its minus sign.
    EXPECT_EQ(grid.item(5, xfDefaultsDateGrid::kOffset)->text(), QString());
    // Every heading fits its column, and every column the grid.
    const QFontMetrics headings(grid.horizontalHeader()->font());
    for (int column = 0; column < grid.columnCount(); ++column) {
        // Strictly less, so that a heading has at least a pixel to spare in its column.
        EXPECT_LT(headings.horizontalAdvance(grid.horizontalHeaderItem(column)->text()),
                  grid.columnWidth(column))
            << column;
    }
    // A maximum of 0 means there is nothing to scroll to sideways: all columns fit in the view.
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(kvtest::SaveScreenshot(dialog, "defaultsDate.png"));

    // The editor of the last row is still open at this click. Its "3" must reach the cell before
    // the rules are built, else the row would give *STRMNT instead of *STRMNT+3.
    QTest::mouseClick(Button(dialog, xfBaseDialog::kIdOk), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // Closed as cancelled: the save goes on either way.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(values[i], cases[i].value) << i;
        EXPECT_EQ(formats[i], cases[i].dateFormat) << i;
    }

    // Read back on 10 February 2024 (a leap year).
    xfManualClock clock;
    // The manual clock is in force until the end of the test, so the rules resolve against the day
    // set below and not the day of the run.
    const xfScopedClock scoped(clock);
    clock.SetTime(kvtest::LocalTime(2024, 2, 10, 12, 0));
    // Worked from 10 February: +10 is the 20th and -12 is 29 January; the month ends on the 29th;
    // 1 January less one day is 31 December 2023; the 1st plus three is the 4th. Row 1 holds no
    // rule and row 3 the same rule as row 2, so both are left out.
    const struct {
        std::wstring rule;
        xfCalendarDate date;
    } readBack[] = {
        {values[0], {2024, 2, 20}}, {values[2], {2024, 12, 31}}, {values[4], {2024, 1, 29}},
        {values[5], {2024, 2, 10}}, {values[6], {2024, 2, 29}},  {values[7], {2023, 12, 31}},
        {values[8], {2024, 2, 4}},
    };
    for (const auto& r : readBack) {
        const xfCalendarDate date = xfResolveSpecialDate(r.rule);
        EXPECT_EQ(date.year, r.date.year) << r.rule;
        EXPECT_EQ(date.month, r.date.month) << r.rule;
        EXPECT_EQ(date.day, r.date.day) << r.rule;
    }
}

// Cancel must leave the texts alone even with choices made in the grid, and a later "Salva" in the
// same dialog must write them.
TEST(DefaultsDates, CancelKeepsTheFixedValues) {
    xfFieldModel model(L"SHIPDT", L'N');
    std::wstring value = L"150124";
    std::wstring format;
    // The second entry has no model and no texts to write to. It still gets a row, so the choice
    // made in it must be passed over without following a null pointer.
    std::vector<xfDefaultsDateField> fields{{&model, &value, &format}, {nullptr, nullptr, nullptr}};
    xfDefaultsDateDialog dialog;
    dialog.SetDateFields(&fields);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Impostazioni campi data"));
    xfDefaultsDateGrid& grid = *dialog.GetGrid();
    ASSERT_EQ(grid.rowCount(), 2);
    Choose(grid, 0, xfDefaultsDateGrid::kMeaning, QStringLiteral("*TODAY"));
    Choose(grid, 1, xfDefaultsDateGrid::kMeaning, QStringLiteral("*TODAY"));
    // Nothing has been written to the texts up to here: choosing in the grid changes the row
    // alone, and saving is what carries it over.
    QTest::mouseClick(Button(dialog, xfBaseDialog::kIdCancel), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(value, L"150124");
    EXPECT_EQ(format, L"");
    // A row without a field to write is passed over by "Salva" too.
    dialog.show();
    // No choice is made again after reopening. The row kept *TODAY from before the cancel, which
    // is why the value now becomes *TDY with the format *DMY.
    QTest::mouseClick(Button(dialog, xfBaseDialog::kIdOk), Qt::LeftButton);
    EXPECT_EQ(value, L"*TDY");
    EXPECT_EQ(format, L"*DMY");
}

} // namespace
