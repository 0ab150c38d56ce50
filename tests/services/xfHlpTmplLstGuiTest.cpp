// The template list: only templates of a type the desktop knows are shown, each with its icon; a double
// click answers the template's place in the caller's list, Escape and Enter answer -1.
#include "kvModalSteps.h"
#include "xfHlpTmplLst.h"

#include <QListWidget>
#include <QTest>

#include <filesystem>
#include "kvScreenshot.h"

namespace {

const std::vector<std::wstring> kTemplates = {L"/T/a.DOT", L"/T/x.QQQ", L"/T/b.XLT", L"/T/c.DOCX"};

QStringList Shown(const xfHlpTmplLst& dialog) {
    QStringList texts;
    for (int row = 0; row < dialog.GetList()->count(); ++row) {
        texts << dialog.GetList()->item(row)->text();
    }
    return texts;
}

// Item rectangles are in viewport coordinates, so both events go to the viewport and not to the
// list. A failed match count leaves this helper only, and the caller goes on.
void DoubleClick(xfHlpTmplLst& dialog, const QString& text) {
    QListWidget* list = dialog.GetList();
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QRect rect = list->visualItemRect(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

TEST(HlpTmplLst, ShowsTheRegisteredTypesWithTheirIcons) {
    xfHlpTmplLst dialog;
    dialog.SetTemplates(&kTemplates);
    dialog.show();
    EXPECT_EQ(Shown(dialog), (QStringList{QStringLiteral("a.DOT"), QStringLiteral("b.XLT")}));
    for (int row = 0; row < dialog.GetList()->count(); ++row) {
        EXPECT_FALSE(dialog.GetList()->item(row)->icon().isNull());
    }
    EXPECT_EQ(dialog.GetList()->viewMode(), QListView::IconMode);
    EXPECT_EQ(dialog.GetAnswer(), -1);
    const std::filesystem::path file = kvtest::ScreenshotFile("template-list.png");
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(file.string())));
}

TEST(HlpTmplLst, FileTypesAreTheLastFourCharacters) {
    EXPECT_FALSE(xfHlpTmplLst::GetFileTypeName(L"/T/a.DOT").empty());
    EXPECT_FALSE(xfHlpTmplLst::GetFileTypeName(L"b.pdf").empty());
    EXPECT_TRUE(xfHlpTmplLst::GetFileTypeName(L"/T/c.DOCX").empty()) << "no dot in the last four";
    EXPECT_TRUE(xfHlpTmplLst::GetFileTypeName(L"/T/x.QQQ").empty());
    // Three characters are fewer than the four of a dot and its extension, so the short text has
    // to give an empty name too.
    EXPECT_TRUE(xfHlpTmplLst::GetFileTypeName(L"DOC").empty());
    EXPECT_TRUE(xfHlpTmplLst::GetFileTypeName(L"/T/a.D1T").empty());
}

TEST(HlpTmplLst, TheAnswerIsThePlaceInTheCallersList) {
    struct Case {
        const char* name;
        std::function<void(xfHlpTmplLst&)> act;
        int result;
        int answer;
    };
    const Case cases[] = {
        {"double click", [](xfHlpTmplLst& d) { DoubleClick(d, QStringLiteral("b.XLT")); }, QDialog::Accepted,
         2},
        {"first", [](xfHlpTmplLst& d) { DoubleClick(d, QStringLiteral("a.DOT")); }, QDialog::Accepted, 0},
        {"escape", [](xfHlpTmplLst& d) { QTest::keyClick(d.GetList(), Qt::Key_Escape); }, QDialog::Rejected,
         -1},
        {"enter",
         [](xfHlpTmplLst& d) {
             // Row 1 is b.XLT, so an Enter that took the current row would answer 2; the -1 tells
             // the two apart.
             d.GetList()->setCurrentRow(1);
             QTest::keyClick(d.GetList(), Qt::Key_Return);
         },
         QDialog::Rejected, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfHlpTmplLst dialog;
        dialog.SetTemplates(&kTemplates);
        // Registered before exec(), which returns only when the dialog is closed; the step runs
        // inside it and has to close the dialog itself.
        kvtest::WhenModal<xfHlpTmplLst>(c.act);
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_EQ(dialog.GetAnswer(), c.answer);
    }
}

TEST(HlpTmplLst, WithoutTemplatesTheListStaysEmpty) {
    xfHlpTmplLst dialog;
    dialog.show();
    EXPECT_EQ(dialog.GetList()->count(), 0);
}

} // namespace
