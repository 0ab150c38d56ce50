#pragma once
// The second base of every field control: the control's widget class gives the looks, this class binds it
// to one field model. It routes the control's keys and mouse to the format view that made it, reports the
// focused field as the job's cursor field, sends Enter and function keys to the format, enables the
// control from the model's protection and runs the action text of clickable fields.
//
// Messages keep the numbers of the window messages they stand for, so that a format view can route the
// events of every kind of control the same way whatever widget carries them.
#include "xfBaseViewport.h"
#include "xfCommandLookup.h"
#include "xfFieldParentView.h"
#include "xfFieldCommandLists.h"
#include "xfFieldServices.h"

#include <QEvent>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class xfFieldController;
class xfFormatJob;
struct xfFieldCommand;
struct xfToolbarCommand;
class xfFieldModel;
class xfFormatModel;
class xfFormatViewport;

// Message numbers of the field protocol.
inline constexpr int kMsgSetFocus = 0x0007;
inline constexpr int kMsgKeyDown = 0x0100;
inline constexpr int kMsgKeyUp = 0x0101;
inline constexpr int kMsgChar = 0x0102;
inline constexpr int kMsgSysKeyDown = 0x0104;
inline constexpr int kMsgCommand = 0x0111;
inline constexpr int kMsgTimer = 0x0113;
inline constexpr int kMsgMouseFirst = 0x0200;
inline constexpr int kMsgMouseMove = 0x0200;
inline constexpr int kMsgLButtonDown = 0x0201;
inline constexpr int kMsgLButtonUp = 0x0202;
inline constexpr int kMsgLButtonDblClk = 0x0203;
inline constexpr int kMsgRButtonDown = 0x0204;
inline constexpr int kMsgRButtonUp = 0x0205;
inline constexpr int kMsgRButtonDblClk = 0x0206;
inline constexpr int kMsgMButtonDown = 0x0207;
inline constexpr int kMsgMButtonUp = 0x0208;
inline constexpr int kMsgMButtonDblClk = 0x0209;
inline constexpr int kMsgMouseWheel = 0x020A;
inline constexpr int kMsgMouseLast = 0x020A;
inline constexpr int kMsgMouseLeave = 0x02A3;
inline constexpr int kVirtualKeyReturn = 0x0D;

// The command id of Enter and of the first function key: function key n is 9000 + n.
inline constexpr int kCommandEnter = 9000;

// The message number a Qt event stands for; 0 for an event the field protocol does not know.
[[nodiscard]] int xfMessageOfEvent(const QEvent& event);

// What the user typed into the field's control and has not stored yet; none when the control shows what the
// field holds.
[[nodiscard]] std::optional<std::wstring> xfTypedText(const xfFieldModel& field);
// The text the screen shows for the field: what was typed into its control, else the field's shown text.
// Every command that takes its values from the screen reads them through it.
[[nodiscard]] std::wstring xfScreenText(xfFieldModel& field);

class xfFieldViewport : public xfBaseViewport {
public:
    xfFieldViewport();
    ~xfFieldViewport() override;

    // The field model bound, or nullptr (a format bound by the subfile grid is not a field).
    [[nodiscard]] xfFieldModel* GetField() const;
    // Whether the bound field carries the check code (a flag of xfCheckCodeFlag).
    [[nodiscard]] bool HasCheck(int code) const;
    // The record format of the bound field or, for a bound format, the format itself.
    [[nodiscard]] xfFormatModel* GetFieldFormat() const;

    void SetOwner(xfFormatViewport* owner) { m_owner = owner; }
    [[nodiscard]] xfFormatViewport* GetOwner() const { return m_owner; }
    void SetParentView(xfFieldParentView* view) { m_parentView = view; }
    // The view given, else the window that shows the owner's format.
    [[nodiscard]] xfFieldParentView* GetParentView() const;
    [[nodiscard]] xfFieldController* GetFieldController() const { return m_fieldController.get(); }
    [[nodiscard]] int IsControllerAttached() const { return m_controllerAttached; }
    [[nodiscard]] bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    // Base protocol.
    // Makes the field controller, gives it the model and installs it on the control's widget.
    int CreateController() override;
    // An input field (a line edit, a combo box, a multi-line edit) is named by its label, else by the
    // field's name.
    void SetLabelName(const QString& label) override;
    int UpdateState() override;
    void OnFieldFocus() override;
    int OnLButtonDblClk(int x, int y) override;
    // Click and hover: the services bar follows the pointer over the fields that are not editable.
    int OnLButtonUp(int x, int y) override;
    void OnMouseMove(int flags, int x, int y) override;

    // Field protocol.
    // 1 when the message is consumed: keys and mouse go to the owner's controller, focus is reported.
    virtual int RouteKeyMessage(int message, QEvent* event);
    [[nodiscard]] virtual bool IsContextMenuMessage(int message) const { return message == kMsgRButtonDown; }
    void FocusAndSelectAll() override;
    virtual int StoreValue() { return 1; }
    virtual int SendCommandToFormat(int id);
    virtual int SaveAs();
    virtual void SignAndSave() {}
    virtual void TimeStampAndSave() {}
    virtual void SignTimeStampAndSave() {}
    virtual void VerifySignature() {}
    virtual int SendByMail();
    virtual void ShowCalculator() {}
    virtual void ShowCalendar() {}
    // The menu of the field's commands (9200) or links (9201) that it can run; the command chosen runs
    // from the job's pending list. The id chosen, 0 for none.
    virtual int OnCommandsMenu(int x, int y, int id);
    virtual void OnPutCommand(int x, int y, int id);
    // Runs the first help topic the field can run (with the commands service on); 1 when one ran.
    virtual int RunDefaultCommand();
    // A command of the control's own menu (a grid's layout commands): 1 when the control ran it.
    virtual int OnOwnCommand(int /*id*/) { return 0; }
    virtual int OnMouseLeave() { return 0; }
    // A key pressed with Alt (Qt's key code): 1 when the field took it (Alt+X opens the calculator).
    virtual int OnAltKey(int /*key*/) { return 0; }
    virtual int PressEnter();
    virtual int PressFunctionKey(int n);
    // 1 when something was done.
    virtual int RunActionText(const std::wstring& text);
    // Reports the field as the format's current field.
    void NotifyFieldFocus();
    // The field as the screen names it, for messages: the label before it, else its description, else
    // its name.
    [[nodiscard]] std::wstring GetShownName() const;
    // "The value of the field ... is not valid", the field named as the screen names it.
    [[nodiscard]] std::wstring NotValidMessage() const;
    // A printable key, typed without Ctrl or Alt into the line edit, that would leave a text the field can
    // never hold (xfFieldModel::CanTakeKeyed): the key is taken and refused with a beep and a tip naming
    // the field. `overwrite`: the key replaces the character at the caret (masked edits). True when refused.
    bool RefuseKeyedCharacter(QKeyEvent& event, bool overwrite);
    // Tells the user that a typed character was not taken: a beep and the tip naming the field.
    void SignalRefusedCharacter();

    // Field services: the context menu, properties, clipboard and put values.
    int OnContextMenu(int x, int y) override;
    // The field's menu asked for from the keyboard: opened under the field's left edge.
    int OpenContextMenuAtField();
    void ShowProperties() override;
    // The field's own help entries ("Gestione Help").
    void ShowHelpProperties() override;
    void CopyValue() override;
    void PasteValue() override;
    // What the field's menu depends on.
    [[nodiscard]] virtual xfFieldMenuState GetMenuState();
    // The entries of the field's context menu.
    virtual void BuildContextMenu(xfMenuItems& menu);
    // Shows the menu at the point of the control's window (x + 10, y) and runs the chosen command through
    // the field controller; the id chosen, 0 for none.
    int TrackFieldMenu(const xfMenuItems& items, int x, int y);
    // Whether the catalogue offers the field commands, links and help topics (the menus and marks show
    // them).
    [[nodiscard]] virtual int CountCommands();
    [[nodiscard]] virtual int CountAttachments();
    [[nodiscard]] int HasHelpTopicCommands();

    // The commands lookup: focus or hover on a field with commands, links or help topics starts the
    // 250 ms timer (or, with the timer turned off by the user's option, looks up at once); the tick that
    // finds it due starts the worker on a copy of the field. 1 when a lookup started or ran.
    int StartTimer();
    // Whether the field offers commands, attachments or help topics.
    [[nodiscard]] bool OffersServices();
    // A field taking the focus keeps the bar; unless it held the focus already (its value still to validate
    // on leaving), a field offering services starts its lookup.
    void OnServicesFocus(bool focusHeld);
    void StopTimer();
    // Whether the lookup runs at once on this thread instead of after the timer: with the user's option
    // that turns the timer off.
    [[nodiscard]] virtual bool LooksUpAtOnce() const;
    int OnLookupTimer();
    [[nodiscard]] bool IsLookupTimerRunning() const { return m_lookup.IsTimerRunning(); }
    void JoinLookups() { m_lookup.Join(); }
    // What a lookup copies of the field.
    [[nodiscard]] xfFieldSnapshot TakeSnapshot();
    // What a lookup does with the copy, on the worker; empty restores the default.
    static void SetLookupWork(xfCommandLookup::Work work);
    // The caption of the first help topic that applies to the field; false when none does.
    virtual bool FindHelpTopicCaption(std::wstring& caption);
    // Which list of the catalogue a field's commands come from.
    enum class CommandList { Commands, Links, HelpTopics };
    // The commands of the list that apply to the field and that it can run, with the screen's values.
    [[nodiscard]] std::vector<xfFieldCommand> FindFieldCommands(CommandList list);
    // A lookup's result reaches the control: the job's pending list takes it.
    void TakePendingCommands(std::vector<xfFieldCommand> commands);
    // The commands read their values again from the screen when the user picks one: this field's text,
    // then the other fields', as the screen shows them at that moment.
    void BindScreenValues(std::vector<xfFieldCommand>& commands);
    // The values of the catalogue command (menu id and key) as the screen shows them now; false when it no
    // longer applies to them or the catalogue no longer has it.
    virtual bool ReadScreenValues(int id, const std::wstring& key, std::vector<std::wstring>& values);
    // The catalogue's command of that menu id and key, copied under the commands lock; none when it has gone.
    [[nodiscard]] static std::optional<xfToolbarCommand> FindCatalogueCommand(int id, const std::wstring& key);
    // Whether the field's lookup timer clears the services bar when it fires (the edit control's does; a
    // static field leaves the bar as it is).
    [[nodiscard]] virtual bool ClearsBarOnLookup() const { return false; }
    // Whether the control has the focus with its value to validate on leaving.
    [[nodiscard]] virtual bool IsValidatingOnLeave() const { return false; }
    // The text the save and mail services take as the object reference: the shown text of the field that
    // keyword 2202 names, else the field's own.
    [[nodiscard]] std::wstring GetLinkedFieldText();
    // The text the services see as the field's: the model's shown text; an input field's own text, so
    // that what the user typed counts before it is stored.
    [[nodiscard]] virtual std::wstring GetServiceText();
    // The put rule of the field's keyword 2187; empty without one.
    [[nodiscard]] std::wstring GetPutRule();

    // Stands in for the save dialog: given the suggested file name and the default extension, the path
    // chosen (empty for Cancel). Empty restores the real dialog.
    using SaveFileChooser =
        std::function<std::wstring(const std::wstring& name, const std::wstring& extension)>;
    static void SetSaveFileChooser(SaveFileChooser chooser);
    // Whether a mail program exists; empty restores the look on the PATH and the companions.
    static void SetMailAvailability(std::function<bool()> available);
    [[nodiscard]] static bool IsMailAvailable();

    // Dragging the field's commands onto another field, and a drop of commands on this one: the commands
    // document a drag carries, the dropped text taken, the menu of the commands it offers here.
    int WriteDragCommandsFile() override;
    [[nodiscard]] std::wstring RenderDragText() override { return m_dropText; }
    void ClearDropText() override;
    int AcceptDropText(const std::wstring& text) override;
    int OpenCommandsMenu(int x, int y) override;
    void OnDragLeftField() override;
    // While a drag is on, the services commands bar offers the services (delete, edit, print, inquiry) of
    // the dragged commands as drop targets: once, and only when they carry one.
    void AddServiceCommands();
    // The dropped commands: one key runs at once, several are offered in a menu at (x, y); the entries of
    // the key chosen run (at most 100, the wait box telling when more came). The id chosen, 0 for none.
    int DropCommands(const std::vector<xfDropEntry>& values, int x, int y);
    // Runs the entries as one command text through the field's job, then presses their after-run key.
    int ExecuteDnDCommands(const std::vector<xfDropEntry>& entries);
    // The services (delete, edit, print, inquiry) of the commands the last drag carried.
    [[nodiscard]] const std::array<bool, 4>& GetDragServices() const { return m_dragServices; }
    // A drag of several commands (a grid's rows) sets the services of each command it carries.
    void SetDragService(std::size_t service) {
        if (service < m_dragServices.size()) {
            m_dragServices[service] = true;
        }
    }
    void ResetDragServices() { m_dragServices = {}; }
    // A field of the common-actions bar (ICMNACT... of KVT1 or KVT1W of KVCMNACTD).
    [[nodiscard]] bool IsCommonActionField() const;

protected:
    // The model took a value from a service (paste, put): the control shows it at once, so that the next
    // store does not put the old text back.
    virtual void ShowModelValue() {}
    // The cache's local copy of the field's object reference; false, with nothing in `local`, when the
    // reference is not a file the cache keeps or could not be fetched. `kind` answers the reference's kind.
    bool ResolveLocalCopy(const std::wstring& reference, std::wstring& local, int& kind);
    // The linked reference and its local copy for the save and mail services; a reference of another kind
    // shows the given message. False when there is no copy to use.
    bool ServiceLocalCopy(unsigned invalidId, std::wstring_view invalidText, std::wstring& reference,
                          std::wstring& local);
    // The save dialog for the local copy of the reference, the copy written where the user chose and then
    // deleted. 1 when the file was written.
    int SaveLocalCopyAs(const std::filesystem::path& source, const std::wstring& reference);
    // The value exchange of an input field: loading shows the model's value through `show`; saving stores
    // the control's value when the model or the control changed. Answers 1.
    int ExchangeFieldValue(int save, const std::function<void()>& show);
    // A right-adjusted field stores its value on leaving: right-zero filled (when the RZAttribute setting is
    // off, or the field is numeric) or right-blank filled.
    [[nodiscard]] bool IsRightAdjusted() const;
    // Places the control's widget at the model's rectangle.
    void PlaceAtModelRect();
    // Places a framed input line: its characters take the model's rectangle, and its frame and inner
    // margins lie around it, half on each side, in the attribute positions that border every 5250 field,
    // so that a field always shows its whole length.
    void PlaceInputAtModelRect();
    // Binds the model, makes the view the owner and puts the widget in the view's window at the model's
    // rectangle in the view's font; false without a model or a window.
    bool BindToView(xfFieldModel* model, xfFormatViewport* view);
    // Runs a command text through the field's job; 1 when the job took it.
    virtual int RunJobCommand(const std::wstring& command);
    // The shortcut codes 25 to 35 that are not function keys: print, subfile messages, jobs commands,
    // the workspace window and the display-file report.
    virtual void RunEnvironmentShortcut(int code);

private:
    int RunShortcutCode(const std::wstring& text);
    // The field as a drag or drop sees it: the snapshot with the text the control shows.
    xfFieldSnapshot TakeDropSnapshot();
    int SendToFormat(int message, int p1);

    xfFormatViewport* m_owner = nullptr;
    xfFieldParentView* m_parentView = nullptr;
    std::unique_ptr<xfFieldController> m_fieldController;
    // The work of this control's lookups: the default one hands its result back to the control.
    xfCommandLookup::Work LookupWork();
    // Clears the services bar while it shows the services of dragged commands.
    void ClearDraggedCommands();
    // The job of the field's format; nullptr without one.
    [[nodiscard]] xfFormatJob* GetFieldJob() const;

    xfCommandLookup m_lookup;
    // Lives as long as the control: a lookup's result queued for it is dropped once it has gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    int m_controllerAttached = 0;
    bool m_changed = false;
    // The drop buffer: the path of the document this field's drag carries, or the text dropped on it.
    std::wstring m_dropText;
    std::filesystem::path m_dragDocument;
    std::array<bool, 4> m_dragServices{};
};
