#pragma once
// The packed container (".wdf") of a file the client caches from the host: display-file descriptions and
// the icons of the views. The file goes into a password-protected zip archive, the archive's bytes pass
// through a byte-substitution table, and the result follows a small fixed header with two blocks: the
// name block (the packed file's bare name and the substitution flag) and the key block (random bytes
// that hide the archive's password).
//
// The password lives in the same file as the archive it opens: this keeps the cached descriptions from
// being read or edited by chance, it does not protect them from anyone who knows the format.
//
// Layout (little-endian): "XFWF" at 0; u16 payload offset at 4 (796); u16 version at 6 (1); u16 second
// version at 8 (0); six reserved bytes; u32 name-block offset at 16 (28); u16 name-block size at 20 (512);
// u16 reserved; u32 key-block offset at 24 (540); the name block at 28; the key block (256 bytes) at 540;
// the payload from 796 to the end.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

class WDFHeader {
public:
    static constexpr std::size_t kHeaderSize = 28;
    static constexpr std::size_t kNameBlockSize = 512;
    static constexpr std::size_t kKeyBlockSize = 256;
    static constexpr std::size_t kPayloadOffset = kHeaderSize + kNameBlockSize + kKeyBlockSize; // 796
    // Where the name block holds the packed file's name, and the 32-bit substitution flag.
    static constexpr std::size_t kNameLength = 256;
    static constexpr std::size_t kFlagOffset = 260;
    static constexpr std::uint16_t kVersion = 1;
    static constexpr std::uint16_t kSecondVersion = 0;

    // The header as written: magic, versions, block sizes and offsets, both blocks zero, flag 1.
    WDFHeader();
    virtual ~WDFHeader();

    // Reads the header and both blocks from the open file; false for a wrong magic, a version above what
    // this reader knows, a name block too small for the flag, or a short read.
    bool Read(std::FILE* file);
    // Writes the header and both blocks from byte 0 and leaves the file at the payload offset.
    bool Write(std::FILE* file);

    [[nodiscard]] bool IsSubstituted() const;
    void SetSubstituted(bool substituted);
    // The packed file's name (CP1252, at most 255 bytes) into the name block.
    void SetFileName(const std::wstring& name);
    [[nodiscard]] std::wstring GetFileName() const;
    [[nodiscard]] std::vector<unsigned char>& GetNameBlock() { return m_nameBlock; }
    [[nodiscard]] std::vector<unsigned char>& GetKeyBlock() { return m_keyBlock; }
    [[nodiscard]] const std::array<unsigned char, kHeaderSize>& GetHeaderBytes() const { return m_header; }

private:
    std::array<unsigned char, kHeaderSize> m_header{};
    std::size_t m_keyBlockSize = kKeyBlockSize;
    std::size_t m_payloadOffset = kPayloadOffset;
    std::vector<unsigned char> m_nameBlock;
    std::vector<unsigned char> m_keyBlock;
};

class WDFFile {
public:
    // Open flags, as the callers spell them.
    static constexpr unsigned modeRead = 0x0000;
    static constexpr unsigned modeWrite = 0x0001;
    static constexpr unsigned shareDenyWrite = 0x0020;
    static constexpr unsigned modeCreate = 0x1000;

    WDFFile();
    virtual ~WDFFile();
    WDFFile(const WDFFile&) = delete;
    WDFFile& operator=(const WDFFile&) = delete;

    // With modeRead (0) the container is opened and its header read; a header that does not read leaves
    // it closed. With modeCreate | modeWrite a new container is begun beside the path: it replaces the
    // file at the path only when CreateFrom completed it, at Close, so a failed pack leaves an existing
    // container whole. The open flag.
    virtual bool Open(const std::filesystem::path& path, unsigned flags);
    // Closes the container; a new one replaces the file at the path only when it was completed. True when
    // it closed cleanly and, for a new container, took its place; false too when it was not open.
    virtual bool Close();
    [[nodiscard]] bool IsOpen() const { return m_open; }

    // Unpacks the payload into the destination file, which is replaced only by a whole file: the zip
    // library's result (the bytes written), 0 when nothing could be unpacked.
    long ExtractTo(const std::filesystem::path& destination);
    // Packs the source file into the container opened for writing: 1 when the whole container was
    // written, 0 otherwise (the new container is then dropped at Close).
    int CreateFrom(const std::filesystem::path& source);

    [[nodiscard]] WDFHeader& GetHeader() { return m_header; }

private:
    bool CopyPayload(std::FILE* from, std::FILE* to, const unsigned char* table);

    bool m_open = false;
    bool m_writing = false;
    bool m_complete = false;
    std::FILE* m_file = nullptr;
    std::filesystem::path m_path;
    std::filesystem::path m_writePath; // the new container beside m_path while it is written
    std::filesystem::path m_zipPath;
    WDFHeader m_header;
    std::array<unsigned char, 1024> m_buffer{};
};
