// The format controller's message routing, keyboard, commands and submit.
#include "xfFormatController.h"

#include "xfAttribute.h"
#include "xfFormatViewHost.h"
#include "xfFormatViewport.h"
#include "xfHelpPropertiesHook.h"
#include "xfJobModel.h"
#include "xfKestrav400Response.h"
#include "xfTrace.h"
#include "xfWaitCursor.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <string_view>

namespace {

// Windows virtual-key codes, the form in which SetAidKey gets a key. FindFunctionKey and
// OnFunctionKey work with key ids instead, which are the same code plus 5000: F1 is 112 here and
// 5112 there.
constexpr int kVirtualKeyEscape = 27;
constexpr int kVirtualKeyPageUp = 33;
constexpr int kVirtualKeyPageDown = 34;
constexpr int kVirtualKeyF1 = 112;
constexpr int kVirtualKeyF10 = 121;
constexpr int kFirstFunctionKeyVk = 112;
// A data type and a name prefix of the fields where Enter and Tab belong to the control (line breaks).
constexpr wchar_t kDataTypeDocument = L'6';
constexpr std::wstring_view kDocumentFieldPrefix = L"WLOB_";
constexpr std::wstring_view kQueryFormatPrefix = L"DSF_";
// Multi-line edits keep their arrow keys.
constexpr int kComponentMultiLine = 45;
constexpr int kComponentMultiLineAlt = 48;

// The Windows virtual-key code a Qt key stands for: F13 to F24 are F1 to F12 (the caller adds Shift).
int VirtualKeyOf(const QKeyEvent& event, bool& impliedShift) {
    impliedShift = false;
    const int key = event.key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        return kFirstFunctionKeyVk + (key - Qt::Key_F1);
    }
    if (key >= Qt::Key_F13 && key <= Qt::Key_F24) {
        impliedShift = true;
        // F15 gives 112 + 2 = 114, the code of F3, with impliedShift set, so it is handled as
        // Shift+F3.
        return kFirstFunctionKeyVk + (key - Qt::Key_F13);
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kKeyIdEnter;
    case Qt::Key_Escape:
        return kVirtualKeyEscape;
    case Qt::Key_PageUp:
        return kVirtualKeyPageUp;
    case Qt::Key_PageDown:
        return kVirtualKeyPageDown;
    default:
        // 0 stands for a key with no code here. The arrow keys are among these, so
        // KeyboardEventHandler tests for them separately before it drops a key with code 0.
        return 0;
    }
}

int ShiftStateOf(const QKeyEvent& event, bool impliedShift) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    int state = 0;
    // A real Shift and the implied one set the same bit, so F15 and Shift+F15 come out alike, and
    // Ctrl+F15 gives the shift and control bits together.
    if (impliedShift || (modifiers & Qt::ShiftModifier) != 0) {
        state |= kShiftStateShift;
    }
    if ((modifiers & Qt::ControlModifier) != 0) {
        state |= kShiftStateCtrl;
    }
    if ((modifiers & Qt::AltModifier) != 0) {
        state |= kShiftStateAlt;
    }
    return state;
}

bool IsKeyEvent(const QEvent& event) {
    return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease;
}

bool IsMouseEvent(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

// The job's cursor field. The field controls note it as format name and field name joined, the models as
// the field name alone: both are understood.
xfFieldModel* CursorFieldOf(xfFormatModel& format) {
    if (xfFieldModel* field = format.FindJobCursorField()) {
        return field;
    }
    xfFormatJob* job = format.GetJob();
    xfFormatModel* master = job != nullptr ? job->GetMasterFormat() : nullptr;
    const std::wstring name = job != nullptr ? job->GetCursorFieldName() : std::wstring();
    if (master == nullptr || name.empty()) {
        return nullptr;
    }
    // A depth-first walk over the master format and the formats nested in it, with an explicit
    // stack. It ends at the first format that yields the field.
    std::vector<xfFormatModel*> formats{master};
    while (!formats.empty()) {
        xfFormatModel* current = formats.back();
        formats.pop_back();
        const std::wstring& prefix = current->GetName();
        // The size test leaves at least one character for the field name. A matching prefix alone
        // proves nothing, because one format name can begin another: with formats ORD and ORDER,
        // the name ORDERQTY is tried in ORD as ERQTY, and when that is not found the walk goes on
        // to ORDER and QTY.
        if (!prefix.empty() && name.size() > prefix.size() && name.starts_with(prefix)) {
            if (xfFieldModel* field =
                    current->FindField(std::wstring_view(name).substr(prefix.size()), false)) {
                return field;
            }
        }
        for (const auto& model : current->GetContainedModels()) {
            if (auto* contained = dynamic_cast<xfFormatModel*>(model.get())) {
                formats.push_back(contained);
            }
        }
    }
    return nullptr;
}

// One indicator assignment of a key's action: K (a command-key indicator) or I, two digits, "=", 0 or 1.
bool IsIndicatorAssignment(std::wstring_view piece) {
    const auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    // The size is tested first, so the indexes that follow stay inside the text.
    return piece.size() == 5 && (piece[0] == L'K' || piece[0] == L'I') && digit(piece[1]) && digit(piece[2]) &&
           piece[3] == L'=' && (piece[4] == L'0' || piece[4] == L'1');
}

// Whether a key's action text sets indicators ("K03=1;I45=0"). Any other text is the key's label, which
// may hold an "=" of its own ("F3=Exit").
bool AssignsIndicators(std::wstring_view text) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(L';'), text.size());
        if (IsIndicatorAssignment(text.substr(0, end))) {
            return true;
        }
        // The last piece has no semicolon after it, and removing more than the text holds is
        // undefined, hence the min: for "Exit" end is 4, so 4 characters go and not 5, and the
        // loop ends on an empty text.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return false;
}

} // namespace

xfFormatController::xfFormatController(xfFormatViewport& view) : xfController(view) {}

xfFormatController::~xfFormatController() = default;

xfFormatViewport& xfFormatController::GetView() const {
    // The cast is unchecked. It relies on the constructor, which accepts nothing but an
    // xfFormatViewport as the controller's view.
    return static_cast<xfFormatViewport&>(GetViewport());
}

xfFormatModel* xfFormatController::GetFormat() const {
    // nullptr when there is no model or it is not a format, so callers test the result before they
    // use it.
    return dynamic_cast<xfFormatModel*>(GetModel());
}

xfJobModel* xfFormatController::GetJobModel() const {
    xfFormatModel* format = GetFormat();
    return format != nullptr ? dynamic_cast<xfJobModel*>(format->GetJob()) : nullptr;
}

xfFormatModel* xfFormatController::GetMasterOf(xfFormatModel& format) const {
    // Goes up one level only. A format without a parent is its own master, so the result is always
    // a valid reference.
    xfFormatModel* parent = format.GetParentModel();
    return parent != nullptr ? parent : &format;
}

// ---------------------------------------------------------------------------
// Routing

bool xfFormatController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == xfPostedWindowMessage::EventType()) {
        const auto* posted = static_cast<xfPostedWindowMessage*>(event);
        constexpr int kMsgKeyDown = 0x0100;
        constexpr int kMsgCommand = 0x0111;
        if (posted->GetMessage() == kMsgCommand) {
            OnCommand(posted->GetWParam());
            // The command counts as delivered even when OnCommand returned 0 for it.
            return true;
        }
        if (posted->GetMessage() == kMsgKeyDown && posted->GetWParam() == kKeyIdEnter) {
            // An Enter a field pressed (a put value, a full auto-Enter field) is the Enter key to the host.
            if (xfFormatModel* format = GetView().GetFormat()) {
                // This Enter does not pass through KeyboardEventHandler, so the aid key is set
                // here in the same way: on the parent format when there is one, else on the format
                // itself, and before OnEnter submits.
                xfFormatModel* parent = format->GetParentModel();
                (parent != nullptr ? parent : format)->SetAidKey(kKeyIdEnter, false);
            }
            OnEnter();
            return true;
        }
        return false;
    }
    if (IsKeyEvent(*event) || IsMouseEvent(*event)) {
        if (RouteViewMessage(event, nullptr) != 0) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    return xfController::eventFilter(watched, event);
}

int xfFormatController::RouteViewMessage(QEvent* event, xfBaseViewport* component) {
    // An event that comes in while another is being routed, for instance from the loop of a dialog
    // the first one opened, is reported as not handled and takes its normal way. Without this the
    // handlers below would be entered a second time.
    if (event == nullptr || m_routing) {
        return 0;
    }
    // Needed because m_routing is reset after the handler returns: if the view was closed
    // meanwhile, that write would go to a destroyed controller.
    const QPointer<xfFormatController> alive(this);
    m_routing = true;
    const int result = PreTranslateMessage(event, component);
    if (alive.isNull()) {
        // The event's handler ran a box or dialog under which the view was closed: the event was taken.
        return 1;
    }
    m_routing = false;
    return result;
}

int xfFormatController::PreTranslateMessage(QEvent* event, xfBaseViewport* component) {
    if (event->type() == xfPostedWindowMessage::EventType()) {
        // A grid scrolled past its loaded records: the subfile rolls (wParam 1 down, 0 up).
        constexpr int kMsgVScroll = 0x0115;
        const auto* posted = static_cast<xfPostedWindowMessage*>(event);
        // The message needs a component whose model is a format, the subfile to roll. With no
        // component, or a component of another kind, it is left unhandled.
        auto* subfile = component != nullptr ? dynamic_cast<xfFormatModel*>(component->GetModel()) : nullptr;
        return posted->GetMessage() == kMsgVScroll && subfile != nullptr
                   ? OnVScroll(posted->GetWParam(), *subfile)
                   : 0;
    }
    if (IsKeyEvent(*event)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Alt+Q puts the focus on the first input field. From a view inside another one it acts on
        // the enclosing view, and the host applies its saved defaults before the field is looked
        // for. Only the press is taken here.
        if (key->type() == QEvent::KeyPress && key->key() == Qt::Key_Q &&
            (key->modifiers() & Qt::AltModifier) != 0) {
            xfFormatViewport* enclosing = m_host != nullptr ? m_host->GetEnclosingView() : nullptr;
            xfFormatViewport& target = enclosing != nullptr ? *enclosing : GetView();
            if (m_host != nullptr) {
                m_host->ApplySavedDefaults();
            }
            target.FocusFirstInputField();
            if (m_host != nullptr && !m_host->KeepsNoFocus()) {
                m_host->TakeFocus();
            }
            return 1;
        }
        const int qtKey = key->key();
        // In a document field Enter returns 0 before any aid key is set or anything is submitted,
        // so the control receives it as text. Tab still leaves the field: the focus is moved here
        // on the press, because the control would otherwise take the key.
        if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter || qtKey == Qt::Key_Tab ||
            qtKey == Qt::Key_Backtab) {
            xfFormatModel* format = GetFormat();
            xfFieldModel* cursor = format != nullptr ? CursorFieldOf(*format) : nullptr;
            if (cursor != nullptr && (cursor->GetDataType() == kDataTypeDocument ||
                                      cursor->GetName().starts_with(kDocumentFieldPrefix))) {
                if (key->type() == QEvent::KeyPress && (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab)) {
                    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the shift modifier,
                    // and both mean backwards.
                    const bool backwards =
                        qtKey == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) != 0;
                    xfMoveFocus(QApplication::focusWidget(), backwards);
                    return 1;
                }
                return 0;
            }
        }
        return KeyboardEventHandler(key, component);
    }
    if (IsMouseEvent(*event)) {
        return OnMouseMessage(event, component);
    }
    return 0;
}

int xfFormatController::OnMouseMessage(QEvent* event, xfBaseViewport* component) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* window = GetView().GetWindow();
    if (window == nullptr) {
        return 0;
    }
    // The event may have been sent to a child control, whose local coordinates differ from those
    // of the view's window. Going through the global position gives a point that suits both
    // ComponentFromPoint and the handlers below.
    const QPoint point = window->mapFromGlobal(mouse->globalPosition().toPoint());
    if (component == nullptr) {
        component = GetView().ComponentFromPoint(point.x(), point.y());
    }
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (component == nullptr || mouse->button() != Qt::LeftButton) {
            return 0;
        }
        component->OnLButtonDblClk(point.x(), point.y());
        // Taken, so the control under the pointer does not see the double click as well.
        return 1;
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::RightButton) {
            return component != nullptr ? component->OnContextMenu(point.x(), point.y())
                                        : GetView().OnContextMenu(point.x(), point.y());
        }
        // The view notes the press for a drag of the field's commands; the control still gets the press.
        if (mouse->button() == Qt::LeftButton) {
            (void)GetView().OnLButtonDown(point.x(), point.y());
        }
        return 0;
    case QEvent::MouseMove:
        // The first argument is 1 while the left button is held, which tells a drag from a plain
        // move. The result is dropped and the control gets the move too.
        GetView().OnMouseMove((mouse->buttons() & Qt::LeftButton) != 0 ? 1 : 0, point.x(), point.y());
        return 0;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton) {
            (void)GetView().OnLButtonUp(point.x(), point.y());
        }
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Keyboard

int xfFormatController::KeyboardEventHandler(QKeyEvent* event, xfBaseViewport* component) {
    bool impliedShift = false;
    const int vk = VirtualKeyOf(*event, impliedShift);
    if (event->type() == QEvent::KeyRelease) {
        // No help and no menu activation on release.
        return vk == kVirtualKeyF1 || vk == kVirtualKeyF10 ? 1 : 0;
    }
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return 0;
    }
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    // Ordinary typing ends here, before the aid key is touched, so the characters entered in a
    // field do not replace the key last recorded.
    if (vk == 0 && !arrow) {
        return 0;
    }
    if (format->GetRecordType() != kRecordTypeSubfile) {
        CancelGridTips();
    }
    xfTraceFormat(L"KeyboardEventHandler() - FMT = %s", format->GetName());
    const int shiftState = ShiftStateOf(*event, impliedShift);
    if (xfFormatModel* parent = format->GetParentModel()) {
        parent->SetAidKey(vk, (shiftState & kShiftStateShift) != 0);
        // A format whose name starts with the query prefix hands its key to the controller of the
        // enclosing view, which runs this same method on its own format. The parent's aid key is
        // already set by then.
        xfFormatViewport* enclosing = m_host != nullptr ? m_host->GetEnclosingView() : nullptr;
        if (format->GetName().starts_with(kQueryFormatPrefix) && enclosing != nullptr) {
            if (auto* outer = dynamic_cast<xfFormatController*>(enclosing->GetController())) {
                return outer->KeyboardEventHandler(event, component);
            }
        }
    } else {
        format->SetAidKey(vk, (shiftState & kShiftStateShift) != 0);
    }
    if (vk == kKeyIdEnter) {
        OnEnter();
        // Returned whatever OnEnter gave, so a refused Enter does not reach the control either.
        // Nothing of this controller may be read at this point, since the submit can have closed
        // the view.
        return 1;
    }
    if (vk == kVirtualKeyEscape) {
        return 1;
    }
    if (vk == kVirtualKeyPageUp) {
        return OnPageUp();
    }
    if (vk == kVirtualKeyPageDown) {
        return OnPageDown();
    }
    if (arrow) {
        xfFormatViewport* enclosing = m_host != nullptr ? m_host->GetEnclosingView() : nullptr;
        xfFieldModel* field =
            component != nullptr ? dynamic_cast<xfFieldModel*>(component->GetModel()) : nullptr;
        // Up and Down move between fields only in a view that lies inside another one. Subfiles
        // and multi-line edits keep the arrows for themselves, as 0 lets the control have them.
        if (format->GetRecordType() == kRecordTypeSubfile || enclosing == nullptr || field == nullptr ||
            field->GetComponentKind() == kComponentMultiLine ||
            field->GetComponentKind() == kComponentMultiLineAlt) {
            return 0;
        }
        // The row on the enclosing screen: the field's row within its format plus the format's own
        // row, less 1 because both count from 1. Row 3 of a format that starts at row 10 is 3 + 10
        // - 1 = 12.
        const int row = field->GetPosY() + format->GetPosY() - 1;
        const int left = field->GetPixelRect().left;
        xfBaseViewport* found = event->key() == Qt::Key_Up
                                    ? enclosing->FindFieldAbove(row, left, field->GetControlId())
                                    : enclosing->FindFieldBelow(row, left, field->GetControlId());
        if (found != nullptr && found->GetWidget() != nullptr) {
            found->GetWidget()->setFocus(Qt::OtherFocusReason);
        }
        return found != nullptr ? 1 : 0;
    }
    // F3 has code 114 and so becomes key id 5114.
    return OnFunctionKey(5000 + vk, shiftState, false);
}

xfKeyAttributes* xfFormatController::FindFunctionKey(int keyId, int shiftState) const {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return nullptr;
    }
    xfFormatModel* master = GetMasterOf(*format);
    const unsigned shiftBit = (shiftState & kShiftStateShift) != 0 ? 1u : 0u;
    const auto qualifying = [keyId, shiftBit](xfFormatModel& owner) -> xfKeyAttributes* {
        for (const auto& key : owner.GetKeyAttributes()) {
            // Bit 0 of keyFlags says whether the key is defined with Shift. Control and Alt are
            // not compared, so Ctrl+F3 finds the definition of F3. The text *DIS switches a key
            // off, and a condition is tested against the indicators of the format that owns the
            // key.
            if (key->keyId == keyId && (key->keyFlags & 1u) == shiftBit && key->keyText != L"*DIS" &&
                (key->condition.empty() || owner.GetIndicators().TestCondition(key->condition))) {
                return key.get();
            }
        }
        return nullptr;
    };
    // The current format of the master is asked first, so its definition wins over one for the
    // same key in another format. The pointer returned still belongs to the format.
    xfFormatModel* current = master->GetMasterFormat();
    if (current != nullptr) {
        if (xfKeyAttributes* key = qualifying(*current)) {
            return key;
        }
    }
    for (const auto& model : master->GetContainedModels()) {
        auto* contained = dynamic_cast<xfFormatModel*>(model.get());
        // Skips the format already searched and those that are hidden, windows or not active, so a
        // key works only while its format takes part in the screen.
        if (contained == nullptr || contained == current || contained->GetHiddenFlag() != 0 ||
            contained->GetRecordType() == kRecordTypeWindow || contained->IsWindow() != 0 ||
            !master->IsFormatActive(contained->GetName())) {
            continue;
        }
        if (xfKeyAttributes* key = qualifying(*contained)) {
            return key;
        }
    }
    return nullptr;
}

int xfFormatController::OnFunctionKey(int keyId, int shiftState, bool fromBar) {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return 0;
    }
    xfFormatModel* master = GetMasterOf(*format);
    xfKeyAttributes* key = FindFunctionKey(keyId, shiftState);
    if (key != nullptr && key->action == L"SUBMIT") {
        // A key text with indicator assignments ("K03=1") must set one to be accepted; a label is.
        xfFormatModel* current = master->GetMasterFormat() != nullptr ? master->GetMasterFormat() : master;
        // ApplyIndicatorText changes indicators, so it runs only for a text that holds
        // assignments. When it refuses, the key falls through to the handling of an undefined key.
        const bool accepted = !AssignsIndicators(key->keyText) || current->ApplyIndicatorText(key->keyText);
        if (accepted) {
            if (xfJobModel* job = GetJobModel();
                job != nullptr && job->GetRequest().GetFormatValues().status == 0) {
                job->GetRequest().GetFormatValues().status = 2;
            }
            // A key from the keyboard had its aid key set in KeyboardEventHandler. A button of the
            // bar did not come that way, so it is set here, with 5114 turned back into 114.
            if (fromBar) {
                master->SetAidKey(keyId - 5000, (shiftState & kShiftStateShift) != 0);
            }
            // The flags beyond the shift bit mark a key that sends no new data, and a command-attention key
            // leaves whatever the fields hold: either skips validation.
            const int flags = static_cast<int>(key->keyFlags >> 1) |
                              (key->commandAttention != 0 ? kKeyFlagCommandAttention : 0);
            return Submit(keyId, shiftState, flags);
        }
    }
    // An undefined key from the bar is reported as not handled. One from the keyboard is offered
    // to the view and then counts as taken, whatever the view made of it.
    if (fromBar) {
        return 0;
    }
    GetView().OnUnhandledKey(keyId, shiftState);
    return 1;
}

// ---------------------------------------------------------------------------
// Commands

int xfFormatController::OnCommand(int id) {
    if (id >= kCommandFirstFunctionKey && id <= kCommandLastFunctionKey) {
        xfFormatModel* format = GetFormat();
        if (format == nullptr) {
            return 0;
        }
        xfTraceFormat(L"OnCommand() - FMT = %s", format->GetName());
        // Counted from the Enter button, 1 to 12 are the plain function keys and higher numbers
        // the shifted ones: 15 becomes 3 with Shift, that is kKeyIdF1 + 2.
        int n = id - kCommandEnterButton;
        int shiftState = 0;
        if (n > 12) {
            n -= 12;
            shiftState = kShiftStateShift;
        }
        return OnFunctionKey(kKeyIdF1 + n - 1, shiftState, true);
    }
    if (id == kCommandEnterButton) {
        // With kKeyIdNone and no flags the input is still validated, but Submit leaves out the
        // data interceptor.
        Submit(kKeyIdNone, 0, 0);
        return 1;
    }
    if (id >= kCommandFirstListItem && id <= kCommandLastListItem) {
        // A command-list item sent to the format (a services-bar button): the view runs it.
        GetView().ExecuteMenuCommand(id);
        return 1;
    }
    if (id == kCommandCustomizeKeys) {
        GetView().ShowVideoCustomization();
        return 1;
    }
    if (id == kCommandManageDefaults) {
        GetView().ManageDefaults();
        return 1;
    }
    return OnCmdMsg(id);
}

int xfFormatController::OnCmdMsg(int id) {
    // A command that arrives while another is still running is refused with 0.
    if (m_inCommand) {
        return 0;
    }
    m_inCommand = true;
    int result = 0;
    if (id == kCommandFieldProperties || id == 1) {
        result = 1;
    } else if (id == kCommandHelpProperties) {
        xfShowFormatHelpProperties(GetView());
        result = 1;
    } else if (id >= kCommandFirstFontSize && id <= kCommandLastFontSize) {
        if (m_host != nullptr) {
            m_host->ResetScrollPosition();
        }
        GetView().ChangeFontSize(id);
        result = 1;
    }
    m_inCommand = false;
    return result;
}

// ---------------------------------------------------------------------------
// Enter and submit

int xfFormatController::OnEnter() {
    // Submit can end with the view closed, and the lines after it read the model through this
    // controller.
    const QPointer<xfFormatController> alive(this);
    const int result = Submit(kKeyIdEnter, 0, 0);
    if (alive.isNull()) {
        return 0;
    }
    xfJobModel* job = result != 0 ? GetJobModel() : nullptr;
    xfFormatModel* master = job != nullptr ? job->GetMasterFormat() : nullptr;
    if (master != nullptr && master->GetKeyword605Value() == kAutoEnterAtOnce) {
        // One more Enter at once, then no more until the keywords are applied again.
        master->AddAttribute(std::make_unique<xfAttribute>(kKeyword605, L"T();R(0);E()"));
        // Calls Submit and not OnEnter, so the extra Enter cannot start another. Its result is
        // dropped: the caller learns about the first one, and nothing of the controller is used
        // after this call.
        Submit(kKeyIdEnter, 0, 0);
    }
    return result;
}

// Returns 1 when the request was attempted and the view is still there, even if SendRequest
// failed. 0 means that it stopped earlier or that the controller has gone.
int xfFormatController::Submit(int keyId, int shiftState, int keyFlags) {
    xfTrace(L"xfFormatController::Submit");
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return 0;
    }
    xfJobModel* job = GetJobModel();
    if (job == nullptr) {
        return 0;
    }
    if (job->IsClientScreen()) {
        // No host program reads this screen: the key is the window's own.
        GetView().OnUnhandledKey(keyId, shiftState);
        // 0 also keeps OnEnter from adding its automatic second Enter on such a screen.
        return 0;
    }
    job->GetRequest().GetFormatValues().lastKeyId = keyId;
    // The request tells the host where the cursor stands: the field that had the focus.
    job->SetCurrentField(CursorFieldOf(*format));
    m_pendingShiftState = shiftState;
    m_pendingKeyFlags = keyFlags;
    job->TerminateThreads();
    xfWaitCursor wait;
    if (format->GetSession() == nullptr) {
        return 0;
    }
    // Every box and dialog below runs a loop of its own, in which the view may be closed (a signal, the
    // session's end): nothing of it is touched once it has gone.
    const QPointer<xfFormatController> alive(this);
    xfFormatViewport& view = GetView();
    // Enter is validated whatever its flags, any other key only when it has none. The data
    // exchange below is not skipped by the flags.
    if (keyId == kKeyIdEnter || keyFlags == 0) {
        xfTrace(L"xfFormatController::Submit ValidateInput");
        // The alive test comes second on purpose: it has to see what happened during
        // ValidateInput. The same order holds for DoDataExchange and SendRequest below.
        if (view.ValidateInput() == 0 || alive.isNull()) {
            return 0;
        }
    }
    xfTrace(L"xfFormatController::Submit DoDataExchange");
    if (view.DoDataExchange(1) == 0 || alive.isNull()) {
        return 0;
    }
    if (keyId != kKeyIdNone) {
        xfTrace(L"xfFormatController::Submit DoDataExchange");
        xfGetEnvironment()->CallDataInterceptor(keyId, shiftState, format);
        if (alive.isNull()) {
            return 0;
        }
    }
    xfKestrav400Response response;
    if (SendRequest(format, response, L"PROCEED") != 0 && !alive.isNull()) {
        // Reached only with a response in hand and the controller still alive, since this is a
        // call on the controller itself.
        ProcessResponse(response);
    }
    return alive.isNull() ? 0 : 1;
}
