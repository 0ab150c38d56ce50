// The program's own message box: its caption, its one centred text and its OK button; OK and Escape both
// end it with OK.
#include "xfMessageBoxDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs the dialog twice, once per closing key. A zero-delay timer is queued before DoModal and
// fires when the dialog's modal loop starts turning; it copies what the dialog shows into local
// variables and then presses the key that ends the run. The expectations read those copies after
// DoModal has returned.
TEST(xfMessageBoxDialog, ShowsItsTextCentredAndEndsWithOkOrEscape) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        xfMessageBoxDialog dialog;
        dialog.SetMessageText(L"Data non valida");
        std::wstring shown;
        std::wstring title;
        std::wstring ok;
        bool centred = false;
        bool modal = false;
        // Read and answered from inside the dialog's own modal run.
        QTimer::singleShot(0, &dialog, [&] {
            const auto* text = dynamic_cast<QLabel*>(dialog.GetDlgItem(xfMessageBoxDialog::kMessageId));
            const auto* button = dynamic_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk));
            // If either child is missing, the strings stay empty and centred stays false, so the
            // expectations below fail without a null pointer being followed.
            if (text != nullptr && button != nullptr) {
                shown = text->text().toStdWString();
                centred = (text->alignment() & Qt::AlignHCenter) != 0;
                ok = button->text().toStdWString();
            }
            title = dialog.windowTitle().toStdWString();
            modal = QApplication::activeModalWidget() == &dialog;
            // One picture is enough, so only the Return pass saves it, and before the key press,
            // which ends the dialog.
            if (key == Qt::Key_Return) {
                const std::filesystem::path folder = std::filesystem::path(KV_BUILD_DIR) / "screenshots";
                std::filesystem::create_directories(folder);
                (void)dialog.grab().save(QString::fromStdString((folder / "messageBoxDialog.png").string()));
            }
            QTest::keyClick(&dialog, key);
        });
        EXPECT_EQ(dialog.DoModal(), xfBaseDialog::kIdOk) << key;
        EXPECT_EQ(shown, L"Data non valida");
        EXPECT_TRUE(centred);
        EXPECT_EQ(ok, L"Ok");
        EXPECT_EQ(title, L"Kestrav400 Message Box");
        EXPECT_TRUE(modal);
    }
}

} // namespace
