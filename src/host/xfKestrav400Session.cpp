#include "xfKestrav400Session.h"

#include "CZZCompressionLibrary32Wrapper.h"
#include "xfFileHelpers.h"
#include "xfHostCertificate.h"
#include "xfHostCodeTables.h"
#include "xfProfile.h"
#include "xfRequestLog.h"
#include "xfRequestStop.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfXml.h"
#include "xfCommandBarState.h"
#include "za400EnvironmentControl.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameBlockSize = 1024;
constexpr std::size_t kRemoteNameMax = 259;
constexpr std::size_t kCopyChunk = 4096;
// "<?xm" in CCSID 280: the start of an XML document the host wrote in EBCDIC.
constexpr unsigned char kEbcdicXmlMark[] = {0x4C, 0x6F, 0xA7, 0x94};

constexpr wchar_t kPostHeaders[] =
    L"Content-Type: application/octet-stream;\r\nAccept: text/*\r\nUser-Agent: ";
// The upload's headers end where the request's headers end: no empty line inside them, or the host would
// take the rest for the body.
constexpr wchar_t kUploadHeaders[] =
    L"Content-Type: application/kv-file-encoded;\r\nAccept: text/*\r\nUser-Agent: ";

std::atomic<xfWaitCursorHook> g_waitCursorHook{nullptr};

class WaitCursor {
public:
    WaitCursor() : m_hook(g_waitCursorHook.load()) {
        if (m_hook) {
            m_hook(true);
        }
    }
    ~WaitCursor() {
        if (m_hook) {
            m_hook(false);
        }
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    xfWaitCursorHook m_hook;
};

CURL* curlOf(void* connection) {
    return static_cast<CURL*>(connection);
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isSuccess(long status) {
    return status >= 200 && status <= 298;
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) {
            std::fclose(f);
        }
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const fs::path& path, const char* mode) {
    return File(std::fopen(path.c_str(), mode));
}

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    void Add(const std::string& line) {
        if (curl_slist* grown = curl_slist_append(list, line.c_str())) {
            list = grown;
        }
    }
};

// What an answer of a content type becomes.
enum class AnswerKind {
    Zip,          // a zip archive: its file is the result
    Object,       // an object kept as it came
    ZippedObject, // an object in a zip archive, unpacked only into a target
    ErrorPage,    // an error page of the web server
    Document,     // anything else: an XML answer, or an object asked for by its path
};

AnswerKind answerKind(const std::wstring& contentType) {
    if (contentType == L"application/octet-stream") {
        return AnswerKind::Zip;
    }
    if (contentType == L"application/kv-binary-object") {
        return AnswerKind::Object;
    }
    if (contentType == L"application/kv-zipped-object") {
        return AnswerKind::ZippedObject;
    }
    if (contentType.compare(0, 9, L"text/html") == 0) {
        return AnswerKind::ErrorPage;
    }
    return AnswerKind::Document;
}

// An answer whose type says it is XML, and so must parse before anything uses it.
bool isXmlType(std::wstring_view contentType) {
    std::wstring type(contentType.substr(0, contentType.find(L';')));
    while (!type.empty() && std::iswspace(type.back())) {
        type.pop_back();
    }
    std::transform(type.begin(), type.end(), type.begin(), [](wchar_t c) { return std::towlower(c); });
    const auto endsWith = [&](std::wstring_view tail) {
        return type.size() >= tail.size() && type.compare(type.size() - tail.size(), tail.size(), tail) == 0;
    };
    return type == L"application/kv-xml-doc" || endsWith(L"/xml") || endsWith(L"+xml");
}

// A new empty file in the target's folder, where a rename can move it over the target; empty when the
// folder takes no new file.
fs::path makeFileBeside(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    ::close(fd);
    return name;
}

// Moves a finished file to its place: flushed to disk and renamed over the target, or copied where the
// two lie on different file systems (the copy replaces the target only when whole). The source is gone
// afterwards either way.
bool moveIntoPlace(const fs::path& finished, const fs::path& target) {
    if (const int fd = ::open(finished.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        if (synced && ::rename(finished.c_str(), target.c_str()) == 0) {
            return true;
        }
    }
    const bool copied = xfCopyFileIfExists(finished, target);
    xfDeleteFile(finished);
    return copied;
}

// stdio's own buffer is small, and a null buffer pointer makes it ignore the size asked for.
constexpr std::size_t kAnswerStreamBuffer = 1u << 18;
// libcurl's receive buffer: it reads the socket this much at a time.
constexpr long kReceiveBuffer = 102400;

// The answer body goes straight to a file: the answer file, or, when the answer is to become the
// caller's target as it stands, a file beside the target that a rename then moves into place.
struct AnswerSink {
    CURL* handle = nullptr;
    long long limit = 0; // the most the body may take, set when it begins
    bool tooLarge = false;
    fs::path answerFile;
    fs::path target;
    fs::path staged; // the file beside the target, once the body went there
    File file;
    std::vector<char> streamBuffer;
    long long bytes = 0;
    bool failed = false;
    xfKestrav400Session* observed = nullptr; // told when the first bytes arrive; none without status callback

    // Where the body goes is known once the status and the content type are: at its first bytes.
    bool Open() {
        fs::path destination = answerFile;
        limit = Limit();
        // A body that says it is longer than its kind can hold is refused before any of it is kept.
        curl_off_t declared = -1;
        if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
            declared > limit) {
            tooLarge = true;
            return false;
        }
        if (!target.empty() && BecomesTarget()) {
            staged = makeFileBeside(target);
            if (!staged.empty()) {
                destination = staged;
            }
        }
        file = openFile(destination, "wb");
        if (!file) {
            failed = true;
            return false;
        }
        streamBuffer.resize(kAnswerStreamBuffer);
        std::setvbuf(file.get(), streamBuffer.data(), _IOFBF, streamBuffer.size());
        return true;
    }

    // An answer read into memory (a document or a zipped one, with no target) holds a screen at most; any
    // other body is a download.
    [[nodiscard]] long long Limit() const {
        const AnswerKind kind = Kind();
        const bool inMemory =
            target.empty() && kind != AnswerKind::Object && kind != AnswerKind::ZippedObject;
        return inMemory ? kScreenAnswerLimit : xfDownloadSizeLimit();
    }

    [[nodiscard]] bool BecomesTarget() const {
        long status = 0;
        if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || !isSuccess(status)) {
            return false;
        }
        const AnswerKind kind = Kind();
        return kind == AnswerKind::Object || kind == AnswerKind::Document;
    }

    // The kind the answer's content type says.
    [[nodiscard]] AnswerKind Kind() const {
        char* type = nullptr;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type);
        return answerKind(type ? xfDecode(type, xfCodePage::Latin1) : std::wstring());
    }
};

std::size_t writeAnswer(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<AnswerSink*>(user);
    const std::size_t n = size * count;
    if (sink->observed) {
        sink->observed->OnStatusCallback(1, 40, nullptr, 0);
        sink->observed = nullptr;
    }
    if (!sink->file && !sink->Open()) {
        return 0; // ends the transfer as a write error
    }
    if (static_cast<long long>(n) > sink->limit - sink->bytes) {
        sink->tooLarge = true;
        return 0; // ends the transfer: nothing more of it is received
    }
    if (n > 0 && std::fwrite(data, 1, n, sink->file.get()) != n) {
        return 0;
    }
    sink->bytes += static_cast<long long>(n);
    return n;
}

// Characters that cannot stand in a request line as they are: percent-encoded as UTF-8, everything else
// (the query's own "&", "=" and "%" included) left alone.
std::string wireText(const std::wstring& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string bytes = xfToUtf8(text);
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}#", c) != nullptr) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

// The error numbers the rest of the program knows, from libcurl's.
long internetError(CURLcode code, long verifyResult) {
    using S = xfKestrav400Session;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return S::kErrorTimeout;
    case CURLE_URL_MALFORMAT:
        return S::kErrorInvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return S::kErrorNameNotResolved;
    case CURLE_COULDNT_CONNECT:
        return S::kErrorCannotConnect;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    // A kept-alive connection that closed before the answer: the request is never sent a second time.
    case CURLE_SEND_FAIL_REWIND:
        return S::kErrorConnectionAborted;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    // Every request URL is "http" or "https": an unsupported protocol can only be an answer that is not
    // HTTP at all (libcurl takes a line without a status for HTTP/0.9 and refuses it).
    case CURLE_UNSUPPORTED_PROTOCOL:
        return S::kErrorInvalidServerResponse;
    case CURLE_PEER_FAILED_VERIFICATION:
        switch (verifyResult) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return S::kErrorCertificateDate;
        // A chain that verified and still failed: the name does not match the host. libcurl checks the
        // name itself after the handshake, before it records the chain's result, which then still reads
        // as unspecified.
        case X509_V_OK:
        case X509_V_ERR_UNSPECIFIED:
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return S::kErrorCertificateName;
        default:
            return S::kErrorInvalidCa;
        }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return S::kErrorSecureChannel;
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
        return S::kErrorCancelled;
    default:
        return S::kErrorInternal;
    }
}

// A request body as libcurl reads it. libcurl sends a request once more on a fresh connection when a
// kept-alive one closed before any answer came; the host may already have acted on it (an Enter taken twice
// books twice), so the body cannot be rewound and such a repeat ends the request instead.
struct PostBody {
    std::string_view bytes;
    std::size_t sent = 0;

    static std::size_t Read(char* out, std::size_t size, std::size_t count, void* user) {
        auto* body = static_cast<PostBody*>(user);
        const std::size_t n = std::min(size * count, body->bytes.size() - body->sent);
        std::memcpy(out, body->bytes.data() + body->sent, n);
        body->sent += n;
        return n;
    }
};

int refuseRewind(void* /*user*/, curl_off_t /*offset*/, int /*origin*/) {
    return CURL_SEEKFUNC_CANTSEEK;
}

} // namespace

// The upload's body as libcurl asks for it: the name block, then the file.
struct xfKestrav400Session::Upload {
    std::string nameBlock;
    std::string firstChunk;
    std::FILE* file = nullptr;
    bool translate = false;
    std::size_t sent = 0;
    std::size_t total = 0;

    static std::size_t Read(char* out, std::size_t size, std::size_t count, void* user) {
        auto* up = static_cast<Upload*>(user);
        const std::size_t room = size * count;
        std::size_t n = 0;
        while (n < room && up->sent < up->total) {
            std::size_t got = 0;
            const std::size_t want = std::min(room - n, up->total - up->sent);
            if (up->sent < up->nameBlock.size()) {
                got = std::min(want, up->nameBlock.size() - up->sent);
                std::memcpy(out + n, up->nameBlock.data() + up->sent, got);
            } else if (const std::size_t at = up->sent - up->nameBlock.size(); at < up->firstChunk.size()) {
                got = std::min(want, up->firstChunk.size() - at);
                std::memcpy(out + n, up->firstChunk.data() + at, got);
                if (up->translate) {
                    xfTranslateBuffer(got, out + n, out + n);
                }
            } else {
                got = std::fread(out + n, 1, want, up->file);
                if (got == 0) {
                    // The file shrank since its size was taken: the declared length cannot be kept.
                    return CURL_READFUNC_ABORT;
                }
                if (up->translate) {
                    xfTranslateBuffer(got, out + n, out + n);
                }
            }
            n += got;
            up->sent += got;
        }
        return n;
    }
};

void xfSetWaitCursorHook(xfWaitCursorHook hook) {
    g_waitCursorHook.store(hook);
}

long long xfDownloadSizeLimit() {
    const int megabytes =
        xfGetProfileInt(xfGetProfileApplicationName(), kMaxDownloadSizeKey, kDefaultMaxDownloadSizeMB);
    return static_cast<long long>(megabytes > 0 ? megabytes : kDefaultMaxDownloadSizeMB) << 20;
}

long xfExtractZipArchive(const fs::path& destination, const fs::path& archive, std::wstring* failure) {
    CZZCompressionLibrary32Wrapper zip;
    long size = 0;
    if (!destination.empty() && !archive.empty() && zip.LoadDll()) {
        size = zip.ExtractZipContent(destination, archive);
    }
    if (failure) {
        *failure = size > 0 ? std::wstring() : L"the zipped answer could not be unpacked";
        if (size <= 0 && !zip.GetLastErrorText().empty()) {
            *failure += L": " + zip.GetLastErrorText();
        }
    }
    return size;
}

std::wstring xfEncodeQueryValue(std::wstring_view value) {
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring out;
    for (const char ch : xfToUtf8(value)) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<wchar_t>(c);
        } else {
            out += L'%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

xfKestrav400Session::xfKestrav400Session(std::wstring_view agentName, unsigned long accessType)
    : m_headerText(kPostHeaders + std::wstring(agentName) + L"\r\n"), m_agentName(agentName),
      m_accessType(accessType) {
    MakeResponseFileName();
    AllocBuffer(kBufferSize);
    za400EnvironmentControl* env = xfGetEnvironment();
    SetSecure(env->IsSecure());
    const int port = env->GetPort();
    m_port = port > 0 && port <= 65535 ? static_cast<unsigned short>(port) : 0;
    m_caFile = xfToPath(env->GetTrustedCaFile());
}

xfKestrav400Session::~xfKestrav400Session() {
    CloseConnection();
    DeleteResponseFile();
    FreeBuffer();
}

bool xfKestrav400Session::SetURL(std::wstring_view url) {
    m_url = url;
    const std::size_t schemeEnd = url.find(L"://");
    if (schemeEnd == std::wstring_view::npos) {
        return false;
    }
    std::wstring scheme(url.substr(0, schemeEnd));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](wchar_t c) { return std::towlower(c); });
    const bool https = scheme == L"https";
    if (!https && scheme != L"http") {
        return false;
    }
    std::wstring_view rest = url.substr(schemeEnd + 3);
    const std::size_t pathStart = rest.find_first_of(L"/?");
    std::wstring_view authority = rest.substr(0, pathStart);
    std::wstring object = pathStart == std::wstring_view::npos ? L"/" : std::wstring(rest.substr(pathStart));
    if (!object.empty() && object.front() == L'?') {
        object.insert(0, 1, L'/');
    }
    if (const std::size_t at = authority.rfind(L'@'); at != std::wstring_view::npos) {
        authority = authority.substr(at + 1); // credentials come from SetUserName / SetPassword only
    }
    std::wstring_view host;
    std::wstring_view portText;
    if (!authority.empty() && authority.front() == L'[') {
        const std::size_t close = authority.find(L']');
        if (close == std::wstring_view::npos) {
            return false;
        }
        host = authority.substr(0, close + 1);
        std::wstring_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != L':') {
                return false;
            }
            portText = after.substr(1);
        }
    } else {
        const std::size_t colon = authority.find(L':');
        host = authority.substr(0, colon);
        if (colon != std::wstring_view::npos) {
            portText = authority.substr(colon + 1);
        }
    }
    if (host.empty() || host.find_first_of(L" \t\r\n") != std::wstring_view::npos) {
        return false;
    }
    long port = https ? 443 : 80;
    if (!portText.empty()) {
        if (portText.size() > 5 || portText.find_first_not_of(L"0123456789") != std::wstring_view::npos) {
            return false;
        }
        port = std::stol(std::wstring(portText));
        if (port < 1 || port > 65535) {
            return false;
        }
    }
    m_server = host;
    m_objectPath = object;
    m_port = static_cast<unsigned short>(port);
    if (https) {
        SetSecure(1);
    }
    return true;
}

int xfKestrav400Session::SetSecure(int secure) {
    CloseConnection();
    m_secure = secure ? 1 : 0;
    m_scheme = m_secure ? L"https" : L"http";
    return 0;
}

bool xfKestrav400Session::Connect(bool /*setCookie*/) {
    if (m_statusCallbackWanted) {
        m_statusCallbackOn = true;
    }
    if (!m_connection && !m_server.empty()) {
        initCurlOnce();
        m_connection = curl_easy_init();
        m_connections = curl_multi_init();
        if (!m_connection || !m_connections) {
            curl_multi_cleanup(static_cast<CURLM*>(m_connections));
            curl_easy_cleanup(curlOf(m_connection));
            m_connection = nullptr;
            m_connections = nullptr;
        }
        if (m_connection) {
            ConfigureConnection();
        }
        m_answered = 0;
        m_answerSize = 0;
    }
    return m_connection != nullptr;
}

void xfKestrav400Session::ConfigureConnection() {
    CURL* h = curlOf(m_connection);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, xfToUtf8(m_agentName).c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
#endif
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_userName.empty()) {
        // Credentials travel in the ANSI code page, as the host gateway reads them.
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(h, CURLOPT_USERNAME, xfEncode(m_userName, xfCodePage::Cp1252).c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, xfEncode(m_password, xfCodePage::Cp1252).c_str());
    }
    // Six minutes to connect; a send or receive that moves nothing for six minutes fails too.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(m_receiveTimeoutMs, m_sendTimeoutMs) / 1000);
    xfTrustHostAuthorities(h, m_server, m_port, m_caFile);
}

void xfKestrav400Session::KeepLastAnswerDocument() {
    const std::string_view answer = GetAnswer();
    m_lastAnswerDocument.assign(answer.substr(0, std::min(answer.size(), kShownDocumentMaxBytes + 1)));
}

void xfKestrav400Session::CloseConnection() {
    if (!m_connection) {
        return;
    }
    Notify(50);
    // The connections are kept by the multi handle: they close with it.
    curl_multi_cleanup(static_cast<CURLM*>(m_connections));
    m_connections = nullptr;
    curl_easy_cleanup(curlOf(m_connection));
    m_connection = nullptr;
    Notify(51);
    m_statusCallbackOn = false;
    m_answerSize = 0;
}

void xfKestrav400Session::Close() {
    CloseConnection();
}

std::string xfKestrav400Session::RequestUrl(const std::wstring& object) const {
    std::string url = xfToUtf8(m_scheme) + "://";
    const std::string server = xfToUtf8(m_server);
    if (server.find(':') != std::string::npos && server.front() != '[') {
        url += '[' + server + ']';
    } else {
        url += server;
    }
    url += ':' + std::to_string(m_port);
    if (object.empty() || object.front() != L'/') {
        url += '/';
    }
    url += wireText(object);
    return url;
}

void xfKestrav400Session::Notify(unsigned long status) {
    if (m_statusCallbackOn) {
        OnStatusCallback(1, status, nullptr, 0);
    }
}

bool xfKestrav400Session::SendRequest(Verb verb, const std::wstring& object, const std::wstring& headerText,
                                      const std::string* body, Upload* upload, const fs::path& targetFile) {
    // While the host is asked, a click on a bar is ignored.
    const xfRequestGuard running;
    CURL* h = curlOf(m_connection);
    m_status = kNoStatus;
    m_contentType.clear();
    m_contentLength.clear();
    m_answerSize = 0;
    m_lastError = kErrorNone;
    m_lastErrorText.clear();

    MakeResponseFileName();
    AnswerSink sink;
    sink.handle = h;
    sink.answerFile = m_answerFile;
    sink.target = targetFile;
    sink.observed = m_statusCallbackOn ? this : nullptr;

    const std::string url = RequestUrl(object);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    HeaderList headers;
    const std::string headerBytes = xfEncode(headerText, xfCodePage::Cp1252);
    for (std::size_t pos = 0; pos < headerBytes.size();) {
        std::size_t end = headerBytes.find("\r\n", pos);
        if (end == std::string::npos) {
            end = headerBytes.size();
        }
        if (end > pos) {
            headers.Add(headerBytes.substr(pos, end - pos));
        }
        pos = end + 2;
    }
    if (m_secure) {
        headers.Add("Pragma: no-cache");
    }
    PostBody postBody;
    if (body != nullptr) {
        postBody.bytes = *body;
    }
    if (verb == Verb::Get) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        headers.Add("Expect:"); // the body follows the headers at once
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
        curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &refuseRewind);
        if (upload) {
            curl_easy_setopt(h, CURLOPT_READFUNCTION, &Upload::Read);
            curl_easy_setopt(h, CURLOPT_READDATA, upload);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload->total));
        } else {
            curl_easy_setopt(h, CURLOPT_READFUNCTION, &PostBody::Read);
            curl_easy_setopt(h, CURLOPT_READDATA, &postBody);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        }
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeAnswer);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

    Notify(30);
    std::wstring endedWhy;
    CURLcode rc = xfPerformRequest(h, static_cast<CURLM*>(m_connections), &endedWhy);
    if (!sink.file && !sink.failed && !sink.tooLarge) {
        sink.Open(); // no body: the answer file is emptied all the same
    }
    if (sink.failed || (sink.file && std::fclose(sink.file.release()) != 0)) {
        if (rc == CURLE_OK) {
            rc = CURLE_WRITE_ERROR;
        }
        if (!errorText[0]) {
            std::snprintf(errorText, sizeof errorText, "the answer cannot be written");
        }
    }
    if (rc == CURLE_SEND_FAIL_REWIND) {
        std::snprintf(errorText, sizeof errorText,
                      "the connection ended before the host answered; the request was not sent again");
    }
    if (sink.tooLarge) {
        // What arrived of a refused answer is let go at once, wherever it went.
        xfDeleteFile(sink.staged.empty() ? m_answerFile : sink.staged);
        sink.staged.clear();
        FreeBuffer();
        std::snprintf(errorText, sizeof errorText,
                      "the host's answer is larger than the %lld bytes it can hold", sink.limit);
    }
    if (!sink.staged.empty()) {
        // The body lies beside the target: that file is the answer file now.
        DeleteResponseFile();
        m_answerFile = sink.staged;
        m_answerStaged = true;
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
    curl_easy_setopt(h, CURLOPT_READDATA, static_cast<void*>(nullptr));

    long code = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code > 0) {
        m_status = code;
    }
    if (rc != CURLE_OK) {
        long verifyResult = X509_V_OK;
        curl_easy_getinfo(h, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        m_lastError = sink.tooLarge ? kErrorInvalidServerResponse : internetError(rc, verifyResult);
        m_lastErrorText = !endedWhy.empty() ? endedWhy
                                            : xfDecode(errorText[0] ? errorText : curl_easy_strerror(rc),
                                                       xfCodePage::Latin1);
        return false;
    }
    char* type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
        m_contentType = xfDecode(type, xfCodePage::Latin1);
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
        m_contentLength = std::to_wstring(static_cast<long long>(length));
    }
    m_answerSize = static_cast<long>(sink.bytes);
    Notify(41);
    return true;
}

void xfKestrav400Session::Fail(long error, std::wstring text) {
    m_lastError = error;
    m_lastErrorText = std::move(text);
    m_answerSize = 0;
}

void xfKestrav400Session::FailOnStatus() {
    Fail(kErrorHttpStatus, L"the host answered with status " + std::to_wstring(m_status));
}

void xfKestrav400Session::UnstageAnswer() {
    if (!m_answerStaged) {
        return;
    }
    // Whatever arrived stays readable in the answer file, but not in the caller's folder.
    m_answerStaged = false;
    const fs::path staged = m_answerFile;
    m_answerFile.clear();
    MakeResponseFileName();
    if (m_answerFile.empty() || !moveIntoPlace(staged, m_answerFile)) {
        xfDeleteFile(staged);
    }
}

void xfKestrav400Session::TraceRequestError(Verb verb) const {
    if (verb == Verb::Get) {
        xfTraceFormat(L"xfKestrav400Session::Get error :%ld", m_lastError);
    } else {
        xfTraceFormat(L"Post on %s:%d catch error: %ld\n%s", m_server, static_cast<int>(m_port), m_lastError,
                      m_lastErrorText);
    }
}

void xfKestrav400Session::RunRequestCycle(Verb verb, const std::string* body, const fs::path& targetFile) {
    const std::wstring& object = verb == Verb::Get ? m_currentObject : m_objectPath;
    const std::wstring noHeaders;
    bool askedForTrust = false;
    for (;;) {
        const bool sent = SendRequest(verb, object, verb == Verb::Get ? noHeaders : m_headerText, body,
                                      nullptr, targetFile);
        if (!sent) {
            TraceRequestError(verb);
            // A certificate authority the system does not know: the user may trust what this host presents,
            // after seeing its fingerprint; the request is then made once more, fully checked. Nothing the
            // host hands out is ever trusted on its own word.
            if (verb == Verb::Post && m_secure && m_lastError == kErrorInvalidCa && !askedForTrust) {
                askedForTrust = true;
                if (xfInstallHostCertificate(m_server, m_port) == 1) {
                    CloseConnection();
                    if (Connect(false)) {
                        continue;
                    }
                }
            }
            m_answerSize = 0;
            UnstageAnswer();
            return;
        }
        if (m_answered && m_status == 401) {
            // The host forgot the credentials of a connection that worked: one new connection. A GET is asked
            // once more on it; a POST is not, since the host may already have acted on it, and the user
            // gives an Enter again rather than the host taking it twice.
            m_answered = 0;
            CloseConnection();
            if (Connect(false) && verb == Verb::Get) {
                continue;
            }
            FailOnStatus();
            UnstageAnswer();
            return;
        }
        if (isSuccess(m_status)) {
            ProcessResponse(targetFile);
            m_answered = 1;
        } else {
            FailOnStatus();
        }
        UnstageAnswer();
        Notify(100);
        return;
    }
}

long xfKestrav400Session::Get(std::wstring_view query, const fs::path& targetFile, bool wholeObject) {
    if (!m_connection) {
        return 0;
    }
    WaitCursor wait;
    AllocBuffer(kBufferSize);
    if (wholeObject && !query.empty()) {
        m_currentObject = query;
    } else {
        m_currentObject = m_objectPath;
        if (!query.empty()) {
            m_currentObject += L'?';
            m_currentObject += query;
        }
    }
    if (m_currentObject.empty()) {
        m_currentObject = m_objectPath;
    }
    xfGetEnvironment()->LogDocument(L"get_.txt", std::wstring_view(m_currentObject));
    RunRequestCycle(Verb::Get, nullptr, targetFile);
    return isSuccess(m_status) ? m_answerSize : 0;
}

long xfKestrav400Session::Post(std::string& body, const fs::path& targetFile) {
    if (!m_connection) {
        return 0;
    }
    WaitCursor wait;
    AllocBuffer(kBufferSize);
    xfGetEnvironment()->LogDocument(L"post.xml", std::string_view(body));
    m_lastRequestDocument = body;
    if (!xfXmlIsUtf8()) {
        xfTranslateBuffer(body.size(), body.data(), body.data());
    }
    RunRequestCycle(Verb::Post, &body, targetFile);
    return m_answerSize;
}

int xfKestrav400Session::PostFile(const fs::path& localFile, std::wstring_view remoteName, bool translate) {
    m_status = kNoStatus;
    if (!m_connection) {
        return 0;
    }
    File file = openFile(localFile, "rb");
    struct stat info {};
    if (!file || fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    Upload upload;
    upload.firstChunk.resize(kNameBlockSize);
    upload.firstChunk.resize(std::fread(upload.firstChunk.data(), 1, kNameBlockSize, file.get()));
    if (upload.firstChunk.empty()) {
        return 0;
    }
    upload.nameBlock.assign(kNameBlockSize, ' ');
    const std::string name = xfEncode(remoteName, xfCodePage::Cp1252);
    upload.nameBlock.replace(0, std::min(name.size(), kRemoteNameMax), name, 0, kRemoteNameMax);
    xfTranslateBuffer(upload.nameBlock.size(), upload.nameBlock.data(), upload.nameBlock.data());
    upload.file = file.get();
    upload.translate = translate;
    upload.total = kNameBlockSize + static_cast<std::size_t>(info.st_size);

    WaitCursor wait;
    const std::wstring headers = kUploadHeaders + m_agentName + L"\r\n";
    if (!SendRequest(Verb::Post, m_objectPath, headers, nullptr, &upload, {})) {
        m_answerSize = 0;
        return 0;
    }
    // The host's answer decides: a refused upload is not reported as sent.
    if (!isSuccess(m_status)) {
        FailOnStatus();
        return 0;
    }
    return 1;
}

bool xfKestrav400Session::MoveAnswerTo(const fs::path& targetFile) {
    // A rename when the answer lies beside the target (or on its file system), a copy otherwise.
    const bool moved = moveIntoPlace(m_answerFile, targetFile);
    m_answerFile.clear();
    m_answerStaged = false;
    MakeResponseFileName();
    if (!moved) {
        Fail(kErrorCancelled, L"the answer cannot be written to " + xfFromPath(targetFile));
    }
    return moved;
}

long xfKestrav400Session::ExtractAnswer(const fs::path& destination) {
    std::wstring failure;
    m_answerSize = xfExtractZipArchive(destination, m_answerFile, &failure);
    if (m_answerSize <= 0) {
        Fail(kErrorInvalidServerResponse, failure);
    }
    return m_answerSize;
}

long xfKestrav400Session::ProcessResponse(const fs::path& targetFile) {
    const AnswerKind kind = answerKind(m_contentType);
    if (kind == AnswerKind::ErrorPage) {
        Fail(kErrorInvalidServerResponse, L"the host answered with an error page");
        return 0;
    }
    if (m_answerSize <= 0) {
        Fail(kErrorInvalidServerResponse, L"the host's answer is empty");
        return 0;
    }
    switch (kind) {
    case AnswerKind::Zip:
    case AnswerKind::ZippedObject:
        // The archive's file replaces the target only once it is whole, so a broken or oversized archive
        // leaves the target as it was.
        if (!targetFile.empty()) {
            return ExtractAnswer(targetFile);
        }
        if (kind == AnswerKind::Zip) {
            const fs::path destination = xfGetTempFileName(L"@KV");
            if (ExtractAnswer(destination) <= 0) {
                xfDeleteFile(destination);
                return 0;
            }
            LoadResponseFile(destination);
            xfGetEnvironment()->LogDocument(L"rsp_.txt", GetAnswer(), kLastAnswerFile);
            KeepLastAnswerDocument();
            DeleteResponseFile();
            m_answerFile = destination;
        }
        return m_answerSize;
    case AnswerKind::Object:
        if (!targetFile.empty()) {
            MoveAnswerTo(targetFile);
        }
        return m_answerSize;
    default:
        break;
    }
    if (targetFile.empty()) {
        // The caller reads the answer from the buffer, and the response reader tells a document that does
        // not parse from one that is not XML at all.
        LoadResponseFile(m_answerFile);
        xfGetEnvironment()->KeepLastDocument(kLastAnswerFile, GetAnswer());
        KeepLastAnswerDocument();
        return m_answerSize;
    }
    if (isXmlType(m_contentType)) {
        // A document cut short or garbled never replaces a good file.
        const long size = m_answerSize;
        if (LoadResponseFile(m_answerFile) != size) {
            Fail(kErrorCancelled, L"the answer file cannot be read");
            return 0;
        }
        if (!IsWellFormedAnswer(GetAnswer())) {
            Fail(kErrorInvalidServerResponse, L"the host's answer is not well-formed XML");
            return 0;
        }
    }
    MoveAnswerTo(targetFile);
    return m_answerSize;
}

bool xfKestrav400Session::IsWellFormedAnswer(std::string_view answer) {
    // Gateways may pad an answer after its last tag; the document ends there.
    const std::size_t last = answer.rfind('>');
    if (last == std::string_view::npos) {
        return false;
    }
    const xfXmlDocument doc(xfXmlParseMemory(answer.substr(0, last + 1)));
    return doc != nullptr;
}

void xfKestrav400Session::AllocBuffer(long bytes) {
    FreeBuffer();
    const long capacity = std::max(bytes, 0L);
    m_buffer.assign(static_cast<std::size_t>(capacity) + 1, '\0');
    m_bufferCapacity = capacity;
}

void xfKestrav400Session::FreeBuffer() {
    std::vector<char>().swap(m_buffer);
    m_buffer.push_back('\0');
    m_bufferCapacity = 0;
    m_bufferedSize = 0;
}

long xfKestrav400Session::LoadResponseFile(const fs::path& file) {
    m_answerSize = 0;
    m_bufferedSize = 0;
    File in = openFile(file, "rb");
    struct stat info {};
    if (!in || fstat(fileno(in.get()), &info) != 0) {
        return 0;
    }
    // The host decides how big an answer is: one that would not fit the limit set for unpacked answers
    // is not taken into memory.
    if (static_cast<std::uint64_t>(info.st_size) >
        std::min(CZZCompressionLibrary32Wrapper().GetExpansionLimit(),
                 static_cast<std::uint64_t>(kScreenAnswerLimit))) {
        Fail(kErrorInvalidServerResponse, L"the answer is larger than the client takes into memory");
        return 0;
    }
    if (info.st_size > m_bufferCapacity) {
        AllocBuffer(static_cast<long>(info.st_size));
    }
    const std::size_t n =
        std::fread(m_buffer.data(), 1, static_cast<std::size_t>(m_bufferCapacity), in.get());
    m_buffer[n] = '\0';
    m_answerSize = static_cast<long>(n);
    m_bufferedSize = m_answerSize;
    return m_answerSize;
}

void xfKestrav400Session::MakeResponseFileName() {
    if (m_answerFile.empty()) {
        m_answerFile = xfGetTempFileName(L"@KV");
    }
}

void xfKestrav400Session::DeleteResponseFile() {
    if (!m_answerFile.empty()) {
        xfDeleteFile(m_answerFile);
        m_answerFile.clear();
    }
}

long xfKestrav400Session::ExtractZippedResponse() {
    const fs::path extracted = xfGetTempFileName(L"@KV");
    if (extracted.empty()) {
        return 0;
    }
    const long size = xfExtractZipArchive(extracted, m_answerFile);
    DeleteResponseFile();
    m_answerFile = extracted;
    return size;
}

void xfKestrav400Session::EbcdicToAscii(char* destination, const char* source, std::size_t length) {
    xfTranslateBytes(xfCcsid280ToLatin1Table(), length, source, destination);
}

void xfKestrav400Session::AsciiToEbcdic(char* destination, const char* source, std::size_t length) {
    xfTranslateBytes(xfLatin1ToCcsid280Table(), length, source, destination);
}

bool xfKestrav400Session::CopyTranslatingFile(const fs::path& target, const fs::path& source) {
    File in = openFile(source, "rb");
    if (!in) {
        return false;
    }
    File out = openFile(target, "wb");
    if (!out) {
        return false;
    }
    char chunk[kCopyChunk];
    bool first = true;
    bool translate = false;
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, in.get());
        if (n == 0) {
            break;
        }
        if (first) {
            // A file too short to hold the mark is copied as it is.
            translate = n > 3 && std::memcmp(chunk, kEbcdicXmlMark, sizeof kEbcdicXmlMark) == 0;
            first = false;
        }
        if (translate) {
            EbcdicToAscii(chunk, chunk, n);
        }
        if (std::fwrite(chunk, 1, n, out.get()) != n) {
            return false;
        }
    }
    const bool readOk = std::ferror(in.get()) == 0;
    return std::fclose(out.release()) == 0 && readOk;
}

void xfKestrav400Session::OnStatusCallback(unsigned long /*context*/, unsigned long status,
                                           const void* /*information*/, unsigned long /*length*/) {
    if (m_statusObserver) {
        m_statusObserver(StatusText(status), m_observerArgument);
    }
}

std::wstring xfKestrav400Session::StatusText(unsigned long status) {
    switch (status) {
    case 10:
        return L"INTERNET_STATUS_RESOLVING_NAME";
    case 11:
        return L"INTERNET_STATUS_NAME_RESOLVED";
    case 20:
        return L"INTERNET_STATUS_CONNECTING_TO_SERVER";
    case 21:
        return L"INTERNET_STATUS_CONNECTED_TO_SERVER";
    case 30:
        return L"   Internet status sending request ";
    case 31:
        return L"   Internet status request sent  ";
    case 40:
        return L"   Internet status receiving response";
    case 41:
        return L"   Internet status response received";
    case 42:
        return L"INTERNET_STATUS_CTL_RESPONSE_RECEIVED";
    case 43:
        return L"INTERNET_STATUS_PREFETCH";
    case 50:
        return L"   Internet status closing connection";
    case 51:
        return L"   Internet status connection closed";
    case 60:
        return L"   Internet status handle created";
    case 70:
        return L"   Internet status handle closing";
    case 100:
        return L"INTERNET_STATUS_REQUEST_COMPLETE";
    case 110:
        return L"INTERNET_STATUS_REDIRECT";
    case 120:
        return L"INTERNET_STATUS_INTERMEDIATE_RESPONSE";
    case 200:
        return L"INTERNET_STATUS_STATE_CHANGE";
    default:
        return L"";
    }
}
