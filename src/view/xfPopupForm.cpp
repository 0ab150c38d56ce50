#include "xfPopupForm.h"

#include "xfAttribute.h"
#include "xfFieldModel.h"
#include "xfFormView.h"
#include "xfMainFrameServices.h"
#include "xfMessages.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr std::wstring_view kNoTitlePrefix = L"*FKEY:";
// The largest 5250 screen.
constexpr int kMaxWindowColumns = 132;
constexpr int kMaxWindowRows = 27;
// The margin the grid leaves before the first cell of a window, kept after the last one too.
constexpr int kInsideMargin = 3;

const std::wstring* TitleKeywordOf(xfFormatModel& record) {
    // Of titles the indicators choose between ("N70" one, "70" another), the first whose condition holds.
    std::vector<xfAttribute*> entries;
    record.CollectAttributes(kKeywordWindowTitle, entries);
    const auto holds = std::find_if(entries.begin(), entries.end(), [&](const xfAttribute* entry) {
        return entry->condition.empty() || record.GetIndicators().TestCondition(entry->condition);
    });
    if (holds == entries.end()) {
        return nullptr;
    }
    const xfAttribute* entry = *holds;
    return entry->value.empty() ? &entry->valueText : &entry->value;
}

std::wstring TitleFromKeyword(xfFormatModel& record, const std::wstring& text) {
    // "*FKEY:" alone names no keys, and still gives no title.
    if (text.starts_with(kNoTitlePrefix)) {
        return {};
    }
    if (text.starts_with(L'&')) {
        xfFieldModel* field = record.FindField(std::wstring_view(text).substr(1), true);
        return field != nullptr ? field->GetShownText() : std::wstring();
    }
    return text;
}

} // namespace

std::wstring xfWindowTitleOf(xfFormatModel& container, const std::wstring& fallback) {
    // The window's own keyword first, then the first active record inside it that has one.
    if (const std::wstring* text = TitleKeywordOf(container)) {
        return TitleFromKeyword(container, *text);
    }
    xfFormatModel* master = container.GetParentModel() != nullptr ? container.GetParentModel() : &container;
    const xfBaseModelList& contained = container.GetContainedModels();
    for (std::size_t i = 0; i < contained.GetSize(); ++i) {
        if (contained[i]->GetKind() != xfModelKind::Format) {
            continue;
        }
        auto* record = static_cast<xfFormatModel*>(contained[i]);
        if (!master->IsFormatActive(record->GetName()) && !container.IsFormatActive(record->GetName())) {
            continue;
        }
        if (const std::wstring* text = TitleKeywordOf(*record)) {
            return TitleFromKeyword(*record, *text);
        }
    }
    return fallback;
}

xfPopupForm::xfPopupForm(xfFormView& session, xfFormatViewport& ownerView, xfFormatViewHost* ownerHost)
    : QFrame(&session.GetCanvas()), m_session(session), m_ownerView(ownerView), m_ownerHost(ownerHost) {
    setFrameShape(QFrame::WinPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(frameWidth(), frameWidth(), frameWidth(), frameWidth());
    layout->setSpacing(0);
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setAutoFillBackground(true);
    m_caption->setBackgroundRole(QPalette::Highlight);
    m_caption->setForegroundRole(QPalette::HighlightedText);
    m_caption->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_caption);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("body"));
    layout->addWidget(m_body, 1);
    hide();
}

xfPopupForm::~xfPopupForm() {
    m_session.ForgetPopup(this);
    KillViewportTimer();
    DetachModel();
    DestroyComponents();
    SetController(nullptr);
    m_ownModel.reset();
}

bool xfPopupForm::Create(xfFormatModel& container, std::unique_ptr<xfFormatModel> ownModel) {
    m_ownModel = std::move(ownModel);
    (void)container.GetFontSize();
    SetWindow(m_body);
    SetModel(&container);
    CreateController();
    container.SetDisplayed(1);
    MeasureCellSize();
    OnInitialUpdate();
    PlaceAtGridOrigin();
    show();
    raise();
    UpdateState();
    return true;
}

int xfPopupForm::CreateController() {
    m_controller = std::make_unique<xfSessionFormController>(*this);
    m_controller->SetModel(GetModel());
    m_controller->Attach(GetWindow());
    m_controller->SetHost(this);
    SetController(m_controller.get());
    return 1;
}

void xfPopupForm::PlaceAtGridOrigin() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    // A window stands where its WINDOW puts it on the screen, also over another window: the session's own
    // grid places it, not the window it was opened from. The popup's own cell sizes its inside.
    xfPixelRect origin;
    m_session.GetCanvas().GridToPixels({format->GetPosX(), format->GetPosY(),
                                        format->GetPosX() + format->GetSizeX(),
                                        format->GetPosY() + format->GetSizeY()},
                                       origin, kGridToPixels);
    // The window is its area, and more only where a control reaches past it (a subfile's grid does).
    const QSize reach = MeasureComponents();
    const QSize area = WindowArea(*format);
    ResetContentExtent();
    ComputeContentExtent();
    const QPoint at(origin.left, origin.top);
    const int width = std::max(area.width(), reach.width() + kInsideMargin) + 2 * frameWidth();
    const int height = std::max(area.height(), reach.height() + kInsideMargin) + 2 * frameWidth() +
                       m_caption->sizeHint().height();
    setGeometry(at.x(), at.y(), width, height);
    format->SetWindowRect({at.x(), at.y(), at.x() + width, at.y() + height});
}

QSize xfPopupForm::WindowArea(const xfFormatModel& container) {
    // The whole area the window's description gives, whatever its records hold: the lines a record leaves
    // blank are the window's too. The description's size, not the one the screen's layout made of it; no
    // window is larger than the largest screen.
    xfPixelRect area;
    const int columns = std::clamp(container.xfFormat::GetSizeX(), 0, kMaxWindowColumns);
    const int rows = std::clamp(container.xfFormat::GetSizeY(), 0, kMaxWindowRows);
    GridToPixels({1, 1, 1 + columns, 1 + rows}, area, kGridToPixels);
    return {area.right + kInsideMargin, area.bottom + kInsideMargin};
}

QRect xfPopupForm::GetScreenRect() const {
    const QWidget* canvas = parentWidget();
    QSize screen = GetScreenSize();
    if (screen.isEmpty()) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        screen = primary != nullptr ? primary->size() : QSize();
    }
    return QRect(canvas != nullptr ? canvas->mapFromGlobal(QPoint(0, 0)) : QPoint(0, 0), screen);
}

QRect xfPopupForm::GetClientArea() const {
    if (const xfMainFrameServices* main = xfGetMainFrameServices()) {
        return main->GetClientArea();
    }
    return xfFormatViewport::GetClientArea();
}

void xfPopupForm::FitToScreen() {
    m_clamped = false;
    const QRect screen = GetScreenRect();
    if (screen.isEmpty()) {
        return;
    }
    QRect place = geometry();
    if (place.right() > screen.right()) {
        place.moveRight(screen.right());
        m_clamped = true;
    }
    if (place.bottom() > screen.bottom()) {
        place.moveBottom(screen.bottom());
        m_clamped = true;
    }
    if (m_clamped && m_allowNegative) {
        if (place.left() < screen.left()) {
            place.moveLeft(screen.left());
        }
        if (place.top() < screen.top()) {
            place.moveTop(screen.top());
        }
    }
    setGeometry(place);
}

QString xfPopupForm::GetTitle() const {
    return m_caption->text();
}

int xfPopupForm::UpdateState() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr || m_closed) {
        return 0;
    }
    FitToScreen();
    // Host text: shown as it stands, never as markup.
    m_caption->setText(QString::fromStdWString(xfWindowTitleOf(*format, std::wstring())));
    const int answer = xfFormatViewport::UpdateState();
    StartAutoEnterTimer();
    return answer;
}

void xfPopupForm::CloseViewport() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    xfTrace(L"xfPopupForm::CloseViewport()");
    // The popups opened over this one go with it, the last opened first.
    for (bool found = true; found;) {
        found = false;
        const std::vector<xfPopupForm*> popups = m_session.GetPopupForms();
        for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
            if (&(*it)->GetOwnerView() == this && !(*it)->IsClosed()) {
                (*it)->CloseViewport();
                found = true;
                break;
            }
        }
    }
    KillViewportTimer();
    DestroyAllComponentsWindow();
    DetachModel();
    hide();
    m_session.ForgetPopup(this);
    // A window of another display file took its own model: it goes with the popup.
    m_ownModel.reset();
    // The controller that closes the popup may still be on the stack.
    deleteLater();
}

void xfPopupForm::FocusComponent(QWidget* window) {
    if (window != nullptr) {
        window->setFocus(Qt::OtherFocusReason);
    }
}

void xfPopupForm::FocusWithoutField() {
    // A window without input keeps the focus in its body, where its controller gets the keys.
    if (!m_closed) {
        m_body->setFocus(Qt::OtherFocusReason);
    }
}

void xfPopupForm::FocusNextControl(xfBaseViewport& from) {
    xfMoveFocus(from.GetWidget(), false, m_body);
}

void xfPopupForm::FocusPreviousControl(xfBaseViewport& from) {
    xfMoveFocus(from.GetWidget(), true, m_body);
}

xfFormatController* xfPopupForm::GetOwnerController() {
    return dynamic_cast<xfFormatController*>(m_ownerView.GetController());
}

void xfPopupForm::CloseView() {
    m_session.CloseView();
}

void xfPopupForm::ClosePopup(bool disableTopWindowFormat) {
    if (disableTopWindowFormat) {
        EnableTopWindowFormat(0);
    }
    CloseViewport();
    m_session.EnableTopWindowFormat(1);
}

xfFormatViewport* xfPopupForm::CreatePopupForm(xfFormatModel& container,
                                               std::unique_ptr<xfFormatModel> ownModel) {
    auto* popup = new xfPopupForm(m_session, *this, this);
    if (!popup->Create(container, std::move(ownModel))) {
        delete popup;
        return nullptr;
    }
    m_session.AdoptPopup(popup);
    m_session.EnableTopWindowFormat(1);
    popup->FocusFirstInputField();
    return popup;
}

void xfPopupForm::EnableTopWindowFormat(int enable) {
    m_body->setEnabled(enable != 0);
}

void xfPopupForm::TakeFocus() {
    raise();
}

void xfPopupForm::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void xfPopupForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!xfIsOwnDrop(*event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void xfPopupForm::dragMoveEvent(QDragMoveEvent* event) {
    xfDragOverView(*this, *event, m_body->mapFrom(this, event->position().toPoint()));
}

void xfPopupForm::dropEvent(QDropEvent* event) {
    xfDropOnView(*this, *event, m_body->mapFrom(this, event->position().toPoint()));
}

void xfPopupForm::ExecuteMenuCommand(int id) {
    xfFormatViewport::ExecuteMenuCommand(id);
}
