/*
 * Paints the buttons of the command bars on top of xfButton and runs commands that are dropped on
 * them. Painting goes through the base paintEvent, which calls back into DrawImage and DrawCaption
 * here; the caption pass leaves m_captionCut behind for the tool tip handler. A drop goes from the
 * Qt drag events to the drop target, which has the button read the data into m_dropBuffer, parse
 * it, match it against the command catalogue, let the user choose a group and submit one text to
 * the active job. ReadDropData has to come before OnDropCommands, because parsing consumes the
 * buffer.
 */
#include "xfBarButton.h"

#include "xfCommandBarState.h"
#include "xfDropCommandsFile.h"
#include "xfEnvironmentServices.h"
#include "xfFieldMenu.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfKvCmd.h"
#include "xfMainFrameServices.h"
#include "xfPlainText.h"
#include "xfResourceString.h"
#include "xfTrace.h"
#include "xfWaitMessage.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

constexpr int kImageSize = 16;
constexpr int kHoverStripe = 6;
// Fixed width of the value that replaces "*DS" in a command; shorter values are padded with blanks
// up to it.
constexpr std::size_t kDsValueLength = 100;

xfMainFrameServices* Frame() {
    return xfGetMainFrameServices();
}

} // namespace

// ---------------------------------------------------------------------------
// Drop target

Qt::DropAction xfCmdSrvOleDropTarget::OnDragOver(const QDropEvent& event) const {
    // The cheap tests on the button come first, and the null test on the mime data has to stand
    // before hasFormat, which goes through that pointer.
    if (m_button == nullptr || !m_button->AcceptsDrops() || !xfIsOwnDrop(event) || event.mimeData() == nullptr ||
        !event.mimeData()->hasFormat(QString::fromLatin1(kDropCommandsMimeType))) {
        return Qt::IgnoreAction;
    }
    return Qt::CopyAction;
}

// A button with a service flag takes the catalogue path, even if it is a drop receiver too;
// OwnDrop is reached only without flags. The outcome of the run is dropped here, so callers can't
// learn from the result whether a command ran.
int xfCmdSrvOleDropTarget::OnDrop(const QMimeData& data, QPoint point) {
    if (m_button == nullptr) {
        return 0;
    }
    if (m_button->HasAnyService()) {
        if (m_button->ReadDropData(data) != 0) {
            (void)m_button->OnDropCommands(point);
        }
    } else if (m_button->IsDropReceiver()) {
        (void)m_button->OwnDrop(data);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The button

xfBarButton::xfBarButton(QWidget* parent) : xfButton(parent), m_dropTarget(this) {
    // Without tracking, Qt sends moves only while a mouse button is held, and mouseMoveEvent could
    // not report a pointer that merely passes over the bar.
    setMouseTracking(true);
    setAcceptDrops(true);
    // A click on a bar leaves the keyboard focus in the field the user is working in.
    setFocusPolicy(Qt::NoFocus);
}

xfBarButton::~xfBarButton() {
    m_dropTarget.SetButton(nullptr);
}

void xfBarButton::SetIcon(const QIcon& icon) {
    // Kept as a flag of its own because DrawCaption here decides by it whether to leave room for
    // the icon.
    m_hasIcon = !icon.isNull();
    SetButtonIcon(icon);
}

bool xfBarButton::HasAnyService() const {
    for (const bool service : m_services) {
        if (service) {
            return true;
        }
    }
    return false;
}

void xfBarButton::paintEvent(QPaintEvent* event) {
    xfButton::paintEvent(event);
    // Painted after the base class, so the stripe lies over face, image and caption. It starts at
    // row 1 and is height - 3 tall: on a button 20 pixels high it covers rows 1 to 17 and leaves
    // one row free above and two below.
    if (IsTracking() && isEnabled() && IsMarked()) {
        // Under the pointer a marked button shows its colour along its left edge.
        QPainter painter(this);
        painter.fillRect(QRect(0, 1, kHoverStripe, height() - 3),
                         QColor::fromRgb(m_functionKeyMarker ? kFunctionKeyHover : kOptionHover));
    }
}

// Places the triangle from the widget's own rectangle, not from the image square. On a button 80
// pixels wide right() is 79, so the base runs from 62 to 72 with the tip at 67. The next arrow has
// its tip below the base, the previous arrow above it.
void xfBarButton::DrawArrow(QPainter& painter) {
    const QRect r = rect();
    const int right = r.right() - 7;
    const int left = r.right() - 17;
    const int middle = (left + right) / 2;
    QPolygon triangle;
    if (m_nextArrow) {
        const int base = r.top() + 5;
        triangle << QPoint(left, base) << QPoint(right, base) << QPoint(middle, r.top() + 10);
    } else {
        const int base = r.bottom() - 5;
        triangle << QPoint(left, base) << QPoint(right, base) << QPoint(middle, r.bottom() - 10);
    }
    const QPalette& p = palette();
    painter.setPen(isDown() ? p.color(QPalette::Active, QPalette::Light) : p.color(QPalette::Active, QPalette::Shadow));
    painter.setBrush(p.color(QPalette::Active, QPalette::ButtonText));
    painter.drawPolygon(triangle);
    // The base paintEvent goes on using this painter, so the fill is taken off again.
    painter.setBrush(Qt::NoBrush);
}

// Paging arrows win over markers, and markers over the icon: a marked button returns before the
// base class could draw one. The marker is four pixels wide, from two left of the image square to
// one inside it.
void xfBarButton::DrawImage(QPainter& painter, const QRect& rect) {
    if (m_previousArrow || m_nextArrow) {
        DrawArrow(painter);
        return;
    }
    if (IsMarked()) {
        painter.fillRect(QRect(QPoint(rect.left() - 2, rect.top() - 1), QPoint(rect.left() + 1, rect.bottom())),
                         QColor::fromRgb(m_functionKeyMarker ? kFunctionKeyMarker : kOptionMarker));
        return;
    }
    xfButton::DrawImage(painter, m_dropReceiver ? rect.translated(5, 0) : rect);
}

void xfBarButton::DrawCaption(QPainter& painter, const QRect& rect) {
    const QString caption = GetCaption();
    if (caption.isEmpty() || m_previousArrow || m_nextArrow) {
        return;
    }
    painter.setFont(QApplication::font("QMenu"));
    QRect area = rect;
    if (m_dropReceiver) {
        area.adjust(12, 0, 8, 0);
    }
    // The text starts behind whatever DrawImage put at the left: an icon, a marker stripe or
    // nothing.
    if (m_hasIcon) {
        area.setLeft(area.left() + kImageSize);
    } else {
        area.setLeft(area.left() + (IsMarked() ? 5 : 2));
    }
    const QPalette& p = palette();
    QColor colour = p.color(QPalette::Active, QPalette::ButtonText);
    // Disabled is tested before pressed, so a disabled button keeps the grey text whatever its
    // markers say.
    if (!isEnabled()) {
        colour = p.color(QPalette::Active, QPalette::Mid);
    } else if (isDown()) {
        colour = m_functionKeyMarker ? QColor::fromRgb(kFunctionKeyHover)
                 : m_optionMarker    ? QColor::fromRgb(kOptionHover)
                                     : p.color(QPalette::Active, QPalette::Light);
    }
    painter.setPen(colour);
    // The metrics are taken from the painter after setFont; measuring with the widget's font could
    // cut the caption at the wrong place.
    const QFontMetrics metrics(painter.font());
    const QString shown = MeasureCaption(metrics, caption, area.width());
    // The early return above leaves this flag as the last drawn caption set it, which is why
    // event() tests for an empty caption as well.
    m_captionCut = shown != caption;
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

bool xfBarButton::event(QEvent* event) {
    // A caption the bar is too narrow for is shown whole as the tip, unless the button has a tip of its own.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (m_captionCut && !GetCaption().isEmpty()) {
            xfShowPlainTip(help->globalPos(), GetCaption(), this);
        } else {
            // Hides a tip that may still be up from elsewhere; ignoring the event leaves it to the
            // parent widget.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return xfButton::event(event);
}

void xfBarButton::mouseMoveEvent(QMouseEvent* event) {
    // The flag is shared beyond this button: a move over it clears the flag and leaveEvent sets it
    // again.
    xfSetPointerOutsideBars(false);
    xfButton::mouseMoveEvent(event);
}

void xfBarButton::leaveEvent(QEvent* event) {
    xfSetPointerOutsideBars(true);
    xfButton::leaveEvent(event);
}

void xfBarButton::dragEnterEvent(QDragEnterEvent* event) {
    // Qt sends the moves only after an accepted enter: the enter answers as a move would.
    if (m_dropTarget.OnDragOver(*event) == Qt::CopyAction) {
        // The action is set explicitly instead of taking the proposed one, so a drag that proposes
        // a move is still answered as a copy.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void xfBarButton::dragMoveEvent(QDragMoveEvent* event) {
    // Asked again on each move, so a button whose markers change during the drag answers by its
    // present state.
    if (m_dropTarget.OnDragOver(*event) == Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void xfBarButton::dropEvent(QDropEvent* event) {
    // The conditions are checked once more at the drop itself, before the data is read.
    if (m_dropTarget.OnDragOver(*event) != Qt::CopyAction || event->mimeData() == nullptr) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    (void)m_dropTarget.OnDrop(*event->mimeData(), event->position().toPoint());
}

// ---------------------------------------------------------------------------
// The drop

int xfBarButton::ReadDropData(const QMimeData& data) {
    // Emptied first, so a drop without usable data can't run what an earlier drop left in the
    // buffer.
    m_dropBuffer.clear();
    if (!data.hasFormat(QString::fromLatin1(kDropCommandsMimeType))) {
        return 0;
    }
    m_dropBuffer = xfDropCommandsText(data);
    return m_dropBuffer.empty() ? 0 : 1;
}

// Appends to the list and returns the size of the whole list, so the caller passes an empty one to
// get the number read. The buffer is cleared at the end: a second call without a new ReadDropData
// returns 0.
int xfBarButton::ParseDroppedCommands(std::vector<xfDnDCommands>& list) {
    if (m_dropBuffer.empty()) {
        return 0;
    }
    // Only a commands document of this program is read; anything else yields no commands.
    for (const xfDropEntry& entry : xfReadDropCommands(m_dropBuffer)) {
        list.push_back({entry.command, entry.pre, entry.post, entry.key});
    }
    m_dropBuffer.clear();
    return static_cast<int>(list.size());
}

// One service in common is enough. The same index is used for the button's flags and for KVCA, so
// the order of the Service enum must stay that of the catalogue.
bool xfBarButton::AcceptsCommand(const xfKvCmd& command) const {
    for (std::size_t service = 0; service < kServices; ++service) {
        if (m_services[service] && command.KVCA[service] != 0) {
            return true;
        }
    }
    return false;
}

int xfBarButton::OnDropCommands(QPoint point) {
    std::vector<xfDnDCommands> dropped;
    if (ParseDroppedCommands(dropped) == 0) {
        return 0;
    }
    std::vector<xfBarDropItem> items;
    {
        // Held only while catalogue entries are looked at; the items copy what they need. The
        // block ends before ChooseDropTarget, which may wait in a menu and later takes the same
        // lock through ExecuteDnDCommands.
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        const xfObjectArray<xfKvCmd>& catalogue = xfGetHostLink().GetCommands().GetAllCommands();
        for (const xfDnDCommands& command : dropped) {
            const xfKvCmd* entry = nullptr;
            for (std::size_t i = 0; i < catalogue.GetSize() && entry == nullptr; ++i) {
                const xfKvCmd* candidate = catalogue.GetAt(i);
                // The key alone does not decide: an entry with the right key but no service in
                // common with this button is passed over, and the search goes on to a later entry
                // with that key.
                if (candidate != nullptr && candidate->m_commandKey == command.KEY && AcceptsCommand(*candidate)) {
                    entry = candidate;
                }
            }
            // A command without a match is left out and the rest of the drop still goes on.
            if (entry == nullptr) {
                continue;
            }
            // The "&" parameters take the values of the item: a drop on a bar has no field to give any.
            const xfCommandValues values;
            xfBarDropItem item;
            item.key = entry->m_commandKey;
            xfSubstituteParameters(values, command.CMD, item.command, 2);
            xfSubstituteParameters(values, command.PRE, item.pre, 2);
            xfSubstituteParameters(values, command.POST, item.post, 2);
            item.caption = entry->m_text;
            item.id = entry->m_menuId;
            item.deleteService = entry->KVCA[Delete] != 0;
            item.editService = entry->KVCA[Edit] != 0;
            item.printService = entry->KVCA[Print] != 0;
            item.inquiryService = entry->KVCA[Inquiry] != 0;
            items.push_back(std::move(item));
        }
    }
    return items.empty() ? 0 : ChooseDropTarget(items, point);
}

// The result tells what was chosen, not whether it ran: the id comes back even when
// ExecuteDnDCommands returns 0. Id 0 stands for no choice, so an entry with that id runs nothing.
int xfBarButton::ChooseDropTarget(const std::vector<xfBarDropItem>& items, QPoint point) {
    if (items.empty() || parentWidget() == nullptr) {
        return 0;
    }
    xfWaitMessage wait(window());
    // A group is a run of items of one key; each group's first item is one entry of the choice.
    std::vector<std::pair<std::wstring, int>> groups;
    // Points into the items, which don't change during the loop. Keys A, A, B give two groups,
    // captioned by the first A and by B; A, A alone gives one group and no menu.
    const std::wstring* lastKey = nullptr;
    for (const xfBarDropItem& item : items) {
        if (lastKey == nullptr || item.key != *lastKey) {
            groups.emplace_back(item.caption, item.id);
            lastKey = &item.key;
        }
    }
    int chosen = 0;
    if (groups.size() >= 2) {
        m_menuItems.DeleteChildren();
        m_menuItems.AddFromList(groups);
        QMenu menu(this);
        xfFillPopupMenu(m_menuItems, menu);
        // The drop point is in the button's coordinates, while the menu is placed on the screen.
        chosen = xfTrackPopupMenu(menu, mapToGlobal(point));
    } else {
        chosen = groups.front().second;
        wait.SetMessage(groups.front().first);
    }
    if (chosen == 0) {
        wait.Close();
        return 0;
    }
    bool cut = false;
    const std::vector<xfBarDropItem> run = xfCollectBarRun(items, chosen, cut);
    for (const xfBarDropItem& item : run) {
        wait.SetMessage(item.caption);
    }
    // A cut run holds kMaxRun items, so back() has an element to return here.
    if (cut) {
        wait.SetMessage(run.back().caption + L"\n" +
                        xfLoadString(57487, L"Verranno eseguiti solamente i primi 100 comandi selezionati"));
    }
    if (!run.empty()) {
        (void)ExecuteDnDCommands(run);
    }
    wait.Close();
    return chosen;
}

// Submits the whole run as a single text. The services bar is emptied before the job is looked up,
// so with an environment but no active job the bar is cleared all the same and the result is 0.
int xfBarButton::ExecuteDnDCommands(const std::vector<xfBarDropItem>& items) {
    xfTrace(L"xfBarButton::ExecuteDnDCommands");
    const std::wstring text = xfBuildBarDropText(items, m_services);
    if (text.empty()) {
        xfTrace(L"xfBarButton::ExecuteDnDCommands: a value holds a command marker, nothing runs");
        return 0;
    }
    za400UIEnvironmentControl* environment = xfGetUIEnvironment();
    if (environment != nullptr) {
        environment->SaveCurrentShortcut(L"");
    }
    if (xfMainFrameServices* frame = Frame()) {
        if (xfServicesCommandsBar* bar = frame->GetServicesCommandsBar()) {
            // The lock covers the clearing alone and is released before the text is submitted.
            std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
            bar->ClearCommands();
        }
    }
    if (environment == nullptr) {
        return 0;
    }
    xfResetFieldServicesFlags();
    xfActiveJob* job = environment->GetActiveJob();
    if (job == nullptr) {
        return 0;
    }
    job->SubmitStartCommand(text);
    return 1;
}

// ---------------------------------------------------------------------------
// The drop's text

std::vector<xfBarDropItem> xfCollectBarRun(const std::vector<xfBarDropItem>& items, int id, bool& cut) {
    cut = false;
    std::vector<xfBarDropItem> run;
    auto it = std::find_if(items.begin(), items.end(), [id](const xfBarDropItem& item) { return item.id == id; });
    if (it == items.end()) {
        return run;
    }
    const std::wstring key = it->key;
    // With 101 items of one key the loop stops at the last with 100 collected and cut set; with
    // exactly 100 it runs out of items first and cut stays false.
    for (; it != items.end() && it->key == key; ++it) {
        if (run.size() == xfBarButton::kMaxRun) {
            // Only a command really left out is told of.
            cut = true;
            break;
        }
        run.push_back(*it);
    }
    return run;
}

std::wstring xfBuildBarDropText(const std::vector<xfBarDropItem>& items,
                                const std::array<bool, xfBarButton::kServices>& button) {
    std::wstring text;
    std::wstring post;
    // The cap keeps count and position at three digits each, so together they fill six characters
    // of the value.
    const std::size_t count = std::min<std::size_t>(items.size(), 999);
    for (std::size_t i = 0; i < count; ++i) {
        const xfBarDropItem& item = items[i];
        // One marker in one item gives up the whole text, including the items already added, so a
        // drop never runs in part for this reason.
        if (xfHoldsCommandMarker(item.command) || xfHoldsCommandMarker(item.pre) || xfHoldsCommandMarker(item.post)) {
            return {};
        }
        if (i == 0 && !item.pre.empty()) {
            text += L"<PRE>" + item.pre + L"</PRE>";
            post = item.post;
        }
        std::wstring command = item.command;
        // Only the first occurrence is replaced. For the second of three items with the edit
        // service the value is "003002EDT" and 91 blanks.
        if (const std::size_t at = command.find(L"('*DS'"); at != std::wstring::npos) {
            wchar_t numbers[16];
            std::swprintf(numbers, 16, L"%3.3d%3.3d", static_cast<int>(count), static_cast<int>(i + 1));
            std::wstring value = numbers;
            // The first service that item and button share wins, in the order delete, edit, print,
            // inquiry. An item with delete and print on a button with print alone gives "PRT";
            // without a shared service the value is just the numbers and blanks.
            if (item.deleteService && button[xfBarButton::Delete]) {
                value += L"DLT";
            } else if (item.editService && button[xfBarButton::Edit]) {
                value += L"EDT";
            } else if (item.printService && button[xfBarButton::Print]) {
                value += L"PRT";
            } else if (item.inquiryService && button[xfBarButton::Inquiry]) {
                value += L"INQ";
            }
            value.resize(kDsValueLength, L' ');
            // Skips the parenthesis and the quote and replaces the three characters "*DS", so the
            // closing quote stays behind the padded value.
            command.replace(at + 2, 3, value);
        }
        const std::wstring number = std::to_wstring(i + 1);
        text += L"<CMD" + number + L">" + command + L"</CMD" + number + L">";
    }
    if (count > 0 && !items[count - 1].post.empty()) {
        text += L"<POST>" + post + L"</POST>";
    }
    return text;
}
