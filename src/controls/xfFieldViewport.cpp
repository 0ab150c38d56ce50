/*
 * Carries what a field's control does on the screen: placing it, passing its mouse and key events
 * on, telling the job and the main frame where the user is, and offering menus, clipboard, file
 * and mail services. Values live in the field model and are shown again after each change made
 * here, while keys and commands go out as messages to the observers of the field's format.
 * Commands are looked up from a snapshot, at once or after a delay, on focus or under the mouse,
 * and the results end as the job's pending commands and as buttons on the services bar. The bar
 * and the command catalogue are shared with the lookup, hence the commands lock. Results that
 * arrive late reach a control only while its alive token still exists.
 */
#include "xfFieldViewport.h"

#include "xfAccessibleViews.h"
#include "xfCommandBarState.h"

#include "xfComponents.h"
#include "xfFieldController.h"
#include "xfFieldMenu.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfFormatJob.h"
#include "xfHelpPropertiesHook.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfFormatViewportServices.h"
#include "xfMainFrameServices.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfKvCmd.h"
#include "xfMessages.h"
#include "xfPlainText.h"
#include "xfPopupMenu.h"
#include "xfMultilineEditControl.h"
#include "xfObjectURL.h"
#include "xfProcess.h"
#include "xfPropertiesDlg.h"
#include "xfResourceString.h"
#include "xfSubfileModel.h"
#include "xfTempNames.h"
#include "xfToolbarCommands.h"
#include "xfTrace.h"
#include "xfWaitCursor.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QToolTip>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

namespace {

// String id of the refusal text that NotValidMessage loads; the Italian text passed beside it
// stands in when the resource has none.
constexpr unsigned kMsgValueNotValid = 57466;
constexpr int kFocusMoved = 7;
// The environment's notification that a model of a session changed, with no event of its own.
constexpr int kModelChanged = 0;
// The two targets tell observers of a focus move whether it went to a field or, when the
// viewport's model is a format, to the format itself.
constexpr int kTargetField = 1;
constexpr int kTargetFormat = 3;
// RunShortcutCode sends codes up to this one as function keys; higher codes are shortcuts of the
// environment.
constexpr int kLastFunctionKey = 24;

// Any other button gives 0, the same answer xfMessageOfEvent gives for an event it has no message
// for.
int MouseMessage(const QMouseEvent& event, int left, int right, int middle) {
    switch (event.button()) {
    case Qt::LeftButton:
        return left;
    case Qt::RightButton:
        return right;
    case Qt::MiddleButton:
        return middle;
    default:
        return 0;
    }
}

// Strips blanks and tabs only. The test for npos must come first: substr throws when its start
// lies beyond the end, which an all-blank text would cause.
std::wstring Trimmed(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// Works one character at a time, so the length never changes and a position found in the result is
// the same position in the original text.
std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return text;
}

// An action text of the form [Fnn:][name.]field=value: the function key (0 for Enter), the field's name
// and the value. False when the text has no "=" or a malformed key prefix.
struct ActionAssignment {
    // Stays 0 without a prefix; "F00:" also gives 0, so both end in Enter.
    int key = 0;
    std::wstring field;
    std::wstring value;
};

// Splits at the first "=", so the value may hold further ones, and leaves the value untrimmed. For
// "F04:REC.CODE =A=B" the target is "F04:REC.CODE ", which gives key 4, then "CODE " after the
// dot, then field "CODE"; the value is "A=B". When it answers false, `out` may already be partly
// filled and must not be used.
bool ParseActionAssignment(const std::wstring& text, ActionAssignment& out) {
    const std::size_t equals = text.find(L'=');
    if (equals == std::wstring::npos) {
        return false;
    }
    std::wstring target = text.substr(0, equals);
    out.value = text.substr(equals + 1);
    // A prefix is recognised by its ":" in the fourth place, so a field called "FLD1" passes as a
    // plain name while "FAB:X" is refused for its missing digits. The length test keeps the index
    // 3 inside the text.
    if (target.size() >= 4 && (target[0] == L'F' || target[0] == L'f') && target[3] == L':') {
        if (!std::iswdigit(static_cast<wint_t>(target[1])) ||
            !std::iswdigit(static_cast<wint_t>(target[2]))) {
            return false;
        }
        out.key = (target[1] - L'0') * 10 + (target[2] - L'0');
        target.erase(0, 4);
    }
    // The last dot counts, so any number of qualifiers in front of the field's name is dropped.
    const std::size_t dot = target.rfind(L'.');
    if (dot != std::wstring::npos) {
        target.erase(0, dot + 1);
    }
    out.field = Trimmed(target);
    return !out.field.empty();
}

} // namespace

// The event's type decides its class, which is what makes the casts to QMouseEvent valid. Callers
// must take 0 as "no message".
int xfMessageOfEvent(const QEvent& event) {
    switch (event.type()) {
    case QEvent::FocusIn:
        return kMsgSetFocus;
    case QEvent::KeyPress:
        return kMsgKeyDown;
    case QEvent::KeyRelease:
        return kMsgKeyUp;
    case QEvent::MouseMove:
        return kMsgMouseMove;
    case QEvent::MouseButtonPress:
        return MouseMessage(static_cast<const QMouseEvent&>(event), kMsgLButtonDown, kMsgRButtonDown,
                            kMsgMButtonDown);
    case QEvent::MouseButtonRelease:
        return MouseMessage(static_cast<const QMouseEvent&>(event), kMsgLButtonUp, kMsgRButtonUp,
                            kMsgMButtonUp);
    case QEvent::MouseButtonDblClick:
        return MouseMessage(static_cast<const QMouseEvent&>(event), kMsgLButtonDblClk, kMsgRButtonDblClk,
                            kMsgMButtonDblClk);
    case QEvent::Wheel:
        return kMsgMouseWheel;
    default:
        return 0;
    }
}

xfFieldViewport::xfFieldViewport() = default;

// An empty label falls back to the field's own name, so an input control is never left nameless.
// Only line edits, combo boxes and multi-line edits are named; other widgets are left as they are.
void xfFieldViewport::SetLabelName(const QString& label) {
    QWidget* widget = GetWidget();
    const xfFieldModel* field = GetField();
    if (widget == nullptr || field == nullptr ||
        (qobject_cast<QLineEdit*>(widget) == nullptr && qobject_cast<QComboBox*>(widget) == nullptr &&
         qobject_cast<QPlainTextEdit*>(widget) == nullptr)) {
        return;
    }
    const QString name = label.isEmpty() ? QString::fromStdWString(field->GetName()) : xfLabelName(label);
    // Qt tells the screen reader of every change: only a new name is one.
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
}

xfFieldViewport::~xfFieldViewport() {
    // A drag's document goes with the field that wrote it.
    xfFieldViewport::ClearDropText();
    // The controller filters the widget's events, so it is detached while both still exist. The
    // base class holds a plain pointer to the same controller and is cleared next, because the
    // owning pointer frees the controller once this body has ended.
    if (QWidget* widget = GetWidget(); widget != nullptr && m_fieldController != nullptr) {
        widget->removeEventFilter(m_fieldController.get());
    }
    SetController(nullptr);
    SetModel(nullptr);
}

// `code` is a bit mask: one matching bit is enough. Without a field the answer is false.
bool xfFieldViewport::HasCheck(int code) const {
    xfFieldModel* field = GetField();
    return field != nullptr && (field->GetCheckCodes() & code) != 0;
}

// The kind is tested before the static cast, since a viewport may also stand for a format. A null
// answer therefore means either no model or a model that is not a field, and callers rely on one
// test for both.
xfFieldModel* xfFieldViewport::GetField() const {
    xfBaseModel* model = GetModel();
    return model != nullptr && model->GetKind() == xfModelKind::Field ? static_cast<xfFieldModel*>(model)
                                                                      : nullptr;
}

// A viewport on a format answers with that format; one on a field answers with the field's owner,
// or null when the owner is not a format.
xfFormatModel* xfFieldViewport::GetFieldFormat() const {
    xfBaseModel* model = GetModel();
    if (model == nullptr) {
        return nullptr;
    }
    if (model->GetKind() == xfModelKind::Format) {
        return static_cast<xfFormatModel*>(model);
    }
    xfFieldModel* field = GetField();
    return field != nullptr ? dynamic_cast<xfFormatModel*>(field->GetOwner()) : nullptr;
}

// A parent view set directly on this viewport wins over the one the owner offers.
xfFieldParentView* xfFieldViewport::GetParentView() const {
    if (m_parentView != nullptr) {
        return m_parentView;
    }
    return m_owner != nullptr ? m_owner->GetFieldParentView() : nullptr;
}

void xfFieldViewport::PlaceAtModelRect() {
    xfBaseModel* model = GetModel();
    QWidget* widget = GetWidget();
    if (model != nullptr && widget != nullptr) {
        // An inverted rectangle would give a negative size, so width and height stop at 0.
        const xfPixelRect& r = model->GetPixelRect();
        widget->setGeometry(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    }
}

void xfFieldViewport::PlaceInputAtModelRect() {
    xfBaseModel* model = GetModel();
    auto* line = qobject_cast<QLineEdit*>(GetWidget());
    if (model == nullptr || line == nullptr) {
        PlaceAtModelRect();
        return;
    }
    // What the line takes beside its text: the style's frame and the line's own margins (its size hint less
    // the text of its 17 reference characters), and one pixel for the cursor after the last character.
    const int sample = 17 * line->fontMetrics().horizontalAdvance(QLatin1Char('x'));
    // With "x" 8 pixels wide the sample is 136; a size hint of 150 leaves 14, plus one for the
    // cursor, so chrome is 15. A model rectangle from 100 to 180 then becomes a line starting at
    // 93 and 96 wide, with the extra room spread over both sides. The clamp keeps a style with an
    // unusual size hint from pushing the line over its neighbours by more than 24 pixels.
    const int chrome = std::clamp(line->sizeHint().width() - sample, 0, 24) + 1;
    const xfPixelRect& r = model->GetPixelRect();
    const int width = std::max(0, r.right - r.left) + 1;
    line->setGeometry(r.left - chrome / 2, r.top, width + chrome, std::max(0, r.bottom - r.top));
}

// Everything is tested before anything is set, so a false answer leaves the viewport as it was. Qt
// hides a widget whose parent changes, so the control still has to be shown afterwards. The font
// comes before Reposition because a placement that measures text, as PlaceInputAtModelRect does,
// needs the final one.
bool xfFieldViewport::BindToView(xfFieldModel* model, xfFormatViewport* view) {
    QWidget* widget = GetWidget();
    if (model == nullptr || view == nullptr || view->GetWindow() == nullptr || widget == nullptr) {
        return false;
    }
    SetModel(model);
    SetOwner(view);
    widget->setParent(view->GetWindow());
    widget->setFont(view->GetFormatFont());
    Reposition();
    return true;
}

// Needs the model and the widget to be in place, since both are handed to the controller here.
// This object owns the controller; the base class only receives a plain pointer, which the
// destructor clears.
int xfFieldViewport::CreateController() {
    m_fieldController = std::make_unique<xfFieldController>(*this);
    m_fieldController->SetModel(GetModel());
    m_fieldController->Attach(GetWidget());
    SetController(m_fieldController.get());
    m_controllerAttached = 1;
    return 1;
}

// The enabled state follows the field's protection only while the field is displayed; a field that
// is not displayed keeps the state it had. Without a model nothing is done and the answer is 0.
int xfFieldViewport::UpdateState() {
    xfBaseModel* model = GetModel();
    if (model == nullptr) {
        return 0;
    }
    if (model->IsDisplayed() != 0 && GetWidget() != nullptr) {
        GetWidget()->setEnabled(model->IsProtected() == 0);
    } else if (GetWidget() != nullptr && IsShown() == 0 && !GetWidget()->isHidden()) {
        // A control made inside a window already shown is shown with it: one whose field is not displayed
        // (a constant whose indicators are off) would stay there as an empty box.
        GetWidget()->hide();
    }
    return xfBaseViewport::UpdateState();
}

// Mouse and key messages go through the owner to its controller, whose answer is returned. Gaining
// the focus is handled here and still answers 0, as does any message not listed.
int xfFieldViewport::RouteKeyMessage(int message, QEvent* event) {
    if (m_owner == nullptr || GetModel() == nullptr) {
        return 0;
    }
    if ((message >= kMsgMouseFirst && message <= kMsgMouseLast) || message == kMsgKeyDown ||
        message == kMsgKeyUp || message == kMsgChar || message == kMsgSysKeyDown) {
        return m_owner->RouteToController(message, event, *this);
    }
    if (message == kMsgSetFocus) {
        OnFieldFocus();
    }
    return 0;
}

void xfFieldViewport::OnFieldFocus() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    xfFormatModel* format = dynamic_cast<xfFormatModel*>(field->GetOwner());
    if (format != nullptr) {
        if (xfFormatJob* job = format->GetJob()) {
            // Format name and field name are joined without a separator. OnMouseMove and
            // OnLButtonUp build the same text to see whether the bar already belongs to the field
            // under the mouse, so the three must stay alike.
            job->SetCursorFieldName(format->GetName() + field->GetName());
        }
    }
    ClearDraggedCommands();
    if (xfFieldParentView* view = GetParentView(); m_owner != nullptr && view != nullptr) {
        view->EnsureVisible(*this);
    }
    NotifyFieldFocus();
}

// Also serves a viewport that stands for a format: the name is then empty and the target is the
// format.
void xfFieldViewport::NotifyFieldFocus() {
    xfFormatModel* format = GetFieldFormat();
    if (format == nullptr) {
        return;
    }
    xfFieldModel* field = GetField();
    const std::wstring name = field != nullptr ? field->GetName() : std::wstring();
    xfFormatJob* job = format->GetJob();
    // Stops repeated announcements: FocusAndSelectAll calls this and then sets the focus, which
    // can bring the same field here a second time. Without a job there is nothing to compare, so
    // each call is announced.
    if (job != nullptr && job->GetCurrentFormat() == format && job->GetFocusFieldName() == name) {
        return;
    }
    // The job is updated before the observers are told, so one that asks the job reads the new
    // field, and a call that comes back here for the same field ends at the test above.
    if (job != nullptr) {
        job->SetCurrentFormat(format);
        job->SetFocusFieldName(name);
    }
    const xfModelEventMessage moved(kFocusMoved, field != nullptr ? kTargetField : kTargetFormat, 0);
    format->UpdateAllObservers(this, moved);
    // The main frame's status panes and the keys bar follow the field the user is in: the first field of
    // a screen included, which takes the focus after the session window announced itself.
    if (za400EnvironmentControl* environment = xfGetEnvironment()) {
        environment->UpdateAllObservers(this, xfModelEventMessage(kModelChanged, 0, 0));
    }
}

// Looks for the most readable name first: the label given to the control, then the field's
// description, then its plain name.
std::wstring xfFieldViewport::GetShownName() const {
    if (QWidget* widget = GetWidget(); widget != nullptr && !widget->accessibleName().isEmpty()) {
        return widget->accessibleName().toStdWString();
    }
    const xfFieldModel* field = GetField();
    if (field == nullptr) {
        return {};
    }
    return !field->GetDescription().empty() ? field->GetDescription() : field->GetName();
}

std::wstring xfFieldViewport::NotValidMessage() const {
    std::wstring text = xfLoadString(kMsgValueNotValid, L"Il valore del campo %s non \u00e8 valido.");
    // Only the first "%s" is replaced, by plain text replacement rather than as a format string,
    // so a "%" inside the field's name has no effect.
    if (const std::size_t insert = text.find(L"%s"); insert != std::wstring::npos) {
        text.replace(insert, 2, GetShownName());
    }
    return text;
}

// True means the key has been dealt with and must not reach the edit control; false lets the
// control treat it as usual. The model judges the whole text the key would leave, not just the
// character.
bool xfFieldViewport::RefuseKeyedCharacter(QKeyEvent& event, bool overwrite) {
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    const xfFieldModel* field = GetField();
    const QString keyed = event.text();
    // Arrows, Backspace and other keys without exactly one printable character pass unjudged, as
    // do combinations with Ctrl or Alt.
    if (edit == nullptr || field == nullptr || keyed.size() != 1 || !keyed.front().isPrint() ||
        (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) {
        return false;
    }
    // The text the key would leave: the selection replaced, else the character put at the caret.
    QString after = edit->text();
    int at = edit->cursorPosition();
    // A selection goes first and overrides overwrite mode. With "1234", the caret at 2 and "5"
    // keyed, overwriting gives "1254" and inserting gives "12534"; with "23" selected both modes
    // give "154".
    if (edit->hasSelectedText()) {
        at = edit->selectionStart();
        after.remove(at, edit->selectedText().size());
    } else if (overwrite && at < after.size()) {
        after.remove(at, 1);
    }
    // QString fills the gap with blanks when text is inserted beyond its end, so the position is
    // held within the remaining text.
    after.insert(std::min<int>(at, static_cast<int>(after.size())), keyed);
    if (field->CanTakeKeyed(keyed.front().unicode(), after.toStdWString())) {
        return false;
    }
    // As a workstation does: the character is not taken, and the user is told which field refused it.
    event.accept();
    SignalRefusedCharacter();
    return true;
}

void xfFieldViewport::SignalRefusedCharacter() {
    QWidget* widget = GetWidget();
    if (widget == nullptr) {
        return;
    }
    QApplication::beep();
    // The message names the field by its label, which the display file wrote: it shows as text.
    xfShowPlainTip(widget->mapToGlobal(QPoint(0, widget->height())), QString::fromStdWString(NotValidMessage()),
                   widget);
}

// Answers 1 whether or not the field had a default command to run.
int xfFieldViewport::OnLButtonDblClk(int /*x*/, int /*y*/) {
    (void)RunDefaultCommand();
    return 1;
}

void xfFieldViewport::FocusAndSelectAll() {
    if (GetModel() == nullptr) {
        return;
    }
    // The control of a format the screen no longer shows (kept hidden for its next turn) is not where the
    // user is: it neither takes the focus nor becomes the job's current field.
    if (const QWidget* widget = GetWidget(); widget != nullptr && !widget->isVisibleTo(widget->window())) {
        return;
    }
    // Announced before setFocus, so the job already names this field when the focus event arrives
    // and the move is not told twice.
    NotifyFieldFocus();
    if (QWidget* widget = GetWidget()) {
        widget->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->selectAll();
        }
    }
}

// The command is posted, not sent: it runs from the event loop after the current handler has
// returned, and 1 only means it was queued. Qt's queue takes ownership of the event.
int xfFieldViewport::SendCommandToFormat(int id) {
    if (m_owner == nullptr || m_owner->GetWindow() == nullptr) {
        return 0;
    }
    QCoreApplication::postEvent(m_owner->GetWindow(), new xfPostedWindowMessage(kMsgCommand, id, 0));
    return 1;
}

// Unlike SendCommandToFormat this runs the format's observers before it returns, so values they
// may read must already be stored. The answer 1 says that a format was there, not that an observer
// acted.
int xfFieldViewport::SendToFormat(int message, int p1) {
    xfFormatModel* format = GetFieldFormat();
    if (format == nullptr) {
        return 0;
    }
    const xfWindowMessage window(message, p1, 0);
    format->UpdateAllObservers(this, window);
    return 1;
}

int xfFieldViewport::PressEnter() {
    return SendToFormat(kMsgKeyDown, kVirtualKeyReturn);
}

// Takes either a key number or a ready command id: 4 is sent as kCommandEnter + 4, while a number
// from kCommandEnter up goes out unchanged.
int xfFieldViewport::PressFunctionKey(int n) {
    return SendToFormat(kMsgCommand, n >= kCommandEnter ? n : kCommandEnter + n);
}

// Tries the forms in a fixed order: an assignment, a CF code, a CALL command, and Enter for
// anything else, an empty text included. The "=" test comes first, so a text holding one never
// reaches the later forms. The prefixes are matched in any case, but the text is passed on as
// written.
int xfFieldViewport::RunActionText(const std::wstring& text) {
    xfFormatModel* format = GetFieldFormat();
    if (format == nullptr) {
        return 0;
    }
    if (text.find(L'=') != std::wstring::npos) {
        ActionAssignment assignment;
        if (!ParseActionAssignment(text, assignment)) {
            return 0;
        }
        xfFieldModel* target = format->FindField(assignment.field, false);
        if (target == nullptr) {
            return 0;
        }
        // The value is stored and marked changed before the key goes out, because the key's
        // message is handled within the call. An unknown field ends above with no key pressed.
        target->SetValue(assignment.value, true);
        target->SetChanged(true);
        if (assignment.key != 0) {
            (void)PressFunctionKey(assignment.key);
        } else {
            (void)PressEnter();
        }
        return 1;
    }
    const std::wstring upper = Upper(text);
    if (upper.starts_with(L"CF")) {
        return RunShortcutCode(text);
    }
    if (upper.starts_with(L"CALL ")) {
        (void)RunJobCommand(text);
        return 1;
    }
    (void)PressEnter();
    return 1;
}

// The trimmed text must have at least two characters, as substr(2) would throw otherwise;
// RunActionText ensures this by its "CF" test. "CF05" gives "05" and presses F5, while "CF 5" is
// refused for its blank. Two digits at most also keep stoi within range. Codes 0 and above 35 do
// nothing, and the answer is 0 on every path.
int xfFieldViewport::RunShortcutCode(const std::wstring& text) {
    const std::wstring digits = Trimmed(text).substr(2);
    if (digits.empty() || digits.size() > 2 ||
        digits.find_first_not_of(L"0123456789") != std::wstring::npos) {
        return 0;
    }
    const int code = std::stoi(digits);
    if (code >= 1 && code <= kLastFunctionKey) {
        (void)PressFunctionKey(code);
    } else if (code >= 25 && code <= 35) {
        RunEnvironmentShortcut(code);
    }
    return 0;
}

// The format's job must be an xfJobModel to run commands; with any other job, or none, the answer
// is 0.
int xfFieldViewport::RunJobCommand(const std::wstring& command) {
    xfFormatModel* format = GetFieldFormat();
    auto* job = format != nullptr ? dynamic_cast<xfJobModel*>(format->GetJob()) : nullptr;
    return job != nullptr ? job->RunCommandString(command) : 0;
}

void xfFieldViewport::RunEnvironmentShortcut(int code) {
    za400UIEnvironmentControl* environment = xfGetUIEnvironment();
    if (environment == nullptr) {
        return;
    }
    static constexpr int kJobsCommands[] = {5001, 5000, 5002, 5003};
    // The grid tree's commands: expand all, collapse all, expand one level, collapse one level.
    static constexpr int kTreeCommands[] = {9102, 9103, 9105, 9104};
    // Each range is turned into a table index by subtracting its first code: 28 gives index 2 and
    // sends 9105, and 31 gives index 1 and runs 5000. The bounds of the tests and the lengths of
    // the tables have to change together.
    if (code == 25) {
        environment->RunPrintCommand();
    } else if (code >= 26 && code <= 29) {
        environment->SendSubfileMessage(kTreeCommands[code - 26]);
    } else if (code >= 30 && code <= 33) {
        environment->RunJobsCommand(kJobsCommands[code - 30]);
    }
    // The workspace window and the display-file report need the main frame, which is not part of this
    // build yet.
}

// ---------------------------------------------------------------------------
// Field services

namespace {

// One chooser shared by all fields, made on first use. While it is empty, SaveLocalCopyAs opens
// the Qt dialog.
xfFieldViewport::SaveFileChooser& TheSaveFileChooser() {
    static xfFieldViewport::SaveFileChooser chooser;
    return chooser;
}

std::function<bool()>& TheMailAvailability() {
    static std::function<bool()> available;
    return available;
}

// An attribute carries its text in one of two members; `value` is preferred and `valueText` is
// read only when it is empty.
std::wstring AttributeText(const xfAttribute& entry) {
    return !entry.value.empty() ? entry.value : entry.valueText;
}

// The command text of the first catalogue command with that key; empty when none has it.
std::wstring CatalogueCommandText(std::wstring_view key) {
    const xfKvCmdMap& commands = xfGetHostLink().GetCommands();
    const auto& all = commands.GetAllCommands();
    for (std::size_t i = 0; i < all.GetSize(); ++i) {
        const xfKvCmd* command = all.GetAt(i);
        if (command != nullptr && command->m_commandKey == key) {
            return command->m_command;
        }
    }
    return {};
}

} // namespace

void xfFieldViewport::SetSaveFileChooser(SaveFileChooser chooser) {
    TheSaveFileChooser() = std::move(chooser);
}

void xfFieldViewport::SetMailAvailability(std::function<bool()> available) {
    TheMailAvailability() = std::move(available);
}

// A function that was set decides alone. Otherwise mail counts as available when xdg-email is
// found on the search path, the program SendByMail starts when there is no companion.
bool xfFieldViewport::IsMailAvailable() {
    if (TheMailAvailability()) {
        return TheMailAvailability()();
    }
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty();
}

// With the linked-field keyword the link is the value of the field it refers to; otherwise it is
// this field's own shown text.
std::wstring xfFieldViewport::GetLinkedFieldText() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return {};
    }
    std::wstring text;
    if (field->FindAttribute(kKeywordLinkedField) != nullptr) {
        (void)field->GetReferencedFieldValue(text, -1);
    } else {
        text = field->GetShownText();
    }
    // Field values may be padded with blanks, which would spoil a reference. "AB  " is cut from
    // position 2; a text of blanks alone is cut from 0 and so counts as no link.
    const std::size_t last = text.find_last_not_of(L' ');
    text.erase(last == std::wstring::npos ? 0 : last + 1);
    return text;
}

// ShowProperties, CopyValue, OnPutCommand and the command search all take the field's present text
// from here, and xfTypedText returns it as what the user typed.
std::wstring xfFieldViewport::GetServiceText() {
    xfFieldModel* field = GetField();
    return field != nullptr ? field->GetShownText() : std::wstring();
}

// A keyword text without "*" is taken as a command key and looked up in the catalogue. Empty means
// the field has no put rule, and OnPutCommand then does nothing.
std::wstring xfFieldViewport::GetPutRule() {
    xfFieldModel* field = GetField();
    const xfAttribute* entry = field != nullptr ? field->FindAttribute(kKeywordPutRule) : nullptr;
    return entry != nullptr ? xfGetPutKeyword(AttributeText(*entry), CatalogueCommandText) : std::wstring();
}

// Without an environment the defaults of xfFieldMenuState stand: both services on and the
// properties entry shown.
xfFieldMenuState xfFieldViewport::GetMenuState() {
    xfFieldMenuState state;
    xfFieldModel* field = GetField();
    if (za400EnvironmentControl* environment = xfGetEnvironment()) {
        const xfSessionConfig& config = environment->GetSessionConfig();
        state.commandsService = config.KVSCMD != 0;
        state.linksService = config.KVDBLNKS != 0;
        state.propertiesHidden = config.KVELPRO != 0;
    }
    // Nothing hides the copy entries yet.
    state.copyHidden = false;
    state.hasHelpTopic = FindHelpTopicCaption(state.helpTopicCaption);
    state.hasCommands = CountCommands() > 0;
    // The search copies the catalogue and matches every candidate, so it is made only when the
    // result can change the menu. When it is skipped, commandsApply keeps its default of true.
    if (state.commandsService && state.hasCommands) {
        state.commandsApply = !FindFieldCommands(CommandList::Commands).empty();
    }
    state.hasLinks = CountAttachments() > 0;
    const std::wstring link = GetLinkedFieldText();
    state.linkIsObject = !link.empty() && xfObjectURL::GetKind(link) == xfObjectURL::kKindWeb;
    // The mail check comes second because it may search the path for a program, which is pointless
    // for a link that cannot be sent.
    state.mailAvailable = state.linkIsObject && IsMailAvailable();
    if (QWidget* widget = GetWidget()) {
        state.enabled = widget->isEnabled();
    }
    if (field != nullptr) {
        state.numeric = field->GetDataType() == L'N';
        state.length = field->GetLength();
        state.putRule = GetPutRule();
        state.shownText = GetServiceText();
        state.inputLength = field->GetInputLength();
        if (const xfAttribute* title = field->FindAttribute(kKeywordFieldTitle)) {
            state.fieldTitle = AttributeText(*title);
        }
    }
    return state;
}

void xfFieldViewport::BuildContextMenu(xfMenuItems& menu) {
    xfBuildBaseFieldMenu(GetMenuState(), menu);
}

// Answers 1 as soon as a menu was offered, even when the user closes it without choosing.
int xfFieldViewport::OnContextMenu(int x, int y) {
    if (GetField() == nullptr || GetWidget() == nullptr) {
        return 0;
    }
    xfMenuItems menu;
    BuildContextMenu(menu);
    (void)TrackFieldMenu(menu, x, y);
    return 1;
}

int xfFieldViewport::OpenContextMenuAtField() {
    QWidget* widget = GetWidget();
    if (widget == nullptr) {
        return 0;
    }
    QWidget* window = m_owner != nullptr && m_owner->GetWindow() != nullptr ? m_owner->GetWindow() : widget;
    // The control's lower left corner is turned into the format window's coordinates because
    // TrackFieldMenu reads its point that way and turns it back into screen coordinates.
    const QPoint at = window->mapFromGlobal(widget->mapToGlobal(QPoint(0, widget->height())));
    return OnContextMenu(at.x(), at.y());
}

int xfFieldViewport::TrackFieldMenu(const xfMenuItems& items, int x, int y) {
    QWidget* widget = GetWidget();
    if (widget == nullptr) {
        return 0;
    }
    xfPopupMenu menu(widget);
    xfFillPopupMenu(items, menu);
    // The point is the format window's; the menu opens a little to the right of it.
    QWidget* window = m_owner != nullptr && m_owner->GetWindow() != nullptr ? m_owner->GetWindow() : widget;
    const int id = xfTrackPopupMenu(menu, window->mapToGlobal(QPoint(x + 10, y)));
    // An id of 0 means nothing was chosen. Any other id goes through the controller, so menu
    // choices and the default command of a double click take the same way.
    if (id != 0 && m_fieldController != nullptr) {
        (void)m_fieldController->OnCmdMsg(id, 0, x, y);
    }
    return id;
}

void xfFieldViewport::ShowHelpProperties() {
    if (xfFieldModel* field = GetField()) {
        xfHelpPropertiesRequest request;
        request.parent = GetWidget();
        request.model = field;
        (void)xfOpenHelpProperties(request);
    }
}

void xfFieldViewport::ShowProperties() {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    if (field == nullptr || format == nullptr) {
        return;
    }
    xfPropertiesDlg dialog(GetWidget());
    dialog.SetField(field);
    // What the user typed is the field's value now, though not stored yet.
    if (IsChanged()) {
        dialog.SetTypedValue(GetServiceText());
    }
    // The multi-line box names the format as it is.
    if (dynamic_cast<const xfMultilineEditControl*>(this) != nullptr) {
        dialog.SetFullFormatName(format->GetName());
    } else {
        dialog.SetFormatName(format->GetName());
    }
    (void)dialog.DoModal();
}

void xfFieldViewport::CopyValue() {
    xfFieldModel* field = GetField();
    QClipboard* clipboard = QApplication::clipboard();
    if (field == nullptr || clipboard == nullptr) {
        return;
    }
    // What the user typed and has not stored yet is what the field shows, and what is copied.
    std::wstring text;
    if (IsChanged()) {
        text = GetServiceText();
    } else {
        field->FormatForDisplay(text, field->GetShownText());
    }
    // An empty field leaves the clipboard as it was, so an earlier copy is not lost.
    if (text.empty()) {
        return;
    }
    // Taking the smaller size makes resize cut only; a shorter text is never padded.
    text.resize(std::min(text.size(), kClipboardTextLimit));
    clipboard->setText(QString::fromStdWString(text));
}

// The pasted text replaces the whole value rather than going in at the caret.
void xfFieldViewport::PasteValue() {
    xfFieldModel* field = GetField();
    QClipboard* clipboard = QApplication::clipboard();
    if (field == nullptr || GetWidget() == nullptr || clipboard == nullptr) {
        return;
    }
    const QMimeData* data = clipboard->mimeData();
    if (data == nullptr || !data->hasText()) {
        return;
    }
    std::wstring text = data->text().toStdWString();
    text.resize(std::min(text.size(), kClipboardTextLimit));
    std::wstring plain;
    field->FormatPlainValue(plain, text);
    // The model receives the value first, then both the model and this viewport are marked as
    // changed, and last the control is redrawn from the model. Without the redraw it would go on
    // showing the old text.
    field->SetValue(plain, true);
    field->SetChanged(true);
    SetChanged(true);
    ShowModelValue();
}

// The rule is read afresh from the field, so the ids 9202 to 9205 are interpreted by the rule in
// force when the choice is made.
void xfFieldViewport::OnPutCommand(int /*x*/, int /*y*/, int id) {
    xfFieldModel* field = GetField();
    const std::wstring rule = GetPutRule();
    if (field == nullptr || rule.empty() || id < kCmdPutFirst || id > kCmdPutLast) {
        return;
    }
    const std::wstring text = xfPutText(rule, id, GetServiceText(), field->GetInputLength());
    field->SetValue(text, true);
    field->SetChanged(true);
    SetChanged(true);
    ShowModelValue();
    // The key goes out last, after the value is stored and shown, since its message is handled at
    // once. A rule with "a:*F4" gives the key "F4", the number 4 and so F4; no key gives 0 and
    // Enter; a key that is neither gives -1 and nothing is pressed.
    const int key = xfPutKeyNumber(xfParsePutRule(rule).key);
    if (key == 0) {
        (void)PressEnter();
    } else if (key > 0) {
        (void)PressFunctionKey(key);
    }
}

// `kind` is set even when the answer is false, which lets ServiceLocalCopy tell a link of the
// wrong kind from a file that could not be fetched. `local` is filled only on success.
bool xfFieldViewport::ResolveLocalCopy(const std::wstring& reference, std::wstring& local, int& kind) {
    local.clear();
    kind = xfObjectURL::GetKind(reference);
    xfFormatModel* format = GetFieldFormat();
    if (kind != xfObjectURL::kKindWeb || format == nullptr) {
        return false;
    }
    xfObjectURL object(reference, xfScreenHeader(*format).displayFileLibrary);
    object.SetDirect(1);
    std::wstring resolved;
    int resolvedKind = 0;
    const int state = object.Resolve(reference, resolved, resolvedKind);
    std::error_code error;
    // Only a file the cache fetched is a local copy: the reference itself is never taken for a path.
    if (state != xfObjectURL::kReady || resolved.empty() || resolved == reference ||
        !std::filesystem::is_regular_file(xfToPath(resolved), error)) {
        return false;
    }
    local = resolved;
    return true;
}

// The calls that take an error_code report failures instead of throwing. If the file's existence
// cannot be determined, the plain copy is tried and its own error is shown. That copy does not
// overwrite, so a target that appears in the meantime is not replaced without asking.
int xfSaveCopyAs(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::error_code error;
    if (std::filesystem::exists(target, error)) {
        // Only an existing file is a reason to ask: any other failure is told as it is.
        if (xfStringMessageBox(57383, L"Il file esiste gi\u00e0: sovrascriverlo?", xfMsgIcon::Question,
                               xfMsgButtons::OkCancel) != IDOK) {
            return 0;
        }
        if (std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing,
                                       error)) {
            return 1;
        }
    } else if (std::filesystem::copy_file(source, target, error)) {
        return 1;
    }
    // Both failed copies end here with the reason still in `error`; a user who declined to
    // overwrite has already returned without a message.
    xfMessageBoxRequest request;
    request.text = QString::fromStdString(error.message()).toStdWString() + L"\n" + xfFromPath(target);
    request.icon = xfMsgIcon::Error;
    (void)xfGetMessageBoxHandler().Show(request);
    return 0;
}

// Three ways of failing, told differently: no field or an empty link is silent, a link of the
// wrong kind shows the caller's message, and a file that could not be fetched is only traced.
bool xfFieldViewport::ServiceLocalCopy(unsigned invalidId, std::wstring_view invalidText,
                                       std::wstring& reference, std::wstring& local) {
    reference = GetLinkedFieldText();
    if (GetField() == nullptr || reference.empty()) {
        return false;
    }
    int kind = 0;
    const bool copied = ResolveLocalCopy(reference, local, kind);
    if (kind != xfObjectURL::kKindWeb) {
        (void)xfStringMessageBox(invalidId, invalidText, xfMsgIcon::Information);
        return false;
    }
    if (!copied) {
        xfTraceFormat(L"No local copy of %s", reference);
    }
    return copied;
}

int xfFieldViewport::SaveAs() {
    std::wstring reference;
    std::wstring local;
    if (!ServiceLocalCopy(57382, L"Impossibile salvare il file: link non valido.", reference, local)) {
        return 0;
    }
    return SaveLocalCopyAs(xfToPath(local), reference);
}

// Uses up the source: the local copy is removed whether it was saved, the user cancelled or the
// copy failed, so the caller must not use its path afterwards.
int xfFieldViewport::SaveLocalCopyAs(const std::filesystem::path& source, const std::wstring& reference) {
    const std::wstring name = xfFromPath(source.filename());
    const std::wstring extension = xfSaveExtension(reference);
    std::wstring target;
    if (TheSaveFileChooser()) {
        target = TheSaveFileChooser()(name, extension);
    } else {
        QFileDialog dialog(GetWidget(), QStringLiteral("Salva Con Nome"), QString(),
                           QStringLiteral("Tutti i files (*.*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Qt adds this suffix when the user types a name without an extension.
        dialog.setDefaultSuffix(QString::fromStdWString(extension).toLower());
        dialog.selectFile(QString::fromStdWString(name));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            target = dialog.selectedFiles().front().toStdWString();
        }
    }
    // An empty target means the user cancelled: nothing is copied and the answer is 0.
    const int saved = target.empty() ? 0 : xfSaveCopyAs(source, xfToPath(target));
    std::error_code ignored;
    std::filesystem::remove(source, ignored);
    return saved;
}

// The answer 1 says that a mail program was started, not that anything was sent. The local copy is
// left in place, because that program reads it after this call has returned.
int xfFieldViewport::SendByMail() {
    std::wstring reference;
    std::wstring local;
    if (!ServiceLocalCopy(57381, L"Impossibile spedire il file: link non valido.", reference, local)) {
        return 0;
    }
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    if (environment == nullptr) {
        return 0;
    }
    std::wstring companion;
    // Zero means the companion is there. It does not get the attachment directly: it gets the name
    // of a temporary file whose one line holds the path of the copy.
    if (environment->EnsureComponent(kComponentMailAgent, companion) == 0) {
        const std::filesystem::path file = xfGetTempFileName(L"@MA");
        if (file.empty()) {
            return 0;
        }
        {
            // The inner block closes the stream, so the line is written out before the agent is
            // started and reads it.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << QString::fromStdWString(local).toLocal8Bit().toStdString() << "\n";
        }
        environment->StartMailAgent(xfFromPath(file));
        return 1;
    }
    // Without the companion the desktop's mail program gets the copy as an attachment; the path is one
    // argument of its own, never part of a command line.
    xfProcessRequest request;
    request.argv = {L"xdg-email", L"--attach", local};
    return xfStartProcess(request) > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Commands lookup

namespace {

// Component kind of a field the user types into; while enabled, such a field gets its services by
// focus and not by the mouse.
constexpr int kInputField = 1;
// More fields than any screen shows: a screen beyond it offers no more values to commands.
constexpr std::size_t kMaxScreenFields = 4096;

// Replaces the standard lookup for all fields when set; an empty function brings the standard one
// back.
xfCommandLookup::Work& TheLookupWork() {
    static xfCommandLookup::Work work;
    return work;
}

// Null when there are no main frame services or they have no bar, so each use has to test it.
xfServicesCommandsBar* ServicesBar() {
    xfMainFrameServices* services = xfGetMainFrameServices();
    return services != nullptr ? services->GetServicesCommandsBar() : nullptr;
}

// Runs under the commands lock (the worker's, or the user-interface thread's when the timer is off), so
// the catalogue is read as it stands and the bar is never refreshed meanwhile. The commands made ready for
// the field, help topic first.
std::vector<xfFieldCommand> DefaultLookup(const xfFieldSnapshot& snapshot) {
    xfTraceFormat(L"xfFieldViewport::FindToolbarCommand() %s", snapshot.field);
    std::vector<xfFieldCommand> pending = xfLookUpSnapshotCommands(snapshot);
    xfTrace(L"xfFieldViewport::FindToolbarCommand(End)");
    return pending;
}

// The fields of a format, and of its active formats that are not subfile records, in order.
void CollectScreenFields(const xfFormatModel& format, const xfFormatModel* skipped,
                         std::vector<xfScreenFieldValue>& fields) {
    const xfBaseModelList& contained = format.GetContainedModels();
    // The limit is tested on the shared list, so a nested format that fills it also stops the
    // loops of the formats around it.
    for (std::size_t i = 0; i < contained.GetSize() && fields.size() < kMaxScreenFields; ++i) {
        xfBaseModel* model = contained.GetAt(i);
        if (model == nullptr) {
            continue;
        }
        if (model->GetKind() == xfModelKind::Field) {
            auto* field = static_cast<xfFieldModel*>(model);
            fields.push_back({field->GetName(), xfScreenText(*field), field->GetDataType(), field->GetLength(),
                              field->GetDecimals()});
        } else if (auto* nested = dynamic_cast<xfFormatModel*>(model);
                   nested != nullptr && nested != skipped && dynamic_cast<xfSubfileModel*>(nested) == nullptr &&
                   format.IsFormatActive(nested->GetName())) {
            CollectScreenFields(*nested, skipped, fields);
        }
    }
}

} // namespace

// Finds the typed text through the model's observers: the first control bound to this very field
// and changed since it was stored. No value means nothing is pending, which differs from an empty
// text, where the user has cleared the field.
std::optional<std::wstring> xfTypedText(const xfFieldModel& field) {
    for (xfModelObserver* observer : field.GetObservers()) {
        auto* control = dynamic_cast<xfFieldViewport*>(observer);
        if (control != nullptr && control->GetField() == &field && control->IsChanged()) {
            return control->GetServiceText();
        }
    }
    return std::nullopt;
}

std::wstring xfScreenText(xfFieldModel& field) {
    std::optional<std::wstring> typed = xfTypedText(field);
    return typed ? std::move(*typed) : field.GetShownText();
}

std::vector<xfFieldCommand> xfLookUpSnapshotCommands(const xfFieldSnapshot& snapshot,
                                                     const xfToolbarExtension& extend) {
    std::vector<xfFieldCommand> pending;
    const xfToolbarCatalogue catalogue = xfCopyToolbarCatalogue(xfGetHostLink().GetCommands());
    xfToolbarLookup lookup;
    lookup.settings = xfMakeCommandSettings(snapshot, catalogue.file);
    lookup.commandsService = snapshot.commandsService;
    lookup.linksService = snapshot.linksService;
    lookup.hasCommands = snapshot.hasCommands;
    lookup.hasLinks = snapshot.hasLinks;
    // Without a file in the settings there is nothing to search: the list stays empty and the bar
    // is left as it is.
    if (!lookup.settings.file.empty()) {
        xfToolbarResult result = xfFindToolbarCommand(lookup, catalogue, snapshot);
        for (const xfPendingCommand& command : result.pending) {
            pending.push_back(xfMakeFieldCommand(command, snapshot));
        }
        // The count is kept from before the extension runs, so buttons it adds can make the bar
        // show even when the search itself asked for none: 0 found and 1 added passes the test
        // below.
        const std::size_t found = result.buttons.size();
        if (extend) {
            extend(result.buttons, pending);
        }
        xfServicesCommandsBar* bar = ServicesBar();
        if ((result.show || result.buttons.size() > found) && bar != nullptr) {
            bar->ShowCommands(result.buttons);
        }
    }
    return pending;
}

void xfFieldViewport::ClearDraggedCommands() {
    // The bar offered the services of dragged commands: a field taking the focus ends that.
    xfServicesCommandsBar* bar = ServicesBar();
    if (bar != nullptr && bar->IsCommandsDragged()) {
        // The lookup worker also writes to the bar, under this lock, so clearing it must not
        // happen in the middle of that.
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        bar->ClearCommands();
    }
}

void xfFieldViewport::SetLookupWork(xfCommandLookup::Work work) {
    TheLookupWork() = std::move(work);
}

xfCommandLookup::Work xfFieldViewport::LookupWork() {
    if (TheLookupWork()) {
        return TheLookupWork();
    }
    // The worker never touches the control: its result is queued to the user-interface thread, where it
    // reaches the control only while the control still exists.
    return [alive = std::weak_ptr<int>(m_alive), self = this](const xfFieldSnapshot& snapshot) {
        std::vector<xfFieldCommand> pending = DefaultLookup(snapshot);
        QCoreApplication* application = QCoreApplication::instance();
        // While the program is closing there may be no application left to queue to; the result is
        // then dropped.
        if (application == nullptr) {
            return;
        }
        // The alive test and the use of `self` happen in one call on the application's thread,
        // where controls are destroyed, so the control cannot go away between the two.
        QMetaObject::invokeMethod(
            application,
            [alive, self, pending = std::move(pending)]() mutable {
                if (!alive.expired()) {
                    self->TakePendingCommands(std::move(pending));
                }
            },
            Qt::QueuedConnection);
    };
}

xfFormatJob* xfFieldViewport::GetFieldJob() const {
    xfFormatModel* format = GetFieldFormat();
    return format != nullptr ? format->GetJob() : nullptr;
}

// The commands are kept by the job and may outlive this control, so each gets a function with its
// own copy of id and key and a weak hold on the alive token. Once the control is gone the function
// answers false instead of touching it.
void xfFieldViewport::BindScreenValues(std::vector<xfFieldCommand>& commands) {
    for (xfFieldCommand& command : commands) {
        command.screenValues = [alive = std::weak_ptr<int>(m_alive), self = this, id = command.id,
                                key = command.key](std::vector<std::wstring>& values) {
            return !alive.expired() && self->ReadScreenValues(id, key, values);
        };
    }
}

// Runs when a command asks for its values, which may be long after the lookup. The command is
// therefore found again and tested against a new snapshot, as the user may have typed something
// that makes it no longer apply.
bool xfFieldViewport::ReadScreenValues(int id, const std::wstring& key, std::vector<std::wstring>& values) {
    if (GetField() == nullptr || GetFieldFormat() == nullptr) {
        return false;
    }
    const std::optional<xfToolbarCommand> command = FindCatalogueCommand(id, key);
    if (!command) {
        return false;
    }
    const xfFieldSnapshot snapshot = TakeDropSnapshot();
    return xfIsToolbarCommandApplicable(*command, snapshot) && xfCanRunCommand(*command, snapshot, values);
}

// Id and key must both match. The result is a copy made under the lock, so the caller can use it
// after the lock is released, even if the catalogue changes.
std::optional<xfToolbarCommand> xfFieldViewport::FindCatalogueCommand(int id, const std::wstring& key) {
    std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
    const xfObjectArray<xfKvCmd>& all = xfGetHostLink().GetCommands().GetAllCommands();
    for (std::size_t i = 0; i < all.GetSize(); ++i) {
        const xfKvCmd* source = all.GetAt(i);
        if (source != nullptr && source->m_menuId == id && source->m_commandKey == key) {
            return xfMakeToolbarCommand(*source);
        }
    }
    return std::nullopt;
}

void xfFieldViewport::TakePendingCommands(std::vector<xfFieldCommand> commands) {
    // The functions are attached before the list is moved into the job; afterwards `commands` no
    // longer holds the entries.
    BindScreenValues(commands);
    if (xfFormatJob* job = GetFieldJob()) {
        job->GetPendingCommands() = std::move(commands);
        // The field whose commands the bar was handed: the main frame shows them when it changes.
        xfFormatModel* format = GetFieldFormat();
        xfFieldModel* field = GetField();
        if (format != nullptr && field != nullptr) {
            // The cast to void yields the address of the complete object, so the same job compares
            // equal whichever base class pointer it is reached through.
            xfSetCommandsOwner(dynamic_cast<const void*>(job), format->GetName() + field->GetName());
        }
    }
}

// Despite its use in comparisons this is a yes or no as 1 or 0, not a number of commands. Flag 1
// stands for commands here, flag 2 for links in CountAttachments and flag 3 for help topics in
// HasHelpTopicCommands.
int xfFieldViewport::CountCommands() {
    xfFieldModel* field = GetField();
    return field != nullptr && field->AllowsCommands() && field->GetCommandFlag(1) > 0 ? 1 : 0;
}

int xfFieldViewport::CountAttachments() {
    xfFieldModel* field = GetField();
    return field != nullptr && field->AllowsCommands() && field->GetCommandFlag(2) > 0 ? 1 : 0;
}

int xfFieldViewport::HasHelpTopicCommands() {
    xfFieldModel* field = GetField();
    return field != nullptr && field->AllowsCommands() && field->GetCommandFlag(3) > 0 ? 1 : 0;
}

// Copies all a lookup needs, so the worker never reads models or controls. It must be taken on the
// user-interface thread, since the screen's values come partly from the controls. Without a field
// or a format the snapshot is empty, which callers see by its empty field name.
xfFieldSnapshot xfFieldViewport::TakeSnapshot() {
    xfFieldSnapshot snapshot;
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    if (field == nullptr || format == nullptr) {
        return snapshot;
    }
    const xfFormatHeader& header = xfScreenHeader(*format);
    snapshot.displayFile = header.displayFileName;
    snapshot.library = header.displayFileLibrary;
    snapshot.format = format->GetName();
    snapshot.field = field->GetName();
    snapshot.shownText = field->GetShownText();
    snapshot.type = field->GetDataType();
    snapshot.length = field->GetLength();
    snapshot.decimals = field->GetDecimals();
    if (za400EnvironmentControl* environment = xfGetEnvironment()) {
        const xfSessionConfig& config = environment->GetSessionConfig();
        snapshot.commandsService = config.KVSCMD != 0;
        snapshot.linksService = config.KVDBLNKS != 0;
    }
    snapshot.hasCommands = CountCommands() > 0;
    snapshot.hasLinks = CountAttachments() > 0;
    // The record format's fields first, then those of the screen's other active formats.
    if (format->GetParentModel() != nullptr) {
        CollectScreenFields(*format, nullptr, snapshot.screenFields);
    }
    xfFormatModel* outermost = format;
    while (outermost->GetParentModel() != nullptr) {
        outermost = outermost->GetParentModel();
    }
    // The field's own format is passed as the one to skip, so its fields, already listed, do not
    // appear twice.
    if (outermost != format) {
        CollectScreenFields(*outermost, format, snapshot.screenFields);
    }
    return snapshot;
}

// Answers 0 when the field has nothing to offer. With the timer switched off the old commands are
// cleared and the lookup runs here; otherwise only the delay starts, and OnLookupTimer does the
// same clearing when it ends, so a quick pass over several fields does not search for each.
int xfFieldViewport::StartTimer() {
    if (GetField() == nullptr ||
        (CountCommands() == 0 && CountAttachments() == 0 && HasHelpTopicCommands() == 0)) {
        return 0;
    }
    if (LooksUpAtOnce()) {
        if (xfFormatJob* job = GetFieldJob()) {
            job->ClearPendingCommands();
        }
        if (xfServicesCommandsBar* bar = ServicesBar(); bar != nullptr && ClearsBarOnLookup()) {
            // The lock lasts only for this block. It must be free again before the lookup below,
            // which runs under the same lock.
            std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
            bar->ClearCommands();
        }
        xfCommandLookup::RunNow(TakeSnapshot(), LookupWork());
        return 1;
    }
    m_lookup.StartTimer();
    (void)SetViewportTimer(static_cast<int>(xfCommandLookup::kDelay.count()));
    return 1;
}

bool xfFieldViewport::LooksUpAtOnce() const {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    return environment != nullptr && environment->GetOption(xfUiOption::DisableCmdSrvTimer) != 0;
}

// `save` 0 shows the model's value through `show`; any other value stores the control's text, but
// only when the model or the control has changed, so an untouched field is not written back.
int xfFieldViewport::ExchangeFieldValue(int save, const std::function<void()>& show) {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return 1;
    }
    if (save == 0) {
        show();
    } else if (field->IsChanged() != 0 || IsChanged()) {
        (void)StoreValue();
    }
    return 1;
}

bool xfFieldViewport::IsRightAdjusted() const {
    const xfFieldModel* field = GetField();
    if (field == nullptr) {
        return false;
    }
    const za400EnvironmentControl* environment = xfGetEnvironment();
    // With the setting on, the right-zero check adjusts numeric fields only; with it off, it
    // adjusts fields of any type. The right-blank check applies regardless of the setting.
    const bool rzSetting = environment != nullptr && environment->GetOption(xfUiOption::RZAttribute) != 0;
    const bool rightZero =
        HasCheck(xfCheckCodeFlag(xfCheckCode::RightZero)) && (!rzSetting || field->GetDataType() == L'N');
    return rightZero || HasCheck(xfCheckCodeFlag(xfCheckCode::RightBlank));
}

void xfFieldViewport::StopTimer() {
    m_lookup.StopTimer();
}

int xfFieldViewport::OnLookupTimer() {
    // A tick that comes when no lookup is due, or after the field has gone, must leave the bar and
    // the pending commands alone.
    if (!m_lookup.IsDue() || GetField() == nullptr) {
        return 0;
    }
    // The commands of the field left behind go: the bar waits for this field's.
    if (xfFormatJob* job = GetFieldJob()) {
        job->ClearPendingCommands();
    }
    if (xfServicesCommandsBar* bar = ServicesBar(); bar != nullptr && ClearsBarOnLookup()) {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        bar->ClearCommands();
    }
    return m_lookup.OnTimer(TakeSnapshot(), LookupWork()) ? 1 : 0;
}

// Answers at once, for the menus and the default command, without the timer or the worker. Only
// the copying of the catalogue is locked; the matching works on the copy, so the lookup is not
// held up by it.
std::vector<xfFieldCommand> xfFieldViewport::FindFieldCommands(CommandList list) {
    xfFieldSnapshot snapshot = TakeSnapshot();
    if (snapshot.field.empty()) {
        return {};
    }
    // What the user typed counts before it is stored.
    snapshot.shownText = GetServiceText();
    xfToolbarCatalogue catalogue;
    {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        catalogue = xfCopyToolbarCatalogue(xfGetHostLink().GetCommands());
    }
    const std::vector<std::size_t>& indexes = list == CommandList::Links        ? catalogue.links
                                              : list == CommandList::HelpTopics ? catalogue.helpTopics
                                                                                : catalogue.commands;
    return xfFieldCommandsOf(indexes, catalogue, snapshot);
}

// `caption` is left untouched when the answer is false. The first topic is taken, the same one
// RunDefaultCommand runs, so the menu's caption and a double click agree.
bool xfFieldViewport::FindHelpTopicCaption(std::wstring& caption) {
    if (GetField() == nullptr || HasHelpTopicCommands() == 0) {
        return false;
    }
    std::vector<xfFieldCommand> topics = FindFieldCommands(CommandList::HelpTopics);
    if (topics.empty()) {
        return false;
    }
    caption = topics.front().caption;
    return true;
}

int xfFieldViewport::OnCommandsMenu(int x, int y, int id) {
    if (GetField() == nullptr || GetWidget() == nullptr || (id != kCmdCommands && id != kCmdLinks)) {
        return 0;
    }
    xfMenuItems items;
    {
        // The block ends the wait cursor before the menu opens and waits for the user.
        xfWaitCursor wait;
        std::vector<xfFieldCommand> commands =
            FindFieldCommands(id == kCmdLinks ? CommandList::Links : CommandList::Commands);
        for (const xfFieldCommand& command : commands) {
            items.AddPath(command.caption, command.id);
        }
        // The commands are bound and handed to the job before the menu is shown, so that the
        // chosen id already has its pending command when the controller receives it. The menu
        // entries are made first, because the list is empty once moved.
        BindScreenValues(commands);
        xfFormatJob* job = GetFieldJob();
        if (job != nullptr) {
            // Chosen from the menu, a command counts as used: its rank orders the field's lists.
            xfSetRecordCommandItems(*job, commands);
            job->GetPendingCommands() = std::move(commands);
        }
    }
    return TrackFieldMenu(items, x, y);
}

int xfFieldViewport::RunDefaultCommand() {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    if (GetField() == nullptr || environment == nullptr || environment->GetSessionConfig().KVSCMD == 0 ||
        HasHelpTopicCommands() == 0 || m_fieldController == nullptr) {
        return 0;
    }
    int id = 0;
    {
        xfWaitCursor wait;
        std::vector<xfFieldCommand> topics = FindFieldCommands(CommandList::HelpTopics);
        if (topics.empty()) {
            return 0;
        }
        // The id is read before the topic is moved into the job. The pending list is replaced by
        // this one command, so the id can only mean the one that was just found.
        id = topics.front().id;
        BindScreenValues(topics);
        if (xfFormatJob* job = GetFieldJob()) {
            job->GetPendingCommands() = {std::move(topics.front())};
        }
    }
    // The command goes the way a menu choice goes: the controller hands it to the view that runs it.
    (void)m_fieldController->OnCmdMsg(id, 0, 0, 0);
    return 1;
}

bool xfFieldViewport::OffersServices() {
    return CountCommands() > 0 || CountAttachments() > 0 || HasHelpTopicCommands() > 0;
}

// Marks the bar as belonging to the focused field, which stops OnMouseMove from handing it to a
// field the mouse passes over. A lookup starts only when the focus was not already held and the
// field has something to offer.
void xfFieldViewport::OnServicesFocus(bool focusHeld) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment != nullptr) {
        environment->SetSameField(1);
    }
    if (!focusHeld && OffersServices()) {
        if (environment != nullptr) {
            environment->SetLookupRunning(1);
        }
        (void)StartTimer();
    }
}

// Gives services to fields that cannot take typing: output fields and disabled inputs get their
// commands when the mouse is over them.
void xfFieldViewport::OnMouseMove(int /*flags*/, int /*x*/, int /*y*/) {
    xfFieldModel* field = GetField();
    QWidget* widget = GetWidget();
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (field == nullptr || widget == nullptr || environment == nullptr) {
        return;
    }
    const bool offers = OffersServices();
    const bool inputField = field->GetComponentKind() == kInputField;
    if (inputField && !offers && IsValidatingOnLeave()) {
        // The focused input field has nothing to offer: the bar shows no one else's commands.
        xfServicesCommandsBar* bar = ServicesBar();
        if (bar != nullptr && bar->HasCommands()) {
            std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
            bar->ClearCommands();
        }
    }
    // An enabled input field gets its commands through the focus, so the mouse alone must not
    // change the bar for it.
    if (inputField && widget->isEnabled()) {
        return;
    }
    xfFormatModel* format = GetFieldFormat();
    xfFormatJob* job = GetFieldJob();
    // While the same-field mark is set, the bar stays with the field it belongs to, whatever the
    // mouse passes over.
    if (format == nullptr || job == nullptr || environment->GetSameField() != 0) {
        return;
    }
    const std::wstring name = format->GetName() + field->GetName();
    // Moves arrive continuously; only the first one over a field goes further, otherwise each
    // would clear the bar and restart the delay.
    if (job->GetCursorFieldName() == name) {
        return;
    }
    job->SetCursorFieldName(name);
    if (offers) {
        // Set before StartTimer, as in OnServicesFocus, because the lookup may run within that
        // call.
        environment->SetLookupRunning(1);
        if (xfServicesCommandsBar* bar = ServicesBar()) {
            std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
            bar->ClearCommands();
        }
        (void)StartTimer();
    }
}

// A click keeps or moves the bar: on the field that already has it, the bar is pinned there; on
// another field the pin is released and the click is treated as a mouse move, which starts that
// field's lookup. Enabled input fields are left out because the focus serves them. The answer is 0
// on every path.
int xfFieldViewport::OnLButtonUp(int x, int y) {
    xfFieldModel* field = GetField();
    QWidget* widget = GetWidget();
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (field == nullptr || widget == nullptr || environment == nullptr || environment->IsLastMousePoint(x, y) ||
        (widget->isEnabled() && field->GetComponentKind() == kInputField)) {
        return 0;
    }
    xfFormatModel* format = GetFieldFormat();
    xfFormatJob* job = GetFieldJob();
    if (format == nullptr || job == nullptr) {
        return 0;
    }
    if (job->GetCursorFieldName() == format->GetName() + field->GetName()) {
        // A click on the field whose commands the bar shows keeps the bar with it.
        environment->SetSameField(1);
    } else {
        // The mark has to be cleared first, since OnMouseMove returns without doing anything while
        // it is set.
        environment->SetSameField(0);
        OnMouseMove(0, x, y);
    }
    return 0;
}
