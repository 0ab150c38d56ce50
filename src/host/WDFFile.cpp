/*
 * Reads and writes a container file: a header, a name block, a key block and then a zip archive
 * whose bytes pass through a substitution table. CreateFrom packs a source under a fresh random
 * password, hides that password in the key block and copies the archive behind it; ExtractTo
 * undoes these steps through a temporary archive. WDFHeader keeps the blocks in memory, while
 * WDFFile owns the stream. To write, call Open, CreateFrom and Close in that order: the data
 * collects in a temporary file, which Close moves to the target path only after CreateFrom
 * succeeded.
 */
#include "WDFFile.h"

#include "CZZCompressionLibrary32Wrapper.h"
#include "xfFileHelpers.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"

#include <openssl/rand.h>
#include <zip.h>

#include <cstring>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr unsigned char kMagic[4] = {'X', 'F', 'W', 'F'};
constexpr std::size_t kPasswordLength = 10;

// The byte substitution of the payload: an affine map of the bytes (odd factor, so every byte has one
// image) and its inverse for the reader.
constexpr unsigned kFactor = 167;
// Containers already written can be read only with the same factor and offset. For example, 0x50
// is 80, and 80 * 167 + 91 is 13451, whose low byte is 0x8B; the reader's table maps 0x8B back to
// 0x50.
constexpr unsigned kOffset = 91;

constexpr std::array<unsigned char, 256> makeWriterTable() {
    std::array<unsigned char, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        table[b] = static_cast<unsigned char>((b * kFactor + kOffset) & 0xFF);
    }
    return table;
}

constexpr std::array<unsigned char, 256> makeReaderTable() {
    const std::array<unsigned char, 256> writer = makeWriterTable();
    std::array<unsigned char, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        // Swapping index and value fills all 256 places only because no two bytes share an image.
        table[writer[b]] = static_cast<unsigned char>(b);
    }
    return table;
}

constexpr std::array<unsigned char, 256> kWriterTable = makeWriterTable();
constexpr std::array<unsigned char, 256> kReaderTable = makeReaderTable();
static_assert(kReaderTable[kWriterTable[0x50]] == 0x50 && kReaderTable[kWriterTable[0xFF]] == 0xFF);

// Where the password's digits sit in the key block: its first byte picks the start, and the digits follow
// at a stride that never meets the same byte twice in 255. Each digit is the low half of its byte, masked.
constexpr std::size_t kKeyStride = 23;
constexpr unsigned char kDigitMask[kPasswordLength] = {0x7, 0xC, 0x3, 0xA, 0x5, 0xE, 0x1, 0x9, 0x6, 0xB};
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The result is never 0, so storing digits cannot change key[0], on which all positions depend.
// With a block of 256 bytes and key[0] at 200, digit 0 sits at 201, digit 2 at 247, and digit 3
// wraps: 269 % 255 is 14, giving 15.
std::size_t digitPosition(const std::vector<unsigned char>& key, std::size_t i) {
    return 1 + (key[0] + i * kKeyStride) % (WDFHeader::kKeyBlockSize - 1);
}

bool randomBytes(unsigned char* data, std::size_t size) {
    return RAND_bytes(data, static_cast<int>(size)) == 1;
}

// A new ten-digit password hidden in a new random key block; empty when no random bytes were to be had.
std::wstring hidePassword(std::vector<unsigned char>& key) {
    key.assign(WDFHeader::kKeyBlockSize, 0);
    unsigned char digits[kPasswordLength];
    if (!randomBytes(key.data(), key.size()) || !randomBytes(digits, sizeof digits)) {
        return {};
    }
    std::wstring password;
    for (std::size_t i = 0; i < kPasswordLength; ++i) {
        const unsigned char digit = digits[i] & 0x0F;
        password.push_back(static_cast<wchar_t>(kHexDigits[digit]));
        unsigned char& byte = key[digitPosition(key, i)];
        // Only the low half changes; the high half stays random. Digit A at i = 0 meets the mask
        // 7, so A ^ 7 = D and a random byte 0x3C becomes 0x3D. revealPassword computes 0x3D ^ 7 =
        // 0x3A and keeps the A.
        byte = static_cast<unsigned char>((byte & 0xF0) | (digit ^ kDigitMask[i]));
    }
    return password;
}

// Walks the same positions as hidePassword with the same masks, as XOR undoes itself. A block that
// is too short gives an empty password.
std::wstring revealPassword(const std::vector<unsigned char>& key) {
    std::wstring password;
    if (key.size() < WDFHeader::kKeyBlockSize) {
        return password;
    }
    for (std::size_t i = 0; i < kPasswordLength; ++i) {
        const unsigned digit = (key[digitPosition(key, i)] ^ kDigitMask[i]) & 0x0F;
        password.push_back(static_cast<wchar_t>(kHexDigits[digit]));
    }
    return password;
}

// True when the archive opens and none of its entries claims an encryption other than AES: containers are
// written with AES, and the zip library leaks what it built for an entry under the old PKWARE scheme whose
// password check fails, so a container whose payload claims that scheme is refused before extraction.
bool isAesOrPlainArchive(const fs::path& archive) {
    int err = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    if (z == nullptr) {
        return false;
    }
    // One entry that cannot be examined or uses another method settles the answer and ends the
    // loop.
    bool usable = true;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; usable && i < count; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &info) != 0) {
            usable = false;
        } else if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0) {
            const zip_uint16_t method = info.encryption_method;
            usable = method == ZIP_EM_NONE || method == ZIP_EM_AES_128 || method == ZIP_EM_AES_192 ||
                     method == ZIP_EM_AES_256;
        }
    }
    zip_discard(z);
    return usable;
}

// Numbers are stored low byte first and assembled byte by byte, so neither the machine's byte
// order nor alignment matters: 0x34 0x12 reads as 0x1234.
std::uint16_t getU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t getU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Keeps only the low 16 bits, which putU32 relies on when it passes the whole value for the lower
// half.
void putU16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void putU32(unsigned char* p, std::uint32_t v) {
    putU16(p, v);
    putU16(p + 2, v >> 16);
}

bool readAt(std::FILE* file, std::uint64_t offset, unsigned char* data, std::size_t size) {
    return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           std::fread(data, 1, size, file) == size;
}

bool writeAll(std::FILE* file, const unsigned char* data, std::size_t size) {
    return std::fwrite(data, 1, size, file) == size;
}

// The text after the last backslash, else after the last '/', else the whole path.
std::wstring bareFileName(const std::wstring& path) {
    std::size_t cut = path.rfind(L'\\');
    if (cut == std::wstring::npos) {
        cut = path.rfind(L'/');
    }
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

} // namespace

// ---------------------------------------------------------------------------
// WDFHeader

WDFHeader::WDFHeader() : m_nameBlock(kNameBlockSize, 0), m_keyBlock(kKeyBlockSize, 0) {
    std::memcpy(m_header.data(), kMagic, sizeof kMagic);
    // The payload offset is at 4, the versions at 6 and 8, the place and size of the name block at
    // 16 and 20, and the place of the key block at 24. Write sets the offsets and the size again
    // from what it wrote.
    putU16(&m_header[4], kPayloadOffset);
    putU16(&m_header[6], kVersion);
    putU16(&m_header[8], kSecondVersion);
    putU32(&m_header[16], kHeaderSize);
    putU16(&m_header[20], kNameBlockSize);
    putU32(&m_header[24], kHeaderSize + kNameBlockSize);
    SetSubstituted(true);
}

WDFHeader::~WDFHeader() = default;

// Everything is read into locals and taken over only at the end, so a failed read leaves the
// object as it was. Equal or lower version numbers are accepted, higher ones refused.
bool WDFHeader::Read(std::FILE* file) {
    std::array<unsigned char, kHeaderSize> header{};
    if (file == nullptr || !readAt(file, 0, header.data(), header.size())) {
        return false;
    }
    if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0 || getU16(&header[6]) > kVersion ||
        getU16(&header[8]) > kSecondVersion) {
        return false;
    }
    // The payload is always taken from its fixed place, so a file that ends before it holds none.
    if (::fseeko(file, 0, SEEK_END) != 0 || ::ftello(file) < static_cast<off_t>(kPayloadOffset)) {
        return false;
    }
    // The flag lies inside the name block: a block too small to hold it is not one this reader wrote.
    const std::size_t nameSize = getU16(&header[20]);
    if (nameSize < kFlagOffset + 4) {
        return false;
    }
    std::vector<unsigned char> name(nameSize);
    std::vector<unsigned char> key(kKeyBlockSize);
    // Both places come from the header, but the key block's size is fixed. An offset past the end
    // of the file fails as a short read.
    if (!readAt(file, getU32(&header[16]), name.data(), name.size()) ||
        !readAt(file, getU32(&header[24]), key.data(), key.size())) {
        return false;
    }
    m_header = header;
    m_nameBlock = std::move(name);
    m_keyBlock = std::move(key);
    m_keyBlockSize = kKeyBlockSize;
    m_payloadOffset = kPayloadOffset;
    return true;
}

// Writes the header twice: first to hold its place, then again once the blocks are out and their
// offsets known. The stream is left at the payload offset, where CreateFrom goes on with
// CopyPayload.
bool WDFHeader::Write(std::FILE* file) {
    if (file == nullptr || ::fseeko(file, 0, SEEK_SET) != 0 ||
        !writeAll(file, m_header.data(), kHeaderSize)) {
        return false;
    }
    putU32(&m_header[16], static_cast<std::uint32_t>(::ftello(file)));
    putU16(&m_header[20], static_cast<std::uint32_t>(m_nameBlock.size()));
    if (!writeAll(file, m_nameBlock.data(), m_nameBlock.size())) {
        return false;
    }
    putU32(&m_header[24], static_cast<std::uint32_t>(::ftello(file)));
    if (!writeAll(file, m_keyBlock.data(), m_keyBlock.size())) {
        return false;
    }
    // Read and ExtractTo take the payload from kPayloadOffset whatever the header says, so this
    // sum has to equal that constant for the container to be read back.
    m_payloadOffset = kHeaderSize + m_nameBlock.size() + m_keyBlock.size();
    putU16(&m_header[4], static_cast<std::uint32_t>(m_payloadOffset));
    return ::fseeko(file, 0, SEEK_SET) == 0 && writeAll(file, m_header.data(), kHeaderSize) &&
           ::fseeko(file, static_cast<off_t>(m_payloadOffset), SEEK_SET) == 0;
}

bool WDFHeader::IsSubstituted() const {
    return m_nameBlock.size() >= kFlagOffset + 4 && getU32(&m_nameBlock[kFlagOffset]) != 0;
}

void WDFHeader::SetSubstituted(bool substituted) {
    if (m_nameBlock.size() >= kFlagOffset + 4) {
        putU32(&m_nameBlock[kFlagOffset], substituted ? 1 : 0);
    }
}

void WDFHeader::SetFileName(const std::wstring& name) {
    std::string bytes = xfEncode(name, xfCodePage::Cp1252);
    // Leaves room for a closing zero. Cp1252 has one byte per character, so the cut splits none.
    bytes.resize(std::min(bytes.size(), kNameLength - 1));
    // Clears the whole field so that a shorter name leaves no tail of a longer one.
    std::fill_n(m_nameBlock.begin(), kNameLength, 0);
    std::memcpy(m_nameBlock.data(), bytes.data(), bytes.size());
}

std::wstring WDFHeader::GetFileName() const {
    // A block read from a file may be shorter than the name field or lack the closing zero, so
    // both sizes bound the scan.
    const std::size_t limit = std::min(m_nameBlock.size(), kNameLength);
    std::size_t n = 0;
    while (n < limit && m_nameBlock[n] != 0) {
        ++n;
    }
    return xfDecode(std::string_view(reinterpret_cast<const char*>(m_nameBlock.data()), n),
                    xfCodePage::Cp1252);
}

// ---------------------------------------------------------------------------
// WDFFile

WDFFile::WDFFile() = default;

WDFFile::~WDFFile() {
    Close();
}

bool WDFFile::Open(const fs::path& path, unsigned flags) {
    Close();
    m_header = WDFHeader();
    m_complete = false;
    m_writing = (flags & (modeWrite | modeCreate)) != 0;
    if (!m_writing) {
        m_file = std::fopen(path.c_str(), "rb");
        if (m_file != nullptr && !m_header.Read(m_file)) {
            xfTraceFormat(L"WDFFile::Open: %s is no container", xfFromPath(path));
            std::fclose(m_file);
            m_file = nullptr;
        }
    } else {
        // The temporary file lies in the target's own folder because a rename cannot cross file
        // systems. mkstemp replaces the X's inside templ, which then holds the real name.
        std::string templ = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
        const int fd = ::mkstemp(templ.data());
        if (fd >= 0) {
            m_writePath = templ;
            // On success the stream owns the descriptor and fclose ends both; on failure the
            // descriptor has to be closed separately.
            m_file = ::fdopen(fd, "w+b");
            if (m_file == nullptr) {
                ::close(fd);
                xfDeleteFile(m_writePath);
                m_writePath.clear();
            }
        }
    }
    m_open = m_file != nullptr;
    if (m_open) {
        m_path = path;
    }
    return m_open;
}

// Commits or drops a write. Without m_complete the temporary file is deleted and a file already at
// the path stays. False means that nothing was open or the write was not committed; closing a file
// opened for reading gives true.
bool WDFFile::Close() {
    if (!m_open) {
        return false;
    }
    m_open = false;
    // Flushing and syncing come before the rename, so the target's name is switched only after the
    // content was handed to the disk.
    bool written = m_complete && std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
    // fclose stands first in the expression so that the stream is closed even when an earlier step
    // failed.
    written = std::fclose(m_file) == 0 && written;
    m_file = nullptr;
    if (m_writing) {
        std::error_code ec;
        if (written) {
            fs::rename(m_writePath, m_path, ec);
        }
        if (!written || ec) {
            xfDeleteFile(m_writePath);
            written = false;
        }
        m_writePath.clear();
    }
    const bool committed = !m_writing || written;
    m_writing = false;
    m_complete = false;
    return committed;
}

// Copies from the current position to the end, so the stream must be positioned beforehand. A null
// table passes the bytes unchanged. fread also returns 0 on an error, which ferror tells apart
// from the end.
bool WDFFile::CopyPayload(std::FILE* from, std::FILE* to, const unsigned char* table) {
    std::size_t n;
    while ((n = std::fread(m_buffer.data(), 1, m_buffer.size(), from)) > 0) {
        if (table != nullptr) {
            for (std::size_t i = 0; i < n; ++i) {
                m_buffer[i] = table[m_buffer[i]];
            }
        }
        if (!writeAll(to, m_buffer.data(), n)) {
            return false;
        }
    }
    return std::ferror(from) == 0;
}

// Turns the payload back into a plain zip in a temporary file, checks its encryption methods and
// unpacks its first file with the password from the key block. Failures give 0, and the temporary
// archive is deleted either way.
long WDFFile::ExtractTo(const fs::path& destination) {
    if (!m_open || m_writing) {
        return 0;
    }
    m_zipPath = xfGetTempFileName(L"@XF");
    if (m_zipPath.empty()) {
        return 0;
    }
    bool copied = false;
    if (std::FILE* zipFile = std::fopen(m_zipPath.c_str(), "wb")) {
        copied = ::fseeko(m_file, static_cast<off_t>(WDFHeader::kPayloadOffset), SEEK_SET) == 0 &&
                 CopyPayload(m_file, zipFile, m_header.IsSubstituted() ? kReaderTable.data() : nullptr);
        copied = std::fclose(zipFile) == 0 && copied;
    }
    ::fseeko(m_file, 0, SEEK_SET);
    long result = 0;
    if (copied && isAesOrPlainArchive(m_zipPath)) {
        CZZCompressionLibrary32Wrapper zip;
        if (zip.LoadDll()) {
            result = zip.ExtractZipContentWithPassword(destination, m_zipPath,
                                                       revealPassword(m_header.GetKeyBlock()));
        }
    }
    xfDeleteFile(m_zipPath);
    m_zipPath.clear();
    return result;
}

int WDFFile::CreateFrom(const fs::path& source) {
    if (!m_open || !m_writing) {
        return 0;
    }
    // Keeps a failed second attempt from being committed by Close on the strength of an earlier
    // success.
    m_complete = false;
    m_zipPath = xfGetTempFileName(L"@XF");
    if (m_zipPath.empty()) {
        return 0;
    }
    // The name is ours alone inside the private temporary folder; the archive is made there afresh.
    xfDeleteFile(m_zipPath);
    // Changes the header's key block in place, so it has to run before m_header.Write stores that
    // block.
    const std::wstring password = hidePassword(m_header.GetKeyBlock());
    bool packed = false;
    if (!password.empty()) {
        CZZCompressionLibrary32Wrapper zip;
        packed = zip.LoadDll() && zip.AddFileToZipWithPassword(m_zipPath, source, password) > 0;
    }
    if (packed) {
        m_header.SetFileName(bareFileName(xfFromPath(source)));
        m_header.SetSubstituted(true);
        // From here on packed stands for the container, not the archive, so a zip that cannot be
        // reopened counts as a failure.
        packed = false;
        if (std::FILE* zipFile = std::fopen(m_zipPath.c_str(), "rb")) {
            packed = m_header.Write(m_file) && CopyPayload(zipFile, m_file, kWriterTable.data());
            std::fclose(zipFile);
        }
    }
    xfDeleteFile(m_zipPath);
    m_zipPath.clear();
    // Allows Close to rename the temporary file over the target, which is untouched until then.
    m_complete = packed;
    return packed ? 1 : 0;
}
