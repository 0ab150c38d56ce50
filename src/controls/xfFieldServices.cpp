/*
 * Builds the menus of the fields from a state record and interprets the put rules, which offer
 * texts to place in a field. The three menu builders share the help, commands and closing entries
 * and differ in what stands before them and in whether copy and paste are offered. A put rule is
 * first reduced by xfGetPutKeyword; xfBuildPutMenu then shows the entries its form allows, and
 * xfPutText gives the text for an entry's id. Nothing is kept between calls, so both must receive
 * the same rule, shown text and input length to agree.
 */
#include "xfFieldServices.h"

#include "xfMenuItems.h"
#include "xfResourceString.h"

#include <array>
#include <cwctype>

namespace {

std::wstring_view TrimBlanks(std::wstring_view text) {
    const std::size_t first = text.find_first_not_of(L" \t\r\n");
    // A text of blanks only has to leave here, since substr throws when its start is npos.
    if (first == std::wstring_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// Cuts spaces at the end only; leading spaces and other blanks count as part of the text.
std::wstring_view TrimTrailingBlanks(std::wstring_view text) {
    const std::size_t last = text.find_last_not_of(L' ');
    return last == std::wstring_view::npos ? std::wstring_view() : text.substr(0, last + 1);
}

std::wstring Lower(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return out;
}

// The text after the marker up to the next blank; found case-insensitively when asked.
std::wstring AfterMarker(std::wstring_view text, std::wstring_view marker, bool anyCase) {
    // Lowering replaces characters one for one, so a position found in the copy is valid in the
    // text, and the result keeps its own case. In "*put:? T:Clienti i:#1" the marker " t:" is
    // found at 6 and the answer is "Clienti".
    const std::wstring haystack = anyCase ? Lower(text) : std::wstring(text);
    const std::wstring needle = anyCase ? Lower(marker) : std::wstring(marker);
    const std::size_t at = haystack.find(needle);
    if (at == std::wstring::npos) {
        return {};
    }
    const std::wstring_view rest = text.substr(at + marker.size());
    return std::wstring(rest.substr(0, rest.find(L' ')));
}

// The forms a rule offers: the put prefixes in the order they are looked for, each with its entries.
enum class PutForm { Single, Left, Right, LeftRight, Around };

struct PutPrefix {
    std::wstring_view text;
    PutForm form;
};

// The first table row found anywhere in the rule wins, not the leftmost prefix. The colon is part
// of each prefix, so "*put:" does not match inside "*putL:". Only the listed spellings count:
// "*Put:" is not found.
constexpr std::array<PutPrefix, 10> kPutPrefixes = {{{L"*put:", PutForm::Single},
                                                     {L"*PUT:", PutForm::Single},
                                                     {L"*putL:", PutForm::Left},
                                                     {L"*PUTL:", PutForm::Left},
                                                     {L"*putR:", PutForm::Right},
                                                     {L"*PUTR:", PutForm::Right},
                                                     {L"*putLR:", PutForm::LeftRight},
                                                     {L"*PUTLR:", PutForm::LeftRight},
                                                     {L"*putL_R:", PutForm::Around},
                                                     {L"*PUTL_R:", PutForm::Around}}};

// The position is meaningful only when a prefix is returned; otherwise it is left at npos.
const PutPrefix* FindPutPrefix(std::wstring_view rule, std::size_t& at) {
    for (const PutPrefix& prefix : kPutPrefixes) {
        at = rule.find(prefix.text);
        if (at != std::wstring_view::npos) {
            return &prefix;
        }
    }
    return nullptr;
}

std::wstring Cut(std::wstring_view text, int length) {
    // A negative length must become 0 first: cast directly, -1 would turn into a huge count and
    // take the whole text.
    return std::wstring(text.substr(0, static_cast<std::size_t>(std::max(length, 0))));
}

std::wstring BaseText(std::wstring_view shownText) {
    const std::wstring_view text = TrimTrailingBlanks(shownText);
    return text.empty() ? xfLoadString(10008, L"Ricerca") : std::wstring(text);
}

// Both entries need the commands service. Commands that exist but do not apply are shown grayed
// rather than left out.
void AddHelpAndServices(const xfFieldMenuState& state, xfMenuItems& menu) {
    if (state.commandsService && state.hasHelpTopic) {
        std::wstring text = xfCaptionLeaf(state.helpTopicCaption);
        menu.AddEntry(kCmdHelpTopic, text.empty() ? L"MoreInfo" : std::move(text), L"#Minf");
    }
    if (state.commandsService && state.hasCommands) {
        if (state.commandsApply) {
            menu.AddEntry(kCmdCommands, xfLoadString(57446, L"Comandi"));
        } else {
            menu.AddGrayed(xfLoadString(57446, L"Comandi"));
        }
    }
}

void AddTail(const xfFieldMenuState& state, xfMenuItems& menu, bool paste) {
    if (!state.propertiesHidden) {
        menu.AddEntry(kCmdProperties, xfLoadString(57448, L"Propriet\u00e0"));
    }
    menu.AddEntry(kCmdHelp, xfLoadString(57449, L"Help"));
    // Paste sits inside the copy branch, so hiding copy hides paste too, whatever the caller asked
    // for.
    if (!state.copyHidden) {
        menu.AddSeparator();
        menu.AddEntry(kCmdCopy, xfLoadString(57450, L"Copia"));
        if (paste) {
            menu.AddEntry(kCmdPaste, xfLoadString(57451, L"Incolla"));
        }
    }
}

} // namespace

void xfBuildBaseFieldMenu(const xfFieldMenuState& state, xfMenuItems& menu) {
    AddHelpAndServices(state, menu);
    if (state.linksService && state.hasLinks) {
        menu.AddEntry(kCmdLinks, xfLoadString(57447, L"Allegati"));
    }
    if (state.linkIsObject) {
        menu.AddEntry(kCmdSaveAs, xfLoadString(57459, L"Salva con Nome"));
        if (state.mailAvailable) {
            menu.AddEntry(kCmdSendTo, xfLoadString(57460, L"Invia a"));
        }
    }
    // Keeps the separator from being the first line when nothing was added above. Entries the
    // caller had already put in the menu count as well.
    if (menu.HasChildren()) {
        menu.AddSeparator();
    }
    AddTail(state, menu, false);
}

void xfBuildEditFieldMenu(const xfFieldMenuState& state, xfMenuItems& menu) {
    bool separatorDue = false;
    if (state.enabled) {
        if (!state.putRule.empty()) {
            xfBuildPutMenu(menu, state.putRule, state.shownText, state.inputLength, state.fieldTitle);
        }
        if (state.numeric) {
            // Only numeric fields of length 6 or 8 are offered the calendar; a length of 7 gets
            // none.
            if (state.length == 6 || state.length == 8) {
                menu.AddEntry(kCmdCalendar, xfLoadString(57445, L"Calendario  (ALT+D)"));
            }
            if (state.calculator) {
                menu.AddEntry(kCmdCalculator, xfLoadString(57458, L"Calcolatrice (ALT+X)"));
            }
            separatorDue = true;
        }
    }
    // Comparing counts shows whether the next call added something. HasChildren could not tell,
    // because put, calendar or calculator entries may already be there.
    const std::size_t before = menu.GetChildren().size();
    AddHelpAndServices(state, menu);
    separatorDue = separatorDue || menu.GetChildren().size() != before;
    if (state.linksService && state.hasLinks) {
        menu.AddEntry(kCmdLinks, xfLoadString(57447, L"Allegati"));
        menu.AddSeparator();
    } else if (separatorDue) {
        menu.AddSeparator();
    }
    // Paste changes the field, so it is offered only while the field is enabled.
    AddTail(state, menu, state.enabled);
}

void xfBuildDateFieldMenu(const xfFieldMenuState& state, xfMenuItems& menu) {
    if (state.enabled) {
        menu.AddEntry(kCmdCalendar, xfLoadString(57445, L"Calendario  (ALT+D)"));
    }
    AddHelpAndServices(state, menu);
    if (state.linksService && state.hasLinks) {
        menu.AddEntry(kCmdLinks, xfLoadString(57447, L"Allegati"));
        menu.AddSeparator();
    } else if (menu.HasChildren()) {
        menu.AddSeparator();
    }
    // No copy or paste here.
    xfFieldMenuState tail = state;
    tail.copyHidden = true;
    AddTail(tail, menu, false);
}

std::wstring xfGetPutKeyword(std::wstring_view text,
                             const std::function<std::wstring(std::wstring_view)>& lookup) {
    std::wstring_view trimmed = text;
    // Slashes and blanks alternate freely at the ends: "/ *put:? /" is the rule "*put:?".
    for (std::wstring_view previous; previous != trimmed;) {
        // Repeats until a pass changes nothing. "/ *put:? /" loses its slashes in the first pass
        // and its blanks in the second, and the third ends the loop. An empty text equals the
        // initial empty view and skips the loop.
        previous = trimmed;
        trimmed = TrimBlanks(trimmed);
        while (!trimmed.empty() && trimmed.front() == L'/') {
            trimmed.remove_prefix(1);
        }
        while (!trimmed.empty() && trimmed.back() == L'/') {
            trimmed.remove_suffix(1);
        }
    }
    // An asterisk marks the text as a rule already; anything else is a keyword to look up. Without
    // a lookup function the trimmed text is returned, since calling an empty std::function throws.
    if (trimmed.find(L'*') != std::wstring_view::npos || !lookup) {
        return std::wstring(trimmed);
    }
    std::wstring rule = lookup(trimmed);
    // A keyword without a rule comes back as itself, not as an empty text.
    return rule.empty() ? std::wstring(trimmed) : rule;
}

// For "*putL:% a:*F4" the value is "%" and the key "F4". The value ends at the first blank, so it
// cannot hold one. A missing prefix or an empty value gives "?", and a missing key stays empty.
// The " a:*" marker is matched in lower case only.
xfPutRule xfParsePutRule(std::wstring_view rule) {
    xfPutRule out;
    std::size_t at = 0;
    if (const PutPrefix* prefix = FindPutPrefix(rule, at)) {
        const std::wstring_view rest = rule.substr(at + prefix->text.size());
        out.value = std::wstring(TrimTrailingBlanks(rest.substr(0, rest.find(L' '))));
    }
    if (out.value.empty()) {
        out.value = L"?";
    }
    out.key = AfterMarker(rule, L" a:*", false);
    return out;
}

void xfBuildPutMenu(xfMenuItems& menu, std::wstring_view rule, std::wstring_view shownText, int inputLength,
                    std::wstring_view fieldTitle) {
    std::wstring title = AfterMarker(rule, L" t:", true);
    const std::wstring icon = AfterMarker(rule, L" i:", true);
    if (title.empty()) {
        title = !fieldTitle.empty() ? std::wstring(fieldTitle) : xfLoadString(10008, L"Ricerca");
    }
    const xfPutRule parsed = xfParsePutRule(rule);
    std::size_t at = 0;
    const PutPrefix* prefix = FindPutPrefix(rule, at);
    // A field that shows nothing has no text to combine with the value, so it gets the single
    // entry whatever the form. The test for a missing prefix also protects the use of prefix->form
    // below.
    const bool single = rule.find(L"put:") != std::wstring_view::npos ||
                        rule.find(L"PUT:") != std::wstring_view::npos ||
                        TrimTrailingBlanks(shownText).empty() || prefix == nullptr;
    if (single) {
        menu.AddEntry(kCmdPutFirst, title, L"#8000");
        return;
    }
    xfMenuItems& submenu = menu.AddSubmenu(title, icon);
    // The caption is the very text xfPutText gives for the id, so the user sees in the submenu
    // what each entry stands for.
    const auto add = [&](int id, const wchar_t* entryIcon) {
        submenu.AddEntry(id, xfPutText(rule, id, shownText, inputLength), entryIcon);
    };
    add(kCmdPutFirst, L"#0350");
    // Left adds the second text, Right the third, LeftRight both, and Around both plus the fourth.
    // The ids are fixed offsets from kCmdPutFirst, so Right leaves a gap at offset 1.
    const PutForm form = prefix->form;
    if (form == PutForm::Left || form == PutForm::LeftRight || form == PutForm::Around) {
        add(kCmdPutFirst + 1, L"#0351");
    }
    if (form == PutForm::Right || form == PutForm::LeftRight || form == PutForm::Around) {
        add(kCmdPutFirst + 2, L"#0352");
    }
    if (form == PutForm::Around) {
        add(kCmdPutFirst + 3, L"#0353");
    }
    (void)parsed;
}

// One character of the input length is set aside for each value added. With "*putL_R:%", "ROSSI"
// shown and length 6, the four texts are "%", "%ROSSI", "ROSSI%" and "%ROSS%". An id outside the
// four gives an empty text.
std::wstring xfPutText(std::wstring_view rule, int id, std::wstring_view shownText, int inputLength) {
    const std::wstring value = xfParsePutRule(rule).value;
    const std::wstring base = BaseText(shownText);
    switch (id) {
    case kCmdPutFirst:
        return value;
    case kCmdPutFirst + 1:
        return value + Cut(base, inputLength - 1);
    case kCmdPutFirst + 2:
        return Cut(base, inputLength - 1) + value;
    case kCmdPutFirst + 3:
        return value + Cut(base, inputLength - 2) + value;
    default:
        return {};
    }
}

// Answers 0 for ENTER or no key, 1 to 24 for a function key and -1 for anything else: F4 gives 4,
// while F0 and F25 give -1. At most two digits reach stoi, so it cannot overflow.
int xfPutKeyNumber(std::wstring_view key) {
    if (key.empty() || key == L"ENTER" || key == L"enter") {
        return 0;
    }
    const std::wstring_view digits = key.substr(1);
    if (digits.empty() || digits.size() > 2 ||
        digits.find_first_not_of(L"0123456789") != std::wstring_view::npos) {
        return -1;
    }
    const int n = std::stoi(std::wstring(digits));
    return n >= 1 && n <= 24 ? n : -1;
}

std::wstring xfSaveExtension(std::wstring_view reference) {
    const std::size_t dot = reference.rfind(L'.');
    // The length test keeps size() - 4 below from wrapping around. A name whose only dot is its
    // first character counts as having no extension.
    if (dot == std::wstring_view::npos || dot == 0 || reference.size() < 4) {
        return {};
    }
    std::wstring out;
    // The last four characters are taken and dots dropped: "lista.pdf" gives ".pdf" and then
    // "PDF", while "dati.xlsx" gives "XLSX".
    for (const wchar_t c : reference.substr(reference.size() - 4)) {
        if (c != L'.') {
            out += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        }
    }
    return out;
}
