#pragma once
// Web archives (".mht"): a page and the pictures and style sheets it uses, packed as one MIME message
// ("multipart/related", or a lone "text/html" part). The document field shows the page from the archive
// alone and writes the archive back once the user has edited the page. Free of the user-interface toolkit,
// so that the reader can be fuzzed on its own.
//
// The reader is bounded: the archive's size, the number of parts, the header block of each part and the
// length of a header are limited, and a part's decoded body is never larger than its encoded text, so a
// hostile archive costs at most a few times its own size. Nested multiparts are kept as opaque parts.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::size_t kWebArchiveMaxBytes = 64u * 1024u * 1024u;
inline constexpr std::size_t kWebArchiveMaxParts = 2000;
inline constexpr std::size_t kWebArchiveMaxHeaders = 100;
inline constexpr std::size_t kWebArchiveMaxHeaderBytes = 16u * 1024u;

struct xfWebArchivePart {
    // The header fields as read, names and values trimmed, folded lines joined.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string mediaType; // lower case, "text/html"; "text/plain" when the part names none
    std::string charset;   // lower case, empty when not named
    std::string location;  // Content-Location, as written
    std::string contentId; // Content-ID without its angle brackets
    std::string body;      // the decoded bytes
};

struct xfWebArchive {
    // The message's own header fields (From, Subject, Date, MIME-Version, Content-Type...).
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<xfWebArchivePart> parts;
    // The page: the part the "start" parameter names, else the first "text/html" part; -1 for none.
    int page = -1;

    // The part a reference of the page names: "cid:" and a Content-ID, or a Content-Location as written
    // (compared without case in the scheme and host, exactly in the rest); nullptr when the archive holds
    // none. Never anything outside the archive.
    [[nodiscard]] const xfWebArchivePart* FindPart(std::string_view reference) const;
};

enum class xfWebArchiveError {
    None,
    TooLarge,     // more than kWebArchiveMaxBytes
    BadHeader,    // a header block too long, or too many fields
    NoBoundary,   // a multipart without a usable boundary
    TooManyParts, // more than kWebArchiveMaxParts
    NoPage        // no part holds a page
};

// Reads an archive; on failure `archive` is left empty and the error says why.
[[nodiscard]] xfWebArchiveError xfReadWebArchive(std::string_view bytes, xfWebArchive& archive);

// The archive as a MIME message: "multipart/related" of type "text/html" with the page as its first part
// (UTF-8 in quoted-printable) and the other parts after it in Base64, each with its own header fields, under
// a boundary that nothing written contains. The message's other header fields are kept.
[[nodiscard]] std::string xfWriteWebArchive(const xfWebArchive& archive);

// The value of a header field, found without case; empty when missing.
[[nodiscard]] std::string xfWebArchiveHeader(const std::vector<std::pair<std::string, std::string>>& headers,
                                             std::string_view name);

// Coding helpers of the archive (exposed for the tests).
[[nodiscard]] std::string xfDecodeQuotedPrintable(std::string_view text);
[[nodiscard]] std::string xfEncodeQuotedPrintable(std::string_view bytes);
[[nodiscard]] std::string xfDecodeMimeBase64(std::string_view text);
[[nodiscard]] std::string xfEncodeMimeBase64(std::string_view bytes);
