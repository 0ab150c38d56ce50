// A whole run of the client against the simulated gateway's "gridcmds" scenario, on the demo's customer
// list: three records dragged from their customer numbers and dropped on the services bar's "Elimina" start
// one host command holding the three deletions; a customer number's "Comandi" offers its commands and the
// one chosen starts with the record's number; the row heading's "Comandi" offers the hidden key's "Visualizza
// ordini"; "Verifica Allegati" offers one attachment command of the customer number.
#include "../shell/kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "kvGridRun.h"
#include "xfBarButton.h"
#include "xfCmdSrvBar.h"
#include "xfFieldMenu.h"
#include "xfFormatViewport.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfText.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragLeaveEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace {

// The menu's entries by text, submenus as their title and entries in braces.
std::string Texts(const QMenu& menu) {
    std::string out;
    for (const QAction* action : menu.actions()) {
        out += out.empty() ? "" : " | ";
        if (action->isSeparator()) {
            out += "-";
        } else if (action->menu() != nullptr) {
            out += action->text().toStdString() + "{" + Texts(*action->menu()) + "}";
        } else {
            out += action->text().toStdString();
        }
    }
    return out;
}

// The id of the entry with that text, in the menu or its submenus; 0 when none.
int IdOf(const QMenu& menu, const QString& text) {
    for (const QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            if (const int id = IdOf(*action->menu(), text); id != 0) {
                return id;
            }
        } else if (action->text() == text) {
            return action->data().toInt();
        }
    }
    return 0;
}

// The grid's window with the menu drawn at its point, for a person to look at.
void SaveMenuPicture(QWidget& window, QMenu& menu, const QPoint& global, const char* name) {
    menu.adjustSize();
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    const QPoint at = window.mapFromGlobal(global);
    painter.drawPixmap(std::min(at.x(), picture.width() - menu.width()),
                       std::min(at.y(), picture.height() - menu.height()), menu.grab());
    painter.end();
    EXPECT_TRUE(picture.save(kvtest::ScreenshotPath(name)));
}

class GridRowDragRun : public kvtest::ClientRunTest {
protected:
    void SetUp() override {
        ClientRunTest::SetUp();
        StartScenarioGateway("gridcmds");
        ASSERT_TRUE(StartClient());
        kvtest::SettleEvents();
        QApplication::setActiveWindow(app->GetMainFrame());
        grid = kvtest::ShowTheList(app.get());
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->GetSubfile()->GetName(), L"KVLIST");
        ASSERT_GE(grid->GetSubfile()->GetRowCount(), 3);
    }
    void EndRun() override {
        xfSetDragRunner(nullptr);
        xfSetMenuChooser(nullptr);
    }
    [[nodiscard]] std::vector<std::string> Started() const {
        std::vector<std::string> bodies;
        for (const kvtest::Json& request : kvtest::GatewayRequests(*gateway, "STARTSEC")) {
            bodies.push_back(request["body"].text);
        }
        return bodies;
    }
    [[nodiscard]] static xfBarButton* ButtonOf(const QString& caption) {
        xfCmdSrvBar* bar = xfGetCmdSrvBar();
        for (int i = 0; bar != nullptr && i < xfCmdSrvBar::kPoolSize; ++i) {
            xfBarButton* button = bar->GetButton(i);
            if (button != nullptr && button->width() > 0 && button->GetCaption() == caption) {
                return button;
            }
        }
        return nullptr;
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
    xfSubfileControlEx* grid = nullptr;
};

TEST_F(GridRowDragRun, ThreeRecordsDroppedOnTheDeleteServiceStartOneCommandWithTheThree) {
    const int number = kvtest::GridColumnOf(*grid, L"CUSTNO");
    ASSERT_GE(number, 1);
    // Records 1 to 3 selected as the row headings select them, Shift held for the last.
    QHeaderView* rows = grid->verticalHeader();
    const auto rowPoint = [rows](int record) {
        return QPoint(rows->width() / 2, rows->sectionViewportPosition(record) + rows->sectionSize(record) / 2);
    };
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(2));
    kvtest::SettleEvents();
    for (int record = 0; record < 3; ++record) {
        ASSERT_TRUE(grid->selectionModel()->isRowSelected(record, QModelIndex())) << record;
    }

    bool dropped = false;
    const std::size_t before = Started().size();
    // Qt's drag loop waits for a person: the drag leaves the grid, then drops on the bar's button.
    xfSetDragRunner([&](QDrag& drag) {
        // The records' commands: the copy and the deletion of each, the latter a delete service.
        EXPECT_FALSE(grid->GetDragText().empty());
        EXPECT_TRUE(grid->GetDragServices()[0]);
        // Leaving the grid, the drag offers the services of the commands it carries on the bar.
        grid->AddServiceCommands();
        QApplication::processEvents();
        std::vector<std::string> captions;
        for (int i = 0; xfGetCmdSrvBar() != nullptr && i < xfCmdSrvBar::kPoolSize; ++i) {
            if (xfBarButton* button = xfGetCmdSrvBar()->GetButton(i); button != nullptr && button->width() > 0) {
                captions.push_back(button->GetCaption().toStdString());
            }
        }
        EXPECT_EQ(captions, std::vector<std::string>{"Elimina"});
        if (xfBarButton* remove = ButtonOf(QStringLiteral("Elimina"))) {
            (void)remove->GetDropTarget().OnDrop(*drag.mimeData(), QPoint(5, 5));
            dropped = true;
        }
        return Qt::CopyAction;
    });
    // The drag starts from the selected second record's customer number.
    EXPECT_EQ(grid->OnStartRowDrag(grid->GetFirstDataRow() + 1, number), 1);
    kvtest::SettleEvents();
    ASSERT_TRUE(dropped);

    const std::vector<std::string> started = Started();
    ASSERT_EQ(started.size(), before + 1);
    const std::string& body = started.back();
    for (int record = 0; record < 3; ++record) {
        const std::wstring value = grid->GetSubfile()->GetRow(record)->FindField(L"CUSTNO")->GetShownText();
        const std::string tag = "<CMD" + std::to_string(record + 1) + ">";
        const std::size_t at = body.find(tag);
        ASSERT_NE(at, std::string::npos) << body;
        // The customer number as its parameter takes it: six digits, zeros in front.
        std::string digits = xfToUtf8(value);
        digits.insert(0, digits.size() < 6 ? 6 - digits.size() : 0, '0');
        EXPECT_NE(body.find("CUSTDLT) PARM('" + digits + "')</CMD", at), std::string::npos) << body;
    }
    EXPECT_EQ(body.find("<CMD4>"), std::string::npos) << body;
}

// The row heading's commands are those of the record's hidden columns: CUSTKEY's orders.
TEST_F(GridRowDragRun, TheRowHeadingsCommandsOfferTheHiddenKeysOrdersWhichStartWithTheRecordsKey) {
    std::vector<std::string> opened;
    xfSetMenuChooser([&](QMenu& menu, const QPoint& point) {
        opened.push_back(Texts(menu));
        if (opened.size() == 1) {
            return 9200;
        }
        SaveMenuPicture(*grid->window(), menu, point, "grid-row-menu.png");
        return IdOf(menu, QStringLiteral("Visualizza ordini"));
    });
    QHeaderView* rows = grid->verticalHeader();
    const QPoint second(rows->width() / 2, rows->sectionViewportPosition(1) + rows->sectionSize(1) / 2);
    const std::size_t before = Started().size();
    QTest::mouseClick(rows->viewport(), Qt::RightButton, Qt::NoModifier, second);
    kvtest::SettleEvents();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[1].find("Visualizza ordini"), std::string::npos) << opened[1];
    const std::vector<std::string> started = Started();
    ASSERT_EQ(started.size(), before + 1);
    const std::wstring key = grid->GetSubfile()->GetRow(1)->FindField(L"CUSTKEY")->GetShownText();
    EXPECT_NE(started.back().find("ORDDSP) PARM('" + xfToUtf8(key)), std::string::npos) << started.back();
}

TEST_F(GridRowDragRun, TheAttachmentsCheckOffersTheCustomerNumbersAttachmentCommand) {
    std::vector<std::string> opened;
    xfSetMenuChooser([&](QMenu& menu, const QPoint& point) {
        opened.push_back(Texts(menu));
        SaveMenuPicture(*grid->window(), menu, point, "grid-attachments-menu.png");
        return 0;
    });
    EXPECT_EQ(grid->OnCommand(9082), 1);
    ASSERT_EQ(opened.size(), 1u);
    // One command a column: the first of the customer number's attachment commands.
    EXPECT_EQ(opened[0], "Documenti del cliente");
}

} // namespace

namespace {

TEST_F(GridRowDragRun, ACellsCommandsMenuStartsTheCommandChosenWithTheRecordsValue) {
    const int number = kvtest::GridColumnOf(*grid, L"CUSTNO");
    ASSERT_GE(number, 1);
    std::vector<std::string> opened;
    xfSetMenuChooser([&](QMenu& menu, const QPoint& point) {
        opened.push_back(Texts(menu));
        if (opened.size() == 1) {
            return 9200;
        }
        SaveMenuPicture(*grid->window(), menu, point, "grid-cell-commands-menu.png");
        return IdOf(menu, QStringLiteral("Visualizza cliente"));
    });
    const std::size_t before = Started().size();
    const QPoint cell = grid->visualRect(grid->IndexOfCell(grid->GetFirstDataRow() + 1, number)).center();
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, cell);
    kvtest::SettleEvents();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[1].find("Visualizza cliente"), std::string::npos) << opened[1];
    const std::vector<std::string> started = Started();
    ASSERT_EQ(started.size(), before + 1);
    const std::wstring value = grid->GetSubfile()->GetRow(1)->FindField(L"CUSTNO")->GetShownText();
    EXPECT_NE(started.back().find("CUSTDSP) PARM('000" + xfToUtf8(value)), std::string::npos) << started.back();
}

} // namespace
