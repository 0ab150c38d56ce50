/*
 * Picks the language of the texts and swaps them in the shared xfStringTable. LoadBestLanguage
 * tries language ids in turn through LoadLanguage, which widens each id step by step and has
 * LoadLanguageDll read the file; m_currentLanguage carries the id between them and ends as the one
 * that worked. The toolkit's translator is loaded afterwards because it depends on that result.
 * The menu side lists the language files, maps command ids to positions in m_languages and stores
 * the user's choice.
 */
#include "xfLanguageSupport.h"

#include "xfFileHelpers.h"
#include "xfFolders.h"
#include "xfLocaleProbe.h"
#include "xfMessageBox.h"
#include "xfProfile.h"
#include "xfResourceString.h"
#include "xfStringTable.h"
#include "xfText.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QTranslator>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kLanguageSetting[] = L"LanguageId";
// A language id holds the primary language in its low ten bits and the sublanguage above them:
// 1040 is primary 16 with sublanguage 1.
constexpr uint16_t kPrimaryMask = 1023;
constexpr uint16_t kDefaultSublanguage = 1024;

bool IsLanguageFileName(const std::string& name) {
    // "kv400???.lang"
    return name.size() == 13 && name.compare(0, 5, "kv400") == 0 && name.compare(8, 5, ".lang") == 0;
}

} // namespace

xfLanguageSupport::xfLanguageSupport() : m_programLanguage(xfStringTable::Current().GetProgramLanguage()) {}

xfLanguageSupport::~xfLanguageSupport() {
    // The menu has no parent, so it is deleted here, and its actions call back into this object.
    // The QPointer is null if the menu has already gone, which makes the delete harmless.
    delete m_menu.data();
    if (m_toolkitTexts != nullptr && QCoreApplication::instance() != nullptr) {
        QCoreApplication::removeTranslator(m_toolkitTexts.get());
    }
}

void xfLanguageSupport::SetSearchFolders(std::vector<fs::path> folders) {
    m_folders = std::move(folders);
    m_foldersSet = true;
}

std::vector<fs::path> xfLanguageSupport::GetSearchFolders() const {
    // The flag, not the list's content, decides: an empty list that was set means no folders, not
    // the default ones.
    if (m_foldersSet) {
        return m_folders;
    }
    std::vector<fs::path> folders;
    // The component folder already holds the host's release name only when it is one plain folder name.
    if (za400EnvironmentControl* env = xfGetEnvironment()) {
        const std::wstring component = env->GetComponentDirectory();
        if (!component.empty()) {
            folders.push_back(xfToPath(component));
        }
    }
    folders.push_back(xfMachineDataFolder());
    return folders;
}

void xfLanguageSupport::LoadBestLanguage() {
    xfTrace(L"LoadBestLanguage()");
    const std::initializer_list<uint16_t (*)()> sources = {
        [] {
            // A setting anyone can edit: what is no language id counts as none.
            const int stored = xfGetProfileInt(L"", kLanguageSetting, 0);
            return stored > 0 && stored <= 0xFFFF ? static_cast<uint16_t>(stored) : uint16_t{0};
        },
        &GetUserUILanguage,
        &GetSystemUILanguage,
        &xfGetUserDefaultLangID,
        &xfGetSystemDefaultLangID,
    };
    for (auto source : sources) {
        // LoadLanguage works on the member and may change it, so every source starts by
        // overwriting what the last attempt left.
        m_currentLanguage = source();
        if (LoadLanguage()) {
            (void)LoadToolkitTranslations();
            return;
        }
    }
    m_currentLanguage = m_programLanguage;
    FreeLanguageDll();
    (void)LoadToolkitTranslations();
}

bool xfLanguageSupport::LoadToolkitTranslations() {
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    // The old translator goes before the new one is looked for, so a failed load leaves the
    // toolkit's English and not the previous language.
    if (m_toolkitTexts != nullptr) {
        QCoreApplication::removeTranslator(m_toolkitTexts.get());
        m_toolkitTexts.reset();
    }
    const std::string localeName = xfLanguageLocaleName(m_currentLanguage);
    if (localeName.empty()) {
        return false;
    }
    const QString folder =
        m_toolkitFolder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : m_toolkitFolder;
    auto texts = std::make_unique<QTranslator>();
    // "qt_it" gathers the toolkit's modules for the language; the country's own file comes first.
    if (!texts->load(QLocale(QString::fromStdString(localeName)), QStringLiteral("qt"), QStringLiteral("_"),
                     folder)) {
        xfTraceFormat(L"LoadToolkitTranslations: none for %s in %s", xfFromUtf8(localeName),
                      folder.toStdWString());
        return false;
    }
    QCoreApplication::installTranslator(texts.get());
    // Installing does not pass ownership; the member keeps the translator alive while the
    // application uses it.
    m_toolkitTexts = std::move(texts);
    return true;
}

bool xfLanguageSupport::LoadLanguage() {
    xfTraceFormat(L"LoadLanguage(%d)", static_cast<long>(m_currentLanguage));
    if (m_currentLanguage == 0) {
        return false;
    }
    if (LoadLanguageDll()) {
        return true;
    }
    // The fallbacks start from the id as it came in, since the member changes on the way. 2064 is
    // tried as 2064, then 16, then 1040; 16 is tried as 16, then 1040. On failure the member keeps
    // the last id tried.
    const uint16_t first = m_currentLanguage;
    if (first >= 1024) {
        m_currentLanguage = first & kPrimaryMask;
        if (LoadLanguageDll()) {
            return true;
        }
    }
    // An id that already has sublanguage 1, such as 1040, would only repeat the first attempt.
    if ((first >> 10) != 1) {
        m_currentLanguage = (first & kPrimaryMask) | kDefaultSublanguage;
        return LoadLanguageDll();
    }
    return false;
}

bool xfLanguageSupport::LoadLanguageDll() {
    xfTrace(L"LoadLanguageDll()");
    if (m_currentLanguage == m_programLanguage) {
        xfTrace(L"Resource DLL is... the EXE.");
        FreeLanguageDll();
        return true;
    }
    const std::wstring abbreviation = xfLanguageAbbreviation(m_currentLanguage);
    if (abbreviation.empty()) {
        xfTraceFormat(L"Attempt to load DLL for unsupported language. Language = %u\n",
                      static_cast<unsigned long>(m_currentLanguage));
        return false;
    }
    const fs::path name = xfToPath(L"kv400" + abbreviation + L".lang");
    // Only the program's own folders: a language is never looked for wherever the system would search.
    for (const fs::path& folder : GetSearchFolders()) {
        const fs::path file = folder / name;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            continue;
        }
        xfTraceFormat(L"LoadLanguageFile(%s)", file);
        const xfLanguageFile texts = xfReadLanguageFile(file);
        if (texts.language == 0) {
            xfTraceFormat(L"LoadLanguageFile failed: %s has no language", file);
            // A file found but without a language ends the search; the later folders are not
            // tried.
            return false;
        }
        xfStringTable::Current().SetLanguage(texts);
        m_loaded = true;
        return true;
    }
    xfTraceFormat(L"LoadLanguageFile failed: %s not found", name);
    return false;
}

void xfLanguageSupport::FreeLanguageDll() {
    xfStringTable::Current().ResetLanguage();
    m_loaded = false;
}

void xfLanguageSupport::FindInstalledLanguages() {
    m_languages.clear();
    if (m_programLanguage != 0) {
        m_languages.push_back(m_programLanguage);
    }
    const auto folders = GetSearchFolders();
    if (folders.empty()) {
        return;
    }
    std::error_code ec;
    // A folder that can't be read sets the error code and ends the loop instead of throwing,
    // leaving what was found so far.
    for (fs::directory_iterator it(folders.front(), ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsLanguageFileName(it->path().filename().string())) {
            continue;
        }
        const uint16_t language = GetLangIdFromFile(it->path());
        // The command range has 256 ids, 28416 to 28671. The test lets an entry in while the list
        // holds at most 255, so the last one gets 28671.
        if (language != 0 && m_languages.size() <= kLastLanguageCommand - kFirstLanguageCommand) {
            xfTraceFormat(L"xfLanguageSupport : %d", static_cast<long>(language));
            m_languages.push_back(language);
        }
    }
}

void xfLanguageSupport::BuildLanguageMenu(QAction* item) {
    FindInstalledLanguages();
    auto* menu = new QMenu();
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    QAction* current = nullptr;
    for (std::size_t i = 0; i < m_languages.size(); ++i) {
        const QString name = GetLanguageName(m_languages[i]);
        xfTraceFormat(L"%s", name.toStdWString());
        QAction* action = menu->addAction(name);
        const unsigned id = kFirstLanguageCommand + static_cast<unsigned>(i);
        action->setData(id);
        // The menu is the connection's context, so the callback ends with it. The id stands for a
        // position in m_languages and is valid until that list is filled again.
        QObject::connect(action, &QAction::triggered, menu, [this, id] { SelectLanguage(id, false); });
        if (m_languages[i] == m_currentLanguage && current == nullptr) {
            current = action;
        }
    }
    // When the current language is not in the list, the actions stay plain, without check marks.
    if (current != nullptr) {
        for (QAction* action : menu->actions()) {
            action->setCheckable(true);
            group->addAction(action);
        }
        current->setChecked(true);
    }
    if (item != nullptr) {
        item->setMenu(menu);
        item->setEnabled(true);
    }
    // The previous menu is deleted only after the item has been given the new one.
    delete m_menu.data();
    m_menu = menu;
}

void xfLanguageSupport::SelectLanguage(unsigned commandId, bool reloadNow) {
    // The lower bound is tested first because the subtraction is unsigned and would wrap for a
    // smaller id.
    if (commandId < kFirstLanguageCommand || commandId - kFirstLanguageCommand >= m_languages.size()) {
        return;
    }
    const uint16_t chosen = m_languages[commandId - kFirstLanguageCommand];
    // Stored before any loading, because LoadBestLanguage reads this setting as its first source.
    xfWriteProfileInt(L"", kLanguageSetting, chosen);
    if (reloadNow) {
        LoadBestLanguage();
        return;
    }
    // The message is read in the chosen language; the language in use stays until the next start.
    const uint16_t previous = m_currentLanguage;
    m_currentLanguage = chosen;
    // The result may be ignored: a failed load leaves the string table as it was, so the message
    // is then read from the texts in use.
    LoadLanguage();
    xfResourceString text;
    text.Load(2238, L"Riavviare Applicazione");
    m_currentLanguage = previous;
    // Loading the chosen language replaced the shared texts, so the previous ones are read again
    // before the box opens. If their file no longer loads, the built-in texts take over.
    if (!LoadLanguage()) {
        m_currentLanguage = m_programLanguage;
        FreeLanguageDll();
    }
    xfMessageBox(text, L"", xfMsgButtons::Ok, xfMsgIcon::Information);
}

QString xfLanguageSupport::GetLanguageName(uint16_t language) {
    const std::string localeName = xfLanguageLocaleName(language);
    if (!localeName.empty()) {
        const QLocale locale(QString::fromStdString(localeName));
        if (locale.language() != QLocale::C) {
            const QString native = locale.nativeLanguageName();
            if (!native.isEmpty()) {
                return native;
            }
            const QString english = QLocale::languageToString(locale.language());
            if (!english.isEmpty()) {
                return english;
            }
        }
    }
    return QStringLiteral("%1 - ???").arg(language);
}
