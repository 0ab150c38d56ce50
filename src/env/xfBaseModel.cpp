/*
 * Turns keyword entries into compact model state and evaluates that state on demand. AddAttribute
 * routes an entry by its id into flag bits with a condition text, into a record list, or into the
 * filed attributes. IsDisplayed, IsProtected and EvaluateKeywords2052 later test the stored
 * conditions against the owner's indicators, so conditional answers depend on SetOwner having been
 * called. Condition texts and records live in two blocks made on the first write; reads before
 * that see shared empty ones. Messages to observers are delivered synchronously, in order of
 * registration.
 */
#include "xfBaseModel.h"
#include "xfUpdateSender.h"

#include <algorithm>

namespace {

// Keyword ids the model base interprets.
constexpr int kKeyword111 = 111;
constexpr int kKeyword112 = 112;
constexpr int kColourKeyword = 2031;
constexpr int kNotDisplayedKeyword = 2184;
constexpr int kHelpFirst = 6000;
constexpr int kHelpLast = 6199;
constexpr int kSflSetting = 7000;
constexpr int kSflSettingCompany = 7001;
// Settings the host keeps for the user, the second its default one.
constexpr int kSflHostSetting = 3500;
constexpr int kSflHostDefaultSetting = 3501;

bool IsDisplayAttributeKeyword(int id) {
    return id == 2041 || id == kNotDisplayedKeyword || id == 2210 || id == 2211;
}

// Ties a cursor keyword to its bit and condition slot. The slots do not follow the table order, so
// a condition must be looked up through slot, not through the loop index.
struct CursorKeyword {
    int id;
    int bit;
    int slot;
    bool emptyCounts; // in force without a condition
};
// In the order they are evaluated.
constexpr CursorKeyword kCursorKeywords[] = {
    {2052, kCursorKeyword2052Bit, 1, false},
    {2053, kCursorKeyword2053Bit, 0, false},
    {2054, kCursorKeyword2054Bit, 2, true},
};

// Returns nullptr for any other id, which AddAttribute uses as its test for cursor keywords.
const CursorKeyword* FindCursorKeyword(int id) {
    for (const auto& k : kCursorKeywords) {
        if (k.id == id) {
            return &k;
        }
    }
    return nullptr;
}

struct NamedColour {
    std::wstring_view name;
    xfColour colour;
};
constexpr NamedColour kColourNames[] = {
    {L"BLU", xfColour::Blue}, {L"GRN", xfColour::Green},     {L"PNK", xfColour::Pink},
    {L"RED", xfColour::Red},  {L"TRQ", xfColour::Turquoise}, {L"YLW", xfColour::Yellow},
};

struct NamedAttr {
    std::wstring_view name;
    xfDisplayAttr attr;
};
constexpr NamedAttr kAttrNames[] = {
    {L"BL", xfDisplayAttr::Blink},
    {L"CS", xfDisplayAttr::ColumnSeparators},
    {L"HI", xfDisplayAttr::HighIntensity},
    {L"ND", xfDisplayAttr::NonDisplay},
    {L"PC", xfDisplayAttr::PositionCursor},
    {L"RI", xfDisplayAttr::ReverseImage},
    {L"UL", xfDisplayAttr::Underline},
    {L"MDT", xfDisplayAttr::SetChangedData},
    {L"OID", xfDisplayAttr::OperatorId},
    {L"PR", xfDisplayAttr::Protect},
    {L"SP", xfDisplayAttr::LightPen},
    {L"FIT", xfDisplayAttr::Fit},
    {L"TN", xfDisplayAttr::TN},
};

// What the low digit of a 5250 attribute byte shows, in the 0x2_ row and the 0x3_ row.
struct ByteLook {
    int colour; // xfColour, or -1 for none
    int flags;  // display-attribute flags
};
constexpr int kNone = -1;
constexpr int kBlue = static_cast<int>(xfColour::Blue);
constexpr int kGreen = static_cast<int>(xfColour::Green);
constexpr int kPink = static_cast<int>(xfColour::Pink);
constexpr int kRed = static_cast<int>(xfColour::Red);
constexpr int kTurquoise = static_cast<int>(xfColour::Turquoise);
constexpr int kYellow = static_cast<int>(xfColour::Yellow);
constexpr int kBL = xfDisplayFlag(xfDisplayAttr::Blink);
constexpr int kCS = xfDisplayFlag(xfDisplayAttr::ColumnSeparators);
constexpr int kHI = xfDisplayFlag(xfDisplayAttr::HighIntensity);
constexpr int kRI = xfDisplayFlag(xfDisplayAttr::ReverseImage);
constexpr int kUL = xfDisplayFlag(xfDisplayAttr::Underline);
constexpr int kND = xfDisplayFlag(xfDisplayAttr::NotDisplayed);

// The row is chosen by the high digit and the column is the low digit, so each row needs its 16
// entries in digit order. For example "28" reads row 0, column 8: red without flags.
constexpr ByteLook kAttributeBytes[2][16] = {
    {
        {kGreen, 0},
        {kGreen, kRI},
        {kNone, 0},
        {kNone, kRI},
        {kGreen, kUL},
        {kGreen, kUL | kRI},
        {kNone, kUL},
        {kNone, kND},
        {kRed, 0},
        {kRed, kRI},
        {kRed, kHI},
        {kRed, kHI | kRI},
        {kRed, kUL},
        {kRed, kUL | kRI},
        {kRed, kUL | kBL},
        {kNone, kND},
    },
    {
        {kTurquoise, kCS},
        {kTurquoise, kCS | kRI},
        {kYellow, kCS},
        {kYellow, kCS | kRI},
        {kTurquoise, kUL | kCS},
        {kTurquoise, kUL | kRI | kCS},
        {kYellow, kUL | kCS},
        {kNone, kND},
        {kPink, 0},
        {kPink, kRI},
        {kBlue, 0},
        {kBlue, kRI},
        {kPink, kUL},
        {kPink, kUL | kRI},
        {kBlue, kUL},
        {kNone, kND},
    },
};

// Accepts upper-case digits only, so callers fold the character with AsciiUpper first. The -1 for
// anything else must be checked before it is used as a table column.
int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    return -1;
}

wchar_t AsciiUpper(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

} // namespace

xfBaseModel::xfBaseModel(xfModelKind kind) : m_kind(kind) {
    // Named with its class because a virtual call from this constructor could not reach a derived
    // Reset anyway.
    xfBaseModel::Reset();
}

xfBaseModel::~xfBaseModel() = default;

// Duplicates are not filtered: an observer added twice is told twice, and RemoveObserver takes
// away one registration at a time.
void xfBaseModel::AddObserver(xfModelObserver* observer) {
    if (observer != nullptr) {
        m_observers.push_back(observer);
    }
}

void xfBaseModel::RemoveObserver(xfModelObserver* observer) {
    const auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end()) {
        m_observers.erase(it);
    }
}

void xfBaseModel::ReleaseObservers() {
    m_observers.clear();
}

namespace {
// The sender of the update now running on this thread, or nullptr outside one.
thread_local xfModelObserver* g_updateSender = nullptr;
} // namespace

xfModelObserver* xfGetUpdateSender() {
    return g_updateSender;
}

void xfBaseModel::UpdateAllObservers(xfModelObserver* sender, const xfModelMessage& message) {
    // An observer may detach itself or another one while it is told; walk a copy and skip the gone.
    const std::vector<xfModelObserver*> observers = m_observers;
    // An observer may start another update from within its own call. Saving the outer sender and
    // restoring it afterwards keeps xfGetUpdateSender right for the observers still to be told.
    xfModelObserver* const outer = g_updateSender;
    g_updateSender = sender;
    for (xfModelObserver* observer : observers) {
        // The live list is searched before the pointer is used, because a removed observer may
        // already be destroyed. One added during the loop is not in the copy and first hears the
        // next message.
        if (observer == sender ||
            std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
            continue;
        }
        observer->OnModelUpdate(*this, message);
    }
    g_updateSender = outer;
}

// The owner is cleared too, so it must be set again before conditions can hold. Status, created
// flag, control id and pixel rectangle are not touched.
void xfBaseModel::Reset() {
    m_displayed = 0;
    m_cursorLevel = 0;
    m_protected = 0;
    m_hidden = 0;
    m_owner = nullptr;
    m_jobLink = nullptr;
    m_masterLink = nullptr;
    m_sequenceNumber = 0;
    m_displayFlags = 0;
    m_cursorBits = 0;
    m_colourBits = 0;
    // Emptied in place, so the block is kept and references to its texts stay valid.
    if (m_conditions) {
        *m_conditions = ConditionTexts();
    }
    m_sizeX = m_sizeY = m_posX = m_posY = 0;
    m_auxX = m_auxY = 0;
    m_auxXSet = m_auxYSet = false;
}

void xfBaseModel::CopyFlagsOf(const xfBaseModel& source) {
    m_displayFlags = source.m_displayFlags;
    m_cursorBits = source.m_cursorBits;
    // Old texts must not remain beside the new bits. With empty conditions the copied display
    // attributes apply unconditionally, while of the cursor keywords only 2054 stays in force.
    if (m_conditions) {
        m_conditions->display.fill({});
        m_conditions->cursor.fill({});
    }
    m_sequenceNumber = source.m_sequenceNumber;
}

bool xfBaseModel::AddAttribute(std::unique_ptr<xfAttribute> entry) {
    if (!entry) {
        return false;
    }
    // Read before any branch moves the entry away. For the same reason, the branches that both
    // interpret and file an entry interpret it first.
    const int id = entry->keywordId;
    if (id == kKeyword111) {
        WritableRecords().keyword111 = entry->value;
    } else if (id == kKeyword112) {
        WritableRecords().keyword112 = entry->value;
    } else if (id == kColourKeyword) {
        ApplyColourKeyword(*entry);
    } else if (IsDisplayAttributeKeyword(id)) {
        if (entry->value.starts_with(L'&')) {
            // A field reference is evaluated again on every refresh, so it stays filed.
            UpdateAttributeFlags(*entry);
            WritableRecords().attributes.Add(std::move(entry));
        } else {
            ApplyDisplayAttributes(*entry);
        }
    } else if (FindCursorKeyword(id) != nullptr) {
        AddCursorKeyword(*entry);
        WritableRecords().attributes.Add(std::move(entry));
    } else if (id >= kFunctionKeyFirst && id <= kFunctionKeyLast) {
        WritableRecords().keyAttributes.Add(std::make_unique<xfKeyAttributes>(*entry));
    } else if (id >= kHelpFirst && id <= kHelpLast) {
        WritableRecords().helpDocuments.Add(std::make_unique<xfHelpDocument>(*entry));
    } else if (id == kSflSetting || id == kSflSettingCompany || id == kSflHostSetting ||
               id == kSflHostDefaultSetting) {
        InsertSflSetting(std::make_unique<xfSflSetting>(*entry));
    } else {
        WritableRecords().attributes.Add(std::move(entry));
    }
    return true;
}

// The filed object is changed in place, so pointers from FindAttribute stay valid. Only the value
// text is taken over; the qualifiers and the sequence of the new entry are dropped. A null entry
// falls through to AddAttribute, which refuses it.
bool xfBaseModel::ReplaceAttribute(std::unique_ptr<xfAttribute> entry) {
    if (entry) {
        if (xfAttribute* filed = FindAttribute(entry->keywordId)) {
            filed->valueText = std::move(entry->valueText);
            filed->ParseParts();
            return true;
        }
    }
    return AddAttribute(std::move(entry));
}

xfAttribute* xfBaseModel::FindAttribute(int id) const {
    for (const auto& entry : Records().attributes) {
        if (entry->keywordId == id) {
            return entry.get();
        }
    }
    return nullptr;
}

std::size_t xfBaseModel::CollectAttributes(int id, std::vector<xfAttribute*>& list) const {
    for (const auto& entry : Records().attributes) {
        if (entry->keywordId == id) {
            list.push_back(entry.get());
        }
    }
    return list.size();
}

xfKeyAttributes* xfBaseModel::FindKeyAttributes(int id, unsigned flags) const {
    for (const auto& key : Records().keyAttributes) {
        // Only the low byte counts on both sides: flags 0x101 find an entry whose keyFlags are 1.
        if (key->keyId == id && (key->keyFlags & 0xFFu) == (flags & 0xFFu)) {
            return key.get();
        }
    }
    return nullptr;
}

// The enum value serves as both shift and array index: Underline is 6, so it sets bit 64 and fills
// display[6]. A repeated call replaces the condition.
void xfBaseModel::SetDisplayAttr(xfDisplayAttr a, const std::wstring& condition) {
    m_displayFlags |= xfDisplayFlag(a);
    WritableConditions().display[static_cast<std::size_t>(a)] = condition;
}

void xfBaseModel::SetColour(xfColour c, const std::wstring& condition) {
    m_colourBits |= xfColourBit(c);
    WritableConditions().colour[static_cast<std::size_t>(c)] = condition;
}

// The value must equal a colour name exactly; any other text changes nothing. Different colours
// from several entries add up in the bits, each with its own condition.
void xfBaseModel::ApplyColourKeyword(const xfAttribute& entry) {
    for (const auto& named : kColourNames) {
        if (entry.value == named.name) {
            SetColour(named.colour, entry.condition);
            return;
        }
    }
}

void xfBaseModel::ApplyDisplayAttributes(const xfAttribute& entry) {
    const std::wstring& r = entry.value;
    // Keyword 2184 sets its flag whatever the R part says, and a later entry replaces the
    // condition, unlike the attributes below.
    if (entry.keywordId == kNotDisplayedKeyword) {
        SetDisplayAttr(xfDisplayAttr::NotDisplayed, entry.condition);
    }
    // The first entry that names an attribute fixes its condition.
    const auto setOnce = [&](xfDisplayAttr a) {
        if (!HasDisplayAttr(a)) {
            SetDisplayAttr(a, entry.condition);
        }
    };
    // One value may name several attributes: "HI UL" sets both under the same condition. A later
    // entry naming UL again leaves the first condition in place.
    for (const auto& named : kAttrNames) {
        if (r.find(named.name) != std::wstring::npos) {
            setOnce(named.attr);
        }
    }
    // The letter counts only at the start or after a blank, since "ND", "OID" and "MDT" contain a
    // D as well.
    if (r.starts_with(L'D') || r.find(L" D") != std::wstring::npos) {
        setOnce(xfDisplayAttr::HiddenWhile);
    }
}

// The id must be in the cursor table, as the lookup result is dereferenced unchecked; AddAttribute
// makes sure of it. Conditions "01" and then "02" are joined as "01O02".
void xfBaseModel::AddCursorKeyword(const xfAttribute& entry) {
    const CursorKeyword& k = *FindCursorKeyword(entry.keywordId);
    m_cursorBits |= k.bit;
    std::wstring& condition = WritableConditions().cursor[static_cast<std::size_t>(k.slot)];
    if (condition.empty()) {
        condition = entry.condition;
    } else {
        // Later entries are alternatives: "O" is the OR of indicator conditions.
        condition += L'O';
        condition += entry.condition;
    }
}

// All display flags start again from zero, including those other keywords set, and stay zero when
// there is no owner, no such field or no value of exactly two characters.
void xfBaseModel::UpdateAttributeFlags(const xfAttribute& entry) {
    m_displayFlags = 0;
    if (m_conditions) {
        m_conditions->display.fill({});
        m_conditions->colour.fill({});
    }
    if (m_owner == nullptr) {
        return;
    }
    std::wstring_view name = entry.value;
    if (name.starts_with(L'&')) {
        name.remove_prefix(1);
    }
    const std::optional<std::wstring> text = m_owner->FindFieldValue(name);
    if (!text || text->size() != 2) {
        return;
    }
    const wchar_t high = AsciiUpper((*text)[0]);
    const int low = HexDigitValue(AsciiUpper((*text)[1]));
    const std::wstring& condition = entry.condition;
    // Protection depends on the high digit alone and is set before the low digit is checked, so
    // even "AG" protects. For "A4" the flag is joined by row 0, column 4: green with underline.
    if (high == L'A' || high == L'B') {
        SetDisplayAttr(xfDisplayAttr::Protect, condition);
    }
    int row;
    if (high == L'2' || high == L'A') {
        row = 0;
    } else if (high == L'3' || high == L'B') {
        row = 1;
    } else {
        return;
    }
    if (low < 0) {
        return;
    }
    const ByteLook& look = kAttributeBytes[row][low];
    if (look.colour != kNone) {
        SetColour(static_cast<xfColour>(look.colour), condition);
    }
    // Each flag bit is unpacked so that it gets its own copy of the condition: underline with
    // reverse image is 64 + 32 = 96 and sets attributes 5 and 6.
    for (int i = 0; i < kDisplayAttrCount; ++i) {
        if ((look.flags & (1 << i)) != 0) {
            SetDisplayAttr(static_cast<xfDisplayAttr>(i), condition);
        }
    }
}

bool xfBaseModel::ConditionHolds(std::wstring_view condition) const {
    if (condition.empty()) {
        return true;
    }
    // An owner that does not override GetConditionIndicators returns nullptr and counts like no
    // owner.
    const xfConditionIndicators* indicators =
        m_owner != nullptr ? m_owner->GetConditionIndicators() : nullptr;
    return indicators != nullptr && indicators->TestCondition(condition);
}

int xfBaseModel::IsDisplayed() {
    // The flag stays what SetDisplayed made it: a model hidden by an indicator comes back as soon as the
    // indicator changes, without waiting for its format to be shown again.
    int displayed = m_displayed;
    // An attribute with an empty condition is in force whenever its flag is set, because
    // ConditionHolds accepts empty texts.
    const auto inForce = [&](xfDisplayAttr a) {
        return HasDisplayAttr(a) && ConditionHolds(GetDisplayCondition(a));
    };
    if (HasDisplayAttr(xfDisplayAttr::NotDisplayed) || inForce(xfDisplayAttr::NonDisplay) ||
        inForce(xfDisplayAttr::HiddenWhile)) {
        displayed = 0;
    }
    return displayed;
}

int xfBaseModel::IsProtected() {
    // Worked out again on every call, so a value from SetProtectedFlag lasts only until then.
    // GetProtectedFlag returns the latest result without evaluating.
    m_protected =
        HasDisplayAttr(xfDisplayAttr::Protect) && ConditionHolds(GetDisplayCondition(xfDisplayAttr::Protect))
            ? 1
            : 0;
    return m_protected;
}

int xfBaseModel::EvaluateKeywords2052() {
    m_cursorLevel = kCursorNone;
    for (const CursorKeyword& k : kCursorKeywords) {
        const std::wstring& condition = Conditions().cursor[static_cast<std::size_t>(k.slot)];
        // A keyword needs its bit and a condition that holds. Without a condition only 2054
        // counts; 2052 and 2053 are then ignored.
        if ((m_cursorBits & k.bit) != 0 && (k.emptyCounts || !condition.empty()) &&
            ConditionHolds(condition)) {
            m_cursorLevel = kCursorKeyword;
        }
    }
    // Position cursor is a fallback: it gives level 1 only when no cursor keyword has already
    // given level 3.
    if (m_cursorLevel == kCursorNone && HasDisplayAttr(xfDisplayAttr::PositionCursor) &&
        ConditionHolds(GetDisplayCondition(xfDisplayAttr::PositionCursor))) {
        m_cursorLevel = kCursorPositionAttribute;
    }
    return m_cursorLevel;
}

// The position is checked only here, so it must be set first: at Y 0 a request to hide is stored
// as 0, and moving the model later does not revive it.
void xfBaseModel::SetHidden(int hidden) {
    m_hidden = (GetPosY() > 0 && hidden != 0) ? hidden : 0;
}

// The separate flag lets a deliberate 0 be told from a value never set.
void xfBaseModel::SetAuxX(int v) {
    m_auxX = v;
    m_auxXSet = true;
}

void xfBaseModel::SetAuxY(int v) {
    m_auxY = v;
    m_auxYSet = true;
}

bool xfBaseModel::AddTimerEvent(std::unique_ptr<xfTimerEvent> event) {
    if (!event) {
        return false;
    }
    WritableRecords().timerEvents.Add(std::move(event));
    return true;
}

// The shared empty object is handed out as const and never filled. A reference taken from it does
// not follow conditions the model gets later.
const xfBaseModel::ConditionTexts& xfBaseModel::Conditions() const {
    static const ConditionTexts none;
    return m_conditions ? *m_conditions : none;
}

xfBaseModel::ConditionTexts& xfBaseModel::WritableConditions() {
    if (!m_conditions) {
        m_conditions = std::make_unique<ConditionTexts>();
    }
    return *m_conditions;
}

const xfBaseModel::KeywordRecords& xfBaseModel::Records() const {
    static const KeywordRecords none;
    return m_records ? *m_records : none;
}

// The getters for timer events, help documents and subfile settings come through here, so merely
// reading those lists creates the block.
xfBaseModel::KeywordRecords& xfBaseModel::WritableRecords() {
    if (!m_records) {
        m_records = std::make_unique<KeywordRecords>();
    }
    return *m_records;
}

// The at call throws std::out_of_range for a value beyond the enum.
const std::wstring& xfBaseModel::GetDisplayCondition(xfDisplayAttr a) const {
    return Conditions().display.at(static_cast<std::size_t>(a));
}

const std::wstring& xfBaseModel::GetColourCondition(xfColour c) const {
    return Conditions().colour.at(static_cast<std::size_t>(c));
}

// The setting must not be null, and the list must already be sorted by name. Using <= puts an
// equal name behind the existing ones: adding "A" to "A", "C" returns index 1, so entries with the
// same name keep their order of arrival.
std::size_t xfBaseModel::InsertSflSetting(std::unique_ptr<xfSflSetting> setting) {
    std::size_t i = 0;
    xfSflSettingList& settings = WritableRecords().sflSettings;
    while (i < settings.GetSize() && settings[i]->name <= setting->name) {
        ++i;
    }
    settings.InsertAt(i, std::move(setting));
    return i;
}
