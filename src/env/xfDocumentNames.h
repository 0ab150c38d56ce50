#pragma once
// Names the client makes for the documents it stores on the host. A title becomes a file name of ASCII
// letters and digits, each word capitalised; library and path texts lose the characters a host folder
// name must not carry. Every kind of name is the same walk over the text with a character table of its
// own: what a character of the table becomes is the table's business, the rest of the walk is shared.
#include <span>
#include <string>
#include <string_view>

// One character and the text that takes its place.
struct xfNameReplacement {
    wchar_t from;
    std::wstring_view to;
};
using xfNameTable = std::span<const xfNameReplacement>;

// A help library made safe as a folder name: "$" "_d", "£" "_p", "§" "_s", "&" "_a".
extern const xfNameTable kFolderNameTable;
// The host-name rule of help documents: the accented vowels lose their accent ("é" becomes an upper-case
// "E"), "ç" "c", "Ç" "C", "$" "_d_", "£" "_p_", "§" "_r_".
extern const xfNameTable kHostNameTable;
// The accented letters of the host-name rule alone, without "$", "£" and "§": the names of attachment
// documents.
extern const xfNameTable kAccentedLetterTable;

// The text with every character the table names replaced by its text; other characters are kept.
[[nodiscard]] std::wstring xfReplaceNameCharacters(std::wstring_view text, xfNameTable table);

// The name made from a title: leading white space dropped, the table's replacements made, the first
// character upper-cased, then every character that is not an ASCII letter or digit dropped and the
// character after each dropped run upper-cased. "fattura cliente n.1" gives "FatturaClienteN1". Empty when
// the title holds no letter or digit.
[[nodiscard]] std::wstring xfMakeTitleName(std::wstring_view title, xfNameTable table);

// The name that stands in for an empty title: the title of the file (its name without folder and
// extension) up to its first "-", upper-cased ("C:\\doc\\rep-2007.pdf" gives "REP").
[[nodiscard]] std::wstring xfMakeFileTitleName(std::wstring_view file);

// The name of a new document: made from the title by the table, or, when the title gives none (empty, or
// without a letter or digit), the file title name of the chosen file.
[[nodiscard]] std::wstring xfMakeTitleOrFileName(std::wstring_view title, std::wstring_view file,
                                                 xfNameTable table);

// The identifier a new document's name carries: the current local time as "-Id(%Y%m%d.%H%M)".
[[nodiscard]] std::wstring xfMakeDocumentTimeStamp();

// A library as the folder name of its help ("A$B&C" gives "A_dB_aC").
[[nodiscard]] std::wstring MakeFolderName(std::wstring_view library);
// A help document's host path or class folder with the host-name rule applied.
[[nodiscard]] std::wstring MakeHostName(std::wstring_view path);
// A help document's name made from its title by the host-name rule ("$conto" gives "DConto").
[[nodiscard]] std::wstring MakeDocumentName(std::wstring_view title);
