/*
 * Keeps the service account's password sealed in the profile and opens it on request. Setting one
 * gets the key from sealingKey, which may create it, then calls seal and writes the profile;
 * reading one uses an existing key only and calls open. The stored text is the prefix followed by
 * the Base64 form of nonce, ciphertext and tag, in that order, so seal and open must agree on the
 * layout and the sizes. A failed step gives an empty optional, which the public functions turn
 * into false or an empty string.
 */
#include "xfServiceCredentials.h"

#include "CBase64Coder.h"
#include "xfFolders.h"
#include "xfLockedFile.h"
#include "xfProfile.h"
#include "xfText.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr const wchar_t* kSection = kClientServerSection;
constexpr wchar_t kPasswordKey[] = L"ServicePassword";
constexpr std::string_view kSealPrefix = "v1:";
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

std::filesystem::path keyFile() {
    return xfUserConfigFolder() / "kestrav400" / "service.key";
}

// The user's sealing key; made (and kept, 0600) on first use when `create` is set.
std::optional<std::vector<unsigned char>> sealingKey(bool create) {
    const std::filesystem::path file = keyFile();
    // A file of any other length counts as no key. With `create` set a new key then replaces it,
    // and values sealed under an earlier key no longer open.
    if (std::optional<std::string> bytes = xfReadFileBytes(file); bytes && bytes->size() == kKeySize) {
        return std::vector<unsigned char>(bytes->begin(), bytes->end());
    }
    if (!create) {
        return std::nullopt;
    }
    std::vector<unsigned char> key(kKeySize);
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1 || !xfMakeFolders(file.parent_path())) {
        return std::nullopt;
    }
    const std::error_code written = xfReplaceFile(file, 0600, [&key](int fd) {
        // A short write is a failure too. EIO stands in when errno is 0, because an error code of
        // 0 would read as success.
        return ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size())
                   ? std::error_code()
                   : std::error_code(errno ? errno : EIO, std::generic_category());
    });
    // A key that was not saved is not handed out: a password sealed under it could not be opened
    // later.
    if (written) {
        return std::nullopt;
    }
    return key;
}

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Each call draws a new random nonce, since GCM loses its protection when a nonce repeats under
// the same key. GCM adds no padding, so a password of 10 bytes gives 12 + 10 + 16 = 38 bytes
// before the Base64 step.
std::optional<std::string> seal(const std::string& plain, const std::vector<unsigned char>& key) {
    unsigned char nonce[kNonceSize];
    if (RAND_bytes(nonce, sizeof nonce) != 1) {
        return std::nullopt;
    }
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    std::vector<unsigned char> out(kNonceSize + plain.size() + kTagSize);
    int n = 0;
    int tail = 0;
    // The chain stops at the first failure and keeps the order OpenSSL needs: key and nonce, data,
    // final step, and only then the tag, which does not exist earlier.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data() + kNonceSize, &n,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonceSize + n, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                            out.data() + kNonceSize + plain.size()) != 1) {
        return std::nullopt;
    }
    std::copy(nonce, nonce + kNonceSize, out.begin());
    CBase64Coder coder;
    coder.EncodeBytes(out.data(), out.size());
    return std::string(kSealPrefix) + std::string(coder.GetEncodedText(), coder.GetEncodedSize());
}

std::optional<std::string> open(const std::string& sealed, const std::vector<unsigned char>& key) {
    if (sealed.compare(0, kSealPrefix.size(), kSealPrefix) != 0) {
        return std::nullopt;
    }
    CBase64Coder coder;
    const std::string text = sealed.substr(kSealPrefix.size());
    // The minimum of 12 + 16 = 28 bytes keeps the unsigned subtraction below from wrapping;
    // exactly 28 bytes means an empty password text.
    if (!coder.DecodeBytes(text.data(), text.size()) || coder.GetDecodedSize() < kNonceSize + kTagSize) {
        return std::nullopt;
    }
    const unsigned char* bytes = coder.GetDecodedBytes();
    const std::size_t size = coder.GetDecodedSize() - kNonceSize - kTagSize;
    // A copy, because EVP_CIPHER_CTX_ctrl takes a pointer to non-const data.
    std::vector<unsigned char> tag(bytes + kNonceSize + size, bytes + kNonceSize + size + kTagSize);
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    std::string plain(size, '\0');
    int n = 0;
    int tail = 0;
    // The tag must be set before the final step, which checks it. A wrong key or a changed byte
    // makes that step fail, and the text already decrypted into `plain` is discarded.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &n, bytes + kNonceSize,
                          static_cast<int>(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + n, &tail) != 1) {
        return std::nullopt;
    }
    return plain;
}

} // namespace

std::wstring xfGetServiceUser() {
    return xfGetProfileString(kSection, L"ServiceUser", L"KVSYSUSR");
}

std::wstring xfGetServicePassword() {
    const std::wstring sealed = xfGetProfileString(kSection, kPasswordKey, L"");
    if (sealed.empty()) {
        return {};
    }
    // No key is created here, as a new one could not open a value sealed earlier.
    const std::optional<std::vector<unsigned char>> key = sealingKey(false);
    const std::optional<std::string> plain = key ? open(xfToUtf8(sealed), *key) : std::nullopt;
    return plain ? xfFromUtf8(*plain) : std::wstring();
}

bool xfSetServicePassword(std::wstring_view password) {
    // The empty value is what xfGetServicePassword reads as no password, so this path needs no
    // key.
    if (password.empty()) {
        return xfWriteProfileString(kSection, kPasswordKey, L"");
    }
    const std::optional<std::vector<unsigned char>> key = sealingKey(true);
    const std::optional<std::string> sealed = key ? seal(xfToUtf8(password), *key) : std::nullopt;
    return sealed && xfWriteProfileString(kSection, kPasswordKey, xfFromUtf8(*sealed));
}
