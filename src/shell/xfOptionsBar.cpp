/*
 * Fills a command bar with one button per subfile option found on the active job's screen, and
 * turns a click into an option code for the subfile followed by Enter. A job or model event makes
 * the bar read the screen's labels into two lists, captions and codes, which are compared with
 * what the bar holds and laid out again when the captions differ. The two lists run in parallel:
 * the position of a button picks its caption in the base class's command list and its code in
 * m_codes. LoadOptions lowers the reload flag before reading, so ShowCommands has to follow each
 * load, or a change found by the earlier one is not laid out.
 */
#include "xfOptionsBar.h"

#include "xfBarButton.h"
#include "xfCommandBarState.h"
#include "xfFieldViewport.h"
#include "xfFormat.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfSubfileModel.h"
#include "xfSubfileTimers.h"
#include "za400UIEnvironmentControl.h"


#include <algorithm>

namespace {

constexpr int kKindOptionLabel = 804;
constexpr int kMaxCommandIndex = 999;
// The model event by which a field asks the frame for field help with value 3: the options are read again.
constexpr int kModelEventOptions = 7;
constexpr int kModelEventOptionsValue = 3;

// A label counts when it has the label kind, is not flagged hidden and is currently displayed; a
// label conditioned off the screen adds no buttons.
bool IsShownOptionLabel(xfFieldModel& field) {
    return field.GetComponentKind() == kKindOptionLabel && field.GetHiddenFlag() == 0 &&
           field.IsDisplayed() != 0;
}

// Strips blanks only, not tabs, from both ends. Text made up of blanks gives an empty string, and
// past that check the search for the last non-blank must succeed.
std::wstring Trimmed(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// The name must match exactly, case included; a field without the keyword gives a null entry and
// does not match.
bool NamesSubfile(const xfAttribute* entry, const std::wstring& name) {
    return entry != nullptr && entry->SplitValue().value == name;
}

} // namespace

xfOptionsBar::xfOptionsBar(za400UIEnvironmentControl* environment, QWidget* parent)
    : xfCmdSrvBar(environment, parent) {
    setObjectName(QStringLiteral("OptionsBar"));
    UseKeyBarLook(kOptionPoolSize, kOptionRowHeight);
}

void xfOptionsBar::PreparePoolButton(xfBarButton& button) {
    button.SetFlat(true);
    button.SetOptionMarker(true);
    button.SetLightFace(true);
}

// Null without an environment, without an active job, or when the active job is of another class,
// so callers need just one check.
xfJobModel* xfOptionsBar::ActiveJob() const {
    za400UIEnvironmentControl* environment = GetEnvironment();
    return environment != nullptr ? dynamic_cast<xfJobModel*>(environment->GetActiveJob()) : nullptr;
}

// ---------------------------------------------------------------------------
// The option list

bool xfOptionsBar::IsValidOptionCode(const xfFieldModel* optionField, const std::wstring& code) {
    if (optionField == nullptr || optionField->GetValueList().empty()) {
        return true;
    }
    const std::vector<std::wstring>& values = optionField->GetValueList();
    // Only the list's values are trimmed: " 2" in the list accepts the code "2", while a code
    // passed in with blanks of its own is refused.
    return std::any_of(values.begin(), values.end(),
                       [&code](const std::wstring& value) { return Trimmed(value) == code; });
}

// Works along the "=" signs. In "2=Modifica 4=Annulla" the first sign gives the code "2" and the
// label "2=Modifica", cut at the blank before "4"; the second gives "4" and "4=Annulla", which
// runs to the end. New entries are added behind those already in the lists, so several fields can
// feed one bar.
int xfOptionsBar::ParseOptionLabels(std::vector<xfButtonInfo>& list, std::vector<std::wstring>& codes,
                                    xfSubfileModel* options, xfFieldModel& field) {
    std::wstring text = field.GetShownText();
    // Both signs separate a code from its text, so one search serves for both; the caption shows
    // the replaced sign, "2:Modifica" becoming "2=Modifica".
    std::replace(text.begin(), text.end(), L':', L'=');
    // Tested after the replacement, so a text starting with four colons is passed over as well.
    if (text.starts_with(L"====")) {
        return 0;
    }
    const xfFieldModel* optionField = nullptr;
    if (options != nullptr && !options->GetCodeFieldName().empty()) {
        optionField = options->FindColumnField(options->GetCodeFieldName());
    }
    std::vector<std::wstring> taken;
    for (std::size_t equals = text.find(L'='); equals != std::wstring::npos;
         equals = text.find(L'=', equals + 1)) {
        // The word just before the "=", blanks between them skipped.
        std::size_t wordEnd = equals;
        while (wordEnd > 0 && text[wordEnd - 1] == L' ') {
            --wordEnd;
        }
        std::size_t wordStart = wordEnd;
        // Stopping at "=" as well as at a blank keeps the word from reaching back into the
        // previous option.
        while (wordStart > 0 && text[wordStart - 1] != L' ' && text[wordStart - 1] != L'=') {
            --wordStart;
        }
        // An "=" with no word before it offers nothing; the labels after it still count.
        if (wordStart == wordEnd) {
            continue;
        }
        const std::wstring code = text.substr(wordStart, wordEnd - wordStart);
        // A refused code drops just its own option; the scan goes on with the next sign.
        if (!IsValidOptionCode(optionField, code)) {
            continue;
        }
        // The label runs to the last blank before the next "=", or to the end of the text.
        const std::size_t next = text.find(L'=', equals + 1);
        std::size_t labelEnd = text.size();
        if (next != std::wstring::npos) {
            // The blank must lie after the current sign. Without one the label ends at the next
            // sign, so "A=B=C" gives "A=B" and then "B=C".
            const std::size_t blank = text.rfind(L' ', next);
            labelEnd = blank != std::wstring::npos && blank > equals ? blank : next;
        }
        std::wstring label = text.substr(wordStart, labelEnd - wordStart);
        label.erase(label.find_last_not_of(L' ') + 1);
        xfButtonInfo option;
        option.m_caption = std::move(label);
        // The id is the position in the whole list, not in this field, and must be taken before
        // the entry is added.
        option.m_commandId = static_cast<int>(list.size());
        list.push_back(std::move(option));
        codes.push_back(code);
        taken.push_back(code);
    }
    // Each button keeps the code it was made from: the subfile's own code list is left as its keyword made
    // it.
    return taken.empty() ? 0 : 1;
}

void xfOptionsBar::CollectOptionLabels(std::vector<xfButtonInfo>& list, std::vector<std::wstring>& codes) {
    xfJobModel* job = ActiveJob();
    if (job == nullptr) {
        return;
    }
    // A window format takes precedence over the current format; SendOption chooses the same way,
    // so a click reaches the screen the options were read from.
    xfFormatModel* format =
        job->GetWindowFormat() != nullptr ? job->GetWindowFormat() : job->GetCurrentFormat();
    if (format == nullptr) {
        return;
    }
    const int type = format->GetRecordType();
    if (type != kRecordTypeSubfile && type != kRecordTypeSubfileControl) {
        return;
    }
    xfFormatModel* root = format->GetParentModel() != nullptr ? format->GetParentModel() : format;
    auto* options = dynamic_cast<xfSubfileModel*>(format);
    std::wstring name = format->GetName();
    // A subfile control stands for the subfile it names: both the name to match and the option
    // field then come from that subfile. If it is not found, the control's own name is kept.
    if (type == kRecordTypeSubfileControl && !format->GetRelatedFormatName().empty()) {
        if (xfFormatModel* subfile = root->FindFormat(format->GetRelatedFormatName())) {
            name = subfile->GetName();
            options = dynamic_cast<xfSubfileModel*>(subfile);
        }
    }
    // Labels name the subfile without this prefix, so "KVLIST" has to be compared as "LIST".
    if (name.starts_with(L"KV")) {
        name.erase(0, 2);
    }
    m_formatName = name;

    for (const auto& model : root->GetContainedModels()) {
        auto* contained = dynamic_cast<xfFormatModel*>(model.get());
        if (contained == nullptr || contained->IsDisplayed() == 0) {
            continue;
        }
        std::vector<xfFormatModel*> nested;
        for (const auto& inner : contained->GetContainedModels()) {
            if (auto* formatModel = dynamic_cast<xfFormatModel*>(inner.get())) {
                nested.push_back(formatModel);
            }
        }
        // A format that contains other formats is searched through those alone; its own fields are
        // not looked at.
        if (!nested.empty()) {
            for (xfFormatModel* inner : nested) {
                if (inner->IsDisplayed() == 0) {
                    continue;
                }
                for (std::size_t i = 0; i < inner->GetFields().GetSize(); ++i) {
                    xfFieldModel* field = inner->GetFields().GetAt(i);
                    if (field != nullptr && IsShownOptionLabel(*field) &&
                        NamesSubfile(field->FindAttribute(kKeywordOptionSubfile), name)) {
                        (void)ParseOptionLabels(list, codes, options, *field);
                    }
                }
            }
            continue;
        }
        for (std::size_t i = 0; i < contained->GetFields().GetSize(); ++i) {
            xfFieldModel* field = contained->GetFields().GetAt(i);
            if (field == nullptr || !IsShownOptionLabel(*field)) {
                continue;
            }
            std::vector<xfAttribute*> entries;
            // The field may carry the keyword several times. One entry naming the subfile is
            // enough, and the label is parsed once however many match.
            field->CollectAttributes(kKeywordOptionSubfile, entries);
            if (std::any_of(entries.begin(), entries.end(),
                            [&name](const xfAttribute* entry) { return NamesSubfile(entry, name); })) {
                (void)ParseOptionLabels(list, codes, options, *field);
            }
        }
    }

    // No label: a subfile offers its own option definitions ("code=text").
    if (list.empty() && type == kRecordTypeSubfile && options != nullptr) {
        const xfFieldModel* optionField = options->GetCodeFieldName().empty()
                                              ? nullptr
                                              : options->FindColumnField(options->GetCodeFieldName());
        const std::vector<std::wstring>& items = options->GetItems();
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::wstring& item = items[i];
            // An item without "=" is its own code, since the search then yields the whole text.
            const std::wstring code = item.substr(0, item.find(L'='));
            if (item.empty() || !IsValidOptionCode(optionField, code)) {
                continue;
            }
            xfButtonInfo option;
            option.m_caption = item;
            option.m_commandId = static_cast<int>(i);
            list.push_back(std::move(option));
            codes.push_back(code);
        }
    }
}

void xfOptionsBar::SetOptions(std::vector<xfButtonInfo> list, std::vector<std::wstring> codes) {
    // Replaced even when the captions turn out equal, so the codes come from the latest read.
    m_codes = std::move(codes);
    std::vector<xfButtonInfo>& current = CommandList();
    // Lists of different length compare as different, so an added or removed option is noticed
    // too.
    const bool same =
        std::equal(list.begin(), list.end(), current.begin(), current.end(),
                   [](const xfButtonInfo& a, const xfButtonInfo& b) { return a.m_caption == b.m_caption; });
    if (same) {
        return;
    }
    m_reloadNeeded = true;
    // The tool tip (the label again) is given once the list is taken.
    for (xfButtonInfo& option : list) {
        option.m_tooltip = option.m_caption;
    }
    current = std::move(list);
}

void xfOptionsBar::LoadOptions() {
    m_reloadNeeded = false;
    std::vector<xfButtonInfo> list;
    std::vector<std::wstring> codes;
    CollectOptionLabels(list, codes);
    SetOptions(std::move(list), std::move(codes));
}

void xfOptionsBar::ShowCommands() {
    CreatePool();
    if (m_reloadNeeded) {
        // Page buttons belong to the former layout and go before the new count is set.
        DestroyPageButtons();
        SetShownCount(static_cast<int>(CommandList().size()));
        ShowButtons(-1, -1);
        return;
    }
    Cell cell;
    // The list is unchanged, so only the page buttons are made anew, and only when a cell can be
    // computed and paging is needed.
    if (ComputeButtonCell(cell) && GetPagingNeeded() != 0) {
        DestroyPageButtons();
        CreatePageButtons();
    }
}

void xfOptionsBar::ClearCommands() {
    HideButtons();
    DestroyPageButtons();
}

// ---------------------------------------------------------------------------
// Clicks and notifications

void xfOptionsBar::OnCommandButton(int id) {
    // Clicks are dropped, not queued, while a request is outstanding.
    if (xfGetRequestCount() != 0) {
        return;
    }
    const int index = id - kFirstButtonId;
    // The index must fit the pool and the current list; SendOption checks it again against the
    // codes, as it can also be called directly.
    if (index < 0 || index > kMaxCommandIndex || index >= m_poolSize ||
        index >= static_cast<int>(CommandList().size())) {
        return;
    }
    SendOption(index);
}

void xfOptionsBar::SendOption(int index) {
    xfJobModel* job = ActiveJob();
    if (job == nullptr || index < 0 || index >= static_cast<int>(m_codes.size())) {
        return;
    }
    xfFormatModel* format =
        job->GetWindowFormat() != nullptr ? job->GetWindowFormat() : job->GetCurrentFormat();
    // The job names the screen's record format as its window format: a subfile control serves the subfile
    // it names, whose grid takes the option.
    if (format != nullptr && format->GetRecordType() == kRecordTypeSubfileControl) {
        xfFormatModel* root = format->GetParentModel() != nullptr ? format->GetParentModel() : format;
        format = format->GetRelatedFormatName().empty() ? nullptr
                                                        : root->FindFormat(format->GetRelatedFormatName());
    }
    // Also ends here when the control names no subfile or the lookup finds none; no Enter is sent
    // then.
    if (format == nullptr || format->GetRecordType() != kRecordTypeSubfile) {
        return;
    }
    // The button's own code, whatever the subfile's code list holds.
    const std::wstring code = m_codes[static_cast<std::size_t>(index)];
    // The option goes out before Enter, which would otherwise be sent without the code. The code
    // is a local copy, so it outlasts a reload of m_codes set off by an observer.
    format->UpdateAllObservers(this, xfSubfileTextMessage(xfSubfileTextMessage::kOptionValue, code));
    // Enter is the screen's: it goes where the subfile's grid sends its own Enter.
    xfFormatModel* screen = format->GetParentModel() != nullptr  ? format->GetParentModel()
                            : format->GetOwnerModel() != nullptr ? format->GetOwnerModel()
                                                                 : format;
    screen->UpdateAllObservers(this, xfWindowMessage(kMsgKeyDown, kVirtualKeyReturn, 0));
}

void xfOptionsBar::OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) {
    za400UIEnvironmentControl* environment = GetEnvironment();
    if (environment == nullptr) {
        return;
    }
    // Without an active job, whatever the message, the captions, codes and shown count are emptied
    // together, since ClearCommands only hides the buttons.
    if (environment->GetActiveJob() == nullptr) {
        ClearCommands();
        CommandList().clear();
        m_codes.clear();
        SetShownCount(0);
        return;
    }
    const xfMessageType type = message.GetMessageType();
    // Only these two types go past this point, because the cast below relies on the message
    // carrying a code and parameters.
    if (type != xfMessageType::Job && type != xfMessageType::ModelEvent) {
        return;
    }
    const auto& values = static_cast<const xfParamMessage&>(message);
    if ((type == xfMessageType::Job && values.code == 1) ||
        (type == xfMessageType::ModelEvent && values.code == kModelEventOptions &&
         values.param1 == kModelEventOptionsValue)) {
        LoadOptions();
        ShowCommands();
    }
}
