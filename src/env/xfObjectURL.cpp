// Object references: kinds, icon references, path alternatives, the local probe, cache paths and the
// broker's markers.
#include "xfObjectURL.h"

#include "xfFileHelpers.h"
#include "xfPathConfinement.h"
#include "xfText.h"
#include "xfTrace.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The comparison is case-sensitive, so the caller passes text already in upper case.
bool startsWith(std::wstring_view upper, std::wstring_view prefix) {
    return upper.starts_with(prefix);
}

// Changes only A to Z, whatever the locale; other characters pass through as they are.
wchar_t lowerAscii(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool isLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// A file exists when it is a regular file that can be opened for reading.
bool fileExists(const std::wstring& path) {
    std::error_code ec;
    const fs::path p = xfToPath(path);
    if (!fs::is_regular_file(p, ec)) {
        return false;
    }
    // Opening the file is the test for read permission: a file that is there but cannot be read
    // counts as absent.
    std::ifstream in(p, std::ios::binary);
    return in.is_open();
}

// The file part of a path: what follows its last "/" or "\\".
std::wstring_view fileNamePart(std::wstring_view path) {
    const std::size_t sep = path.find_last_of(L"/\\");
    return sep == std::wstring_view::npos ? path : path.substr(sep + 1);
}

bool endsWithGif(std::wstring_view name) {
    return name.size() >= 4 && xfAsciiUpper(name.substr(name.size() - 4)) == L".GIF";
}

// 16 hexadecimal digits of the SHA-256 of the text (UTF-8): the folder of one source in the cache.
std::wstring sourceDigest(std::wstring_view text) {
    const std::string bytes = xfToUtf8(text);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size < 8) {
        return L"0000000000000000";
    }
    static const wchar_t* const hex = L"0123456789abcdef";
    std::wstring out;
    // Eight digest bytes give two digits each, high half first, so a byte of 0xA7 adds "a7".
    for (unsigned int i = 0; i < 8; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

} // namespace

xfObjectUrlParts xfSplitObjectUrl(std::wstring_view reference) {
    xfObjectUrlParts parts;
    const std::size_t scheme = reference.find(L"://");
    if (scheme == std::wstring_view::npos) {
        parts.path = reference;
        return parts;
    }
    parts.scheme = reference.substr(0, scheme);
    const std::wstring_view rest = reference.substr(scheme + 3);
    const std::size_t slash = rest.find(L'/');
    // Without a slash the count is npos, which takes all of the rest as the server and leaves the
    // path empty.
    parts.server = rest.substr(0, slash);
    if (slash != std::wstring_view::npos) {
        parts.path = rest.substr(slash);
    }
    return parts;
}

// Path alternatives.

int xfPathAlternatives::Parse(std::wstring_view text) {
    m_alternatives.clear();
    std::wstring letters;
    std::size_t i = 0;
    // Each "%" and the character after it form one pair. "%C%D:\X.JPG" yields the letters "CD" and
    // stops at i = 4, leaving ":\X.JPG" as the common rest. A lone "%" at the end is not a pair
    // and stays in the text.
    while (i + 1 < text.size() && text[i] == L'%') {
        letters += text[i + 1];
        i += 2;
    }
    if (letters.empty()) {
        if (text.size() <= kMaxLength) {
            m_alternatives.emplace_back(text);
        }
        return GetCount();
    }
    const std::wstring_view rest = text.substr(i);
    for (wchar_t letter : letters) {
        // The rest is the same for every letter, so one that is too long leaves no alternatives at
        // all, while the count limit keeps those already added.
        if (GetCount() == kMaxCount || rest.size() + 1 > kMaxLength) {
            break;
        }
        m_alternatives.push_back(letter + std::wstring(rest));
    }
    return GetCount();
}

std::wstring xfPathAlternatives::GetAt(int n) const {
    return n >= 1 && n <= GetCount() ? m_alternatives[static_cast<std::size_t>(n - 1)] : std::wstring();
}

// Tries the alternatives in the order of their letters, and leaves `found` untouched when none of
// them exists.
bool xfPathAlternatives::FindFirstExisting(std::wstring& found) const {
    for (const std::wstring& alternative : m_alternatives) {
        if (fileExists(alternative)) {
            found = alternative;
            return true;
        }
    }
    return false;
}

int xfFindObjectFile(std::wstring& out, std::wstring_view name) {
    if (name.empty() || name.size() > kObjectFileNameLimit) {
        return 0;
    }
    // The name as given first, so "A.DOCX" or "photo.jpeg" is found as it stands.
    if (xfPathAlternatives(name).FindFirstExisting(out)) {
        return 1;
    }
    // Only the file part is searched, so a dot in a folder name, as in "C:\A.B\PHOTO", does not
    // stop the extensions from being tried.
    if (fileNamePart(name).find(L'.') != std::wstring_view::npos) {
        return 0;
    }
    for (const wchar_t* extension : kObjectExtensions) {
        const std::wstring upper = std::wstring(name) + extension;
        if (upper.size() > kObjectFileNameLimit) {
            return 0;
        }
        std::wstring lower = upper;
        // Starts at name.size() so that only the added extension is lowered. "Photo" is tried as
        // "Photo.JPG" and "Photo.jpg" before the next extension, which matters where the file
        // system distinguishes case.
        for (std::size_t i = name.size(); i < lower.size(); ++i) {
            lower[i] = lowerAscii(lower[i]);
        }
        if (xfPathAlternatives(upper).FindFirstExisting(out) ||
            xfPathAlternatives(lower).FindFirstExisting(out)) {
            return 1;
        }
    }
    return 0;
}

// The object reference.

xfObjectURL::xfObjectURL() = default;

xfObjectURL::xfObjectURL(std::wstring_view name, std::wstring_view library)
    : m_objectName(name), m_library(library) {
    SetSessionParameters();
}

// Copies the values into this object, so a later change in the environment is not seen until this
// is called again. An environment must exist by then.
void xfObjectURL::SetSessionParameters() {
    za400EnvironmentControl* env = xfGetEnvironment();
    m_host = env->GetHostAndPort();
    m_user = env->GetUser();
    m_password = env->GetPassword();
    m_cgiProgram = env->GetCgiProgram();
    m_secure = env->IsSecure();
    m_cacheFolder = env->GetObjectsCacheDirectory();
}

// Compares in upper case and takes the first prefix that matches; the looser tests for a leading
// slash and a drive letter come after the table. That order matters: "/KESTRAV400/IMAGES/X.GIF"
// and "\\server\x" also begin with a slash and would otherwise be classed as web references.
int xfObjectURL::GetKind(std::wstring_view reference) {
    const std::wstring r = xfAsciiUpper(reference);
    if (r.empty()) {
        return kKindNone;
    }
    static const struct {
        const wchar_t* prefix;
        int kind;
    } prefixes[] = {
        {L"HTTP://", kKindWeb},
        {L"WWW.", kKindWeb},
        {L"HTTPS://", kKindWeb},
        {L"FTP://", kKindFtp},
        {L"FILE:", kKindFile},
        {L"NOTES://", kKindNotes},
        {L"IFS://", kKindIfs},
        {L"EXEC://", kKindExec},
        {L"EXEI://", kKindExei},
        {L"EXEB://", kKindExeb},
        {L"SQLI://", kKindSqli},
        {L"MAILTO:", kKindMail},
        {L"/KESTRAV400/IMAGES", kKindHostImage},
        {L"\\\\", kKindFile},
    };
    for (const auto& p : prefixes) {
        if (startsWith(r, p.prefix)) {
            return p.kind;
        }
    }
    // A single slash or backslash names nothing, so it has no kind.
    if (r[0] == L'\\' || r[0] == L'/') {
        return r.size() > 1 ? kKindWeb : kKindNone;
    }
    // The backslash after the colon is required: "C:\X.JPG" is a file, while "C:X.JPG" and
    // "C:/X.JPG" have no kind.
    if (r.size() >= 3 && isLetter(r[0]) && r[1] == L':' && r[2] == L'\\') {
        return kKindFile;
    }
    return kKindNone;
}

std::wstring xfObjectURL::FormatIconReference(long id) {
    return L"#BMP(" + std::to_wstring(id) + L")";
}

std::optional<long> xfObjectURL::ParseIconReference(std::wstring_view text) {
    const std::size_t end = text.find_last_not_of(L' ');
    text = end == std::wstring_view::npos ? std::wstring_view() : text.substr(0, end + 1);
    constexpr std::wstring_view open = L"#BMP(";
    // The length test demands at least one character between the parentheses, so "#BMP()" with its
    // six characters is refused. It also runs first, so that back() is never called on an empty
    // text.
    if (text.size() <= open.size() + 1 || text.back() != L')' ||
        xfAsciiUpper(text.substr(0, open.size())) != open) {
        return std::nullopt;
    }
    const std::wstring_view digits = text.substr(open.size(), text.size() - open.size() - 1);
    // Read digit by digit and stopped past the limit: a long run of digits never overflows.
    long id = 0;
    for (const wchar_t c : digits) {
        if (c < L'0' || c > L'9') {
            return std::nullopt;
        }
        id = id * 10 + (c - L'0');
        // Tested after every digit, so "65536" is refused at its last one. Leading zeros do no
        // harm: "#BMP(0002029)" gives 2029.
        if (id > kIconIdLimit) {
            return std::nullopt;
        }
    }
    return id;
}

// Always writes an icon reference, even for a reference without a kind, which gets the general
// object icon. The caller has to look at the returned kind to tell the cases apart.
int xfObjectURL::GetIconReference(std::wstring_view reference, std::wstring& text) {
    const int kind = GetKind(reference);
    long icon = kIconObject;
    if (kind == kKindHostImage) {
        std::wstring_view image = fileNamePart(reference);
        // Cuts at the first dot, so "ILENTE2.GIF" compares as "ILENTE2"; a name that begins with a
        // dot is kept whole.
        const std::size_t dot = image.find(L'.');
        if (dot != std::wstring_view::npos && dot > 0) {
            image = image.substr(0, dot);
        }
        if (xfAsciiUpper(image) == L"ILENTE2") {
            icon = kIconHostImage;
        }
    } else if (kind == kKindExec) {
        icon = kIconExec;
    }
    text = FormatIconReference(icon);
    return kind;
}

// Maps a reference to its file in the cache, and creates the source folder on the way. `path` is
// cleared first, so every early return reports failure as an empty path.
void xfObjectURL::FormatLocalCachePath(std::wstring_view reference, std::wstring& path) {
    path.clear();
    // An object built without a name has not read the session values, so the folder is fetched on
    // first use.
    if (m_cacheFolder.empty()) {
        m_cacheFolder = xfGetEnvironment()->GetObjectsCacheDirectory();
    }
    if (reference.size() > kObjectReferenceLimit || m_cacheFolder.empty()) {
        return;
    }
    const xfObjectUrlParts parts = xfSplitObjectUrl(reference);
    std::wstring local = parts.path.empty() ? std::wstring(reference) : parts.path;
    for (wchar_t& c : local) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    // A drive letter means nothing here; the folder names the source, the last part the file.
    if (local.size() >= 2 && isLetter(local[0]) && local[1] == L':') {
        local.erase(0, 2);
    }
    const std::size_t sep = local.rfind(L'/');
    const std::wstring folder = sep == std::wstring::npos ? std::wstring() : local.substr(0, sep);
    // Confinement turns "." and ".." into an empty name, which the next test refuses, so the name
    // cannot lead out of the source folder.
    std::wstring name = xfConfineName(sep == std::wstring::npos ? local : local.substr(sep + 1));
    if (name.empty() || name.size() > kObjectFileNameLimit) {
        return;
    }
    // Applies outside direct mode only: "logo.gif" becomes "logo.TIF" here, and FormatMarkerPath
    // makes the matching change to the marker's name.
    if (m_renameGif != 0 && m_direct == 0 && endsWithGif(name)) {
        name.replace(name.size() - 3, 3, L"TIF");
    }
    // A host path ("/folder/name") comes from the gateway's host, like its "HTTP://host/folder/name".
    const std::wstring& from = parts.server.empty() && reference.starts_with(L'/') ? m_host : parts.server;
    std::wstring server;
    for (wchar_t c : from) {
        server += lowerAscii(c);
    }
    // The line break keeps server and folder apart in the digest, so moving characters from one to
    // the other gives a different text. The server was lowered because host names ignore case; the
    // folder keeps its own.
    const fs::path source = xfToPath(m_cacheFolder) / xfToPath(sourceDigest(server + L"\n" + folder));
    std::error_code ec;
    fs::create_directories(source, ec);
    // Remembered for GetLaunch, which passes this folder on instead of the cache's root.
    m_sourceFolder = xfFromPath(source);
    path = xfFromPath(source / xfToPath(name));
}

// With GIF renaming on, "/cache/ab/logo.gif" and ".req" give "/cache/ab/LOGO.TIF.req". Only the
// file name is put in upper case; the folder must stay as it is to be found.
void xfObjectURL::FormatMarkerPath(std::wstring_view path, std::wstring_view suffix,
                                   std::wstring& out) const {
    const std::size_t sep = path.find_last_of(L"/\\");
    const std::wstring_view folder =
        sep == std::wstring_view::npos ? std::wstring_view() : path.substr(0, sep + 1);
    std::wstring name = xfAsciiUpper(fileNamePart(path));
    if (m_renameGif != 0 && endsWithGif(name)) {
        name.replace(name.size() - 3, 3, L"TIF");
    }
    out = std::wstring(folder) + name + std::wstring(suffix);
}

bool xfObjectURL::IsRequestPending(const std::wstring& path) {
    std::wstring marker;
    FormatMarkerPath(path, L".req", marker);
    std::error_code ec;
    // Besides answering, this stores the result in m_requestPending, which CheckLocalCache reads.
    // An error while looking counts as no marker.
    m_requestPending = fs::exists(xfToPath(marker), ec) ? 1 : 0;
    return m_requestPending != 0;
}

bool xfObjectURL::CreateRequestMarker(const std::wstring& path) {
    std::wstring marker;
    FormatMarkerPath(path, L".req", marker);
    // The marker is an empty file whose existence is the whole message; one that is already there
    // is truncated and kept in use.
    std::ofstream out(xfToPath(marker), std::ios::binary | std::ios::trunc);
    return out.is_open();
}

namespace {
bool removeMarker(const std::wstring& marker) {
    std::error_code ec;
    // False when there was no marker to remove as well as when removal failed.
    return fs::remove(xfToPath(marker), ec);
}
} // namespace

bool xfObjectURL::DeleteRequestMarker(const std::wstring& path) {
    std::wstring marker;
    FormatMarkerPath(path, L".req", marker);
    return removeMarker(marker);
}

bool xfObjectURL::IsReady(const std::wstring& path) {
    std::wstring marker;
    FormatMarkerPath(path, L".rdy", marker);
    std::error_code ec;
    return fs::exists(xfToPath(marker), ec);
}

bool xfObjectURL::DeleteReadyMarker(const std::wstring& path) {
    std::wstring marker;
    FormatMarkerPath(path, L".rdy", marker);
    return removeMarker(marker);
}

// Looks for the cached file first and then, outside direct mode, reads the markers to tell a
// finished copy from one still on its way. A missing file leads to a request; a file present with
// its ready marker is reported as newly arrived.
int xfObjectURL::CheckLocalCache(const std::wstring& path, std::wstring& found) {
    int state = kNotAvailable;
    m_justArrived = 0;
    if (m_ignoreLocalCopy != 0 || path.empty()) {
        return state;
    }
    const std::wstring_view name = fileNamePart(path);
    // A name without a dot goes through the search by extension, so `found` may differ from
    // `path`; a name with one must exist exactly.
    if (name.find(L'.') == std::wstring_view::npos) {
        if (xfFindObjectFile(found, path) != 0) {
            state = kReady;
        }
    } else if (!name.starts_with(L'*') && fileExists(path)) {
        state = kReady;
        found = path;
    }
    // Direct mode uses no markers, so the file's presence alone decides.
    if (m_direct != 0) {
        return state;
    }
    if (state == kNotAvailable) {
        std::wstring marker;
        FormatMarkerPath(path, L".req", marker);
        std::error_code ec;
        // A request counts as out when either the flag or the marker says so, and the answer is
        // then kPending. The marker is written before the request is queued, so a later check
        // finds it and does not ask a second time.
        if (m_requestPending == 0 && !fs::exists(xfToPath(marker), ec)) {
            if (CreateRequestMarker(path)) {
                xfGetEnvironment()->QueueObjectRequest(*this);
            }
            return kQueued;
        }
        return kPending;
    }
    // Removing both markers ends the exchange: m_justArrived is set for this check, and the next
    // one sees an ordinary cached file.
    if (IsReady(path)) {
        DeleteReadyMarker(path);
        DeleteRequestMarker(path);
        m_justArrived = 1;
    } else if (m_requestPending == 0 && IsRequestPending(path)) {
        state = kPending;
    }
    return state;
}

// Decides by host and port together. With the gateway at "gw:8080", "GW:8080" matches, but "gw"
// with default port 80 becomes "gw:80" and does not.
bool xfObjectURL::IsGatewayServer(std::wstring_view server, int defaultPort) const {
    const auto lower = [](std::wstring_view text) {
        std::wstring out;
        for (wchar_t c : text) {
            out += lowerAscii(c);
        }
        return out;
    };
    const std::wstring gateway = lower(m_host);
    std::wstring asked = lower(server);
    // An empty name on either side never matches, so credentials are not released while the
    // gateway is unknown.
    if (asked.empty() || gateway.empty()) {
        return false;
    }
    if (asked.find(L':') == std::wstring::npos) {
        asked += L":" + std::to_wstring(defaultPort);
    }
    // By now the server asked for has a port; a gateway stored without one is compared as if it
    // had the default port.
    return asked == gateway || (gateway.find(L':') == std::wstring::npos &&
                                asked == gateway + L":" + std::to_wstring(defaultPort));
}

xfObjectLaunch xfObjectURL::GetLaunch() const {
    xfObjectLaunch launch;
    launch.object = m_objectName;
    launch.currentUrl = m_currentUrl;
    launch.host = m_host;
    launch.user = m_user;
    launch.password = m_password;
    launch.library = m_library;
    launch.cgiProgram = m_cgiProgram;
    // The source folder is known only after FormatLocalCachePath has built a path; until then the
    // cache's root is given.
    launch.cacheFolder = m_sourceFolder.empty() ? m_cacheFolder : m_sourceFolder;
    return launch;
}

// `modified` counts seconds since 1970 on the system clock. The file clock may count from another
// start, so the time is converted before it is set.
bool xfObjectURL::SetFileTime(const std::wstring& path, long long modified) {
    std::error_code ec;
    const auto system = std::chrono::system_clock::time_point(std::chrono::seconds(modified));
    fs::last_write_time(xfToPath(path), fs::file_time_type::clock::from_sys(system), ec);
    return !ec;
}
