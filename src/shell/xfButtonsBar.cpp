#include "xfButtonsBar.h"

#include "xfButton.h"
#include "xfCmdSrvBar.h"
#include "xfCommandBarState.h"
#include "xfDrawingAndFormatting.h"
#include "xfFieldViewport.h"
#include "xfFileHelpers.h"
#include "xfMessages.h"
#include "xfPathConfinement.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr const char* kControlId = "controlId";
constexpr int kButtonGap = 2;
constexpr int kRowGapPixels = 5;
constexpr int kIconSize = 16;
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
        QMetaObject::invokeMethod(
            button, [this, id] { OnButtonCommand(id); }, Qt::QueuedConnection);
    });
    m_buttons.push_back(button);
}

void xfButtonsBarViewport::CreateButtons(int start, int count) {
    if (m_poolCreated || Panel() == nullptr) {
        return;
    }
    const int first = start < 0 ? 0 : start;
    const int made = count < 0 ? kPoolSize : std::min(count, kPoolSize);
    for (int i = 0; i < made; ++i) {
        const int id = kFirstButtonId + first + i;
        AddPoolButton(MakePoolButton(id), id);
    }
    m_poolCreated = true;
}

void xfButtonsBarViewport::DeleteButtons() {
    for (xfButton* button : m_buttons) {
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
    const int index = id - kFirstButtonId;
    if (index < 0 || index >= static_cast<int>(m_items.size()) || GetButton(index) == nullptr) {
        return {};
    }
    return QString::fromStdWString(m_items[static_cast<std::size_t>(index)]->m_tooltip);
}

// ---------------------------------------------------------------------------
// Layout

bool xfButtonsBarViewport::ComputeButtonCell(Cell& cell) {
    const QRect inside = Panel() != nullptr ? Panel()->rect() : QRect();
    if (inside.isEmpty()) {
        return false;
    }
    const int left = inside.left();
    const int top = inside.top();
    const int right = inside.left() + inside.width();
    const int bottom = inside.top() + inside.height();
    const int rows = (bottom - top) / m_rowHeight;
    const int perRow = std::max(m_shownCount / std::max(rows, 1), 1);
    m_buttonWidth = std::clamp((right - left) / perRow, kMinWidth, kMaxWidth);
    const int fitting = std::max((right - left) / m_buttonWidth, 1);
    m_pagingNeeded = m_shownCount >= rows * fitting ? kPagingNeeded : 0;
    cell = {left, top, left + m_buttonWidth, top + m_rowHeight};
    if (top == 0) {
        cell.top = 1;
        cell.bottom = m_rowHeight + 1;
    }
    return true;
}

void xfButtonsBarViewport::ShowButtons(int start, int end) {
    HideButtons();
    const int first = start < 0 ? 0 : start;
    const int last = end < 0 ? m_shownCount : end;
    const QRect client = Panel() != nullptr ? Panel()->rect() : QRect();
    bool below = false;
    m_morePages = false;
    Cell cell;
    if (ComputeButtonCell(cell)) {
        if (m_pagingNeeded != 0) {
            DestroyPageButtons();
            CreatePageButtons(1);
        }
        int x = cell.left;
        int right = cell.right;
        int top = cell.top + 3;
        int bottom = cell.bottom;
        const int gap = m_rowGap ? kRowGapPixels : 0;
        int rowBase = cell.top + cell.bottom;
        bool placedAny = false;
        for (int i = first; i < last && i < static_cast<int>(m_items.size()); ++i) {
            xfButtonInfo& item = *m_items[static_cast<std::size_t>(i)];
            if (item.m_icon == nullptr && !item.m_imageText.empty()) {
                LoadItemIcon(item);
            }
            // Button i shows item i: the pool follows the list, not the page.
            xfButton* button = GetButton(i);
            if (button == nullptr) {
                continue;
            }
            if (!placedAny) {
                top -= 3;
                m_firstShown = i;
                placedAny = true;
            }
            button->setGeometry(x, top, right - x, bottom - top);
            button->show();
            const auto* icon = static_cast<const QIcon*>(item.m_icon);
            button->SetButtonIcon(icon != nullptr ? *icon : QIcon());
            const QString caption = QString::fromStdWString(item.m_caption);
            const QString tip = QString::fromStdWString(item.m_tooltip);
            button->SetCaption(caption);
            button->SetToolTipText(tip);
            // A host text is never read as markup.
            button->setToolTip(tip.isEmpty() ? QString() : Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal));
            x = right + kButtonGap;
            right += m_buttonWidth;
            if (!below && bottom > client.bottom() + 1) {
                below = true;
                m_morePages = true;
                m_lastFitted = i - 1;
                m_pageStep = i - 1 - m_firstShown;
            }
            if (right > client.right() + 1) {
                x = cell.left;
                right = cell.right;
                top = rowBase + gap;
                bottom = top + m_rowHeight;
                rowBase += cell.bottom;
            }
        }
    }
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
    if (m_shownCount < 1 || m_pagingNeeded == 0 || Panel() == nullptr) {
        return;
    }
    CreatePreviousPageButton();
    CreateNextPageButton();
    for (xfScrollButton* page : {m_previousPage.data(), m_nextPage.data()}) {
        page->show();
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
    const int step = std::max(m_pageStep, 1);
    ShowButtons(std::max(m_firstShown - step, 0), -1);
}

void xfButtonsBarViewport::OnNextPage() {
    if (!m_morePages || m_shownCount < m_lastFitted + 1) {
        return;
    }
    // The last fully visible button opens the next page, and the page moves by one at least.
    ShowButtons(std::max(m_lastFitted, m_firstShown + 1), -1);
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
    if (m_resizeLaysOut && m_poolCreated) {
        DestroyPageButtons();
        ShowButtons(-1, -1);
    }
}

// ---------------------------------------------------------------------------
// Clicks

void xfButtonsBarViewport::OnButtonCommand(int id) {
    const int index = id - kFirstButtonId;
    if (index < 0 || index > kMaxCommandIndex || xfGetRequestCount() != 0) {
        return;
    }
    if (GetButton(index) == nullptr || index >= static_cast<int>(m_items.size())) {
        return;
    }
    SendItemCommand(id, *m_items[static_cast<std::size_t>(index)]);
}

void xfButtonsBarViewport::SendItemCommand(int /*id*/, const xfButtonInfo& item) {
    // The job is asked for now: the one of an earlier notification may have closed since.
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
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
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kPanelWidth, kPanelHeight);
    SetWindow(this);
}

xfButtonsBar::~xfButtonsBar() {
    // The buttons are the panel's children; the viewport's model goes first.
    SetModel(nullptr);
}

QSize xfButtonsBar::sizeHint() const {
    return {kPanelWidth, 4 * m_rowHeight};
}

QSize xfButtonsBar::minimumSizeHint() const {
    return {kMinWidth + 1, m_rowHeight + 1};
}

bool xfButtonsBar::OnInitDialog() {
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
