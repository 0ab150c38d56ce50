#pragma once
// Session windows of the order-flow display file (tools/testhost/scenarios/sessionflow) without a host:
// a document whose root format read the display file and applied one of the scenario's answers, in a
// frame of the bare main frame, its form view brought up as the session template does it.
#include "../model/kvFormatTree.h"
#include "kvSessionHost.h"
#include "xfChildFrame.h"
#include "xfDoc.h"
#include "xfFormView.h"
#include "xfKestrav400Response.h"

#include <QApplication>

#include <fstream>
#include <sstream>
#include <string>

namespace kvtest {

inline std::string FlowFile(const std::string& name) {
    return std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/sessionflow/" + name;
}

// The display file read into `format`, then the answer applied.
inline void LoadFlowScreen(xfFormatModel& format, const std::string& answer) {
    xmlDocPtr doc = xfXmlParseFile(FlowFile("FLOWDSPF.xml"));
    ReadDisplayFile(xmlDocGetRootElement(doc), format);
    xmlFreeDoc(doc);
    std::ifstream in(FlowFile(answer), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    xfKestrav400Response response;
    response.LoadBuffer(bytes.str());
    format.ApplyResponse(response);
}

struct FlowSession {
    xfChildFrame* frame = nullptr;
    xfFormView* view = nullptr;
    [[nodiscard]] xfFormatModel& Root() const { return *frame->GetDocument()->GetRootFormat(); }
};

// Opens a session window on the host's area showing the answer's screen.
inline FlowSession OpenFlowSession(SessionHost& host, const std::string& answer = "start.xml") {
    auto document = std::make_unique<xfDoc>();
    LoadFlowScreen(*document->GetRootFormat(), answer);
    FlowSession session;
    session.frame = new xfChildFrame();
    session.frame->Create(std::move(document), xfFormView::Factory());
    host.area->addSubWindow(session.frame);
    session.view = qobject_cast<xfFormView*>(session.frame->GetView());
    session.view->OnInitialUpdate();
    session.frame->GetDocument()->SetTitle();
    session.frame->ActivateFrame();
    QApplication::processEvents();
    return session;
}

} // namespace kvtest
