#pragma once
// Where no help agent takes a document, the client shows it itself: a page of the host in a window that
// fetches nothing, runs nothing and follows no link; any other file is opened on the desktop (which never
// runs what the host sent).
#include <QTextBrowser>

#include <string>

class xfHelpPageBrowser : public QTextBrowser {
public:
    explicit xfHelpPageBrowser(QWidget* parent = nullptr);

protected:
    // Nothing a page names is loaded: no picture, style sheet or other page, local or remote.
    QVariant loadResource(int type, const QUrl& name) override;
};

// Shows the help document of the host path (a page in an xfHelpPageBrowser window that deletes itself when
// closed, any other file through the desktop). The local copy comes from the objects cache, fetched
// directly. The window shown, or none.
xfHelpPageBrowser* xfShowHelpDocument(const std::wstring& hostPath, const std::wstring& library);
