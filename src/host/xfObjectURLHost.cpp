// The object reference's ways to the host: resolution by kind, the web server and the gateway's CGI,
// FTP, local files, the host's object lookup (GETGOBJ) and uploads; and the icon references of the
// field models.
#include "xfObjectURLHost.h"

#include "xfFileHelpers.h"
#include "xfHostServices.h"
#include "xfKestrav400Request.h"
#include "xfKestrav400Session.h"
#include "xfNumberText.h"
#include "xfObjectURL.h"
#include "xfRequestStop.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfXml.h"

#include <curl/curl.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A fetched FTP object holds at most this much.
constexpr curl_off_t kFtpObjectLimit = 1LL << 30;

// Looks at the last path part only: "a.b/c" gives false although a folder name has a dot.
// ResolveHostObject decides by this whether it must try extensions.
bool hasDotInName(std::wstring_view path) {
    const std::size_t sep = path.find_last_of(L"/\\");
    const std::wstring_view name = sep == std::wstring_view::npos ? path : path.substr(sep + 1);
    return name.find(L'.') != std::wstring_view::npos;
}

std::wstring cgiUrl(bool secure, std::wstring_view server, std::wstring_view program) {
    return (secure ? L"HTTPS://" : L"HTTP://") + std::wstring(server) + L"/kestrav400p/" +
           std::wstring(program);
}

// A session on the gateway's CGI program with the object's credentials; true when it connected.
bool connectSession(xfKestrav400Session& session, const std::wstring& url, const std::wstring& user,
                    const std::wstring& password) {
    session.SetURL(url);
    session.SetUserName(user);
    session.SetPassword(password);
    return session.Connect();
}

// Whole seconds since 1970, for the comparison with the host's time in FetchHttpObject; the file
// clock may count from another epoch, hence to_sys. -1 means that the time could not be read.
long long modifiedSeconds(const std::wstring& path) {
    std::error_code ec;
    const auto time = fs::last_write_time(xfToPath(path), ec);
    if (ec) {
        return -1;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(
               fs::file_time_type::clock::to_sys(time).time_since_epoch())
        .count();
}

class ObjectIconSource final : public xfIconReferenceSource {
public:
    [[nodiscard]] std::wstring GetIconReference(std::wstring_view objectText) const override {
        std::wstring text;
        xfObjectURL::GetIconReference(objectText, text);
        return text;
    }
};

// A local path that starts at the root ("/x", "\\x", "C:x") or holds a ".." part.
bool leadsOutOfPlace(std::wstring_view path) {
    if (path.empty()) {
        return false;
    }
    if (path.front() == L'/' || path.front() == L'\\' || (path.size() >= 2 && path[1] == L':')) {
        return true;
    }
    std::size_t start = 0;
    // Parts are compared whole, so "a..b" passes while "a/../b" is caught at its second part
    // (start 2, end 4). With <= a trailing separator just yields one empty last part, after which
    // start lies past the size and the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(L"/\\", start);
        if (end == std::wstring_view::npos) {
            end = path.size();
        }
        if (path.substr(start, end - start) == L"..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The write callback for libcurl, which passes a size of 1, so that fwrite's item count equals the
// bytes taken. A smaller count, as on a full disk, makes the transfer fail.
size_t writeToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

} // namespace

const xfIconReferenceSource& xfObjectIconReferenceSource() {
    static const ObjectIconSource source;
    return source;
}

// Picks the route by the reference's kind. On kReady the text is a local file for a fetched
// object, but it can also be an icon reference or a page's address. m_extension is set first
// because ResolveHostObject reads it; a reference with no dot, or only a leading one, leaves it as
// it was.
int xfObjectURL::Resolve(std::wstring_view reference, std::wstring& text, int& kind) {
    const std::size_t dot = reference.rfind(L'.');
    if (dot != std::wstring_view::npos && dot > 0) {
        m_extension = xfAsciiUpper(reference.substr(dot));
    }
    kind = GetKind(reference);
    int downloaded = 0;
    switch (kind) {
    case kKindWeb:
        if (xfAsciiUpper(reference).starts_with(L"HTTP")) {
            return ResolveHostObject(reference, text, downloaded, false);
        }
        return FetchHttpObject(reference, text);
    case kKindFtp:
        return FetchFtpObject(reference, text);
    case kKindFile:
        return FetchFileObject(reference, text);
    case kKindNotes:
        text = FormatIconReference(kIconObject);
        return kReady;
    case kKindHostImage: {
        std::wstring icon;
        GetIconReference(reference, icon);
        if (icon == FormatIconReference(kIconHostImage)) {
            text = icon;
            return kReady;
        }
        const int state = FetchHttpObject(reference, text);
        if (state != kReady) {
            // The object icon stands in for the missing picture, yet the state stays as it was, so
            // a caller that tests the state does not take the icon for the object.
            text = FormatIconReference(kIconObject);
        }
        return state;
    }
    case kKindExec:
        text = FormatIconReference(kIconExec);
        return kReady;
    default:
        return kNotAvailable;
    }
}

// Outside direct mode this only reports what the cache holds; in direct mode a failed download
// leaves the cache's state as the result. downloaded is set to 1 after a download but never reset
// here, so the caller must start it at 0.
int xfObjectURL::ResolveHostObject(std::wstring_view url, std::wstring& text, int& downloaded,
                                   bool forceHttps) {
    m_fetched = 0;
    if (m_extension == L".HTM" || m_extension == L".HTML") {
        // Pages are not cached: they are opened where they are.
        m_currentUrl = url;
        text = url;
        return kReady;
    }
    if (url.find(L'?') != std::wstring_view::npos) {
        text = url;
        return kNotAvailable;
    }
    m_currentUrl = url;
    std::wstring path;
    std::wstring found;
    FormatLocalCachePath(url, path);
    int state = CheckLocalCache(path, found);
    if (m_direct == 0) {
        text = found;
        return state;
    }
    if (path.empty()) {
        return state;
    }
    // Downloaded again whatever the cache held; xfDownloadUrl gives the credentials to the gateway only.
    const xfObjectUrlParts parts = xfSplitObjectUrl(url);
    if (hasDotInName(parts.path.empty() ? url : std::wstring_view(parts.path))) {
        if (xfDownloadUrl(url, xfToPath(path), m_user, m_password, forceHttps) > 0) {
            text = path;
            downloaded = 1;
            m_fetched = 1;
            state = kReady;
        }
        return state;
    }
    // The name has no extension, so the known ones are tried in turn on both the address and the
    // cache path: an entry ".X" asks for "pic.X" and saves to path + ".X". The first successful
    // download ends the search.
    for (const wchar_t* extension : kObjectExtensions) {
        const std::wstring target = path + extension;
        if (xfDownloadUrl(std::wstring(url) + extension, xfToPath(target), m_user, m_password, forceHttps) >
            0) {
            text = target;
            downloaded = 1;
            m_fetched = 1;
            return kReady;
        }
    }
    return state;
}

// Tries the web server first if m_webFirst is set, then the gateway's CGI program. If no CGI
// session opens or there is no cache path, the state of the web step stands. Otherwise the cache
// is checked again, and direct mode keeps, restamps or replaces the copy.
int xfObjectURL::FetchHttpObject(std::wstring_view reference, std::wstring& text) {
    int downloaded = 0;
    int state = kNotAvailable;
    if (m_webFirst != 0) {
        state =
            ResolveHostObject((m_secure != 0 ? L"HTTPS://" : L"HTTP://") + m_host + std::wstring(reference),
                              text, downloaded, false);
    }
    // The web result is final when there is no CGI program to ask, or when local copies are to be
    // ignored and the web copy is ready.
    if (m_cgiProgram.empty() || (m_webFirst != 0 && m_ignoreLocalCopy != 0 && state == kReady)) {
        return state;
    }
    xfKestrav400Session session(xfKestrav400Session::kAgentName);
    const std::wstring url = cgiUrl(m_secure != 0, m_host, m_cgiProgram);
    if (!connectSession(session, url, m_user, m_password)) {
        return state;
    }
    m_currentUrl = url;
    std::wstring path;
    FormatLocalCachePath(reference, path);
    if (path.empty()) {
        session.Close();
        return state;
    }
    text = path;
    m_ignoreLocalCopy = 0;
    std::wstring found;
    state = CheckLocalCache(path, found);
    if (state == kReady && m_direct == 0) {
        // The tests run from left to right: the marker is created before the request is queued,
        // and kQueued is reported only when both worked. Otherwise the cached copy stays kReady.
        if (m_justArrived == 0 && m_noRefresh == 0 && CreateRequestMarker(path) &&
            xfGetEnvironment()->QueueObjectRequest(*this) != 0) {
            state = kQueued;
        }
    } else if (state == kReady) {
        xfIfsFileStatus host;
        if (session.GetIfsObjectInfo(reference, host) == 1) {
            // Equal times mean that the copy is current. A copy just downloaded from the web is
            // kept and given the host's time, so that the next comparison matches. Any other copy
            // is removed, and kNotAvailable lets the block below fetch it anew. If the host's
            // information cannot be read, the copy stands.
            if (host.modified == modifiedSeconds(path)) {
                m_fetched = 1;
            } else if (downloaded != 0) {
                SetFileTime(path, host.modified);
            } else {
                std::error_code ec;
                fs::remove(xfToPath(path), ec);
                state = kNotAvailable;
            }
        }
    }
    if (state == kNotAvailable && m_direct != 0) {
        if (session.GetIfsObject(reference, xfToPath(path), false, false, false) == 1) {
            m_fetched = 1;
            state = kReady;
            xfIfsFileStatus host;
            // The file takes the host's time because later calls compare the two; with its
            // download time it would look outdated and be fetched again. If the time cannot be
            // set, the object counts as not available; if the host gives no usable time, it stays
            // ready.
            if (session.GetIfsObjectInfo(reference, host) == 1 && host.modified > 0 &&
                !SetFileTime(path, host.modified)) {
                state = kNotAvailable;
            }
        }
    }
    session.Close();
    return state;
}

int xfObjectURL::FetchFtpObject(std::wstring_view url, std::wstring& text) {
    std::wstring path;
    std::wstring found;
    FormatLocalCachePath(url, path);
    // Any state other than kNotAvailable is returned as it is, so the FTP server is asked only for
    // an object that the cache lacks.
    const int state = CheckLocalCache(path, found);
    if (state != kNotAvailable) {
        text = found;
        return state;
    }
    const xfObjectUrlParts parts = xfSplitObjectUrl(url);
    if (path.empty() || parts.server.empty() || parts.path.empty()) {
        return kNotAvailable;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        return kNotAvailable;
    }
    const fs::path target = xfToPath(path);
    // The data goes to a ".part" file that is renamed once complete, so a broken transfer leaves
    // no half-written file under the cache path.
    const fs::path partial = target.string() + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        return kNotAvailable;
    }
    CURL* h = curl.get();
    const std::string address = xfToUtf8(L"ftp://" + parts.server + parts.path);
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_USERAGENT, "KESTRAV400");
    curl_easy_setopt(h, CURLOPT_FTPPORT, "-"); // active mode
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    // Keeps libcurl from using signals for its timeouts; xfFetchQueuedObject can bring this call
    // onto a worker thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, kFtpObjectLimit);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, xfKestrav400Session::kTimeoutMs);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, file);
    // The user's password goes to the gateway's own host only; any other server is asked anonymously.
    const std::string user = xfToUtf8(m_user);
    const std::string password = xfToUtf8(m_password);
    if (IsGatewayServer(parts.server, 21)) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
    }
    const CURLcode code = xfPerformRequest(h);
    // Buffered data may fail to reach the disk only at fclose, so a good transfer code alone is
    // not enough.
    const bool written = std::fclose(file) == 0;
    std::error_code ec;
    if (code != CURLE_OK || !written) {
        fs::remove(partial, ec);
        return kNotAvailable;
    }
    fs::rename(partial, target, ec);
    if (ec) {
        fs::remove(partial, ec);
        return kNotAvailable;
    }
    text = path;
    return kReady;
}

int xfObjectURL::FetchFileObject(std::wstring_view reference, std::wstring& text) {
    // Drive letters and network shares do not exist here: "FILE:" followed by an absolute path (also as
    // "file:///path") is a local file; a drive or share path is looked for as written and never found.
    std::wstring local(reference);
    if (xfAsciiUpper(reference).starts_with(L"FILE:")) {
        local = reference.substr(5);
        if (local.starts_with(L"///")) {
            local.erase(0, 2);
        }
    }
    std::wstring found;
    // The host names files of its own: a local path that starts at the root or climbs out of where it
    // starts would be any file of this machine, so it is never looked for here.
    if (!leadsOutOfPlace(local) && xfFindObjectFile(found, local) != 0) {
        std::wstring use = found;
        // Such a file is used through the cache: a ready copy as it is, otherwise a copy made
        // here. While the cache reports queued or pending, the caller gets that state and an empty
        // text.
        if (m_renameGif != 0 && xfAsciiUpper(found).ends_with(L"GIF")) {
            std::wstring path;
            std::wstring cached;
            FormatLocalCachePath(found, path);
            const int state = CheckLocalCache(path, cached);
            if (state == kQueued || state == kPending) {
                text.clear();
                return state;
            }
            if (state == kReady) {
                use = cached;
            } else if (!path.empty()) {
                std::error_code ec;
                fs::copy_file(xfToPath(found), xfToPath(path), fs::copy_options::overwrite_existing, ec);
                use = path;
            }
        }
        std::error_code ec;
        if (!use.empty() && fs::is_regular_file(xfToPath(use), ec)) {
            text = use;
            return kReady;
        }
        text.clear();
        return kNotAvailable;
    }
    std::wstring path;
    FormatLocalCachePath(reference, path);
    const int state = CheckLocalCache(path, found);
    if (state != kNotAvailable) {
        text = found;
        return state;
    }
    std::wstring url;
    // Not found here or in the cache, so the host is asked for the object's address. A result of 0
    // or more means that it named one, which FetchHttpObject then fetches.
    if (AskHostObjectURL(reference, url) >= 0) {
        return FetchHttpObject(url, text);
    }
    return kNotAvailable;
}

// Takes address and status from the KVHEAD elements; if one repeats, the last counts. url is
// written only when the address is not empty, differs from the name asked for and keeps within the
// limit. An answer without STATUS still writes url but returns -1, so callers must test the result
// before using it.
int xfObjectURL::ParseHostObjectAnswer(std::string_view answer, std::wstring_view asked, std::wstring& url) {
    xfXmlDocument doc(xfXmlParseMemory(answer));
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!xfXmlIsElement(root, "KVDOC")) {
        return -1;
    }
    std::wstring found;
    long long status = -1;
    for (xmlNodePtr head = root->children; head; head = head->next) {
        if (!xfXmlIsElement(head, "KVHEAD")) {
            continue;
        }
        for (xmlNodePtr child = head->children; child; child = child->next) {
            if (xfXmlIsElement(child, "OBJURL")) {
                found = xfXmlGetNodeTextW(child).value_or(L"");
            } else if (xfXmlIsElement(child, "STATUS")) {
                status = xfReadDecimalInRange(xfXmlGetNodeTextW(child).value_or(L"-1"), INT_MIN, INT_MAX);
            }
        }
    }
    if (found.empty() || found == asked || found.size() > kObjectReferenceLimit) {
        return -1;
    }
    url = found;
    return static_cast<int>(status);
}

// Gives -1 when the request cannot be built, the session does not connect or the post fails;
// otherwise the result is the parsed answer's.
int xfObjectURL::AskHostObjectURL(std::wstring_view name, std::wstring& url) {
    xfKestrav400Request request;
    std::string body;
    if (request.BuildPlainRequest(
            {{L"ACTION", L"GETGOBJ"}, {L"KVDSPFLIB", m_library}, {L"OBJNAME", std::wstring(name)}}, body) <=
        0) {
        return -1;
    }
    xfKestrav400Session session(xfKestrav400Session::kAgentName);
    int result = -1;
    if (connectSession(session, cgiUrl(m_secure != 0, m_host, m_cgiProgram), m_user, m_password) &&
        session.Post(body) > 0) {
        result = ParseHostObjectAnswer(session.GetAnswer(), name, url);
    }
    session.Close();
    return result;
}

// Asks about the folder that holds the path: "/a/b/c.txt" checks "/a/b". Without a slash the host
// is not asked and the result is -1.
long xfObjectURL::CheckIfsDirectory(xfKestrav400Session& session, std::wstring_view ifsPath) {
    const std::size_t slash = ifsPath.rfind(L'/');
    if (slash == std::wstring_view::npos) {
        return -1;
    }
    return session.CheckIfsPath(ifsPath.substr(0, slash));
}

int xfObjectURL::UploadToHost(std::wstring_view target, const std::wstring& localFile) {
    // The target may be a full address or a bare path: without a server the object's own host is
    // used, and without a path the target itself.
    const xfObjectUrlParts parts = xfSplitObjectUrl(target);
    const std::wstring server = parts.server.empty() ? m_host : parts.server;
    const std::wstring path = parts.path.empty() ? std::wstring(target) : parts.path;
    // The user's credentials go with an upload, so only the gateway itself takes one.
    if (!IsGatewayServer(server, m_secure != 0 ? 443 : 80)) {
        xfTraceFormat(L"UploadToHost: %s is not the gateway; nothing sent", server);
        return kNotAvailable;
    }
    const std::wstring program = m_cgiProgram.empty() ? xfGetEnvironment()->GetCgiProgram() : m_cgiProgram;
    xfKestrav400Session session(xfKestrav400Session::kAgentName);
    int result = kNotAvailable;
    // The tests stop at the first failure, so the file is posted only after the connection, the
    // idle call and the folder check have passed.
    if (connectSession(session, cgiUrl(m_secure != 0, server, program), m_user, m_password) &&
        session.Idle() > 0 && CheckIfsDirectory(session, path) != 0 &&
        session.PostFile(xfToPath(localFile), path, false) > 0) {
        result = kReady;
    }
    session.Close();
    return result;
}
