#include "xfFieldViewport.h"

#include "xfFieldController.h"
#include "xfFieldModel.h"
#include "xfFormatJob.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfJobModel.h"
#include "xfMessages.h"
#include "za400UIEnvironmentControl.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include <cwctype>

namespace {

constexpr int kFocusMoved = 7;
constexpr int kTargetField = 1;
constexpr int kTargetFormat = 3;
constexpr int kLastFunctionKey = 24;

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

std::wstring Trimmed(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return text;
}

// An action text of the form [Fnn:][name.]field=value: the function key (0 for Enter), the field's name
// and the value. False when the text has no "=" or a malformed key prefix.
struct ActionAssignment {
    int key = 0;
    std::wstring field;
    std::wstring value;
};

bool ParseActionAssignment(const std::wstring& text, ActionAssignment& out) {
    const std::size_t equals = text.find(L'=');
    if (equals == std::wstring::npos) {
        return false;
    }
    std::wstring target = text.substr(0, equals);
    out.value = text.substr(equals + 1);
    if (target.size() >= 4 && (target[0] == L'F' || target[0] == L'f') && target[3] == L':') {
        if (!std::iswdigit(static_cast<wint_t>(target[1])) ||
            !std::iswdigit(static_cast<wint_t>(target[2]))) {
            return false;
        }
        out.key = (target[1] - L'0') * 10 + (target[2] - L'0');
        target.erase(0, 4);
    }
    const std::size_t dot = target.rfind(L'.');
    if (dot != std::wstring::npos) {
        target.erase(0, dot + 1);
    }
    out.field = Trimmed(target);
    return !out.field.empty();
}

} // namespace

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

xfFieldViewport::~xfFieldViewport() {
    if (QWidget* widget = GetWidget(); widget != nullptr && m_fieldController != nullptr) {
        widget->removeEventFilter(m_fieldController.get());
    }
    SetController(nullptr);
    SetModel(nullptr);
}

xfFieldModel* xfFieldViewport::GetField() const {
    xfBaseModel* model = GetModel();
    return model != nullptr && model->GetKind() == xfModelKind::Field ? static_cast<xfFieldModel*>(model)
                                                                      : nullptr;
}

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

xfFieldParentView* xfFieldViewport::GetParentView() const {
    if (m_parentView != nullptr) {
        return m_parentView;
    }
    return m_owner != nullptr ? m_owner->GetFieldParentView() : nullptr;
}

int xfFieldViewport::CreateController() {
    m_fieldController = std::make_unique<xfFieldController>(*this);
    m_fieldController->SetModel(GetModel());
    m_fieldController->Attach(GetWidget());
    SetController(m_fieldController.get());
    m_controllerAttached = 1;
    return 1;
}

int xfFieldViewport::UpdateState() {
    xfBaseModel* model = GetModel();
    if (model == nullptr) {
        return 0;
    }
    if (model->IsDisplayed() != 0 && GetWidget() != nullptr) {
        GetWidget()->setEnabled(model->IsProtected() == 0);
    }
    return xfBaseViewport::UpdateState();
}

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
            job->SetCursorFieldName(format->GetName() + field->GetName());
        }
    }
    if (xfFieldParentView* view = GetParentView(); m_owner != nullptr && view != nullptr) {
        view->EnsureVisible(*this);
    }
    NotifyFieldFocus();
}

void xfFieldViewport::NotifyFieldFocus() {
    xfFormatModel* format = GetFieldFormat();
    if (format == nullptr) {
        return;
    }
    xfFieldModel* field = GetField();
    const std::wstring name = field != nullptr ? field->GetName() : std::wstring();
    xfFormatJob* job = format->GetJob();
    if (job != nullptr && job->GetCurrentFormat() == format && job->GetFocusFieldName() == name) {
        return;
    }
    if (job != nullptr) {
        job->SetCurrentFormat(format);
        job->SetFocusFieldName(name);
    }
    const xfModelEventMessage moved(kFocusMoved, field != nullptr ? kTargetField : kTargetFormat, 0);
    format->UpdateAllObservers(this, moved);
}

int xfFieldViewport::OnLButtonDblClk(int /*x*/, int /*y*/) {
    (void)RunDefaultCommand();
    return 1;
}

void xfFieldViewport::FocusAndSelectAll() {
    if (GetModel() == nullptr) {
        return;
    }
    NotifyFieldFocus();
    if (QWidget* widget = GetWidget()) {
        widget->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->selectAll();
        }
    }
}

int xfFieldViewport::SendCommandToFormat(int id) {
    if (m_owner == nullptr || m_owner->GetWindow() == nullptr) {
        return 0;
    }
    QCoreApplication::postEvent(m_owner->GetWindow(), new xfPostedWindowMessage(kMsgCommand, id, 0));
    return 1;
}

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

int xfFieldViewport::PressFunctionKey(int n) {
    return SendToFormat(kMsgCommand, n >= kCommandEnter ? n : kCommandEnter + n);
}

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
    if (code == 25) {
        environment->RunPrintCommand();
    } else if (code >= 30 && code <= 33) {
        environment->RunJobsCommand(kJobsCommands[code - 30]);
    }
    // The subfile messages, the workspace window and the display-file report need the main frame, which
    // is not part of this build yet.
}
