#pragma once
// Object references: the text by which display files, subfile cells and host answers name an object (an
// image, a document, a web page, a program, a mail address). An xfObjectURL classifies a reference into a
// kind, gives the built-in icon reference of the kinds drawn from the program's own bitmaps, maps a web,
// host, FTP or file object to a file of the objects cache and gets it there, and uploads a local file to
// a host path.
//
// Objects reach the cache either through the object broker (a separate program the environment starts;
// the client and the broker meet only through marker files beside the cached file: "<NAME>.req" while a
// request is out, "<NAME>.rdy" once the broker wrote the file) or directly (direct mode), fetched by this
// object over HTTP, the gateway's CGI, FTP or the file system.
//
// The cache keeps one folder per source (a digest of the server and the folder an object comes from), so
// two objects with one file name from different places never share a cached file; the broker is given
// that folder as its cache folder. Paths keep their case: upper case is used only to compare and for the
// marker's file name, which is how the broker names it.
//
// The classification, the cache paths and the markers live here; the operations that reach the host
// (Resolve and the fetches, AskHostObjectURL, UploadToHost) are built by the host layer. The user's
// password goes only to the gateway's own host and port: other servers get anonymous FTP, no credentials
// over HTTP, and no uploads.
//
// Everything runs on the caller's thread and blocks until the network or the file system answers.
#include "za400UIEnvironmentControl.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class xfKestrav400Session;

// The alternatives of a path with drive pairs: "%C%D:\DATI\X.JPG" is "C:\DATI\X.JPG" and "D:\DATI\X.JPG";
// a text without "%" is its own single alternative. At most kMaxCount alternatives of at most kMaxLength
// characters; pairs beyond the count are left out, and so is every alternative that would be longer.
class xfPathAlternatives {
public:
    static constexpr int kMaxCount = 128;
    static constexpr std::size_t kMaxLength = 127;

    xfPathAlternatives() = default;
    explicit xfPathAlternatives(std::wstring_view text) { Parse(text); }
    // Replaces the alternatives by those of the text; their count.
    int Parse(std::wstring_view text);
    [[nodiscard]] int GetCount() const { return static_cast<int>(m_alternatives.size()); }
    // Alternative n, counted from 1; empty for another n.
    [[nodiscard]] std::wstring GetAt(int n) const;
    // The first alternative that names an existing file, in `found`; false when none does.
    bool FindFirstExisting(std::wstring& found) const;

private:
    std::vector<std::wstring> m_alternatives;
};

// The extensions tried, in this order, for a name without one.
inline constexpr std::array<const wchar_t*, 36> kObjectExtensions = {
    L".JPG", L".GIF", L".DOC", L".PDF", L".BMP", L".TIF", L".DIB", L".PCX", L".DCX",
    L".RTF", L".WRI", L".DWG", L".MCD", L".TXT", L".PLT", L".HGL", L".HPG", L".WMF",
    L".TGA", L".PSD", L".MSP", L".PCD", L".PCT", L".XPM", L".EPS", L".IMG", L".CAL",
    L".CUT", L".ICO", L".IFF", L".ICA", L".LV",  L".MAC", L".XBM", L".WPG", L".CLP"};

// A reference taken apart as a URL: "scheme://server/path"; without "://" the server and scheme are
// empty and the path is the whole text.
struct xfObjectUrlParts {
    std::wstring scheme;
    std::wstring server; // with its ":port" when it has one
    std::wstring path;   // from the "/" after the server on; empty when there is none
};
[[nodiscard]] xfObjectUrlParts xfSplitObjectUrl(std::wstring_view reference);

// A name (with its extension) holds at most this many characters.
inline constexpr std::size_t kObjectFileNameLimit = 259;
// A reference longer than this is classified but never mapped to a file.
inline constexpr std::size_t kObjectReferenceLimit = 4096;

// Looks for an existing local file: the name as given (any extension, any length of it), then, for a name
// whose file part has no extension, the name with each extension of the table; each through its path
// alternatives. 1 with its path in `out`, else 0.
int xfFindObjectFile(std::wstring& out, std::wstring_view name);

class xfObjectURL {
public:
    // Resolution states.
    static constexpr int kNotAvailable = 0;
    static constexpr int kQueued = 1;
    static constexpr int kPending = 2;
    static constexpr int kReady = 3;
    // Kinds.
    static constexpr int kKindNone = 0;
    static constexpr int kKindWeb = 1;
    static constexpr int kKindFtp = 2;
    static constexpr int kKindFile = 3;
    static constexpr int kKindNotes = 4;
    static constexpr int kKindHostImage = 5;
    static constexpr int kKindExec = 6;
    static constexpr int kKindExei = 7;
    static constexpr int kKindExeb = 8;
    static constexpr int kKindMail = 9;
    static constexpr int kKindSqli = 10;
    static constexpr int kKindIfs = 11;
    // Bitmaps of the icon references.
    static constexpr long kIconObject = 2029;
    static constexpr long kIconHostImage = 2027;
    static constexpr long kIconExec = 2025;

    // Strings empty; rename GIF and web first on, the other flags off.
    xfObjectURL();
    // The name and the library, then the session values of the current environment.
    xfObjectURL(std::wstring_view name, std::wstring_view library);
    // Host and port, user, password, CGI program, secure flag and objects cache folder of the current
    // environment.
    void SetSessionParameters();

    [[nodiscard]] static int GetKind(std::wstring_view reference);
    // Icon reference 2029; 2027 for the host image ILENTE2, 2025 for an EXEC reference. The kind.
    static int GetIconReference(std::wstring_view reference, std::wstring& text);
    // "#BMP(<id>)".
    [[nodiscard]] static std::wstring FormatIconReference(long id);
    // The bitmap number of an icon reference ("#BMP(<id>)", "#bmp(" too, trailing blanks allowed), when
    // the text is one whose number a bitmap can have (at most kIconIdLimit); nothing for any other text,
    // the named form "#BMP(\"NAME\")" among them.
    static constexpr long kIconIdLimit = 65535;
    [[nodiscard]] static std::optional<long> ParseIconReference(std::wstring_view text);

    // The main entry point: the kind in `kind`, the state as the result, what to use in `text` (host
    // layer).
    int Resolve(std::wstring_view reference, std::wstring& text, int& kind);

    // "<cache folder>/<source digest>/<file name>"; empty when the reference names no usable file name.
    void FormatLocalCachePath(std::wstring_view reference, std::wstring& path);
    // The marker beside a cache path: its file name in upper case (".GIF" as ".TIF" while GIF objects are
    // renamed) followed by the suffix.
    void FormatMarkerPath(std::wstring_view path, std::wstring_view suffix, std::wstring& out) const;
    bool IsRequestPending(const std::wstring& path);
    bool CreateRequestMarker(const std::wstring& path);
    bool DeleteRequestMarker(const std::wstring& path);
    bool IsReady(const std::wstring& path);
    bool DeleteReadyMarker(const std::wstring& path);
    // The state of the cached copy, and the broker's side of it outside direct mode.
    int CheckLocalCache(const std::wstring& path, std::wstring& found);

    // Host layer.
    int ResolveHostObject(std::wstring_view url, std::wstring& text, int& downloaded, bool forceHttps);
    int FetchHttpObject(std::wstring_view reference, std::wstring& text);
    int FetchFtpObject(std::wstring_view url, std::wstring& text);
    int FetchFileObject(std::wstring_view reference, std::wstring& text);
    // The host's STATUS for where the object is (its URL in `url`), -1 when nothing usable came back.
    int AskHostObjectURL(std::wstring_view name, std::wstring& url);
    // Reads a GETGOBJ answer: KVDOC > KVHEAD's OBJURL into `url` and its STATUS as the result; -1 when
    // the answer does not parse, OBJURL is empty or equals the name that was asked for.
    static int ParseHostObjectAnswer(std::string_view answer, std::wstring_view asked, std::wstring& url);
    // 3 when the file was uploaded, else 0. Only to the gateway's own host and port.
    int UploadToHost(std::wstring_view target, const std::wstring& localFile);
    // The session's answer for the folder part of the path; -1 when the path has no "/".
    static long CheckIfsDirectory(xfKestrav400Session& session, std::wstring_view ifsPath);

    // True when a server ("host" or "host:port", any case; without a port the scheme's default port) is
    // the gateway this object talks to: only there do the user's credentials go.
    [[nodiscard]] bool IsGatewayServer(std::wstring_view server, int defaultPort) const;
    // What the broker and the viewer are started with.
    [[nodiscard]] xfObjectLaunch GetLaunch() const;

    [[nodiscard]] const std::wstring& GetObjectName() const { return m_objectName; }
    [[nodiscard]] const std::wstring& GetCurrentUrl() const { return m_currentUrl; }
    void SetCurrentUrl(std::wstring_view url) { m_currentUrl = url; }
    [[nodiscard]] const std::wstring& GetExtension() const { return m_extension; }
    [[nodiscard]] const std::wstring& GetLibrary() const { return m_library; }
    [[nodiscard]] const std::wstring& GetCacheFolder() const { return m_cacheFolder; }
    void SetCacheFolder(std::wstring_view folder) { m_cacheFolder = folder; }
    // The per-source folder of the last cache path; empty before one.
    [[nodiscard]] const std::wstring& GetSourceFolder() const { return m_sourceFolder; }

    [[nodiscard]] int IsDirect() const { return m_direct; }
    void SetDirect(int on) { m_direct = on; }
    [[nodiscard]] int GetRenameGif() const { return m_renameGif; }
    void SetRenameGif(int on) { m_renameGif = on; }
    [[nodiscard]] int IsFetched() const { return m_fetched; }
    [[nodiscard]] int GetWebFirst() const { return m_webFirst; }
    void SetWebFirst(int on) { m_webFirst = on; }
    [[nodiscard]] int GetIgnoreLocalCopy() const { return m_ignoreLocalCopy; }
    void SetIgnoreLocalCopy(int on) { m_ignoreLocalCopy = on; }
    [[nodiscard]] int GetRequestPending() const { return m_requestPending; }
    void SetRequestPending(int on) { m_requestPending = on; }
    [[nodiscard]] int IsJustArrived() const { return m_justArrived; }
    [[nodiscard]] int GetNoRefresh() const { return m_noRefresh; }
    void SetNoRefresh(int on) { m_noRefresh = on; }
    [[nodiscard]] int IsSecure() const { return m_secure; }

private:
    // Sets the time of the cached file to the host's; false when it could not be set.
    static bool SetFileTime(const std::wstring& path, long long modified);

    std::wstring m_objectName;
    std::wstring m_currentUrl;
    std::wstring m_extension;
    std::wstring m_host;
    std::wstring m_user;
    std::wstring m_password;
    std::wstring m_library;
    std::wstring m_cgiProgram;
    std::wstring m_cacheFolder;
    std::wstring m_sourceFolder;
    int m_direct = 0;
    int m_renameGif = 1;
    int m_fetched = 0;
    int m_webFirst = 1;
    int m_ignoreLocalCopy = 0;
    int m_requestPending = 0;
    int m_justArrived = 0;
    int m_noRefresh = 0;
    int m_secure = 0;
};
