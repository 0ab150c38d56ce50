/*
 * Fetches the certificate chain a TLS server presents, asks the user about the last certificate in
 * it, and keeps an accepted one as a PEM file named after host and port. xfInstallHostCertificate
 * drives that path in a fixed order: file name, handshake, name check, question, write.
 * xfTrustHostAuthorities is the reading side, joining PEM files into one bundle for a libcurl
 * handle. The two sides share no memory, only the file whose path xfHostTrustFile builds, so both
 * must be given the same host and port.
 */
#include "xfHostCertificate.h"

#include "xfFolders.h"
#include "xfLockedFile.h"
#include "xfMessageBox.h"
#include "xfText.h"
#include "xfTrace.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Long enough for a slow host, short enough that a dead one does not hang the user for minutes.
constexpr int kProbeSeconds = 30;

// OpenSSL objects have their own free functions; as unique_ptr deleters these also run on the
// early returns.
struct SslCtxFree {
    void operator()(SSL_CTX* p) const { SSL_CTX_free(p); }
};
struct SslFree {
    void operator()(SSL* p) const { SSL_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};

// Owns one descriptor, where a negative number means none. Copying is deleted because two owners
// would close the same number twice.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    [[nodiscard]] int fd() const { return m_fd; }

private:
    int m_fd;
};

// A host text may carry IPv6 brackets; the resolver wants the bare address.
std::string bareHost(std::wstring_view host) {
    std::string text = xfToUtf8(host);
    // The size is tested first because front and back need a non-empty text. "[::1]" has size 5
    // and gives the 3 characters "::1".
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

// Tries the resolved addresses in order and returns the first connected descriptor, which the
// caller must close, or -1 with a text in error.
int connectTo(const std::string& host, int port, std::wstring& error) {
    // The zeroed family leaves IPv4 and IPv6 both open.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = L"cannot resolve the host: " + xfFromUtf8(gai_strerror(rc));
        return -1;
    }
    // Frees the whole list on either return, while the loop walks it through the plain pointer.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, freeaddrinfo);
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        // Set before connect, because on Linux the send timeout bounds the connect as well. The
        // limit holds for one blocking call, so three silent addresses can take 90 seconds.
        timeval limit{kProbeSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            return fd;
        }
        // errno is read before close, which may overwrite it.
        error = L"cannot connect: " + xfFromUtf8(std::strerror(errno));
        ::close(fd);
    }
    // Reached with an empty text when no address got as far as connect, provided the caller
    // cleared the text beforehand.
    if (error.empty()) {
        error = L"cannot connect";
    }
    return -1;
}

// Decides both whether the name is sent in the handshake and which check the certificate gets. The
// buffer has the size of the larger IPv6 form, so an IPv4 address fits too.
bool isAddress(const std::string& host) {
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// The data pointer leads into the BIO's own memory, so the text is copied out before the BIO is
// freed.
std::string bioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 && data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// SHA-256 gives 32 bytes, hence 64 hex digits and 31 colons, 95 characters in all. Empty on
// failure, which callers take as having no certificate.
std::wstring fingerprintOf(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &size) != 1) {
        return {};
    }
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring text;
    for (unsigned int i = 0; i < size; ++i) {
        if (i > 0) {
            text += L':';
        }
        // High half first: the byte 0xAB becomes "AB".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

} // namespace

// The certificate argument stays untouched until the handshake is done and both PEM and subject
// have been produced.
bool xfFetchPresentedCertificate(std::wstring_view host, int port, xfPresentedCertificate& certificate,
                                 std::wstring& error) {
    error.clear();
    const std::string name = bareHost(host);
    if (name.empty() || port <= 0 || port > 65535) {
        error = L"no host";
        return false;
    }
    std::unique_ptr<SSL_CTX, SslCtxFree> context(SSL_CTX_new(TLS_client_method()));
    if (!context) {
        error = L"no TLS context";
        return false;
    }
    // The point is to see a certificate the system does not trust yet: nothing is checked here, and
    // nothing but the handshake is sent.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
    // Declared after the context and before the SSL object, so on return the SSL object goes
    // first, then the descriptor is closed, then the context is freed. connectTo has already set
    // the error text when there is no descriptor.
    Socket socket(connectTo(name, port, error));
    if (socket.fd() < 0) {
        return false;
    }
    std::unique_ptr<SSL, SslFree> ssl(SSL_new(context.get()));
    // SSL_set_fd does not take the descriptor over; Socket still closes it.
    if (!ssl || SSL_set_fd(ssl.get(), socket.fd()) != 1) {
        error = L"no TLS connection";
        return false;
    }
    // The server name extension carries DNS names, not addresses. A server with several
    // certificates picks the one to present by it.
    if (!isAddress(name)) {
        SSL_set_tlsext_host_name(ssl.get(), name.c_str());
    }
    if (SSL_connect(ssl.get()) != 1) {
        error = L"TLS handshake failed";
        return false;
    }
    // The chain belongs to the SSL object: its certificates must not be freed here and are valid
    // only as long as that object lives.
    STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl.get());
    // In a chain of three this is index 2. With a single certificate, the top one is also the
    // server's own.
    X509* top = chain && sk_X509_num(chain) > 0 ? sk_X509_value(chain, sk_X509_num(chain) - 1) : nullptr;
    if (!top) {
        error = L"the server presented no certificate";
        SSL_shutdown(ssl.get());
        return false;
    }
    std::unique_ptr<BIO, BioFree> pem(BIO_new(BIO_s_mem()));
    std::unique_ptr<BIO, BioFree> subject(BIO_new(BIO_s_mem()));
    if (!pem || !subject || PEM_write_bio_X509(pem.get(), top) != 1 ||
        X509_NAME_print_ex(subject.get(), X509_get_subject_name(top), 0, XN_FLAG_ONELINE) < 0) {
        error = L"the certificate cannot be read";
        SSL_shutdown(ssl.get());
        return false;
    }
    certificate.pem = bioText(pem.get());
    certificate.subject = xfFromUtf8(bioText(subject.get()));
    certificate.fingerprint = fingerprintOf(top);
    // The name is the server's own certificate's, the first of the chain.
    X509* leaf = sk_X509_value(chain, 0);
    // Both checks return 1 for a match, 0 for none and a negative number on error, so comparing
    // with 1 keeps an error from counting as a match.
    certificate.namesHost = leaf != nullptr && (isAddress(name)
                                                    ? X509_check_ip_asc(leaf, name.c_str(), 0) == 1
                                                    : X509_check_host(leaf, name.data(), name.size(), 0,
                                                                      nullptr) == 1);
    SSL_shutdown(ssl.get());
    // Without a fingerprint the user would have nothing to compare, so that counts as a failure
    // too.
    return !certificate.pem.empty() && !certificate.fingerprint.empty();
}

std::wstring xfCertificateFileFingerprint(const fs::path& file) {
    constexpr std::uintmax_t kMaxTrustFile = 1 << 20;
    std::error_code ec;
    // The limit is 1,048,576 bytes, far below what the int cast further down can hold. A missing
    // file sets ec and ends here as well.
    if (fs::file_size(file, ec) > kMaxTrustFile || ec) {
        return {};
    }
    const std::string text = xfReadFileBytes(file).value_or("");
    // The BIO reads the text in place without copying it, so the text must outlive it; the order
    // of declaration sees to that.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) {
        return {};
    }
    std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
    return certificate ? fingerprintOf(certificate.get()) : std::wstring();
}

// "SRV.Example" with port 443 gives "srv.example_443.pem", and "[::1]" gives
// "%5B%3A%3A1%5D_443.pem". An underscore in the host is escaped too, so the one before the port is
// the only one in the name. A slash becomes "%2F", which keeps the name a single path component.
std::filesystem::path xfHostTrustFile(std::wstring_view host, int port) {
    if (host.empty() || port <= 0 || port > 65535) {
        return {};
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string name;
    // The bytes must be unsigned: for one from 0x80 up, a signed shift would give a negative index
    // into kHex. An "é" is two bytes in UTF-8 and becomes "%C3%A9".
    for (unsigned char c : xfToUtf8(host)) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<unsigned char>(c - 'A' + 'a');
        }
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-') {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += kHex[c >> 4];
            name += kHex[c & 0x0F];
        }
    }
    name += '_' + std::to_string(port) + ".pem";
    return xfUserConfigFolder() / "kestrav400" / "trust" / name;
}

void xfTrustHostAuthorities(void* curlHandle, std::wstring_view host, int port, const fs::path& extraFile) {
    CURL* h = static_cast<CURL*>(curlHandle);
    std::vector<fs::path> extra;
    if (!extraFile.empty()) {
        extra.push_back(extraFile);
    }
    if (const fs::path trust = xfHostTrustFile(host, port); !trust.empty() && fs::exists(trust)) {
        extra.push_back(trust);
    }
    if (extra.empty()) {
        return; // the system's authorities alone
    }
    // One bundle holds the system's authorities and the extra ones.
    std::string bundle;
#if LIBCURL_VERSION_NUM >= 0x075400
    // The blob set below takes the place of libcurl's default file, so that file's content has to
    // go into the bundle. The path belongs to libcurl and is not freed here.
    char* systemBundle = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CAINFO, &systemBundle) == CURLE_OK && systemBundle) {
        bundle = xfReadFileBytes(systemBundle).value_or("");
    }
#endif
    for (const fs::path& file : extra) {
        // A PEM header must start its own line; joined to the previous footer it would not be
        // recognised.
        if (!bundle.empty() && bundle.back() != '\n') {
            bundle += '\n';
        }
        bundle += xfReadFileBytes(file).value_or("");
    }
    // libcurl has to keep its own copy, because the bundle is gone when this function returns.
    curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_COPY};
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
}

int xfInstallHostCertificate(std::wstring_view host, int port) {
    xfTrace(L"xfInstallHostCertificate");
    // Built first, so that a bad host or port ends here before any connection is made.
    const std::filesystem::path file = xfHostTrustFile(host, port);
    if (file.empty()) {
        return 0;
    }
    xfPresentedCertificate certificate;
    std::wstring error;
    if (!xfFetchPresentedCertificate(host, port, certificate, error)) {
        xfTraceFormat(L"xfInstallHostCertificate %s:%d: %s", std::wstring(host), port, error);
        return 0;
    }
    if (!certificate.namesHost) {
        xfTraceFormat(L"xfInstallHostCertificate %s:%d: the certificate is made out to another name",
                      std::wstring(host), port);
        return 0;
    }
    const std::wstring server = std::wstring(host) + L":" + std::to_wstring(port);
    // With an error code, exists returns false instead of throwing. A file without a readable
    // certificate gives an empty fingerprint and leads to the first-time question.
    std::error_code seen;
    const std::wstring trusted = fs::exists(file, seen) ? xfCertificateFileFingerprint(file) : std::wstring();
    xfMessageBoxRequest box;
    // Plain text comparison works because fingerprintOf made both sides. The same certificate
    // again gets the ordinary question.
    if (!trusted.empty() && trusted != certificate.fingerprint) {
        // The one case where someone may stand between the client and its host: said plainly, with both
        // fingerprints, and Yes is never the default.
        box.caption = L"Certificato del server cambiato";
        box.text = L"ATTENZIONE: il certificato presentato dal server " + server +
                   L" è cambiato rispetto a quello considerato attendibile finora.\n\n"
                   L"Impronta SHA-256 precedente:\n" +
                   trusted + L"\nImpronta SHA-256 attuale:\n" + certificate.fingerprint +
                   L"\nSoggetto: " + certificate.subject +
                   L"\n\nUn certificato cambiato senza preavviso può significare che qualcuno si è "
                   L"interposto nella connessione. Confrontare la nuova impronta con quella comunicata "
                   L"dall'amministratore del sistema.\n"
                   L"Sostituire il certificato considerato attendibile per questo server?";
    } else {
        box.caption = L"Certificato del server";
        box.text = L"Il server " + server +
                   L" presenta un certificato rilasciato da un'autorità non riconosciuta.\n\n"
                   L"Soggetto: " +
                   certificate.subject + L"\nImpronta SHA-256: " + certificate.fingerprint +
                   L"\n\nConfrontare l'impronta con quella comunicata dall'amministratore del sistema.\n"
                   L"Considerare attendibile questo certificato per questo server?";
    }
    box.buttons = xfMsgButtons::YesNo;
    box.icon = xfMsgIcon::Warning;
    box.defaultButton = xfDeclineButton(box.buttons);
    // Any answer but Yes declines, and nothing has been written up to this point.
    if (xfGetMessageBoxHandler().Show(box) != IDYES) {
        xfTraceFormat(L"xfInstallHostCertificate %s:%d: not trusted", std::wstring(host), port);
        return 0;
    }
    std::error_code made;
    std::filesystem::create_directories(file.parent_path(), made);
    // Applied on every install, so a folder that already existed with wider rights is also
    // narrowed to 0700.
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, made);
    const std::string& pem = certificate.pem;
    // The callback reports through its result: an empty code means success, and errno is taken
    // straight after the failed write.
    const std::error_code written = xfReplaceFile(file, 0600, [&pem](int fd) {
        if (!xfWriteAll(fd, pem)) {
            return std::error_code(errno, std::generic_category());
        }
        return std::error_code();
    });
    if (written) {
        xfTraceFormat(L"xfInstallHostCertificate: cannot write %s", xfFromUtf8(file.string()));
        return 0;
    }
    xfTraceFormat(L"xfInstallHostCertificate %s:%d: trusted %s", std::wstring(host), port,
                  certificate.fingerprint);
    return 1;
}
