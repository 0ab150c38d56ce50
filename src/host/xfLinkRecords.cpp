// Reading the attachment application's document rules from the host's answers and query results.
#include "xfLinkRecords.h"

#include "xfClQuote.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfHelpStorage.h"
#include "xfQQueryFile.h"
#include "xfSubfileModel.h"
#include "xfSubfileRow.h"
#include "xfXml.h"

#include <cwctype>
#include <functional>

namespace {

// The merge program's switch letters, three per data source.
constexpr std::wstring_view kSourceLetters = L"BCDEFGHILMNOPQRSTUVZXYWJ";

// Only trailing blanks go; leading ones stay. A text of nothing but blanks becomes empty.
std::wstring TrimmedRight(std::wstring text) {
    const std::size_t end = text.find_last_not_of(L' ');
    text.erase(end == std::wstring::npos ? 0 : end + 1);
    return text;
}

// The column number of "XLICD1" to "XLICD8" (0 to 7), or -1.
int SourceCodeColumn(std::wstring_view column) {
    if (column.size() == 6 && column.substr(0, 5) == L"XLICD" && column[5] >= L'1' && column[5] <= L'8') {
        // The length test comes first in the condition, so reading the sixth character is in
        // range. "XLICD3" gives 2, while "XLICD9" and "XLICD10" give -1.
        return column[5] - L'1';
    }
    return -1;
}

// The element's text: the text of its first child.
std::wstring ElementText(xmlNodePtr element) {
    return element->children != nullptr ? xfXmlGetTextW(element->children) : std::wstring();
}

// The search starts with the node itself, so a loop has to pass the next sibling to move on. Text
// nodes, such as the line breaks between elements, are passed over.
xmlNodePtr FirstElement(xmlNodePtr node) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            return node;
        }
    }
    return nullptr;
}

// The "KVHEAD" of a "KVDOC" answer file, none when the file is not one.
xmlNodePtr AnswerHead(xmlDocPtr doc) {
    xmlNodePtr root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    if (!xfXmlIsElement(root, "KVDOC")) {
        return nullptr;
    }
    // The head counts only as the first element under the root; one that comes later is not looked
    // for.
    xmlNodePtr head = FirstElement(root->children);
    return xfXmlIsElement(head, "KVHEAD") ? head : nullptr;
}

// Each row of the query result's "RECORDS" subfile, column by column (hidden columns skipped). The
// result file itself, for its diagnostics.
void ForEachRow(const std::filesystem::path& path, xfQQueryFile& result,
                const std::function<void()>& startRow,
                const std::function<void(std::wstring_view, const std::wstring&)>& column) {
    // The model lives only as long as this call, and its rows and fields are used only within it.
    // The callbacks get plain text and must copy what they keep.
    xfFormatModel model;
    result.Load(path, &model, true, L"RECORDS");
    auto* subfile = dynamic_cast<xfSubfileModel*>(model.FindContainedModel(L"RECORDS"));
    // A result that carries a message id gives no rows, even if a subfile was built. Callers can
    // read the id from the result afterwards.
    if (subfile == nullptr || !result.GetCpfMessageId().empty()) {
        return;
    }
    for (int r = 0; r < subfile->GetRowCount(); ++r) {
        const xfSubfileRow* row = subfile->GetRow(r);
        if (row == nullptr) {
            continue;
        }
        // This comes before the columns of the row, because the callers create here the record
        // that the column callback then fills.
        startRow();
        for (xfFieldModel* field : row->GetFields()) {
            if (field->GetHiddenFlag() != 0 || field->IsHidden() != 0) {
                continue;
            }
            column(field->GetName(), TrimmedRight(field->GetValue()));
        }
    }
}

} // namespace

// Both the XML answer and the query rows are stored through this one mapping, so a new column has
// to be added here once. The result is false for a column it does not know, which the readers
// ignore.
bool xfSetLinkClassColumn(xfLinkClass& linkClass, std::wstring_view column, const std::wstring& text) {
    if (const int code = SourceCodeColumn(column); code >= 0) {
        linkClass.m_sourceCodes[static_cast<std::size_t>(code)] = text;
    } else if (column == L"XCLSDO") {
        linkClass.m_classCode = text;
    } else if (column == L"XCLSDS") {
        linkClass.m_classDescription = text;
    } else if (column == L"XP1LNK") {
        linkClass.m_documentFolder = text;
    } else if (column == L"XP2LNK") {
        linkClass.m_secondFolder = text;
    } else if (column == L"XM1LNK") {
        linkClass.m_model = text;
    } else if (column == L"XBLPDF") {
        // Only exactly "S" turns the flag on; anything else, an empty text included, turns it off.
        linkClass.m_pdfAllowed = text == L"S" ? 1 : 0;
    } else if (column == L"XBLZIP") {
        linkClass.m_zipAllowed = text == L"S" ? 1 : 0;
    } else {
        return false;
    }
    return true;
}

// False means the file is not an answer of the expected shape. An answer whose record list is
// empty returns true and adds nothing. Classes are appended to those the caller already has.
bool xfReadLinkClassesAnswer(const std::filesystem::path& path, xfObjectArray<xfLinkClass>& classes) {
    const xfXmlDocument doc(xfXmlParseFile(path));
    xmlNodePtr head = AnswerHead(doc.get());
    xmlNodePtr records = head != nullptr ? FirstElement(head->children) : nullptr;
    if (!xfXmlIsElement(records, "KVRECORDS")) {
        return false;
    }
    // Each element under "KVRECORDS" makes one class whatever its name is; only the names of its
    // children are matched.
    for (xmlNodePtr element = FirstElement(records->children); element != nullptr;
         element = FirstElement(element->next)) {
        auto linkClass = std::make_unique<xfLinkClass>();
        for (xmlNodePtr value = FirstElement(element->children); value != nullptr;
             value = FirstElement(value->next)) {
            // Column names are plain ASCII; any other byte simply matches no column.
            const std::wstring name(value->name, value->name + xmlStrlen(value->name));
            xfSetLinkClassColumn(*linkClass, name, TrimmedRight(ElementText(value)));
        }
        classes.Add(std::move(linkClass));
    }
    return true;
}

void xfReadLinkClassesQuery(const std::filesystem::path& path, xfObjectArray<xfLinkClass>& classes) {
    xfQQueryFile result;
    ForEachRow(
        path, result, [&] { classes.Add(std::make_unique<xfLinkClass>()); },
        [&](std::wstring_view column, const std::wstring& text) {
            // The row's start has just added a class, so the list is not empty here and its last
            // entry is the one to fill.
            xfSetLinkClassColumn(*classes.GetAt(classes.GetSize() - 1), column, text);
        });
}

bool xfReadLinkTemplatesQuery(const std::filesystem::path& path, xfLinkClass& linkClass) {
    xfQQueryFile result;
    ForEachRow(
        path, result, [&] { linkClass.m_templates.Add(std::make_unique<xfLinkTemplatesClass>()); },
        [&](std::wstring_view column, const std::wstring& text) {
            xfLinkTemplatesClass& linkTemplate =
                *linkClass.m_templates.GetAt(linkClass.m_templates.GetSize() - 1);
            if (const int code = SourceCodeColumn(column); code >= 0) {
                linkTemplate.m_sourceCodes[static_cast<std::size_t>(code)] = text;
            } else if (column == L"XCLSMO") {
                linkTemplate.m_templateCode = text;
            } else if (column == L"XM1LNK") {
                linkTemplate.m_model = text;
            }
        });
    // The message id separates a query that failed from one that simply found no templates: both
    // add nothing, but only the second returns true.
    return result.GetCpfMessageId().empty();
}

void xfReadLinkDataSourcesQuery(const std::filesystem::path& path,
                                xfObjectArray<xfLinkDataSourceClass>& sources) {
    xfQQueryFile result;
    // Rows past the merge program's limit are read into a scratch record and dropped.
    xfLinkDataSourceClass scratch;
    xfLinkDataSourceClass* current = &scratch;
    ForEachRow(
        path, result,
        [&] {
            // The limit counts what the list held before the call as well, so a list that is
            // already full takes no more rows.
            if (sources.GetSize() < kLinkMaxDataSources) {
                current = sources.GetAt(sources.Add(std::make_unique<xfLinkDataSourceClass>()));
            } else {
                current = &scratch;
            }
        },
        [&](std::wstring_view column, const std::wstring& text) {
            if (column == L"XLICDF") {
                current->m_code = text;
            } else if (column == L"XPAMBD") {
                current->m_sourceFile = text;
            } else if (column == L"XTIPBD") {
                current->m_download = text == L"S" ? 1 : 0;
            } else if (column == L"XSUNBD") {
                current->m_noDocument = text == L"S" ? 1 : 0;
            }
        });
}

std::wstring xfReadLastRevisionAnswer(const std::filesystem::path& path) {
    const xfXmlDocument doc(xfXmlParseFile(path));
    xmlNodePtr head = AnswerHead(doc.get());
    if (head == nullptr) {
        return {};
    }
    // The first "XLIVME" decides, even when its text is empty. A file that is no answer, or one
    // without that element, also gives an empty text.
    for (xmlNodePtr element = FirstElement(head->children); element != nullptr;
         element = FirstElement(element->next)) {
        if (xfXmlIsElement(element, "XLIVME")) {
            return TrimmedRight(ElementText(element));
        }
    }
    return {};
}

// The selected columns are the ones xfReadLinkTemplatesQuery recognises; a column added here has
// no effect until it is read there. The class code goes through xfDoubleApostrophes because it
// stands inside an SQL literal.
std::wstring xfLinkTemplatesStatement(std::wstring_view classCode) {
    std::wstring statement = L"SELECT XCLSMO, XM1LNK";
    for (std::size_t i = 1; i <= kLinkSourceCodes; ++i) {
        statement += L", XLICD" + std::to_wstring(i);
    }
    return statement + L" FROM LINLA WHERE XCLSDO = '" + xfDoubleApostrophes(classCode) + L"'";
}

std::wstring xfLinkDataSourcesStatement(const std::array<std::wstring, kLinkSourceCodes>& codes) {
    std::wstring tests;
    // Empty codes are left out, so "A", "" and "B" give "XLICDF = 'A' OR XLICDF = 'B'".
    for (const std::wstring& code : codes) {
        if (code.empty()) {
            continue;
        }
        tests +=
            (tests.empty() ? L"" : L" OR ") + std::wstring(L"XLICDF = '") + xfDoubleApostrophes(code) + L"'";
    }
    // With no code to look for there is no condition, and a statement ending in WHERE would not be
    // valid SQL. The caller has to treat the empty text as nothing to ask.
    if (tests.empty()) {
        return {};
    }
    return L"SELECT XLICDF, XTIPBD, XPAMBD, XSUNBD FROM LINDA WHERE " + tests;
}

// Points are skipped wherever they stand, so "1.05" reads as 105. Reading stops at the first other
// character that is no digit: "1.05A" is still 105, but a leading blank gives 0.
long xfRevisionNumber(std::wstring_view revision) {
    long number = 0;
    bool any = false;
    for (const wchar_t c : revision) {
        if (c == L'.') {
            continue;
        }
        // The limit is tested before the multiplication. A number of at most 99999999 can take one
        // more digit and reach 999999999, which fits a 32-bit long; further digits are ignored.
        if (c < L'0' || c > L'9' || number > 99999999) {
            break;
        }
        number = number * 10 + (c - L'0');
        any = true;
    }
    return any ? number : 0;
}

// Counting on the number without its point carries over by itself: "1.05" becomes 106 and then
// "1.06", and "1.99" becomes 200 and then "2.00".
std::wstring xfNextRevision(std::wstring_view last) {
    std::wstring text = std::to_wstring(xfRevisionNumber(last) + 1);
    // The zeros go on the right, so a one-digit number counts as a whole revision. An empty text
    // gives 1, "100" and then "1.00"; "1" gives "2.00".
    while (text.size() < 3) {
        text += L'0';
    }
    text.insert(1, 1, L'.');
    return text;
}

std::vector<std::wstring> xfDataSourceArguments(const std::wstring& localCopy,
                                                const xfObjectArray<xfLinkDataSourceClass>& sources) {
    std::vector<std::wstring> arguments{L"/A" + localCopy};
    for (std::size_t k = 0; k < sources.GetSize() && k < kLinkMaxDataSources; ++k) {
        const xfLinkDataSourceClass& source = *sources.GetAt(k);
        arguments.push_back(L"/" + std::wstring(1, kSourceLetters[3 * k]) + source.m_code);
        arguments.push_back(L"/" + std::wstring(1, kSourceLetters[3 * k + 1]) + source.m_dataDocument);
        // Leaving out the third switch does not shift the letters of the sources that follow.
        if (!source.m_dataFile.empty()) {
            arguments.push_back(L"/" + std::wstring(1, kSourceLetters[3 * k + 2]) + source.m_dataFile);
        }
    }
    return arguments;
}

xfRevisionPaths xfNewDocumentPaths(std::wstring folder, std::wstring_view name, std::wstring_view identifier,
                                   std::wstring_view revision, std::wstring_view extension) {
    // Trailing slashes go because the paths below add their own. The folder "/" becomes empty, and
    // its paths still begin with a slash.
    while (folder.ends_with(L'/')) {
        folder.pop_back();
    }
    const std::wstring stem = std::wstring(name) + std::wstring(identifier);
    // The path with the revision comes first and the one without it second. Folder "/docs/", name
    // "INV", identifier "7", revision "1.00" and extension "PDF" give
    // "/docs/Rev/INV7-Rev(1.00).PDF" and "/docs/INV7.PDF".
    return {folder + L"/Rev/" + stem + L"-Rev(" + std::wstring(revision) + L")." + std::wstring(extension),
            folder + L"/" + stem + L"." + std::wstring(extension)};
}

namespace {

constexpr std::wstring_view kRevisionMark = L"-Rev(";
constexpr std::size_t kRevisionWidth = 4;

// " 1.05" becomes "105"; a text of only blanks and points becomes empty. Blanks after the first
// digit stay.
std::wstring RevisionDigits(std::wstring_view revision) {
    std::wstring text(revision);
    std::erase(text, L'.');
    const std::size_t first = text.find_first_not_of(L' ');
    return first == std::wstring::npos ? std::wstring() : text.substr(first);
}

} // namespace

// A path without the mark comes back unchanged.
std::wstring xfReplacePathRevision(std::wstring_view path, std::wstring_view revision) {
    std::wstring result(path);
    const std::size_t mark = result.find(kRevisionMark);
    if (mark == std::wstring::npos) {
        return result;
    }
    const std::size_t at = mark + kRevisionMark.size();
    // Four characters go whatever they are, so the path must hold a revision of that width, such
    // as "1.00"; a shorter one would lose its closing bracket too.
    result.erase(at, kRevisionWidth);
    // The revision takes its four characters back as the edit shows it: one digit, ".", two digits.
    std::wstring digits = RevisionDigits(revision);
    // An empty revision leaves "-Rev()". A single digit goes in without a point, and "105" goes in
    // as "1.05".
    if (!digits.empty()) {
        if (digits.size() > 1) {
            digits.insert(1, 1, L'.');
        }
        result.insert(at, digits);
    }
    return result;
}

// Turns the first path of xfNewDocumentPaths into the second. The result is empty when the mark,
// its closing bracket or the "/Rev/" folder before it is not found.
std::wstring xfRevisionLinkPath(std::wstring_view documentPath) {
    const std::size_t mark = documentPath.rfind(kRevisionMark);
    const std::size_t close = mark == std::wstring_view::npos ? mark : documentPath.find(L')', mark);
    const std::size_t folder = documentPath.rfind(L"/Rev/", mark);
    if (mark == std::wstring_view::npos || close == std::wstring_view::npos ||
        folder == std::wstring_view::npos) {
        return {};
    }
    // Skipping four characters keeps the slash that ends "/Rev/": "/docs/Rev/INV7-Rev(1.00).PDF"
    // is joined from "/docs", "/INV7" and ".PDF". The mark cannot begin inside "/Rev/", so the
    // middle length does not fall below zero.
    return std::wstring(documentPath.substr(0, folder)) +
           std::wstring(documentPath.substr(folder + 4, mark - folder - 4)) +
           std::wstring(documentPath.substr(close + 1));
}

std::wstring xfUpperExtension(std::wstring_view path) {
    const std::size_t dot = path.rfind(L'.');
    const std::size_t slash = path.find_last_of(L"/\\");
    // A point before the last slash belongs to a folder name: "/a.b/file" has no extension, while
    // "/a.b/file.pdf" gives "PDF". Both kinds of slash count.
    if (dot == std::wstring_view::npos || (slash != std::wstring_view::npos && slash > dot)) {
        return {};
    }
    std::wstring extension(path.substr(dot + 1));
    for (wchar_t& c : extension) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    return extension;
}

// The mapping gets the extension in capitals and without its point, so a model "Offer.dotx" is
// looked up as "DOTX", and a model without an extension as an empty text.
std::wstring xfNewDocumentExtension(std::wstring_view model) {
    return MapTemplateExtension(xfUpperExtension(model));
}
