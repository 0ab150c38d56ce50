#pragma once
// A session against the simulated gateway's notes screen (tools/testhost/scenarios/notesflow): an order
// number, a notes box (code 45), a read-only text (code 48) and two numeric date fields of lengths 8 and
// 6 and a numeric notes box of 8 digits (CHKDT), on the demo's main frame.
#include "../view/kvControllerDoubles.h"
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "xfChildFrame.h"
#include "xfFormView.h"
#include "xfMultilineEditControl.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvtest {

class NotesSession : public GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        StartGateway("notesflow");
        ASSERT_NE(sessions.OpenDocumentFile(L"CALL PGM(KVDEMO/NOTPGM)", true), nullptr);
        ASSERT_FALSE(host->area->subWindowList().isEmpty());
        auto* frame = qobject_cast<xfChildFrame*>(host->area->subWindowList().back());
        host->window.activateWindow();
        QApplication::processEvents();
        view = qobject_cast<xfFormView*>(frame->GetView());
        ASSERT_NE(view, nullptr);
        notes = Box(L"NOTES");
        remark = Box(L"REMARK");
        ASSERT_NE(notes, nullptr);
        ASSERT_NE(remark, nullptr);
    }
    xfMultilineEditControl* Box(const wchar_t* name) const {
        return dynamic_cast<xfMultilineEditControl*>(FieldWidgetOf(view->GetCanvas(), name));
    }
    xfFormView* view = nullptr;
    xfMultilineEditControl* notes = nullptr;
    xfMultilineEditControl* remark = nullptr;
};

} // namespace kvtest
