#pragma once
// The companion components the client fetches from the host gateway when they are not installed, and the
// check that stands between a downloaded file and its use: nothing downloaded is kept under its
// component's name, made executable or handed to anything unless its detached signature verifies against
// the public key the machine's settings name.
#include <filesystem>
#include <string>
#include <string_view>

struct xfComponentInfo {
    int id;
    const wchar_t* product;   // product key of the installation record
    const wchar_t* localName; // file name in the component folder
    const wchar_t* hostName;  // file name on the gateway, under ".../kestrav400/applet"
};

// The components the client starts by id.
inline constexpr int kComponentObjectBroker = 1;
inline constexpr int kComponentQueryProgram = 2; // runs one SQL statement for a form: "ROVIRIVUZID"
inline constexpr int kComponentMailAgent = 3;
inline constexpr int kComponentHelpAgent = 5;
inline constexpr int kComponentEmbedded = 6;
inline constexpr int kComponentViewer = 8;
inline constexpr int kComponentConverter = 9; // the document converter
inline constexpr int kComponentBrokerHelper = 10;
inline constexpr int kComponentBrokerLibrary = 11;
inline constexpr int kComponentIconLibrary = 13;   // a folder of "IDI_<code>.ico" icon groups
inline constexpr int kComponentAlwaysPresent = 18; // present without a look

// The component of that id; nullptr for an id the catalogue does not know (18 among them).
[[nodiscard]] const xfComponentInfo* xfFindComponent(int id);

// Where the signing key is named: the machine hive's "Software\\ZOL Srl\\MainSettings" value
// "ComponentPublicKey", the path of a PEM public key. A user's own settings are never asked.
inline constexpr wchar_t kComponentKeyPath[] = L"Software\\ZOL Srl\\MainSettings";
inline constexpr wchar_t kComponentKeyValue[] = L"ComponentPublicKey";
// The signature of a component is fetched from its URL with this suffix.
inline constexpr wchar_t kSignatureSuffix[] = L".sig";

// 1 when the signature (raw bytes as the signing tool writes them: Ed25519, or a SHA-256 signature of an
// RSA or EC key) over the file verifies with the PEM public key; 0 for anything else, a missing or
// unreadable key, signature or file and a file over 256 MiB included.
int xfVerifyDetachedSignature(const std::filesystem::path& file, const std::filesystem::path& signature,
                              const std::filesystem::path& publicKey);
// The configured key's path; empty when none is set.
[[nodiscard]] std::filesystem::path xfGetComponentPublicKey();

// Puts a downloaded file in place: verified with its signature against the configured key, then renamed to
// the target and, for a program, made executable (0755; libraries and data 0644). A file that does not
// verify is deleted and the target is left as it was. 1 when the target now holds the verified file.
int xfInstallVerifiedFile(const std::filesystem::path& downloaded, const std::filesystem::path& signature,
                          const std::filesystem::path& target);
