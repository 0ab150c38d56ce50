// What the whole-client runs of the grids share: the grid the one session window shows, the events a click
// or a key leaves to settle, a screen shown from the customer list, the rows, columns and cells of a grid,
// and the rows the host was sent.
#pragma once

#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "xfMainFrame.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <map>
#include <string>
#include <vector>

namespace kvtest {

// The grid of the screen the one session window shows (a subfile whose control record left the screen is
// hidden), or null.
inline xfSubfileControlEx* ShownSessionGrid(const CKestrav400App* app) {
    if (app == nullptr || app->GetMainFrame() == nullptr) {
        return nullptr;
    }
    const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
    if (windows.size() != 1) {
        return nullptr;
    }
    for (xfSubfileControlEx* grid : windows[0]->findChildren<xfSubfileControlEx*>()) {
        if (grid->isVisibleTo(windows[0])) {
            return grid;
        }
    }
    return nullptr;
}

// Posted events and deferred deletes run until the run is still.
inline void SettleEvents() {
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The grid column that shows the field of that name, or -1.
inline int GridColumnOf(xfSubfileControl& grid, const wchar_t* name) {
    xfSubfileModelEx* subfile = grid.GetSubfile();
    for (int i = 0; i < subfile->GetColumnCount(); ++i) {
        if (subfile->GetColumnField(i)->GetName() == name) {
            return grid.GetFieldColumn(i);
        }
    }
    return -1;
}

// Enter on the first screen shows the customer list: its grid, or null.
inline xfSubfileControlEx* ShowTheList(const CKestrav400App* app) {
    const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
    if (windows.size() != 1 || windows[0]->focusWidget() == nullptr) {
        return nullptr;
    }
    QTest::keyClick(windows[0]->focusWidget(), Qt::Key_Return);
    SettleEvents();
    xfSubfileControlEx* list = ShownSessionGrid(app);
    return list != nullptr && list->GetSubfile()->GetName() == L"KVLIST" ? list : nullptr;
}

// The customer list shown, the key then shows the screen of that subfile from it. That screen's grid, or
// null.
inline xfSubfileControlEx* ShowFromTheList(const CKestrav400App* app, Qt::Key key,
                                           const wchar_t* subfileName) {
    xfSubfileControlEx* list = ShowTheList(app);
    if (list == nullptr) {
        return nullptr;
    }
    QTest::keyClick(list, key);
    SettleEvents();
    xfSubfileControlEx* grid = ShownSessionGrid(app);
    return grid != nullptr && grid->GetSubfile()->GetName() == subfileName ? grid : nullptr;
}

// The model row of the folder or data row whose field shows the text, or -1.
inline int RowShowing(xfSubfileControlEx& grid, const wchar_t* field, const wchar_t* text, bool folder) {
    xfSubfileModelEx& model = *grid.GetSubfile();
    for (int i = 0; i < model.GetRowCount(); ++i) {
        xfSubfileRow* row = model.GetRow(i);
        xfFieldModel* shown = row->FindField(field);
        if (row->IsGenerated() == 0 && (row->IsGroupRow() != 0) == folder && shown != nullptr &&
            shown->GetShownText() == text) {
            return i;
        }
    }
    return -1;
}

// The grid column whose first data row's cell shows the field of that name (tree columns counted), or -1.
inline int CellColumnOf(const xfSubfileControlEx& grid, const wchar_t* name) {
    for (int c = 1; c <= grid.GetGridColumnCount(); ++c) {
        const xfFieldModel* field = grid.GetColumnFieldAt(grid.GetCellFieldIndex(2, c));
        if (field != nullptr && field->GetName() == name) {
            return c;
        }
    }
    return -1;
}

// A left click on the cell of a model row and grid column.
inline void ClickCell(xfSubfileControlEx& grid, int modelRow, int gridColumn) {
    const QModelIndex index = grid.IndexOfCell(modelRow + 2, gridColumn);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(index).center());
    SettleEvents();
}

// The rows of the last PROCEED, when it names that master format: each KVROW's elements by name.
inline std::vector<std::map<std::string, std::string>> SentRows(const TestGateway& gateway,
                                                                const std::string& master) {
    std::vector<std::map<std::string, std::string>> out;
    const std::vector<Json> proceeds = GatewayRequests(gateway, "PROCEED");
    if (proceeds.empty() || RequestHead(proceeds.back(), "MSTFMTN") != master) {
        return out;
    }
    const std::string& body = proceeds.back()["body"].text;
    for (std::size_t at = body.find("<KVROW>"); at != std::string::npos; at = body.find("<KVROW>", at + 1)) {
        const std::size_t end = body.find("</KVROW>", at);
        std::map<std::string, std::string> row;
        for (std::size_t open = body.find('<', at + 7); open < end; open = body.find('<', open + 1)) {
            if (body[open + 1] == '/') {
                continue;
            }
            const std::size_t nameEnd = body.find_first_of(" >", open);
            const std::size_t textStart = body.find('>', open) + 1;
            row[body.substr(open + 1, nameEnd - open - 1)] =
                body.substr(textStart, body.find('<', textStart) - textStart);
        }
        out.push_back(row);
    }
    return out;
}

} // namespace kvtest
