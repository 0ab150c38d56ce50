/*
 * Looks up components by id and installs a downloaded one only after its detached signature
 * verifies. Installation reads the public key's path from the machine registry, checks the
 * download against it, then moves the file over the target and sets its permissions. A failure in
 * checking or moving deletes the download and returns 0, leaving the signature file where it is.
 */
#include "xfComponents.h"

#include "xfFileHelpers.h"
#include "xfRegistry.h"
#include "xfTrace.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <cstdio>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The ids have gaps (14, 16, 23), so an id is not an index into this table and has to be searched
// for.
constexpr std::array<xfComponentInfo, 16> kComponents{{
    {1, L"JXOBROKER", L"jxobroker.exe", L"JXOBROKER.EXE"},
    {2, L"ROVIRIVUZID", L"ROVIRIVUZID.EXE", L"ROVIRIVUZID.EXE"},
    {3, L"JXMAILAGNT", L"JxMailAgnt.exe", L"JXMAILAGNT.EXE"},
    {4, L"JXDSPLDR", L"JXDSPLDR.exe", L"JXDSPLDR.EXE"},
    {5, L"JX400HELP", L"Jx400Help.exe", L"JX400HELP.EXE"},
    {6, L"JXEOLEOB", L"jxeoleob.exe", L"JXEOLEOB.EXE"},
    {7, L"JXACTDC", L"jxactdc.exe", L"JXACTDC.EXE"},
    {8, L"JXOVIEW", L"jxoview.exe", L"JXOVIEW.EXE"},
    {9, L"PAGYN", L"PAGYN.EXE", L"PAGYN.EXE"},
    {10, L"MORQA", L"MORQA.EXE", L"MORQA.EXE"},
    {11, L"OBRAVIN5", L"OBRAVIN5.DLL", L"OBRAVIN5.DLL"},
    {12, L"QUORVEL", L"QUORVEL.OCX", L"QUORVEL.OCX"},
    {13, L"ZOLICONS", L"zolicons", L"ZOLICONS.DLL"},
    {14, L"BELDORA", L"BELDORA.OCX", L"BELDORA.OCX"},
    {16, L"ZXHTML", L"ZXHTML.OCX", L"ZXHTML.OCX"},
    {23, L"KVNOTIFYAGENT", L"KVNOTIFYAGENT.EXE", L"KVNOTIFYAGENT.EXE"},
}};

// No component comes near this; a larger file is refused before it is read.
constexpr std::uintmax_t kMaxComponentSize = 256u << 20;
// Signatures of the supported keys are far smaller.
constexpr std::uintmax_t kMaxSignatureSize = 16u << 10;

// Tests the size before reading, so an oversized file never reaches memory. An empty file succeeds
// with no bytes, which is why the caller tests the signature for emptiness itself.
bool readBounded(const fs::path& file, std::uintmax_t limit, std::vector<unsigned char>& bytes) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > limit || !fs::is_regular_file(file, ec)) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A stream that could not be opened has its fail bit set without end-of-file, so it gives
    // false here.
    return in.good() || in.eof();
}

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Compares the last extension without regard to case: "jxobroker.exe" is a program, "QUORVEL.OCX"
// is not, and a name without an extension counts as one.
bool isProgram(const fs::path& target) {
    std::wstring ext = xfFromPath(target.extension());
    for (auto& c : ext) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    return ext == L".EXE" || ext.empty();
}

} // namespace

const xfComponentInfo* xfFindComponent(int id) {
    for (const auto& c : kComponents) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

// A missing registry value becomes an empty path, which the verification turns into 0, so without
// a configured key nothing is installed.
fs::path xfGetComponentPublicKey() {
    const auto value =
        xfRegistryGetString(xfRegistryRoot::LocalMachine, kComponentKeyPath, kComponentKeyValue);
    return value ? xfToPath(*value) : fs::path();
}

int xfVerifyDetachedSignature(const fs::path& file, const fs::path& signature, const fs::path& publicKey) {
    if (publicKey.empty()) {
        return 0;
    }
    std::vector<unsigned char> data;
    std::vector<unsigned char> sig;
    std::vector<unsigned char> pem;
    if (!readBounded(file, kMaxComponentSize, data) || !readBounded(signature, kMaxSignatureSize, sig) ||
        sig.empty() || !readBounded(publicKey, kMaxSignatureSize, pem)) {
        return 0;
    }
    // The BIO reads straight from pem without copying it, so pem must outlive it; being declared
    // earlier, it is destroyed later. The size limit keeps the cast to int in range.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    if (!bio) {
        return 0;
    }
    std::unique_ptr<EVP_PKEY, PkeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!key || !ctx) {
        return 0;
    }
    // Ed25519 and Ed448 sign the message itself; the other keys sign its SHA-256 digest.
    const int type = EVP_PKEY_get_base_id(key.get());
    // OpenSSL requires a null digest for the Ed keys and offers them only the one-shot verify
    // call, so the whole file has to be in memory.
    const EVP_MD* md = (type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448) ? nullptr : EVP_sha256();
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1) {
        return 0;
    }
    // The call returns 0 for a mismatch and may return a negative value for other errors, so only
    // an exact 1 counts as verified.
    return EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), data.data(), data.size()) == 1 ? 1 : 0;
}

int xfInstallVerifiedFile(const fs::path& downloaded, const fs::path& signature, const fs::path& target) {
    std::error_code ec;
    if (!xfVerifyDetachedSignature(downloaded, signature, xfGetComponentPublicKey())) {
        xfTrace(L"Component not installed, its signature does not verify: " + xfFromPath(target.filename()));
        fs::remove(downloaded, ec);
        return 0;
    }
    // Replaces an existing target in one step. A rename cannot cross file systems, so the download
    // has to lie on the same one as the target.
    fs::rename(downloaded, target, ec);
    if (ec) {
        fs::remove(downloaded, ec);
        return 0;
    }
    // Programs get mode 0755, other files 0644, which lets everyone read them but only the owner
    // write.
    const auto perms =
        isProgram(target)
            ? fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec
            : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(target, perms, ec);
    return 1;
}
