/*
 * Turns the bytes of a MIME web archive into an `xfWebArchive` and writes one back as bytes.
 * Reading splits off the message's header block, cuts a multipart body at its boundary lines,
 * decodes each piece into a part and then settles which part is the page; any other message
 * becomes a single part. Until a part is made, the pieces are views into the caller's bytes, so
 * those must stay alive during the read. Writing puts the page first as quoted-printable and the
 * other parts as Base64, and picks the boundary only once each part is encoded, because it must
 * not occur in them.
 */
#include "xfWebArchive.h"

#include <algorithm>
#include <cctype>

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The cast matters: `std::tolower` is undefined for negative values, which bytes above 127 are
// where `char` is signed.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string LowerText(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

// The sizes are compared first because `std::equal` with three iterators would otherwise read past
// the end of a shorter `b`.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Returns a narrower view of the same storage, so the result lives only as long as the text behind
// it. Line feeds are not stripped.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The next line of `text` from `at` without its line end; `at` moves past the line end.
std::string_view NextLine(std::string_view text, std::size_t& at) {
    // `at` must not exceed the size of `text`, or `substr` throws. At the very end the result is
    // an empty line and `at` stays put, so a caller has to test for the end itself to stop
    // looping.
    const std::size_t end = text.find('\n', at);
    std::string_view line = end == std::string_view::npos ? text.substr(at) : text.substr(at, end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// Splits a header block from the body after it (the first empty line). False when the block is too long or
// has too many fields.
bool ReadHeaders(std::string_view text, Headers& headers, std::string_view& body) {
    headers.clear();
    std::size_t at = 0;
    // The size of the fields as they are written back ("Name: value" and a line end each).
    std::size_t fieldBytes = 0;
    while (at < text.size()) {
        const std::string_view line = NextLine(text, at);
        if (line.empty()) {
            break;
        }
        // Bounds the raw text read, which `fieldBytes` cannot do: skipped lines and trimmed blanks
        // do not count there. Without it a block of lines without colons would be scanned to its
        // end, however long.
        if (at > 4 * kWebArchiveMaxHeaderBytes) {
            return false;
        }
        // A blank at the start of the very first field has nothing to continue, so that line is
        // parsed as an ordinary field.
        if ((line.front() == ' ' || line.front() == '\t') && !headers.empty()) {
            // A folded line goes on with the field before it.
            const std::string_view more = Trim(line);
            std::string& value = headers.back().second;
            value += ' ';
            value += more;
            // The 1 is the blank that joins the folded text to the value.
            fieldBytes += 1 + more.size();
        } else {
            const std::size_t colon = line.find(':');
            // A line without a colon, or with nothing before it, is no field and is passed over
            // rather than failing the whole block.
            if (colon == std::string_view::npos || colon == 0) {
                continue;
            }
            if (headers.size() >= kWebArchiveMaxHeaders) {
                return false;
            }
            headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                 std::string(Trim(line.substr(colon + 1))));
            // The 4 covers ": " and the two characters of the line end, the same sum the writer
            // uses for its own limit.
            fieldBytes += headers.back().first.size() + headers.back().second.size() + 4;
        }
        if (fieldBytes > kWebArchiveMaxHeaderBytes) {
            return false;
        }
    }
    // When no empty line was found, `at` stands at the end of the text and the body is empty; that
    // is not an error.
    body = text.substr(std::min(at, text.size()));
    return true;
}

// A parameter of a structured field ("multipart/related; boundary=\"x\"; type=text/html"); empty when
// missing.
std::string Parameter(std::string_view value, std::string_view name) {
    // Each round starts at a semicolon and reads one "key=value". For "multipart/related;
    // boundary=\"x\"; type=text/html" the first round gives `boundary` and `x`, the second `type`
    // and `text/html`. The text before the first semicolon is never looked at, and the first
    // matching key wins.
    std::size_t at = value.find(';');
    while (at != std::string_view::npos && at < value.size()) {
        ++at;
        const std::size_t equals = value.find('=', at);
        if (equals == std::string_view::npos) {
            return {};
        }
        const std::string_view key = Trim(value.substr(at, equals - at));
        std::size_t start = equals + 1;
        while (start < value.size() && (value[start] == ' ' || value[start] == '\t')) {
            ++start;
        }
        std::string found;
        std::size_t next;
        if (start < value.size() && value[start] == '"') {
            // A quoted value may hold semicolons, so it ends at the closing quote and the next
            // parameter is sought only after that. With no closing quote the rest of the text is
            // the value and the walk ends.
            const std::size_t close = value.find('"', start + 1);
            const std::size_t end = close == std::string_view::npos ? value.size() : close;
            found = std::string(value.substr(start + 1, end - start - 1));
            next = close == std::string_view::npos ? std::string_view::npos : value.find(';', close);
        } else {
            next = value.find(';', start);
            const std::size_t end = next == std::string_view::npos ? value.size() : next;
            found = std::string(Trim(value.substr(start, end - start)));
        }
        if (EqualNoCase(key, name)) {
            return found;
        }
        at = next;
    }
    return {};
}

// "Text/HTML; charset=utf-8" gives "text/html"; being lower case, the result can be compared
// directly. A missing type counts as "text/plain", the MIME default, so an untyped part is not
// taken for a page by its type.
std::string MediaTypeOf(std::string_view contentType) {
    const std::size_t semicolon = contentType.find(';');
    std::string media = LowerText(Trim(contentType.substr(0, semicolon)));
    return media.empty() ? std::string("text/plain") : media;
}

// Header fields write an id as "<a@b>" while "cid:" references leave the angles out; stripping
// them makes the two comparable. A lone "<" is left as it is.
std::string WithoutAngles(std::string_view id) {
    id = Trim(id);
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') {
        id = id.substr(1, id.size() - 2);
    }
    return std::string(id);
}

// The 6-bit value of a Base64 character, or -1 for anything else, padding and line ends included;
// the decoder relies on the -1 to skip them.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// Accepts both cases of hex letters, though the encoder here writes capitals only.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Takes the headers by value and moves them into the part last, since the lookups before that
// still read them. The body is copied or decoded into the part, which then no longer depends on
// the input bytes.
xfWebArchivePart MakePart(Headers headers, std::string_view body) {
    xfWebArchivePart part;
    const std::string contentType = xfWebArchiveHeader(headers, "Content-Type");
    part.mediaType = MediaTypeOf(contentType);
    part.charset = LowerText(Parameter(contentType, "charset"));
    part.location = xfWebArchiveHeader(headers, "Content-Location");
    part.contentId = WithoutAngles(xfWebArchiveHeader(headers, "Content-ID"));
    const std::string encoding = LowerText(xfWebArchiveHeader(headers, "Content-Transfer-Encoding"));
    if (encoding == "base64") {
        part.body = xfDecodeMimeBase64(body);
    } else if (encoding == "quoted-printable") {
        part.body = xfDecodeQuotedPrintable(body);
    } else {
        // Encodings such as "7bit", "8bit" or "binary", and a missing field, leave the bytes as
        // they stand.
        part.body = std::string(body);
    }
    part.headers = std::move(headers);
    return part;
}

// The body parts between the delimiter lines "--boundary"; the preamble and the epilogue are dropped.
bool SplitMultipart(std::string_view body, const std::string& boundary,
                    std::vector<std::string_view>& pieces) {
    const std::string delimiter = "--" + boundary;
    std::size_t at = 0;
    std::size_t partStart = std::string_view::npos;
    while (at <= body.size()) {
        const std::size_t lineStart = at;
        const std::string_view line = NextLine(body, at);
        // A matching start is not enough: with the boundary "ab", the line "--abc" is content.
        // After the boundary only blanks may follow, or "--", which ends the archive.
        if (line.size() >= delimiter.size() && line.compare(0, delimiter.size(), delimiter) == 0) {
            const std::string_view rest = line.substr(delimiter.size());
            const bool closing = rest.size() >= 2 && rest.compare(0, 2, "--") == 0;
            if (closing || Trim(rest).empty()) {
                // Still unset at the first delimiter, which is how the preamble gets dropped.
                if (partStart != std::string_view::npos) {
                    // The line end before a delimiter belongs to the delimiter.
                    std::size_t end = lineStart;
                    // For "A\r\n--ab" the delimiter line starts at 3 and the piece ends at 1,
                    // leaving "A". The tests against `partStart` keep an empty part from giving up
                    // characters that lie before it.
                    if (end > partStart && body[end - 1] == '\n') {
                        --end;
                        if (end > partStart && body[end - 1] == '\r') {
                            --end;
                        }
                    }
                    if (pieces.size() >= kWebArchiveMaxParts) {
                        return false;
                    }
                    pieces.push_back(body.substr(partStart, end - partStart));
                }
                if (closing) {
                    return true;
                }
                partStart = at;
            }
        }
        // The loop condition also holds at the end of the body, so this break is what ends the
        // loop, for an empty body too.
        if (at >= body.size()) {
            break;
        }
    }
    // An archive cut short keeps the part it was in.
    if (partStart != std::string_view::npos && partStart < body.size()) {
        if (pieces.size() >= kWebArchiveMaxParts) {
            return false;
        }
        pieces.push_back(body.substr(partStart));
    }
    return true;
}

bool IsHeaderOfEncoding(std::string_view name) {
    return EqualNoCase(name, "Content-Transfer-Encoding");
}

// What a block carried over may hold, leaving room for the fields the writer adds, so that what it writes
// always reads back.
constexpr std::size_t kCarriedHeaders = kWebArchiveMaxHeaders - 2;
// The two fields held back are the type and encoding in a part, and the MIME version and type in
// the message itself.
constexpr std::size_t kCarriedHeaderBytes = kWebArchiveMaxHeaderBytes - 512;

// Each character of the value yields exactly one, so the field takes name plus value plus 4 bytes,
// as the callers reckon before they call.
void WriteHeader(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += ": ";
    // A field written back never breaks the message: line ends inside it become blanks.
    for (char c : value) {
        out += c == '\r' || c == '\n' ? ' ' : c;
    }
    out += "\r\n";
}

} // namespace

// The first field of that name wins. A missing field and an empty one give the same empty result.
std::string xfWebArchiveHeader(const Headers& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (EqualNoCase(key, name)) {
            return value;
        }
    }
    return {};
}

// The pointer leads into `parts`, so it goes stale when that vector is changed or the archive
// destroyed. Null means that nothing matched.
const xfWebArchivePart* xfWebArchive::FindPart(std::string_view reference) const {
    if (reference.empty()) {
        return nullptr;
    }
    // An id is compared with its case and never falls back to the locations. A bare "cid:" holds
    // no id and is looked up as a location.
    if (reference.size() > 4 && EqualNoCase(reference.substr(0, 4), "cid:")) {
        const std::string_view id = reference.substr(4);
        for (const xfWebArchivePart& part : parts) {
            if (!part.contentId.empty() && part.contentId == id) {
                return &part;
            }
        }
        return nullptr;
    }
    for (const xfWebArchivePart& part : parts) {
        if (part.location == reference) {
            return &part;
        }
    }
    // Runs only after the exact search failed, so that two locations differing only in case each
    // still find their own part.
    for (const xfWebArchivePart& part : parts) {
        if (!part.location.empty() && EqualNoCase(part.location, reference)) {
            return &part;
        }
    }
    return nullptr;
}

xfWebArchiveError xfReadWebArchive(std::string_view bytes, xfWebArchive& archive) {
    // The result is built in `read` and moved over only on success, so after any error the caller
    // holds an empty archive, never a half-read one.
    archive = {};
    if (bytes.size() > kWebArchiveMaxBytes) {
        return xfWebArchiveError::TooLarge;
    }
    xfWebArchive read;
    std::string_view body;
    if (!ReadHeaders(bytes, read.headers, body)) {
        return xfWebArchiveError::BadHeader;
    }
    const std::string contentType = xfWebArchiveHeader(read.headers, "Content-Type");
    const std::string media = MediaTypeOf(contentType);
    std::string start;
    if (media.starts_with("multipart/")) {
        const std::string boundary = Parameter(contentType, "boundary");
        // An overlong boundary is refused just like a missing one.
        if (boundary.empty() || boundary.size() > 200) {
            return xfWebArchiveError::NoBoundary;
        }
        std::vector<std::string_view> pieces;
        if (!SplitMultipart(body, boundary, pieces)) {
            return xfWebArchiveError::TooManyParts;
        }
        read.parts.reserve(pieces.size());
        for (std::string_view piece : pieces) {
            Headers headers;
            std::string_view partBody;
            if (!ReadHeaders(piece, headers, partBody)) {
                return xfWebArchiveError::BadHeader;
            }
            read.parts.push_back(MakePart(std::move(headers), partBody));
        }
        // The `start` parameter names the page by its content id, so it loses its angles just as
        // the parts' ids did.
        start = WithoutAngles(Parameter(contentType, "start"));
    } else {
        // A lone page: the message's own content fields describe it.
        Headers content;
        for (const auto& field : read.headers) {
            if (field.first.size() > 8 &&
                EqualNoCase(std::string_view(field.first).substr(0, 8), "Content-")) {
                content.push_back(field);
            }
        }
        read.parts.push_back(MakePart(std::move(content), body));
    }
    // Both loops stop at the first match. A part named by `start` is taken whatever its type; only
    // if none matches does the first "text/html" part become the page. With an image followed by
    // two HTML parts and no `start`, the page is index 1.
    for (std::size_t i = 0; i < read.parts.size() && read.page < 0; ++i) {
        if (!start.empty() && read.parts[i].contentId == start) {
            read.page = static_cast<int>(i);
        }
    }
    for (std::size_t i = 0; i < read.parts.size() && read.page < 0; ++i) {
        if (read.parts[i].mediaType == "text/html") {
            read.page = static_cast<int>(i);
        }
    }
    if (read.page < 0) {
        return xfWebArchiveError::NoPage;
    }
    archive = std::move(read);
    return xfWebArchiveError::None;
}

std::string xfWriteWebArchive(const xfWebArchive& archive) {
    // Each part's header block and encoded body, the page first.
    std::vector<std::string> parts;
    std::vector<std::size_t> order;
    // The written message carries no `start` parameter, so the page has to come first: reading
    // back then takes it as the first HTML part. If `page` is out of range it matches no index,
    // and the loop below adds each part once in its own order.
    if (archive.page >= 0 && static_cast<std::size_t>(archive.page) < archive.parts.size()) {
        order.push_back(static_cast<std::size_t>(archive.page));
    }
    for (std::size_t i = 0; i < archive.parts.size(); ++i) {
        if (static_cast<int>(i) != archive.page) {
            order.push_back(i);
        }
    }
    for (const std::size_t i : order) {
        const xfWebArchivePart& part = archive.parts[i];
        const bool isPage = static_cast<int>(i) == archive.page;
        std::string text;
        bool typed = false;
        std::size_t carried = 0;
        for (const auto& [name, value] : part.headers) {
            // The old encoding no longer fits the newly encoded body. The page also loses its old
            // type because it is relabelled as UTF-8 below; its bytes are not converted, so they
            // must already be UTF-8.
            if (IsHeaderOfEncoding(name) || (isPage && EqualNoCase(name, "Content-Type"))) {
                continue;
            }
            // The first field that does not fit ends the copying, and those after it are left out
            // as well.
            if (carried == kCarriedHeaders ||
                text.size() + name.size() + value.size() + 4 > kCarriedHeaderBytes) {
                break;
            }
            ++carried;
            typed = typed || EqualNoCase(name, "Content-Type");
            WriteHeader(text, name, value);
        }
        if (isPage) {
            WriteHeader(text, "Content-Type", "text/html; charset=\"utf-8\"");
            WriteHeader(text, "Content-Transfer-Encoding", "quoted-printable");
        } else {
            // Covers parts that had no type field as well as those whose type field was not
            // carried over.
            if (!typed) {
                WriteHeader(text, "Content-Type", part.mediaType);
            }
            WriteHeader(text, "Content-Transfer-Encoding", "base64");
        }
        text += "\r\n";
        text += isPage ? xfEncodeQuotedPrintable(part.body) : xfEncodeMimeBase64(part.body);
        parts.push_back(std::move(text));
    }
    // Quoted-printable writes "=" as "=3D" and Base64 has neither "-" nor "_": a boundary with "=_" in it
    // cannot occur in an encoded body; the header fields carried over are looked at too.
    std::string boundary = "----=_NextPart_KV_000";
    // The suffixes tried are 000, then 1, 2 and so on; the parts are finite, so a free one turns
    // up. The search looks anywhere in a part, which is stricter than the reader, who accepts a
    // delimiter only at the start of a line.
    for (int attempt = 1;; ++attempt) {
        const std::string delimiter = "--" + boundary;
        const bool clash = std::any_of(parts.begin(), parts.end(), [&](const std::string& p) {
            return p.find(delimiter) != std::string::npos;
        });
        if (!clash) {
            break;
        }
        boundary = "----=_NextPart_KV_" + std::to_string(attempt);
    }
    std::string out;
    std::size_t carried = 0;
    for (const auto& [name, value] : archive.headers) {
        // The type and version are written anew below. For a message that was a lone page, reading
        // already copied its location and id into the part, which carries them from here on.
        if (EqualNoCase(name, "Content-Type") || EqualNoCase(name, "MIME-Version") ||
            IsHeaderOfEncoding(name) || EqualNoCase(name, "Content-Location") ||
            EqualNoCase(name, "Content-ID")) {
            continue;
        }
        if (carried == kCarriedHeaders || out.size() + name.size() + value.size() + 4 > kCarriedHeaderBytes) {
            break;
        }
        ++carried;
        WriteHeader(out, name, value);
    }
    WriteHeader(out, "MIME-Version", "1.0");
    WriteHeader(out, "Content-Type", "multipart/related; type=\"text/html\"; boundary=\"" + boundary + "\"");
    // Text before the first delimiter is preamble, which the reader drops.
    out += "\r\nThis is a multi-part message in MIME format.\r\n";
    for (const std::string& part : parts) {
        // The line end in front belongs to the delimiter and is taken off again on reading, so
        // nothing is added to the body of the part before it.
        out += "\r\n--" + boundary + "\r\n";
        out += part;
    }
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}

std::string xfDecodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '=') {
            out += c;
            continue;
        }
        // "=" at the end of a line is a soft break: both it and the line end vanish, whether that
        // is a bare line feed or a full pair.
        if (i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 2;
            continue;
        }
        // "=3D" gives 3 * 16 + 13 = 61, which is "=" itself. If either character is not a hex
        // digit, only the "=" is output here and the others are read as ordinary text in the next
        // rounds.
        if (i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        // A lone "=" is kept as it stands.
        out += c;
    }
    return out;
}

std::string xfEncodeQuotedPrintable(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    std::size_t lineLength = 0;
    const auto put = [&](std::string_view piece) {
        // A soft line break keeps each line within 76 characters.
        if (lineLength + piece.size() > 75) {
            out += "=\r\n";
            lineLength = 0;
        }
        out += piece;
        lineLength += piece.size();
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // A full line end stays a real one, which keeps the text readable in lines. A carriage
        // return on its own falls through and is written as "=0D".
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
            out += "\r\n";
            lineLength = 0;
            continue;
        }
        if (c == '\n') {
            // A bare line feed is kept as it was: written as a byte, then a soft line break.
            out += "=0A=\r\n";
            lineLength = 0;
            continue;
        }
        // Blanks at the end of a line may be lost in transport, so they are escaped: "a" and a
        // space before a line end become "a=20".
        const bool lineEndsHere = i + 1 >= bytes.size() || bytes[i + 1] == '\n' || bytes[i + 1] == '\r';
        const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEndsHere);
        if (plain) {
            const char ch = static_cast<char>(c);
            put(std::string_view(&ch, 1));
        } else {
            // The array has no terminating zero, hence the explicit length of 3. Byte 0xE9 gives
            // digits 14 and 9, so "=E9".
            const char escaped[3] = {'=', kHex[c >> 4], kHex[c & 15]};
            put(std::string_view(escaped, 3));
        }
    }
    return out;
}

std::string xfDecodeMimeBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        // Padding ends the data, and whatever follows is ignored. Bits left over are dropped:
        // "TQ==" gives one byte, "M", and leaves 4 bits unused.
        if (c == '=') {
            break;
        }
        const int value = Base64Value(c);
        if (value < 0) {
            continue;
        }
        // `bits` counts the bits not yet output. For "TW" the buffer is 19 * 64 + 22 = 1238 with
        // 12 bits; shifted right by 4 that is 77, "M", and 4 bits wait for the next character. Old
        // bits running off the top of the unsigned buffer do no harm, as only the low ones are
        // still needed.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

std::string xfEncodeMimeBase64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each three bytes begun, plus two for the line end after each 57 bytes,
    // which fill a line of 76.
    out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / 57 * 2 + 2);
    std::size_t lineLength = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned chunk = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            // Missing bytes of the last group count as zero. "M" alone gives 0x4D0000, whose first
            // two 6-bit values are 19 and 16, so "TQ", and `n` turns the other two places into
            // "==".
            chunk = (chunk << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        out += n > 1 ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[chunk & 63] : '=';
        lineLength += 4;
        if (lineLength >= 76) {
            out += "\r\n";
            lineLength = 0;
        }
    }
    // Closes a line begun but not filled. A last line of exactly 76 already has its line end, and
    // empty input gives empty output.
    if (lineLength > 0) {
        out += "\r\n";
    }
    return out;
}
