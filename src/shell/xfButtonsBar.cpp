/*
 * Lays a list of button descriptions out over a fixed pool of buttons and turns clicks into host
 * commands. Pool button i stands for item i, so a button's id leads straight back to its item. The
 * pool has to exist first; then items are added and ShowItems takes their count and lays them out,
 * which also leaves the paging state the page buttons and a resize work from. Clicks on pool and
 * page buttons are queued, and the item is looked up only when the queued call runs. The panel
 * class at the end passes its paint and resize events on to the viewport.
 */
#include "xfButtonsBar.h"

#include "xfButton.h"
#include "xfCmdSrvBar.h"
#include "xfCommandBarState.h"
#include "xfDrawingAndFormatting.h"
#include "xfFieldViewport.h"
#include "xfFileHelpers.h"
#include "xfMessages.h"
#include "xfPathConfinement.h"
#include "xfPlainText.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr const char* kControlId = "controlId";
constexpr int kMaxCommandIndex = 999;
// The panel's dialog size (131 by 490 dialog units of 8-point Arial) in pixels.
constexpr int kPanelWidth = 196;
constexpr int kPanelHeight = 796;

} // namespace

xfButtonsBarViewport::xfButtonsBarViewport() : xfBaseViewport(0) {
    m_background = QApplication::palette().color(QPalette::Button);
}

xfButtonsBarViewport::~xfButtonsBarViewport() = default;

xfButton* xfButtonsBarViewport::GetButton(int index) const {
    return index >= 0 && index < static_cast<int>(m_buttons.size()) ? m_buttons[static_cast<std::size_t>(index)]
                                                                     : nullptr;
}

xfScrollButton* xfButtonsBarViewport::GetPreviousPageButton() const {
    // A page button is hidden and reused, not deleted, so the pointer alone does not tell whether
    // it is on show; the flag does.
    return m_pageButtonsShown ? m_previousPage.data() : nullptr;
}

xfScrollButton* xfButtonsBarViewport::GetNextPageButton() const {
    return m_pageButtonsShown ? m_nextPage.data() : nullptr;
}

xfButton* xfButtonsBarViewport::MakePoolButton(int /*id*/) {
    auto* button = new xfButton(Panel());
    button->SetFlat(true);
    return button;
}

void xfButtonsBarViewport::AddPoolButton(xfButton* button, int id) {
    button->setProperty(kControlId, id);
    button->hide();
    // The click's own handling ends before the command goes: it may replace the screen and this panel.
    QObject::connect(button, &QAbstractButton::clicked, button, [this, button, id] {
        // The button is the context of the queued call: if it is deleted before the call runs, Qt
        // drops the call.
        QMetaObject::invokeMethod(
            button, [this, id] { OnButtonCommand(id); }, Qt::QueuedConnection);
    });
    m_buttons.push_back(button);
}

void xfButtonsBarViewport::CreateButtons(int start, int count) {
    // A second call does nothing until DeleteButtons has cleared the flag.
    if (m_poolCreated || Panel() == nullptr) {
        return;
    }
    const int first = start < 0 ? 0 : start;
    const int made = count < 0 ? kPoolSize : std::min(count, kPoolSize);
    for (int i = 0; i < made; ++i) {
        // With a start of -1 the ids run from 5000 to 5023 and the id minus 5000 is the index in
        // the pool, which OnButtonCommand and OnToolTipNeedText rely on.
        const int id = kFirstButtonId + first + i;
        AddPoolButton(MakePoolButton(id), id);
    }
    m_poolCreated = true;
}

void xfButtonsBarViewport::DeleteButtons() {
    for (xfButton* button : m_buttons) {
        // The buttons go at once, and with them the clicks still queued on them. The flag is
        // cleared so that CreateButtons can make a new pool.
        delete button;
    }
    m_buttons.clear();
    m_poolCreated = false;
}

void xfButtonsBarViewport::ClearItems() {
    m_items.clear();
}

void xfButtonsBarViewport::ShowItems() {
    DestroyPageButtons();
    // The count is taken here and stays until the next call: items added later are not laid out
    // before then, and ClearItems does not reset it.
    m_shownCount = static_cast<int>(m_items.size());
    ShowButtons(-1, -1);
}

void xfButtonsBarViewport::HideButtons() {
    for (xfButton* button : m_buttons) {
        button->setGeometry(0, 0, 0, 0);
        button->hide();
        button->SetCaption(QString());
        button->SetToolTipText(QString());
        button->setToolTip(QString());
        button->SetButtonIcon(QIcon());
    }
}

void xfButtonsBarViewport::Reset() {
    HideButtons();
    DestroyPageButtons();
    ClearItems();
}

QString xfButtonsBarViewport::OnToolTipNeedText(int id) const {
    // Id 5003 gives item 3; an item past the end of the pool has no button and so no tip.
    const int index = id - kFirstButtonId;
    if (index < 0 || index >= static_cast<int>(m_items.size()) || GetButton(index) == nullptr) {
        return {};
    }
    return QString::fromStdWString(m_items[static_cast<std::size_t>(index)]->m_tooltip);
}

// ---------------------------------------------------------------------------
// Layout

bool xfButtonsBarViewport::ComputeButtonCell(Cell& cell) {
    // Without a panel the empty rectangle makes this false and nothing is laid out. Example: a
    // panel of 196 by 100 with 10 items and rows of 25 has 4 rows, wants 10 / 4 = 2 buttons a row
    // and makes them 98 wide; 10 is not below 4 * 2, so paging is needed.
    return xfComputeButtonCell(Panel() != nullptr ? Panel()->rect() : QRect(), m_shownCount, m_rowHeight, kPagingNeeded,
                               m_buttonWidth, m_pagingNeeded, cell);
}

void xfButtonsBarViewport::ShowButtons(int start, int end) {
    // The whole pool is cleared first, since a later page places only the buttons from its first
    // item on and the earlier ones would stay in view.
    HideButtons();
    const int first = start < 0 ? 0 : start;
    const int last = end < 0 ? m_shownCount : end;
    bool below = false;
    // The layout only ever sets this flag, so it is cleared here. The page step is left alone: a
    // last page that fits does not set it, and OnPreviousPage then goes back by the step of the
    // page before.
    m_paging.morePages = false;
    Cell cell;
    if (ComputeButtonCell(cell)) {
        if (m_pagingNeeded != 0) {
            // Creating them again also moves them to the corners of the panel's present size.
            DestroyPageButtons();
            CreatePageButtons(1);
        }
        const auto button = [this](int i) -> QWidget* {
            xfButtonInfo& item = *m_items[static_cast<std::size_t>(i)];
            // Icons are loaded when an item is first laid out. An item whose icon is still null
            // afterwards is tried again at the next layout.
            if (item.m_icon == nullptr && !item.m_imageText.empty()) {
                LoadItemIcon(item);
            }
            // Button i shows item i: the pool follows the list, not the page.
            return GetButton(i);
        };
        const auto fill = [this](int i, QWidget* shown) {
            const xfButtonInfo& item = *m_items[static_cast<std::size_t>(i)];
            auto* button = static_cast<xfButton*>(shown);
            const auto* icon = static_cast<const QIcon*>(item.m_icon);
            button->SetButtonIcon(icon != nullptr ? *icon : QIcon());
            const QString tip = QString::fromStdWString(item.m_tooltip);
            button->SetCaption(QString::fromStdWString(item.m_caption));
            button->SetToolTipText(tip);
            // A host text is never read as markup.
            button->setToolTip(xfPlainTipText(tip, Qt::WhiteSpaceNormal));
        };
        // The list may be shorter than the shown count: after ClearItems a resize still asks for
        // the old count, and the limit keeps the lambdas from indexing past the end. Rows below
        // the panel are placed too, and the panel's edge cuts them off.
        below = xfLayButtonRows(cell, Panel()->rect(), first, std::min(last, static_cast<int>(m_items.size())),
                                m_buttonWidth, m_rowHeight, m_rowGap, m_paging, button, fill);
    }
    // Paging is also flagged when the items exactly fill the rows, so the page buttons go again if
    // the whole list turned out to fit. On a later page the range is shorter than the list, and
    // they stay to lead back.
    if (!below && last - first == m_shownCount) {
        DestroyPageButtons();
    }
}

// ---------------------------------------------------------------------------
// Paging

void xfButtonsBarViewport::CreatePreviousPageButton() {
    if (m_previousPage.isNull()) {
        m_previousPage = new xfScrollButton(Panel());
        m_previousPage->setProperty(kControlId, kPreviousPageId);
        m_previousPage->SetLightFace(true);
        m_previousPage->SetDirection(1);
        // The queued call hangs on the panel here, not on the page button.
        QObject::connect(m_previousPage.data(), &QAbstractButton::clicked, m_previousPage.data(), [this] {
            QMetaObject::invokeMethod(
                Panel(), [this] { OnPreviousPage(); }, Qt::QueuedConnection);
        });
    }
    m_previousPage->setGeometry(Panel()->width() - kPageButtonSize, 0, kPageButtonSize, kPageButtonSize);
}

void xfButtonsBarViewport::CreateNextPageButton() {
    if (m_nextPage.isNull()) {
        m_nextPage = new xfScrollButton(Panel());
        m_nextPage->setProperty(kControlId, kNextPageId);
        m_nextPage->SetLightFace(true);
        m_nextPage->SetDirection(0);
        QObject::connect(m_nextPage.data(), &QAbstractButton::clicked, m_nextPage.data(), [this] {
            QMetaObject::invokeMethod(
                Panel(), [this] { OnNextPage(); }, Qt::QueuedConnection);
        });
    }
    m_nextPage->setGeometry(Panel()->width() - kPageButtonSize, Panel()->height() - 17, kPageButtonSize,
                            kPageButtonSize);
}

void xfButtonsBarViewport::CreatePageButtons(int /*flag*/) {
    // The paging flag comes from ComputeButtonCell, which therefore has to run before this.
    if (m_shownCount < 1 || m_pagingNeeded == 0 || Panel() == nullptr) {
        return;
    }
    CreatePreviousPageButton();
    CreateNextPageButton();
    for (xfScrollButton* page : {m_previousPage.data(), m_nextPage.data()}) {
        page->show();
        // Raised above the pool buttons, which may lie under the same corners.
        page->raise();
    }
    m_pageButtonsShown = true;
}

void xfButtonsBarViewport::DestroyPageButtons() {
    for (const QPointer<xfScrollButton>& page : {m_previousPage, m_nextPage}) {
        if (!page.isNull()) {
            page->hide();
        }
    }
    m_pageButtonsShown = false;
}

void xfButtonsBarViewport::OnPreviousPage() {
    // The end of -1 runs the layout to the last item, so the page's length is found by the layout
    // itself.
    ShowButtons(m_paging.PreviousStart(), -1);
}

void xfButtonsBarViewport::OnNextPage() {
    // In the 196 by 100 example the fourth row ends at 109, below the panel, when item 6 is
    // placed. The last fitted item is then 5 and the step 5, so the next page opens with item 5
    // again, and from there the previous page starts at 5 - 5 = 0.
    if (const int start = m_paging.NextStart(m_shownCount); start >= 0) {
        ShowButtons(start, -1);
    }
}

// ---------------------------------------------------------------------------
// Icons, background and size

void xfButtonsBarViewport::LoadItemIcon(xfButtonInfo& item) {
    xfLoadBarButtonIcon(m_icons, item, xfGetEnvironment());
}

int xfButtonsBarViewport::OnEraseBackground(QPainter& painter) {
    if (Panel() != nullptr) {
        painter.fillRect(Panel()->rect(), m_background);
    }
    return 1;
}

void xfButtonsBarViewport::OnSize() {
    // Before the pool exists there is nothing to place. A resize goes back to the first item,
    // whatever page was shown.
    if (m_resizeLaysOut && m_poolCreated) {
        DestroyPageButtons();
        ShowButtons(-1, -1);
    }
}

// ---------------------------------------------------------------------------
// Clicks

void xfButtonsBarViewport::OnButtonCommand(int id) {
    const int index = id - kFirstButtonId;
    // A click that arrives while a request is counted is dropped, not kept for later.
    if (index < 0 || index > kMaxCommandIndex || xfGetRequestCount() != 0) {
        return;
    }
    // Checked when the queued call runs, because the list may have been emptied or shortened since
    // the click.
    if (GetButton(index) == nullptr || index >= static_cast<int>(m_items.size())) {
        return;
    }
    SendItemCommand(id, *m_items[static_cast<std::size_t>(index)]);
}

void xfButtonsBarViewport::SendItemCommand(int /*id*/, const xfButtonInfo& item) {
    // The job is asked for now: the one of an earlier notification may have closed since.
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    // A missing environment, job or target ends the chain with null, and the command is dropped
    // without a message.
    xfActiveJob* job = environment != nullptr ? environment->GetActiveJob() : nullptr;
    xfBaseModel* target = job != nullptr ? job->GetSubfileMessageTarget() : nullptr;
    if (target != nullptr) {
        target->UpdateAllObservers(this, xfWindowMessage(kMsgCommand, item.m_hostCommandId, 0));
    }
}

// ---------------------------------------------------------------------------
// The panel

xfButtonsBar::xfButtonsBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ButtonsBar"));
    setProperty(kControlId, kDialogId);
    // Qt does not clear the background of such a widget, so paintEvent has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kPanelWidth, kPanelHeight);
    SetWindow(this);
}

// The viewport base is destroyed before the QWidget base, which then deletes the child buttons;
// the pool needs no deletion here.
xfButtonsBar::~xfButtonsBar() {
    // The buttons are the panel's children; the viewport's model goes first.
    SetModel(nullptr);
}

QSize xfButtonsBar::sizeHint() const {
    return {kPanelWidth, 4 * m_rowHeight};
}

QSize xfButtonsBar::minimumSizeHint() const {
    // The first row starts at pixel 1 when the panel's top is 0, so a row of 25 ends at 26 and
    // just fits.
    return {kMinWidth + 1, m_rowHeight + 1};
}

bool xfButtonsBar::OnInitDialog() {
    // Not done in the constructor, where an override of MakePoolButton in a derived class would
    // not be reached yet.
    CreateButtons(-1, -1);
    return true;
}

void xfButtonsBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    (void)OnEraseBackground(painter);
}

void xfButtonsBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize();
}
