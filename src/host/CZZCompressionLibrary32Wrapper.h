#pragma once
// Zip archives: unpacking zipped answers of the host and the packed
// display-file copies, packing files into password-protected archives.
// libzip is linked in, so "loading" always succeeds; the wrapper keeps the
// operations and results callers rely on.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class CZZCompressionLibrary32Wrapper {
public:
    CZZCompressionLibrary32Wrapper() = default;
    virtual ~CZZCompressionLibrary32Wrapper();
    CZZCompressionLibrary32Wrapper(const CZZCompressionLibrary32Wrapper&) = delete;
    CZZCompressionLibrary32Wrapper& operator=(const CZZCompressionLibrary32Wrapper&) = delete;

    // True when the zip operations are available.
    virtual bool LoadDll(std::wstring_view name = L"ZZCmpL32.dll");

    // The most one extraction writes, unless SetExpansionLimit says otherwise:
    // the application's setting "MaxUnzippedSizeMB" in megabytes.
    static constexpr const wchar_t* kMaxUnzippedSizeKey = L"MaxUnzippedSizeMB";
    static constexpr int kDefaultMaxUnzippedSizeMB = 512;

    // Writes the archive's first file to `destination` (a file path). The
    // number of bytes written, or 0 when nothing could be extracted.
    //
    // Every extraction is bounded: an archive that declares, or turns out while
    // unpacking, to expand beyond the expansion limit or the free space of the
    // receiving file system is refused. A file is written beside its final name
    // and renamed over it only when complete, so a failure leaves no partial
    // file and keeps a file that was already there.
    long ExtractZipContent(const std::filesystem::path& destination, const std::filesystem::path& archive);
    long ExtractZipContentWithPassword(const std::filesystem::path& destination,
                                       const std::filesystem::path& archive, std::wstring_view password);

    // Writes every file of the archive into `folder`. Entry names that are
    // absolute or climb out with ".." refuse the whole archive before
    // anything is written. The number of files written, or -1.
    long ExtractZipContentTo(const std::filesystem::path& folder, const std::filesystem::path& archive);
    long ExtractZipContentToWithPassword(const std::filesystem::path& folder,
                                         const std::filesystem::path& archive, std::wstring_view password);

    // Adds the file (under its bare name) to the archive, creating the
    // archive when missing and replacing an entry of the same name. With a
    // password the entry is encrypted. 1 on success, 0 on failure.
    int AddFileToZip(const std::filesystem::path& archive, const std::filesystem::path& file);
    int AddFileToZipWithPassword(const std::filesystem::path& archive, const std::filesystem::path& file,
                                 std::wstring_view password);

    // The expansion limit in bytes: the one set, else the setting.
    [[nodiscard]] std::uint64_t GetExpansionLimit() const;
    void SetExpansionLimit(std::uint64_t bytes) { m_expansionLimit = bytes; }
    // Why the last extraction failed; empty after one that succeeded.
    [[nodiscard]] const std::wstring& GetLastErrorText() const { return m_lastErrorText; }

    // The process-wide count of loaded wrappers.
    [[nodiscard]] static int LoadCount();

private:
    bool m_loaded = false;
    std::optional<std::uint64_t> m_expansionLimit;
    std::wstring m_lastErrorText;
};
