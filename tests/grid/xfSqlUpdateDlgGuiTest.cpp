// The record dialog of a query result: the update definitions of the query, the record shown field by
// field, editing and Tab between the edit cells, the update document of the changed rows, and what Save
// tells the user when nothing changed or nothing could be sent.
#include "../env/kvUIEnvironmentFixture.h"
#include "kvSqlUpdateScript.h"
#include "xfAttribute.h"
#include "xfDynamicSQLModel.h"
#include "xfFieldModel.h"
#include "xfMessageBox.h"
#include "xfQQueryFile.h"
#include "xfSqlUpdateDlg.h"
#include "xfSubfileRow.h"
#include "xfXml.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include "kvScreenshot.h"

namespace fs = std::filesystem;

namespace {

// Each definition ends at ";", the part before "/" is the library, with *LIBL when there is none,
// and the names after ":" are split at commas. The first case therefore gives CUST in MYLIB with
// NAME and CITY, then ORDERS in *LIBL with QTY, in the order written. Text without a complete
// entry gives an empty list.
TEST(xfSqlUpdateDefinitions, ReadsFilesLibrariesAndFields) {
    struct Expected {
        const wchar_t* file;
        const wchar_t* library;
        std::vector<std::wstring> fields;
    };
    const struct {
        const char* name;
        const wchar_t* option;
        std::vector<Expected> expected;
    } cases[] = {
        {"library and file, file alone",
         L"650(MYLIB/CUST:NAME, CITY;ORDERS:QTY;)",
         {{L"CUST", L"MYLIB", {L"NAME", L"CITY"}}, {L"ORDERS", L"*LIBL", {L"QTY"}}}},
        {"blanks trimmed", L"651( A / B : X ,Y ; )", {{L"B", L"A", {L"X", L"Y"}}}},
        {"no \"(\": from the fifth character", L"650=ORDERS:QTY;", {{L"ORDERS", L"*LIBL", {L"QTY"}}}},
        {"an entry without \";\" is not read", L"650(ORDERS:QTY)", {}},
        {"a file without fields", L"650(ORDERS;)", {{L"ORDERS", L"*LIBL", {}}}},
        {"a file that is no host name leaves its entry out, a field that is no name itself",
         L"650(ORDERS:QTY=0 OR 1=1, PRICE;CUST:NAME;X Y:A;LIB'X/F:A;)",
         {{L"ORDERS", L"*LIBL", {L"PRICE"}}, {L"CUST", L"*LIBL", {L"NAME"}}}},
        {"empty", L"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<xfSqlUpdateParm> parsed = xfParseSqlUpdateDefinitions(c.option);
        // The counts must agree before the loop, which reads the expected entries by the index of
        // the parsed ones: a surplus entry would read past their end.
        ASSERT_EQ(parsed.size(), c.expected.size());
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            EXPECT_EQ(parsed[i].fileName, c.expected[i].file);
            EXPECT_EQ(parsed[i].library, c.expected[i].library);
            EXPECT_EQ(parsed[i].fields, c.expected[i].fields);
            // The count covers the accepted names alone: "QTY=0 OR 1=1, PRICE" leaves one field.
            EXPECT_EQ(parsed[i].GetFieldCount(), static_cast<int>(c.expected[i].fields.size()));
        }
    }
}

// A message without a star, such as "trace", is left out, and each one shown ends with a line
// feed. A refused reply gives the same empty text as a reply with nothing to show, so the text
// alone does not tell the two apart.
TEST(xfSqlUpdateReply, ShowsOnlyTheUsersMessagesAndReadsBounded) {
    kvtest::ScratchFolder scratch;
    const fs::path file = scratch.path() / "reply.xml";
    const struct {
        const char* name;
        std::string content;
        const wchar_t* expected;
    } cases[] = {
        {"messages for the user, every \"*\" gone",
         "<?xml version=\"1.0\"?><SQLUPDDOC><MSG>*Aggiornato 1 record</MSG><MSG>trace</MSG>"
         "<MSG>*Campo *QTY* bloccato</MSG></SQLUPDDOC>",
         L"Aggiornato 1 record\nCampo QTY bloccato\n"},
        {"another document", "<?xml version=\"1.0\"?><KVDOC><MSG>*x</MSG></KVDOC>", L""},
        {"an entity is refused",
         "<?xml version=\"1.0\"?><!DOCTYPE SQLUPDDOC [<!ENTITY e \"*boom\">]><SQLUPDDOC><MSG>&e;</MSG></SQLUPDDOC>",
         L""},
        {"not XML", "garbage", L""},
        {"larger than a reply can be",
         "<?xml version=\"1.0\"?><SQLUPDDOC><MSG>*x</MSG>" + std::string(kSqlUpdateReplyBytes, ' ') +
             "</SQLUPDDOC>",
         L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::WriteFile(file, c.content);
        EXPECT_EQ(xfReadSqlUpdateReply(file), c.expected);
    }
    // Five messages more than the limit are written. Each one kept adds "m" and a line feed, so
    // the text is twice the limit long once the surplus is cut. The file has to stay within
    // kSqlUpdateReplyBytes, or it would be refused as a whole and read as empty.
    std::string many = "<?xml version=\"1.0\"?><SQLUPDDOC>";
    for (int i = 0; i < kSqlUpdateReplyMessages + 5; ++i) {
        many += "<MSG>*m</MSG>";
    }
    kvtest::WriteFile(file, many + "</SQLUPDDOC>");
    EXPECT_EQ(xfReadSqlUpdateReply(file).size(), static_cast<std::size_t>(2 * kSqlUpdateReplyMessages));
    // A reply file that does not exist reads as empty text too.
    EXPECT_EQ(xfReadSqlUpdateReply(scratch.path() / "none.xml"), L"");
}

// An empty key is refused as well, and so is "ÀB": an accented letter does not count as a letter
// here. A slash or dots in a key would lead to another folder.
TEST(xfSqlUpdatePathKey, OnlyLettersAndDigitsNameAHostPath) {
    EXPECT_TRUE(xfIsPathKey(L"123456CUSTPGM00001"));
    EXPECT_TRUE(xfIsPathKey(L"a1B2"));
    for (const wchar_t* key : {L"", L"../X", L"A B", L"A'B", L"A/B", L"ÀB"}) {
        EXPECT_FALSE(xfIsPathKey(key)) << QString::fromWCharArray(key).toStdString();
    }
}

// A result of three orders with an 11-character column, shown in the dialog over a form's format.
class SqlUpdateDialogTest : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        xfSetEnvironment(env.get());
        // No host answers here: the arrows' icons are not fetched from anywhere.
        env->SetHost(L"127.0.0.1:1");
        master.SetName(L"MSTFMT");
        master.GetHeader().jobKey = L"A1B2C3D4E5F6G7H8I9";
        master.GetHeader().programKey = L"123456CUSTPGM00001";
    }
    // The query model loaded from a result file, its query text holding the option block.
    xfDynamicSQLModel& Load(const std::wstring& options) {
        auto made = std::make_unique<xfDynamicSQLModel>();
        // The format takes ownership below, so the tests keep this raw pointer, which is valid
        // only while master holds the model.
        model = made.get();
        model->SetName(L"DSF_ORDSQL");
        model->SetSizeX(80);
        model->SetSizeY(10);
        master.AddFormatModel(std::move(made));
        model->SetMasterFormat(&master);
        query.SetValue(L"SELECT CUSTNO, NAME, CITY, QTY, DESCRIPTION FROM ORDERS " + options, false);
        const fs::path result = scratch.path() / "result.xml";
        // The tests address the columns by their order here: CUSTNO 0, NAME 1, CITY 2, QTY 3,
        // DESCRIPTION 4, filled from A to E of each record. CITY and DESCRIPTION have no heading,
        // and the name DESCRIPTION is 11 characters long; both facts are relied on below.
        kvtest::WriteFile(result,
                          "<?xml version=\"1.0\"?><DOCUMENT><QUERY><TEXT>SELECT</TEXT>"
                          "<DIAGNOSTICS><SQLCODE>0</SQLCODE></DIAGNOSTICS><DDS><RECORD>"
                          "<FIELD n=\"CUSTNO\" t=\"char\" db=\"6\" h=\"T();R(Cliente);E()\"/>"
                          "<FIELD n=\"NAME\" t=\"char\" db=\"20\" h=\"T();R(Ragione sociale);E()\"/>"
                          "<FIELD n=\"CITY\" t=\"char\" db=\"15\"/>"
                          "<FIELD n=\"QTY\" t=\"integer\" db=\"5\" h=\"T();R(Quantita);E()\"/>"
                          "<FIELD n=\"DESCRIPTION\" t=\"char\" db=\"30\"/>"
                          "</RECORD></DDS><RECORDS>"
                          "<RECORD><A>000101</A><B>Rossi Spa</B><C>Milano</C><D>12</D><E>viti</E></RECORD>"
                          "<RECORD><A>000102</A><B>Bianchi Srl</B><C>Torino</C><D>3</D><E>dadi</E></RECORD>"
                          "<RECORD><A>000103</A><B>Verdi Snc</B><C>Genova</C><D>7</D><E>rondelle</E></RECORD>"
                          "</RECORDS></QUERY></DOCUMENT>");
        xfQQueryFile reader;
        // The reader gets the format and a name, not the model itself, so the model must be named
        // and added to master before this call.
        EXPECT_TRUE(reader.Load(result, &master, false, L"DSF_ORDSQL"));
        // ParseQueryText takes no argument: the query field has to be attached first for its
        // option block to be read.
        model->SetQueryField(&query);
        model->ParseQueryText();
        // As the grid shows it: every column visible.
        model->RebuildColumnMap();
        return *model;
    }
    // The dialog on the record, shown (its opening runs) and active.
    std::unique_ptr<xfSqlUpdateDlg> Show(int record) {
        auto dialog = std::make_unique<xfSqlUpdateDlg>();
        // The model and the record are set before show(), because the opening fills the grid from
        // them.
        dialog->SetModel(model);
        dialog->SetRecordIndex(record);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        QApplication::processEvents();
        return dialog;
    }
    // Types the text into the value cell of the model's column i, as a user replaces it.
    static void Type(xfSqlUpdateGrid& grid, int column, const QString& text) {
        // An ASSERT ends only the function it stands in: when typing fails, the test is marked
        // failed but goes on after its call of Type.
        ASSERT_TRUE(kvtest::TypeIntoSqlUpdateCell(grid, column, text));
    }
    static QString Shown(xfSqlUpdateGrid& grid, int column) {
        // Tests count in model columns, and RowOfColumn turns such a number into a grid row.
        // QTableWidget::item() returns nullptr for a cell without an item, so this suits only
        // value cells that have been filled.
        return grid.item(xfSqlUpdateGrid::RowOfColumn(column), xfSqlUpdateGrid::kValueColumn)->text();
    }
    static QAbstractButton* Save(xfSqlUpdateDlg& dialog) {
        // The cast gives nullptr when the dialog has no such button, and the callers use the
        // result unchecked.
        return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk));
    }

    xfFormatModel master;
    xfFieldModel query{L"ORDSQL", L'A'};
    xfDynamicSQLModel* model = nullptr;
    // Declared before scopedBoxes, which refers to it, so it is built first and destroyed last.
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

// Option 602 names no file to update, so there is nothing to edit or save.
TEST_F(SqlUpdateDialogTest, WithoutDefinitionsTheRecordIsOnlyShown) {
    Load(L"<?602=CUSTNO;?>");
    const auto dialog = Show(1);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("SQL Detail"));
    EXPECT_FALSE(Save(*dialog)->isEnabled());
    xfSqlUpdateGrid& grid = dialog->GetGrid();
    // Five columns take two grid rows each, hence 10. The labels of columns 0 and 2 are therefore
    // in rows 0 and 4: the first is the heading in capitals, the second the field name, as CITY
    // has no heading.
    ASSERT_EQ(grid.rowCount(), 10);
    for (int column = 0; column < 5; ++column) {
        EXPECT_FALSE(grid.IsEditCell(xfSqlUpdateGrid::RowOfColumn(column))) << column;
    }
    EXPECT_EQ(grid.item(0, xfSqlUpdateGrid::kLabelColumn)->text(), QStringLiteral("CLIENTE"));
    EXPECT_EQ(grid.item(4, xfSqlUpdateGrid::kLabelColumn)->text(), QStringLiteral("CITY"));
    EXPECT_EQ(Shown(grid, 1), QStringLiteral("Bianchi Srl"));
}

TEST_F(SqlUpdateDialogTest, ChangedFieldsBecomeTheUpdateOfTheirFiles) {
    Load(L"<?650(MYLIB/CUST:NAME, CITY, DESCRIPTION;ORDERS:QTY;)?>");
    // The city keeps the case it is typed in; the other fields are upper case.
    auto lowerCase = std::make_unique<xfAttribute>(kKeywordCheckCode, L"LC");
    lowerCase->value = L"LC";
    model->GetColumnField(2)->AddAttribute(std::move(lowerCase));
    const auto dialog = Show(0);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("SQL Update"));
    EXPECT_TRUE(Save(*dialog)->isEnabled());
    ASSERT_EQ(dialog->GetDefinitions().size(), 2u);
    xfSqlUpdateGrid& grid = dialog->GetGrid();
    // CUSTNO is in no definition, so it can't be edited, though it still helps to identify the
    // record in the WHERE part.
    EXPECT_FALSE(grid.IsEditCell(xfSqlUpdateGrid::RowOfColumn(0)));
    EXPECT_TRUE(grid.IsEditCell(xfSqlUpdateGrid::RowOfColumn(1)));
    EXPECT_TRUE(grid.IsEditCell(xfSqlUpdateGrid::RowOfColumn(3)));
    // The first updatable field is current.
    EXPECT_EQ(grid.currentRow(), xfSqlUpdateGrid::RowOfColumn(1));

    // The quantity is typed twice to show that only the last value counts: SET gets 25, while
    // WHERE keeps the host's 12 and not the 20 in between.
    Type(grid, 3, QStringLiteral("20"));
    Type(grid, 3, QStringLiteral("25"));
    Type(grid, 1, QStringLiteral("rossi spa"));
    Type(grid, 2, QStringLiteral("Monza"));
    Type(grid, 4, QStringLiteral("bulloni"));
    EXPECT_EQ(Shown(grid, 1), QStringLiteral("ROSSI SPA"));
    EXPECT_EQ(Shown(grid, 2), QStringLiteral("Monza"));
    EXPECT_EQ(model->GetRow(0)->GetChangeCode(), L'C');
    EXPECT_EQ(model->GetRow(1)->GetChangeCode(), L' ');

    std::string document;
    // The result counts changed rows, not fields: four columns were edited in one record, which
    // makes 1.
    ASSERT_EQ(grid.BuildUpdateDocument(document), 1);
    document = kvtest::CompactXml(document);
    // SET holds the changed fields, grouped under the file that lists them. WHERE holds the values
    // the host sent, changed or not, so that the update finds the record as it was read.
    const std::vector<std::string> present = {
        "<FILE NAME=\"CUST\" LIB=\"MYLIB\"><SET FIELD=\"NAME\">ROSSI SPA</SET><SET FIELD=\"CITY\">Monza</SET>"
        "</FILE>",
        "<FILE NAME=\"ORDERS\" LIB=\"*LIBL\"><SET FIELD=\"QTY\">25</SET></FILE>",
        "<WHERE><FIELD NAME=\"CUSTNO\">000101</FIELD><FIELD NAME=\"NAME\">Rossi Spa</FIELD>"
        "<FIELD NAME=\"CITY\">Milano</FIELD><FIELD NAME=\"QTY\">12</FIELD></WHERE>",
    };
    for (const std::string& part : present) {
        EXPECT_NE(document.find(part), std::string::npos) << part << "\n" << document;
    }
    // An 11-character name is in neither part, though it was changed and listed.
    EXPECT_EQ(document.find("DESCRIPTION"), std::string::npos) << document;
    // Searched in capitals because "bulloni" is turned to upper case on entry; the lower-case word
    // would be missing even if the field were sent.
    EXPECT_EQ(document.find("BULLONI"), std::string::npos) << document;

    EXPECT_TRUE(dialog->grab().save(kvtest::ScreenshotPath("sqlUpdate.png")));

    // Moving on keeps the widths and kinds of the first fill and shows the next record.
    const int labelWidth = grid.columnWidth(xfSqlUpdateGrid::kLabelColumn);
    // The edits of record 0 are still unsaved here. They live in the model's row, so going forward
    // and back shows 25 again.
    dialog->OnNext();
    EXPECT_EQ(dialog->GetRecordIndex(), 1);
    EXPECT_EQ(Shown(grid, 1), QStringLiteral("Bianchi Srl"));
    EXPECT_EQ(grid.columnWidth(xfSqlUpdateGrid::kLabelColumn), labelWidth);
    EXPECT_TRUE(grid.IsEditCell(xfSqlUpdateGrid::RowOfColumn(3)));
    dialog->OnPrevious();
    EXPECT_EQ(Shown(grid, 3), QStringLiteral("25"));
}

TEST_F(SqlUpdateDialogTest, TabMovesBetweenTheEditCellsAndLeavesAfterTheLast) {
    // The option block may also stand in square brackets. It makes columns 1 and 3 editable, so
    // Tab has to skip CITY between them.
    Load(L"[650(CUST:NAME;ORDERS:QTY;)]");
    const auto dialog = Show(0);
    xfSqlUpdateGrid& grid = dialog->GetGrid();
    grid.setFocus();
    grid.setCurrentCell(xfSqlUpdateGrid::RowOfColumn(1), xfSqlUpdateGrid::kValueColumn);
    QTest::keyClick(&grid, Qt::Key_Tab);
    EXPECT_EQ(grid.currentRow(), xfSqlUpdateGrid::RowOfColumn(3));
    EXPECT_EQ(QApplication::focusWidget(), &grid);
    QTest::keyClick(&grid, Qt::Key_Backtab);
    EXPECT_EQ(grid.currentRow(), xfSqlUpdateGrid::RowOfColumn(1));
    // Back to the last edit cell, QTY, so that the next Tab has none left to go to.
    QTest::keyClick(&grid, Qt::Key_Tab);
    // Past the last edit cell the first one is current again and the focus leaves the grid.
    QTest::keyClick(&grid, Qt::Key_Tab);
    EXPECT_EQ(grid.currentRow(), xfSqlUpdateGrid::RowOfColumn(1));
    EXPECT_NE(QApplication::focusWidget(), &grid);
    EXPECT_NE(QApplication::focusWidget(), nullptr);
}

// One quantity goes through the whole life of an edit: 7 from the host, 9 typed and not sent, 7
// again after leaving, then 10 typed in a new dialog. WHERE must say 7 throughout.
TEST_F(SqlUpdateDialogTest, SaveSaysWhenNothingChangedOrNothingReachedTheHostAndEsciPutsTheHostsValuesBack) {
    Load(L"<?650(ORDERS:QTY;)?>");
    auto dialog = Show(2);
    QTest::mouseClick(Save(*dialog), Qt::LeftButton);
    // Stops the test when no box came up, since the next lines read the first entry.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].messageId, kMsgSqlUpdateNothingChanged);
    EXPECT_EQ(boxes.Shown()[0].text, L"Nessun record modificato.");
    EXPECT_EQ(boxes.Shown()[0].icon, xfMsgIcon::Information);

    // This form has no session: nothing is sent, the user is told so, and the change is kept for the
    // next Save.
    Type(dialog->GetGrid(), 3, QStringLiteral("9"));
    QTest::mouseClick(Save(*dialog), Qt::LeftButton);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, kTextSqlUpdateNotSent);
    EXPECT_EQ(boxes.Shown()[1].icon, xfMsgIcon::Error);
    EXPECT_EQ(model->GetRow(2)->GetChangeCode(), L'C');
    std::string document;
    // The failed Save has not used up the change: the row is still counted, and its old value is
    // still the host's.
    EXPECT_EQ(dialog->GetGrid().BuildUpdateDocument(document), 1);
    document = kvtest::CompactXml(document);
    EXPECT_NE(document.find("<FIELD NAME=\"QTY\">7</FIELD>"), std::string::npos) << document;

    // Esci puts back what the host sent, in the result and in the dialog's cell: the next update names
    // the host's value, not the one left.
    dialog->reject();
    EXPECT_EQ(model->GetRow(2)->GetChangeCode(), L' ');
    ASSERT_NE(model->GetRowCellField(2, 3), nullptr);
    EXPECT_EQ(model->GetRowCellField(2, 3)->GetValue(), L"7");
    EXPECT_EQ(Shown(dialog->GetGrid(), 3), QStringLiteral("7"));
    dialog.reset();
    // The second dialog is opened on the same model, so a 9 left behind in the row would show up
    // here.
    dialog = Show(2);
    EXPECT_EQ(Shown(dialog->GetGrid(), 3), QStringLiteral("7"));
    EXPECT_EQ(dialog->GetGrid().BuildUpdateDocument(document), 0);
    Type(dialog->GetGrid(), 3, QStringLiteral("10"));
    ASSERT_EQ(dialog->GetGrid().BuildUpdateDocument(document), 1);
    document = kvtest::CompactXml(document);
    EXPECT_NE(document.find("<SET FIELD=\"QTY\">10</SET>"), std::string::npos) << document;
    EXPECT_NE(document.find("<FIELD NAME=\"QTY\">7</FIELD>"), std::string::npos) << document;

    // A dialog that ends any other way keeps nothing unsaved either.
    dialog.reset();
    // This dialog was destroyed with 10 typed and without reject(), so its destruction alone has
    // to restore the row. The model can still be read because master owns it, not the dialog.
    EXPECT_EQ(model->GetRowCellField(2, 3)->GetValue(), L"7");
    EXPECT_EQ(model->GetRow(2)->GetChangeCode(), L' ');
}

} // namespace
