#pragma once
// What the report editor is handed about a screen: the structure of its formats as an XML document, and
// the library its print files are looked for in.
#include <filesystem>
#include <string>

class xfFormatModel;
class xfJobModel;

// Writes the structure of the screen format (UTF-8):
//   KVDOC
//     KVHEAD: DSPFNAME and KVDSPFLIB of the screen; with a master format also KVTITLE (the title given)
//             and, when the job names a company field that is found, KVCOMP (its shown value);
//       KVFMTS: one element per active format of the screen (its XML-safe name; "O" the name, "XFTYPE"
//               "2" for a subfile record and "1" otherwise, "XFFMTTYP" "1" for a window and "0"
//               otherwise), in the order of the active-format list except that a window met after the
//               first entry goes first; a subfile record holds "SFLFLDS" with one empty element per
//               visible column in visible order (the field of the first row's cell, else the column's);
//     KVFMTS: the structure of every active format the screen contains.
// True when the whole document was written.
bool xfWriteScreenStructure(const std::filesystem::path& file, xfFormatModel& screen, const xfJobModel& job,
                            const std::wstring& title);

// The print-file library of a library list the host answered (the "LIBRARY" values under KVDOC/KVHEAD):
// the first that begins with "PRTFI", else the last one; empty when the file lists none or does not parse.
[[nodiscard]] std::wstring xfPickPrintFileLibrary(const std::filesystem::path& libraryList);
