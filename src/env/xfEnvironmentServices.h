#pragma once
// Small services the rest of the client calls around the environment: numbered parameters and session
// variables put into command texts, the command-line splitter, the installation code, the installed
// spreadsheet version, and the start and clean-up hooks of the XML library and of message pumping.
#include "xfCommandValues.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Puts the command's values into the numbered parameters of the source: "&" followed by a number for mode
// 2, "%" for any other mode. Value n is m_texts[n - 1]; its type ("A" or "N") is m_parameterTexts[n - 1]
// and its length m_parameterValues[n - 1] (-1 for none): type A is padded with blanks on the right, type
// N with "0" on the left, up to the length. A number 1 to 10 without a value puts nothing. A value that
// lands between apostrophes of the command text has its apostrophes doubled (after padding), so it stays
// one CL string. A number outside 1 to 10 is dropped when another marker follows; otherwise the text from
// its last digit (or from the marker, without digits) is kept as it stands.
void xfSubstituteParameters(const xfCommandValues& command, std::wstring_view source, std::wstring& out,
                            int mode);

// Replaces the first "&KVCOMPID" with the company id and then the first "&KVUSRID" with the user, each as
// a CL string ('...', apostrophes doubled) when quoted; unquoted, a value that lands between apostrophes of
// the text has its apostrophes doubled.
void xfSubstituteSessionVariables(std::wstring& text, bool quoted, std::wstring_view companyId,
                                  std::wstring_view user);
// The same with the current environment's company id and user.
void xfSubstituteSessionVariables(std::wstring& text, bool quoted);

// A command line split into its switches. A switch starts at a "-" or "/" that follows a blank; blanks
// inside a switch stay in it ("/Uuser name"); while a switch's first word is read, "[" hides everything up
// to the next "]" ("/C[CALL X /Y]" is one switch). A line that begins with a quoted program path yields
// only the switches that follow it. At most 128 switches; the line is cut at 1023 characters.
class xfCommandLine {
public:
    static constexpr int kMaxArguments = 128;
    static constexpr std::size_t kMaxText = 1024;

    explicit xfCommandLine(const wchar_t* line = nullptr);
    virtual ~xfCommandLine() = default;

    void Parse(const wchar_t* line);
    // Argument n (1-based); nullptr for 0 or a number past the last.
    [[nodiscard]] const wchar_t* GetArgument(int n) const;
    [[nodiscard]] int GetCount() const { return m_count; }
    // Empties the text and the table.
    void Reset();
    void Clear() { Reset(); }

private:
    std::array<wchar_t, kMaxText> m_text{};
    int m_count = 0;
    std::array<int, kMaxArguments> m_arguments{}; // start of each argument inside the text
};

// The installation code of a UUID: its first three fields and its eight final bytes as 32 upper-case
// hexadecimal digits.
[[nodiscard]] std::wstring xfFormatInstallationCode(const std::array<std::uint8_t, 16>& uuid);

// The workbook version the program writes itself (xfExcelDriver).
inline constexpr int kExcelWriterVersion = 16;
// The spreadsheet version exports are written for: the number after the last "." of the machine hive's
// "SOFTWARE\\Classes\\Excel.Application\\CurVer\\" (e.g. "Excel.Application.8"), which an installation
// may record to ask for the old worksheet files (below 9); kExcelWriterVersion when no version is named.
[[nodiscard]] int xfGetExcelVersion();

// The XML library's start (its parser, and UTF-8 request documents) and its clean-up at the end of the run.
int xfInitXmlParser();
int xfCleanupXmlParser();

// Handles the user interface's queued events while a long step waits; the user interface installs the
// pump (nullptr removes it). 1.
void xfSetMessagePump(std::function<void()> pump);
int xfPumpMessages();

// Self-registration of a component library has no counterpart here: nothing is loaded. 0.
int xfRegisterComponent(std::wstring_view path);
// There is no Unicode layer to load: null.
[[nodiscard]] void* xfLoadUnicows();
