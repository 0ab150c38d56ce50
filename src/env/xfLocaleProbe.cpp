/*
 * Turns locale names into Windows language ids, and ids back into abbreviations and locale names,
 * through one fixed table. The user and system queries ask the probe in force for settings in
 * order of precedence and pass them to FirstKnown, which looks up the first that is set. The probe
 * is shared by the whole process through an atomic pointer.
 */
#include "xfLocaleProbe.h"

#include "xfTrace.h"

#include <atomic>
#include <cstdlib>
#include <fstream>

namespace {

struct KnownLanguage {
    const char* prefix; // locale names starting with it are this language
    uint16_t id;
    const wchar_t* abbreviation;
    const char* locale;
};
// Looked up in order: a country-specific prefix comes before its bare language.
constexpr KnownLanguage kKnown[] = {
    {"it_CH", 0x0810, L"ITS", "it_CH"}, {"it", 0x0410, L"ITA", "it_IT"},
    {"en_GB", 0x0809, L"ENG", "en_GB"}, {"en", 0x0409, L"ENU", "en_US"},
    {"de_CH", 0x0807, L"DES", "de_CH"}, {"de", 0x0407, L"DEU", "de_DE"},
    {"fr_CH", 0x100C, L"FRS", "fr_CH"}, {"fr", 0x040C, L"FRA", "fr_FR"},
    {"es", 0x0C0A, L"ESN", "es_ES"},    {"pt_BR", 0x0416, L"PTB", "pt_BR"},
    {"pt", 0x0816, L"PTG", "pt_PT"},    {"nl", 0x0413, L"NLD", "nl_NL"},
    {"pl", 0x0415, L"PLK", "pl_PL"},    {"ro", 0x0418, L"ROM", "ro_RO"},
};

const xfLocaleProbe g_machineProbe;
std::atomic<const xfLocaleProbe*> g_probe{nullptr};

const xfLocaleProbe& Probe() {
    // Loaded once, so that the test and the dereference use the same pointer even if another
    // thread swaps the probe in between.
    const xfLocaleProbe* p = g_probe.load();
    return p ? *p : g_machineProbe;
}

const KnownLanguage* FindById(uint16_t id) {
    for (const auto& k : kKnown) {
        if (k.id == id) {
            return &k;
        }
    }
    return nullptr;
}

// The first non-empty value decides alone: with LC_ALL "C" and LANG "it_IT" the result is 0,
// because the unknown "C" ends the search.
uint16_t FirstKnown(std::initializer_list<std::string> values) {
    for (const auto& v : values) {
        if (!v.empty()) {
            return xfLanguageIdFromLocale(v);
        }
    }
    return 0;
}

} // namespace

std::string xfLocaleProbe::GetVariable(const char* name) const {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string xfLocaleProbe::GetSystemSetting(const char* name) const {
    // The "=" is part of the prefix, so a search for "LANG" does not stop at a "LANGUAGE=" line.
    const std::string wanted = std::string(name) + "=";
    for (const char* file : {"/etc/default/locale", "/etc/locale.conf"}) {
        std::ifstream in(file);
        std::string line;
        // A locale file is a few short lines: anything past that is not one.
        for (int count = 0; count < 256 && std::getline(in, line); ++count) {
            if (line.size() > 256 || !line.starts_with(wanted)) {
                continue;
            }
            std::string value = line.substr(wanted.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            // The first match ends the search even when its value is empty; the second file is
            // read only if the first yields no match.
            return value;
        }
    }
    return {};
}

void xfSetLocaleProbe(const xfLocaleProbe* probe) {
    // Only the pointer is kept, so a probe must be replaced here before it is destroyed.
    g_probe.store(probe);
}

uint16_t GetUserUILanguage() {
    xfTrace(L"GetUserUILanguage()");
    const auto& p = Probe();
    return FirstKnown({p.GetVariable("LC_ALL"), p.GetVariable("LC_MESSAGES"), p.GetVariable("LANG")});
}

uint16_t GetSystemUILanguage() {
    xfTrace(L"GetSystemUILanguage()");
    const auto& p = Probe();
    return FirstKnown({p.GetSystemSetting("LC_MESSAGES"), p.GetSystemSetting("LANG")});
}

uint16_t xfGetUserDefaultLangID() {
    const auto& p = Probe();
    return FirstKnown({p.GetVariable("LC_ALL"), p.GetVariable("LC_CTYPE"), p.GetVariable("LANG")});
}

uint16_t xfGetSystemDefaultLangID() {
    return FirstKnown({Probe().GetSystemSetting("LANG")});
}

uint16_t xfLanguageIdFromLocale(std::string_view locale) {
    // Table order matters: "it_CH.UTF-8" meets "it_CH" first and gives 0x0810, while "it_IT" falls
    // through to "it" and gives 0x0410. The comparison is case-sensitive.
    for (const auto& k : kKnown) {
        if (locale.starts_with(k.prefix)) {
            return k.id;
        }
    }
    return 0;
}

std::wstring xfLanguageAbbreviation(uint16_t language) {
    const KnownLanguage* k = FindById(language);
    return k ? std::wstring(k->abbreviation) : std::wstring();
}

std::string xfLanguageLocaleName(uint16_t language) {
    const KnownLanguage* k = FindById(language);
    return k ? std::string(k->locale) : std::string();
}
