#pragma once
// One connection to the host gateway over HTTP or HTTPS: connect with the signed-on credentials, GET an
// "ACTION=" query, POST a request document, upload a file, and turn the answer into what the caller wants
// by its content type (unzip it, copy it to a target file, load it into the buffer, or reject an HTML error
// page). Every answer goes to a file first, so no answer size is limited by memory: the session's answer
// file, or, for an answer that becomes the caller's target file as it stands, a file beside the target
// that is flushed and renamed over it once the whole answer is there.
//
// A libcurl easy handle is the connection: one per session, on the caller's thread, shown to the user as
// the wait cursor while the user interface keeps answering (xfRequestStop.h). Certificates and host names
// are always checked; redirects are never followed; the connect, send and receive time-outs are six minutes
// each, and a whole request has the time limit of the setting. An extra certificate-authority file (the
// user's confirmed trust for the host) can be trusted beside the system's authorities; nothing is ever
// fetched and trusted on the host's word.
//
// Calling order: construct, SetURL (the environment's CGI URL), SetUserName and SetPassword, Connect, any
// number of Get / Post / PostFile, Close, destroy. A session is used by one thread at a time.
#include "xfImgText.h"
#include "xfKVHCL.h"
#include "xfKestrav400Request.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class xfHttpServerEnvironment;

// Shows the wait cursor while a session waits for the host (true) and takes it away (false). The user
// interface installs it; without one nothing is shown.
using xfWaitCursorHook = void (*)(bool waiting);
void xfSetWaitCursorHook(xfWaitCursorHook hook);

// Writes the single file of the zip archive to the destination; its size, 0 when a name is missing or
// nothing could be extracted (then `failure`, when given, says why). The destination is replaced only by
// a whole file, and an archive that expands beyond the zip wrapper's limit is refused.
long xfExtractZipArchive(const std::filesystem::path& destination, const std::filesystem::path& archive,
                         std::wstring* failure = nullptr);

// The most a screen answer can hold: its subfile's 9,999 rows of the largest record, each at 16 KiB (a full
// 27 x 132 screen of characters at three bytes each, 10,692 bytes, and the row's tags), and 1 MiB for the
// rest of the answer (its head, control records and messages): 164,855,808 bytes. An answer read into
// memory is refused beyond it while it arrives.
inline constexpr long long kScreenAnswerRows = 9999;
inline constexpr long long kLargestRecordAnswerBytes = 16 * 1024;
inline constexpr long long kScreenAnswerLimit = kScreenAnswerRows * kLargestRecordAnswerBytes + (1 << 20);

// The most an object downloaded from the host may take: the application's setting "MaxDownloadSizeMB" in
// megabytes, 256 when it is not set or not positive. A body beyond it is refused while it arrives, and
// nothing of it is kept.
inline constexpr const wchar_t* kMaxDownloadSizeKey = L"MaxDownloadSizeMB";
inline constexpr int kDefaultMaxDownloadSizeMB = 256;
[[nodiscard]] long long xfDownloadSizeLimit();

// A value to be placed in a query: its UTF-8 bytes, every byte other than letters, digits and "-._~/"
// percent-encoded (a space as "%20", never "+"), so "&", "=", "%" and "#" in a value reach the host as data.
[[nodiscard]] std::wstring xfEncodeQueryValue(std::wstring_view value);

// What the host tells of an object of its integrated file system.
struct xfIfsFileStatus {
    std::wstring fullName; // at most 260 characters
    long long created = 0; // seconds since 1970
    long long modified = 0;
    long long accessed = 0;
    long long size = 0;
};

// Receives the status texts of a session (see xfKestrav400Session::OnStatusCallback).
using xfSessionStatusObserver = void (*)(const std::wstring& text, void* argument);

class xfKestrav400Session : public xfServerConfigurationSource, public xfImageTextSource {
public:
    static constexpr const wchar_t* kAgentName = L"KESTRAV400 2.0";
    static constexpr long kBufferSize = 131072;
    static constexpr long kTimeoutMs = 360000;
    // The status of a request before (or without) an answer.
    static constexpr long kNoStatus = 599;

    // The error numbers of failed requests (GetLastError), named as the host's documentation names them.
    enum InternetError : long {
        kErrorNone = 0,
        kErrorTimeout = 12002,
        kErrorHttpStatus = 12003, // the host answered with a status other than success
        kErrorInternal = 12004,
        kErrorInvalidUrl = 12005,
        kErrorNameNotResolved = 12007,
        kErrorCancelled = 12017,
        kErrorCannotConnect = 12029,
        kErrorConnectionAborted = 12030,
        kErrorCertificateDate = 12037,
        kErrorCertificateName = 12038,
        kErrorInvalidCa = 12045,
        kErrorInvalidServerResponse = 12152,
        kErrorSecureChannel = 12157,
    };

    // Agent name (the client always passes kAgentName) and access type (0: the configured proxy
    // settings). Takes the environment's secure flag, port and trusted certificate-authority file, makes
    // the "@KV" answer file and allocates the buffer.
    explicit xfKestrav400Session(std::wstring_view agentName = kAgentName, unsigned long accessType = 0);
    virtual ~xfKestrav400Session();
    xfKestrav400Session(const xfKestrav400Session&) = delete;
    xfKestrav400Session& operator=(const xfKestrav400Session&) = delete;

    // Keeps the URL and takes server, object path and port from it ("http" or "https"; without a port 80
    // or 443); an "https" URL switches the session to secure. False for a URL that does not parse, which
    // changes nothing but the kept text.
    bool SetURL(std::wstring_view url);
    // Closes the connection and switches between HTTPS and HTTP. Returns 0.
    int SetSecure(int secure);
    // Makes the connection with the user name and password when there is none; a new connection clears
    // the answered flag. True when a connection exists afterwards. The sign-on passes true for `setCookie`;
    // there is no shared browser cookie store here, so the flag changes nothing.
    bool Connect(bool setCookie = false);
    // Drops the connection (its status callback included); answer size 0.
    void CloseConnection();
    virtual void Close();

    // GET of the object path with "?" and the query (or of the query itself as the object when
    // `wholeObject` is set). Characters that cannot stand in a URL are percent-encoded on the way; values
    // should come through xfEncodeQueryValue. The answer size when the status is 200 to 298, else 0. A 401
    // after an earlier success reconnects once and repeats the request.
    long Get(std::wstring_view query, const std::filesystem::path& targetFile = {}, bool wholeObject = false);
    // POST of a request document to the object path. Unless the session's documents are UTF-8
    // (xfXmlIsUtf8) the body is translated in place through the request table, so the caller's string
    // holds the host's bytes afterwards. The answer size, 0 on failure.
    long Post(std::string& body, const std::filesystem::path& targetFile = {});
    // Uploads a file: a 1024-byte name block (the remote name in the ANSI code page, padded with blanks,
    // translated) and then the file, translated when `translate` is set. 1 when the host took it (status
    // 200 to 298), 0 otherwise; an empty or unreadable file sends nothing.
    int PostFile(const std::filesystem::path& localFile, std::wstring_view remoteName, bool translate);
    // Turns the answer in the answer file into the caller's result by its content type; the size of what
    // it produced (0 for an HTML error page, an empty answer, an answer typed XML that does not parse, or a
    // failed extraction or copy, each with its last error and text). A target file is replaced only when a
    // whole result is there to replace it with: an answer that becomes the target as it stands is written
    // beside the target and renamed over it.
    long ProcessResponse(const std::filesystem::path& targetFile);

    // The gateway's small services. Query values are percent-encoded on the way; TIMET values come from
    // the injected clock.
    // GET services: the answer size, 0 on failure (no connection, a failed status, an HTML page).
    long GetJobLog(std::wstring_view jobName, std::wstring_view jobKey, std::wstring_view programKey);
    long GetSpooledFile(std::wstring_view command, const std::filesystem::path& targetFile);
    long RemoveIfsPath(std::wstring_view ifsPath);
    long CheckIfsPath(std::wstring_view ifsPath);
    long Idle();
    long RemoveIfsObject(std::wstring_view objectName);
    long Alive(std::wstring_view jobName, std::wstring_view jobKey, std::wstring_view programKey);
    long RetrieveMessages(std::wstring_view user);
    // Without a program key the query leaves KPGM18 out.
    long Retry(std::wstring_view jobKey, std::wstring_view programKey, std::wstring_view jobName);
    long Quit(std::wstring_view jobKey, std::wstring_view programKey, std::wstring_view jobName);
    long LinkFile(std::wstring_view physicalFile, std::wstring_view linkFile);
    long UnlinkFile(std::wstring_view fileName);
    // GETSRVENV: a non-empty answer is loaded into the CGI environment, which reads its values.
    long GetServerEnvironment(xfHttpServerEnvironment& environment);
    // An object of the host's file system into a local file: 1 when it arrived (unzipped first when the
    // host zipped it, EBCDIC XML translated when asked), 0 when the host has no such object (ENOENT) or the
    // request failed. The local file is touched only when a whole object is there to replace it with.
    int GetIfsObject(std::wstring_view objectName, const std::filesystem::path& localFile, bool translate,
                     bool deleteObject, bool zip);
    // Whether the host's answer to the last GetIfsObject was its word that no such object exists
    // (ENOENT), as opposed to a failed request.
    [[nodiscard]] bool WasNoEntry() const { return m_noEntry; }
    // 1 when the host answered PROCEED, with what it told of the object; 0 otherwise.
    int GetIfsObjectInfo(std::wstring_view objectName, xfIfsFileStatus& status);
    // Reads a GETIFSOINFO answer: 1 for PROCEED, with what it tells of the object.
    static int ParseIfsObjectInfo(std::string_view answer, xfIfsFileStatus& status);

    // XML services: a request document built from the current session configuration and posted; the
    // answer size, -1 when no document could be built, 0 when the post failed. A target file, when given,
    // receives the answer; otherwise it is in the buffer.
    long GetImageTexts(std::wstring_view library, std::wstring_view user, std::wstring_view applicationName,
                       const std::filesystem::path& targetFile) override;
    long GetDirectoryList(std::wstring_view path, const std::filesystem::path& targetFile);
    long GetEnvironments(std::wstring_view library, std::wstring_view user,
                         const std::filesystem::path& targetFile);
    long GetServerConfiguration(const std::filesystem::path& targetFile) override;
    long GetDisplayFile(std::wstring_view name, std::wstring_view library, long ccsid,
                        const xfSessionConfig& record, const std::filesystem::path& targetFile);
    long GetDisplayFileDate(std::wstring_view library, std::wstring_view name, long ccsid);
    long UpdateDisplayFileDescription(std::wstring_view library, std::wstring_view name, long ccsid);
    long GetMenuInfo(const xfSessionConfig& record, std::wstring_view companyId);
    long GetUserMenu(const xfSessionConfig& record, std::wstring_view companyId, bool informationOnly,
                     const std::filesystem::path& targetFile);
    // The help document of a key: the answer's XPATHD into `path`.
    long GetHelpDocument(const xfSessionConfig& record, std::wstring_view helpKey,
                         std::wstring_view displayFileLibrary, std::wstring& path);
    long GetCommandsCatalogue(std::wstring_view library, std::wstring_view user,
                              const std::filesystem::path& targetFile);
    long GetFileTransferDefinitions(std::wstring_view library, std::wstring_view user, std::wstring_view language,
                                    std::wstring_view group, std::wstring_view company,
                                    const std::filesystem::path& targetFile);
    long RefreshDisplay(std::wstring_view jobKey, std::wstring_view programKey,
                        std::wstring_view displayFileName, std::wstring_view masterFormatName,
                        std::wstring_view displayFileLibrary);
    long SaveDefault(xfDefaultsRequestValues values);
    long DeleteDefault(xfDefaultsRequestValues values);
    long GetDefaultsList(const xfDefaultsRequestValues& values, const std::filesystem::path& targetFile);
    long GetDefault(xfDefaultsRequestValues values, const std::filesystem::path& targetFile);
    long GetQueryCommands(std::wstring_view user, const std::filesystem::path& targetFile);
    long GetLibraryList(std::wstring_view jobName, std::wstring_view jobNumber,
                        const std::filesystem::path& targetFile);

    // Runs an SQL statement on the host (XFQQ03) and fetches its result into the target file (the answer
    // file when none is given): when the host names a ready marker, it is fetched up to `attempts` times,
    // 500 ms apart, then the result once in any case. 1 when the result arrived in the target, else 0 and
    // no target file; -1 when the host named no result or nothing was answered.
    int RunQuery(std::wstring_view sql, const std::filesystem::path& targetFile, int attempts);
    // The help classes of an application folder: the host is asked (SELECT * FROM KVHCL, 60 attempts) into
    // "<Xml>/<folder>/HelpCls.xml" only when that file was not written today. The number of classes the
    // list holds afterwards.
    long GetHelpClasses(std::wstring_view folder, xfKVHCLList& list);
    // Posts EXECR with the command; the answer's action code, -1 without an answer.
    int ExecuteRemoteCommand(std::wstring_view command);
    // The FILE texts of a directory-list file (root KVHELPTMPLTS): 0 when the file does not parse, else 1.
    static int LoadDirectoryList(const std::filesystem::path& file, std::vector<std::wstring>& list);

    // The buffer: `bytes` of zeros (plus a terminating zero past them).
    void AllocBuffer(long bytes);
    void FreeBuffer();
    // Reads the file into the buffer, growing it when needed; the answer size becomes the bytes read.
    long LoadResponseFile(const std::filesystem::path& file);
    // Makes the "@KV" answer file name when none is set.
    void MakeResponseFileName();
    void DeleteResponseFile();
    // Extracts the answer file into a new "@KV" file, which becomes the answer file; the extracted size.
    long ExtractZippedResponse();

    // Byte translation through the session pair (ISO-8859-1 / CCSID 280); destination may equal source.
    static void EbcdicToAscii(char* destination, const char* source, std::size_t length);
    static void AsciiToEbcdic(char* destination, const char* source, std::size_t length);
    // Copies source to target; a file that begins with "<?xm" in EBCDIC is translated to ISO-8859-1 on the
    // way. False when either file cannot be opened or a read or write fails.
    static bool CopyTranslatingFile(const std::filesystem::path& target, const std::filesystem::path& source);

    // Hands the text of a status code (empty for an unknown one) to the status observer.
    virtual void OnStatusCallback(unsigned long context, unsigned long status, const void* information,
                                  unsigned long length);
    [[nodiscard]] static std::wstring StatusText(unsigned long status);

    // Set by the owner.
    void SetUserName(std::wstring_view user) { m_userName = user; }
    void SetPassword(std::wstring_view password) { m_password = password; }
    void SetStatusCallbackWanted(int wanted) { m_statusCallbackWanted = wanted; }
    void SetStatusObserver(xfSessionStatusObserver observer, void* argument) {
        m_statusObserver = observer;
        m_observerArgument = argument;
    }
    // A PEM file of certificate authorities trusted beside the system's; empty for none. Takes effect at
    // the next Connect.
    void SetCaFile(const std::filesystem::path& file) { m_caFile = file; }
    [[nodiscard]] const std::filesystem::path& GetCaFile() const { return m_caFile; }

    // Read by the owner.
    [[nodiscard]] const std::wstring& GetURL() const { return m_url; }
    [[nodiscard]] const std::wstring& GetServer() const { return m_server; }
    [[nodiscard]] const std::wstring& GetObjectPath() const { return m_objectPath; }
    [[nodiscard]] unsigned short GetPort() const { return m_port; }
    [[nodiscard]] int IsSecure() const { return m_secure; }
    [[nodiscard]] const std::wstring& GetScheme() const { return m_scheme; }
    [[nodiscard]] const std::wstring& GetUserName() const { return m_userName; }
    [[nodiscard]] const std::wstring& GetAgentName() const { return m_agentName; }
    [[nodiscard]] const std::wstring& GetHeaderText() const { return m_headerText; }
    [[nodiscard]] const std::wstring& GetCurrentObject() const { return m_currentObject; }
    [[nodiscard]] bool HasConnection() const { return m_connection != nullptr; }
    [[nodiscard]] int IsAnswered() const { return m_answered; }
    [[nodiscard]] long GetStatus() const { return m_status; }
    [[nodiscard]] const std::wstring& GetContentType() const { return m_contentType; }
    [[nodiscard]] const std::wstring& GetContentLength() const { return m_contentLength; }
    [[nodiscard]] long GetAnswerSize() const { return m_answerSize; }
    [[nodiscard]] const char* GetBuffer() const { return m_buffer.data(); }
    // The answer when the buffer holds it (an answer loaded into it), else nothing.
    [[nodiscard]] std::string_view GetAnswer() const {
        if (m_answerSize <= 0 || m_answerSize != m_bufferedSize) {
            return {};
        }
        return {m_buffer.data(), static_cast<std::size_t>(m_answerSize)};
    }
    [[nodiscard]] long GetBufferCapacity() const { return m_bufferCapacity; }
    [[nodiscard]] const std::filesystem::path& GetAnswerFile() const { return m_answerFile; }
    // The last request document posted and the last answer document read by this session, as they were
    // (the debugging views show them, passwords masked); empty until there is one. Of the answer only what
    // the views show is kept: its first kShownDocumentMaxBytes bytes and one more when it was longer.
    [[nodiscard]] const std::string& GetLastRequestDocument() const { return m_lastRequestDocument; }
    [[nodiscard]] const std::string& GetLastAnswerDocument() const { return m_lastAnswerDocument; }
    // The error of the last failed request (kErrorNone after a request that got an answer) and its text.
    [[nodiscard]] long GetLastError() const { return m_lastError; }
    [[nodiscard]] const std::wstring& GetLastErrorText() const { return m_lastErrorText; }
    // The connect, receive and send time-outs of the connection, in milliseconds.
    [[nodiscard]] long GetConnectTimeout() const { return m_connectTimeoutMs; }
    [[nodiscard]] long GetReceiveTimeout() const { return m_receiveTimeoutMs; }
    [[nodiscard]] long GetSendTimeout() const { return m_sendTimeoutMs; }

private:
    struct Upload;
    enum class Verb { Get, Post };

    // Sends one request and streams its body into the answer file, or beside the target file when the
    // body is to become the target as it stands; false on an internet error.
    bool SendRequest(Verb verb, const std::wstring& object, const std::wstring& headerText,
                     const std::string* body, Upload* upload, const std::filesystem::path& targetFile);
    // The request cycle of GET and POST: the 401 repeat, the status rules and ProcessResponse.
    void RunRequestCycle(Verb verb, const std::string* body, const std::filesystem::path& targetFile);
    void TraceRequestError(Verb verb) const;
    void ConfigureConnection();
    void Notify(unsigned long status);
    [[nodiscard]] std::string RequestUrl(const std::wstring& object) const;
    // Moves the answer file over the target (a new answer file is named); false (answer size 0) when
    // nothing could be moved.
    bool MoveAnswerTo(const std::filesystem::path& targetFile);
    // Unpacks the answer file into the destination; the size, 0 with the error set.
    long ExtractAnswer(const std::filesystem::path& destination);
    // An answer file that was written beside a target and did not become it goes back to the temporary
    // folder.
    void UnstageAnswer();
    // A failed request: the error, its text, answer size 0.
    void Fail(long error, std::wstring text);
    void FailOnStatus();
    [[nodiscard]] static bool IsWellFormedAnswer(std::string_view answer);
    // The answer just read, as much of it as the debugging views show, becomes the last answer document.
    void KeepLastAnswerDocument();

    std::wstring m_url;
    std::wstring m_server;
    std::wstring m_objectPath;
    std::wstring m_userName;
    std::wstring m_password;
    std::wstring m_currentObject;
    std::wstring m_headerText;
    std::filesystem::path m_answerFile;
    std::string m_lastRequestDocument;
    std::string m_lastAnswerDocument;

    bool m_noEntry = false;
    std::wstring m_contentType;
    std::wstring m_contentLength;
    std::wstring m_agentName;
    std::wstring m_scheme = L"http";
    int m_statusCallbackWanted = 0;
    bool m_statusCallbackOn = false;
    int m_answered = 0;
    unsigned long m_accessType = 0;
    long m_status = kNoStatus;
    std::vector<char> m_buffer;
    long m_bufferCapacity = 0;
    long m_answerSize = 0;
    long m_bufferedSize = 0;      // bytes of the answer loaded into the buffer
    bool m_answerStaged = false;  // the answer file lies beside the request's target
    void* m_connection = nullptr; // the libcurl easy handle
    void* m_connections = nullptr; // the libcurl multi handle that keeps its connections between requests
    unsigned short m_port = 80;
    int m_secure = 0;
    xfSessionStatusObserver m_statusObserver = nullptr;
    void* m_observerArgument = nullptr;
    std::filesystem::path m_caFile;
    long m_connectTimeoutMs = kTimeoutMs;
    long m_receiveTimeoutMs = kTimeoutMs;
    long m_sendTimeoutMs = kTimeoutMs;
    long m_lastError = kErrorNone;
    std::wstring m_lastErrorText;
};
