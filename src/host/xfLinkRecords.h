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
