/*
 * Fills the version block and strings from build-time constants, but only for the program that is
 * running. Load compares the resolved path of the given file with the running executable and, on a
 * match, goes through LoadOwnVersion, which LoadModule calls directly. LoadOwnVersion resets
 * everything first, then sets the numbers, and sets the strings only if a translation entry is
 * chosen. That choice joins the locale lookup of xfUserDefaultLanguage with the table search of
 * xfFindVersionTranslation.
 */
#include "xfFileVersionInfo.h"

#include "kvVersion.h"
#include "xfLocaleProbe.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

void xfFileVersionInfo::Reset() {
    m_fixed = {};
    for (std::wstring* s : {&m_companyName, &m_fileDescription, &m_fileVersion, &m_internalName, &m_legalCopyright,
                            &m_originalFileName, &m_productName, &m_productVersion, &m_comments,
                            &m_legalTrademarks, &m_privateBuild, &m_specialBuild}) {
        s->clear();
    }
}

bool xfFileVersionInfo::LoadOwnVersion() {
    Reset();
    m_fixed.signature = 0xFEEF04BD;
    m_fixed.structVersion = 0x00010000;
    // Major goes to the high word and minor to the low one: 7 and 3 give 0x00070003. The cast
    // makes the shift unsigned.
    m_fixed.fileVersionMS = static_cast<uint32_t>(KV_VERSION_MAJOR) << 16 | KV_VERSION_MINOR;
    m_fixed.fileVersionLS = static_cast<uint32_t>(KV_VERSION_PATCH) << 16 | KV_VERSION_TWEAK;
    m_fixed.productVersionMS = m_fixed.fileVersionMS;
    m_fixed.productVersionLS = m_fixed.fileVersionLS;
    m_fixed.fileType = 1; // an application

    // The program has a single string table; the choice still runs so the
    // rule is the same one any table would get.
    const uint32_t table[] = {KV_VERSION_TRANSLATION};
    // The size is passed in bytes, not entries. Only the presence of an entry matters here, so an
    // entry with the value 0 would count too.
    if (!xfChooseVersionTranslation(table, sizeof table, xfUserDefaultLanguage())) {
        return true;
    }
    m_companyName = KV_COMPANY_NAME;
    m_fileDescription = KV_FILE_DESCRIPTION;
    m_fileVersion = KV_CURRENT_VERSION;
    m_internalName = KV_INTERNAL_NAME;
    m_legalCopyright = KV_LEGAL_COPYRIGHT;
    m_originalFileName = KV_ORIGINAL_FILE_NAME;
    m_productName = KV_PRODUCT_NAME;
    m_productVersion = KV_CURRENT_VERSION;
    return true;
}

int xfFileVersionInfo::Load(const fs::path& file) {
    Reset();
    std::error_code ec;
    const fs::path self = fs::canonical("/proc/self/exe", ec);
    if (ec) {
        return 0;
    }
    // Both paths are resolved, so a link or a relative spelling of the running program still
    // matches; a missing file sets ec and gives 0.
    const fs::path target = fs::canonical(file, ec);
    if (ec || target != self) {
        return 0;
    }
    return LoadOwnVersion() ? 1 : 0;
}

int xfFileVersionInfo::LoadModule() { return LoadOwnVersion() ? 1 : 0; }

uint16_t xfFileVersionInfo::GetVersionPart(unsigned index) const {
    switch (index) {
    case 3:
        return static_cast<uint16_t>(m_fixed.fileVersionMS >> 16);
    case 2:
        return static_cast<uint16_t>(m_fixed.fileVersionMS & 0xFFFF);
    case 1:
        return static_cast<uint16_t>(m_fixed.fileVersionLS >> 16);
    case 0:
        return static_cast<uint16_t>(m_fixed.fileVersionLS & 0xFFFF);
    default:
        return 0;
    }
}

int xfFindVersionTranslation(const uint32_t* table, size_t sizeInBytes, uint16_t language, uint32_t& out,
                             bool primary) {
    // A null table counts as empty, and a trailing piece shorter than one entry is ignored.
    const size_t n = table ? sizeInBytes / sizeof(uint32_t) : 0;
    for (size_t i = 0; i < n; ++i) {
        if ((table[i] & 0xFFFF) == language) {
            out = table[i];
            return 1;
        }
    }
    // Runs only after the exact search has covered the whole table, so a later exact entry beats
    // an earlier related one. For 0x0809, a table holding only 0x04B00409 matches here, as both
    // low bytes are 09.
    if (primary) {
        for (size_t i = 0; i < n; ++i) {
            if ((table[i] & 0xFF) == (language & 0xFFu)) {
                out = table[i];
                return 1;
            }
        }
    }
    return 0;
}

std::optional<uint32_t> xfChooseVersionTranslation(const uint32_t* table, size_t sizeInBytes, uint16_t userLanguage) {
    if (!table || sizeInBytes < sizeof(uint32_t)) {
        return std::nullopt;
    }
    uint32_t entry = 0;
    // The order is the preference. User language 0x0407 with only 0x04B00409 in the table fails
    // for 0x0407 and 0, then matches 9 by its low byte.
    for (uint16_t lang : {userLanguage, uint16_t{0}, uint16_t{9}}) {
        if (xfFindVersionTranslation(table, sizeInBytes, lang, entry, true)) {
            return entry;
        }
    }
    return table[0];
}

uint16_t xfUserDefaultLanguage() {
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // An empty variable counts as unset. The first one with text decides alone: if its
        // language is unknown, the later ones are not tried.
        if (const char* v = std::getenv(name); v && *v) {
            locale = v;
            break;
        }
    }
    if (!locale) {
        return 0x0409;
    }
    const uint16_t known = xfLanguageIdFromLocale(locale);
    if (known != 0) {
        return known;
    }
    return 0x0409;
}
