/*
 * Turns a list of host commands into buttons from a fixed pool, and a click back into a host
 * command. A new list is copied to m_commands and ShowButtons lays it out; a page turn empties and
 * refills the same buttons. Button i stands for command i on every page, so a clicked button's id
 * leads straight to its list entry. Resize layouts, page turns and clicks are queued on the bar's
 * event loop, and the list may change before they run, so they work from the list as it is by
 * then.
 */
#include "xfCmdSrvBar.h"

#include "xfBarButton.h"
#include "xfCommandBarState.h"
#include "xfDrawingAndFormatting.h"
#include "xfFieldViewport.h"
#include "xfFileHelpers.h"
#include "xfMessages.h"
#include "xfPathConfinement.h"
#include "xfPlainText.h"
#include "xfText.h"
#include "xfUpdateSender.h"
#include "za400UIEnvironmentControl.h"

#include <QColor>
#include <QCoreApplication>
#include <QPalette>
#include <QResizeEvent>
#include <QTextDocument>
#include <QThread>
#include <QTextDocument>
#include <QToolBar>

#include <algorithm>
#include <mutex>

namespace {

constexpr const char* kControlId = "controlId";
constexpr int kIconSize = 16;
constexpr int kMaxCommandIndex = 999;

// Widgets may be touched only on their own thread; the list methods use this to choose between
// working at once and queueing the work.
bool OnInterfaceThread(const QObject& object) {
    return QThread::currentThread() == object.thread();
}

bool Locked() {
    return xfIsCommandsBarLocked();
}

} // namespace

xfCmdSrvBar::xfCmdSrvBar(za400UIEnvironmentControl* environment, QWidget* parent)
    : QWidget(parent), m_environment(environment) {
    setObjectName(QStringLiteral("ServicesCommandsBar"));
    setMinimumSize(30, 30);
    // A null environment is accepted: the bar then observes nothing, loads no icons and ignores
    // clicks.
    if (m_environment != nullptr) {
        m_environment->AddObserver(this);
        m_observing = true;
    }
    m_created = true;
}

xfCmdSrvBar::~xfCmdSrvBar() {
    // Leaves the environment's observers before the bar goes, so no notification is sent to a
    // destroyed object. The buttons are children and Qt deletes them.
    if (m_observing && m_environment != nullptr) {
        m_environment->RemoveObserver(this);
    }
    DestroyPageButtons();
}

xfBarButton* xfCmdSrvBar::GetButton(int index) const {
    return index >= 0 && index < static_cast<int>(m_buttons.size()) ? m_buttons[static_cast<std::size_t>(index)]
                                                                     : nullptr;
}

// Makes the pool at most once, at the first resize, show or list, whichever comes first. A later
// change of m_poolSize adds no buttons, so UseKeyBarLook has to run before that.
void xfCmdSrvBar::CreatePool() {
    if (m_poolCreated) {
        return;
    }
    for (int i = 0; i < m_poolSize; ++i) {
        auto* button = new xfBarButton(this);
        // The id follows the pool index: with the default 24 buttons, 5000 to 5023.
        // OnCommandButton subtracts the base again to find the command.
        const int id = kFirstButtonId + i;
        button->setProperty(kControlId, id);
        PreparePoolButton(*button);
        button->setGeometry(0, 0, 0, 0);
        button->hide();
        // The click's own handling ends before the command goes: it may replace the screen.
        connect(button, &QAbstractButton::clicked, this,
                [this, id] { QMetaObject::invokeMethod(this, [this, id] { OnCommandButton(id); }, Qt::QueuedConnection); });
        m_buttons.push_back(button);
    }
    m_poolCreated = true;
    ++m_poolCreations;
}

void xfCmdSrvBar::PreparePoolButton(xfBarButton& button) {
    button.SetServicesButton(true);
    button.SetFlat(true);
}

void xfCmdSrvBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_poolCreated) {
        CreatePool();
        return;
    }
    RelayOut();
}

void xfCmdSrvBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    CreatePool();
}

// Lays the list out again from its first command, so a resize also leaves a later page. The size
// is read when the queued call runs, and Qt drops the call if the bar is destroyed first.
void xfCmdSrvBar::RelayOut() {
    // A resize may come while the list is being handed over: the layout follows once the event is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
            DestroyPageButtons();
            ShowButtons(-1, -1);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// The list

void xfCmdSrvBar::ShowCommands(const std::vector<xfButtonInfo>& commands) {
    // While the bar is locked a new list is dropped, not kept for later: m_commands stays as it
    // was.
    if (Locked()) {
        return;
    }
    m_commands = commands;
    // Incoming picture pointers are cleared, so that the layout loads each icon again from this
    // bar's own cache and no item points into another one.
    for (xfButtonInfo& command : m_commands) {
        command.m_icon = nullptr;
    }
    if (OnInterfaceThread(*this)) {
        ShowCommands();
        return;
    }
    // Widgets belong to the user-interface thread: the layout is done there.
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
            ShowCommands();
        },
        Qt::QueuedConnection);
}

void xfCmdSrvBar::ShowCommands() {
    // Asked again because this may run from the queue, and the bar may have been locked since the
    // list was taken.
    if (Locked()) {
        return;
    }
    CreatePool();
    DestroyPageButtons();
    // Set before the layout, because ShowButtons takes its default end and its paging decision
    // from the shown count.
    SetShownCount(static_cast<int>(m_commands.size()));
    ShowButtons(-1, -1);
}

// Takes the buttons out of sight by zero size and empties them; they stay in the pool for the next
// layout.
void xfCmdSrvBar::HideButtons() {
    for (xfBarButton* button : m_buttons) {
        button->setGeometry(0, 0, 0, 0);
        button->SetCaption(QString());
        button->SetToolTipText(QString());
        button->setToolTip(QString());
        button->setText(QString());
        button->SetIcon(QIcon());
    }
}

void xfCmdSrvBar::ClearCommands() {
    if (Locked()) {
        return;
    }
    m_commands.clear();
    SetShownCount(0);
    if (!OnInterfaceThread(*this)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
                // A new list may have arrived while this call was queued; its buttons must not be
                // wiped then.
                if (m_commands.empty()) {
                    HideButtons();
                    DestroyPageButtons();
                }
            },
            Qt::QueuedConnection);
        return;
    }
    HideButtons();
    DestroyPageButtons();
}

// ---------------------------------------------------------------------------
// Layout

bool xfCmdSrvBar::ComputeButtonCell(Cell& cell) {
    return xfComputeButtonCell(rect(), m_shownCount, m_rowHeight, kPagingNeeded, m_buttonWidth, m_pagingNeeded, cell);
}

void xfCmdSrvBar::ShowButtons(int start, int end) {
    ++m_layouts;
    // Empties the whole pool first, or buttons of the previous page would stay visible beside the
    // new ones.
    HideButtons();
    const int first = start < 0 ? 0 : start;
    const int last = end < 0 ? m_shownCount : end;
    bool below = false;
    // Reset here so that a layout that ends early, for want of an inside area, does not keep the
    // flag of the one before.
    m_paging.morePages = false;
    Cell cell;
    if (ComputeButtonCell(cell)) {
        if (m_pagingNeeded != 0) {
            DestroyPageButtons();
            CreatePageButtons();
        }
        const auto button = [this](int i) -> QWidget* {
            xfButtonInfo& command = m_commands[static_cast<std::size_t>(i)];
            if (command.m_icon == nullptr && !command.m_imageText.empty()) {
                LoadCommandIcon(command);
            }
            // The command index is also the pool index, whatever the page: a page that starts at
            // command 10 uses button 10, not button 0. Past the end of the pool this is nullptr.
            xfBarButton* shown = GetButton(i);
            if (shown != nullptr) {
                shown->SetServices({command.m_delete != 0, command.m_edit != 0, command.m_print != 0,
                                    command.m_inquiry != 0});
            }
            return shown;
        };
        const auto fill = [this](int i, QWidget* shown) {
            const xfButtonInfo& command = m_commands[static_cast<std::size_t>(i)];
            auto* button = static_cast<xfBarButton*>(shown);
            const auto* icon = static_cast<const QIcon*>(command.m_icon);
            button->SetIcon(icon != nullptr ? *icon : QIcon());
            const QString caption = QString::fromStdWString(command.m_caption);
            const QString tip = QString::fromStdWString(command.m_tooltip).left(kToolTipLimit);
            button->SetCaption(caption);
            button->setText(caption);
            button->SetToolTipText(tip);
            // A host text is never read as markup.
            button->setToolTip(xfPlainTipText(tip, Qt::WhiteSpaceNormal));
        };
        // The smaller end keeps the indexes inside the list. If a worker has just replaced 12
        // commands with 5 and the shown count is still 12, the layout stops at 5.
        below = xfLayButtonRows(cell, rect(), first, std::min(last, static_cast<int>(m_commands.size())),
                                m_buttonWidth, m_rowHeight, m_rowGap, m_paging, button, fill);
    }
    // The arrows go only when the range covered the whole list. On a later page they stay: with 30
    // commands and a start of 20, 30 - 20 is 10, not 30, and the user can still go back.
    if (!below && last - first == m_shownCount) {
        DestroyPageButtons();
    }
}

// ---------------------------------------------------------------------------
// Paging

xfBarButton* xfCmdSrvBar::MakePageButton(int id, bool previous) {
    auto* button = new xfBarButton(this);
    button->setProperty(kControlId, id);
    button->SetFlat(true);
    button->SetLightFace(true);
    button->SetPageArrow(previous, !previous);
    connect(button, &QAbstractButton::clicked, this, [this, previous] {
        QMetaObject::invokeMethod(
            this,
            [this, previous] {
                std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
                previous ? OnPreviousPage() : OnNextPage();
            },
            Qt::QueuedConnection);
    });
    return button;
}

void xfCmdSrvBar::CreatePageButtons() {
    if (m_shownCount < 1 || m_pagingNeeded == 0) {
        return;
    }
    // Made once and kept: a page turn hides and shows them again at the bar's corners.
    if (m_previousPage.isNull()) {
        m_previousPage = MakePageButton(kPreviousPageId, true);
    }
    if (m_nextPage.isNull()) {
        m_nextPage = MakePageButton(kNextPageId, false);
    }
    // Both arrows sit at the right edge, one in each corner. In a bar of 200 by 60 they start at x
    // 185, the upper one at y 0 and the lower one at y 43, which leaves 2 pixels below its 15.
    m_previousPage->setGeometry(width() - kPageButtonSize, 0, kPageButtonSize, kPageButtonSize);
    m_nextPage->setGeometry(width() - kPageButtonSize, height() - 17, kPageButtonSize, kPageButtonSize);
    for (xfBarButton* page : {m_previousPage.data(), m_nextPage.data()}) {
        page->show();
        page->raise();
    }
    m_pageButtonsShown = true;
}

// Only hides the arrows, despite the name, so CreatePageButtons can show the same ones again.
void xfCmdSrvBar::DestroyPageButtons() {
    for (const QPointer<xfBarButton>& page : {m_previousPage, m_nextPage}) {
        if (!page.isNull()) {
            page->hide();
        }
    }
    m_pageButtonsShown = false;
}

void xfCmdSrvBar::OnPreviousPage() {
    ShowButtons(m_paging.PreviousStart(), -1);
}

void xfCmdSrvBar::OnNextPage() {
    // A negative start means there is no further page, and the current one stays. The caller holds
    // the commands lock, as for OnPreviousPage.
    if (const int start = m_paging.NextStart(m_shownCount); start >= 0) {
        ShowButtons(start, -1);
    }
}

// ---------------------------------------------------------------------------
// Icons

void xfLoadBarButtonIcon(std::map<std::wstring, QIcon>& cache, xfButtonInfo& item,
                         za400EnvironmentControl* environment) {
    const std::wstring& text = item.m_imageText;
    // Without a semicolon the whole text is the name. "/Res/edit.wdf;x" gives "/Res/edit.wdf", and
    // the file asked for below is "edit.wdf".
    const std::wstring hostName = text.substr(0, text.find(L';'));
    if (const auto cached = cache.find(hostName); cached != cache.end()) {
        // Items may keep this address: a std::map does not move its entries when others are added.
        item.m_icon = &cached->second;
        return;
    }
    // "/Res/" and a file name: the name is one file of the resource folder, nothing else.
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    // Five characters or fewer leave no file name after the prefix. Nothing is cached on this
    // path, so the next layout tries again.
    if (hostName.size() <= 5 || drawing == nullptr || environment == nullptr) {
        return;
    }
    const QPixmap pixmap = drawing->LoadHostIcon(hostName.substr(5), kIconSize, kIconSize);
    // The entry is made even when the picture failed to load. The item then points at an empty
    // icon, and the load is not repeated at each layout.
    QIcon& icon = cache[hostName];
    if (!pixmap.isNull()) {
        icon = QIcon(pixmap);
    }
    item.m_icon = &icon;
}

void xfCmdSrvBar::LoadCommandIcon(xfButtonInfo& command) {
    xfLoadBarButtonIcon(m_icons, command, m_environment);
}

// ---------------------------------------------------------------------------
// Clicks and notifications

void xfCmdSrvBar::OnCommandButton(int id) {
    // A click during a running host request is dropped, not queued for later.
    if (m_environment == nullptr || xfGetRequestCount() != 0) {
        return;
    }
    const int index = id - kFirstButtonId;
    if (index < 0 || index > kMaxCommandIndex || index >= static_cast<int>(m_buttons.size())) {
        return;
    }
    // Copied under the lock, because the list may be replaced at any time; the lock is free again
    // before the command is sent.
    xfButtonInfo command;
    {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        if (index >= static_cast<int>(m_commands.size())) {
            return;
        }
        command = m_commands[static_cast<std::size_t>(index)];
    }
    SendButtonCommand(command);
}

void xfCmdSrvBar::SendButtonCommand(const xfButtonInfo& command) {
    // The job is asked for now: the one of an earlier notification may have closed since.
    xfActiveJob* job = m_environment != nullptr ? m_environment->GetActiveJob() : nullptr;
    xfBaseModel* target = job != nullptr ? job->GetSubfileMessageTarget() : nullptr;
    if (target == nullptr) {
        return;
    }
    target->UpdateAllObservers(this, xfWindowMessage(kMsgCommand, command.m_hostCommandId, 0));
}

void xfCmdSrvBar::OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& /*message*/) {
    // Notifications that carry a sender are ignored; only those without one update the commands'
    // owner.
    if (xfGetUpdateSender() != nullptr || m_environment == nullptr) {
        return;
    }
    xfActiveJob* job = m_environment->GetActiveJob();
    if (job == nullptr) {
        return;
    }
    // The cast to void gives the address of the complete object, so one job has the same identity
    // whichever base class pointer leads to it.
    xfSetCommandsOwner(dynamic_cast<const void*>(job), std::wstring());
    if (xfGetFieldServicesFlag() == 0) {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        ClearCommands();
    }
}

void xfCmdSrvBar::UseKeyBarLook(int poolSize, int rowHeight) {
    m_poolSize = poolSize;
    m_rowHeight = rowHeight;
    m_rowGap = false;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(212, 212, 212));
    setPalette(colours);
    // Without this Qt would not paint the palette's window colour behind the buttons.
    setAutoFillBackground(true);
}

void xfCmdSrvBar::SetShownCount(int count) {
    if (count == m_shownCount) {
        return;
    }
    m_shownCount = count;
    // The tool bar of a side takes its height from the hint: it grows or shrinks with the list.
    updateGeometry();
}

int xfCmdSrvBar::RowsForAll(int width) const {
    // The layout pages while the list is not shorter than rows × buttons across (ComputeButtonCell).
    for (int rows = 1; rows <= m_shownCount; ++rows) {
        const int perRow = std::max(m_shownCount / rows, 1);
        const int buttonWidth = std::clamp(width / perRow, kMinWidth, kMaxWidth);
        if (m_shownCount < rows * std::max(width / buttonWidth, 1)) {
            return rows;
        }
    }
    // Reached when no row count up to the list's length was enough, and for an empty list, which
    // gets one row.
    return std::max(m_shownCount + 1, 1);
}

QSize xfCmdSrvBar::sizeHint() const {
    const auto* bar = qobject_cast<const QToolBar*>(parentWidget());
    if (bar != nullptr && bar->orientation() == Qt::Vertical) {
        // As wide as the widest button, whatever the captions of the screen: the session windows beside
        // the bar stay where they are from one screen to the next, and every caption has the most room a
        // button gives.
        const int width = std::max(bar->minimumWidth(), kMaxWidth);
        // The first row starts one pixel down; the rows after it are one pixel apart plus one gap.
        const int rows = RowsForAll(width);
        const int gap = m_rowGap && rows > 1 ? xfButtonRowsMetrics::kRowGapPixels : 0;
        // With rows of 25 pixels, one row asks for 26 + 2 = 28 and two rows for 52 + 2 = 54, plus
        // the gap if there is one.
        return {width, rows * (m_rowHeight + 1) + gap + 2};
    }
    // A bar whose parent is not a tool bar also gets this single-row hint.
    return {kMaxWidth * 6, m_rowHeight + 2};
}
