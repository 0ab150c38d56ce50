#pragma once
// Version information of a program file. Linux programs carry no version
// resource: the running program's own version block comes from constants
// generated at build time, and any other file has none.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The fixed version block: file and product version as two words each
// (high word of the first = first number, low word = second, and so on).
struct xfFixedFileInfo {
    uint32_t signature = 0;
    uint32_t structVersion = 0;
    uint32_t fileVersionMS = 0;
    uint32_t fileVersionLS = 0;
    uint32_t productVersionMS = 0;
    uint32_t productVersionLS = 0;
    uint32_t flagsMask = 0;
    uint32_t flags = 0;
    uint32_t os = 0;
    uint32_t fileType = 0;
    uint32_t fileSubtype = 0;
    uint32_t fileDateMS = 0;
    uint32_t fileDateLS = 0;
};

class xfFileVersionInfo {
public:
    xfFileVersionInfo() { Reset(); }
    virtual ~xfFileVersionInfo() = default;

    virtual void Reset();
    // 1 when the file's version information was read, else 0 (all members reset).
    int Load(const std::filesystem::path& file);
    // The running program's own version.
    int LoadModule();

    // One number of the file version: index 3 the major number down to 0 the fourth.
    [[nodiscard]] uint16_t GetVersionPart(unsigned index) const;
    [[nodiscard]] const xfFixedFileInfo& GetFixedInfo() const { return m_fixed; }

    [[nodiscard]] const std::wstring& GetCompanyName() const { return m_companyName; }
    [[nodiscard]] const std::wstring& GetFileDescription() const { return m_fileDescription; }
    [[nodiscard]] const std::wstring& GetFileVersion() const { return m_fileVersion; }
    [[nodiscard]] const std::wstring& GetInternalName() const { return m_internalName; }
    [[nodiscard]] const std::wstring& GetLegalCopyright() const { return m_legalCopyright; }
    [[nodiscard]] const std::wstring& GetOriginalFileName() const { return m_originalFileName; }
    [[nodiscard]] const std::wstring& GetProductName() const { return m_productName; }
    [[nodiscard]] const std::wstring& GetProductVersion() const { return m_productVersion; }
    [[nodiscard]] const std::wstring& GetComments() const { return m_comments; }
    [[nodiscard]] const std::wstring& GetLegalTrademarks() const { return m_legalTrademarks; }
    [[nodiscard]] const std::wstring& GetPrivateBuild() const { return m_privateBuild; }
    [[nodiscard]] const std::wstring& GetSpecialBuild() const { return m_specialBuild; }

private:
    bool LoadOwnVersion();

    xfFixedFileInfo m_fixed;
    std::wstring m_companyName, m_fileDescription, m_fileVersion, m_internalName, m_legalCopyright,
        m_originalFileName, m_productName, m_productVersion, m_comments, m_legalTrademarks, m_privateBuild,
        m_specialBuild;
};

// The twin used by the installation record.
class ZFileVersionInfo : public xfFileVersionInfo {
public:
    int Create(const std::filesystem::path& file) { return Load(file); }
};

// Finds the entry of a translation table (language in the low word, code
// page in the high word) for a language: exactly, or with `primary` set by
// its primary-language byte. 1 with the entry in `out`, else 0.
int xfFindVersionTranslation(const uint32_t* table, size_t sizeInBytes, uint16_t language, uint32_t& out,
                             bool primary);

// The entry whose strings are read: the user's language exactly or by its
// primary language, else the neutral language, else English, else the
// table's first entry; none for an empty table.
[[nodiscard]] std::optional<uint32_t> xfChooseVersionTranslation(const uint32_t* table, size_t sizeInBytes,
                                                                 uint16_t userLanguage);

// The user's language as a Windows language id, from the locale variables
// (LC_ALL, LC_MESSAGES, LANG); English (0x0409) when none names a known language.
[[nodiscard]] uint16_t xfUserDefaultLanguage();
