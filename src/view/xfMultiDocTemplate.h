#pragma once
// The session template: opens a session window for a command. It makes the document, runs the document's
// first request, and only when that shows a screen makes the child frame around the view its factory
// builds and puts it in the main frame's window area. Two templates exist in a run: the session template
// and the query template, whose documents derive from xfDoc.
#include "xfChildFrame.h"

#include <functional>
#include <memory>
#include <string>

class xfDoc;

inline constexpr int kSessionTemplateId = 2220;
inline constexpr unsigned kMsgCannotCreateDocument = 61700;

using xfDocFactory = std::function<std::unique_ptr<xfDoc>()>;

class xfMultiDocTemplate {
public:
    // Without a view factory the template makes form views; without a document factory, plain session
    // documents.
    explicit xfMultiDocTemplate(xfViewFactory makeView = {}, xfDocFactory makeDocument = {});
    virtual ~xfMultiDocTemplate() = default;
    xfMultiDocTemplate(const xfMultiDocTemplate&) = delete;
    xfMultiDocTemplate& operator=(const xfMultiDocTemplate&) = delete;

    // The new document (owned by its frame), or nullptr when the first request showed no screen or the
    // window could not be made; every failure has been reported by then.
    xfDoc* OpenDocumentFile(const std::wstring& command, bool makeVisible);

    [[nodiscard]] int GetResourceId() const { return kSessionTemplateId; }
    void SetViewFactory(xfViewFactory makeView) { m_makeView = std::move(makeView); }

protected:
    virtual std::unique_ptr<xfDoc> CreateNewDocument();
    // The frame, in the main frame's window area when there is one; nullptr when it could not be made.
    virtual xfChildFrame* CreateNewFrame(std::unique_ptr<xfDoc> document);
    // The view's initial update, the title, and the frame shown when asked.
    virtual void InitialUpdateFrame(xfChildFrame& frame, xfDoc& document, bool makeVisible);

private:
    xfViewFactory m_makeView;
    xfDocFactory m_makeDocument;
};
