// The session chooser: sorted items, arrow keys that only move one selection, the chosen texts in list
// order, Cancel with nothing chosen.
#include "xfSessionDlg.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Drives a real xfSessionDlg with simulated keys, item selections and button clicks, then compares
// the list's selection, the dialog's result and the chosen texts with expected values. Items go in
// through GetItems before the dialog is shown, and the tests then address rows of the displayed,
// sorted list, not of the input. Selected walks the rows from top to bottom, so its texts come in
// list order whatever the order of selecting, and it returns an empty vector when nothing is
// selected.
std::vector<std::wstring> Selected(const xfSessionDlg& dialog) {
    std::vector<std::wstring> texts;
    for (int row = 0; row < dialog.GetList()->count(); ++row) {
        if (dialog.GetList()->item(row)->isSelected()) {
            texts.push_back(dialog.GetList()->item(row)->text().toStdWString());
        }
    }
    return texts;
}

class SessionDlg : public ::testing::Test {
protected:
    void SetUp() override {
        // Given out of order: B - S1 goes in first yet is expected at row 3, so a list left
        // unsorted would fail. The items are filled in before show.
        dialog.GetItems() = {L"B - S1", L"A - S2", L"A", L"A - S1"};
        dialog.show();
    }
    void Key(Qt::Key key) { QTest::keyClick(dialog.GetList(), key); }
    QListWidget& List() { return *dialog.GetList(); }

    xfSessionDlg dialog;
};

TEST_F(SessionDlg, ShowsTheItemsSorted) {
    std::vector<std::wstring> shown;
    for (int row = 0; row < List().count(); ++row) {
        shown.push_back(List().item(row)->text().toStdWString());
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"A", L"A - S1", L"A - S2", L"B - S1"}));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Selezionare la sessione da lanciare"));
    EXPECT_EQ(static_cast<QPushButton*>(dialog.GetDlgItem(1))->text(), QStringLiteral("Conferma"));
}

TEST_F(SessionDlg, ArrowKeysMoveOneSelectionAndStopAtTheEnds) {
    struct Step {
        Qt::Key key;
        std::vector<std::wstring> selected;
    };
    List().setCurrentRow(2, QItemSelectionModel::Select);
    // The steps build on each other. From row 2, Down selects row 3; the second Down clears the
    // selection but the position stays on row 3, which is why the following Up gives row 2, A -
    // S2.
    const Step steps[] = {
        {Qt::Key_Down, {L"B - S1"}},
        {Qt::Key_Down, {}}, // on the last: only deselects
        {Qt::Key_Up, {L"A - S2"}},
        {Qt::Key_Up, {L"A - S1"}},
        {Qt::Key_Up, {L"A"}},
        {Qt::Key_Up, {}}, // on the first: only deselects
        {Qt::Key_A, {}},  // typing neither searches nor selects
        {Qt::Key_Space, {}},
    };
    for (const Step& step : steps) {
        Key(step.key);
        EXPECT_EQ(Selected(dialog), step.selected) << step.key;
    }
}

// In the list, the dialog's keys keep their meaning: Enter confirms the item moved to, Esc cancels, Tab
// and Shift+Tab leave the list; none of them changes the selection.
TEST_F(SessionDlg, EnterEscAndTabInTheListAreTheDialogs) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int result; // -1: the dialog stays open
        std::vector<std::wstring> chosen;
    };
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, QDialog::Accepted, {L"A - S1"}},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, QDialog::Accepted, {L"A - S1"}},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, QDialog::Rejected, {}},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, -1, {}},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, -1, {}},
    };
    for (const Case& c : cases) {
        // Each case needs its own dialog, because Enter and Esc close it.
        xfSessionDlg shown;
        shown.GetItems() = {L"B - S1", L"A - S2", L"A", L"A - S1"};
        shown.show();
        QListWidget* list = shown.GetList();
        list->setFocus();
        // Row 1 of the sorted list is A - S1. The assertion below confirms this starting point
        // before the key is sent.
        list->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
        ASSERT_EQ(Selected(shown), std::vector<std::wstring>{L"A - S1"}) << c.name;
        QTest::keyClick(list, c.key, c.modifiers);
        // QDialog's Rejected is 0 and Accepted is 1, so a negative value cannot be mistaken for a
        // real result.
        if (c.result < 0) {
            EXPECT_TRUE(shown.isVisible()) << c.name;
            EXPECT_NE(shown.focusWidget(), list) << c.name;
            EXPECT_EQ(Selected(shown), std::vector<std::wstring>{L"A - S1"}) << c.name;
        } else {
            EXPECT_FALSE(shown.isVisible()) << c.name;
            EXPECT_EQ(shown.result(), c.result) << c.name;
            EXPECT_EQ(shown.GetChosen(), c.chosen) << c.name;
        }
    }
}

TEST_F(SessionDlg, OkGivesTheChosenTextsInListOrder) {
    // Selected in the order 3, 0, 2 but expected back as rows 0, 2, 3: the order of selecting must
    // not show in the result.
    List().item(3)->setSelected(true);
    List().item(0)->setSelected(true);
    List().item(2)->setSelected(true);
    static_cast<QPushButton*>(dialog.GetDlgItem(1))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetChosen(), (std::vector<std::wstring>{L"A", L"A - S2", L"B - S1"}));
}

TEST_F(SessionDlg, CancelChoosesNothing) {
    // With a row selected first, an empty result proves that Cancel drops the selection.
    List().item(1)->setSelected(true);
    static_cast<QPushButton*>(dialog.GetDlgItem(2))->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.GetChosen().empty());
}

TEST_F(SessionDlg, Screenshot) {
    List().item(1)->setSelected(true);
    const QPixmap shot = dialog.grab();
    const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
    fs::create_directories(folder);
    const fs::path file = folder / "sessionDlg.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG"));
    EXPECT_GT(shot.width(), 100);
    EXPECT_GT(shot.height(), 60);
    // The chosen row is drawn highlighted: its middle differs from the row under it.
    const QImage image = shot.toImage();
    const QRect first = List().visualItemRect(List().item(1));
    // visualItemRect is relative to the list's viewport, while the grabbed image covers the whole
    // dialog, so points must be shifted by the viewport's position.
    const QPoint offset = List().viewport()->mapTo(&dialog, QPoint(0, 0));
    const QPoint chosen = offset + QPoint(first.right() - 4, first.center().y()); // right of the text
    EXPECT_NE(image.pixel(chosen), image.pixel(chosen + QPoint(0, first.height() * 3)));
}

} // namespace
