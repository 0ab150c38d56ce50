// The one-cell worksheet an interactive SQL service answer leaves when the host refused the statement,
// checked byte by byte and read back by a spreadsheet reader of its own (python3-xlrd, when installed).
#include "xfQQueryFile.h"
#include "xfServiceResultSheet.h"

#include "kvTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Stream buffer iterators pass on blanks and zero bytes too, which a byte-by-byte comparison
// needs. A file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first interpreter that can import xlrd (the distribution's comes first: the package installs
// there); empty when none can.
std::string PythonWithXlrd() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string command = std::string(python) + " -c \"import xlrd\" >/dev/null 2>&1";
        // The shell's status is 0 when the import worked; a missing interpreter gives another
        // status and the loop goes on to the next.
        if (std::system(command.c_str()) == 0) {
            return python;
        }
    }
    return {};
}

// What the reader finds in the sheet: "rows cols|value at (1, 0)".
std::string ReadWithXlrd(const std::string& python, const fs::path& file) {
    const std::string command =
        python +
        " -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252')"
        ".sheet_by_index(0); sys.stdout.write('%d %d|%s' % (s.nrows, s.ncols, s.cell_value(1, 0)))\" '" +
        file.string() + "'";
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 512> buffer{};
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
            out.append(buffer.data(), n);
        }
        ::pclose(pipe);
    }
    return out;
}

TEST(ServiceResultSheet, SyntaxErrorBecomesOneLabel) {
    kvtest::ScratchFolder scratch;
    xfQQueryFile result;
    ASSERT_TRUE(result.Load(fs::path(KV_TEST_DATA_DIR) / "sqlError104.xml", nullptr, false, L"RECORDS"));
    const std::wstring note = xfServiceResultNote(result);
    const std::string expected =
        "INTERACTIVE SQL SERVICE FAILED (-104) MESSAGE:SQL SINTAX ERROR CPF:SQL0104 CPD: SQLSTATE:42601 "
        "TEXT:SELEC * FROM ITEMS";
    EXPECT_EQ(note, std::wstring(expected.begin(), expected.end()));

    const fs::path file = scratch.path() / "result.xls";
    // The test does not close the stream it opens here, and reads the file right after, so the
    // bytes must be in the file when the call returns.
    xfWriteServiceNoteSheet(std::fopen(file.c_str(), "wb"), note);
    // The literals hold zero bytes, at which a plain C string would end; the s suffix keeps their
    // full length.
    std::string bytes = "\x09\x00\x04\x00\x02\x00\x10\x00"s;
    // The size is the text's length plus 8: seven fixed bytes and the one byte of the text's own
    // length. The note has 118 characters, so 126 is written, and both numbers fit in one byte.
    bytes += "\x04\x00"s + static_cast<char>(expected.size() + 8) + "\x00\x01\x00\x00\x00\x00\x00\x00"s +
             static_cast<char>(expected.size()) + expected;
    bytes += "\x0A\x00\x00\x00"s;
    EXPECT_EQ(ReadBytes(file), bytes);

    const std::string python = PythonWithXlrd();
    if (python.empty()) {
        // Skipping ends the test here, after the bytes have been compared.
        GTEST_SKIP() << "python3-xlrd is not installed";
    }
    // xlrd counts from 0, so a lone cell at (1, 0) makes a sheet of 2 rows and 1 column.
    EXPECT_EQ(ReadWithXlrd(python, file), "2 1|" + expected);
}

TEST(ServiceResultSheet, NotesByCode) {
    kvtest::ScratchFolder scratch;
    // A negative code gives the long failure note. Code 0 gives a note just with the message for
    // no rows, and an empty code gives none even with that message.
    struct Case {
        const char* name;
        const char* diagnostics;
        const wchar_t* note;
    } cases[] = {
        {"other failure keeps its message",
         "<SQLCODE>-204</SQLCODE><SQLMSG>Not found</SQLMSG><SQLCPF>C</SQLCPF>",
         L"INTERACTIVE SQL SERVICE FAILED (-204) MESSAGE:Not found CPF:C CPD: SQLSTATE: TEXT:Q"},
        {"no rows", "<SQLCODE>0</SQLCODE><SQLMSG>NO QUERY RESULTS</SQLMSG>",
         L"INTERACTIVE SQL SERVICE NOTIFICATION (0) MESSAGE:NO QUERY RESULTS TEXT:Q"},
        {"success", "<SQLCODE>0</SQLCODE><SQLMSG>OK</SQLMSG>", L""},
        {"empty code", "<SQLCODE></SQLCODE><SQLMSG>NO QUERY RESULTS</SQLMSG>", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = scratch.path() / "answer.xml";
        std::ofstream(path) << "<DOCUMENT><QUERY><TEXT>Q</TEXT><DIAGNOSTICS>" << c.diagnostics
                            << "</DIAGNOSTICS></QUERY></DOCUMENT>";
        xfQQueryFile result;
        ASSERT_TRUE(result.Load(path, nullptr, false, L"RECORDS"));
        EXPECT_EQ(xfServiceResultNote(result), c.note);
    }
    // Without a note the sheet has no cells.
    const fs::path file = scratch.path() / "empty.xls";
    xfWriteServiceNoteSheet(std::fopen(file.c_str(), "wb"), L"");
    // The opening 8 bytes and the closing 4 of the layout above, with no label between them.
    EXPECT_EQ(ReadBytes(file).size(), 12u);
}

} // namespace
