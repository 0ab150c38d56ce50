// Function-key legends split into key fields, and the field's side of the catalogue commands: whether a
// command applies, which parameter values a field supplies, the command flags, field-assignment texts and
// the change indicators.
#include "FieldCommands.h"

#include "WildcardMatch.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <initializer_list>
#include <utility>

namespace {

std::atomic<const xfCommandCatalogue*> g_catalogue{nullptr};

constexpr int kFirstKey = 1;
constexpr int kLastKey = 24;
// Stands for every number of three digits or more: no key has one.
constexpr int kOutOfRange = 1000;

bool IsWhite(wchar_t c) {
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

std::wstring_view TrimTrailingWhite(std::wstring_view text) {
    while (!text.empty() && IsWhite(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The run of digits at `at` (its length in `count`) as a number; a run however long stops at kOutOfRange,
// so a host text of many digits never overflows.
int ReadKeyNumber(std::wstring_view text, std::size_t at, std::size_t& count) {
    int n = 0;
    count = 0;
    while (at + count < text.size() && IsDigit(text[at + count])) {
        n = std::min(n * 10 + (text[at + count] - L'0'), kOutOfRange);
        ++count;
    }
    return n;
}

bool IsKeyNumber(int n) {
    return n >= kFirstKey && n <= kLastKey;
}

// Indicator 01 to 99 at the start of an R part (after its blanks); 0 for anything else.
int ReadIndicatorNumber(std::wstring_view text) {
    text = xfTrimLeadingWhite(text);
    if (text.size() < 2 || !IsDigit(text[0]) || !IsDigit(text[1])) {
        return 0;
    }
    return (text[0] - L'0') * 10 + (text[1] - L'0');
}

} // namespace

void xfSetCommandCatalogue(const xfCommandCatalogue* catalogue) {
    g_catalogue.store(catalogue);
}

const xfCommandCatalogue* xfGetCommandCatalogue() {
    return g_catalogue.load();
}

// ---------------------------------------------------------------------------
// Function-key legends

void xfFieldModel::RemoveEnterKeyName(std::wstring& text) {
    const std::wstring upper = xfUserUpper(text);
    for (std::wstring_view name : {std::wstring_view(L"ENTER"), std::wstring_view(L"INVIO")}) {
        if (const std::size_t at = upper.find(name); at != std::wstring::npos) {
            text.erase(at, name.size());
            break;
        }
    }
    text = std::wstring(xfTrimLeadingWhite(text));
}

int xfFieldModel::ParseCommandKey(std::wstring_view text, int start, int& prefix, int mode) {
    prefix = 1;
    if (start < 0 || static_cast<std::size_t>(start) > text.size()) {
        prefix = 0;
        return -1;
    }
    auto from = static_cast<std::size_t>(start);
    // A search repeated without a kind keeps the kinds it already left out, so an "F" and a "CMD"
    // without digits cannot hand the search back and forth.
    bool skipF = mode == 1;
    bool skipCmd = mode == 2;
    std::size_t count = 0;

    while (!skipF) {
        const std::size_t f = text.find(L'F', from);
        if (f == std::wstring_view::npos) {
            break;
        }
        const int n = ReadKeyNumber(text, f + 1, count);
        if (count == 0) {
            skipF = true; // again from the start, without "F" tokens
        } else if (IsKeyNumber(n)) {
            prefix = 1;
            return static_cast<int>(f);
        } else {
            from = f + 1;
        }
    }

    for (std::size_t at = from; !skipCmd;) {
        const std::size_t c = text.find(L"CMD", at);
        if (c == std::wstring_view::npos) {
            break;
        }
        const int n = ReadKeyNumber(text, c + 3, count);
        if (count == 0) {
            skipCmd = true;
        } else if (IsKeyNumber(n)) {
            prefix = 3;
            return static_cast<int>(c);
        } else {
            at = c + 1;
        }
    }

    // Bare digits: a run that does not start in the last two characters; the token is the character
    // before it.
    int bare = -1;
    for (std::size_t i = from; i + 2 < text.size(); ++i) {
        if (!IsDigit(text[i])) {
            continue;
        }
        if (IsKeyNumber(ReadKeyNumber(text, i, count))) {
            bare = static_cast<int>(i) - 1;
            break;
        }
    }
    prefix = 0;
    return bare;
}

bool xfFieldModel::SplitKeyLegend(xfFormatModel& format) {
    std::wstring shown(xfTrimLeadingWhite(GetShownText()));
    RemoveEnterKeyName(shown);
    const auto keepWhole = [this] {
        SetHiddenFlag(0);
        SetDisplayed(1);
        return false;
    };
    if (shown.empty()) {
        SetHiddenFlag(1);
        return false;
    }
    // Tokens are found in the upper-cased copy; the key texts are cut at the same places of the shown
    // text, so a key shows "F3=Esci" as the host wrote it.
    std::wstring upper = xfUserUpper(shown);
    int prefix = 0;
    if (ParseCommandKey(upper, 0, prefix, 0) != 0) {
        return keepWhole();
    }

    std::vector<std::unique_ptr<xfFieldModel>> keys;
    for (;;) {
        const auto q = static_cast<std::size_t>(prefix);
        std::size_t digits = 0;
        const int n = ReadKeyNumber(upper, q, digits);
        if (digits == 0 || !IsKeyNumber(n)) {
            return keepWhole();
        }
        int nextPrefix = 0;
        const int next = ParseCommandKey(upper, static_cast<int>(q + digits), nextPrefix, 0);
        const std::size_t end = next < 0 ? upper.size() : static_cast<std::size_t>(next);
        // The cut keeps the blank before the next token; the key's text does not.
        const std::wstring keyText(TrimTrailingWhite(std::wstring_view(shown).substr(0, end)));

        auto key = std::make_unique<xfFieldModel>(L"FKEYVAR_" + GetName(), L'A');
        key->SetComponentKind(kKindKeyField);
        key->SetHiddenFlag(0);
        key->SetDisplayed(1);
        key->SetValue(keyText, true);
        wchar_t number[8];
        std::swprintf(number, 8, L"%02d", n);
        key->AddAttribute(std::make_unique<xfAttribute>(kKeywordKeyAction, L"T();R(K" + std::wstring(number) +
                                                                               L"=1);E(SUBMIT)"));
        if (HasDisplayAttr(xfDisplayAttr::NonDisplay)) {
            key->AddAttribute(std::make_unique<xfAttribute>(
                kKeywordDisplayEntry,
                L"T(" + GetDisplayCondition(xfDisplayAttr::NonDisplay) + L");R(ND);E()"));
        }
        if (HasDisplayAttr(xfDisplayAttr::HiddenWhile)) {
            key->AddAttribute(std::make_unique<xfAttribute>(
                kKeywordDisplayEntry,
                L"T(" + GetDisplayCondition(xfDisplayAttr::HiddenWhile) + L");R(D);E()"));
        }
        key->AddAttribute(std::make_unique<xfAttribute>(kKeywordTextA, L"T();R(" + keyText + L");E()"));
        key->AddAttribute(std::make_unique<xfAttribute>(kKeywordGeneratedField, L"T();R();E()"));
        keys.push_back(std::move(key));

        if (next < 0) {
            break;
        }
        // Everything before the character preceding the next token goes.
        const auto cut = static_cast<std::size_t>(std::max(next - 1, 0));
        shown.erase(0, cut);
        upper.erase(0, cut);
        const std::size_t blanks = upper.size() - xfTrimLeadingWhite(upper).size();
        shown.erase(0, blanks);
        upper.erase(0, blanks);
        if (upper.empty()) {
            break;
        }
        // What is left must begin with the next key. When it does not (a bare number after a word, as in
        // "F3=Esci 12=Ritorno"), splitting would drop the rest of the legend from the screen: it stays
        // whole instead.
        if (ParseCommandKey(upper, 0, prefix, 0) != 0) {
            return keepWhole();
        }
    }
    for (auto& key : keys) {
        format.AddFieldModel(std::move(key));
    }
    SetHiddenFlag(1);
    return true;
}

// ---------------------------------------------------------------------------
// Catalogue commands

namespace {

// The length, decimals and type rules of a parameter entry. Where `optional`, a length or decimals of -1
// admits every field.
bool FitsParameter(const xfFieldModel& field, const xfCommandParameterRule& p, bool optional) {
    const bool lengthOpen = optional && p.lengthFrom == -1;
    if (!lengthOpen && (field.GetLength() < p.lengthFrom || field.GetLength() > p.lengthTo)) {
        return false;
    }
    if (!(optional && p.decimals == -1) && field.GetDecimals() != p.decimals) {
        return false;
    }
    return p.type.size() == 1 && p.type[0] == field.GetDataType();
}

bool MatchesAnyPattern(const xfCommandParameterRule& p, std::wstring_view name) {
    return std::any_of(p.names.begin(), p.names.end(), [name](const std::wstring& pattern) {
        return xfMatchWildcard(pattern, name, L'*', L'%');
    });
}

} // namespace

bool xfFieldModel::IsCommandApplicable(int unused, const xfCommandRule& command, bool fieldFlagRequired) {
    int use = 0;
    return FindCommandParameter(unused, command, use, fieldFlagRequired);
}

bool xfFieldModel::FindCommandParameter(int /*unused*/, const xfCommandRule& command, int& use,
                                        bool fieldFlagRequired) {
    use = 0;
    const xfFormatModel* owner = GetOwnerFormat();
    const xfFormatModel* root = owner != nullptr ? owner->GetParentModel() : nullptr;
    if (root == nullptr) {
        return false;
    }
    const xfFormatHeader& header = root->GetHeader();
    if (!command.displayFileLibrary.empty() && command.displayFileLibrary != header.displayFileLibrary) {
        return false;
    }
    if (!command.displayFiles.empty() && std::find(command.displayFiles.begin(), command.displayFiles.end(),
                                                   header.displayFileName) == command.displayFiles.end()) {
        return false;
    }
    for (const xfCommandParameterRule& p : command.parameters) {
        if (!FitsParameter(*this, p, false) || (fieldFlagRequired && p.fieldFlag == 0)) {
            continue;
        }
        if (MatchesAnyPattern(p, GetName())) {
            use = p.fieldFlag;
            return true;
        }
    }
    return false;
}

bool xfFieldModel::IsInEnvironmentList(std::wstring_view text) {
    const xfCommandCatalogue* catalogue = xfGetCommandCatalogue();
    return catalogue != nullptr && catalogue->HasCommandKey(text);
}

bool xfFieldModel::AllowsCommands() const {
    switch (GetComponentKind()) {
    case 38:
    case 40:
    case 41:
    case 50:
    case 52:
    case 803:
    case 804:
    case 806:
        return false;
    default:
        return true;
    }
}

void xfFieldModel::UpdateCommonActionFlags() {
    m_commandFlags.fill(0);
    const xfFormatModel* owner = GetOwnerFormat();
    const auto* parent = dynamic_cast<const xfFormatModel*>(GetParentModel());
    // The common-actions bar's own fields offer the common commands whatever the catalogue holds.
    if (owner != nullptr && parent != nullptr && GetName().starts_with(L"ICMNACT") &&
        (owner->GetName() == L"KVT1" || owner->GetName() == L"KVT1W") && parent->GetName() == L"KVCMNACTD") {
        m_commandFlags[0] = 1;
        m_commandFlags[3] = 1;
        return;
    }
    const xfCommandCatalogue* catalogue = xfGetCommandCatalogue();
    if (!AllowsCommands() || catalogue == nullptr) {
        return;
    }
    struct Category {
        std::wstring_view name;
        std::initializer_list<int> flags;
    };
    for (const Category& c :
         {Category{L"1", {1}}, Category{L"2", {1, 4}}, Category{L"5", {2}}, Category{L"3", {3}}}) {
        if (catalogue->AnyCommand(
                c.name, [this](const xfCommandRule& rule) { return IsCommandApplicable(0, rule, true); })) {
            for (int flag : c.flags) {
                m_commandFlags[static_cast<std::size_t>(flag - 1)] = 1;
            }
        }
    }
}

const std::wstring* xfFieldModel::GetServerValue(const xfFormatHeader& header) const {
    const std::pair<int, const std::wstring*> values[] = {
        {2036, &header.serverDate},
        {2163, &header.serverTime},
        {2165, &header.serverUser},
        {2161, &header.serverSystemName},
    };
    for (const auto& [keyword, value] : values) {
        if (FindAttribute(keyword) != nullptr) {
            return value;
        }
    }
    return nullptr;
}

bool xfFieldModel::CollectCommandValues(const xfCommandRule& command, std::vector<int>& taken,
                                        std::vector<std::wstring>& values) {
    return CollectCommandValues(command, taken, values, GetShownText());
}

bool xfFieldModel::CollectCommandValues(const xfCommandRule& command, std::vector<int>& taken,
                                        std::vector<std::wstring>& values, const std::wstring& shown) {
    const std::size_t count = command.parameters.size();
    taken.resize(std::max(taken.size(), count), 0);
    values.resize(std::max(values.size(), count));
    const xfFormatModel* owner = GetOwnerFormat();
    const xfFormatModel* root = owner != nullptr ? owner->GetParentModel() : nullptr;
    bool filled = false;
    for (std::size_t i = 0; i < count; ++i) {
        const xfCommandParameterRule& p = command.parameters[i];
        if (taken[i] != 0 || !FitsParameter(*this, p, true) || !EvaluateConditions(p.conditions)) {
            continue;
        }
        std::wstring value(xfTrimLeadingWhite(shown));
        if (p.required == L"Y") {
            if (value.empty() && root != nullptr) {
                if (const std::wstring* server = GetServerValue(root->GetHeader())) {
                    value = *server;
                }
            }
            if (value.empty() || (value == L"0" && GetDataType() == L'N')) {
                continue;
            }
        }
        if (MatchesAnyPattern(p, GetName())) {
            taken[i] = 1;
            values[i] = std::move(value);
            filled = true;
        }
    }
    return filled;
}

// ---------------------------------------------------------------------------
// Field-assignment texts and change indicators

void xfFieldModel::ParseEditSpec(std::wstring_view text, std::wstring& whole, std::wstring& format,
                                 std::wstring& field, std::wstring& value, int& key) {
    whole.clear();
    format.clear();
    field.clear();
    value.clear();
    key = 0;
    if (text.empty()) {
        return;
    }
    std::size_t equals = text.find(L'=');
    if (text[0] == L'#' && equals == std::wstring_view::npos) {
        whole = text;
        return;
    }
    std::wstring_view rest = text;
    if (text.size() >= 4 && text[0] == L'F' && text[3] == L':') {
        std::size_t digits = 0;
        key = ReadKeyNumber(text.substr(1, 2), 0, digits);
        rest = text.substr(4);
    }
    equals = rest.find(L'=');
    if (equals == std::wstring_view::npos) {
        return; // no field to assign
    }
    const std::wstring_view target = rest.substr(0, equals);
    if (const std::size_t dot = target.find(L'.'); dot != std::wstring_view::npos) {
        format = target.substr(0, dot);
        field = target.substr(dot + 1);
    } else {
        field = target;
    }
    value = rest.substr(equals + 1);
}

void xfFieldModel::ApplyKeywordEntries(xfFormatModel* /*format*/, int state) {
    xfFormatModel* owner = GetOwnerFormat();
    if (owner == nullptr) {
        return;
    }
    std::vector<xfAttribute*> entries;
    CollectAttributes(kKeywordChangeIndicator, entries);
    if (xfAttribute* own = owner->FindAttribute(kKeywordChangeIndicator)) {
        entries.push_back(own);
    }
    for (const xfAttribute* entry : entries) {
        if (const int n = ReadIndicatorNumber(entry->value); n >= 1) {
            owner->GetIndicators().SetIndicator(n, state != 0);
        }
    }
}
