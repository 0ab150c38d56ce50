#pragma once
// Where no help agent takes a document, the client shows it itself: a page of the host in a window that
// fetches nothing, runs nothing and follows no link; any other file is opened on the desktop (which never
// runs what the host sent).
#include "xfHostPageResources.h"
#include "za400UIEnvironmentControl.h"

#include <QTextBrowser>

#include <string>

class xfBaseModel;
class xfKVHDC;

class xfHelpPageBrowser : public QTextBrowser {
public:
    explicit xfHelpPageBrowser(QWidget* parent = nullptr);

protected:
    // The page comes alone from the host: nothing it names is loaded, no picture, style sheet or other
    // page, local or remote.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    xfHostPageResources m_resources;
};

// Shows the help document of the host path (a page in an xfHelpPageBrowser window that deletes itself when
// closed, any other file through the desktop). The local copy comes from the objects cache, fetched
// directly. The window shown, or none.
xfHelpPageBrowser* xfShowHelpDocument(const std::wstring& hostPath, const std::wstring& library);

// Writes the help agent's parameter file of the arguments and hands it to the agent; when no agent takes
// it (the file is gone then), the document of the arguments' path is shown here. True when the agent took
// it.
bool xfSendHelpDocument(const xfHelpAgentArgs& args);

// Whoever hands a help document to the help agent for a subject of its own: the help document editor. The
// help search dialog asks it to show a document it found.
class xfHelpDocumentSender {
public:
    virtual ~xfHelpDocumentSender() = default;
    // True when the help agent took the document.
    virtual bool SendToHelpAgent(const xfKVHDC& descriptor) = 0;
};

// The editor's hand-over: the display file only with a format, the format's library or else the
// application's, "format + field" only for a field.
class xfEditorHelpDocumentSender : public xfHelpDocumentSender {
public:
    explicit xfEditorHelpDocumentSender(xfBaseModel* model) : m_model(model) {}
    bool SendToHelpAgent(const xfKVHDC& descriptor) override;

private:
    xfBaseModel* m_model;
};
