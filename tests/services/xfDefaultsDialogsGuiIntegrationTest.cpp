// The saved-defaults dialogs in a client started as a person starts it, against the simulated gateway:
// "Gestione Default" lists the screen's defaults and deletes the chosen ones on the host under the key
// they were listed with, keeping those the host refuses; "Salvataggio Default" asks code and description
// and saves a date field as a relative date.
#include "../shell/kvClientRunFixture.h"
#include "kvGatewayLog.h"
#include "kvModalSteps.h"
#include "xfDefaultsDateDialog.h"
#include "xfDefaultsManagmentDialog.h"
#include "xfDefaultsSaveDialog.h"
#include "xfFieldModel.h"
#include "xfFieldViewport.h"
#include "xfFormView.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfMainFrame.h"
#include "xfMainMenu.h"
#include "xfMessageBox.h"
#include "xfServiceCredentials.h"
#include "xfVideoCustomizationDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Managment = xfDefaultsManagmentDialog;

// Undoes two XML escapes, the apostrophe first and the ampersand last. With "&amp;" last,
// "&amp;apos;" ends as "&apos;"; the other way round it would be unescaped twice and end as an
// apostrophe. Other entities are left as they stand.
std::string Unescaped(std::string text) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&apos;", "'"}, {"&amp;", "&"}}) {
        // The search goes on behind the text just written, so an "&" that came out of a
        // replacement is not taken as the start of another entity: "&amp;amp;" becomes "&amp;" and
        // not "&".
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

// Reads column 0 from the top row down, so a comparison with the result checks the order of the
// rows as well as which ones are left. Each row needs an item in that column.
QStringList Codes(const Managment& dialog) {
    QStringList codes;
    for (int row = 0; row < dialog.GetGrid()->rowCount(); ++row) {
        codes << dialog.GetGrid()->item(row, 0)->text();
    }
    return codes;
}

// Sends a real click to the grid's viewport, because visualItemRect answers in viewport
// coordinates. The modifiers make the selection: Ctrl adds the row, Shift extends from the row
// clicked before. The row must exist, with an item in column 1.
void ClickRow(Managment& dialog, int row, Qt::KeyboardModifiers modifiers = {}) {
    QTableWidget* grid = dialog.GetGrid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                      grid->visualItemRect(grid->item(row, 1)).center());
}

// Null when the dialog has no such control or the control is not a push button.
QPushButton* Button(const xfBaseDialog& dialog, int id) {
    return qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
}

// Five defaults of the entry screen, for a scenario written by the test.
constexpr const char* kFiveDefaults = R"(<?xml version="1.0" encoding="UTF-8"?>
<KVDOC><KVHEAD><ACTION>PROCEED</ACTION></KVHEAD>
<KVDFT><XDFTID>A1</XDFTID><XDFTDS>Uno</XDFTDS><XFUSER>DEMO</XFUSER><XDFTS>N</XDFTS></KVDFT>
<KVDFT><XDFTID>A2</XDFTID><XDFTDS>Due</XDFTDS><XFUSER>DEMO</XFUSER><XFLANG>ITA</XFLANG><XDFTS>N</XDFTS></KVDFT>
<KVDFT><XDFTID>A3</XDFTID><XDFTDS>Tre</XDFTDS><XFCOMP>001</XFCOMP><XDFTS>S</XDFTS></KVDFT>
<KVDFT><XDFTID>A4</XDFTID><XDFTDS>Quattro</XDFTDS><XFGRP>G'1</XFGRP><XDFTS>N</XDFTS></KVDFT>
<KVDFT><XDFTID>A5</XDFTID><XDFTDS>Cinque</XDFTDS><XDFTS>N</XDFTS></KVDFT>
</KVDOC>
)";

// Ties a running client to a gateway with a scenario of its own and records the message boxes. A
// test calls StartOn first, since the other helpers work on the client and gateway it starts; it
// then registers its dialog steps, sends a menu command and reads the gateway's log.
class DefaultsRun : public kvtest::ClientRunTest {
protected:
    // Steps still waiting for a dialog hold references to locals of the test body, which are gone
    // by now, so they are cancelled before the client is taken down.
    void TearDown() override {
        kvtest::CancelModalSteps();
        ClientRunTest::TearDown();
    }
    // The notes scenario with the entry screen at the start, these rules first; the client started on it.
    void StartOn(const std::string& rules = "", const std::string& file = "",
                 const std::string& content = "") {
        // Writes the scenario folder, opens the gateway on it and starts the client. It returns
        // nothing because the ASSERT macros can only be used in a void function.
        const std::filesystem::path folder = scratch.path() / "scenario";
        std::string all = R"({"method": "POST", "action": "START", "answer": "start.xml"})";
        // The caller's rules are joined in front with a comma, so they must be one or more JSON
        // objects without a trailing comma; with none the array holds just the START rule.
        if (!rules.empty()) {
            all = rules + ", " + all;
        }
        kvtest::WriteFile(folder / "rules.json", R"({"base": "notes", "rules": [)" + all + "]}");
        // The answer file that a rule names, such as "five.xml", goes beside rules.json, before
        // the gateway is given the folder.
        if (!file.empty()) {
            kvtest::WriteFile(folder / file, content);
        }
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{folder.string()});
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
        ASSERT_TRUE(StartClient());
        // Field takes the front of this list without looking whether it is empty, so exactly one
        // session window is made certain here.
        ASSERT_EQ(app->GetMainFrame()->GetMdiArea()->subWindowList().size(), 1);
        // The session's window is the active one and the cursor in the customer number, as after a click.
        auto* view = app->GetMainFrame()->GetMdiArea()->subWindowList().front()->findChild<xfFormView*>();
        ASSERT_NE(view, nullptr);
        view->OnActivateView(true);
        // The cast gives null both when the field was not found and when the widget is of another
        // type, so the one check below covers both.
        auto* number = dynamic_cast<xfFieldViewport*>(Field(L"CUSTNO"));
        ASSERT_NE(number, nullptr);
        number->NotifyFieldFocus();
    }
    // Climbs from the job's current format to its parent model when there is one, else answers the
    // format itself. Null when the active job is no xfJobModel or has no current format.
    xfFormatModel* Screen() const {
        auto* job = dynamic_cast<xfJobModel*>(env->GetActiveJob());
        xfFormatModel* format = job != nullptr ? job->GetCurrentFormat() : nullptr;
        return format != nullptr && format->GetParentModel() != nullptr ? format->GetParentModel() : format;
    }
    // Walks the widgets of the first session window and answers the first viewport whose field has
    // this name, or null. Viewports without a field are skipped. After a change of screen the
    // widget must be looked up again.
    QWidget* Field(const std::wstring& name) const {
        for (QWidget* widget :
             app->GetMainFrame()->GetMdiArea()->subWindowList().front()->findChildren<QWidget*>()) {
            auto* viewport = dynamic_cast<xfFieldViewport*>(widget);
            if (viewport != nullptr && viewport->GetField() != nullptr &&
                viewport->GetField()->GetName() == name) {
                return widget;
            }
        }
        return nullptr;
    }
    // A menu command: the session's window takes it from its queue.
    void Command(int id) {
        // The dialogs open while this function runs, so their WhenModal steps must be registered
        // before it is called. Several rounds of events are processed because handling one queued
        // event can post another.
        EXPECT_TRUE(xfMainMenuOnCommand(*app->GetMainFrame(), id));
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // One entry for each logged request of the action, in the order of the log. Comparing the
    // whole vector therefore checks the number of requests too: {"D1", "D2"} fails if a third one
    // was sent.
    std::vector<std::string> Heads(const std::string& action, const std::string& name) const {
        std::vector<std::string> heads;
        for (const kvtest::Json& entry : kvtest::GatewayRequests(*gateway, action)) {
            heads.push_back(Unescaped(kvtest::RequestHead(entry, name)));
        }
        return heads;
    }

    // Declared before scopedBoxes, which is built with a reference to it: members are built in
    // this order and destroyed in the reverse one.
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

// Selects two defaults, of which the host accepts one, and checks three things: the rows left in
// the dialog, the heads of both delete requests, and the single message about the refused one.
TEST_F(DefaultsRun, DeletingD1AndD2KeepsTheRefusedD2UnderTheListingsKey) {
    StartOn();
    // A screen of three formats, the last one greater than the others: each is part of the key.
    xfFormatModel* screen = Screen();
    ASSERT_NE(screen, nullptr);
    // A copy, not a reference: the list itself is overwritten on the next line and put back from
    // this copy after the command.
    const std::vector<std::wstring> active = screen->GetActiveFormats();
    screen->GetActiveFormats() = {L"KVLIST", L"KVENTRY", L"KVSALES"};
    // Counts the openings. Without it a dialog that never came up would skip the expectations in
    // the step unnoticed.
    int shown = 0;
    kvtest::WhenModal<Managment>([&](Managment& dialog) {
        ++shown;
        EXPECT_EQ(Codes(dialog), (QStringList{"D1", "D2", "D3"}));
        ClickRow(dialog, 0);
        ClickRow(dialog, 1, Qt::ControlModifier);
        QTest::mouseClick(Button(dialog, Managment::kDeleteId), Qt::LeftButton);
        // The host refused D2: it stays, in its row, and the user is told once.
        EXPECT_EQ(Codes(dialog), (QStringList{"D2", "D3"}));
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(Button(dialog, xfBaseDialog::kIdCancel), Qt::LeftButton);
    });
    Command(xfMainMenuCommand::kManageDefaults);
    screen->GetActiveFormats() = active;
    EXPECT_EQ(shown, 1);

    // Four parts padded to ten characters, 40 in all: the file, then the formats in alphabetical
    // order without their leading KV. KVLIST, set first above, so comes after KVENTRY.
    const std::string key = "CUSTDSPF  ENTRY     LIST      SALES     ";
    EXPECT_EQ(Heads("GETDFTLST", "DFTKEY"), std::vector<std::string>{key});
    EXPECT_EQ(Heads("KVDFTDEL", "DFTKEY"), (std::vector<std::string>{key, key}));
    EXPECT_EQ(Heads("KVDFTDEL", "DFTID"), (std::vector<std::string>{"D1", "D2"}));
    // Each pair below reads D1 then D2. The values differ between the two because every default is
    // deleted with the user, language, company and group it was listed with.
    EXPECT_EQ(Heads("KVDFTDEL", "KVUSR"), (std::vector<std::string>{"DEMO", ""}));
    EXPECT_EQ(Heads("KVDFTDEL", "KVLANGID"), (std::vector<std::string>{"ITA", ""}));
    EXPECT_EQ(Heads("KVDFTDEL", "KVCOMP"), (std::vector<std::string>{"", "001"}));
    EXPECT_EQ(Heads("KVDFTDEL", "KVGRPID"), (std::vector<std::string>{"", "VENDITE"}));
    EXPECT_EQ(Heads("KVDFTDEL", "STDDFT"), (std::vector<std::string>{"N", "Y"}));
    const std::vector<xfMessageBoxRequest> told = boxes.Shown();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].text.find(L"D2"), std::wstring::npos) << told[0].text;
    EXPECT_EQ(told[0].text.find(L"D1"), std::wstring::npos) << told[0].text;
    // The dialog was left with Cancel, so no default may have been fetched.
    EXPECT_TRUE(kvtest::GatewayRequests(*gateway, "GETDFT").empty());
}

// A click on row 1 and a Shift click on row 3 select A2, A3 and A4. Removing rows while going
// through a selection shifts the ones below, so the test checks both the codes sent and the codes
// left, A1 and A5.
TEST_F(DefaultsRun, DeletingRowsTwoToFourDeletesExactlyThoseThree) {
    StartOn(R"({"method": "POST", "action": "GETDFTLST", "answer": "five.xml"})", "five.xml", kFiveDefaults);
    kvtest::WhenModal<Managment>([&](Managment& dialog) {
        ASSERT_EQ(dialog.GetGrid()->rowCount(), 5);
        ClickRow(dialog, 1);
        ClickRow(dialog, 3, Qt::ShiftModifier);
        QTest::mouseClick(Button(dialog, Managment::kDeleteId), Qt::LeftButton);
        EXPECT_EQ(Codes(dialog), (QStringList{"A1", "A5"}));
        // What stays is still chosen by its row: the second row now is A5.
        ClickRow(dialog, 1);
        QTest::mouseClick(Button(dialog, Managment::kExecuteId), Qt::LeftButton);
    });
    Command(xfMainMenuCommand::kManageDefaults);

    EXPECT_EQ(Heads("KVDFTDEL", "DFTID"), (std::vector<std::string>{"A2", "A3", "A4"}));
    // One active format here, so the key has two parts of ten characters. The vector repeats it
    // for the three requests.
    EXPECT_EQ(Heads("KVDFTDEL", "DFTKEY"), std::vector<std::string>(3, "CUSTDSPF  ENTRY     "));
    EXPECT_EQ(Heads("KVDFTDEL", "KVADLIB"), std::vector<std::string>(3, "KVDEMO"));
    EXPECT_EQ(Heads("KVDFTDEL", "KVUSR"), (std::vector<std::string>{"DEMO", "", ""}));
    EXPECT_EQ(Heads("KVDFTDEL", "KVLANGID"), (std::vector<std::string>{"ITA", "", ""}));
    EXPECT_EQ(Heads("KVDFTDEL", "KVCOMP"), (std::vector<std::string>{"", "001", ""}));
    // The apostrophe in the group of A4 is compared in plain form, after Unescaped has been over
    // the logged head.
    EXPECT_EQ(Heads("KVDFTDEL", "KVGRPID"), (std::vector<std::string>{"", "", "G'1"}));
    // The listing marks a standard default with S, as for A3, while the delete request says Y; N
    // stays N.
    EXPECT_EQ(Heads("KVDFTDEL", "STDDFT"), (std::vector<std::string>{"N", "Y", "N"}));
    EXPECT_EQ(Heads("KVDFTDEL", "CDATAR"), std::vector<std::string>(3, "N"));
    // The description is left empty even though the listing gave one, such as "Due" for A2.
    EXPECT_EQ(Heads("KVDFTDEL", "DFTDES"), std::vector<std::string>(3, ""));
    EXPECT_EQ(Heads("KVDFTDEL", "DFTFLN"), std::vector<std::string>(3, ""));
    EXPECT_TRUE(boxes.Shown().empty());
    // The choice is fetched by its code.
    EXPECT_EQ(Heads("GETDFT", "DFTID"), std::vector<std::string>{"A5"});
}

// One menu command leads through three dialogs: the key's parts, the code and description, then
// the dates. Each step is registered for its own dialog type, and the counter proves that all
// three ran.
TEST_F(DefaultsRun, SavingADefaultTurnsADateFieldIntoARelativeDate) {
    StartOn();
    // F6: the new-order screen, whose shipping date holds a date.
    QWidget* number = Field(L"CUSTNO");
    ASSERT_NE(number, nullptr);
    QTest::keyClick(number, Qt::Key_F6);
    QCoreApplication::processEvents();
    auto* shipping = dynamic_cast<xfFieldViewport*>(Field(L"SHIPDT"));
    ASSERT_NE(shipping, nullptr);
    shipping->NotifyFieldFocus();
    using Keys = xfVideoCustomizationDlg;
    int steps = 0;
    kvtest::WhenModal<Keys>([&](Keys& dialog) {
        ++steps;
        QTest::mouseClick(qobject_cast<QCheckBox*>(dialog.GetDlgItem(Keys::kIdUseUser)), Qt::LeftButton);
        QTest::mouseClick(Button(dialog, xfBaseDialog::kIdOk), Qt::LeftButton);
    });
    kvtest::WhenModal<xfDefaultsSaveDialog>([&](xfDefaultsSaveDialog& dialog) {
        ++steps;
        // Typed in lower case on purpose: the request must carry "D9".
        QTest::keyClicks(dialog.GetDlgItem(xfDefaultsSaveDialog::kCodeId), QStringLiteral("d9"));
        QTest::keyClicks(dialog.GetDlgItem(xfDefaultsSaveDialog::kDescriptionId),
                         QStringLiteral("Fra dieci giorni"));
        QTest::mouseClick(Button(dialog, xfBaseDialog::kIdOk), Qt::LeftButton);
    });
    kvtest::WhenModal<xfDefaultsDateDialog>([&](xfDefaultsDateDialog& dialog) {
        ++steps;
        xfDefaultsDateGrid& grid = *dialog.GetGrid();
        int row = 0;
        // The order's dates by their labels, as the form shows them; the amount is no date.
        QStringList names;
        for (int each = 0; each < grid.rowCount(); ++each) {
            names << grid.item(each, xfDefaultsDateGrid::kName)->text();
        }
        EXPECT_EQ(names, (QStringList{QStringLiteral("Data consegna"), QStringLiteral("Data spedizione")}));
        // The row is looked up by its label, so the steps below don't depend on where the shipping
        // date stands in the grid.
        while (row < grid.rowCount() && grid.item(row, xfDefaultsDateGrid::kName)->text() != "Data spedizione") {
            ++row;
        }
        if (row >= grid.rowCount()) {
            ADD_FAILURE() << "no row of the shipping date";
            // The dialog is closed before the step gives up, since an open modal dialog would keep
            // the command from returning.
            dialog.reject();
            return;
        }
        EXPECT_EQ(grid.item(row, xfDefaultsDateGrid::kValue)->text(), QStringLiteral("03/15/2027"));
        // The choices are combo boxes laid over the cells, so they are reached through indexWidget
        // and not through the table's items.
        auto* meaning = qobject_cast<QComboBox*>(
            grid.indexWidget(grid.model()->index(row, xfDefaultsDateGrid::kMeaning)));
        auto* sign =
            qobject_cast<QComboBox*>(grid.indexWidget(grid.model()->index(row, xfDefaultsDateGrid::kSign)));
        ASSERT_NE(meaning, nullptr);
        ASSERT_NE(sign, nullptr);
        QTest::keyClick(meaning, Qt::Key_Down); // *TODAY
        QTest::keyClick(sign, Qt::Key_Down);    // +
        QTableWidgetItem* offset = grid.item(row, xfDefaultsDateGrid::kOffset);
        grid.setCurrentItem(offset);
        // Opens the cell's line edit as a child of the viewport, which is where it is looked up.
        // Return then commits the typed text to the cell.
        grid.editItem(offset);
        auto* editor = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("10"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::mouseClick(Button(dialog, xfBaseDialog::kIdOk), Qt::LeftButton);
    });
    Command(xfMainMenuCommand::kSaveDefaults);
    EXPECT_EQ(steps, 3);

    EXPECT_EQ(Heads("KVDFTSAVE", "DFTID"), std::vector<std::string>{"D9"});
    EXPECT_EQ(Heads("KVDFTSAVE", "DFTDES"), std::vector<std::string>{"Fra dieci giorni"});
    const std::vector<kvtest::Json> uploads = kvtest::GatewayRequests(*gateway, "*UPLOAD");
    ASSERT_EQ(uploads.size(), 1u);
    // The rule is put together from the row: *TODAY gives *TDY, then the sign and the offset, so
    // *TDY+10 stands in place of 03/15/2027. No format was picked, which gives *DMY.
    const std::string& body = uploads[0]["body"].text;
    EXPECT_NE(body.find(R"(<SHIPDT O="SHIPDT" T="*DMY">*TDY+10</SHIPDT>)"), std::string::npos) << body;
}

} // namespace
