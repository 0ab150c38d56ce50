#pragma once
// Trust in a gateway whose certificate authority the system does not know. The user is shown the
// certificate the gateway presents (host, subject, SHA-256 fingerprint) and decides; a Yes keeps that
// certificate in a trust file of the user's own, for that host and port only, which host sessions then
// use beside the system's authorities. Nothing is ever fetched from the host to be trusted, and nothing
// goes into the system's store.
#include <filesystem>
#include <string>
#include <string_view>

// The top certificate of the chain a TLS server presents.
struct xfPresentedCertificate {
    std::string pem;          // the certificate in PEM form
    std::wstring subject;     // its subject, one line ("CN = srv, O = ...")
    std::wstring fingerprint; // SHA-256 of its DER form, "AB:CD:..." as the openssl command prints it
    bool namesHost = false;   // the server's own certificate is made out to the host name or address asked
};

// The SHA-256 fingerprint of the first certificate of a PEM file, as xfPresentedCertificate gives it;
// empty when the file holds none.
[[nodiscard]] std::wstring xfCertificateFileFingerprint(const std::filesystem::path& file);

// A TLS handshake with the server that sends no request and checks nothing, to see what it presents.
// False (with a text for the trace) when no handshake could be made.
bool xfFetchPresentedCertificate(std::wstring_view host, int port, xfPresentedCertificate& certificate,
                                 std::wstring& error);

// The user's trust file for a host and port: "<config>/kestrav400/trust/<host>_<port>.pem", the host in
// lower case with every character but letters, digits, "." and "-" written as %XX, so two hosts never
// share a file. Empty for an empty host or a port outside 1-65535.
[[nodiscard]] std::filesystem::path xfHostTrustFile(std::wstring_view host, int port);

// Sets the certificate authorities a libcurl handle trusts for a connection to this host and port: the
// system's own, the extra file when one is given, and the user's trust file for the host and port when
// there is one.
void xfTrustHostAuthorities(void* curlHandle, std::wstring_view host, int port,
                            const std::filesystem::path& extraFile);

// Asks the user whether to trust what the server presents (Yes/No, No by default); on Yes writes the
// trust file (mode 0600) and returns 1. 0 when the user declines or nothing could be fetched or written.
// When a trust file for the host and port holds another certificate, the question says that the
// certificate changed and shows the old and the new fingerprint. A certificate made out to another name
// is never offered: trusting it would change nothing, and a trust file for it would only wait for a
// host of that name.
int xfInstallHostCertificate(std::wstring_view host, int port);
