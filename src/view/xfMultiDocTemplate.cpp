/*
 * Opens a session in a fixed order: document, first request, frame, initial update. The document
 * belongs to the opening call until it is moved into the frame, so a refused request drops it
 * before any window exists. The steps are virtual, so a derived template can replace one and keep
 * the order.
 */
#include "xfMultiDocTemplate.h"

#include "xfDoc.h"
#include "xfFormView.h"
#include "xfMainFrameServices.h"
#include "xfMessageBox.h"
#include "xfResourceString.h"
#include "xfWaitCursor.h"

#include <QMdiArea>

namespace {

constexpr const wchar_t* kTextCannotCreateDocument = L"Impossibile creare un documento vuoto.";

void ReportCannotCreate() {
    xfResourceString text;
    text.Load(kMsgCannotCreateDocument, kTextCannotCreateDocument);
    xfMessageBoxRequest box;
    box.messageId = kMsgCannotCreateDocument;
    box.text = text;
    xfMessageBox(box);
}

} // namespace

xfMultiDocTemplate::xfMultiDocTemplate(xfViewFactory makeView, xfDocFactory makeDocument)
    : m_makeView(makeView ? std::move(makeView) : xfFormView::Factory()),
      m_makeDocument(std::move(makeDocument)) {}

std::unique_ptr<xfDoc> xfMultiDocTemplate::CreateNewDocument() {
    return m_makeDocument ? m_makeDocument() : std::make_unique<xfDoc>();
}

xfChildFrame* xfMultiDocTemplate::CreateNewFrame(std::unique_ptr<xfDoc> document) {
    auto* frame = new xfChildFrame();
    if (!frame->Create(std::move(document), m_makeView)) {
        // The frame has no parent yet, so nothing else would delete it.
        delete frame;
        return nullptr;
    }
    // Without a main frame or a window area the frame stays a top-level window.
    if (xfMainFrameServices* main = xfGetMainFrameServices();
        main != nullptr && main->GetMdiArea() != nullptr) {
        main->GetMdiArea()->addSubWindow(frame);
    }
    return frame;
}

void xfMultiDocTemplate::InitialUpdateFrame(xfChildFrame& frame, xfDoc& document, bool makeVisible) {
    // The view is filled before the title is set and the frame activated, so the window does not
    // come up ahead of its content. A view that is no xfDocView skips this update.
    if (auto* view = dynamic_cast<xfDocView*>(frame.GetView())) {
        view->OnInitialUpdate();
    }
    document.SetTitle();
    if (makeVisible) {
        frame.ActivateFrame();
    }
}

xfDoc* xfMultiDocTemplate::OpenDocumentFile(const std::wstring& command, bool makeVisible) {
    std::unique_ptr<xfDoc> document = CreateNewDocument();
    // The default creation does not return null; a document factory or an override can.
    if (!document) {
        ReportCannotCreate();
        return nullptr;
    }
    xfWaitCursor wait;
    // A refused first request has already told the user why; the document goes.
    if (!document->OnOpenDocument(command)) {
        return nullptr;
    }
    // Taken before the move below, which leaves the unique pointer empty; the frame keeps the
    // document alive afterwards.
    xfDoc* opened = document.get();
    xfChildFrame* frame = CreateNewFrame(std::move(document));
    if (frame == nullptr) {
        ReportCannotCreate();
        return nullptr;
    }
    InitialUpdateFrame(*frame, *opened, makeVisible);
    return opened;
}
