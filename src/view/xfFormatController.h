#pragma once
// The controller of every view that shows a record format (the session's form view, popup forms, nested
// containers). It sees the keys and mouse of the view's window and of every field control first, turns
// keys, function-key buttons and commands into validated submits to the host, applies each answer by its
// action code (new data, a new full-screen format, windows opened and rebuilt, a program error, a closed
// view) and rolls subfiles against the host.
//
// Keys: Enter is key 13, function key n is 5000 + its virtual-key code (5112 to 5123), F13 to F24 are F1
// to F12 with Shift; the shift state byte has 1 Shift, 2 Ctrl, 0x10 Alt. Key id -1 is a submit without a
// key (buttons, rolls, command 9000).
//
// Every loop and recursion that host answers drive is bounded: the subfile rolls of one answer, the
// answers the attachments dialog hands back, and an answer handed between the handlers and the
// controllers of the popup forms. Reaching a bound is traced and leaves the screen as it was.
#include "xfController.h"

#include <string>
#include <string_view>

class QKeyEvent;
class xfFormatModel;
class xfFormatViewHost;
class xfFormatViewport;
class xfJobModel;
class xfKestrav400Response;
class xfKestrav400Session;
class xfKeyAttributes;
class xfSubfileGridView;
class xfWaitMessage;

// Action codes of an answer.
inline constexpr int kActionCodeProceed = 1;
inline constexpr int kActionCodeNewFormat = 2;
inline constexpr int kActionCodeRewind = 3;
inline constexpr int kActionCodeRetry = 4;
inline constexpr int kActionCodeProgramError = 5;
inline constexpr int kActionCodeQuit = 6;

// Key ids and shift-state bits.
inline constexpr int kKeyIdEnter = 13;
inline constexpr int kKeyIdNone = -1;
inline constexpr int kKeyIdF1 = 5112;
inline constexpr int kKeyIdF12 = 5123;
inline constexpr int kShiftStateShift = 1;
inline constexpr int kShiftStateCtrl = 2;
inline constexpr int kShiftStateAlt = 0x10;
// A key flag of Submit beyond the display file's own: a command-attention key ("CA;"), which, as on the
// terminal, leaves the screen whatever its fields hold.
inline constexpr int kKeyFlagCommandAttention = 0x100;
// Commands.
inline constexpr int kCommandEnterButton = 9000;
inline constexpr int kCommandFirstFunctionKey = 9001;
inline constexpr int kCommandLastFunctionKey = 9024;
inline constexpr int kCommandFieldProperties = 9041;
inline constexpr int kCommandHelpProperties = 9207;
inline constexpr int kCommandCustomizeKeys = 9208;
inline constexpr int kCommandManageDefaults = 9209;
inline constexpr int kCommandFirstFontSize = 9212;
inline constexpr int kCommandLastFontSize = 9217;
inline constexpr int kCommandFirstListItem = 15000;
inline constexpr int kCommandLastListItem = 15999;
// The automatic-Enter delay that asks for one more Enter at once.
inline constexpr int kAutoEnterAtOnce = 999;

// The bounds of the loops host answers drive.
inline constexpr int kMaxSubfileRolls = 1000;  // ROLLNEXT requests of one full load or preload
inline constexpr int kMaxAttachmentRounds = 4; // answers the attachments dialog hands back
inline constexpr int kMaxAnswerHandOns = 8;    // handlers and controllers one answer passes through

// Subfile keywords read here.
inline constexpr int kKeywordRollKeys = 606;
inline constexpr int kKeywordPreloadLimit = 2303;
// The roll keys of a format are keyword entries whose ids are the keys' ids (5000 + Page Up / Page Down);
// the R part, "nn" or "Inn", names the indicator the host set for the key (ROLLDOWN, ROLLUP).
inline constexpr int kKeyIdRollDown = 5033;
inline constexpr int kKeyIdRollUp = 5034;

// The window container that shows a window record: the format that directly holds it, unless that is the
// outermost format (then the record itself).
[[nodiscard]] xfFormatModel* xfWindowContainerOf(xfFormatModel& record);
// A request whose answer never came, or came as no screen (`unreadable`: an answer arrived that is no
// document): the user is told why in the user's language, the HTTP status where the answer had one, else
// the kind of the connection's failure; the connection's own words go to the trace. What was typed stays
// where it is. Nothing is shown when the request was ended because the user closed its window.
void xfReportFailedRequest(const xfKestrav400Session& session, bool unreadable = false);

// The indicator a roll key sets in a format; 0 when the format has no such entry.
[[nodiscard]] int xfRollIndicatorOf(const xfFormatModel& format, bool rollUp);
// The status and indicator keyword 606 asks for a roll key ("1122" PageDown, "1123" PageUp): found when the
// R part holds the code; the indicator is the two digits after an "I" that follows (0 without one).
struct xfRollKeyword {
    bool found = false;
    int indicator = 0;
};
[[nodiscard]] xfRollKeyword xfParseRollKeyword(std::wstring_view value, std::wstring_view code);
// The integer of a keyword's R part (its leading digits); 0 when absent or not a number.
[[nodiscard]] int xfKeywordNumber(const xfFormatModel& format, int keywordId);

class xfFormatController : public xfController {
public:
    explicit xfFormatController(xfFormatViewport& view);
    ~xfFormatController() override;

    // The window around the view (not owned); nullptr until the form sets it.
    void SetHost(xfFormatViewHost* host) { m_host = host; }
    [[nodiscard]] xfFormatViewHost* GetHost() const { return m_host; }
    [[nodiscard]] xfFormatViewport& GetView() const;
    [[nodiscard]] xfFormatModel* GetFormat() const;
    // The job of the format, when it is the host layer's job model.
    [[nodiscard]] xfJobModel* GetJobModel() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Routing. A key or mouse event of the view's window or of one of its controls (component): 1 when
    // the controller consumed it.
    virtual int RouteViewMessage(QEvent* event, xfBaseViewport* component);
    virtual int PreTranslateMessage(QEvent* event, xfBaseViewport* component);
    virtual int KeyboardEventHandler(QKeyEvent* event, xfBaseViewport* component);
    virtual int OnMouseMessage(QEvent* event, xfBaseViewport* component);

    // Commands (function-key bar, command list, menus).
    virtual int OnCommand(int id);
    virtual int OnCmdMsg(int id);

    // Keys and submit.
    virtual int OnEnter();
    // A function key (keyId 5112 to 5123) with its shift state; fromBar when it came from the bar's
    // buttons (the AID code is recorded here then). 1 when a key entry took it, or when a keyboard key
    // that none took went to the view's OnUnhandledKey.
    virtual int OnFunctionKey(int keyId, int shiftState, bool fromBar);
    virtual int Submit(int keyId, int shiftState, int keyFlags);

    // Requests and answers.
    virtual int SendRequest(xfFormatModel* format, xfKestrav400Response& response, std::wstring_view action);
    virtual int ProcessResponse(xfKestrav400Response& response);
    virtual int DoActionProceed(xfKestrav400Response& response);
    virtual int DoActionNewFormat(xfKestrav400Response& response);
    virtual int DoActionRewind(xfKestrav400Response& response);
    virtual int DoActionQuit(xfKestrav400Response& response);
    virtual int DoActionProgramError(xfKestrav400Response& response);
    virtual int AfterProgramError(xfKestrav400Response& response);
    virtual int ShowWindowFormat(xfKestrav400Response& response);
    virtual int ShowFullScreenFormat(xfKestrav400Response& response);
    virtual int GoBackToFullScreenFormat(xfKestrav400Response& response);
    virtual int GoBackToWindowFormat(xfKestrav400Response& response);
    // The popup view that now shows the answer's format; nullptr when none was opened.
    virtual xfFormatViewport* ShowFormat(xfKestrav400Response& response);
    virtual void ResetView();

    // Rolls.
    virtual int SendRoll(xfFormatModel& subfile, std::wstring_view action);
    virtual int OnPageDown();
    virtual int OnPageUp();
    virtual int OnVScroll(int code, xfFormatModel& subfileControl);

    // The grid that shows a subfile record format; nullptr when the view has none.
    [[nodiscard]] virtual xfSubfileGridView* FindSubfileControl(xfFormatModel& subfile);
    // The job log of the format's job (the environment's job-log operation).
    virtual void ShowJobLog(xfFormatModel& format);
    // The display file named by the answer loaded into the format (with another CCSID when ccsid is not
    // negative): 1 when read.
    virtual int LoadDisplayFile(xfKestrav400Response& response, xfFormatModel& format, long ccsid = -1);
    // Whether the answer's display file can be loaded at all: a local copy exists or the host gives its
    // date. Checked before a screen is emptied for another display file, so that a name the host does not
    // know leaves the screen as it was.
    [[nodiscard]] virtual bool CanLoadDisplayFile(xfKestrav400Response& response);
    // The text of the wait box while a display file loads (57366 a new one, 57431 a newer version).
    virtual void ShowLoadingMessage(xfWaitMessage& wait, unsigned id);

    // The display file's date and time of the last answer whose display file was loaded here.
    [[nodiscard]] long long GetLoadedDisplayFileTime() const { return m_displayFileTime; }
    void SetLoadedDisplayFileTime(long long time) { m_displayFileTime = time; }
    [[nodiscard]] int GetPendingShiftState() const { return m_pendingShiftState; }
    [[nodiscard]] int GetPendingKeyFlags() const { return m_pendingKeyFlags; }

protected:
    // Scoped count of the hand-ons of one answer between handlers; false (traced) past the bound.
    class HandOn {
    public:
        HandOn();
        ~HandOn();
        HandOn(const HandOn&) = delete;
        HandOn& operator=(const HandOn&) = delete;
        [[nodiscard]] bool Allowed() const { return m_allowed; }

    private:
        bool m_allowed;
    };

    // The key entry a (key id, shift state) finds on the master's current format, else on its active
    // contained formats; nullptr when none qualifies.
    [[nodiscard]] xfKeyAttributes* FindFunctionKey(int keyId, int shiftState) const;
    [[nodiscard]] xfFormatModel* GetMasterOf(xfFormatModel& format) const;
    // Every subfile grid of the active formats ends the cell tip it still waits to show.
    void CancelGridTips();
    // Fills and preloads the subfiles of the answer's formats.
    void LoadSubfiles(xfKestrav400Response& response);
    // The answer's window record opened in a popup form of its container, the answer applied to applier
    // (with fullScreen the format's window flag cleared; with listActive the container listed as active).
    // The popup's view, or nullptr.
    xfFormatViewport* OpenWindowRecord(xfKestrav400Response& response, xfFormatModel& applier,
                                       xfFormatModel& record, bool fullScreen, bool listActive);
    // After an answer handled here: the view recreated, brought up to date and focused.
    void RefreshView();
    void FocusView();
    // Closes this popup for an answer its owner handles; the owner's controller, or nullptr.
    xfFormatController* CloseForOwner(bool disableTopWindowFormat);
    int ProcessResponseRound(xfKestrav400Response& response, int round);
    // PageDown (pageDown) or PageUp on the current record.
    int OnRollKey(bool pageDown);

private:
    xfFormatViewHost* m_host = nullptr;
    bool m_routing = false;
    bool m_inCommand = false;
    long long m_displayFileTime = 0;
    // The shift state and flags of the key last submitted (the key id goes with the job's request).
    int m_pendingShiftState = 0;
    int m_pendingKeyFlags = 0;
};
