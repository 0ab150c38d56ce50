#pragma once
// The user's and the system's languages as Windows language ids, read from the locale settings: the
// variables LC_ALL, LC_MESSAGES, LANG (the user's) and the system locale file (the machine's). Tests
// install a probe of their own.
#include <cstdint>
#include <string>
#include <string_view>

class xfLocaleProbe {
public:
    virtual ~xfLocaleProbe() = default;
    // The value of an environment variable; empty when it is not set.
    [[nodiscard]] virtual std::string GetVariable(const char* name) const;
    // The value of a name in the system locale file ("/etc/default/locale", else "/etc/locale.conf");
    // empty when neither has it.
    [[nodiscard]] virtual std::string GetSystemSetting(const char* name) const;
};

// The probe in force (not owned); nullptr restores the one reading this machine.
void xfSetLocaleProbe(const xfLocaleProbe* probe);

// 0 when the setting names no language the program knows.
[[nodiscard]] uint16_t GetUserUILanguage();
[[nodiscard]] uint16_t GetSystemUILanguage();
[[nodiscard]] uint16_t xfGetUserDefaultLangID();
[[nodiscard]] uint16_t xfGetSystemDefaultLangID();

// The language id of a locale name ("it_IT.UTF-8", "en_GB"); 0 for one the program does not know.
[[nodiscard]] uint16_t xfLanguageIdFromLocale(std::string_view locale);
// The three-letter abbreviation a language's file is named with ("ENU", "ITA", ...); empty for a
// language without one (a primary language alone, an unknown id).
[[nodiscard]] std::wstring xfLanguageAbbreviation(uint16_t language);
// The locale name of a language ("en_US"); empty for an unknown id.
[[nodiscard]] std::string xfLanguageLocaleName(uint16_t language);
