#pragma once
// Reading the attachment application's document rules from the host: the classes program's answer
// file, the query results of the class, template and data-source tables, the last-revision answer,
// and the pieces the attachments dialog builds from them (statements, revision numbers, the merge
// program's arguments).
#include "xfLinkClass.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kLinkMaxDataSources = 8;
inline constexpr std::wstring_view kLinkClassesStatement = L"SELECT * FROM LINCL";

// Sets the class field whose column is named (the class record's columns); false for another name.
bool xfSetLinkClassColumn(xfLinkClass& linkClass, std::wstring_view column, const std::wstring& text);

// The classes of the classes program's answer ("KVDOC" > "KVHEAD" > "KVRECORDS", one element per
// class) appended to the list; false (nothing appended) when the file holds no such element.
bool xfReadLinkClassesAnswer(const std::filesystem::path& path, xfObjectArray<xfLinkClass>& classes);
// The rows of a class-table query result appended to the list, one class each.
void xfReadLinkClassesQuery(const std::filesystem::path& path, xfObjectArray<xfLinkClass>& classes);
// The rows of a template-table query result appended to the class's templates. False when the result
// reports a host message id (the table is not there): nothing appended.
bool xfReadLinkTemplatesQuery(const std::filesystem::path& path, xfLinkClass& linkClass);
// The rows of a data-source query result appended to the list, at most kLinkMaxDataSources in all.
void xfReadLinkDataSourcesQuery(const std::filesystem::path& path,
                                xfObjectArray<xfLinkDataSourceClass>& sources);
// The last revision ("KVDOC" > "KVHEAD" > "XLIVME") of the last-revision answer; empty when none.
[[nodiscard]] std::wstring xfReadLastRevisionAnswer(const std::filesystem::path& path);

// The template-table statement for a class code and the data-source statement for the non-empty codes
// (empty when there is none); codes enter them only as SQL literals.
[[nodiscard]] std::wstring xfLinkTemplatesStatement(std::wstring_view classCode);
[[nodiscard]] std::wstring
xfLinkDataSourcesStatement(const std::array<std::wstring, kLinkSourceCodes>& codes);

// A revision "9.99" as a number without its "." (no digits: 0).
[[nodiscard]] long xfRevisionNumber(std::wstring_view revision);
// The revision after the last one: "1.00" -> "1.01", "1.09" -> "1.10", "" -> "1.00".
[[nodiscard]] std::wstring xfNextRevision(std::wstring_view last);

// The merge program's arguments after its path: "/A" + the local copy, then per data source its code,
// its data document and, when there is one, its data file, each behind its letter.
[[nodiscard]] std::vector<std::wstring>
xfDataSourceArguments(const std::wstring& localCopy, const xfObjectArray<xfLinkDataSourceClass>& sources);

// The host paths of a new attachment (a new document goes into the class folder's "Rev" folder, its
// link beside it): folder "/DOC/FATT", name "FatturaN12", identifier "-Id(20071231.1015)", revision
// "1.00", extension "PDF" give "/DOC/FATT/Rev/FatturaN12-Id(20071231.1015)-Rev(1.00).PDF" and
// "/DOC/FATT/FatturaN12-Id(20071231.1015).PDF".
struct xfRevisionPaths {
    std::wstring document;
    std::wstring link;
};
[[nodiscard]] xfRevisionPaths xfNewDocumentPaths(std::wstring folder, std::wstring_view name,
                                                 std::wstring_view identifier, std::wstring_view revision,
                                                 std::wstring_view extension);
// The path with the four characters after "-Rev(" replaced by the revision ("." and leading blanks
// dropped first, as the masked revision edit shows it); a revision that is empty after that only removes
// them. A path without "-Rev(" is returned as it is.
[[nodiscard]] std::wstring xfReplacePathRevision(std::wstring_view path, std::wstring_view revision);
// The link of a revision's document: its path without the "/Rev" folder and the "-Rev(x.xx)" part, so
// the link always names the newest revision; empty for a path that is no revision's.
[[nodiscard]] std::wstring xfRevisionLinkPath(std::wstring_view documentPath);
// The extension of a document made from a model: the model's, upper-cased, a template's becoming its
// document's ("DOT" "DOC", "XLT" "XLS", "POT" "PPT").
[[nodiscard]] std::wstring xfNewDocumentExtension(std::wstring_view model);
// The upper-cased text after the last "." of a path; empty without one.
[[nodiscard]] std::wstring xfUpperExtension(std::wstring_view path);
