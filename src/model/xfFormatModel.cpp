/*
 * Keeps one format of a display file at run time: its keywords, its contained fields and nested
 * formats, its link to the host session and its dealings with the job. Models join through
 * AddFieldModel and AddFormatModel, which size the format, and Link, which gives each its owner,
 * its master and a sequence number from the outermost format. Lookups, display changes and value
 * clearing then walk the contained list, many of them recursively. State that belongs to the whole
 * job is reached through GetJob, and those calls do nothing or answer empty when no job is linked.
 * ResetFormat empties the tree but keeps session and job; Reset lets go of session and job link
 * but does not delete the contained models.
 */
#include "xfFormatModel.h"

#include "xfDynamicSQLModel.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <algorithm>
#include <cwctype>

namespace {

// ResetHeaderState refills the command key indicators to this many entries, all L'0', so that the
// set has its full length before any is turned on.
constexpr int kCommandKeyIndicatorCount = 24;

// Component kinds of the format-level fields (the fields list) and of the fields the layout hides.
constexpr int kKindFormatLevel803 = 803;
constexpr int kKindFormatLevel804 = 804;
// Unlike 803 and 804, which AddFieldModel puts in the fields list, a field of this kind stays
// among the contained models, where FindFieldAtCell looks for it.
constexpr int kKindCell805 = 805;
// Both linked kinds lie in the 38 to 41 range of IsOutputOnlyKind, so a field marked by
// MarkLinkedFields is from then on passed over by ClearInputValues.
constexpr int kKindLinked2179 = 40;
constexpr int kKindLinked2183 = 41;

// The fields a user does not type into: emptied by ClearValues only.
bool IsOutputOnlyKind(int kind) {
    // The ranges include both ends: 38, 41, 49, 52, 803 and 806 all count as output only, while 37
    // or 48 are still emptied by ClearInputValues.
    return kind == 2 || kind == 36 || (kind >= 38 && kind <= 41) || kind == 46 ||
           (kind >= 49 && kind <= 52) || (kind >= 803 && kind <= 806);
}

// The contained list mixes fields, formats and other models; the cast answers nullptr for a model
// of another type and for a null pointer, so loops can sort by type with a plain test.
xfFieldModel* AsField(xfBaseModel* model) {
    return dynamic_cast<xfFieldModel*>(model);
}

xfFormatModel* AsFormat(xfBaseModel* model) {
    return dynamic_cast<xfFormatModel*>(model);
}

// The field is on screen, or its "D" condition lets it be.
bool IsShowable(const xfFieldModel& field) {
    // The flag alone is not enough: a field that is not on display now still counts when its
    // condition holds.
    return field.GetDisplayedFlag() != 0 || field.IsDAttributeSatisfied();
}

// A keyword number that stands for "none" (-1) when the R part holds no digits.
int ReadNumberOrNone(std::wstring_view text) {
    // The digit test keeps a missing number apart from a real 0: an empty text or one of letters
    // only gives -1, and only a text with at least one digit is read as a number.
    const bool hasDigit =
        std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    return hasDigit ? xfReadDecimal(text) : -1;
}

std::wstring TrimRight(std::wstring_view text) {
    // The end index moves back over white space and stops at 0, so a text of blanks only gives an
    // empty string.
    std::size_t end = text.size();
    while (end > 0 && std::iswspace(static_cast<wint_t>(text[end - 1]))) {
        --end;
    }
    return std::wstring(text.substr(0, end));
}

std::wstring TrimLeft(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) {
        ++i;
    }
    return std::wstring(text.substr(i));
}

} // namespace

// The qualified call names this class's own Reset; a virtual call in a constructor would not reach
// a derived class either, so a derived class must reset its own members.
xfFormatModel::xfFormatModel() : xfDescribedModel(xfModelKind::Format) {
    xfFormatModel::Reset();
}

// The order matters: Close may still send the QUIT and needs the session and the header for it, so
// the session is released last. Without force, only a session this format owns is used for that.
xfFormatModel::~xfFormatModel() {
    Close(false);
    DeleteContainedModels();
    ReleaseSession();
}

void xfFormatModel::ReadDescription(xmlNodePtr element) {
    if (element == nullptr || element->type != XML_ELEMENT_NODE) {
        return;
    }
    // An attribute the element does not have gives an empty optional, and the setter is then
    // skipped: the format keeps the value it had before the call.
    const auto prop = [element](const char* name) { return xfXmlGetPropW(element, name); };
    if (const auto text = prop("XFFMTN")) {
        SetName(*text);
    }
    if (const auto text = prop("XFFMTT")) {
        SetTagName(*text);
    }
    if (auto text = prop("XFFMTE")) {
        SetAlternativeName(std::move(*text));
    }
    if (auto text = prop("XFDESC")) {
        SetDescription(std::move(*text));
    }
    if (const auto text = prop("XFTYPE")) {
        SetRecordType(xfReadDecimal(*text));
    }
    // Only a text that starts with a capital Y hides the format; any other text, even an empty
    // one, sets the flag to 0.
    if (const auto text = prop("XFHIDD")) {
        SetHiddenFlag(text->starts_with(L'Y') ? 1 : 0);
    }
    // A style text that cannot be read as a number leaves the present style standing instead of
    // turning it into 0.
    if (const auto text = prop("XFBSTY")) {
        SetBaseStyle(xfReadUnsigned(*text).value_or(GetBaseStyle()));
    }
    if (const auto text = prop("XFXSTY")) {
        SetExtendedStyle(xfReadUnsigned(*text).value_or(GetExtendedStyle()));
    }
    // The geometry is read after the names because GetName is handed over with it. The format is
    // passed twice, once for each of the two roles the helper fills.
    xfReadDescribedGeometry(element, *this, *this, GetName());
    xfReadQualifierTexts(element, m_qualifiers);
}

// ---------------------------------------------------------------------------
// Construction state

void xfFormatModel::ResetHeaderState() {
    // Shared by Reset and ResetFormat. Emptying the header also empties the job key, and without
    // that key Close sends no QUIT, so a QUIT that is still due must go out before this.
    m_header = {};
    m_isWindow = 0;
    m_hasSubfile = 0;
    m_protectOthers = 0;
    m_commandKeyIndicators.assign(kCommandKeyIndicatorCount, L'0');
    m_keyword2105 = {};
    m_keyword2106 = {};
    m_cursorPairFlag = 0;
    m_cursorPairCondition.clear();
    m_cursorPairNames = {};
    // The resolved fields go together with their names, otherwise ResolveCursorFields would see
    // fields already found and not scan for the new names.
    m_cursorPairFields = {};
}

void xfFormatModel::Reset() {
    m_sequenceCounter = kSequenceBase;
    // The format itself takes the base number; the first model linked under an outermost format
    // gets the base plus one, because NextSequence counts up before it answers.
    SetSequenceNumber(kSequenceBase);
    ResetHeaderState();
    m_laidOut = 0;
    // Nothing to send a QUIT for at this point: the held session simply goes.
    ReleaseSession();
    m_started = 0;
    // From here GetJob answers nullptr, so the job accessors give their empty values until a job
    // is linked again.
    SetJobLink(nullptr);
    m_subfile = {};
    m_keyword605 = 0;
    m_keyword2138 = 0;
    m_masterFormat = nullptr;
    m_fontSize = 0;
    m_aid = 0;
    m_ccsid = 0;
    m_maxLine = 0;
    m_markedIndicators.assign(xfInd99Model::kCount, L'0');
}

// Makes the format ready to be filled again within the same job: the session, the job link, the
// started flag and the values of keywords 605 and 2138 are left as they are.
void xfFormatModel::ResetFormat() {
    GetHelpDocuments().RemoveAndDeleteAll();
    // The models go before the active format names and the window stack are emptied;
    // DeleteContainedModels itself drops the pointers this format keeps into its lists.
    DeleteContainedModels();
    m_sequenceCounter = kSequenceBase;
    ResetHeaderState();
    m_indicators = xfInd99Model();
    m_activeFormats.clear();
    m_windowStack.clear();
    // No record is at the top yet, while the roll position starts at 1.
    m_subfile.topRrn = 0;
    m_subfile.rollTop = 1;
    m_settingsFiles = {};
}

// ---------------------------------------------------------------------------
// Keywords

bool xfFormatModel::AddAttribute(std::unique_ptr<xfAttribute> entry) {
    // A null entry is the only one refused here; for keywords outside the cases below the base
    // class decides the answer.
    if (!entry) {
        return false;
    }
    // The letter N stands for "no value" and is treated like an empty text, so the next step can
    // fill in the owner's name.
    if (entry->xff == L"N") {
        entry->xff.clear();
    }
    if (entry->xff.empty()) {
        // A format without an owner has no name to give, and the text then stays empty.
        if (const xfFormatModel* owner = GetOwnerModel()) {
            entry->xff = owner->GetName();
        }
    }
    if (entry->xfo.empty()) {
        entry->xfo = GetName();
    }
    // The keywords with a case of their own are kept as members only: the entry is destroyed on
    // return and never reaches the base class's attributes, so FindAttribute cannot be used to ask
    // for them later.
    const std::wstring& r = entry->value;
    switch (entry->keywordId) {
    case kKeyword605:
        m_keyword605 = xfReadDecimal(r);
        return true;
    case kKeywordCursorPair:
        // Two field names separated by blanks: the fields that give the cursor's row and column.
        if (const std::size_t blank = r.find(L' '); blank != std::wstring::npos) {
            // The text is split at its first blank. For "ROW   COL" that is position 3: the first
            // name is "ROW", the rest "  COL" is trimmed on its left to "COL". Blanks after the
            // second name are kept. A text that begins with a blank gives an empty first name,
            // which ResolveCursorFields does not look up.
            m_cursorPairFlag = 1;
            m_cursorPairNames[0] = TrimRight(std::wstring_view(r).substr(0, blank));
            m_cursorPairNames[1] = TrimLeft(std::wstring_view(r).substr(blank + 1));
            m_cursorPairCondition = entry->condition;
        }
        // A value without a blank sets nothing, yet the keyword counts as handled and an earlier
        // pair stays in force.
        return true;
    case kKeyword2105:
    case kKeyword2123:
        // Two keyword numbers share this one slot, so the later of them replaces both the number
        // and the condition of the earlier. The same goes for the pair below.
        m_keyword2105 = {ReadNumberOrNone(r), entry->condition};
        return true;
    case kKeyword2106:
    case kKeyword2122:
        m_keyword2106 = {ReadNumberOrNone(r), entry->condition};
        return true;
    case kKeywordRelatedFormat:
        // The prefix is part of the stored name: a value of "ABC" is kept as "KVABC".
        // FindFormatNaming and GetProtectOthersFlag compare the whole text, so names given to them
        // must carry it too.
        m_relatedFormatName = L"KV" + r;
        return true;
    case kKeyword2138:
        m_keyword2138 = 1;
        return true;
    default:
        return xfBaseModel::AddAttribute(std::move(entry));
    }
}

// ---------------------------------------------------------------------------
// Geometry

// ---------------------------------------------------------------------------
// Displayed flag

void xfFormatModel::SetDisplayed(int displayed) {
    // A hidden format ignores the call in both directions, so its contained models are not reached
    // through it either.
    if (GetHiddenFlag() != 0) {
        return;
    }
    xfBaseModel::SetDisplayed(displayed);
    // The outermost format changes only its own flag; its contained formats are shown or hidden by
    // calls of their own.
    if (GetMasterLink() == nullptr) {
        return;
    }
    for (const auto& model : m_contained) {
        if (xfFieldModel* field = AsField(model.get())) {
            if (field->GetHiddenFlag() == 0) {
                field->SetDisplayed(displayed);
            }
        } else if (xfFormatModel* format = AsFormat(model.get())) {
            // Hiding reaches each contained format that is not hidden, active or not, so none
            // stays on screen by mistake. Showing reaches only those the answer made active.
            // Formats of the always-shown type skip both tests, but their own hidden flag still
            // stops them at the top of the nested call.
            if (format->GetRecordType() == kRecordTypeAlwaysShown ||
                (format->GetHiddenFlag() == 0 && (IsFormatActive(format->GetName()) || displayed == 0))) {
                format->SetDisplayed(displayed);
            }
        }
    }
    for (const auto& field : m_fields) {
        if (field->GetHiddenFlag() == 0) {
            field->SetDisplayed(displayed);
        }
    }
    // A query model is never named by an answer: it shows in place of its field, whenever the field shows.
    // Left out, it would stay hidden from the first time its format went, and its grid with it.
    if (displayed != 0) {
        // A second pass is needed because a query field may stand later in the list than its query
        // model or in the fields list; only now do the fields have their new flags for IsDisplayed
        // to read.
        for (const auto& model : m_contained) {
            auto* query = dynamic_cast<xfDynamicSQLModel*>(model.get());
            if (query != nullptr && query->GetQueryField() != nullptr && query->GetHiddenFlag() == 0) {
                query->SetDisplayed(query->GetQueryField()->IsDisplayed());
            }
        }
    }
}

// The value is passed down to nested formats at every depth, but not to the fields, whose own
// state is not touched.
void xfFormatModel::SetEnabled(int enabled) {
    m_enabled = enabled;
    for (const auto& model : m_contained) {
        if (xfFormatModel* format = AsFormat(model.get())) {
            format->SetEnabled(enabled);
        }
    }
}

// ---------------------------------------------------------------------------
// Containment

xfFormatModel* xfFormatModel::GetOutermost() {
    // Follows the master links up until a format has none. A format that is its own master ends
    // the walk as well, which would otherwise never stop.
    xfFormatModel* format = this;
    while (xfFormatModel* master = AsFormat(format->GetMasterLink())) {
        if (master == format) {
            break;
        }
        format = master;
    }
    return format;
}

const xfFormatModel* xfFormatModel::GetOutermost() const {
    // The walk changes nothing, so the const version borrows the other one and hands the result
    // back as const.
    return const_cast<xfFormatModel*>(this)->GetOutermost();
}

// Parent means the master link, usually the top of the tree; GetOwnerModel below gives the direct
// holder. For a field two levels down these are different formats. A link to something that is not
// a format gives nullptr in both.
xfFormatModel* xfFormatModel::GetParentModel() const {
    return AsFormat(GetMasterLink());
}

xfFormatModel* xfFormatModel::GetOwnerModel() const {
    return AsFormat(GetOwner());
}

int xfFormatModel::NextSequence() {
    // The counter of the outermost format is the one counted, so models in different nested
    // formats of one tree never share a number.
    return ++GetOutermost()->m_sequenceCounter;
}

void xfFormatModel::Link(xfBaseModel& child) {
    child.SetOwner(this);
    // The child inherits the master of its holder, or takes the holder when that has none. With A
    // outermost, B in A and field F added to B, F gets B as owner and A as master. The master is
    // read at the time of the call, so it depends on the holder being linked already.
    xfBaseModel* master = GetMasterLink() != nullptr ? GetMasterLink() : this;
    child.SetMasterLink(master);
    if (xfFieldModel* field = AsField(&child)) {
        field->SetParentModel(master);
    }
    child.SetSequenceNumber(NextSequence());
}

bool xfFormatModel::AddContainedModel(std::unique_ptr<xfBaseModel> model) {
    if (!model) {
        return false;
    }
    // The child takes over the holder's job link as it stands at this moment; without it GetJob
    // would find nothing in a nested format.
    model->SetJobLink(GetJobLink());
    Link(*model);
    m_contained.Add(std::move(model));
    return true;
}

bool xfFormatModel::AddField(std::unique_ptr<xfFieldModel> field) {
    if (!field) {
        return false;
    }
    Link(*field);
    m_fields.Add(std::move(field));
    return true;
}

std::unique_ptr<xfBaseModel> xfFormatModel::RemoveContainedModel(const xfBaseModel* model) {
    // Null and a model that is not in the list both give -1 and so a null result. Otherwise
    // ownership passes to the caller, and the model is deleted if the answer is dropped.
    const std::ptrdiff_t i = model != nullptr ? m_contained.Find(model) : -1;
    return i >= 0 ? m_contained.RemoveAt(static_cast<std::size_t>(i)) : nullptr;
}

std::unique_ptr<xfFieldModel> xfFormatModel::RemoveField(const xfFieldModel* field) {
    const std::ptrdiff_t i = field != nullptr ? m_fields.Find(field) : -1;
    return i >= 0 ? m_fields.RemoveAt(static_cast<std::size_t>(i)) : nullptr;
}

// A contained format (not a subfile record, whose rows are sized elsewhere) grows to hold what is added
// to it. It never shrinks: fields come in any order, and the description's height stands.
void xfFormatModel::GrowToHold(const xfBaseModel& child, bool isFormat) {
    // An outermost format keeps the size of its description, and a hidden child takes no room.
    if (GetMasterLink() == nullptr || GetRecordType() == kRecordTypeSubfile || child.IsHidden() != 0) {
        return;
    }
    const int last = child.GetPosY() + child.GetSizeY() - 1;
    // Only fields move this mark; a nested format can make the format taller without changing it.
    if (!isFormat && last > m_maxLine) {
        m_maxLine = last;
    }
    if (last > GetSizeY()) {
        // Two base classes each have a height setter, and both are called so that the two heights
        // stay equal.
        xfBaseModel::SetSizeY(last);
        xfFormat::SetSizeY(last);
    }
}

bool xfFormatModel::AddFieldModel(std::unique_ptr<xfFieldModel> field) {
    if (!field) {
        return false;
    }
    // The kind is read before the pointer is moved on. Kinds 803 and 804 go to the fields list and
    // never make the format grow.
    const int kind = field->GetComponentKind();
    if (kind == kKindFormatLevel803 || kind == kKindFormatLevel804) {
        return AddField(std::move(field));
    }
    if (field->GetHiddenFlag() == 0) {
        GrowToHold(*field, false);
    }
    return AddContainedModel(std::move(field));
}

bool xfFormatModel::AddFormatModel(std::unique_ptr<xfFormatModel> format) {
    if (!format) {
        return false;
    }
    // The size must be taken first, because the pointer is empty once it has been moved into the
    // list.
    if (format->GetHiddenFlag() == 0) {
        GrowToHold(*format, true);
    }
    return AddContainedModel(std::move(format));
}

// Does what AddContainedModel does but at a chosen place, and without growing the format. The
// sequence number still follows the order of the calls, not the place in the list.
bool xfFormatModel::InsertFormatModel(std::size_t index, std::unique_ptr<xfFormatModel> format) {
    if (!format) {
        return false;
    }
    format->SetJobLink(GetJobLink());
    Link(*format);
    m_contained.InsertAt(index, std::move(format));
    return true;
}

void xfFormatModel::DeleteContainedModels() {
    DeleteKeyword810Fields();
    // What refers into the lists goes with them.
    m_cursorPairFields = {};
    // These lists hold plain pointers to fields that are about to be deleted.
    m_serviceFields[0].clear();
    m_serviceFields[1].clear();
    m_masterFormat = nullptr;
    // Each model leaves the list before it is deleted, so code that runs in its destructor does
    // not meet a half-destroyed entry there.
    while (!m_contained.IsEmpty()) {
        m_contained.RemoveAt(m_contained.GetSize() - 1).reset();
    }
    while (!m_fields.IsEmpty()) {
        m_fields.RemoveAt(m_fields.GetSize() - 1).reset();
    }
}

bool xfFormatModel::HasFieldOfKind803() const {
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [](const auto& field) { return field->GetComponentKind() == kKindFormatLevel803; });
}

void xfFormatModel::DeleteKeyword810Fields() {
    // Counting down lets an entry be removed without shifting those still to be visited, and the
    // test before the decrement ends an empty list at once. The cursor pair needs no clearing
    // here, as its fields come from the contained list only.
    for (std::size_t i = m_fields.GetSize(); i-- > 0;) {
        if (m_fields[i]->FindAttribute(kKeywordGeneratedField) != nullptr) {
            xfFieldModel* field = m_fields[i];
            // The pointer is taken out of both service lists before the field it names is deleted.
            for (auto& list : m_serviceFields) {
                std::erase(list, field);
            }
            m_fields.RemoveAt(i).reset();
        }
    }
}

// ---------------------------------------------------------------------------
// Active formats and order

bool xfFormatModel::IsFormatActive(std::wstring_view name) const {
    // The question climbs to the format without an owner, whose list decides. A nested format's
    // own list of active formats is not read.
    if (const xfFormatModel* owner = GetOwnerModel()) {
        return owner->IsFormatActive(name);
    }
    return std::find(m_activeFormats.begin(), m_activeFormats.end(), name) != m_activeFormats.end();
}

// Gives one of two answers: a format with a master returns that master and leaves the list alone;
// an outermost format returns nullptr and adds its active formats, sorted by line.
xfFormatModel* xfFormatModel::GetOwnerFormat(std::vector<xfFormatModel*>& list) {
    if (xfFormatModel* master = GetParentModel(); master != nullptr && master != this) {
        return master;
    }
    for (const auto& model : m_contained) {
        xfFormatModel* format = AsFormat(model.get());
        if (format != nullptr && IsFormatActive(format->GetName())) {
            list.push_back(format);
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const xfFormatModel* a, const xfFormatModel* b) {
        return a->GetPosY() != b->GetPosY() ? a->GetPosY() < b->GetPosY() : a->GetSizeY() < b->GetSizeY();
    });
    return nullptr;
}

void xfFormatModel::SortContainedModels() {
    // Only the outermost format is put in order; in a nested one the call changes nothing.
    if (GetMasterLink() != nullptr) {
        return;
    }
    std::vector<std::unique_ptr<xfBaseModel>> models;
    // Taking from the front keeps the present order, which the stable sort then preserves for
    // models with equal line and height. The unique pointers are moved out and back, so no model
    // is copied or deleted.
    while (!m_contained.IsEmpty()) {
        models.push_back(m_contained.RemoveAt(0));
    }
    std::stable_sort(models.begin(), models.end(), [](const auto& a, const auto& b) {
        return a->GetPosY() != b->GetPosY() ? a->GetPosY() < b->GetPosY() : a->GetSizeY() < b->GetSizeY();
    });
    for (auto& model : models) {
        m_contained.Add(std::move(model));
    }
}

// ---------------------------------------------------------------------------
// Lookups

xfFormatModel* xfFormatModel::FindFormat(std::wstring_view name) {
    if (name.empty()) {
        return nullptr;
    }
    // The format itself is found by its exact name only, while contained formats are compared with
    // MatchesName. The search goes depth first, so a match deep in the first format wins over a
    // direct match in the second.
    if (GetName() == name) {
        return this;
    }
    for (const auto& model : m_contained) {
        if (xfFormatModel* format = AsFormat(model.get())) {
            if (format->MatchesName(name)) {
                return format;
            }
            if (xfFormatModel* found = format->FindFormat(name)) {
                return found;
            }
        }
    }
    return nullptr;
}

xfFieldModel* xfFormatModel::FindField(std::wstring_view name, bool searchFormats) const {
    if (name.empty()) {
        return nullptr;
    }
    // With searchFormats the search goes exactly one level down, as the nested call passes false.
    // List order decides: a field in an earlier nested format is found before a direct field that
    // stands later. The fields list is not searched.
    for (const auto& model : m_contained) {
        if (xfFieldModel* field = AsField(model.get())) {
            if (field->MatchesName(name)) {
                return field;
            }
        } else if (searchFormats) {
            if (const xfFormatModel* format = AsFormat(model.get())) {
                if (xfFieldModel* found = format->FindField(name, false)) {
                    return found;
                }
            }
        }
    }
    return nullptr;
}

xfFieldModel* xfFormatModel::FindFormatField(std::wstring_view formatName, std::wstring_view fieldName) {
    // An unknown format and an unknown field give the same nullptr. Only direct fields of the
    // format found are looked at.
    const xfFormatModel* format = FindFormat(formatName);
    return format != nullptr ? format->FindField(fieldName, false) : nullptr;
}

xfFormatModel* xfFormatModel::FindFormatNaming(std::wstring_view name) const {
    if (name.empty()) {
        return nullptr;
    }
    for (const auto& model : m_contained) {
        if (xfFormatModel* format = AsFormat(model.get())) {
            // Compares the related name, prefix included, and only for formats below this one;
            // this format's own related name is not tested.
            if (format->m_relatedFormatName == name) {
                return format;
            }
            if (xfFormatModel* found = format->FindFormatNaming(name)) {
                return found;
            }
        }
    }
    return nullptr;
}

xfFieldModel* xfFormatModel::FindFieldByOriginalName(std::wstring_view name) const {
    if (name.empty()) {
        return nullptr;
    }
    // This is the lookup for the fields list, where kinds 803 and 804 live; FindField does not see
    // them.
    for (const auto& field : m_fields) {
        if (field->MatchesName(name)) {
            return field.get();
        }
    }
    return nullptr;
}

xfFormatModel* xfFormatModel::FindContainedModel(std::wstring_view name) const {
    if (name.empty()) {
        return nullptr;
    }
    // Unlike FindFormat, this never answers with the format it is called on, and it compares with
    // MatchesName at every level.
    for (const auto& model : m_contained) {
        if (xfFormatModel* format = AsFormat(model.get())) {
            if (format->MatchesName(name)) {
                return format;
            }
            if (xfFormatModel* found = format->FindContainedModel(name)) {
                return found;
            }
        }
    }
    return nullptr;
}

xfFieldModel* xfFormatModel::FindFieldAt(std::wstring_view formatName, std::wstring_view fieldName,
                                         bool displayedOnly) const {
    if (formatName.empty() || fieldName.empty()) {
        return nullptr;
    }
    // Fields count only while the walk stands in a format of that name, but it goes on into nested
    // formats whether or not the name fits, so the format may lie at any depth. When two formats
    // match, the second is still searched if the first lacks the field.
    const bool here = MatchesName(formatName);
    for (const auto& model : m_contained) {
        if (xfFieldModel* field = AsField(model.get())) {
            if (here && field->MatchesName(fieldName) && (!displayedOnly || IsShowable(*field))) {
                return field;
            }
        } else if (const xfFormatModel* format = AsFormat(model.get())) {
            if (xfFieldModel* found = format->FindFieldAt(formatName, fieldName, displayedOnly)) {
                return found;
            }
        }
    }
    return nullptr;
}

xfFieldModel* xfFormatModel::FindFieldAtCell(int designColumn, int designLine) const {
    for (const auto& model : m_contained) {
        xfFieldModel* field = AsField(model.get());
        // The design position alone may be shared by fields of other kinds or by fields not shown
        // now, so the kind and the display test must hold as well. Nested formats are not
        // searched.
        if (field != nullptr && field->GetDPosX() == designColumn && field->GetDPosY() == designLine &&
            field->GetComponentKind() == kKindCell805 && IsShowable(*field)) {
            return field;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Session link

void xfFormatModel::CreateSession(std::wstring_view agentName) {
    // A session already present, owned or lent, is kept, and the agent name is then ignored.
    if (m_session != nullptr) {
        return;
    }
    m_ownedSession = xfCreateFormatSession(agentName);
    m_session = m_ownedSession.get();
}

void xfFormatModel::ReleaseSession() {
    // Only an owned session is deleted; one set by SetSession is merely forgotten and stays with
    // its owner.
    m_ownedSession.reset();
    m_session = nullptr;
}

void xfFormatModel::SetSession(xfFormatSessionLink* session) {
    // This test is needed: if the owned session were passed in again, ReleaseSession would delete
    // it and the next line would keep a pointer to nothing.
    if (session == m_session) {
        return;
    }
    ReleaseSession();
    m_session = session;
}

xfFormatSessionLink* xfFormatModel::GetSession() const {
    // A format's own session comes first; otherwise the owners are asked upward, so nested formats
    // use the session of the format that holds them.
    if (m_session != nullptr) {
        return m_session;
    }
    const xfFormatModel* owner = GetOwnerModel();
    return owner != nullptr ? owner->GetSession() : nullptr;
}

void xfFormatModel::Close(bool force) {
    xfFormatJob* job = GetJob();
    // A QUIT needs a session held by this very format, a job key and a started job. A lent session
    // gets it only with force, because other users of it may still be at work.
    if (m_session != nullptr && !m_header.jobKey.empty() && m_started != 0 && (OwnsSession() || force)) {
        m_session->Quit(m_header.jobKey, m_header.programKey, job != nullptr ? job->GetJobName() : L"");
        // The host job has ended: a later close (the destructor's) has nothing more to send.
        m_started = 0;
    }
    // The shared job of single-job mode outlives every document: its values stay for the final QUIT.
}

int xfFormatModel::AddThread(std::unique_ptr<xfWorkerThread> thread) {
    xfFormatJob* job = GetJob();
    // Without a job the answer is 0 and the thread object is destroyed with the parameter, so the
    // caller cannot expect it back.
    return job != nullptr ? job->AddThread(std::move(thread)) : 0;
}

void xfFormatModel::TerminateThreads() {
    if (xfFormatJob* job = GetJob()) {
        job->TerminateThreads();
    }
}

// ---------------------------------------------------------------------------
// Job accessors

xfFormatJob* xfFormatModel::GetJob() const {
    // The job link is kept as another base type; the cast asks whether the linked object also
    // implements xfFormatJob. A null link and a job without that interface both give nullptr,
    // which callers have to test.
    return dynamic_cast<xfFormatJob*>(GetJobLink());
}

void xfFormatModel::SetJobCursorName(const xfFieldModel& field) {
    if (xfFormatJob* job = GetJob()) {
        // The job gets the name, not the pointer, so its note survives when the fields are deleted
        // and built again; FindJobField looks up the field that bears the name now.
        job->SetCursorFieldName(field.GetName());
    }
}

void xfFormatModel::SetJobFocusName(const xfFieldModel& field) {
    if (xfFormatJob* job = GetJob()) {
        job->SetFocusFieldName(field.GetName());
    }
}

void xfFormatModel::SetJobSelectionName(const xfFieldModel& field) {
    if (xfFormatJob* job = GetJob()) {
        job->SetSelectionFieldName(field.GetName());
    }
}

// A name the job keeps, looked up (with formats) in the job's master format.
xfFieldModel* xfFormatModel::FindJobField(std::wstring (xfFormatJob::*name)() const) const {
    // The getter is passed as a member pointer so that cursor, focus and selection share one
    // lookup. An empty name, no job or no master format all give nullptr. The search covers the
    // master format and the formats directly in it.
    const xfFormatJob* job = GetJob();
    const xfFormatModel* master = job != nullptr ? job->GetMasterFormat() : nullptr;
    return master != nullptr ? master->FindField((job->*name)(), true) : nullptr;
}

xfFieldModel* xfFormatModel::FindJobCursorField() const {
    return FindJobField(&xfFormatJob::GetCursorFieldName);
}

xfFieldModel* xfFormatModel::FindJobFocusField() const {
    return FindJobField(&xfFormatJob::GetFocusFieldName);
}

xfFieldModel* xfFormatModel::FindJobSelectionField() const {
    return FindJobField(&xfFormatJob::GetSelectionFieldName);
}

void xfFormatModel::AddJobFieldReference(xfFieldModel* field) {
    if (xfFormatJob* job = GetJob(); job != nullptr && field != nullptr) {
        job->AddFieldReference(field);
    }
}

void xfFormatModel::AddJobSecondFieldReference(xfFieldModel* field) {
    if (xfFormatJob* job = GetJob(); job != nullptr && field != nullptr) {
        job->AddSecondFieldReference(field);
    }
}

std::vector<xfFieldModel*> xfFormatModel::GetJobFieldReferences() const {
    const xfFormatJob* job = GetJob();
    // The caller gets a copy of the list, so refilling the job's list does not disturb a loop over
    // it. The fields themselves are still not owned and may be deleted by the next answer.
    return job != nullptr ? job->GetFieldReferences() : std::vector<xfFieldModel*>();
}

std::vector<xfFieldModel*> xfFormatModel::GetJobSecondFieldReferences() const {
    const xfFormatJob* job = GetJob();
    return job != nullptr ? job->GetSecondFieldReferences() : std::vector<xfFieldModel*>();
}

namespace {

// The fields of keywords 3002 and 3004 of the format and of the formats it holds, into the job's two work
// lists. A display file's formats nest only as deep as its description; the bound keeps a damaged link
// from running away.
void CollectWorkListFields(const xfFormatModel& format, xfFormatJob& job, int depth) {
    constexpr int kMaxDepth = 64;
    // The starting format has depth 0, so formats down to depth 64 are read and anything deeper is
    // left out without notice.
    if (depth > kMaxDepth) {
        return;
    }
    // A field with both keywords goes into both lists.
    const auto take = [&job](xfFieldModel& field) {
        if (field.IsKeyword3002Field() != 0) {
            job.AddFieldReference(&field);
        }
        if (field.IsKeyword3004Field() != 0) {
            job.AddSecondFieldReference(&field);
        }
    };
    for (const auto& model : format.GetContainedModels()) {
        if (auto* field = dynamic_cast<xfFieldModel*>(model.get())) {
            take(*field);
        } else if (const auto* nested = dynamic_cast<const xfFormatModel*>(model.get())) {
            CollectWorkListFields(*nested, job, depth + 1);
        }
    }
    for (const auto& field : format.GetFields()) {
        take(*field);
    }
}

} // namespace

void xfRefillWorkLists(xfFormatJob& job) {
    // The lists are emptied before the first possible return, so even without a master format no
    // pointer to a field of the earlier screen stays behind.
    job.ClearWorkLists();
    xfFormatModel* master = job.GetMasterFormat();
    if (master == nullptr) {
        return;
    }
    // The window format is the starting point when there is one, but the step up to its parent
    // makes the walk cover the whole tree the window belongs to, not just the window.
    xfFormatModel* screen = job.GetWindowFormat() != nullptr ? job.GetWindowFormat() : master;
    if (xfFormatModel* parent = screen->GetParentModel()) {
        screen = parent;
    }
    CollectWorkListFields(*screen, job, 0);
}

std::wstring xfFormatModel::BuildJobFunctionKeyText() const {
    xfFormatJob* job = GetJob();
    return job != nullptr ? job->BuildFunctionKeyText() : std::wstring();
}

xfFormatModel* xfFormatModel::GetJobCurrentFormat() const {
    const xfFormatJob* job = GetJob();
    return job != nullptr ? job->GetCurrentFormat() : nullptr;
}

void xfFormatModel::SetJobCurrentFormat(xfFormatModel* format) {
    if (xfFormatJob* job = GetJob()) {
        job->SetCurrentFormat(format);
    }
}

void xfFormatModel::SetJobWindowFormat(xfFormatModel* format) {
    if (xfFormatJob* job = GetJob()) {
        job->SetWindowFormat(format);
        // Closing the window also drops the current format, which could otherwise still point into
        // it. Setting a window leaves the current format as it was.
        if (format == nullptr) {
            job->SetCurrentFormat(nullptr);
        }
    }
}

xfFormatModel* xfFormatModel::GetCurrentFormat() const {
    const xfFormatJob* job = GetJob();
    if (job == nullptr) {
        return nullptr;
    }
    // The answer is the window format or else the master format, not the format kept by
    // SetJobCurrentFormat; that one is read with GetJobCurrentFormat.
    xfFormatModel* window = job->GetWindowFormat();
    return window != nullptr ? window : job->GetMasterFormat();
}

void xfFormatModel::SetJobState(int state) {
    if (xfFormatJob* job = GetJob()) {
        job->SetState(state);
    }
}

int xfFormatModel::GetJobState() const {
    const xfFormatJob* job = GetJob();
    return job != nullptr ? job->GetState() : 0;
}

void xfFormatModel::SetJobMode(int mode) {
    if (xfFormatJob* job = GetJob()) {
        job->SetMode(mode);
    }
}

int xfFormatModel::GetJobMode() const {
    const xfFormatJob* job = GetJob();
    return job != nullptr ? job->GetMode() : 0;
}

void xfFormatModel::SetCursorForRecord(int recordNumber, int column) {
    xfFormatJob* job = GetJob();
    if (job == nullptr) {
        return;
    }
    int line = m_subfile.firstLine != 0 ? m_subfile.firstLine : GetPosY();
    if (const int page = m_subfile.page; page > 0) {
        const int place = recordNumber % page;
        line += (place > 0 ? place : page) - 1;
    }
    // Inside a window the window's own cursor line stands.
    const xfFormatModel* owner = GetOwnerModel();
    if (owner == nullptr || owner->GetRecordType() != kRecordTypeWindow) {
        job->SetCursorLine(line);
    }
    job->SetCursorRecord(recordNumber, column);
}

void xfFormatModel::AddAlias(const std::wstring& name) {
    // The text holds just the latest alias, while the list keeps each one in the order added,
    // repeated names included.
    m_aliasText = name;
    m_aliases.push_back(name);
}

// ---------------------------------------------------------------------------
// Master format and protection

void xfFormatModel::SetMasterFormat(xfFormatModel* format) {
    m_masterFormat = format;
    if (format != nullptr) {
        xfFormatModel* outermost = format->GetParentModel() != nullptr ? format->GetParentModel() : format;
        // The flag is cleared before the keyword is looked for, so naming a format without it ends
        // the protection an earlier one set. It sits on the outermost format, where
        // GetProtectOthersFlag reads it for the whole tree.
        outermost->m_protectOthers = 0;
        const xfAttribute* protect = format->FindAttribute(kKeywordProtectOthers);
        // A keyword without a condition is in force at once; one with a condition is tested
        // against the indicators of the named format, not those of the outermost.
        if (protect != nullptr &&
            (protect->condition.empty() || format->m_indicators.TestCondition(protect->condition))) {
            outermost->m_protectOthers = 1;
        }
    }
    if (xfFormatJob* job = GetJob(); job != nullptr && job->GetNamedMasterFormat() != format) {
        job->SetNamedMasterFormat(format);
    }
}

bool xfFormatModel::GetProtectOthersFlag() const {
    const xfFormatJob* job = GetJob();
    const xfFormatModel* master = job != nullptr ? job->GetNamedMasterFormat() : nullptr;
    if (master != nullptr) {
        // The subfile of the master (its control record names it) and the master itself stay open.
        if (GetRecordType() == kRecordTypeSubfile && GetName() == master->m_relatedFormatName) {
            return false;
        }
        if (master == this) {
            return false;
        }
    }
    // Formats other than these two follow the flag of their outermost format. Without a job or a
    // named format, no exception applies.
    return GetOutermost()->m_protectOthers != 0;
}

// ---------------------------------------------------------------------------
// Values of contained fields

void xfFormatModel::ClearFieldValues(bool inputOnly) {
    for (const auto& model : m_contained) {
        if (xfFieldModel* field = AsField(model.get())) {
            // Skips only this field; the loop goes on with the rest. Nested formats are emptied by
            // the same rule, while the fields list is not touched.
            if (inputOnly && IsOutputOnlyKind(field->GetComponentKind())) {
                continue;
            }
            field->SetValue(std::wstring(), true);
            field->SetChanged(true);
        } else if (xfFormatModel* format = AsFormat(model.get())) {
            format->ClearFieldValues(inputOnly);
        }
    }
}

void xfFormatModel::ClearValues() {
    ClearFieldValues(false);
}

void xfFormatModel::ClearInputValues() {
    ClearFieldValues(true);
}

// ---------------------------------------------------------------------------
// Linked subfile fields and cursor fields

void xfFormatModel::MarkLinkedSubfileFields() {
    // A subfile marks nothing from its own side; the format that holds it does so through
    // MarkKeyword2179Fields.
    if (GetRecordType() == kRecordTypeSubfile) {
        return;
    }
    for (const auto& model : m_contained) {
        xfFormatModel* format = AsFormat(model.get());
        if (format == nullptr) {
            continue;
        }
        // Windows are entered because their subfiles lie one level deeper. A subfile counts only
        // when it is not hidden and has both a size and a position; a zero in any of the four
        // means it has no place on screen.
        if (format->GetRecordType() == kRecordTypeWindow) {
            format->MarkLinkedSubfileFields();
        } else if (format->GetRecordType() == kRecordTypeSubfile && format->GetHiddenFlag() == 0 &&
                   format->GetSizeX() != 0 && format->GetSizeY() != 0 && format->GetPosX() != 0 &&
                   format->GetPosY() != 0) {
            format->MarkKeyword2179Fields();
        }
    }
}

void xfFormatModel::MarkKeyword2179Fields() {
    MarkLinkedFields(kKeywordLinkedField2179, kKindLinked2179);
}

void xfFormatModel::MarkKeyword2183Fields() {
    MarkLinkedFields(kKeywordLinkedField2183, kKindLinked2183);
}

// Each reference reads "FORMAT.FIELD:..."; one without both separators in that order names nothing.
void xfFormatModel::MarkLinkedFields(int keywordId, int kind) {
    // The targets are looked for from the master, as the format a reference names is often not
    // this one but a neighbour.
    const xfFormatModel* master = GetParentModel() != nullptr ? GetParentModel() : this;
    for (const auto& model : m_contained) {
        const xfFieldModel* field = AsField(model.get());
        if (field == nullptr || field->GetHiddenFlag() != 0) {
            continue;
        }
        std::vector<xfAttribute*> entries;
        // A field may carry the keyword several times, and each entry can mark another target.
        field->CollectAttributes(keywordId, entries);
        for (const xfAttribute* entry : entries) {
            const std::wstring_view text = entry->value;
            const std::size_t dot = text.find(L'.');
            const std::size_t colon = text.find(L':');
            if (dot == std::wstring_view::npos || colon == std::wstring_view::npos || colon < dot) {
                continue;
            }
            // For "FMT1.FLD2:X" the dot is at 4 and the colon at 9: the format is "FMT1" and the
            // field has 9 - 4 - 1 = 4 characters, "FLD2". The false lets fields that are not shown
            // be marked too; a reference to an unknown field is passed over.
            xfFieldModel* target =
                master->FindFieldAt(text.substr(0, dot), text.substr(dot + 1, colon - dot - 1), false);
            if (target != nullptr) {
                target->SetComponentKind(kind);
            }
        }
    }
}

int xfFormatModel::ResolveCursorFields() {
    // Both names refer to the members themselves, so what the scan finds is kept for later calls.
    auto& [first, second] = m_cursorPairFields;
    if (m_cursorPairFlag != 0 && first == nullptr && second == nullptr && !m_cursorPairNames[0].empty() &&
        !m_cursorPairNames[1].empty()) {
        // One scan only: when it fails the flag stays cleared.
        m_cursorPairFlag = 0;
        for (const auto& model : m_contained) {
            xfFieldModel* field = AsField(model.get());
            if (field == nullptr) {
                continue;
            }
            // The first match in the list wins for each name, and a field that fits the first name
            // is never tried for the second. Two equal names therefore never make a pair, and the
            // flag stays 0.
            if (field->MatchesName(m_cursorPairNames[0])) {
                if (first == nullptr) {
                    first = field;
                }
            } else if (field->MatchesName(m_cursorPairNames[1]) && second == nullptr) {
                second = field;
            }
            if (first != nullptr && second != nullptr) {
                m_cursorPairFlag = 1;
                return 1;
            }
        }
    }
    // Also the way out for later calls: once both fields are known the scan is skipped and the
    // flag answers 1; without a cursor pair keyword it answers 0.
    return m_cursorPairFlag;
}

// ---------------------------------------------------------------------------
// Image texts and colours

bool xfFormatModel::LookupImageText(std::wstring_view name, std::wstring& text) const {
    // The format's own texts; a format with a master goes on to the master's, its job's and then the
    // application's.
    if (m_imageTexts.Lookup(name, text)) {
        return true;
    }
    const xfFormatModel* master = GetParentModel();
    // An outermost format ends here with its own texts; the job and the application are asked only
    // on behalf of nested formats.
    if (master == nullptr) {
        return false;
    }
    if (master->m_imageTexts.Lookup(name, text)) {
        return true;
    }
    if (const xfFormatJob* job = GetJob(); job != nullptr && job->LookupImageText(name, text)) {
        return true;
    }
    return xfGetEnvironment()->GetImageTexts().Lookup(name, text);
}

// The override is in force when its own value was set, as for the field models.
int xfFormatModel::GetBackgroundColour(const xfFieldColourSource& styles) const {
    if (IsAuxXSet()) {
        return GetAuxX();
    }
    // The owners are asked up to the first with a colour of its own. If none has one, the record
    // type tested below is that of the outermost owner, not of the format first asked.
    if (const xfFormatModel* owner = GetOwnerModel()) {
        return owner->GetBackgroundColour(styles);
    }
    const int type = GetRecordType();
    xfFieldStyleColour member = xfFieldStyleColour::RecordWindow;
    if (type == kRecordTypePlain || type == kRecordTypeWindow || type == kRecordTypeFramed) {
        member = xfFieldStyleColour::RecordButtonFace;
    } else if (type == kRecordTypeGroup) {
        member = xfFieldStyleColour::GroupButtonFace;
    }
    return styles.GetFieldColour(GetDisplayFileLibrary(), member);
}

// ---------------------------------------------------------------------------
// The field-owner side

std::wstring xfFormatModel::GetDisplayFileLibrary() const {
    // The library is read from the outermost format's header, so nested formats get the same
    // answer as the format that holds them.
    return GetOutermost()->m_header.displayFileLibrary;
}

void xfFormatModel::AddServiceField(int keywordId, xfFieldModel& field) {
    // Keywords 3000 to 3003 keep the field's name, and a later field replaces an earlier one; 3001
    // also collects all its names in a list. 3002 and 3004 keep pointers to the fields, which have
    // to be dropped before the fields are deleted. Other keywords are ignored.
    switch (keywordId) {
    case 3000:
        m_serviceNames[0] = field.GetName();
        break;
    case 3001:
        m_serviceFieldName = field.GetName();
        m_serviceFieldNames.push_back(field.GetName());
        break;
    case 3002:
        m_serviceNames[1] = field.GetName();
        m_serviceFields[0].push_back(&field);
        break;
    case 3003:
        m_serviceNames[2] = field.GetName();
        break;
    case 3004:
        m_serviceFields[1].push_back(&field);
        break;
    default:
        break;
    }
}

xfFieldModel* xfFormatModel::FindReferencedField(std::wstring_view name, int /*row*/) const {
    // The row plays no part here: a format has no rows of its own, so the name alone picks the
    // field among its direct ones.
    return FindField(name, false);
}

std::optional<std::wstring> xfFormatModel::FindFieldValue(std::wstring_view fieldName) const {
    const xfFieldModel* field = FindField(fieldName, false);
    if (field == nullptr) {
        // No value at all means the field does not exist; a field that exists but is empty gives
        // an empty string, and callers can tell the two apart.
        return std::nullopt;
    }
    return field->GetValue();
}
