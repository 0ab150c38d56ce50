#pragma once
// The search for existing help documents: what the author asks for, as one SQL statement on the host's
// help document file (the standard or the customised one, of the help's library).
#include <optional>
#include <string>
#include <string_view>

struct xfHelpSearchCriteria {
    std::wstring titleWords;      // words of the title, separated by blanks: any of them
    std::wstring insertedBy;      // part of the user who created the document
    std::wstring updatedBy;       // part of the user who changed it last
    std::optional<int> helpClass; // the class id, or any class
};

// "SELECT XKEYUN, XTITLE, XPATHD, XHLPCL FROM <library>/KVHDC[C] WHERE ..." with the criteria given, the
// groups joined by AND: the title words (each one contained in the upper-cased title) joined by OR in one
// pair of parentheses, the users contained in XUSERI and XUSERU, the class equal to XHLPCL. Each text is a
// literal with its apostrophes doubled; "%" and "_" keep their LIKE meaning. Blanks delimit words and
// are never searched for themselves. Empty when nothing is asked for (the statement would find every
// document, or none) or when the library is not a host object name.
[[nodiscard]] std::wstring xfMakeHelpSearchStatement(const xfHelpSearchCriteria& criteria, bool standard,
                                                     std::wstring_view library);
