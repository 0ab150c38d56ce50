#pragma once
// Certificates for the trust tests, made and read with the openssl command: a self-signed certificate the
// host might once have had, and the fingerprint the command prints, which is what a user compares.
#include "xfHostCertificate.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kvtest {

// The SHA-256 fingerprint the openssl command prints for a certificate file ("AB:CD:..."); empty when it
// prints none.
inline std::string OpensslFingerprint(const std::filesystem::path& certificate) {
    const std::string command = "openssl x509 -noout -fingerprint -sha256 -in '" + certificate.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::string fingerprint = read ? line : "";
    if (fingerprint.find('=') == std::string::npos) {
        return {};
    }
    fingerprint = fingerprint.substr(fingerprint.find('=') + 1);
    fingerprint.erase(fingerprint.find_last_not_of("\r\n") + 1);
    return fingerprint;
}

// A new self-signed certificate for 127.0.0.1 in the folder ("other.pem"); empty when it could not be made.
inline std::filesystem::path MakeSelfSignedCertificate(const std::filesystem::path& folder) {
    const std::filesystem::path certificate = folder / "other.pem";
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        (folder / "other.key").string() + "' -out '" + certificate.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? certificate : std::filesystem::path();
}

// The trust file of 127.0.0.1 and the port made to hold a new self-signed certificate, as if the user had
// trusted another certificate of that host before: that certificate, empty when it could not be made.
inline std::filesystem::path PlantEarlierTrust(const std::filesystem::path& folder, int port) {
    const std::filesystem::path other = MakeSelfSignedCertificate(folder);
    const std::filesystem::path trust = xfHostTrustFile(L"127.0.0.1", port);
    std::error_code ec;
    std::filesystem::create_directories(trust.parent_path(), ec);
    if (other.empty() || !std::filesystem::copy_file(other, trust, ec)) {
        return {};
    }
    return other;
}

} // namespace kvtest
