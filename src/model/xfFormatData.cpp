// The format model's data exchange with the host: an answer applied to the formats of a display file,
// what a request carries (command-key and marked indicators, the attention code), the indicator texts of
// key actions, settings texts, field references in texts and the command parameters a screen fills.
#include "FieldCommands.h"
#include "xfFormatModel.h"
#include "xfFormatResponse.h"
#include "xfMessages.h"
#include "xfSubfileModel.h"
#include "xfTextConversion.h"
#include "xfTrace.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <algorithm>
#include <set>

namespace {

constexpr int kCommandKeyIndicators = 24;
constexpr int kKeywordKeyLegend = 2172;
constexpr std::wstring_view kKeyLegendPrefix = L"*FKEY:";
constexpr std::wstring_view kKeyLegendFieldPrefix = L"WNDTITLE_FKEY";
constexpr int kKindKeyLegend = 52;
constexpr int kMessageTypeKeyword = 4;
constexpr int kMessageTypeInformation = 1;
// Closes a list that was cut short. Its one %u takes the number of messages left out, so a changed
// text must keep that placeholder.
constexpr std::wstring_view kMessagesLeftOut = L"Elenco dei messaggi troncato: altri %u messaggi non sono mostrati.";
// The codes of the environment's error messages an answer sends.
constexpr int kErrorMessageAnswered = 2;
constexpr int kErrorMessageReceived = 1;

// Null when the model is something else, such as a field, so callers walking the contained models
// must test the result.
xfFormatModel* AsFormat(xfBaseModel* model) {
    return dynamic_cast<xfFormatModel*>(model);
}

xfFieldModel* AsField(xfBaseModel* model) {
    return dynamic_cast<xfFieldModel*>(model);
}

// The decimal number of up to two digits at the start of the text, as the C library reads it; 0 without
// digits.
int ReadTwoDigits(std::wstring_view text) {
    // Reading stops at the first character that is not a digit: "7=" gives 7, but " 7" gives 0, so
    // leading white space has to be trimmed by the caller.
    int n = 0;
    for (std::size_t i = 0; i < text.size() && i < 2 && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        n = n * 10 + (text[i] - L'0');
    }
    return n;
}

// A vector shorter than count gives false before the iterators are formed, so the range never runs
// past its end. A count of 0 gives true.
bool AllFilled(const std::vector<int>& filled, std::size_t count) {
    return filled.size() >= count &&
           std::all_of(filled.begin(), filled.begin() + static_cast<std::ptrdiff_t>(count),
                       [](int f) { return f != 0; });
}

// The key fields an earlier split of the legend field added to the format: the next split makes them again.
void RemoveKeyFields(xfFormatModel& format, const xfFieldModel& legend) {
    const std::wstring name = L"FKEYVAR_" + legend.GetName();
    // Runs from the last index down, so that removing a field does not shift the ones still to be
    // looked at.
    for (std::size_t i = format.GetFields().GetSize(); i-- > 0;) {
        const xfFieldModel* key = format.GetFields().GetAt(i);
        // Both tests must hold: a field that has the name but not the generated-field keyword
        // stays in the format.
        if (key->GetName() == name && key->FindAttribute(kKeywordGeneratedField) != nullptr) {
            format.RemoveField(key);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Answers

int xfFormatModel::ApplyResponse(xfFormatResponse& response) {
    // Counts the elements matched to a format and decoded. Without a format header or a formats
    // element no format is touched and the result is 0, but the observers are still told at the
    // end.
    int received = 0;
    xmlNodePtr formats = response.HasFormatHeader() ? response.GetFormatsElement() : nullptr;
    if (formats != nullptr) {
        // Comes first because the master format looked up further down is named by the header this
        // call stores.
        SetData(response);
        for (const auto& model : m_contained) {
            if (xfFormatModel* format = AsFormat(model.get())) {
                // The flag is cleared on the contained formats here and set again below for the
                // active ones, so a format that is no longer active does not keep the flag of an
                // earlier answer.
                format->SetDisplayed(0);
            }
        }
        std::set<const xfFormatModel*> receivedFormats;
        for (xmlNodePtr element = formats->children; element != nullptr; element = element->next) {
            if (element->type != XML_ELEMENT_NODE) {
                continue;
            }
            // An "O" attribute takes precedence over the element's own name.
            const std::wstring name =
                xfXmlGetPropW(element, "O")
                    .value_or(xfUtf8ToWide(reinterpret_cast<const char*>(element->name)));
            xfFormatModel* format = FindFormat(name);
            if (format == nullptr) {
                continue;
            }
            if (auto* subfile = dynamic_cast<xfSubfileModel*>(format)) {
                subfile->GetRows().RemoveGroupRows();
            }
            response.DecodeFormatElement(element, format);
            format->RechooseCellFields();
            // The set is what later tells a subfile refreshed by this answer from one that was
            // not. A format sent in two elements is in it once but counts twice in received.
            receivedFormats.insert(format);
            ++received;
            // Follows the decoding because an entry with "&" splits the value of a field that the
            // element may just have filled.
            format->ApplyKeyLegends();
        }
        // A master name that matches no format leaves the present master in place.
        if (xfFormatModel* master = FindFormat(m_header.masterFormatName)) {
            SetMasterFormat(master);
        }
        for (const auto& model : m_contained) {
            xfFormatModel* format = AsFormat(model.get());
            if (format == nullptr || !IsFormatActive(format->GetName())) {
                continue;
            }
            format->SetDisplayed(1);
            if (auto* subfile = dynamic_cast<xfSubfileModel*>(format)) {
                xfSubfilePosition& position = subfile->GetSubfilePosition();
                // With lastRecordSent 12 and lastRecord 30 there are records still to come, so the
                // end mark is cleared. When the two are equal the mark stays as it was.
                if (position.lastRecordSent < position.lastRecord) {
                    position.endOfSubfile = 0;
                }
                // A subfile is not shown without its control record: this overrides the flag set
                // just above, so it has to come after it. A subfile that no format names keeps the
                // flag.
                const xfFormatModel* control = FindFormatNaming(subfile->GetName());
                if (control != nullptr && !IsFormatActive(control->GetName())) {
                    subfile->SetDisplayed(0);
                }
                // An active subfile without an element in this answer would otherwise go on
                // showing rows of an earlier one. Inactive subfiles keep their rows.
                if (receivedFormats.count(subfile) == 0) {
                    subfile->DeleteAllRows();
                }
            }
        }
        FillJobMessages(response);
    }
    UpdateAllObservers(nullptr, xfModelEventMessage(0, 0, 0));
    return received;
}

// The "*FKEY:" entries (keyword 2172) of a format that came in an answer: a legend written in the entry
// becomes a hidden key-legend field of its own, numbered by the entry, and one named with "&" is a field
// of the format; either is split into key fields. A field made by an earlier answer is used again.
void xfFormatModel::ApplyKeyLegends() {
    std::vector<xfAttribute*> entries;
    CollectAttributes(kKeywordKeyLegend, entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::wstring value = entries[i]->SplitValue().value;
        // The prefix matches in upper or lower case, so "*fkey:F3=Exit" is taken too. The legend
        // is cut from the unconverted value and keeps its own case.
        if (value.size() < kKeyLegendPrefix.size() ||
            xfUserUpper(std::wstring_view(value).substr(0, kKeyLegendPrefix.size())) != kKeyLegendPrefix) {
            continue;
        }
        const std::wstring_view rest = std::wstring_view(value).substr(kKeyLegendPrefix.size());
        xfFieldModel* legend = nullptr;
        if (!rest.empty() && rest.front() == L'&') {
            legend = FindField(rest.substr(1), false);
        } else {
            // The number is the entry's place among all entries of the keyword, including skipped
            // ones: the second entry gives WNDTITLE_FKEY2 even if the first has another prefix.
            // This keeps the name the same from answer to answer as long as the entries keep their
            // order.
            const std::wstring name = std::wstring(kKeyLegendFieldPrefix) + std::to_wstring(i + 1);
            legend = FindField(name, false);
            if (legend == nullptr) {
                auto field = std::make_unique<xfFieldModel>(name, L'A');
                field->SetComponentKind(kKindKeyLegend);
                field->SetHiddenFlag(1);
                field->SetDisplayed(1);
                // The plain pointer is taken before the move, since field is empty once ownership
                // has been passed on.
                legend = field.get();
                AddFieldModel(std::move(field));
            }
            // Also done for a field that already existed, so that its legend follows the current
            // entry.
            legend->SetValue(std::wstring(rest), true);
            legend->SetChanged(true);
        }
        // Null here means that an "&" entry names an unknown field, and the entry is passed over.
        // The old key fields must go before the split, or each answer would add a further set
        // beside them.
        if (legend != nullptr) {
            RemoveKeyFields(*this, *legend);
            legend->SplitKeyLegend(*this);
        }
    }
}

// Bounds both the length of each text and the number of entries. A text over kMaxMessageLength
// keeps its first characters and ends in "...", which together make exactly that length. The list
// may come out one entry longer than kMaxShownMessages because of the closing notice: with a limit
// of 100, 103 messages would give 100 and a notice about 3.
std::vector<xfFormatMessage> xfBoundMessages(std::vector<xfFormatMessage> messages) {
    const auto cut = [](std::wstring& text) {
        if (text.size() > kMaxMessageLength) {
            text.resize(kMaxMessageLength - 3);
            text += L"...";
        }
    };
    for (std::size_t i = 0; i < messages.size() && i < kMaxShownMessages; ++i) {
        cut(messages[i].text);
    }
    if (messages.size() > kMaxShownMessages) {
        // Must be computed before the resize below, after which the difference would be 0.
        const std::size_t left = messages.size() - kMaxShownMessages;
        xfTraceFormat(L"xfFormatModel: %u messages of the answer left out of the %u shown", left,
                      kMaxShownMessages);
        // The surplus texts are cut and written out only while tracing is on; otherwise they are
        // dropped with just their number recorded.
        if (xfIsTraceOn()) {
            for (std::size_t i = kMaxShownMessages; i < messages.size(); ++i) {
                cut(messages[i].text);
                xfTraceFormat(L"xfFormatModel: left out: %d %d %s", messages[i].type, messages[i].severity,
                              messages[i].text);
            }
        }
        messages.resize(kMaxShownMessages);
        messages.push_back({kMessageTypeInformation, 0,
                            xfFormatTraceText(kMessagesLeftOut, {xfTraceArg(left)})});
    }
    return messages;
}

void xfFormatModel::FillJobMessages(xfFormatResponse& response) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    // Does nothing without an environment, so the job's list is filled either way.
    const auto tell = [environment](int code, int index, int type, int severity, const std::wstring& text) {
        if (environment != nullptr) {
            environment->UpdateAllObservers(nullptr, xfErrorMessage(code, index, type, severity, text));
        }
    };
    // Sent ahead of the job check, so observers hear of the answer even when there is no job to
    // hold messages.
    tell(kErrorMessageAnswered, 0, 0, 0, std::wstring());
    xfFormatJob* job = GetJob();
    if (job == nullptr) {
        return;
    }
    job->ClearMessages();
    const xfErrorMessageMarks& marks = job->GetErrorMessageMarks();
    // Order of precedence: a non-empty texts[0] stands in for the answer's messages; failing that,
    // a non-empty texts[1] does, but only while flags[1] is 0. In all other cases the answer's own
    // messages are listed. A keyword text is added as a single message and is not announced to the
    // observers.
    if (!marks.texts[0].empty()) {
        job->AddMessage(kMessageTypeKeyword, 0, marks.texts[0]);
    } else if (marks.flags[1] != 0 || marks.texts[1].empty()) {
        // Each message received is announced with its place in the job's list, its type and severity.
        for (xfFormatMessage& message : xfBoundMessages(response.TakeMessages())) {
            // The returned count less one is the zero-based index that is announced: a count of 1
            // gives index 0.
            const int count = job->AddMessage(message.type, message.severity, message.text);
            tell(kErrorMessageReceived, count - 1, message.type, message.severity, message.text);
        }
    } else {
        job->AddMessage(kMessageTypeKeyword, 0, marks.texts[1]);
    }
}

void xfFormatModel::SetData(const xfFormatResponse& response) {
    // An answer without a header leaves the whole previous state standing instead of overwriting
    // it with empty values.
    if (!response.HasFormatHeader()) {
        return;
    }
    xfFormatResponseHeader values;
    response.ReadFormatHeader(values);
    // values is local, so its larger members are moved out; they must not be read again after
    // their move.
    m_header = std::move(values.header);
    m_isWindow = values.isWindow ? 1 : 0;
    m_hasSubfile = values.hasSubfile ? 1 : 0;
    m_ccsid = values.ccsid;
    m_protectOthers = 0;
    // Always the 24 flags, whatever the answer's text holds.
    m_commandKeyIndicators = values.commandKeyIndicators.substr(0, kCommandKeyIndicators);
    // A short text is filled up with zeros at the end: "01" leaves indicator 2 on and the other 23
    // off.
    m_commandKeyIndicators.resize(kCommandKeyIndicators, L'0');
    m_activeFormats = std::move(values.formatNames);
    m_windowStack = std::move(values.stack);
    // Called last, when the members above hold the new answer's state.
    UpdateOverlay();
}

// Copies the members that SetData fills from a header, not the values of the fields. The marked
// indicators, the attention code and m_indicators stay as they are, and the overlay is not
// updated. A member added to SetData normally has to be added here as well.
void xfFormatModel::CopyFieldValues(const xfFormatModel& other) {
    m_header = other.m_header;
    m_isWindow = other.m_isWindow;
    m_hasSubfile = other.m_hasSubfile;
    m_ccsid = other.m_ccsid;
    m_protectOthers = other.m_protectOthers;
    m_commandKeyIndicators = other.m_commandKeyIndicators;
    m_activeFormats = other.m_activeFormats;
    m_windowStack = other.m_windowStack;
}

// ---------------------------------------------------------------------------
// What a request carries

bool xfFormatModel::IsIndicator24On(int n) const {
    // Indicators count from 1, so n = 3 reads position 2. The length is tested too, because the
    // text may not have been brought to its 24 flags yet; a missing flag counts as off.
    return n >= 1 && n <= kCommandKeyIndicators &&
           static_cast<std::size_t>(n) <= m_commandKeyIndicators.size() &&
           m_commandKeyIndicators[static_cast<std::size_t>(n - 1)] == L'1';
}

void xfFormatModel::SetIndicator24(int n, bool on) {
    if (n < 1 || n > kCommandKeyIndicators) {
        return;
    }
    // The flag is set in each parent and then here as well, so the copies agree. The comparison
    // with this stops a model that is its own parent from calling itself without end.
    if (xfFormatModel* master = GetParentModel(); master != nullptr && master != this) {
        master->SetIndicator24(n, on);
    }
    m_commandKeyIndicators.resize(kCommandKeyIndicators, L'0');
    m_commandKeyIndicators[static_cast<std::size_t>(n - 1)] = on ? L'1' : L'0';
}

void xfFormatModel::MarkIndicator(int n, bool /*on*/) {
    if (n < 1 || n > xfInd99Model::kCount) {
        return;
    }
    // Unlike SetIndicator24, this returns after handing the mark up, so marks gather in the
    // topmost model alone and a format below it keeps none.
    if (xfFormatModel* master = GetParentModel(); master != nullptr && master != this) {
        master->MarkIndicator(n, true);
        return;
    }
    // Resizing fills only the new places with zeros, so marks made earlier survive.
    m_markedIndicators.resize(xfInd99Model::kCount, L'0');
    m_markedIndicators[static_cast<std::size_t>(n - 1)] = L'1';
}

bool xfFormatModel::ApplyIndicatorAssignment(std::wstring_view text) {
    // The shortest form is a letter, the number and the value ("K03=1"); nothing shorter than the letter,
    // two characters and the value is read.
    if (text.size() < 4 || (text.front() != L'K' && text.front() != L'I')) {
        return false;
    }
    const wchar_t last = text.back();
    if (last != L'0' && last != L'1') {
        return false;
    }
    // For "K03=1" the two characters are "03", giving 3; for "I7=0" they are "7=", giving 7. Text
    // without digits gives 0, which the range checks below reject.
    const int n = ReadTwoDigits(text.substr(1, 2));
    if (text.front() == L'K') {
        if (n < 1 || n > kCommandKeyIndicators) {
            return false;
        }
        // A "K" assignment also reaches the parents through SetIndicator24, whereas an "I"
        // assignment changes this format's own indicators only.
        SetIndicator24(n, last == L'1');
        return true;
    }
    if (n < 1 || n > xfInd99Model::kCount) {
        return false;
    }
    m_indicators.SetIndicator(n, last == L'1');
    return true;
}

// True for an empty text or when at least one piece was applied. "K03=1;x;I07=0" turns command key
// 3 on, rejects "x" as too short, turns indicator 7 off and returns true.
bool xfFormatModel::ApplyIndicatorText(std::wstring_view text) {
    if (text.empty()) {
        return true;
    }
    bool set = false;
    while (!text.empty()) {
        const std::size_t semicolon = text.find(L';');
        const std::wstring_view piece = text.substr(0, semicolon);
        // The call stands to the left of the "or" so that it still runs after an earlier piece has
        // succeeded; swapped, the pieces after the first success would be skipped.
        set = ApplyIndicatorAssignment(piece) || set;
        text = semicolon == std::wstring_view::npos ? std::wstring_view() : text.substr(semicolon + 1);
    }
    return set;
}

void xfFormatModel::SetAidKey(int virtualKey, bool shift) {
    constexpr int kEnter = 13;
    constexpr int kEscape = 27;
    constexpr int kPageUp = 33;
    constexpr int kPageDown = 34;
    constexpr int kF1 = 112;
    constexpr int kF12 = 123;
    switch (virtualKey) {
    case kEnter:
        m_aid = 0xF1;
        return;
    case kEscape:
        m_aid = 0xF3;
        return;
    case kPageUp:
        m_aid = 0xF4;
        return;
    case kPageDown:
        m_aid = 0xF5;
        return;
    default:
        break;
    }
    // The twelve function keys map to two runs of codes: 49 to 60 plain and 177 to 188 with shift,
    // so key 112 gives 49 or 177. Shift makes no difference to the keys handled above. Any other
    // key sets the code to 0, so that the code of an earlier key does not linger.
    if (virtualKey >= kF1 && virtualKey <= kF12) {
        m_aid = shift ? virtualKey + 65 : virtualKey - 63;
    } else {
        m_aid = 0;
    }
}

void xfFormatModel::SetChangeIndicator(bool on) {
    // The indicator's number is the one or two digits that begin the keyword's value, so "45" sets
    // indicator 45. A format without the keyword is left alone.
    const xfAttribute* entry = FindAttribute(kKeywordChangeIndicator);
    if (entry == nullptr) {
        return;
    }
    const std::wstring value = entry->SplitValue().value;
    m_indicators.SetIndicator(ReadTwoDigits(xfTrimLeadingWhite(value)), on);
}

// ---------------------------------------------------------------------------
// Settings texts and field references

void xfFormatModel::ApplySettings(const std::wstring& settings) {
    // Settings given to a subfile control go to its related format, looked up in the parent or,
    // without one, in the control itself. If no suitable target is found the text is dropped; the
    // control takes no attributes from it. As the target is never another control, the text is
    // handed on once at most.
    if (GetRecordType() == kRecordTypeSubfileControl) {
        const xfFormatModel* base = GetParentModel() != nullptr ? GetParentModel() : this;
        xfFormatModel* target = base->FindContainedModel(m_relatedFormatName);
        // A control record never hands the text to itself or to another control record.
        if (target != nullptr && target != this && target->GetRecordType() != kRecordTypeSubfileControl) {
            target->ApplySettings(settings);
        }
        return;
    }
    for (auto& [id, value] : xfSplitSettingsText(settings)) {
        // Entries whose id is not positive are skipped. The values are moved, as the split list is
        // not used after the loop.
        if (id > 0) {
            AddAttribute(std::make_unique<xfAttribute>(id, std::move(value)));
        }
    }
}

bool xfFormatModel::ExpandFieldReferences(std::wstring& text, int& isSubfile, int& row) {
    // Replaces each "&format.field" in place by the field's shown text. The first reference that
    // cannot be resolved ends the work with false, and text then keeps the replacements already
    // made, so a caller that needs the original must hold a copy. row tells the row used by the
    // last subfile reference, or -1 if there was none.
    isSubfile = 0;
    row = -1;
    std::size_t position = 0;
    for (std::size_t amp = text.find(L'&', position); amp != std::wstring::npos;
         amp = text.find(L'&', position)) {
        const std::size_t dot = text.find(L'.', amp + 1);
        if (dot == std::wstring::npos) {
            return false;
        }
        // In "&CUST.NAME+1" the dot is at 5 and the end at 10, so format KVCUST and field NAME are
        // looked up and "+1" stays. A format name that already starts with KV gets no second
        // prefix.
        std::size_t end = text.find_first_of(L" '/)+-*", dot + 1);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        std::wstring formatName = xfUserUpper(std::wstring_view(text).substr(amp + 1, dot - amp - 1));
        std::wstring fieldName = text.substr(dot + 1, end - dot - 1);
        std::erase(fieldName, L'\'');
        fieldName = xfUserUpper(fieldName);
        if (!formatName.starts_with(L"KV")) {
            formatName.insert(0, L"KV");
        }
        xfFormatModel* format = FindFormat(formatName);
        if (format == nullptr) {
            return false;
        }
        xfFieldModel* field = nullptr;
        if (auto* subfile = dynamic_cast<xfSubfileModel*>(format)) {
            isSubfile = 1;
            // A subfile reference is read from the current row, so it fails without rows, without
            // a job or with an index outside the rows. isSubfile is already 1 by then, even though
            // false is returned.
            const int current = subfile->GetCurrentRowIndex();
            if (subfile->GetRowCount() == 0 || subfile->GetJob() == nullptr || current < 0 ||
                current >= subfile->GetRowCount()) {
                return false;
            }
            field = subfile->GetRowFieldByName(current, fieldName);
            row = current;
        } else {
            field = format->FindField(fieldName, false);
        }
        if (field == nullptr) {
            return false;
        }
        const std::wstring shown = field->GetShownText();
        text.replace(amp, end - amp, shown);
        // The search goes on behind the inserted text, so an ampersand within a field's value is
        // not taken for another reference.
        position = amp + shown.size();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Command parameters

bool xfFormatModel::MatchCommandParameters(xfFieldModel& field, const xfCommandRule& command,
                                           std::vector<int>& filled, std::vector<std::wstring>& values) {
    // A format without a parent supplies no values and leaves both vectors untouched.
    if (GetParentModel() == nullptr) {
        return false;
    }
    return field.CollectCommandValues(command, filled, values);
}

int xfFormatModel::CollectFieldValues(const xfCommandRule& command, std::vector<int>& filled,
                                      std::vector<std::wstring>& values) {
    const std::size_t count = command.parameters.size();
    // Both vectors run parallel to the command's parameters. They are only ever enlarged, so what
    // earlier fields or an enclosing format found is kept through the recursion.
    filled.resize(std::max(filled.size(), count), 0);
    values.resize(std::max(values.size(), count));
    // Stops as soon as each parameter has a value, so contained models that come earlier take
    // precedence. Subfiles and inactive formats are not entered.
    for (std::size_t i = 0; i < m_contained.GetSize() && !AllFilled(filled, count); ++i) {
        xfBaseModel* model = m_contained.GetAt(i);
        if (xfFieldModel* field = AsField(model)) {
            MatchCommandParameters(*field, command, filled, values);
        } else if (xfFormatModel* format = AsFormat(model);
                   format != nullptr && dynamic_cast<xfSubfileModel*>(format) == nullptr &&
                   IsFormatActive(format->GetName())) {
            format->CollectFieldValues(command, filled, values);
        }
    }
    // The result is always 0; callers read what was found from the two vectors.
    return 0;
}

// The same walk as CollectFieldValues, but the collector keeps the values. The result speaks for
// the collector as a whole, so it can be true thanks to formats visited before this one.
bool xfFormatModel::FillCommandParameters(xfCommandValueCollector& collector) {
    for (std::size_t i = 0; i < m_contained.GetSize() && !collector.AllFound(); ++i) {
        xfBaseModel* model = m_contained.GetAt(i);
        if (xfFieldModel* field = AsField(model)) {
            collector.Offer(*field);
        } else if (xfFormatModel* format = AsFormat(model);
                   format != nullptr && dynamic_cast<xfSubfileModel*>(format) == nullptr &&
                   IsFormatActive(format->GetName())) {
            if (format->FillCommandParameters(collector)) {
                break;
            }
        }
    }
    return collector.AllFound();
}

int xfFormatModel::CollectCommandValues(xfCommandValueCollector& collector) {
    const xfFormatJob* job = GetJob();
    const xfFormatModel* first = job != nullptr ? job->GetWindowFormat() : nullptr;
    // The job's window format is searched first, and the named master format takes its place when
    // there is none. With neither, nothing is offered.
    if (first == nullptr && job != nullptr) {
        first = job->GetNamedMasterFormat();
    }
    if (first == nullptr) {
        return 0;
    }
    const xfFormatModel* outermost = GetOutermost();
    std::vector<std::wstring> names = outermost->m_activeFormats;
    // Moves the first format to the front of a copy of the active names: W with the names A, B, W
    // gives W, A, B. Erasing it beforehand keeps it from being visited twice, and it is searched
    // even if it was not among the active names.
    std::erase(names, first->GetName());
    names.insert(names.begin(), first->GetName());
    int result = 0;
    for (const std::wstring& name : names) {
        xfFormatModel* format = outermost->FindContainedModel(name);
        if (format == nullptr) {
            continue;
        }
        // A subfile record offers the row that holds the cursor.
        if (dynamic_cast<xfSubfileModel*>(format) != nullptr) {
            result = format->CollectCommandValues(collector);
        } else {
            result = format->FillCommandParameters(collector) ? 1 : 0;
        }
        // The first non-zero result ends the search. Until then the same collector is passed from
        // format to format, so one command can draw its values from several of them.
        if (result != 0) {
            break;
        }
    }
    return result;
}
