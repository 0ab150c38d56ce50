/*
 * Drives one host job: it starts the job, sends its program, file and SQL requests over a session
 * it owns, and keeps the cursor, current formats and drill-down entries of its screens.
 * RunCommandString links the master format to the session, sorts a command by its markers and
 * hands it to StartJob or StartProgramRequest; both build m_body and end in RunAnswerLoop, which
 * posts it and polls while the host asks for a retry. Answers share one m_response, so values
 * taken from it last until the next answer is loaded. The job name follows the answers, while
 * screen requests take their keys from the outermost format's header.
 */
#include "xfJobModel.h"

#include "xfClock.h"
#include "xfCommandBarState.h"
#include "xfHostEnvironmentLink.h"
#include "xfKvCmdCatalogue.h"
#include "xfMenuItems.h"
#include "xfMessageBox.h"
#include "xfNumberText.h"
#include "xfRequestStop.h"
#include "xfSqlRequest.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace {

constexpr std::wstring_view kProgramMarker = L"###";
constexpr std::wstring_view kMenuMarker = L"@@@";
constexpr std::wstring_view kQueryMarker = L"RFQXXX(";
constexpr std::wstring_view kPrinterCommand = L"CALL KVPRTR PARM(";
constexpr int kRecordTypeSpecial = 132;

// Any value but 0 means that one host job is shared. The destructor then leaves that job open, and
// RunCommandString refuses most further starts while it runs.
bool IsSharedJobMode() {
    return xfGetEnvironment()->GetSessionConfig().KVMSM != 0;
}

// The text between the two tags; empty when either is missing.
std::wstring Between(std::wstring_view text, std::wstring_view open, std::wstring_view close) {
    const std::size_t start = text.find(open);
    if (start == std::wstring_view::npos) {
        return {};
    }
    const std::size_t from = start + open.size();
    // The closing tag is looked for behind the opening one, so an earlier stray closing tag is not
    // matched. An empty result may also mean that the tags stand there with nothing between them.
    const std::size_t end = text.find(close, from);
    return end == std::wstring_view::npos ? std::wstring() : std::wstring(text.substr(from, end - from));
}

// Cuts the block from the opening through the closing tag out of the text; its contents.
std::wstring CutBlock(std::wstring& text, std::wstring_view open, std::wstring_view close) {
    // The text stays untouched when either tag is missing. Cutting a block that holds x from
    // between a and b returns x and leaves ab.
    const std::size_t start = text.find(open);
    if (start == std::wstring::npos) {
        return {};
    }
    const std::size_t end = text.find(close, start + open.size());
    if (end == std::wstring::npos) {
        return {};
    }
    // The contents are copied before the erase, which removes them and shifts everything behind
    // them.
    std::wstring contents = text.substr(start + open.size(), end - start - open.size());
    text.erase(start, end + close.size() - start);
    return contents;
}

// Gathers the values of a drill-down command's parameters from the fields a format offers.
class DrillDownCollector final : public xfCommandValueCollector {
public:
    // Keeps references to the rule and the value list, so both must outlive the collector. Earlier
    // contents of the list are lost: it is refilled with one empty text for each parameter.
    DrillDownCollector(const xfCommandRule& rule, std::vector<std::wstring>& values,
                       const xfJobModel::TypedText* typed = nullptr)
        : m_rule(rule), m_taken(rule.parameters.size(), 0), m_values(values), m_typed(typed) {
        m_values.assign(rule.parameters.size(), std::wstring());
    }
    // A text from the typed callback takes precedence over the field's own value. Without a
    // callback, with an empty one, or when it returns nothing for this field, the field supplies
    // the value itself.
    bool Offer(xfFieldModel& field) override {
        if (m_typed != nullptr && *m_typed) {
            if (const std::optional<std::wstring> shown = (*m_typed)(field)) {
                return field.CollectCommandValues(m_rule, m_taken, m_values, *shown);
            }
        }
        return field.CollectCommandValues(m_rule, m_taken, m_values);
    }
    // A rule without parameters is complete from the start, as all_of is true for an empty list.
    [[nodiscard]] bool AllFound() const override {
        return std::all_of(m_taken.begin(), m_taken.end(), [](int taken) { return taken != 0; });
    }

private:
    const xfCommandRule& m_rule;
    // One entry for each parameter of the rule, at the same index as its value; 0 means that no
    // value has been found yet.
    std::vector<int> m_taken;
    std::vector<std::wstring>& m_values;
    const xfJobModel::TypedText* m_typed;
};

// Gives null for a model of another kind and for a null pointer, so callers need one test for
// both.
xfFormatModel* AsFormat(xfBaseModel* model) {
    return dynamic_cast<xfFormatModel*>(model);
}

// A column or row of the screen: the second placement when it is set, else the first.
int Placement(int second, int first) {
    // Placements 5 and 12 give 5; placements 0 and 12 give 12.
    return second > 0 ? second : first;
}

} // namespace

// The expected shape is program, ###, job name, @, job key, @, program key, @, batch, @, company
// id. CALL X###JOB1 followed by its two keys, NO and 001 gives program CALL X, job name JOB1 and
// batch NO. Text that misses a part of this shape gives no value at all.
std::optional<xfProgramCommand> xfParseProgramCommand(std::wstring_view command) {
    // Taken apart from the end: the program text before the keys may hold any character, "###" and '@'
    // among them, while the keys after it have fixed shapes.
    xfProgramCommand parts;
    std::wstring_view rest = command;
    // The company id after the last '@' is not sent.
    std::size_t at = rest.rfind(L'@');
    if (at == std::wstring_view::npos) {
        return std::nullopt;
    }
    rest = rest.substr(0, at);
    at = rest.rfind(L'@');
    if (at == std::wstring_view::npos) {
        return std::nullopt;
    }
    parts.batch = rest.substr(at + 1);
    rest = rest.substr(0, at);
    // job name "@" K18 "@" KPGM18: both keys are always 18 characters.
    constexpr std::size_t kKey = xfJobModel::kKeyLength;
    // Two keys of 18 and their two @ signs need at least 38 characters. The size test must come
    // first: on a shorter text the unsigned index arithmetic behind it would wrap around. The keys
    // are cut by length, so an @ inside one does no harm.
    if (rest.size() < 2 * kKey + 2 || rest[rest.size() - kKey - 1] != L'@' ||
        rest[rest.size() - 2 * kKey - 2] != L'@') {
        return std::nullopt;
    }
    parts.programKey = rest.substr(rest.size() - kKey);
    rest = rest.substr(0, rest.size() - kKey - 1);
    parts.jobKey = rest.substr(rest.size() - kKey);
    rest = rest.substr(0, rest.size() - kKey - 1);
    // The last marker counts, so a ### inside the program text stays part of the program.
    const std::size_t marker = rest.rfind(kProgramMarker);
    if (marker == std::wstring_view::npos) {
        return std::nullopt;
    }
    parts.jobName = rest.substr(marker + kProgramMarker.size());
    parts.program = rest.substr(0, marker);
    return parts;
}

// The result refers into the outermost format, so it is valid only as long as that format lives. A
// format without a parent gives its own header.
const xfFormatHeader& xfScreenHeader(const xfFormatModel& format) {
    const xfFormatModel* outermost = &format;
    // Bounded by the formats there are: a master link back into the chain ends it.
    for (int depth = 0; depth < 64; ++depth) {
        const xfFormatModel* parent = outermost->GetParentModel();
        if (parent == nullptr || parent == outermost) {
            break;
        }
        outermost = parent;
    }
    return outermost->GetHeader();
}

void xfResetCommandListFlags() {
    xfKvCmdMap& commands = xfGetHostLink().GetCommands();
    // The commands are shared with the other users of the catalogue, and BuildDrillDowns reads
    // these flags under the same lock. After the reset, a job built later takes no command over
    // until its flag is set again.
    const std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
    const xfKvCmdList& list = commands.GetCategoryList(xfKvCmdMap::kCategory8And9);
    for (std::size_t i = 0; i < list.GetSize(); ++i) {
        list.GetAt(i)->m_value2 = 0;
    }
}

// ---------------------------------------------------------------------------
// Construction and destruction

xfJobModel::xfJobModel()
    : xfBaseModel(xfModelKind::Job), m_master(std::make_unique<xfFormatModel>()),
      m_movable(std::make_unique<xfMovableComponentsList>()) {
    // The drill-down entries are built once, from the commands flagged at this moment; a command
    // flagged later does not reach this job.
    m_master->SetJobLink(this);
    BuildDrillDowns();
}

xfJobModel::~xfJobModel() {
    xfForgetCommandsOwner(this);
    // Workers may still look at the models: they end before anything goes.
    m_threads.TerminateAll();
    m_messages.RemoveAndDeleteAll();
    // In single-job mode the one host job outlives the document: the environment ends it at exit.
    if (!IsSharedJobMode()) {
        // Closing comes while the session link still exists, since the master may hold a pointer
        // to it; DeleteSession runs further down.
        m_master->Close(true);
    }
    DeleteMovableComponents();
    m_movable.reset();
    // These pointers own nothing and may point at the master or into it, so they are cleared
    // before it goes.
    m_namedMaster = nullptr;
    m_currentFormat = nullptr;
    m_windowFormat = nullptr;
    m_currentField = nullptr;
    m_master.reset();
    ClearRequests();
    DeleteSession();
    m_drillDowns.RemoveAndDeleteAll();
    // Only the job that set the shared flag takes it back, so closing another job does not make
    // the environment forget a running one.
    if (m_startedSharedJob != 0) {
        xfGetEnvironment()->SetSharedJobStarted(0);
    }
}

void xfJobModel::AddMovableComponent(std::unique_ptr<xfMovableComponent> component) {
    if (component) {
        m_movable->Add(std::move(component));
    }
}

void xfJobModel::DeleteMovableComponents() {
    if (m_movable) {
        m_movable->RemoveAndDeleteAll();
    }
}

int xfJobModel::AddThread(std::unique_ptr<xfWorkerThread> thread) {
    return m_threads.Add(std::move(thread));
}

void xfJobModel::TerminateThreads() {
    m_threads.TerminateAll();
}

void xfJobModel::CreateSession(std::wstring_view agentName) {
    // A second call keeps the existing session, and with it the agent name it was created with.
    if (m_session) {
        return;
    }
    m_session = std::make_unique<xfKestrav400Session>(agentName, 0);
    // The link refers to the session object, so it is made after the session and, in
    // DeleteSession, destroyed before it.
    m_sessionLink = std::make_unique<xfSessionLink>(*m_session);
}

// Address and credentials are taken from the environment on every call, so a repeated call picks
// up changes. True means that a session is there, not that the connection succeeded; a failed
// connection shows in the next request.
bool xfJobModel::LinkMasterToSession() {
    CreateSession(xfKestrav400Session::kAgentName);
    if (!m_session) {
        return false;
    }
    m_master->SetSession(m_sessionLink.get());
    za400EnvironmentControl* environment = xfGetEnvironment();
    m_session->SetURL(environment->GetCgiUrl());
    m_session->SetUserName(environment->GetUser());
    m_session->SetPassword(environment->GetPassword());
    m_session->Connect(false);
    return true;
}

void xfJobModel::DeleteSession() {
    // The master must not keep a pointer to the link that is about to go. A different session set
    // on it is left alone.
    if (m_master && m_master->GetSession() == m_sessionLink.get()) {
        m_master->SetSession(nullptr);
    }
    m_sessionLink.reset();
    m_session.reset();
}

// ---------------------------------------------------------------------------
// Cursor, formats and texts

void xfJobModel::SetCurrentField(xfFieldModel* field) {
    // Setting the same field again recalculates nothing, so the stored positions are those from
    // when the field became current.
    if (field == m_currentField) {
        return;
    }
    m_currentField = field;
    // Everything goes back to 0 first, so no field, or a field outside any format, leaves no
    // position of its predecessor behind.
    m_cursorColumn = m_cursorRow = m_windowColumn = m_windowRow = m_cursorRecord = m_recordDistance = 0;
    const xfFormatModel* owner = field != nullptr ? AsFormat(field->GetOwner()) : nullptr;
    if (owner == nullptr) {
        return;
    }
    const int x = Placement(field->GetDPosX(), field->GetPosX());
    const int y = Placement(field->GetDPosY(), field->GetPosY());
    const int formatX = Placement(owner->GetDPosX(), owner->GetPosX());
    const int formatY = Placement(owner->GetDPosY(), owner->GetPosY());
    // Field and format positions both count from 1, so one is taken off the sum: column 10 in a
    // format at column 5 is column 14 of the screen.
    m_cursorColumn = x + formatX - 1;
    m_cursorRow = y + formatY - 1;
    const xfFormatModel* window = owner->GetOwnerModel();
    // In a window the position found so far is relative to the window. It is kept as such, and the
    // cursor is then moved to the screen: relative column 14 in a window at column 20 gives 20 +
    // 14 + 1 = 35.
    if (window != nullptr && window->GetRecordType() == kRecordTypeWindow) {
        m_windowColumn = m_cursorColumn;
        m_windowRow = m_cursorRow;
        // The window's frame takes one column on its left, none above.
        m_cursorColumn = window->GetPosX() + m_windowColumn + 1;
        m_cursorRow = window->GetPosY() + m_windowRow;
    }
}

void xfJobModel::SetWindowFormat(xfFormatModel* format) {
    if (format == m_windowFormat) {
        return;
    }
    m_windowFormat = format;
    // Leaving the window also drops the current field, and its positions with it. Changing from
    // one window to another keeps the field.
    if (format == nullptr) {
        SetCurrentField(nullptr);
    }
}

std::wstring xfJobModel::BuildFunctionKeyText() {
    return ComposeFunctionKeyText();
}

// Reads the active formats of the current format's parent, or of the current format itself when it
// has none, in their listed order. Each text gets a space on both sides, so two neighbours stand
// two spaces apart.
std::wstring xfJobModel::ComposeFunctionKeyText() const {
    std::wstring text;
    if (m_currentFormat == nullptr) {
        return text;
    }
    xfFormatModel* owner = m_currentFormat->GetParentModel();
    if (owner == nullptr) {
        owner = m_currentFormat;
    }
    for (const std::wstring& name : owner->GetActiveFormats()) {
        xfFormatModel* format = owner->FindFormat(name);
        if (format == nullptr) {
            continue;
        }
        // The flag changes although the method is const. It is only set here, not cleared, so it
        // records that such a format has been met at least once.
        if (format->GetRecordType() == kRecordTypeSpecial) {
            m_specialFormatSeen = 1;
        }
        for (const std::wstring& fieldName : format->GetServiceFieldNames()) {
            xfFieldModel* field = format->FindField(fieldName, true);
            if (field == nullptr) {
                continue;
            }
            if (const std::wstring& shown = field->GetShownText(); !shown.empty()) {
                text += L' ' + shown + L' ';
            }
        }
    }
    return text;
}

bool xfJobModel::LookupImageText(std::wstring_view name, std::wstring& text) const {
    return m_imageTexts.Lookup(name, text);
}

std::wstring xfJobModel::GetDisplayFileName() const {
    return m_master->GetHeader().displayFileName;
}

std::wstring xfJobModel::GetDisplayFileLibrary() const {
    return m_master->GetHeader().displayFileLibrary;
}

std::wstring xfJobModel::GetFunctionKeyText() const {
    return ComposeFunctionKeyText();
}

// May give null when there is neither a window nor a current format. Unlike
// FindSubfileMessageTarget it does not check that the result is a subfile.
xfBaseModel* xfJobModel::GetSubfileMessageTarget() {
    if (m_windowFormat != nullptr) {
        return m_windowFormat;
    }
    return m_currentFormat;
}

namespace {

bool IsSubfileFormat(const xfFormatModel* format) {
    return format != nullptr && format->GetRecordType() == kRecordTypeSubfile;
}

// The first subfile among the formats the screen shows: a subfile format active in the screen, else one
// inside an active format of it.
xfFormatModel* FindShownSubfile(const xfFormatModel& screen) {
    for (const auto& model : screen.GetContainedModels()) {
        auto* format = dynamic_cast<xfFormatModel*>(model.get());
        if (format == nullptr || !screen.IsFormatActive(format->GetName())) {
            continue;
        }
        if (IsSubfileFormat(format)) {
            return format;
        }
        // Looks one level down and no deeper. The containing format must be active, while the
        // inner one is taken without such a test of its own.
        for (const auto& inner : format->GetContainedModels()) {
            if (auto* nested = dynamic_cast<xfFormatModel*>(inner.get()); IsSubfileFormat(nested)) {
                return nested;
            }
        }
    }
    return nullptr;
}

} // namespace

// The three outputs are written only when the result is true. A header without both keys belongs
// to no job that can be addressed, so it gives false.
bool xfJobModel::GetJobKeys(std::wstring& name, std::wstring& jobKey, std::wstring& programKey) const {
    if (m_master == nullptr) {
        return false;
    }
    // The current format leads to the header of the screen in use; the master serves before any
    // format is current.
    const xfFormatHeader& header = xfScreenHeader(m_currentFormat != nullptr ? *m_currentFormat : *m_master);
    if (header.jobKey.empty() || header.programKey.empty()) {
        return false;
    }
    name = m_jobName;
    jobKey = header.jobKey;
    programKey = header.programKey;
    return true;
}

// Searches from the nearest to the widest: the window or current format itself, the formats shown
// in the master, then those in the master's parent. Null means that no subfile is on show.
xfBaseModel* xfJobModel::FindSubfileMessageTarget() {
    xfFormatModel* first = m_windowFormat != nullptr ? m_windowFormat : m_currentFormat;
    if (IsSubfileFormat(first)) {
        return first;
    }
    if (m_master == nullptr) {
        return nullptr;
    }
    if (xfFormatModel* found = FindShownSubfile(*m_master)) {
        return found;
    }
    // A master format that is one record of a screen: the screen holds the subfiles.
    const xfFormatModel* screen = m_master->GetParentModel();
    // A master that names itself as parent has been searched already.
    return screen != nullptr && screen != m_master.get() ? FindShownSubfile(*screen) : nullptr;
}

// ---------------------------------------------------------------------------
// Drill-down entries

void xfJobModel::BuildDrillDowns() {
    xfKvCmdMap& commands = xfGetHostLink().GetCommands();
    // Held for the whole loop, because the entries are plain pointers into a catalogue that
    // another thread may reload.
    const std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
    const xfKvCmdList& list = commands.GetCategoryList(xfKvCmdMap::kCategory8And9);
    for (std::size_t i = 0; i < list.GetSize(); ++i) {
        xfKvCmd* command = list.GetAt(i);
        if (command == nullptr || command->m_value2 == 0) {
            continue;
        }
        auto model = std::make_unique<xfDrillDownModel>();
        xfCommandValues& values = model->m_command;
        model->m_entry = command;
        // Ten texts are the least an entry holds; RefreshDrillDowns keeps to the same minimum.
        values.m_texts.assign(10, std::wstring());
        values.m_heads = {command->m_text, command->m_command, command->m_preCommand, command->m_postCommand};
        values.m_names = {command->m_commandKey, command->m_icon};
        values.m_flags = {command->EXSYS, command->EXMOD, command->m_menuId, command->m_parameterCount};
        // The count comes from catalogue data and indexes fixed slots, so a negative or too large
        // number is brought into range first.
        const int count = std::clamp(command->m_parameterCount, 0, xfKvCmd::kSlots);
        for (int slot = 0; slot < count; ++slot) {
            const xfKvCmdParameter& parameter = command->m_parameters[static_cast<std::size_t>(slot)];
            // LO decides when it is above 0, otherwise LT does: LO 0 with LT 5 gives 5.
            const int width = xfReadInt(parameter.LO);
            values.m_parameterTexts[static_cast<std::size_t>(slot)] = parameter.T;
            values.m_parameterValues[static_cast<std::size_t>(slot)] =
                width > 0 ? width : xfReadInt(parameter.LT);
        }
        std::wstring caption = command->m_text;
        // Text behind the first semicolon of the icon entry replaces the caption: exit.png;Leave
        // shows Leave. Without a semicolon the caption comes from the command text.
        if (const std::size_t semicolon = command->m_icon.find(L';'); semicolon != std::wstring::npos) {
            caption = command->m_icon.substr(semicolon + 1);
        } else {
            caption = xfCaptionLeaf(command->m_text);
        }
        model->m_button.m_caption = caption;
        model->m_button.m_commandId = command->m_menuId;
        model->m_text = std::move(caption);
        model->m_query = command->m_command;
        model->m_optionText = command->m_drillField;
        model->m_function = command->m_drillFunction;
        // Models and rules are added in step and matched by index in RefreshDrillDowns and
        // CollectDrillDownValues, so neither list may gain, lose or reorder an entry alone.
        m_drillDowns.Add(std::move(model));
        // The rules are kept with the job: a reloaded catalogue may delete the command itself.
        m_drillDownRules.push_back(xfKvCmdCatalogue::MakeRule(*command));
    }
}

void xfJobModel::RefreshDrillDowns() {
    for (std::size_t i = 0; i < m_drillDowns.GetSize(); ++i) {
        xfDrillDownModel& model = *m_drillDowns.GetAt(i);
        // An entry whose own flag is 0 keeps the values, owner and format it had.
        if (model.m_value2 == 0) {
            continue;
        }
        model.m_button.m_owner = nullptr;
        std::vector<std::wstring> values;
        DrillDownCollector collector(m_drillDownRules[i], values);
        m_master->CollectCommandValues(collector);
        // Pads with empty texts up to ten and cuts nothing: 3 values become 10, while 12 stay 12.
        values.resize(std::max<std::size_t>(values.size(), 10));
        model.m_command.m_texts = std::move(values);
        model.m_button.m_owner = m_master.get();
        model.m_format = m_master.get();
    }
}

// Collects fresh values without changing the entry, and prefers what the typed callback returns.
// The model is found by its address, so a copy of an entry is not recognised. An unknown model
// gives an empty list, a known one at least ten texts.
std::vector<std::wstring> xfJobModel::CollectDrillDownValues(const xfDrillDownModel& model,
                                                             const TypedText& typed) const {
    std::vector<std::wstring> values;
    if (m_master == nullptr) {
        return values;
    }
    for (std::size_t i = 0; i < m_drillDowns.GetSize() && i < m_drillDownRules.size(); ++i) {
        if (m_drillDowns.GetAt(i) != &model) {
            continue;
        }
        DrillDownCollector collector(m_drillDownRules[i], values, &typed);
        m_master->CollectCommandValues(collector);
        values.resize(std::max<std::size_t>(values.size(), 10));
        break;
    }
    return values;
}

// ---------------------------------------------------------------------------
// Host requests

const std::wstring& xfJobModel::Answered(std::string_view name) const {
    // Hands on a reference from the response; copy the text when it has to outlast the next
    // answer.
    return m_response.GetAnswerValue(name);
}

int xfJobModel::ReadAnswer(long size) {
    // Nothing received and an HTTP error both give 0, before the response is touched, so the job
    // name and the values of the previous answer remain. A loaded answer replaces the job name
    // even when it names none, unlike in LoadJobAnswer.
    if (size <= 0 || m_session->GetStatus() >= 400) {
        return 0;
    }
    const int action = m_response.LoadBuffer(m_session->GetAnswer());
    // Every answer names the job before its action counts.
    m_jobName = m_response.GetAnswerJobName();
    return action;
}

int xfJobModel::LoadJobAnswer() {
    // Tests neither size nor status, so the caller has to know that an answer arrived.
    const int action = m_response.LoadBuffer(m_session->GetAnswer());
    // The job's answer names the job again; a service answer that names none leaves the name it had, so
    // the next screen still goes to this job.
    if (const std::wstring& name = m_response.GetAnswerJobName(); !name.empty()) {
        m_jobName = name;
    }
    return action;
}

// Polls once for the next answer, and asks the user first when the counter has reached the limit.
// With a limit of 3, three polls run unasked, then the question comes; after Retry the counter
// passes 3 and returns to 0, which allows three more. With a limit of 0 the question comes before
// each poll.
bool xfJobModel::Retry(int& counter, int limit) {
    if (counter >= limit) {
        xfMessageBoxRequest box;
        const std::wstring& message = Answered("MESSAGE");
        // Text sent by the host is shown under message id 0; the built-in id goes with the
        // built-in text.
        box.messageId = message.empty() ? kMsgProgramStillRunning : 0;
        box.text = message.empty() ? kTextProgramStillRunning : message;
        box.buttons = xfMsgButtons::RetryCancel;
        box.icon = xfMsgIcon::Error;
        // A box nobody answers stops the wait rather than polling for ever.
        if (xfAskHostQuestion(box) != IDRETRY) {
            return false;
        }
    }
    // The keys come from the answer that asked for the retry, so no other answer may be loaded
    // between the two.
    const long size = m_session->Retry(Answered("K18"), Answered("KPGM18"), m_jobName);
    if (size <= 0 || m_session->GetStatus() >= 400) {
        return false;
    }
    if (++counter > limit) {
        counter = 0;
    }
    return true;
}

void xfJobModel::MarkJobStarted() {
    // The job identity goes with the flag, so a job that goes before its first screen still quits. The
    // display file is left unnamed: the controller compares the answer's with it to know that the
    // description must be loaded, and nothing has been loaded yet.
    xfFormatHeader& header = m_master->GetHeader();
    header.jobKey = Answered("K18");
    header.programKey = Answered("KPGM18");
    m_master->SetStarted(1);
}

void xfJobModel::RecordSharedJob() {
    za400EnvironmentControl* environment = xfGetEnvironment();
    // The first recorded start stays: once a shared program key is known, later starts do not
    // overwrite it. An answer without a program key leaves the record open for the next start.
    if (!IsSharedJobMode() || !environment->GetSharedProgramKey().empty()) {
        return;
    }
    const std::wstring& programKey = Answered("KPGM18");
    environment->SetSharedJobName(Answered("JOBNAME"));
    // The first six characters serve as the shared key, and a shorter key is taken as it is; the
    // whole key is stored separately below.
    environment->SetSharedProgramKey(programKey.substr(0, 6));
    environment->SetSharedJobKey(Answered("K18"));
    environment->SetSharedJobProgramKeyWhole(programKey);
}

// Gives 1 when a screen can follow or a batch command was accepted, otherwise 0. The caller must
// have built m_body and checked the session.
int xfJobModel::RunAnswerLoop(Operation operation, bool batch) {
    long size = m_session->Post(m_body);
    // The body has been sent and is not needed for retries, which carry only the keys and the job
    // name.
    m_body.clear();
    // A negative setting counts as 0, which makes Retry ask before every poll.
    const int limit = std::max(xfGetEnvironment()->GetSessionConfig().KVRTRY, 0);
    int counter = 0;
    for (;;) {
        const int action = ReadAnswer(size);
        if (action == kActionProceed) {
            // Both names are needed to find the screen's description, so the job counts as started
            // only when the answer gives the two of them.
            if (!Answered("DSPFNAME").empty() && !Answered("KVDSPFLIB").empty()) {
                if (operation == Operation::StartJob) {
                    RecordSharedJob();
                }
                MarkJobStarted();
                return 1;
            }
            if (operation == Operation::ProgramRequest && batch) {
                xfMessageBoxRequest box;
                box.messageId = kMsgBatchCommandStarted;
                box.text = kTextBatchCommandStarted;
                xfMessageBox(box);
                return 1;
            }
            // Nothing to show and nothing submitted: the start did not succeed.
            xfTraceFormat(L"xfJobModel: PROCEED without a display file (%s)", m_jobName);
            return 0;
        }
        // Retry runs only when the host asked for it; any other action ends the loop without a
        // question to the user.
        if (action != kActionRetry || !Retry(counter, limit)) {
            return 0;
        }
        // Retry has already fetched the next answer into the session, so the loop goes round with
        // its size and posts nothing again.
        size = m_session->GetAnswerSize();
    }
}

int xfJobModel::StartJob(std::wstring_view command, std::optional<std::wstring_view> menuKey) {
    if (!m_session) {
        return 0;
    }
    za400EnvironmentControl* environment = xfGetEnvironment();
    m_companyId = environment->GetCompanyId();
    if (xfGetHostLink().GetServerEnvs().GetList().IsEmpty()) {
        // Without a list of server environments a numeric company id is padded to three digits: 7
        // becomes 007. An id that reads as 0 stays as written.
        if (const int id = xfReadInt(m_companyId); id != 0) {
            // Sixteen characters hold any 32-bit number with its sign and the terminator.
            wchar_t text[16];
            std::swprintf(text, std::size(text), L"%03d", id);
            m_companyId = text;
        }
    }
    if (m_request.BuildStartRequest(command, menuKey, environment->GetJobName(), m_companyId, L"START",
                                    m_body) <= 0) {
        return 0;
    }
    return RunAnswerLoop(Operation::StartJob, false);
}

int xfJobModel::StartProgramRequest(std::wstring_view program, std::wstring_view serverJob,
                                    std::wstring_view serverJobKey, std::wstring_view serverProgramKey,
                                    std::wstring_view batch, std::wstring_view action) {
    if (!m_session) {
        return 0;
    }
    const std::wstring jobName = xfGetEnvironment()->GetJobName();
    long built = 0;
    // A program text takes one of three forms: a single tagged command, numbered commands, or
    // plain text sent as a job request. The first two go out as STARTSEC whatever action was
    // passed. A KVRFQXXX text skips both tests, so tags inside a query are sent as part of it.
    if (action != L"KVRFQXXX" && program.find(L"<CMD>") != std::wstring_view::npos) {
        built = m_request.BuildCommandRequest(L"STARTSEC", Between(program, L"<CMD>", L"</CMD>"),
                                              Between(program, L"<PRE>", L"</PRE>"),
                                              Between(program, L"<POST>", L"</POST>"), jobName, serverJob,
                                              serverJobKey, serverProgramKey, batch, m_body);
    } else if (action != L"KVRFQXXX" && program.find(L"<CMD1>") != std::wstring_view::npos) {
        std::wstring commands(program);
        // The blocks before and after are cut out first, because the cuts shift the position at
        // which the numbered commands begin.
        const std::wstring prologue = CutBlock(commands, L"<PRE>", L"</PRE>");
        const std::wstring epilogue = CutBlock(commands, L"<POST>", L"</POST>");
        // The numbered commands begin the text the request builder splits.
        const std::size_t first = commands.find(L"<CMD1>");
        built = m_request.BuildCommandRequest(L"STARTSEC", std::wstring_view(commands).substr(first),
                                              prologue, epilogue, jobName, serverJob, serverJobKey,
                                              serverProgramKey, batch, m_body);
    } else {
        built = m_request.BuildJobRequest(program, jobName, serverJob, serverJobKey, serverProgramKey, batch,
                                          action, m_body);
    }
    if (built <= 0) {
        return 0;
    }
    // Only the exact text YES lets an answer without a display file count as success.
    return RunAnswerLoop(Operation::ProgramRequest, batch == L"YES");
}

int xfJobModel::RunProgramCommand(std::wstring_view command, std::wstring_view action) {
    const std::optional<xfProgramCommand> parts = xfParseProgramCommand(command);
    if (!parts) {
        xfTrace(L"xfJobModel: a program command without its job keys is not sent");
        return 0;
    }
    return StartProgramRequest(parts->program, parts->jobName, parts->jobKey, parts->programKey, parts->batch,
                               action);
}

int xfJobModel::StartJobMarkingSharedJob(std::wstring_view command,
                                         std::optional<std::wstring_view> menuKey) {
    const int result = StartJob(command, menuKey);
    // The environment's flag blocks further starts, while the job's own flag tells the destructor
    // that this job must clear it. A failed start sets neither.
    if (result != 0 && IsSharedJobMode()) {
        xfGetEnvironment()->SetSharedJobStarted(1);
        m_startedSharedJob = 1;
    }
    return result;
}

int xfJobModel::RunCommandString(std::wstring_view command) {
    if (!LinkMasterToSession()) {
        return 0;
    }
    za400EnvironmentControl* environment = xfGetEnvironment();

    // With a shared job a normal start is allowed only while none is running; otherwise each
    // command may have a job of its own.
    const bool mayStart = !IsSharedJobMode() || environment->IsSharedJobStarted() == 0;
    // The query marker is tested first, since the text of a query may itself contain the other
    // markers.
    if (command.find(kQueryMarker) != std::wstring_view::npos) {
        return RunProgramCommand(command, L"KVRFQXXX");
    }
    // CALL X@@@M01 starts CALL X with menu key M01. A marker at the very beginning leaves no
    // command in front of it and does not count.
    if (const std::size_t at = command.find(kMenuMarker); at != std::wstring_view::npos && at > 0) {
        return mayStart
                   ? StartJobMarkingSharedJob(command.substr(0, at), command.substr(at + kMenuMarker.size()))
                   : 0;
    }
    // Searching from the second character leaves out a ### with no program before it. Such a
    // command names a job that already exists, so mayStart is not asked.
    if (command.find(kProgramMarker, 1) != std::wstring_view::npos) {
        return RunProgramCommand(command, L"STARTSEC");
    }
    // The printer command may start even while the shared job is running; everything else without
    // a marker needs mayStart.
    if (command.starts_with(kPrinterCommand) || mayStart) {
        return StartJobMarkingSharedJob(command, std::nullopt);
    }
    return 0;
}

int xfJobModel::SubmitStartCommand(std::wstring_view program, int direct) {
    // An open window goes before the format behind it. With neither there is no job to send the
    // command to.
    const xfFormatModel* format = m_windowFormat != nullptr ? m_windowFormat : m_currentFormat;
    if (format == nullptr) {
        return 0;
    }
    // Only the outermost format of the screen carries the job's identity.
    const xfFormatHeader& header = xfScreenHeader(*format);
    const std::wstring& jobKey = header.jobKey;
    const std::wstring& programKey = header.programKey;
    if (direct != 0) {
        // The host runs the command in a job of its own and its answers name that job. This job stays
        // what it was: its next screen, its status-bar pane and its next commands go by its own name.
        const std::wstring ownName = m_jobName;
        const int started = StartProgramRequest(program, ownName, jobKey, programKey, L"YES", L"STARTSEC");
        m_jobName = ownName;
        return started;
    }
    // Builds the shape xfParseProgramCommand takes apart, with batch NO and the company id last.
    // The result 1 below says that the command was handed to the environment, not that the host
    // accepted it.
    const std::wstring command = std::wstring(program) + L"###" + m_jobName + L"@" + jobKey + L"@" +
                                 programKey + L"@NO@" + m_companyId;
    xfGetEnvironment()->RunCommand(command);
    return 1;
}

// The result 1 means that the host answered. Neither the action in the answer nor the outcome of
// the download changes it, so a caller that needs the file must look for it.
int xfJobModel::RunHostFileCommand(const xfFormatModel& format, std::wstring_view command,
                                   const std::filesystem::path& localPath, int download,
                                   std::wstring_view action) {
    if (!m_session) {
        return 0;
    }
    const xfFormatHeader& header = xfScreenHeader(format);
    if (m_request.BuildJobRequest(command, L"KV", m_jobName, header.jobKey, header.programKey, L"NO", action,
                                  m_body) <= 0) {
        return 0;
    }
    const long size = m_session->Post(m_body);
    m_body.clear();
    if (size <= 0) {
        return 0;
    }
    // The answer is loaded even when no download is wanted, because it may carry a new job name.
    if (LoadJobAnswer() == kActionProceed && download != 0) {
        // CMDRES names the host object to fetch; it is held as a copy, and an empty name means
        // there is nothing to fetch.
        const std::wstring object = Answered("CMDRES");
        if (!object.empty()) {
            m_session->GetIfsObject(object, localPath, false, false, false);
            m_session->RemoveIfsObject(object);
        }
    }
    return 1;
}

// Needs a linked session, which it uses without a test. The transfer lock is shared by all jobs,
// so one SQL object is fetched at a time; it is separate from the lock RunSqlRequest holds.
int xfJobModel::FetchSqlObject(std::wstring_view object, const std::filesystem::path& localPath) {
    const std::lock_guard transfer(za400EnvironmentControl::GetSqlTransferLock());
    return m_session->GetIfsObject(object, localPath, false, true, true);
}

int xfJobModel::RunSqlRequest(const xfFormatModel& format, std::wstring_view statement,
                              const std::filesystem::path& localPath, xfSqlResultRecord* result) {
    // Held until the request is finished, so SQL requests of different jobs run one after another.
    // It is taken before the session is tested, so even a call without a session waits its turn.
    const std::lock_guard request(za400EnvironmentControl::GetSqlRequestLock());
    if (!m_session) {
        return 0;
    }
    const xfFormatHeader& header = xfScreenHeader(format);
    const std::wstring requester = xfGetEnvironment()->GetJobName();
    const xfSqlRequestParts parts{statement, requester, m_jobName, header.jobKey, header.programKey};
    // The answer names the job again, as every answer of the job does (LoadJobAnswer).
    auto keepJobName = [this] {
        if (const std::wstring& name = m_response.GetAnswerJobName(); !name.empty()) {
            m_jobName = name;
        }
    };
    return xfRunSqlRequest(*m_session, m_response, parts, localPath, result, keepJobName);
}
