#pragma once
// A document field (component code 54, fields named "WLOB_..."): the field's value is the path of a local
// file with a document the host sent, and the field shows it in a viewer over its rectangle, chosen by the
// file's extension: a web archive (".mht") in the HTML viewer, a text file (".txt") in a text box; any
// other document shows nothing. The user may edit the document; when the form's data goes to the model, an
// edited document is written back to its file and the field is marked changed, so that the request carries
// it to the host.
//
// The field's own window is a disabled gray rectangle under the viewer, hidden until a document shows.
//
// Only documents inside the process temporary folder (where the answers put them, links resolved) are
// read or written. The HTML viewer shows the page from the archive alone: it runs nothing, follows no link,
// and no picture or style sheet comes from the network or a local file.
#include "xfHostPageResources.h"
#include "xfStaticControl.h"
#include "xfWebArchive.h"
#include "xfWebArchivePictures.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBrowser>

#include <memory>
#include <string>

class xfStaticLobControl;

// The viewer protocol of a document field.
class xfLOBActiveXController : public xfFieldViewport {
public:
    // Makes the viewer over `rect` of `parent`, bound to the owner's field; true when made.
    virtual bool CreateViewer(xfStaticLobControl* /*owner*/, const QRect& /*rect*/, QWidget* /*parent*/,
                              int /*id*/) {
        return false;
    }
    virtual void LoadFile(const std::wstring& /*path*/) {}
    // Writes the document to the file; false, with the file as it was, when it could not be written.
    virtual bool SaveFile(const std::wstring& /*path*/) { return false; }
    virtual void RedrawViewer() {}
    virtual void ShowViewer() {}
    virtual void HideViewer() {}
    virtual void DestroyViewer() {}
    virtual void FocusViewer() {}
    [[nodiscard]] virtual bool IsModified() { return m_modified; }
    virtual void SetModified(bool modified) { m_modified = modified; }
    virtual void SetEditable(bool /*editable*/) {}

    [[nodiscard]] xfStaticLobControl* GetOwnerField() const { return m_ownerField; }
    // The viewer gaining the focus: the job records the field, unless the document is still loading.
    void OnFieldFocus() override;
    // The keys that move inside a document (up, down, page up and down) stay in the viewer; the others go
    // to the form as a field's do (Enter and Tab the form leaves to a document field).
    int RouteKeyMessage(int message, QEvent* event) override;

protected:
    // Binds the owner's field and format view and makes the controller that routes keys to the form.
    void BindToOwner(xfStaticLobControl* owner);

    xfStaticLobControl* m_ownerField = nullptr;
    bool m_modified = false;
};

// The HTML viewer: the page of a web archive in a text browser, editable while it has the focus unless the
// field is protected. Saved, the archive holds the edited page in the toolkit's HTML and its other parts as
// they were. A page too complex to lay out shows as its plain text and is never editable, so its archive is
// never saved over with that text.
class xfHTMLActiveXController final : public QTextBrowser, public xfLOBActiveXController {
public:
    xfHTMLActiveXController();
    ~xfHTMLActiveXController() override;

    bool CreateViewer(xfStaticLobControl* owner, const QRect& rect, QWidget* parent, int id) override;
    void LoadFile(const std::wstring& path) override;
    bool SaveFile(const std::wstring& path) override;
    void RedrawViewer() override { viewport()->update(); }
    void ShowViewer() override { show(); }
    void HideViewer() override { hide(); }
    void DestroyViewer() override { hide(); }
    void FocusViewer() override { setFocus(Qt::OtherFocusReason); }
    [[nodiscard]] bool IsModified() override;
    void SetModified(bool modified) override;
    // Editing on, unless the field is protected; editing off.
    void SetEditable(bool editable) override;
    void OnFieldFocus() override;
    int CreateController() override;

    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfHTMLActiveXController*>(this); }
    [[nodiscard]] const xfWebArchive& GetArchive() const { return m_archive; }
    // The references the page asked for that the archive does not hold (never fetched).
    [[nodiscard]] const QStringList& GetRefusedResources() const { return m_resources.GetRefused(); }
    // The pictures of the archive the page asked for that its document's budget could not hold, or whose
    // size could not be told before decoding (shown as missing pictures).
    [[nodiscard]] const QStringList& GetOverBudgetPictures() const { return m_overBudget; }

    // Only the archive's parts; nothing from the network or the file system.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    // A picture part of the archive decoded within the document's budget; a null image when it is not.
    QImage DecodePicture(const xfWebArchivePart& part, const QUrl& name);

    xfWebArchive m_archive;
    xfHostPageResources m_resources;
    // The pictures the page decodes: one budget for the whole document, made when it loads.
    std::unique_ptr<xfWebArchivePictures> m_pictures;
    QStringList m_overBudget;
    // The page is shown as its plain text (xfSetHostPage).
    bool m_shownAsText = false;
};

// The text viewer: a text box of several lines in the system's sans-serif font at 10 points. A file that
// begins with the little-endian byte-order mark is UTF-16, any other 8-bit text (CP1252) read line by line;
// it is saved as UTF-16 with its mark.
class xfTEXTActiveXController final : public QPlainTextEdit, public xfLOBActiveXController {
public:
    xfTEXTActiveXController();
    ~xfTEXTActiveXController() override;

    bool CreateViewer(xfStaticLobControl* owner, const QRect& rect, QWidget* parent, int id) override;
    void LoadFile(const std::wstring& path) override;
    bool SaveFile(const std::wstring& path) override;
    void RedrawViewer() override { viewport()->update(); }
    void ShowViewer() override { show(); }
    void HideViewer() override { hide(); }
    void DestroyViewer() override { hide(); }
    void FocusViewer() override { setFocus(Qt::OtherFocusReason); }
    int CreateController() override;

    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfTEXTActiveXController*>(this); }
    // The text as the file gave it (8-bit lines end with "\r\n").
    [[nodiscard]] const std::wstring& GetDocumentText() const { return m_text; }

    // The text of a file's bytes: UTF-16 after the mark, else CP1252 lines each ended with "\r\n".
    [[nodiscard]] static std::wstring DecodeDocument(std::string_view bytes);
    // The bytes of a saved text: the mark, then UTF-16 (little-endian) with "\r\n" line ends.
    [[nodiscard]] static std::string EncodeDocument(const QString& text);

private:
    std::wstring m_text;
    bool m_loading = false;
};

class xfStaticLobControl final : public xfStaticControl {
public:
    static constexpr int kViewerNone = 0;
    static constexpr int kViewerHtml = 16;
    static constexpr int kViewerText = 18;

    explicit xfStaticLobControl(QWidget* parent = nullptr);
    ~xfStaticLobControl() override;

    bool Create(xfFieldModel* model, xfFormatViewport* view) override;
    // Shows the document of the path in its viewer while the field's format is active and the field shown.
    void RefreshText() override;
    // Chooses the viewer by the path's extension and makes it once per kind; true when a viewer exists.
    virtual bool CreateViewer();

    // Towards the control: the field's value is the path and the document shows. Towards the model: an
    // edited document is written back and the field marked changed. A document that cannot be written
    // stays edited in the viewer, the field unchanged; the user is told and the exchange fails, so that
    // nothing goes to the host that would replace the user's text.
    int DoDataExchange(int save) override;
    int UpdateState() override { return 1; }
    void DetachModel() override;
    int OnTimerEvent(xfTimerEvent& event) override;
    int OnContextMenu(int x, int y) override { return xfFieldViewport::OnContextMenu(x, y); }

    [[nodiscard]] int GetViewerKind() const { return m_kind; }
    [[nodiscard]] xfLOBActiveXController* GetViewer() const { return m_viewer; }
    [[nodiscard]] xfHTMLActiveXController* GetHtmlViewer() const { return m_html.data(); }
    [[nodiscard]] xfTEXTActiveXController* GetTextViewer() const { return m_text.data(); }
    [[nodiscard]] const std::wstring& GetDocumentPath() const { return m_path; }
    [[nodiscard]] bool IsLoading() const { return m_loading; }

    // The viewer kind of a document path: its extension, compared without case.
    [[nodiscard]] static int ViewerKindOf(const std::wstring& path);
    // Whether a document may be read or written: an existing file inside the process temporary folder,
    // every link resolved.
    [[nodiscard]] static bool IsDocumentAllowed(const std::wstring& path);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    bool m_viewerCreated = false;
    std::wstring m_path;
    xfLOBActiveXController* m_viewer = nullptr;
    // Siblings in the form's window: the window may go first, so they are watched, not held.
    QPointer<xfHTMLActiveXController> m_html;
    QPointer<xfTEXTActiveXController> m_text;
    int m_kind = kViewerNone;
    bool m_loading = false;
};
