/*
 * Keeps a column of pooled buttons in step with the drill-downs of the job behind the bar's model,
 * and turns a pick into a field command queued on that job. A new model, or one of two model
 * events, leads to Rebind, which empties the buttons and hands them out again from index 0.
 * Buttons and items are filled side by side, so one index means the same drill-down in both, and
 * SendItemCommand relies on this to get from a button id back to its model. SetModel must pass the
 * model to the base first, because CreateButtons does nothing while GetModel() is null.
 */
#include "xfDrillDownBar.h"

#include "xfDrillDownButton.h"
#include "xfDrillDownModel.h"
#include "xfFieldModel.h"
#include "xfFieldViewport.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfMessages.h"
#include "za400UIEnvironmentControl.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// The model events that rebind the buttons: the values changed, and the linked fields were refreshed
// after an answer.
constexpr int kModelEventValues = 1;
constexpr int kModelEventLinkedFields = 5;
constexpr const wchar_t* kDrillDownCategory = L"8";

} // namespace

xfBaseViewport* xfMakeDrillDownBar(QWidget* parent) {
    auto* bar = new xfDrillDownBar(parent);
    (void)bar->OnInitDialog();
    return bar;
}

xfDrillDownBar::xfDrillDownBar(QWidget* parent) : xfButtonsBar(parent) {
    setObjectName(QStringLiteral("DrillDownBar"));
    m_rowHeight = kRowHeight;
}

xfDrillDownBar::~xfDrillDownBar() {
    // The qualified call passes by this class's own SetModel, which would go on to CreateButtons
    // and Rebind while the bar is being destroyed.
    xfBaseViewport::SetModel(nullptr);
}

xfDrillDownButton* xfDrillDownBar::GetDrillDownButton(int index) const {
    // The unchecked cast holds because MakePoolButton makes nothing but xfDrillDownButton objects;
    // a new kind of pool button would break it.
    return static_cast<xfDrillDownButton*>(GetButton(index));
}

xfButton* xfDrillDownBar::MakePoolButton(int /*id*/) {
    auto* button = new xfDrillDownButton(Panel());
    button->SetFlat(true);
    button->SetLeftText(true);
    button->SetModel(nullptr);
    button->SetBarViewport(this);
    return button;
}

void xfDrillDownBar::CreateButtons(int start, int count) {
    // Later models reuse the buttons of the first pool, so a second call must not build another.
    if (GetModel() == nullptr || m_poolCreated) {
        return;
    }
    xfButtonsBar::CreateButtons(start, count);
}

void xfDrillDownBar::SetModel(xfBaseModel* model) {
    xfButtonsBar::SetModel(model);
    CreateButtons(-1, -1);
    Rebind();
}

bool xfDrillDownBar::ComputeButtonCell(Cell& cell) {
    const QRect inside = rect();
    if (inside.isEmpty()) {
        return false;
    }
    // Paging is flagged as soon as the items fill the panel, not only when they overflow: with a
    // height of 300 and rows of 30, ten items set it and nine do not.
    m_pagingNeeded = m_shownCount >= inside.height() / m_rowHeight ? kPagingNeeded : 0;
    // One button a row, the panel's width less a pixel, however narrow the panel.
    m_buttonWidth = inside.width() < kNarrowWidth + 1 ? kNarrowWidth : inside.width() - 1;
    cell = {inside.left(), inside.top(), inside.left() + m_buttonWidth, inside.top() + m_rowHeight};
    // A panel that starts at 0 has its first cell moved down one pixel, to 1 through 31 instead of
    // 0 through 30, so the row height stays the same.
    if (inside.top() == 0) {
        cell.top = 1;
        cell.bottom = m_rowHeight + 1;
    }
    return true;
}

void xfDrillDownBar::ClearItems() {
    for (int i = 0; i < std::min(GetPoolSize(), kPoolSize); ++i) {
        xfDrillDownButton* button = GetDrillDownButton(i);
        // A button left over after a rebind must not keep its old drill-down: going from five to
        // three, buttons 3 and 4 stay hidden and without a model.
        button->SetModel(nullptr);
        button->hide();
    }
    xfButtonsBar::ClearItems();
}

void xfDrillDownBar::ShowItems() {
    // Each shown button asks for its value at its next paint.
    for (int i = 0; i < static_cast<int>(m_items.size()) && i < GetPoolSize(); ++i) {
        xfDrillDownButton* button = GetDrillDownButton(i);
        if (xfDrillDownModel* model = button->GetDrillDownModel()) {
            button->OnModelUpdate(*model, xfModelEventMessage(kModelEventValues, 0, 0));
        }
    }
    xfButtonsBar::ShowItems();
}

void xfDrillDownBar::OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) {
    if (message.GetMessageType() != xfMessageType::ModelEvent) {
        return;
    }
    // The type test above is what permits this unchecked cast.
    const int code = static_cast<const xfParamMessage&>(message).code;
    if (code == kModelEventValues || code == kModelEventLinkedFields) {
        Rebind();
    }
}

void xfDrillDownBar::Rebind() {
    auto* format = dynamic_cast<xfFormatModel*>(GetModel());
    if (format == nullptr) {
        return;
    }
    ClearItems();
    auto* job = dynamic_cast<xfJobModel*>(format->GetJob());
    if (job == nullptr) {
        // Without a job the cleared bar is still shown, so the old buttons do not linger.
        ShowItems();
        return;
    }
    const xfObjectArray<xfDrillDownModel>& drillDowns = job->GetDrillDowns();
    // Counts the buttons handed out, not the drill-downs seen: if the second of three is disabled,
    // the third gets button 1. Enabled ones beyond the pool get no button.
    int next = 0;
    for (std::size_t i = 0; i < drillDowns.GetSize() && next < GetPoolSize(); ++i) {
        xfDrillDownModel* model = drillDowns.GetAt(i);
        if (model == nullptr || model->m_enabled == 0) {
            continue;
        }
        GetDrillDownButton(next++)->SetModel(model);
        AddItem(&model->m_button);
    }
    ShowItems();
}

void xfDrillDownBar::SendItemCommand(int id, const xfButtonInfo& /*item*/) {
    // Reverses the button numbering: id kFirstButtonId + 2 is the button at index 2, bound by
    // Rebind to the third enabled drill-down.
    const xfDrillDownButton* button = GetDrillDownButton(id - kFirstButtonId);
    const xfDrillDownModel* model = button != nullptr ? button->GetDrillDownModel() : nullptr;
    auto* format = dynamic_cast<xfFormatModel*>(GetModel());
    xfFormatJob* job = format != nullptr ? format->GetJob() : nullptr;
    if (model == nullptr || job == nullptr) {
        return;
    }
    const xfCommandValues& values = model->m_command;
    const std::vector<std::wstring>& texts = values.m_texts;
    xfFieldCommand command;
    command.key = values.m_names[0];
    command.icon = values.m_names[1];
    command.command = values.m_heads[1];
    command.pre = values.m_heads[2];
    command.post = values.m_heads[3];
    command.caption = model->m_button.m_caption;
    command.category = kDrillDownCategory;
    command.startMode = values.m_flags[1];
    command.id = values.m_flags[2];
    // The clamp comes before the cast, since a negative count would turn into a huge unsigned one.
    // The shorter list then limits it: a flag of 12 with four texts and three parameter texts
    // gives 3.
    const std::size_t count = std::min({static_cast<std::size_t>(std::clamp(values.m_flags[3], 0, 10)),
                                        texts.size(), values.m_parameterTexts.size()});
    for (std::size_t i = 0; i < count; ++i) {
        command.values.push_back(texts[i]);
        command.types.push_back(values.m_parameterTexts[i]);
        command.lengths.push_back(values.m_parameterValues[i]);
    }
    // The values are the screen's as the user picks the command: the fields may have changed since the
    // buttons were bound. The model and the pending list both belong to the job.
    if (auto* owner = dynamic_cast<xfJobModel*>(job)) {
        // The function is kept in the queued command and holds plain pointers to the job and the
        // drill-down, so it must not be called after either is gone.
        command.screenValues = [owner, model, count](std::vector<std::wstring>& now) {
            now = owner->CollectDrillDownValues(*model, xfTypedText);
            if (now.empty()) {
                return false;
            }
            // Keeps the values in step with the types and lengths pushed above: with a count of 3,
            // five collected values are cut to three and two are padded with an empty one.
            now.resize(count);
            return true;
        };
        // Called once right away, so the queued command starts with the screen's values; when
        // nothing is collected, the drill-down's own texts copied above remain.
        if (std::vector<std::wstring> now; command.screenValues(now)) {
            command.values = std::move(now);
        }
    }
    std::vector<xfFieldCommand>& pending = job->GetPendingCommands();
    // Leaves one pending command per id, so picking the same drill-down twice replaces the earlier
    // entry. The queue is updated before the message below goes out, because that message carries
    // just the id and not the command.
    std::erase_if(pending, [&command](const xfFieldCommand& other) { return other.id == command.id; });
    pending.push_back(std::move(command));

    // To the active job's window format, else its current format; this bar's screen without one.
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    xfActiveJob* active = environment != nullptr ? environment->GetActiveJob() : nullptr;
    xfBaseModel* target = active != nullptr ? active->GetSubfileMessageTarget() : nullptr;
    if (target == nullptr) {
        target = job->GetWindowFormat() != nullptr ? job->GetWindowFormat() : job->GetCurrentFormat();
    }
    if (target != nullptr) {
        target->UpdateAllObservers(this, xfWindowMessage(kMsgCommand, values.m_flags[2], 0));
    }
}
