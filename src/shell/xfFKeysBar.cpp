#include "xfFKeysBar.h"

#include "FieldCommands.h"
#include "xfBarButton.h"
#include "xfCommandBarState.h"
#include "xfFieldViewport.h"
#include "xfFormat.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "za400UIEnvironmentControl.h"


#include <algorithm>
#include <cwctype>

namespace {

constexpr int kFirstKeyAttribute = 5111;   // key n of 1 to 12: 5111 + n
constexpr int kShiftedKeyAttribute = 5099; // key n of 13 to 24: 5099 + n, shifted
constexpr int kMaxCommandIndex = 999;
constexpr const wchar_t* kDisabledKey = L"*DIS";
constexpr int kPastTheKeys = xfFKeysBar::kLastKey + 1;
// The environment's notification that a model of a session changed, with no event of its own.
constexpr int kModelChanged = 0;

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The format of a contained model that takes part in the key tests: a record format active in its owner,
// neither hidden nor a window.
xfFormatModel* TakingPart(xfFormatModel& owner, xfBaseModel* model) {
    auto* format = dynamic_cast<xfFormatModel*>(model);
    if (format == nullptr || format->GetHiddenFlag() != 0 || format->GetRecordType() == kRecordTypeWindow ||
        format->IsWindow() != 0 || !owner.IsFormatActive(format->GetName())) {
        return nullptr;
    }
    return format;
}

// A key label field the bar shows: kind 803, neither hidden nor undisplayed.
bool IsShownKeyLabel(xfFieldModel& field) {
    return field.GetComponentKind() == kKindKeyField && field.GetHiddenFlag() == 0 &&
           field.IsDisplayed() != 0;
}

// The record format the keys are tested on: the one the user is in, else the one the last answer named (a
// screen without an input field has no field to be in).
xfFormatModel* ScreenFormat(const xfJobModel& job) {
    if (xfFormatModel* current = job.GetCurrentFormat()) {
        return current;
    }
    const xfFormatModel* master = job.GetMasterFormat();
    return master != nullptr ? master->GetMasterFormat() : nullptr;
}

// Whether the caption begins with "enter" in any case.
bool IsEnterCaption(const std::wstring& caption) {
    constexpr std::wstring_view enter = L"enter";
    return caption.size() >= enter.size() &&
           std::equal(enter.begin(), enter.end(), caption.begin(),
                      [](wchar_t a, wchar_t b) { return a == static_cast<wchar_t>(std::towlower(b)); });
}

} // namespace

int xfReadLabelKeyNumber(std::wstring_view label, std::size_t& end) {
    std::size_t at = 0;
    while (at < label.size() && !IsDigit(label[at])) {
        ++at;
    }
    end = at;
    if (at == label.size()) {
        return 0;
    }
    int n = 0;
    while (end < label.size() && IsDigit(label[end])) {
        // However long the run, the value stays past the keys once it is.
        n = std::min(n * 10 + (label[end] - L'0'), kPastTheKeys);
        ++end;
    }
    return end - at > 2 ? kPastTheKeys : n;
}

xfFKeysBar::xfFKeysBar(za400UIEnvironmentControl* environment, QWidget* parent)
    : xfCmdSrvBar(environment, parent) {
    setObjectName(QStringLiteral("FunctionKeysBar"));
    UseKeyBarLook(kKeyPoolSize, kKeyRowHeight);
}

void xfFKeysBar::PreparePoolButton(xfBarButton& button) {
    button.setText(QStringLiteral("FK"));
    button.SetFlat(true);
    button.SetFunctionKeyMarker(true);
    button.SetLightFace(true);
}

xfFormatModel* xfFKeysBar::GetCommandTargetFormat() const {
    const xfJobModel* job = ActiveJob();
    return job != nullptr && job == m_targetJob ? m_commandTarget : nullptr;
}

std::wstring xfFKeysBar::GetKeyLabelFormatName(const xfFormatModel& format) const {
    const auto found = m_keyLabelFormats.find(format.GetName());
    return found != m_keyLabelFormats.end() ? found->second : std::wstring();
}

xfJobModel* xfFKeysBar::ActiveJob() const {
    za400UIEnvironmentControl* environment = GetEnvironment();
    return environment != nullptr ? dynamic_cast<xfJobModel*>(environment->GetActiveJob()) : nullptr;
}

// ---------------------------------------------------------------------------
// The key list

bool xfFKeysBar::IsFunctionKeyActive(int n, xfFormatModel& format) const {
    if (n < 1 || n > kLastKey) {
        return false;
    }
    xfJobModel* job = ActiveJob();
    xfFormatModel* displayed = job != nullptr ? ScreenFormat(*job) : nullptr;
    if (displayed == nullptr) {
        return false;
    }
    const int id = n <= 12 ? kFirstKeyAttribute + n : kShiftedKeyAttribute + n;
    const unsigned shift = n <= 12 ? 0U : 1U;
    const auto active = [id, shift](xfFormatModel& owner) {
        for (const auto& key : owner.GetKeyAttributes()) {
            if (key->keyId == id && (key->keyFlags & 1U) == shift && key->keyText != kDisabledKey &&
                key->condition != kDisabledKey &&
                (key->condition.empty() || owner.GetIndicators().TestCondition(key->condition))) {
                return true;
            }
        }
        return false;
    };
    if (active(*displayed)) {
        return true;
    }
    for (const auto& model : format.GetContainedModels()) {
        if (xfFormatModel* contained = TakingPart(format, model.get());
            contained != nullptr && active(*contained)) {
            return true;
        }
    }
    return false;
}

bool xfFKeysBar::AddKeyButton(std::vector<xfButtonInfo>& list, const std::wstring& label,
                              xfFormatModel& format) {
    std::size_t end = 0;
    const int n = xfReadLabelKeyNumber(label, end);
    if (!IsFunctionKeyActive(n, format)) {
        return false;
    }
    std::wstring caption = label;
    if (n < 10) {
        caption.insert(end, L"  ");
    }
    if (m_withoutKeyNames) {
        std::wstring_view rest = std::wstring_view(label).substr(end);
        for (const wchar_t skipped : {L' ', L'=', L':', L' '}) {
            while (!rest.empty() && rest.front() == skipped) {
                rest.remove_prefix(1);
            }
        }
        caption = rest;
    }
    // The tool tip (the caption again) is given once the list is taken.
    xfButtonInfo key;
    key.m_caption = std::move(caption);
    key.m_commandId = kCommandEnter + n;
    list.push_back(std::move(key));
    return true;
}

void xfFKeysBar::CollectKeyButtons() {
    DestroyPageButtons();
    std::vector<xfButtonInfo> list;
    list.reserve(static_cast<std::size_t>(kKeyPoolSize));
    xfJobModel* job = ActiveJob();
    if (job != nullptr && ScreenFormat(*job) != nullptr) {
        if (xfFormatModel* target = GetCommandTargetFormat()) {
            std::wstring name = GetKeyLabelFormatName(*target);
            if (name.empty() && target->GetParentModel() != nullptr) {
                name = GetKeyLabelFormatName(*target->GetParentModel());
            }
            xfFormatModel* master = job->GetMasterFormat();
            xfFormatModel* labels = name.empty() || master == nullptr ? nullptr : master->FindFormat(name);
            if (labels == nullptr || !labels->HasFieldOfKind803()) {
                labels = nullptr;
                for (const auto& model : target->GetContainedModels()) {
                    auto* contained = dynamic_cast<xfFormatModel*>(model.get());
                    if (contained != nullptr && contained->IsDisplayed() != 0 &&
                        contained->HasFieldOfKind803()) {
                        labels = contained;
                        break;
                    }
                }
            }
            if (labels != nullptr) {
                for (std::size_t i = 0; i < labels->GetFields().GetSize(); ++i) {
                    xfFieldModel* field = labels->GetFields().GetAt(i);
                    if (field != nullptr && IsShownKeyLabel(*field)) {
                        (void)AddKeyButton(list, field->GetShownText(), *target);
                    }
                }
            }
        } else {
            xfFormatModel* window = job->GetWindowFormat();
            xfFormatModel* format = window != nullptr ? window : ScreenFormat(*job);
            xfFormatModel* container = window != nullptr ? window->GetOwnerModel() : nullptr;
            if (container != nullptr && container->GetParentModel() != nullptr) {
                // A window's keys are those of its records, whose legends the window holds.
                format = container;
            } else if (format->GetParentModel() != nullptr) {
                format = format->GetParentModel();
            }
            for (const auto& model : format->GetContainedModels()) {
                xfFormatModel* contained = TakingPart(*format, model.get());
                if (contained == nullptr) {
                    continue;
                }
                for (std::size_t i = 0; i < contained->GetFields().GetSize(); ++i) {
                    xfFieldModel* field = contained->GetFields().GetAt(i);
                    if (field != nullptr && IsShownKeyLabel(*field)) {
                        (void)AddKeyButton(list, field->GetShownText(), *format);
                    }
                }
            }
        }
    }

    // Enter first: the screen's own Enter label, else a button of the bar's own.
    const auto enter = std::find_if(list.begin(), list.end(),
                                    [](const xfButtonInfo& key) { return IsEnterCaption(key.m_caption); });
    if (enter != list.end()) {
        enter->m_commandId = kEnterCommandId;
        std::rotate(list.begin(), enter, enter + 1);
    } else if (!m_noDefaultEnter) {
        xfButtonInfo key;
        key.m_caption = L"Enter";
        key.m_tooltip = L"Enter";
        key.m_commandId = kEnterCommandId;
        list.insert(list.begin(), std::move(key));
    }
    // The keys in their order, after the Enter button when there is one.
    const auto keys =
        !list.empty() && list.front().m_commandId == kEnterCommandId ? list.begin() + 1 : list.begin();
    // Insertion order keeps labels of the same key in their screen order; the lists are short.
    for (auto at = keys; at != list.end(); ++at) {
        for (auto back = at; back != keys && (back - 1)->m_commandId > back->m_commandId; --back) {
            std::iter_swap(back - 1, back);
        }
    }

    std::vector<xfButtonInfo>& current = CommandList();
    const bool same =
        std::equal(list.begin(), list.end(), current.begin(), current.end(),
                   [](const xfButtonInfo& a, const xfButtonInfo& b) { return a.m_caption == b.m_caption; });
    SetShownCount(static_cast<int>(list.size()));
    if (!same) {
        for (xfButtonInfo& key : list) {
            key.m_tooltip = key.m_caption;
        }
        current = std::move(list);
        CreatePool();
        ShowButtons(-1, -1);
        return;
    }
    // The same labels: the buttons stay as they are, only the paging buttons come back.
    Cell cell;
    if (ComputeButtonCell(cell) && GetPagingNeeded() != 0) {
        CreatePageButtons();
    }
}

void xfFKeysBar::ShowCommands() {
    CollectKeyButtons();
}

// ---------------------------------------------------------------------------
// Clicks and notifications

void xfFKeysBar::OnCommandButton(int id) {
    // A key pressed while a host request runs would start another under it.
    if (xfGetRequestCount() != 0) {
        return;
    }
    const int index = id - kFirstButtonId;
    const std::vector<xfButtonInfo>& keys = CommandList();
    if (index < 0 || index > kMaxCommandIndex || index >= m_poolSize ||
        index >= static_cast<int>(keys.size())) {
        return;
    }
    const xfButtonInfo key = keys[static_cast<std::size_t>(index)];
    SendKey(key);
}

void xfFKeysBar::SendKey(const xfButtonInfo& key) {
    xfJobModel* job = ActiveJob();
    if (job == nullptr) {
        return;
    }
    xfFormatModel* target =
        GetCommandTargetFormat() != nullptr ? GetCommandTargetFormat() : job->GetMasterFormat();
    if (target == nullptr) {
        return;
    }
    if (key.m_commandId != kEnterCommandId) {
        target->UpdateAllObservers(this, xfWindowMessage(kMsgCommand, key.m_commandId, 0));
    } else {
        target->UpdateAllObservers(this, xfWindowMessage(kMsgKeyDown, kVirtualKeyReturn, 0));
    }
}

void xfFKeysBar::OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) {
    za400UIEnvironmentControl* environment = GetEnvironment();
    if (environment == nullptr) {
        return;
    }
    if (environment->GetActiveJob() == nullptr) {
        ClearCommands();
        return;
    }
    // An answer applied or another session in front: the screen's keys again.
    const xfMessageType type = message.GetMessageType();
    const auto* values = dynamic_cast<const xfParamMessage*>(&message);
    if (values == nullptr) {
        return;
    }
    const int code = values->code;
    if ((type == xfMessageType::Job || type == xfMessageType::Show) && code == 1) {
        ShowCommands();
        return;
    }
    // A model of the session changed (the focus came to a field of the screen, which may be the first
    // one since the screen came): the keys of the screen once the job has one.
    xfJobModel* job = ActiveJob();
    if (type == xfMessageType::ModelEvent && code == kModelChanged && job != nullptr &&
        (job->GetWindowFormat() != nullptr || ScreenFormat(*job) != nullptr)) {
        ShowCommands();
    }
}
