#include "xfFieldModel.h"

#include "xfUserSeparators.h"
#include "xfXml.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwctype>
#include <iterator>
#include <optional>

namespace {

constexpr int kFunctionKeyBase = 5111; // key id of Fn is 5111 + n

// Keywords the field model reads and drops.
bool IsIgnoredKeyword(int id) {
    return id == 2185 || id == 2186 || id == 2188;
}

// Kinds that keyword 2203 gives dimensions, and the document kinds it gives sizes and keys.
bool IsDimensionKind(int kind) {
    return kind == 35 || kind == 49;
}
bool IsDocumentKind(int kind) {
    return kind == 47 || kind == 50 || kind == 51 || kind == kFieldKindLargeObject;
}

// Kinds drawn on the window background rather than the button face; kind 35 takes the button face with
// the window text.
bool HasWindowBackground(int kind) {
    return kind == 1 || kind == 45 || kind == 48;
}
bool HasWindowText(int kind) {
    return HasWindowBackground(kind) || kind == 35;
}

// A decimal integer at the start of text: leading white space, an optional sign, then digits; 0 when
// there are none. Values beyond the range of int stop at its ends.
int ReadDecimal(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        value = INT_MAX;
    }
    return static_cast<int>(value);
}

// An unsigned decimal as the C library's "%u" reads it (a "-" wraps around); none without digits, so the
// caller keeps what it had.
std::optional<std::uint32_t> ReadUnsigned(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (i >= text.size() || text[i] < L'0' || text[i] > L'9') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - L'0');
        if (value > UINT32_MAX) {
            return UINT32_MAX;
        }
    }
    const auto result = static_cast<std::uint32_t>(value);
    return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

std::wstring AsciiUpper(std::wstring_view text) {
    std::wstring upper(text);
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return upper;
}

bool IsBlankText(xmlNodePtr node) {
    if (node->type != XML_TEXT_NODE && node->type != XML_CDATA_SECTION_NODE) {
        return false;
    }
    for (const xmlChar* p = node->content; p != nullptr && *p != 0; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
            return false;
        }
    }
    return true;
}

// The first child that carries content: blank text, comments and processing instructions are skipped.
xmlNodePtr FirstContentChild(xmlNodePtr node) {
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_COMMENT_NODE || child->type == XML_PI_NODE || IsBlankText(child)) {
            continue;
        }
        return child;
    }
    return nullptr;
}

// The key id a key setting of keyword 2203 names, or keep when it names none. The setting is the three
// characters after its prefix; ";" and leading blanks do not count.
int ReadKeySetting(std::wstring_view upper, std::wstring_view shortPrefix, std::wstring_view longPrefix,
                   int keep) {
    std::size_t at = upper.find(shortPrefix);
    std::size_t start;
    if (at != std::wstring_view::npos) {
        start = at + shortPrefix.size();
    } else {
        at = upper.find(longPrefix);
        if (at == std::wstring_view::npos) {
            return keep;
        }
        start = at + longPrefix.size();
    }
    const std::wstring_view raw = upper.substr(start, 3);
    std::wstring setting;
    bool leading = true;
    for (const wchar_t c : raw) {
        if (leading && std::iswspace(static_cast<wint_t>(c))) {
            continue;
        }
        leading = false;
        if (c != L';') {
            setting += c;
        }
    }
    if (setting.empty() || setting.front() != L'F') {
        return keep;
    }
    return kFunctionKeyBase + ReadDecimal(std::wstring_view(setting).substr(1));
}

// The number after the first occurrence of prefix, or none when the text does not hold the prefix.
std::optional<int> ReadTagged(std::wstring_view upper, std::wstring_view prefix) {
    const std::size_t at = upper.find(prefix);
    if (at == std::wstring_view::npos) {
        return std::nullopt;
    }
    return ReadDecimal(upper.substr(at + prefix.size()));
}

} // namespace

std::unique_ptr<xfAttribute> xfReadAttributeElement(xmlNodePtr element) {
    if (element == nullptr || element->type != XML_ELEMENT_NODE) {
        return nullptr;
    }
    const std::optional<std::wstring> id = xfXmlGetPropW(element, "XFATYP");
    if (!id) {
        return nullptr;
    }
    auto entry = std::make_unique<xfAttribute>();
    entry->keywordId = ReadDecimal(*id);
    const struct {
        const char* name;
        std::wstring xfAttribute::*member;
    } qualifiers[] = {
        {"XFC", &xfAttribute::xfc}, {"XFL", &xfAttribute::xfl}, {"XFG", &xfAttribute::xfg},
        {"XFU", &xfAttribute::xfu}, {"XFO", &xfAttribute::xfo}, {"XFF", &xfAttribute::xff},
    };
    for (const auto& q : qualifiers) {
        if (std::optional<std::wstring> text = xfXmlGetPropW(element, q.name)) {
            (*entry).*q.member = std::move(*text);
        }
    }
    if (const std::optional<std::wstring> sequence = xfXmlGetPropW(element, "XFS")) {
        entry->sequence = ReadDecimal(*sequence);
    }
    if (xmlNodePtr content = FirstContentChild(element); xfXmlIsTextNode(content)) {
        entry->valueText = xfXmlGetTextW(content);
    }
    entry->ParseParts();
    return entry;
}

xfFieldModel::xfFieldModel() : xfBaseModel(xfModelKind::Field) {
    xfFieldModel::Reset();
}

xfFieldModel::xfFieldModel(const std::wstring& name, wchar_t type) : xfFieldModel() {
    SetName(name);
    SetDataType(type);
}

// The description comes along whole except the second placement, which a copy does not carry.
xfFieldModel::xfFieldModel(const xfFieldModel& source) : xfField(source), xfBaseModel(xfModelKind::Field) {
    xfFieldModel::Reset();
    xfField::SetDPosX(-1);
    xfField::SetDPosY(-1);

    m_displayWidth = source.GetDisplayWidth();
    xfBaseModel::SetSizeX(source.xfBaseModel::GetSizeX());
    xfBaseModel::SetSizeY(source.xfBaseModel::GetSizeY());
    xfBaseModel::SetPosX(source.xfBaseModel::GetPosX());
    xfBaseModel::SetPosY(source.xfBaseModel::GetPosY());
    CopyDisplayFlags(source);
    // The cursor-keyword bits of the model base would travel here too, but the base keeps them only with
    // a filed entry, and a copy must not carry keyword entries.

    m_checkCodes = source.m_checkCodes; // their conditions stay empty
    m_textsA = source.m_textsA;
    SetOwner(source.GetOwner());
    m_parentModel = source.m_parentModel;
    m_dateKind = source.m_dateKind;
    m_sourceDateCode = source.m_sourceDateCode;
    m_valueDateCode = source.m_valueDateCode;
    m_mAttribute = source.m_mAttribute;
    m_fixedInputLength = source.m_fixedInputLength;
    m_inputLengthOverride = source.m_inputLengthOverride;
    m_dateRequired = source.m_dateRequired;
    m_defaultDateText = source.m_defaultDateText;
    m_editDateSeparator = source.m_editDateSeparator;

    // The source is a live model owned elsewhere; the copy only refers to it.
    m_source = const_cast<xfFieldModel*>(&source);
    m_autoEnterState = 0;
    m_referencedValue = 0;
    m_saveKeyId = m_deleteKeyId = m_loseKeyId = 0;
}

xfFieldModel::~xfFieldModel() = default;

// The model base offers no setter for its display-attribute flags; its own keyword path sets each flag
// with an empty condition, which is exactly what a copy must have.
void xfFieldModel::CopyDisplayFlags(const xfBaseModel& source) {
    static constexpr std::wstring_view kNames[] = {L"BL",  L"CS",  L"HI", L"ND", L"PC",  L"RI", L"UL",
                                                   L"MDT", L"OID", L"PR", L"SP", L"FIT", L"TN", L"D"};
    static_assert(std::size(kNames) == static_cast<std::size_t>(xfDisplayAttr::NotDisplayed));
    for (int i = 0; i < kDisplayAttrCount; ++i) {
        const auto attr = static_cast<xfDisplayAttr>(i);
        if (!source.HasDisplayAttr(attr)) {
            continue;
        }
        auto entry = std::make_unique<xfAttribute>();
        if (attr == xfDisplayAttr::NotDisplayed) {
            entry->keywordId = 2184;
        } else {
            entry->keywordId = 2041;
            entry->value = kNames[i];
        }
        xfBaseModel::AddAttribute(std::move(entry));
    }
}

void xfFieldModel::Reset() {
    m_checkCodes = 0;
    m_checkCodeConditions.resize(kCheckCodeConditionCount);
    m_firstData = 1;
    m_number = 0.0;
    m_value.clear();
    const wchar_t separator = xfGetUserSeparators().date;
    m_dateSeparator = separator;
    m_standardDateSeparator = separator;
    m_dateKind = 0;
    m_sourceDateCode = 0;
    m_valueDateCode = -1;
    m_editDateSeparator = 0;
    m_commandFlags.fill(-1);
    m_dimensionW = m_dimensionH = m_dimensionN = -1;
    m_inputLengthOverride = -1;

    m_referencedValue = 0;
    m_editArmed = 0;
    m_valueListBuilt = 0;
    m_attachedControl = nullptr;
    m_fixedInputLength = 0;
    m_padded = 0;
    m_dateRequired = 0;
    m_saveKeyId = m_deleteKeyId = m_loseKeyId = 0;
    m_changed = 0;
    m_displayWidth = 0;
    m_source = nullptr;
}

xfFieldOwner* xfFieldModel::GetFieldOwner() const {
    return dynamic_cast<xfFieldOwner*>(GetOwner());
}

std::unique_ptr<xfFieldModel> xfFieldModel::CreateFromElement(xmlNodePtr element, xfBaseModel* owner) {
    if (element == nullptr || element->type != XML_ELEMENT_NODE) {
        return nullptr;
    }
    std::optional<std::wstring> name = xfXmlGetPropW(element, "XFFLDN");
    if (!name || name->empty()) {
        return nullptr;
    }
    // The host puts the format's name before its fields' names. A name that is nothing but the format's
    // name is kept whole: it cannot be a prefix of nothing.
    if (const xfFieldOwner* format = dynamic_cast<xfFieldOwner*>(owner)) {
        const std::wstring prefix = format->GetOwnerFormatName();
        if (!prefix.empty() && name->size() > prefix.size() && name->starts_with(prefix)) {
            name->erase(0, prefix.size());
        }
    }
    auto field = std::make_unique<xfFieldModel>();
    field->SetName(*name);
    field->ReadProperties(element);
    field->SetOwner(owner);
    if (xmlNodePtr attrs = FirstContentChild(element); xfXmlIsElement(attrs, "ATTRS")) {
        for (xmlNodePtr child = attrs->children; child != nullptr; child = child->next) {
            if (!xfXmlIsElement(child, "ATTR")) {
                continue;
            }
            if (std::unique_ptr<xfAttribute> entry = xfReadAttributeElement(child)) {
                field->AddAttribute(std::move(entry));
            }
        }
    }
    return field;
}

// The properties of a field element, in this order; a property that is missing leaves its default.
void xfFieldModel::ReadProperties(xmlNodePtr element) {
    const auto prop = [element](const char* name) { return xfXmlGetPropW(element, name); };
    if (const auto text = prop("XFFLXT")) {
        SetXmlSafeName(*text);
    }
    if (auto text = prop("XFFLNE")) {
        SetExternalName(std::move(*text));
    }
    if (auto text = prop("XFDESC")) {
        SetDescription(std::move(*text));
    }
    if (const auto text = prop("XFFLDT"); text && !text->empty()) {
        SetDataType(text->front());
    }
    if (const auto text = prop("XFHIDD")) {
        SetHiddenFlag(text->starts_with(L'Y') ? 1 : 0);
    }
    // A negative length or decimals cannot be measured out; they read as none.
    if (const auto text = prop("XFLEN")) {
        SetLength(std::max(0, ReadDecimal(*text)));
    }
    if (const auto text = prop("XFDECP"); text && GetDataType() == L'N') {
        SetDecimals(std::max(0, ReadDecimal(*text)));
    }
    if (const auto text = prop("XFCTYP")) {
        int kind = ReadDecimal(*text);
        if (GetName().starts_with(L"WLOB_")) {
            kind = kFieldKindLargeObject;
        } else if (kind == kFieldKindFormatLevelOld) {
            kind = kFieldKindFormatLevel;
        }
        SetComponentKind(kind);
    }
    if (const auto text = prop("XFBSTY")) {
        SetWindowStyle(ReadUnsigned(*text).value_or(GetWindowStyle()));
    }
    if (const auto text = prop("XFXSTY")) {
        SetExtendedStyle(ReadUnsigned(*text).value_or(GetExtendedStyle()));
    }
    if (const auto text = prop("XFSIZX")) {
        SetSizeX(ReadDecimal(*text));
    }
    if (const auto text = prop("XFSIZY")) {
        SetSizeY(ReadDecimal(*text));
    }
    if (const auto text = prop("XFPOSX")) {
        SetPosX(ReadDecimal(*text));
    }
    if (const auto text = prop("XFPOSY")) {
        SetPosY(ReadDecimal(*text));
    }
    if (const auto text = prop("XDPOSX")) {
        SetDPosX(ReadDecimal(*text));
    }
    if (const auto text = prop("XDPOSY")) {
        SetDPosY(ReadDecimal(*text));
    }
    if (auto text = prop("XFC")) {
        m_qualifiers.xfc = std::move(*text);
    }
    if (auto text = prop("XFL")) {
        m_qualifiers.xfl = std::move(*text);
    }
    if (auto text = prop("XFU")) {
        m_qualifiers.xfu = std::move(*text);
    }
    if (auto text = prop("XFG")) {
        m_qualifiers.xfg = std::move(*text);
    }
}

bool xfFieldModel::AddAttribute(std::unique_ptr<xfAttribute> entry) {
    if (!entry) {
        return false;
    }
    // An entry that names no format ("N" or nothing) belongs to the field's format.
    if (entry->xff == L"N") {
        entry->xff.clear();
    }
    if (entry->xff.empty()) {
        if (const xfFieldOwner* format = GetFieldOwner()) {
            entry->xff = format->GetOwnerFormatName();
        }
    }
    if (entry->xfo.empty()) {
        entry->xfo = GetName();
    }

    const int id = entry->keywordId;
    if (id >= kKeywordServiceFirst && id <= kKeywordServiceLast) {
        return ApplyServiceKeyword(id);
    }
    if (IsIgnoredKeyword(id)) {
        return true;
    }
    switch (id) {
    case kKeywordTextA:
        AddConditionedText(m_textsA, *entry, true);
        return true;
    case kKeywordTextB:
        AddConditionedText(m_textsB, *entry, false);
        return true;
    case kKeywordCheckCode:
        ApplyAttribute(*entry);
        return true;
    case kKeywordEditCode:
        // What the edit code makes of the display width is the edit rules' to add.
        m_editCode = entry->value;
        return true;
    case kKeyword2047:
        m_keyword2047 = entry->value;
        return true;
    case kKeywordEditWord:
        // The user's separators and the display width are the edit rules' to add.
        m_editWord = entry->value;
        return true;
    case kKeywordClearValue:
        SetValue(std::wstring(), true);
        return true;
    case kKeywordCompositeFallback:
        m_compositeFallbacks.push_back({entry->value, entry->condition});
        return true;
    case kKeywordDimensions:
        if (IsDimensionKind(GetComponentKind()) || IsDocumentKind(GetComponentKind())) {
            ApplyDimensions(*entry);
            return true;
        }
        break;
    case kKeywordFixedInputLength:
        m_fixedInputLength = 1;
        return true;
    case kKeywordValueList:
    case kKeywordDateConversion:
        // The value list and the date conversion are built from these entries by the value and date rules;
        // until those read them here they stay filed, so nothing the host sent is lost.
        break;
    default:
        break;
    }
    return xfBaseModel::AddAttribute(std::move(entry));
}

void xfFieldModel::AddConditionedText(std::vector<xfConditionedText>& list, const xfAttribute& entry,
                                      bool textA) {
    xfConditionedText item;
    const std::wstring_view valueText = entry.valueText;
    if (!textA || valueText.starts_with(L"T(") || valueText.starts_with(L"R(")) {
        xfValueParts parts = entry.SplitValue();
        item.text = std::move(parts.value);
        item.condition = std::move(parts.condition);
    } else {
        item.text = entry.valueText;
        if (GetComponentKind() == 47) {
            std::erase(item.text, L'\u0085');
        }
    }
    const bool first = list.empty();
    if (first && item.condition.empty()) {
        m_value = item.text;
    }
    list.push_back(std::move(item));
}

void xfFieldModel::ApplyAttribute(const xfAttribute& entry) {
    static constexpr struct {
        std::wstring_view name;
        xfCheckCode code;
    } kCodes[] = {
        {L"LC", xfCheckCode::LowerCase},  {L"RZ", xfCheckCode::RightZero},  {L"ER", xfCheckCode::AutoEnter},
        {L"AB", xfCheckCode::AllowBlank}, {L"RB", xfCheckCode::RightBlank},
    };
    for (const auto& c : kCodes) {
        if (entry.value == c.name) {
            m_checkCodes |= xfCheckCodeFlag(c.code);
            m_checkCodeConditions.at(static_cast<std::size_t>(c.code)) = entry.condition;
            return;
        }
    }
}

void xfFieldModel::ApplyDimensions(const xfAttribute& entry) {
    const std::wstring upper = AsciiUpper(entry.value);
    if (IsDimensionKind(GetComponentKind())) {
        if (const auto w = ReadTagged(upper, L"W:")) {
            m_dimensionW = *w;
        }
        if (const auto h = ReadTagged(upper, L"H:")) {
            m_dimensionH = *h;
        }
        if (const auto n = ReadTagged(upper, L"N:")) {
            m_dimensionN = *n;
        }
        return;
    }
    if (const auto w = ReadTagged(upper, L"W:"); w && *w > 0) {
        SetSizeX(*w);
    }
    if (const auto h = ReadTagged(upper, L"H:"); h && *h > 0) {
        SetSizeY(*h);
    }
    m_saveKeyId = ReadKeySetting(upper, L"S:", L"SAVE:", m_saveKeyId);
    m_deleteKeyId = ReadKeySetting(upper, L"D:", L"DELETE:", m_deleteKeyId);
    m_loseKeyId = ReadKeySetting(upper, L"L:", L"LOSE:", m_loseKeyId);
}

bool xfFieldModel::ApplyServiceKeyword(int id) {
    // A service field is the format's business, never shown, whether or not the format could be told.
    xfFieldOwner* format = GetFieldOwner();
    if (format != nullptr) {
        format->AddServiceField(id, *this);
    }
    if (id == 3002) {
        m_serviceField3002 = 1;
    } else if (id == 3004) {
        m_serviceField3004 = 1;
    }
    SetHiddenFlag(1);
    SetHidden(1);
    return format != nullptr;
}

void xfFieldModel::SetValue(const std::wstring& text, bool notify) {
    if (m_changed == 0) {
        m_previousValue = m_value;
    }
    m_value = text;
    if (notify) {
        // A plain refresh: observers read what they need from the model.
        UpdateAllObservers(nullptr, xfModelEventMessage(0, 0, 0));
    }
    // Still to come with the value rules: the number of a numeric field follows its value, and a settings
    // field (keyword 601) hands its settings text to its format.
}

int xfFieldModel::GetSizeX() const {
    const int v = xfBaseModel::GetSizeX();
    return v != 0 ? v : xfField::GetSizeX();
}

int xfFieldModel::GetSizeY() const {
    const int v = xfBaseModel::GetSizeY();
    return v != 0 ? v : xfField::GetSizeY();
}

int xfFieldModel::GetPosX() const {
    const int v = xfBaseModel::GetPosX();
    return v != 0 ? v : xfField::GetPosX();
}

int xfFieldModel::GetPosY() const {
    const int v = xfBaseModel::GetPosY();
    return v != 0 ? v : xfField::GetPosY();
}

void xfFieldModel::SetSizeX(int v) {
    xfBaseModel::SetSizeX(v);
    if (xfField::GetSizeX() == 0) {
        xfField::SetSizeX(v);
    }
}

void xfFieldModel::SetSizeY(int v) {
    xfBaseModel::SetSizeY(v);
    if (xfField::GetSizeY() == 0) {
        xfField::SetSizeY(v);
    }
}

void xfFieldModel::SetPosX(int v) {
    xfBaseModel::SetPosX(v);
    if (xfField::GetPosX() == 0) {
        xfField::SetPosX(v);
    }
}

void xfFieldModel::SetPosY(int v) {
    xfBaseModel::SetPosY(v);
    if (xfField::GetPosY() == 0) {
        xfField::SetPosY(v);
    }
}

void xfFieldModel::ResetGeometryOverrides() {
    xfBaseModel::SetSizeX(xfField::GetSizeX());
    xfBaseModel::SetSizeY(xfField::GetSizeY());
    ResetPositionOverrides();
}

void xfFieldModel::ResetPositionOverrides() {
    xfBaseModel::SetPosX(xfField::GetPosX());
    xfBaseModel::SetPosY(xfField::GetPosY());
}

// Each override is in force when its own value was set.
int xfFieldModel::GetBackgroundColour(const xfFieldColourSource& styles) const {
    if (IsAuxXSet()) {
        return GetAuxX();
    }
    const xfFieldOwner* format = GetFieldOwner();
    return styles.GetFieldColour(format != nullptr ? format->GetDisplayFileLibrary() : std::wstring(),
                                 HasWindowBackground(GetComponentKind()) ? xfFieldStyleColour::Window
                                                                         : xfFieldStyleColour::ButtonFace);
}

int xfFieldModel::GetTextColour(const xfFieldColourSource& styles) const {
    if (IsAuxYSet()) {
        return GetAuxY();
    }
    const xfFieldOwner* format = GetFieldOwner();
    return styles.GetFieldColour(format != nullptr ? format->GetDisplayFileLibrary() : std::wstring(),
                                 HasWindowText(GetComponentKind()) ? xfFieldStyleColour::WindowText
                                                                   : xfFieldStyleColour::ButtonText);
}
