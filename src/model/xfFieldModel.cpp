/*
 * Turns the field elements of a display-file description into live field models and carries each
 * field's value between the host's form and the user's. CreateFromElement reads the name and the
 * properties and then hands each keyword to AddAttribute, which applies it to the field, files it
 * for a later FindAttribute, or does both. The value text is the master copy: StoreValue derives
 * the number from it, GetShownText chooses what stands in it, FormatForDisplay edits it for the
 * screen and FormatPlainValue takes the typed text back to the host's form. Rarely used texts live
 * in a cold state that copies of a field share until one of them writes. Order counts while a
 * field is built, because keywords consult the type, length, decimals, kind and owner, and some
 * consult keywords already applied.
 */
#include "xfFieldModel.h"

#include "xfNumberText.h"

#include "DateFunctions.h"
#include "FieldDates.h"
#include "xfDescriptionLimits.h"
#include "xfText.h"
#include "xfUserSeparators.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cwchar>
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

} // namespace

// Size and position go to the model, the design placement to the description; a field model passes
// itself as both. A property that yields no number leaves the earlier setting as it stands, so
// defaults must be in place before the call. The text in described is handed on with each reading
// to say whose number it is.
void xfReadDescribedGeometry(xmlNodePtr element, xfBaseModel& model, xfDescriptionGeometry& description,
                             std::wstring_view described) {
    const auto read = [&](const char* property, xfDescribedRange range) {
        return xfReadDescribedNumber(element, property, range, described);
    };
    if (const auto v = read("XFSIZX", kWidthRange)) {
        model.SetSizeX(*v);
    }
    if (const auto v = read("XFSIZY", kHeightRange)) {
        model.SetSizeY(*v);
    }
    if (const auto v = read("XFPOSX", kColumnRange)) {
        model.SetPosX(*v);
    }
    if (const auto v = read("XFPOSY", kLineRange)) {
        model.SetPosY(*v);
    }
    if (const auto v = read("XDPOSX", kDesignColumnRange)) {
        description.SetDPosX(*v);
    }
    if (const auto v = read("XDPOSY", kDesignLineRange)) {
        description.SetDPosY(*v);
    }
}

// Overwrites just those texts whose property is present. The caller therefore starts with an empty
// set when it wants to know what this element alone gave.
void xfReadQualifierTexts(xmlNodePtr element, xfQualifierTexts& qualifiers) {
    const auto prop = [element](const char* name) { return xfXmlGetPropW(element, name); };
    if (auto text = prop("XFC")) {
        qualifiers.xfc = std::move(*text);
    }
    if (auto text = prop("XFL")) {
        qualifiers.xfl = std::move(*text);
    }
    if (auto text = prop("XFU")) {
        qualifiers.xfu = std::move(*text);
    }
    if (auto text = prop("XFG")) {
        qualifiers.xfg = std::move(*text);
    }
}

int xfReadDecimal(std::wstring_view text) {
    return xfReadInt(text);
}

// Reads leading white space, one optional sign and the digits up to the first other character;
// without a digit directly after the sign there is no result. A minus wraps around in 32 bits, so
// a style written as a signed number keeps its bits: "-2147483648" gives 0x80000000 and "-1" gives
// 0xFFFFFFFF.
std::optional<std::uint32_t> xfReadUnsigned(std::wstring_view text) {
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
        // Tested after each digit, so the 64-bit value never grows beyond ten times the 32-bit
        // range and cannot overflow, however long the text is. A number too large gives the
        // highest value, whatever its sign.
        if (value > UINT32_MAX) {
            return UINT32_MAX;
        }
    }
    const auto result = static_cast<std::uint32_t>(value);
    return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

namespace {

// Works on the bytes of the node and knows just the four white space characters of XML, so a
// non-breaking space counts as content. A text node with null or empty content is blank.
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
    // Three characters hold "F" and two digits. With a one-digit key the third is whatever
    // follows, which is why ";" is dropped below.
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
    // A setting that does not begin with "F" names no function key, and the key in force stays.
    if (setting.empty() || setting.front() != L'F') {
        return keep;
    }
    return kFunctionKeyBase + xfReadDecimal(std::wstring_view(setting).substr(1));
}

std::wstring WithoutBlanks(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        if (c != L' ') {
            out.push_back(c);
        }
    }
    return out;
}

// `text` left-filled with "0" to `width` characters.
std::wstring ZeroFilled(std::wstring text, std::size_t width) {
    if (text.size() < width) {
        text.insert(0, width - text.size(), L'0');
    }
    return text;
}

// The last `count` characters (all of a shorter text).
std::wstring LastChars(std::wstring_view text, std::size_t count) {
    return std::wstring(text.substr(text.size() > count ? text.size() - count : 0));
}

// Widens character by character without a code page, which is right for ASCII such as the digits
// and sign of a number, and for nothing beyond it.
std::wstring Widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// An edit word's separators as the user writes them. Without decimals the word's "." (else its ",") are
// digit-group separators. With decimals the separator that comes last is the decimal point: when the user
// writes another one, it becomes the user's and the other separator the user's thousands separator.
void ToUserSeparators(std::wstring& word, int decimals, const xfUserSeparators& separators) {
    // Example with two decimals, a user who writes "." for decimals and "," for thousands, and the
    // word "   .   ,  ": the last separator is the ",", so it is taken out, the "." becomes ",",
    // and "." goes in at the old place, giving "   ,   .  ". Each separator is replaced by one
    // character, so the word keeps its length and its digit positions.
    const auto replaceAll = [&word](wchar_t from, wchar_t to) {
        std::replace(word.begin(), word.end(), from, to);
    };
    if (decimals == 0) {
        if (word.find(L'.') != std::wstring::npos && separators.thousands != L'.') {
            replaceAll(L'.', separators.thousands);
        } else if (word.find(L',') != std::wstring::npos && separators.thousands != L',') {
            replaceAll(L',', separators.thousands);
        }
        return;
    }
    const std::size_t last = word.find_last_of(L".,");
    if (last == std::wstring::npos || word[last] == separators.decimal) {
        return;
    }
    const wchar_t other = word[last] == L'.' ? L',' : L'.';
    word.erase(last, 1);
    replaceAll(other, separators.thousands);
    word.insert(last, 1, separators.decimal);
}

// The separator a date edit word puts between its parts: its first character that is neither a blank nor
// one of the word's digit positions and markers ("0", "*", "&"); 0 when it has none. A date word such as
// "0  /  /  " begins with its zero-suppression mark, which is no separator.
wchar_t EditWordDateSeparator(std::wstring_view word) {
    for (const wchar_t c : word) {
        if (c != L' ' && c != L'0' && c != L'*' && c != L'&') {
            return c;
        }
    }
    return 0;
}

// Shared by the whole process and not owned: whoever sets a source keeps it alive until another
// one, or null, has taken its place. Null means no source, and kind 35 then shows the object text
// itself.
std::atomic<const xfIconReferenceSource*> g_iconSource{nullptr};

// The number after the first occurrence of prefix, or none when the text does not hold the prefix.
std::optional<int> ReadTagged(std::wstring_view upper, std::wstring_view prefix) {
    const std::size_t at = upper.find(prefix);
    if (at == std::wstring_view::npos) {
        return std::nullopt;
    }
    return xfReadDecimal(upper.substr(at + prefix.size()));
}

} // namespace

// The result is a view into the caller's text and must not outlive it; never pass a temporary
// string and keep the view.
std::wstring_view xfTrimLeadingWhite(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])) != 0) {
        ++i;
    }
    return text.substr(i);
}

// Maps ASCII and Latin-1 letters without asking the locale, so the same text gives the same result
// on each machine. Lower and upper case lie 0x20 apart in both ranges. The division sign U+00F7 is
// left out because 0x20 below it stands the multiplication sign, and U+00FF has its capital
// outside Latin-1, at U+0178. Other characters stay as they are.
std::wstring xfUserUpper(std::wstring_view text) {
    std::wstring upper(text);
    for (wchar_t& c : upper) {
        if ((c >= L'a' && c <= L'z') || (c >= L'\u00E0' && c <= L'\u00FE' && c != L'\u00F7')) {
            c = static_cast<wchar_t>(c - 0x20);
        } else if (c == L'\u00FF') {
            c = L'\u0178';
        }
    }
    return upper;
}

void xfSetIconReferenceSource(const xfIconReferenceSource* source) {
    g_iconSource.store(source);
}

namespace {

// The value of a plain decimal text ("-1234.50": a sign, at most 15 digits, at most one ".", nothing after
// them that could continue the number), which a division of two exact doubles gives correctly rounded,
// as the exact reading does; none for any other text.
std::optional<double> ReadPlainDecimal(std::wstring_view text) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr std::size_t kMaxDigits = 15;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::size_t decimals = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') {
            // Leading zeros count as digits too, so a zero-filled text of 16 digits is left to the
            // exact reading, although its value is small.
            if (++digits > kMaxDigits) {
                return std::nullopt;
            }
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - L'0');
            decimals += point ? 1 : 0;
        } else if (c == L'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // An exponent, or text before the number, is the exact reading's.
    if (digits == 0 || (i < text.size() && (text[i] == L'e' || text[i] == L'E'))) {
        return std::nullopt;
    }
    // Returned before the sign is applied, so "-0" and "-0.00" give plain zero and not a negative
    // zero.
    if (mantissa == 0) {
        return 0.0;
    }
    const double value = static_cast<double>(mantissa) / kPowersOfTen[decimals];
    return negative ? -value : value;
}

} // namespace

// The short way and the exact way must agree on each text the short way accepts; it is there to
// spare usual values the decimal arithmetic. Text beginning with a blank has no digit where the
// short way looks and so takes the exact way.
double xfWtof(std::wstring_view text) {
    if (const std::optional<double> plain = ReadPlainDecimal(text)) {
        return *plain;
    }
    return xfDecimal::FromText(text).ToDouble();
}

// Gives null for anything that is not an element or has no "XFATYP", and the caller skips such an
// entry. The caller owns the result.
std::unique_ptr<xfAttribute> xfReadAttributeElement(xmlNodePtr element) {
    if (element == nullptr || element->type != XML_ELEMENT_NODE) {
        return nullptr;
    }
    const std::optional<std::wstring> id = xfXmlGetPropW(element, "XFATYP");
    if (!id) {
        return nullptr;
    }
    auto entry = std::make_unique<xfAttribute>();
    entry->keywordId = xfReadDecimal(*id);
    // Pairs each property with the member that takes it, so a further qualifier needs one more row
    // here and no new branch.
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
        entry->sequence = xfReadDecimal(*sequence);
    }
    // The value is text just when the first child with content is a text node; if an element comes
    // first, the value text stays empty.
    if (xmlNodePtr content = FirstContentChild(element); xfXmlIsTextNode(content)) {
        entry->valueText = xfXmlGetTextW(content);
    }
    // Must come last: the value and condition that the keyword handlers read are not filled from
    // properties above, so the split needs the complete value text.
    entry->ParseParts();
    return entry;
}

xfFieldModel::xfFieldModel() : xfDescribedModel(xfModelKind::Field) {
    xfFieldModel::Reset();
}

xfFieldModel::xfFieldModel(const std::wstring& name, wchar_t type) : xfFieldModel() {
    SetName(name);
    SetDataType(type);
}

// The description comes along whole except the second placement, which a copy does not carry.
xfFieldModel::xfFieldModel(const xfFieldModel& source) : xfDescribedModel(source, xfModelKind::Field) {
    xfFieldModel::Reset();
    xfField::SetDPosX(-1);
    xfField::SetDPosY(-1);

    m_displayWidth = source.GetDisplayWidth();
    // The calls name the base class to switch off virtual dispatch, so the stored numbers are
    // copied as they are, without what an override would add.
    xfBaseModel::SetSizeX(source.xfBaseModel::GetSizeX());
    xfBaseModel::SetSizeY(source.xfBaseModel::GetSizeY());
    xfBaseModel::SetPosX(source.xfBaseModel::GetPosX());
    xfBaseModel::SetPosY(source.xfBaseModel::GetPosY());
    CopyFlagsOf(source);

    // With the conditions left behind, GetCheckCodeCondition gives the empty text for a copy, and
    // IsAutoEnterReady takes that as a condition that holds.
    m_checkCodes = source.m_checkCodes; // their conditions stay empty
    // Brings along the first group of conditioned texts and the default date text. Edit code, edit
    // word and value list stay with the source field.
    m_cold = source.ColdStateForCopy();
    m_mAttribute = source.m_mAttribute;
    SetOwner(source.GetOwner());
    m_parentModel = source.m_parentModel;
    m_dateKind = source.m_dateKind;
    m_sourceDateCode = source.m_sourceDateCode;
    m_valueDateCode = source.m_valueDateCode;
    m_fixedInputLength = source.m_fixedInputLength;
    m_inputLengthOverride = source.m_inputLengthOverride;
    m_dateRequired = source.m_dateRequired;
    m_editDateSeparator = source.m_editDateSeparator;

    // The source is a live model owned elsewhere; the copy only refers to it.
    m_source = const_cast<xfFieldModel*>(&source);
    m_autoEnterState = 0;
    m_referencedValue = 0;
    m_saveKeyId = m_deleteKeyId = m_loseKeyId = 0;
}

xfFieldModel::~xfFieldModel() = default;

// Readers get a shared empty state instead of null and need no test. Do not hold the reference
// across a call of WritableCold, which may put another object in its place.
const xfFieldModel::ColdState& xfFieldModel::Cold() const {
    static const ColdState none;
    return m_cold ? *m_cold : none;
}

// Every write to the cold state must come through here. A state that another model also holds is
// cloned first, so the change shows in this field alone.
xfFieldModel::ColdState& xfFieldModel::WritableCold() {
    if (!m_cold) {
        m_cold = std::make_shared<ColdState>();
    } else if (m_cold.use_count() > 1) {
        m_cold = std::make_shared<ColdState>(*m_cold);
    }
    // Copies made from now on take what is about to change.
    m_coldForCopies.reset();
    return *m_cold;
}

// Builds the reduced state once and gives the same object to each further copy, so a thousand rows
// hold one set of texts between them. It is separate from the source's own state, and a copy that
// writes clones it because the source still holds it. A field with neither text gives null, and
// the copy then has no cold state.
std::shared_ptr<xfFieldModel::ColdState> xfFieldModel::ColdStateForCopy() const {
    const ColdState& cold = Cold();
    if (cold.textsA.empty() && cold.defaultDateText.empty()) {
        return nullptr;
    }
    if (!m_coldForCopies) {
        auto copied = std::make_shared<ColdState>();
        copied->textsA = cold.textsA;
        copied->defaultDateText = cold.defaultDateText;
        m_coldForCopies = std::move(copied);
    }
    return m_coldForCopies;
}

void xfFieldModel::SetSecondaryText(std::wstring text) {
    // Writing an equal text would create or clone the state for nothing and throw away the one
    // kept for copies.
    if (text != Cold().secondaryText) {
        WritableCold().secondaryText = std::move(text);
    }
}

void xfFieldModel::SetQualifierTexts(xfQualifierTexts texts) {
    WritableCold().qualifiers = std::move(texts);
}

void xfFieldModel::SetDefaultDateText(std::wstring text) {
    if (text != Cold().defaultDateText) {
        WritableCold().defaultDateText = std::move(text);
    }
}

// Puts the value, date and key state back to the beginning; the description and the cold state are
// not touched. Here -1 stands for "not given": GetInputLength tests for it, and a value date code
// of -1 keeps UsesDateConversion false. The first-data flag goes to 1, which lets GetShownText
// fall back on a default value.
void xfFieldModel::Reset() {
    m_checkCodes = 0;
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

// Null both when there is no owner and when the owner is a model of another sort, so each caller
// has to test the result.
xfFieldOwner* xfFieldModel::GetFieldOwner() const {
    return dynamic_cast<xfFieldOwner*>(GetOwner());
}

// Gives null for a missing element or name; otherwise the caller owns the field, which merely
// remembers its owner. The steps depend on each other: the properties come before the keywords,
// because these look at kind, type, length and decimals, and the owner is set before them, because
// AddAttribute asks it for the format's name and reports service fields to it.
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
        // With the format "FMT01", "FMT01CUST" becomes "CUST", while a field called just "FMT01"
        // keeps its name.
        if (!prefix.empty() && name->size() > prefix.size() && name->starts_with(prefix)) {
            name->erase(0, prefix.size());
        }
    }
    auto field = std::make_unique<xfFieldModel>();
    field->SetName(*name);
    field->ReadProperties(element);
    field->SetOwner(owner);
    // The keywords are found only when "ATTRS" is the first child with content. Children of it
    // that are not "ATTR" are passed over, and an entry that cannot be read does not stop the ones
    // after it.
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
    // SetName has already derived the XML-safe and the external name from the field's name; these
    // two properties replace what it derived.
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
    // Any value that does not begin with a capital "Y" means shown, and clears the flag.
    if (const auto text = prop("XFHIDD")) {
        SetHiddenFlag(text->starts_with(L'Y') ? 1 : 0);
    }
    // A negative length or decimals cannot be measured out; they read as none. A numeric field holds at
    // most 63 digits, any other field 32,767 characters.
    const bool numeric = GetDataType() == L'N';
    if (const auto v = xfReadDescribedNumber(element, "XFLEN",
                                             numeric ? kNumericLengthRange : kFieldLengthRange, GetName())) {
        SetLength(*v);
    }
    if (numeric) {
        if (const auto v = xfReadDescribedNumber(element, "XFDECP", kDecimalsRange, GetName())) {
            SetDecimals(*v);
        }
    }
    // Both corrections belong to a kind the element gives: a name beginning with "WLOB_" wins over
    // the number, and the older code 807 is turned into 804, so later code has one number to
    // compare with. Without the property the default kind stays.
    if (const auto text = prop("XFCTYP")) {
        int kind = xfReadDecimal(*text);
        if (GetName().starts_with(L"WLOB_")) {
            kind = kFieldKindLargeObject;
        } else if (kind == kFieldKindFormatLevelOld) {
            kind = kFieldKindFormatLevel;
        }
        SetComponentKind(kind);
    }
    if (const auto text = prop("XFBSTY")) {
        // Text that holds no number keeps the current style instead of clearing it to 0, which
        // would take away the child and visible bits.
        SetWindowStyle(xfReadUnsigned(*text).value_or(GetWindowStyle()));
    }
    if (const auto text = prop("XFXSTY")) {
        SetExtendedStyle(xfReadUnsigned(*text).value_or(GetExtendedStyle()));
    }
    xfReadDescribedGeometry(element, *this, *this, GetName());
    xfQualifierTexts qualifiers;
    xfReadQualifierTexts(element, qualifiers);
    // Stored only when one of them has text, so a field without qualifiers does not get a cold
    // state for four empty strings.
    if (!qualifiers.xfc.empty() || !qualifiers.xfl.empty() || !qualifiers.xfg.empty() ||
        !qualifiers.xfu.empty()) {
        WritableCold().qualifiers = std::move(qualifiers);
    }
}

// Takes the entry over. A case that returns has used the entry up, and FindAttribute will not find
// it later; a case that breaks leaves it to be filed by the base class. The service range is
// tested first, then the ignored keywords. False means there was no entry, a service keyword met
// no format, or the base class refused.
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
    // An entry without a field name of its own belongs to this field.
    if (entry->xfo.empty()) {
        entry->xfo = GetName();
    }

    const int id = entry->keywordId;
    if (id >= kKeywordServiceFirst && id <= kKeywordServiceLast) {
        return ApplyServiceKeyword(*entry);
    }
    if (IsIgnoredKeyword(id)) {
        return true;
    }
    switch (id) {
    case kKeywordTextA:
        AddConditionedText(WritableCold().textsA, *entry, true);
        return true;
    case kKeywordTextB:
        AddConditionedText(WritableCold().textsB, *entry, false);
        return true;
    case kKeywordCheckCode:
        ApplyAttribute(*entry);
        return true;
    case kKeywordEditCode:
        ApplyEditCode(*entry);
        return true;
    case kKeyword2047:
        WritableCold().keyword2047 = entry->value;
        return true;
    case kKeywordEditWord:
        ApplyEditWord(*entry);
        return true;
    case kKeywordClearValue:
        // Goes through SetValue and not straight to the member, so the number follows and the
        // observers hear of it.
        SetValue(std::wstring(), true);
        return true;
    case kKeywordCompositeFallback:
        WritableCold().compositeFallbacks.push_back({entry->value, entry->condition});
        return true;
    case kKeywordDimensions:
        // For a kind that takes no dimensions the entry is filed unread. The kind must therefore
        // be known before this keyword arrives.
        if (IsDimensionKind(GetComponentKind()) || IsDocumentKind(GetComponentKind())) {
            ApplyDimensions(*entry);
            return true;
        }
        break;
    case kKeywordFixedInputLength:
        m_fixedInputLength = 1;
        return true;
    case kKeywordValueList:
        // Built here; the entry stays filed as the host sent it.
        BuildValueList(entry->value);
        break;
    // Applied and filed as well. It looks at the edit code and edit word seen so far, so they have
    // their effect when they come before it.
    case kKeywordDateConversion:
        ApplyDateConversion(*entry);
        break;
    default:
        break;
    }
    return xfBaseModel::AddAttribute(std::move(entry));
}

// An entry of the second group is split into text and condition each time. One of the first group
// is split only when it begins with "T(" or "R("; otherwise its whole value text is the text,
// without a condition. The order of arrival is kept, because GetShownText takes the first text
// whose condition holds.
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
            // U+0085 is the next-line character; kind 47 gets its text without these breaks.
            std::erase(item.text, L'\u0085');
        }
    }
    const bool first = list.empty();
    // The first text of a list becomes the value at once if nothing conditions it. Observers are
    // not told.
    if (first && item.condition.empty()) {
        m_value = item.text;
    }
    list.push_back(std::move(item));
}

// Gives the empty text for a code without a condition and for a field that never stored one, so
// the two cannot be told apart here.
const std::wstring& xfFieldModel::GetCheckCodeCondition(xfCheckCode c) const {
    static const std::wstring none;
    const auto i = static_cast<std::size_t>(c);
    return m_checkCodeConditions && i < m_checkCodeConditions->size() ? (*m_checkCodeConditions)[i] : none;
}

// The code must match exactly, in upper case and without blanks; an unknown one changes nothing. A
// code that comes twice keeps the condition of the later entry. The array of conditions is made
// with the first code found, and a field without check codes does not carry one.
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
            if (!m_checkCodeConditions) {
                m_checkCodeConditions =
                    std::make_unique<std::array<std::wstring, kCheckCodeConditionCount>>();
            }
            m_checkCodeConditions->at(static_cast<std::size_t>(c.code)) = entry.condition;
            return;
        }
    }
}

// Each tag is searched for in the whole text, so their order does not matter, and a missing tag
// leaves its setting alone. Kinds 35 and 49 store the numbers as picture dimensions and leave the
// field's own size as it is. The document kinds change that size, but only for numbers above zero,
// and read their three keys besides.
void xfFieldModel::ApplyDimensions(const xfAttribute& entry) {
    const std::wstring upper = xfAsciiUpper(entry.value);
    if (IsDimensionKind(GetComponentKind())) {
        if (const auto w = ReadTagged(upper, L"W:")) {
            m_dimensionW = xfBoundDescribedNumber(*w, kPicturePixelRange, "W:", GetName());
        }
        if (const auto h = ReadTagged(upper, L"H:")) {
            m_dimensionH = xfBoundDescribedNumber(*h, kPicturePixelRange, "H:", GetName());
        }
        if (const auto n = ReadTagged(upper, L"N:")) {
            m_dimensionN = xfBoundDescribedNumber(*n, kPictureCountRange, "N:", GetName());
        }
        return;
    }
    if (const auto w = ReadTagged(upper, L"W:"); w && *w > 0) {
        SetSizeX(xfBoundDescribedNumber(*w, kWidthRange, "W:", GetName()));
    }
    if (const auto h = ReadTagged(upper, L"H:"); h && *h > 0) {
        SetSizeY(xfBoundDescribedNumber(*h, kHeightRange, "H:", GetName()));
    }
    // The key in force is passed as the one to keep, so a text without the tag, or with a setting
    // that is no function key, does not clear it.
    m_saveKeyId = ReadKeySetting(upper, L"S:", L"SAVE:", m_saveKeyId);
    m_deleteKeyId = ReadKeySetting(upper, L"D:", L"DELETE:", m_deleteKeyId);
    m_loseKeyId = ReadKeySetting(upper, L"L:", L"LOSE:", m_loseKeyId);
}

// Keyword 3002 files its condition in the first work-list place and 3004 in the second; the others
// of the range just report the field to the format. The result tells whether there was a format to
// report to.
bool xfFieldModel::ApplyServiceKeyword(const xfAttribute& entry) {
    // A service field is the format's business, never shown, whether or not the format could be told.
    const int id = entry.keywordId;
    xfFieldOwner* format = GetFieldOwner();
    if (format != nullptr) {
        format->AddServiceField(id, *this);
    }
    if (id == 3002) {
        m_serviceField3002 = 1;
        m_workListConditions[0] = entry.condition;
    } else if (id == 3004) {
        m_serviceField3004 = 1;
        m_workListConditions[1] = entry.condition;
    }
    // Two flags are set: the description's, which says the field is hidden by design, and the
    // model's own.
    SetHiddenFlag(1);
    SetHidden(1);
    return format != nullptr;
}

// Without a condition a displayed field needs attention at all times; with one, it does so until
// the condition holds. A field that is not displayed never does.
bool xfFieldModel::NeedsAttention(int list) {
    if (IsDisplayed() == 0) {
        return false;
    }
    const std::wstring& condition = GetWorkListCondition(list);
    return condition.empty() || !ConditionHolds(condition);
}

// Each override is in force when its own value was set.
int xfFieldModel::GetBackgroundColour(const xfFieldColourSource& styles) const {
    if (IsAuxXSet()) {
        return GetAuxX();
    }
    // A field without a format asks for its colour with an empty library name, so the colour
    // source has to cope with one.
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

// ---------------------------------------------------------------------------
// Values and the texts made of them

void xfFieldModel::StoreValue(std::wstring text) {
    m_value = std::move(text);
    if (GetDataType() == L'N') {
        m_number = xfWtof(m_value);
    }
}

// Compares before it stores and notifies after, so an observer that reads the model sees the new
// text and the new number together. Observers are told even when the text is the same. The
// format's settings are applied last, when the field itself is up to date.
void xfFieldModel::SetValue(const std::wstring& text, bool notify) {
    const bool differs = text != m_value;
    // Only a settings field needs the value before the call.
    const bool settingsField = FindAttribute(kKeywordSettingsField) != nullptr;
    const std::wstring before = settingsField ? m_value : std::wstring();
    // While the field is marked as changed, the previous value stays what it was when the change
    // began, however many texts are set after that.
    if (m_changed == 0) {
        m_previousValue = m_value;
    }
    // The number follows before the observers look.
    StoreValue(text);
    if (notify) {
        // A plain refresh: observers read what they need from the model.
        UpdateAllObservers(nullptr, xfModelEventMessage(0, 0, 0));
    }
    if (settingsField) {
        ApplySettingsField(before, differs);
    }
}

// A settings field carries its format's settings: an emptied value takes the entry's text, whose part in
// apostrophes is the settings text.
void xfFieldModel::ApplySettingsField(const std::wstring& before, bool differs) {
    const xfAttribute* entry = FindAttribute(kKeywordSettingsField);
    xfFieldOwner* format = entry != nullptr ? GetFieldOwner() : nullptr;
    if (format == nullptr) {
        return;
    }
    std::wstring settings;
    if (!m_value.empty()) {
        settings = m_value;
    } else {
        StoreValue(entry->valueText);
        settings = m_value;
        const std::size_t open = m_value.find(L'\'');
        const std::size_t close = open == std::wstring::npos ? open : m_value.find(L'\'', open + 1);
        if (close != std::wstring::npos) {
            settings = m_value.substr(open + 1, close - open - 1);
            if (settings != before) {
                format->ApplySettings(settings);
                // Leaves here so that the same settings are not applied a second time below.
                return;
            }
        }
    }
    if (differs) {
        format->ApplySettings(settings);
    }
}

void xfFieldModel::SetNumber(double x, bool notify) {
    SetNumber(xfDecimal::FromDouble(x), notify);
}

// Builds the value text and stores it through SetValue, which reads the number back from that
// text; number and text therefore carry the same decimals.
void xfFieldModel::SetNumber(const xfDecimal& x, bool notify) {
    const int decimals = GetDecimals();
    if (decimals > 0) {
        SetValue(x.ToText(decimals), notify);
        return;
    }
    // Without decimals the integer part counts, cut toward zero.
    std::string digits;
    x.IntegerDigits(digits, 0);
    // The sign is dropped when nothing but zero is left: -0.7 becomes "0" and not "-0", while
    // -12.9 becomes "-12".
    std::wstring text = x.IsNegative() && digits != "0" ? L"-" : L"";
    text += Widen(digits);
    SetValue(text, notify);
}

// More than a getter: it may store a new value before it returns it, but does so without telling
// the observers. Texts of the second group go first, and step in while the field has had no data
// or its value is empty. The first group counts only when there is no second, and then replaces
// the value on each call. If no condition holds, the value becomes empty. The reference is good
// until the value next changes.
const std::wstring& xfFieldModel::GetShownText() {
    const auto firstHolding = [this](const std::vector<xfConditionedText>& texts) {
        for (const xfConditionedText& t : texts) {
            if (ConditionHolds(t.condition)) {
                return t.text;
            }
        }
        return std::wstring();
    };
    const ColdState& cold = Cold();
    if ((m_firstData != 0 || m_value.empty()) && !cold.textsB.empty()) {
        StoreValue(firstHolding(cold.textsB));
    }
    if (!cold.textsA.empty() && cold.textsB.empty()) {
        StoreValue(firstHolding(cold.textsA));
    }
    if (m_firstData != 0) {
        // While no data has come, an empty value or a numeric "0" makes room for the default. The
        // comparison is with that one text: "0.00" counts as a value and stays.
        if (!m_value.empty() && !(GetDataType() == L'N' && m_value == L"0")) {
            return m_value;
        }
        const xfAttribute* entry = FindAttribute(kKeywordDefaultValue);
        if (entry == nullptr) {
            entry = FindAttribute(kKeywordDefaultValue2);
        }
        if (entry == nullptr) {
            return m_value;
        }
        std::wstring_view text = entry->value;
        // An apostrophe is taken from either end by itself, so a default with just one of them is
        // accepted too.
        if (text.starts_with(L'\'')) {
            text.remove_prefix(1);
        }
        if (text.ends_with(L'\'')) {
            text.remove_suffix(1);
        }
        StoreValue(std::wstring(xfTrimLeadingWhite(text)));
    }
    return m_value;
}

// The format can hold host data back while its own condition holds; then a field takes data only
// if it has an entry of its own whose condition holds as well. An empty condition on the format's
// entry holds nothing back, and a field without an owner accepts data.
bool xfFieldModel::AcceptsHostData() const {
    const xfBaseModel* format = GetOwner();
    if (format == nullptr) {
        return true;
    }
    // The field's own conditions and the format's are tested with the same indicators, the format's.
    const xfAttribute* keep = format->FindAttribute(kKeywordKeepInputWhile);
    if (keep != nullptr && !keep->condition.empty() && ConditionHolds(keep->condition)) {
        const xfAttribute* accept = FindAttribute(kKeywordHostDataWhile);
        return accept != nullptr && ConditionHolds(accept->condition);
    }
    return true;
}

// Tests which characters occur, not whether they form a number: "1-2,," passes, and so does an
// empty text. Other types give false for any text.
bool xfFieldModel::IsNumericText(std::wstring_view text) const {
    if (GetDataType() != L'N') {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || c == L' ' || c == L'+' || c == L',' || c == L'-' || c == L'.';
    });
}

bool xfFieldModel::UsesDateConversion() const {
    return m_valueDateCode > 0 && xfGetUserDateOrder() >= 0;
}

// The first rule that fits decides: kind 35, then text types, then date conversion, then edit
// code, edit word and plain number. Kind 35 without an object, and a zero date without a default,
// leave the output as it was, so the caller clears it first. Formatting can also change the field,
// because a zero date with a default date stores that date as the value.
void xfFieldModel::FormatForDisplay(std::wstring& out, std::wstring_view in, int row) {
    if (GetComponentKind() == 35) {
        FormatKind35Value(out, in, row);
        return;
    }
    // Text, and the host's dates, times and timestamps (types L, T, Z), which come in the field's own
    // form: shown as they came.
    if (GetDataType() != L'N') {
        out.assign(in);
        return;
    }
    if (UsesDateConversion()) {
        FormatUnedited(out, in);
        return;
    }
    // The value text is read exactly: a field of 31 digits shows all of them.
    const xfDecimal x = xfDecimal::FromText(in);
    const xfUserSeparators separators = xfGetUserSeparators();
    const int length = GetLength();
    const int decimals = GetDecimals();
    const ColdState& cold = Cold();
    if (!cold.editCode.empty()) {
        xfEditNumberByEditCode(out, x, length, decimals, cold.editCode.front(), separators);
    } else if (!cold.editWord.empty()) {
        xfApplyEditWord(out, x, length, decimals, cold.editWord, separators.decimal, separators.thousands);
    } else {
        // Right-aligned in the field's length, with the user's decimal separator so that what is shown
        // reads back as the same number.
        xfEditUnedited(out, x, length, decimals, separators.decimal);
        // Removes whatever blanks the editing put in front and fills up again to the field's
        // length: with length 7, "12,50" gets two blanks. A longer text is left whole and not cut.
        out.erase(0, std::min(out.size(), out.find_first_not_of(L' ')));
        if (out.size() < static_cast<std::size_t>(std::max(length, 0))) {
            out.insert(0, static_cast<std::size_t>(length) - out.size(), L' ');
        }
    }
}

// The way back from the screen. With length 7, two decimals and "," as the user's decimal sign,
// "12,50" is read as a number and written as "12.50"; with the right-zero check code it goes out
// as "0012.50". The padded flag is cleared at the start, so it speaks of this call alone.
void xfFieldModel::FormatPlainValue(std::wstring& out, std::wstring_view in) {
    m_padded = 0;
    const bool numeric = GetDataType() == L'N';
    if (!numeric) {
        out.assign(in); // what the user typed goes back as typed, a time or timestamp too
    } else {
        xfDecimal number;
        if (UsesDateConversion()) {
            std::wstring digits;
            number = GetNumericValue(in, digits);
        } else {
            number = xfParseEditedNumber(in, GetLength(), GetDecimals(), xfGetUserSeparators().decimal).value;
        }
        // Every digit goes to the host, as "%1.2lf" writes it in the C locale.
        out = number.ToText(GetDecimals());
    }

    const bool blankFill = (m_checkCodes & xfCheckCodeFlag(xfCheckCode::RightBlank)) != 0;
    // Numeric fields are zero-filled on their check code alone; for other types the environment's
    // option must be 0 too.
    const bool zeroFill = (m_checkCodes & xfCheckCodeFlag(xfCheckCode::RightZero)) != 0 &&
                          (numeric || xfGetEnvironment()->GetOption(xfUiOption::RZAttribute) == 0);
    if (!blankFill && !zeroFill) {
        return;
    }
    // A numeric field is filled with zeros even when its check code asks for blanks.
    const wchar_t fill = blankFill && !numeric ? L' ' : L'0';
    // A numeric sign goes in front of the fill; the text with its sign is the field's length.
    bool negative = false;
    if (numeric) {
        if (const std::size_t minus = out.find(L'-'); minus != std::wstring::npos) {
            out.erase(minus, 1);
            negative = true;
        }
    }
    // The sign takes one of the field's positions: "-12.50" with length 7 is filled as "12.50" to
    // six characters, "012.50", and becomes "-012.50". An empty text stays empty, and one that is
    // already long enough is not cut.
    const int length = GetLength() - (negative ? 1 : 0);
    if (!out.empty() && static_cast<int>(out.size()) < length) {
        out.insert(0, static_cast<std::size_t>(length) - out.size(), fill);
        m_padded = 1;
    }
    if (negative) {
        out.insert(0, 1, L'-');
    }
}

// The field's own text wins; only an empty one sends it to the referenced field. The flag reads
// the other way round from what one expects: it is 0 when the object came from the referenced
// field and 1 otherwise, also when none was found.
void xfFieldModel::FormatKind35Value(std::wstring& out, std::wstring_view in, int row) {
    std::wstring object;
    if (!in.empty()) {
        object.assign(in);
        m_referencedValue = 1;
    } else {
        m_referencedValue = GetReferencedFieldValue(object, row) != 0 ? 0 : 1;
    }
    if (object.empty()) {
        return;
    }
    // Loaded once, so the test for null and the call work on the same pointer even if the source
    // is exchanged meanwhile.
    const xfIconReferenceSource* icons = g_iconSource.load();
    out = icons != nullptr ? icons->GetIconReference(object) : object;
}

// Returns 1 only with a text that is not empty; the output is cleared first, so it never keeps an
// older text. With the format "FMT01", the entry "FMT01ICON;" looks for "ICON". The other field is
// asked through GetShownText, which may settle its value in passing.
int xfFieldModel::GetReferencedFieldValue(std::wstring& out, int row) const {
    out.clear();
    const xfAttribute* entry = FindAttribute(kKeywordReferencedField);
    xfFieldOwner* format = GetFieldOwner();
    if (entry == nullptr || format == nullptr) {
        return 0;
    }
    std::wstring name = entry->value;
    if (const std::wstring prefix = format->GetOwnerFormatName();
        !prefix.empty() && name.starts_with(prefix)) {
        name.erase(0, prefix.size());
    }
    std::erase_if(name, [](wchar_t c) { return c == L':' || c == L';'; });
    xfFieldModel* field = format->FindReferencedField(name, row);
    if (field == nullptr) {
        return 0;
    }
    out = field->GetShownText();
    return out.empty() ? 0 : 1;
}

// A field of fixed input length uses the override if there is one, else the number of characters
// it shows now without leading white space. Other fields use the edited width, which leaves room
// for signs and separators; without one, the larger of length and width counts.
int xfFieldModel::GetInputLength() {
    if (m_fixedInputLength != 0) {
        if (m_inputLengthOverride != -1) {
            return m_inputLengthOverride;
        }
        return static_cast<int>(xfTrimLeadingWhite(GetShownText()).size());
    }
    if (m_displayWidth != 0) {
        return m_displayWidth;
    }
    return std::max(GetLength(), GetSizeX());
}

// True when the field has no such attribute. With it, the result is that of the condition itself,
// so true means the condition holds; a field without an owner gives false without testing it.
bool xfFieldModel::IsDAttributeSatisfied() const {
    if (!HasDisplayAttr(xfDisplayAttr::HiddenWhile)) {
        return true;
    }
    return GetOwner() != nullptr && ConditionHolds(GetDisplayCondition(xfDisplayAttr::HiddenWhile));
}

bool xfFieldModel::IsLowerCaseAllowed() const {
    return (m_checkCodes & xfCheckCodeFlag(xfCheckCode::LowerCase)) != 0;
}

// Decided anew on each call and remembered in the state member. An empty condition counts as
// holding. Indicators passed by the caller replace the field's own way of testing the condition.
int xfFieldModel::IsAutoEnterReady(const xfConditionIndicators* indicators) {
    m_autoEnterState = 0;
    if ((m_checkCodes & xfCheckCodeFlag(xfCheckCode::AutoEnter)) != 0) {
        const std::wstring& condition = GetCheckCodeCondition(xfCheckCode::AutoEnter);
        const bool holds = condition.empty() || (indicators != nullptr ? indicators->TestCondition(condition)
                                                                       : ConditionHolds(condition));
        if (holds) {
            m_autoEnterState = 1;
        }
    }
    return m_autoEnterState;
}

// Runs once, so the first value list a field receives is the one that counts. It works with the
// length, decimals, edit rules and check codes known at that moment. Blanks separate the items
// unless these stand in apostrophes: the text 'A b' cd gives "A B" and "CD". Items are cut to the
// field's length before they are formatted.
void xfFieldModel::BuildValueList(std::wstring_view text) {
    if (m_valueListBuilt != 0) {
        return;
    }
    m_valueListBuilt = 1;
    const int length = GetLength();
    // A field without a length keeps its items whole.
    const std::size_t limit = length > 0 ? static_cast<std::size_t>(length) : std::wstring_view::npos;
    std::wstring shown;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == L' ') {
            ++i;
        }
        if (i >= text.size()) {
            break;
        }
        std::wstring item;
        if (text[i] == L'\'') {
            const std::size_t close = text.find(L'\'', i + 1);
            // A quoted item without its closing apostrophe takes the rest of the text.
            const std::size_t end = close == std::wstring_view::npos ? text.size() : close;
            item.assign(text.substr(i + 1, end - i - 1));
            i = close == std::wstring_view::npos ? text.size() : close + 1;
        } else {
            const std::size_t end = std::min(text.size(), text.find_first_of(L" '", i));
            item.assign(text.substr(i, end - i));
            i = end;
        }
        if (item.size() > limit) {
            item.resize(limit);
        }
        if (GetDataType() == L'N') {
            // An item of all the field's digits carries its decimals unmarked. The point goes where the
            // value texts have it, so the item reads as the number it stands for.
            const int decimals = GetDecimals();
            // With length 5 and two decimals "12345" becomes "123.45"; the shorter "123" has not
            // all the digits and is read as 123.
            if (decimals > 0 && length > decimals && static_cast<int>(item.size()) == length) {
                item.insert(static_cast<std::size_t>(length - decimals), 1, L'.');
            }
            // FormatForDisplay may leave its output alone, as for a zero date; without clearing,
            // the item before would appear again.
            shown.clear();
            FormatForDisplay(shown, item);
            item.assign(xfTrimLeadingWhite(shown));
        }
        if (!item.empty() && item.front() != L' ') {
            item = xfUserUpper(item);
        }
        WritableCold().valueList.push_back(std::move(item));
    }
    const std::vector<std::wstring>& list = Cold().valueList;
    // An allowed blank becomes one more choice at the end of the list, unless a single blank is
    // already there.
    if ((m_checkCodes & xfCheckCodeFlag(xfCheckCode::AllowBlank)) != 0 && GetOwner() != nullptr &&
        ConditionHolds(GetCheckCodeCondition(xfCheckCode::AllowBlank)) &&
        std::find(list.begin(), list.end(), L" ") == list.end()) {
        WritableCold().valueList.emplace_back(L" ");
    }
}

void xfFieldModel::ApplyEditCode(const xfAttribute& entry) {
    std::wstring& code = WritableCold().editCode;
    // A code cleared below makes FormatForDisplay go on to the edit word or the plain number.
    code = entry.value;
    // Codes 5 to 9 are defined by each host installation; the client cannot know them.
    const double number = xfWtof(code);
    if (number >= 5 && number <= 9) {
        code.clear();
    }
    // The width of the widest edited value. A width already given (an earlier edit keyword, the caller)
    // is kept.
    if (GetDataType() == L'N' && !code.empty() && m_displayWidth == 0) {
        std::wstring edited;
        // The editing function returns the width, so the edited sample itself is not used. The
        // sample is negative because a sign can take room too.
        const auto width = static_cast<int>(xfEditNumberByEditCode(edited, xfDecimal::FromInteger(-1),
                                                                   GetLength(), GetDecimals(), code.front()));
        SetDisplayWidth(width);
        SetSizeX(width);
    }
}

// A numeric field with "." for decimals and two decimals turns '   .   ,  ' into "   ,   .  "
// without the apostrophes. Other types keep the word as it came, apostrophes included. The display
// width is set only if an edit code or the caller has not set one before.
void xfFieldModel::ApplyEditWord(const xfAttribute& entry) {
    std::wstring& word = WritableCold().editWord;
    word = entry.value;
    if (GetDataType() != L'N' || word.empty()) {
        return;
    }
    // The word comes in quotes, with the host's separators.
    word = word.size() > 2 ? word.substr(1, word.size() - 2) : std::wstring();
    const xfUserSeparators separators = xfGetUserSeparators();
    ToUserSeparators(word, GetDecimals(), separators);
    if (m_displayWidth == 0) {
        std::wstring edited;
        const auto width =
            static_cast<int>(xfApplyEditWord(edited, xfDecimal::FromInteger(-1), GetLength(), GetDecimals(),
                                             word, separators.decimal, separators.thousands));
        SetDisplayWidth(width);
        SetSizeX(width);
    }
}

// ---------------------------------------------------------------------------
// Dates

void xfFieldModel::SetupDateFormat(std::wstring& mask) {
    const xfAttribute* format = FindAttribute(kKeywordDateFormat);
    if (format == nullptr) {
        return;
    }
    m_dateSeparator = L'$'; // none chosen yet
    if (const xfAttribute* separator = FindAttribute(kKeywordDateFormatSeparator); separator != nullptr) {
        std::wstring text = separator->value;
        std::erase(text, L'\'');
        if (!text.empty()) {
            m_dateSeparator = text.front();
        }
    }
    const xfDateFormatInfo* info = xfFindDateFormat(xfAsciiUpper(format->value));
    if (info == nullptr) {
        return;
    }
    m_standardDateSeparator = info->standardSeparator;
    if (m_dateSeparator == L'$') {
        m_dateSeparator = info->standardSeparator;
    }
    mask = xfFillDateMask(info->mask, m_dateSeparator);
    m_dateKind = info->kind;
}

// An unknown name leaves the code as it was, so the caller chooses through the starting value what
// "unknown" means.
void xfFieldModel::GetDateFormatCode(std::wstring_view text, int& code) {
    if (const xfDateFormatInfo* info = xfFindDateFormat(text)) {
        code = info->code;
    }
}

// The tags may stand in any order in the text, but they are applied in a fixed one: "O=" comes
// after "P=" because it sets the source order as well and so wins over it. A format name is cut to
// four characters, so the tags behind it are not taken as part of it.
void xfFieldModel::ApplyDateConversion(const xfAttribute& entry) {
    const std::wstring_view r = entry.value;
    const auto after = [r](std::wstring_view tag) -> std::optional<std::wstring_view> {
        const std::size_t at = r.find(tag);
        if (at == std::wstring_view::npos) {
            return std::nullopt;
        }
        return r.substr(at + tag.size());
    };
    std::optional<std::wstring_view> text = after(L"P=");
    if (!text) {
        text = after(L"P:");
    }
    if (text) {
        GetDateFormatCode(text->substr(0, 4), m_sourceDateCode);
    }
    if ((text = after(L"O="))) {
        // The order written back is also the order the host sends; a text that names no format changes
        // neither.
        int code = 0;
        // Starts at 0 to tell a known format from an unknown one, which must not overwrite the
        // code that "P=" gave.
        GetDateFormatCode(text->substr(0, 4), code);
        if (code != 0) {
            m_valueDateCode = code;
            m_sourceDateCode = code;
        }
    }
    if ((text = after(L"S=")) && !text->empty()) {
        m_editDateSeparator = text->front();
    }
    if ((text = after(L"M=")) && !text->empty() && (text->front() == L'Y' || text->front() == L'y')) {
        m_dateRequired = 1;
    }
    if ((text = after(L"D="))) {
        // The default date ends at the first blank; without one it takes the rest of the text.
        WritableCold().defaultDateText.assign(text->substr(0, text->find(L' ')));
    }
    // Without "S=" the separator comes from how the field is edited: the user's date separator for
    // edit code "Y", else the one found in the edit word. It may stay 0, which means digits
    // without separators.
    if (m_editDateSeparator == 0) {
        const ColdState& cold = Cold();
        if (!cold.editCode.empty() && cold.editCode.front() == L'Y') {
            m_editDateSeparator = xfGetUserSeparators().date;
        } else if (!cold.editWord.empty()) {
            m_editDateSeparator = EditWordDateSeparator(cold.editWord);
        }
    }
}

// With day 5, month 3, year 2024 and "." as separator, kind 3 gives "05.03.2024" and kind 7
// "05.03.24". Kind 5 takes the day as the day of the year, in three digits, and ignores the month:
// day 65 with "/" gives "24/065". Any kind outside 1 to 8 leaves the output as it was.
void xfFieldModel::ComposeDate(std::wstring& out, std::wstring_view day, std::wstring_view month,
                               std::wstring_view year) const {
    const int kind = m_dateKind;
    if (kind < 1 || kind > 8) {
        return;
    }
    const std::wstring d = ZeroFilled(WithoutBlanks(day), kind == 5 ? 3 : 2);
    const std::wstring m = ZeroFilled(WithoutBlanks(month), 2);
    // Four-digit years for the kinds that hold them; the others show the year's last two digits.
    const std::wstring y =
        kind <= 4 ? ZeroFilled(WithoutBlanks(year), 4) : LastChars(ZeroFilled(WithoutBlanks(year), 2), 2);
    const wchar_t s = m_dateSeparator;
    switch (kind) {
    case 1:
    case 4:
    case 6:
        out = y + s + m + s + d;
        break;
    case 2:
    case 8:
        out = m + s + d + s + y;
        break;
    case 3:
    case 7:
        out = d + s + m + s + y;
        break;
    default: // 5: year and day of the year
        out = y + s + d;
        break;
    }
}

void xfFieldModel::FormatDateParts(std::wstring& text, std::wstring& day, std::wstring& month,
                                   std::wstring& year) const {
    // The text is input and output at once, so the parts are split from a copy before ComposeDate
    // writes over it.
    std::wstring digits = text;
    xfSplitDateByFormat(digits, day, month, year, m_dateKind, true);
    ComposeDate(text, day, month, year);
}

// Acts only on a text that holds no more than blanks, underscores and separators; an empty one
// counts too. An entry with "*BLANK" gives the part in apostrophes, in upper case, or nothing;
// another entry leaves the text alone. Without an entry the lowest date is written: "0001-01-01"
// for kind 1 with "-", and the year 40 for kinds 5 to 8, whose two-digit years begin at 1940.
// Without a date kind nothing is written.
void xfFieldModel::GetBlankText(std::wstring& text) const {
    const bool empty = std::all_of(text.begin(), text.end(), [this](wchar_t c) {
        return c == L' ' || c == L'_' || c == m_dateSeparator;
    });
    if (!empty) {
        return;
    }
    if (const xfAttribute* entry = FindAttribute(kKeywordBlankDate)) {
        const std::wstring upper = xfAsciiUpper(entry->value);
        if (upper.find(L"*BLANK") != std::wstring::npos) {
            const std::size_t open = upper.find(L'\'');
            const std::size_t close = open == std::wstring::npos ? open : upper.find(L'\'', open + 1);
            text = close == std::wstring::npos ? std::wstring() : upper.substr(open + 1, close - open - 1);
        }
        return;
    }
    const wchar_t* year = m_dateKind == 0 ? L"" : m_dateKind >= 5 ? L"40" : L"1";
    ComposeDate(text, L"1", L"1", year);
}

void xfFieldModel::ResolveSpecialDate(std::wstring_view text, int& year, int& month, int& day) {
    const xfCalendarDate date = xfResolveSpecialDate(text);
    year = date.year;
    month = date.month;
    day = date.day;
}

// The format counts only when there is no date conversion; otherwise the value date code decides
// the order. For 5 March 2024, "*YMD" with length 8 gives "20240305" and "*DMY" with length 6
// gives "050324". Another format leaves the buffer empty and so empties the value.
void xfFieldModel::SetSpecialDateValue(std::wstring_view format, std::wstring_view special) {
    int year = 0;
    int month = 0;
    int day = 0;
    ResolveSpecialDate(special, year, month, day);
    std::wstring text;
    if (m_valueDateCode <= 0 || xfGetUserDateOrder() < 0) {
        const bool twoDigitYear = GetLength() == 6;
        const int y = twoDigitYear ? year - (year < 2000 ? 1900 : 2000) : year;
        const int width = twoDigitYear ? 2 : 4;
        wchar_t buffer[64] = {};
        if (format == L"*DMY") {
            std::swprintf(buffer, std::size(buffer), L"%02d%02d%0*d", day, month, width, y);
        } else if (format == L"*MDY") {
            std::swprintf(buffer, std::size(buffer), L"%02d%02d%0*d", month, day, width, y);
        } else if (format == L"*YMD") {
            std::swprintf(buffer, std::size(buffer), L"%0*d%02d%02d", width, y, month, day);
        }
        text = buffer;
    } else {
        xfFormatDate(m_valueDateCode, text, std::to_wstring(year), std::to_wstring(month),
                     std::to_wstring(day));
    }
    SetValue(text, true);
}

// Turns a date as the user writes it into the host's number and leaves the host's text in the
// output. The user's date order tells which digits are day, month and year. For a field length
// other than 6, 8 or 10, or an unknown order, the parts stay empty.
xfDecimal xfFieldModel::GetNumericValue(std::wstring_view text, std::wstring& out) const {
    std::wstring digits;
    for (const wchar_t c : text) {
        if (c >= L'0' && c <= L'9') {
            digits.push_back(c);
        }
    }
    const int length = GetLength();
    // With separators two of the field's positions are not digits. Filling up restores a leading
    // zero the user left out: with length 8 and a separator, "5/03/24" gives "50324", then
    // "050324", and so day 05 and month 03.
    const int width = m_editDateSeparator != 0 ? length - 2 : length;
    digits = ZeroFilled(std::move(digits), static_cast<std::size_t>(std::max(width, 0)));

    // Two-digit years: 70 to 99 are 19yy and 0 to 38 20yy. The others stay as typed where the value keeps
    // two digits of the year; a value order with a four-digit year takes them as 20yy, because "45" there
    // would be the year 45.
    const bool fourDigitYear = m_valueDateCode >= 11 && m_valueDateCode <= 14;
    const auto expand = [fourDigitYear](std::wstring_view yy) {
        int v = 0;
        for (const wchar_t c : yy) {
            v = v * 10 + (c - L'0');
        }
        if (v >= 70 && v <= 99) {
            v += 1900;
        } else if ((v >= 0 && v <= 38) || fourDigitYear) {
            v += 2000;
        }
        return std::to_wstring(v);
    };
    const auto part = [&digits](std::size_t from, std::size_t count) {
        // substr throws when it starts beyond the end, so a text that is too short gives an empty
        // part instead.
        return from < digits.size() ? digits.substr(from, count) : std::wstring();
    };
    std::wstring day;
    std::wstring month;
    std::wstring year;
    const int order = xfGetUserDateOrder();
    if (length == 6) {
        if (order == kDateOrderDayMonthYear) {
            day = part(0, 2);
            month = part(2, 2);
            year = LastChars(digits, 2);
        } else if (order == kDateOrderMonthDayYear) {
            month = part(0, 2);
            day = part(2, 2);
            year = LastChars(digits, 2);
        } else if (order == kDateOrderYearMonthDay) {
            year = part(0, 2);
            month = part(2, 2);
            day = LastChars(digits, 2);
        }
    } else if (length == 8 || length == 10) {
        // The number of digits, not the field's length, tells whether the year has four digits:
        // "05032024" carries 2024 itself, while "050324" has its 24 expanded to 2024.
        const bool eight = digits.size() == 8;
        if (order == kDateOrderDayMonthYear || order == kDateOrderMonthDayYear) {
            std::wstring& first = order == kDateOrderDayMonthYear ? day : month;
            std::wstring& second = order == kDateOrderDayMonthYear ? month : day;
            first = part(0, 2);
            second = part(2, 2);
            year = eight ? LastChars(digits, 4) : expand(LastChars(digits, 2));
        } else if (order == kDateOrderYearMonthDay) {
            year = eight ? part(0, 4) : expand(part(0, 2));
            month = eight ? part(4, 2) : part(2, 2);
            day = LastChars(digits, 2);
        }
    }
    xfFormatDate(m_valueDateCode, out, year, month, day);
    return xfParseEditedNumber(out, length, GetDecimals(), L',').value;
}

// The field's width decides the form. For 5 March 2024 in day-month-year order, width 6 gives
// "050324", width 8 gives "05/03/24" with a separator and "05032024" without, and width 10 gives
// "05/03/2024", using the standard separator if none is set. Another width or an unknown order
// leaves the output alone.
void xfFieldModel::ComposeDateByUserOrder(std::wstring& out, std::wstring_view day, std::wstring_view month,
                                          std::wstring_view year) const {
    const int size = GetSizeX();
    wchar_t separator = m_editDateSeparator;
    const std::wstring d = ZeroFilled(WithoutBlanks(day), 2);
    const std::wstring m = ZeroFilled(WithoutBlanks(month), 2);
    std::wstring y = ZeroFilled(WithoutBlanks(year), 2);
    if (size == 6 || (size == 8 && separator != 0)) {
        y = LastChars(y, 2);
    } else if (size == 8 || size == 10) {
        if (size == 10 && separator == 0) {
            separator = m_standardDateSeparator;
        }
        if (y.size() < 4) {
            y = (xfWtof(y) > 70 ? L"19" : L"20") + y;
        }
    } else {
        return;
    }
    const std::wstring* parts[3];
    switch (xfGetUserDateOrder()) {
    case kDateOrderYearMonthDay:
        parts[0] = &y, parts[1] = &m, parts[2] = &d;
        break;
    case kDateOrderDayMonthYear:
        parts[0] = &d, parts[1] = &m, parts[2] = &y;
        break;
    case kDateOrderMonthDayYear:
        parts[0] = &m, parts[1] = &d, parts[2] = &y;
        break;
    default:
        return;
    }
    out = *parts[0];
    const bool separated = size == 10 || (size == 8 && separator != 0);
    for (int i = 1; i < 3; ++i) {
        if (separated) {
            out.push_back(separator);
        }
        out += *parts[i];
    }
}

// Splits the host's digits by the source date code and puts them together in the user's order. A
// text without any digit counts as a zero date as well. Without a default date such a value leaves
// the output as the caller passed it.
void xfFieldModel::FormatUnedited(std::wstring& out, std::wstring_view in) {
    std::wstring digits;
    for (const wchar_t c : in) {
        if (c >= L'0' && c <= L'9') {
            digits.push_back(c);
        }
    }
    // However many zeros the host writes, a zero date is no date.
    const bool zero = std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c == L'0'; });
    if (zero) {
        if (Cold().defaultDateText.empty()) {
            return;
        }
        int year = 0;
        int month = 0;
        int day = 0;
        ResolveSpecialDate(Cold().defaultDateText, year, month, day);
        ComposeDateByUserOrder(out, std::to_wstring(day), std::to_wstring(month), std::to_wstring(year));
        std::wstring hostDigits;
        // The default date is taken back through the same conversion a typed date goes through, so
        // the value stored is what the host would receive for the text shown.
        const xfDecimal number = GetNumericValue(out, hostDigits);
        // Set before SetValue, which therefore keeps the previous value it already has. The input
        // may be a view of the very value replaced here, so it must not be read after that call.
        m_changed = 1;
        SetValue(number.ToText(GetDecimals()), true);
        return;
    }
    std::wstring day;
    std::wstring month;
    std::wstring year;
    xfSplitDateByFormat(digits, day, month, year, m_sourceDateCode, true);
    ComposeDateByUserOrder(out, day, month, year);
}
