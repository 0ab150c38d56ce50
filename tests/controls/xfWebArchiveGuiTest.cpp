// The web-archive reader and writer of the document field: the page and its parts found as browsers save
// them, hostile archives refused within their bounds, and an archive written back reading the same.
#include "xfWebArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The Content-Type field is folded, so boundary and start are found only if continuation lines are
// joined to it. The words preamble and epilogue lie outside the delimiters and must not reach
// either part.
const std::string kTwoParts =
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/related; type=\"text/html\";\r\n boundary=\"b1\"; start=\"<page@x>\"\r\n\r\n"
    "preamble\r\n"
    "--b1\r\nContent-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <pic@x>\r\n"
    "Content-Location: http://h/dir/a.gif\r\n\r\nR0lG\r\nODlh\r\n"
    "--b1\r\nContent-Type: text/html; charset=ISO-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n"
    "Content-ID: <page@x>\r\nContent-Location: http://h/dir/p.htm\r\n\r\n<p>caf=E8 =\r\nlungo</p>\r\n"
    "--b1--\r\nepilogue";

TEST(WebArchive, ReadsThePageAndItsPartsAsBrowsersSaveThem) {
    xfWebArchive archive;
    ASSERT_EQ(xfReadWebArchive(kTwoParts, archive), xfWebArchiveError::None);
    // A wrong count has to stop the test here, because the code below indexes parts[1] and would
    // run past the end.
    ASSERT_EQ(archive.parts.size(), 2u);
    // The start parameter names the page, even when it is not the first part.
    EXPECT_EQ(archive.page, 1);
    const xfWebArchivePart& page = archive.parts[1];
    EXPECT_EQ(page.mediaType, "text/html");
    EXPECT_EQ(page.charset, "iso-8859-1");
    // The soft break, "=" at the line's end, vanishes and joins the two lines, while =E8 becomes
    // the single byte E8. The body stays in the charset the part declares instead of being turned
    // into UTF-8, and the line end before the closing delimiter belongs to the delimiter.
    EXPECT_EQ(page.body, "<p>caf\xE8 lungo</p>");
    // The base64 text is split over two lines; its 8 characters without the line break give the 6
    // bytes of GIF89a.
    EXPECT_EQ(archive.parts[0].body, "GIF89a");
    // The angle brackets around the Content-ID are not part of the identifier, so "cid:pic@x"
    // matches "<pic@x>". The result is the address of the element inside archive.parts, not a
    // copy.
    EXPECT_EQ(archive.FindPart("cid:pic@x"), &archive.parts[0]);
    EXPECT_EQ(archive.FindPart("http://h/dir/a.gif"), &archive.parts[0]);
    // Scheme and host match whatever their case. The path has the same letters here, so this line
    // settles nothing about its case.
    EXPECT_EQ(archive.FindPart("HTTP://H/dir/a.gif"), &archive.parts[0]);
    EXPECT_EQ(archive.FindPart("http://h/dir/b.gif"), nullptr);
    EXPECT_EQ(archive.FindPart("cid:none"), nullptr);
    EXPECT_EQ(archive.FindPart(""), nullptr);
}

TEST(WebArchive, ALonePageIsAnArchiveOfOnePart) {
    xfWebArchive archive;
    // Bare LF line ends serve as well as CRLF, and the blank line still ends the header.
    ASSERT_EQ(xfReadWebArchive("Subject: x\nContent-Type: text/html\n\n<b>solo</b>\n", archive),
              xfWebArchiveError::None);
    ASSERT_EQ(archive.parts.size(), 1u);
    EXPECT_EQ(archive.page, 0);
    // The final newline stays in the body, since no delimiter follows to claim it.
    EXPECT_EQ(archive.parts[0].body, "<b>solo</b>\n");
    // The message's other fields stay the message's.
    EXPECT_EQ(xfWebArchiveHeader(archive.parts[0].headers, "Subject"), "");
}

TEST(WebArchive, HostileArchivesAreRefusedWithinTheirBounds) {
    std::string manyParts = "Content-Type: multipart/related; boundary=b\r\n\r\n";
    // The loop includes the limit itself, so it makes kWebArchiveMaxParts + 1 parts, the smallest
    // count that must be refused.
    for (std::size_t i = 0; i <= kWebArchiveMaxParts; ++i) {
        manyParts += "--b\r\nContent-Type: text/html\r\n\r\nx\r\n";
    }
    std::string manyFields;
    for (std::size_t i = 0; i <= kWebArchiveMaxHeaders; ++i) {
        manyFields += "X-F" + std::to_string(i) + ": v\r\n";
    }
    // The value alone is as long as the limit, so the 9 characters of "Subject: " carry the field
    // past it.
    const std::string longField = "Subject: " + std::string(kWebArchiveMaxHeaderBytes, 'a') + "\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        xfWebArchiveError error;
    };
    // The "not MIME" bytes are given with their length, 10, because a plain literal would end at
    // its leading zero. The "too large" input is nothing but blanks and has no page either, so
    // getting TooLarge shows that the size is tested before the content is judged.
    const Case cases[] = {
        {"no page", "Content-Type: text/plain\r\n\r\nciao", xfWebArchiveError::NoPage},
        {"not MIME", std::string("\0\1\2garbage", 10), xfWebArchiveError::NoPage},
        {"empty", "", xfWebArchiveError::NoPage},
        {"no boundary", "Content-Type: multipart/related\r\n\r\n--x\r\n", xfWebArchiveError::NoBoundary},
        {"too many parts", manyParts, xfWebArchiveError::TooManyParts},
        {"too many fields", manyFields + "\r\n", xfWebArchiveError::BadHeader},
        {"a field too long", longField + "\r\n", xfWebArchiveError::BadHeader},
        {"too many fields in a part",
         "Content-Type: multipart/related; boundary=b\r\n\r\n--b\r\n" + manyFields + "\r\nx\r\n--b--\r\n",
         xfWebArchiveError::BadHeader},
        {"too large", std::string(kWebArchiveMaxBytes + 1, ' '), xfWebArchiveError::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfWebArchive archive;
        // A page number that no failure yields shows that the reader resets the caller's archive
        // itself, instead of leaving what was there before.
        archive.page = 7;
        EXPECT_EQ(xfReadWebArchive(c.bytes, archive), c.error);
        EXPECT_TRUE(archive.parts.empty());
        EXPECT_EQ(archive.page, -1);
    }
    // An archive cut short keeps the part it was in.
    xfWebArchive cut;
    ASSERT_EQ(xfReadWebArchive("Content-Type: multipart/related; boundary=b\r\n\r\n--b\r\n"
                               "Content-Type: text/html\r\n\r\n<p>met",
                               cut),
              xfWebArchiveError::None);
    EXPECT_EQ(cut.parts[0].body, "<p>met");
}

TEST(WebArchive, AWrittenArchiveReadsBackWithThePageFirstAndEveryByteKept) {
    xfWebArchive archive;
    ASSERT_EQ(xfReadWebArchive(kTwoParts, archive), xfWebArchiveError::None);
    // The edited page: UTF-8, with line ends of both kinds, trailing blanks, "=" and text that looks like
    // the writer's own boundary.
    archive.parts[1].body =
        "<p>caff\xC3\xA8 = 1</p>  \n<p>x</p>\r\n------=_NextPart_KV_000\n" + std::string(200, 'w');
    // The explicit length keeps the leading zero byte in the string. The text inside imitates the
    // closing delimiter of the archive just read, so it must come back as data and not end a part.
    archive.parts[0].body = std::string("\0\xFF\r\n--b1--\r\n", 11);
    const std::string written = xfWriteWebArchive(archive);
    xfWebArchive again;
    ASSERT_EQ(xfReadWebArchive(written, again), xfWebArchiveError::None);
    ASSERT_EQ(again.parts.size(), 2u);
    EXPECT_EQ(again.page, 0);
    // Writing puts the page first, so the indexes swap: the old part 1 is now part 0, and the
    // picture moves from 0 to 1.
    EXPECT_EQ(again.parts[0].body, archive.parts[1].body);
    // The part still carried iso-8859-1 from the first reading, yet it is written as utf-8.
    // Whoever edits a page must therefore leave its body in UTF-8 before writing.
    EXPECT_EQ(again.parts[0].charset, "utf-8");
    EXPECT_EQ(again.parts[0].location, "http://h/dir/p.htm");
    EXPECT_EQ(again.parts[1].body, archive.parts[0].body);
    EXPECT_EQ(again.parts[1].contentId, "pic@x");
    EXPECT_EQ(again.FindPart("http://h/dir/a.gif"), &again.parts[1]);
}

TEST(WebArchive, CodingHelpers) {
    struct Case {
        std::string plain;
        std::string qp;
    };
    const Case cases[] = {
        {"abc", "abc"}, {"a=b", "a=3Db"}, {"tail ", "tail=20"}, {"x\r\ny", "x\r\ny"}, {"\xE8", "=E8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfEncodeQuotedPrintable(c.plain), c.qp) << c.plain;
        EXPECT_EQ(xfDecodeQuotedPrintable(c.qp), c.plain) << c.qp;
    }
    // A lone "=" or a bad escape stays as it is.
    EXPECT_EQ(xfDecodeQuotedPrintable("a=\r\nb=ZZ="), "ab=ZZ=");
    EXPECT_EQ(xfDecodeMimeBase64(xfEncodeMimeBase64("hello world!")), "hello world!");
    // This decoder skips the line break and the "*" and needs no padding: the 7 characters left, 4
    // + 3, give 3 + 2 bytes.
    EXPECT_EQ(xfDecodeMimeBase64("aGVs\r\nbG8*"), "hello");
    EXPECT_EQ(xfEncodeMimeBase64(""), "");
    // Quoted-printable lines stay within 76 characters and read back whole.
    const std::string longLine(300, 'w');
    const std::string encoded = xfEncodeQuotedPrintable(longLine);
    std::size_t at = 0;
    while (at < encoded.size()) {
        // On the last line find returns npos, which min turns into the end of the text; at then
        // lands beyond the size and the loop ends.
        const std::size_t end = std::min(encoded.find("\r\n", at), encoded.size());
        EXPECT_LE(end - at, 76u);
        at = end + 2;
    }
    EXPECT_EQ(xfDecodeQuotedPrintable(encoded), longLine);
}

} // namespace
