#pragma once
// The host layer's side of object references (xfObjectURL.h) and of their execution by the user-interface
// environment: the icon references that kind-35 field models show (installed with the environment's host
// link), version comparison, the confinement of service-file targets and the BIFF export of a query
// result.
#include "xfFieldModel.h"

// The builder of icon references from object texts (lives for the whole run).
[[nodiscard]] const xfIconReferenceSource& xfObjectIconReferenceSource();

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The question before a client action runs a program the host named (the user answers; No is the
// default).
inline constexpr unsigned kMsgRunHostProgram = 57490;
// The question before a client action opens an object the host named, and before it starts another
// client with the switches the host chose (No is the default of both).
inline constexpr unsigned kMsgOpenHostObject = 57562;
inline constexpr unsigned kMsgStartHostClient = 57563;

// Asks the user whether the program that the host named may run, showing its command line a word a line
// (kMsgRunHostProgram; Yes or No, No the default). True when the user agrees.
[[nodiscard]] bool xfUserAgreesToRunHostProgram(const std::vector<std::wstring>& words);

// Versions compared part by part as numbers ("10.0.0.0" after "4.0.0.1"; a missing part counts 0):
// below 0, 0 or above 0.
[[nodiscard]] int xfCompareVersions(std::wstring_view left, std::wstring_view right);

// Where a target path the host names for a service file goes: below the folder, each part of the path
// reduced to one plain name ("C:\A\B\r.xml" is "<folder>/A/B/r.xml", ".." parts are dropped). Empty when
// no name is left or there is no folder.
[[nodiscard]] std::wstring xfConfineServiceTarget(std::wstring_view folder, std::wstring_view target);

// The workbook of a query result file as a BIFF worksheet: the column headings and then one row per
// record (numbers of numeric columns as numbers), or, without records, the service note alone. The target
// is opened first; the downloaded file is deleted.
void xfExportServiceResultToBiff(const std::filesystem::path& target,
                                 const std::filesystem::path& downloaded);

// The same workbook written by the export's workbook driver and saved under the target's name: headings
// bold in the first row, numbers of numeric columns as numbers; without records, the service note alone,
// and without a note nothing is saved. The downloaded file is deleted. 1 when the workbook was saved.
int xfExportServiceResultToExcel(const std::filesystem::path& target,
                                 const std::filesystem::path& downloaded);
