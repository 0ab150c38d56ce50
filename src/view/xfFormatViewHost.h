#pragma once
// What the format controller needs of the window that shows its view, and of the dialogs that replace two
// host screens. The session's form view, the popup forms of window formats and the nested containers
// implement xfFormatViewHost; a controller without a host works on its view alone (it can neither close
// the view nor open a popup).
//
// Closing: an answer may close or rebuild the view while the controller is still inside a key event of
// one of its widgets. A host never deletes a window under the running handler: it hides and detaches the
// window at once and deletes it later (deleteLater), so the handler returns through live objects.
#include <memory>

class QWidget;
class xfFormatController;
class xfFormatModel;
class xfFormatViewport;
class xfJobModel;
class xfKestrav400Response;
class xfKestrav400Session;

class xfFormatViewHost {
public:
    // The controller of the view that opened this popup form; nullptr for the session's full-screen view.
    [[nodiscard]] virtual xfFormatController* GetOwnerController() = 0;
    // The view this one is nested in (a tab page's or splitter pane's container); nullptr when none.
    [[nodiscard]] virtual xfFormatViewport* GetEnclosingView() = 0;
    // Closes the view. The session's form view closes its document and its frame with it.
    virtual void CloseView() = 0;
    // A popup form closes itself for an answer that its owner handles: the owner drops it from its movable
    // components and enables its own top window format again. With disableTopWindowFormat the popup's
    // top window format is disabled first (the host has unwound its window stack).
    virtual void ClosePopup(bool disableTopWindowFormat) = 0;
    // Opens a popup form for a window container (owned by this view). A window of another display file
    // lives in a format model of its own, which the popup then owns (ownModel; nullptr otherwise). The
    // popup's view, or nullptr when none was made.
    virtual xfFormatViewport* CreatePopupForm(xfFormatModel& container,
                                              std::unique_ptr<xfFormatModel> ownModel) = 0;
    virtual void EnableTopWindowFormat(int enable) = 0;
    // The view's window takes the size and place of the window format it shows.
    virtual void ApplyWindowGeometry() = 0;
    // The view's scroll position back to the origin.
    virtual void ResetScrollPosition() = 0;
    // Whether the view leaves the keyboard focus where it is (a view shown without activation).
    [[nodiscard]] virtual bool KeepsNoFocus() const = 0;
    virtual void TakeFocus() = 0;
    // The saved defaults of the screen applied (one at once; several offered for a choice).
    virtual void ApplySavedDefaults() = 0;

protected:
    ~xfFormatViewHost() = default;
};

// The dialogs that stand in for the host screens "RSWM01FM" (software notification) and "RLKM02FM"
// (attachments). They come with the user services; until those are installed nothing is shown. The
// attachments dialog leaves the host's next answer in the response it was given and says whether it did:
// a dialog left without an answer, or whose answer never came, leaves the response as it was.
class xfHostScreenDialogs {
public:
    virtual void ShowSoftwareNotification(xfJobModel& job, xfKestrav400Session& session,
                                          xfKestrav400Response& response, QWidget* parent) = 0;
    virtual bool ShowAttachments(xfJobModel& job, xfKestrav400Session& session,
                                 xfKestrav400Response& response, QWidget* parent) = 0;

protected:
    ~xfHostScreenDialogs() = default;
};

// The dialogs in force (not owned); nullptr removes them.
void xfSetHostScreenDialogs(xfHostScreenDialogs* dialogs);
[[nodiscard]] xfHostScreenDialogs* xfGetHostScreenDialogs();
