#pragma once
// The language of the program's texts: chosen at start by a fixed chain (the setting, then the user's
// and the system's languages), changed from the language menu for the next start. A language is a data
// file of texts ("kv400<ABB>.lang", see xfStringTable.h), never code; the built-in Italian texts are
// the program's own.
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTranslator;

class xfLanguageSupport {
public:
    static constexpr unsigned kFirstLanguageCommand = 28416;
    static constexpr unsigned kLastLanguageCommand = 28671;

    xfLanguageSupport();
    virtual ~xfLanguageSupport();
    xfLanguageSupport(const xfLanguageSupport&) = delete;
    xfLanguageSupport& operator=(const xfLanguageSupport&) = delete;

    // Chooses and loads the language at start.
    void LoadBestLanguage();
    // Loads the file of the current language, falling back to its primary language and to that with the
    // default sublanguage.
    bool LoadLanguage();
    // Loads the file of exactly the current language.
    virtual bool LoadLanguageDll();
    // Back to the built-in texts.
    void FreeLanguageDll();
    // The toolkit's own texts (standard buttons, edit menus, file dialogs) in the language in use, from
    // the toolkit's installed translations; the toolkit's English when it has none for it. False then.
    bool LoadToolkitTranslations();
    // Where the toolkit's translations are looked for (the toolkit's own folder unless set).
    void SetToolkitTranslationsFolder(const QString& folder) { m_toolkitFolder = folder; }
    // Refills the installed languages: the program's own first, then one per language file of the
    // component folder that names its language.
    void FindInstalledLanguages();
    // Gives the menu item a submenu of the installed languages, the current one checked.
    void BuildLanguageMenu(QAction* item);
    // Stores the chosen language for the next start; with `reloadNow` it is loaded at once, otherwise
    // its "restart" message is shown in that language.
    void SelectLanguage(unsigned commandId, bool reloadNow);
    [[nodiscard]] static QString GetLanguageName(uint16_t language);

    // The folders a language file is looked for in, in order: the component folder, then the machine-wide
    // data folder. The menu offers the files of the first one.
    void SetSearchFolders(std::vector<std::filesystem::path> folders);
    [[nodiscard]] std::vector<std::filesystem::path> GetSearchFolders() const;

    [[nodiscard]] const std::vector<uint16_t>& GetLanguages() const { return m_languages; }
    [[nodiscard]] uint16_t GetProgramLanguage() const { return m_programLanguage; }
    [[nodiscard]] uint16_t GetCurrentLanguage() const { return m_currentLanguage; }
    void SetCurrentLanguage(uint16_t language) { m_currentLanguage = language; }
    [[nodiscard]] QMenu* GetMenu() const { return m_menu; }

private:
    std::vector<uint16_t> m_languages;
    uint16_t m_programLanguage;
    uint16_t m_currentLanguage = 0;
    bool m_loaded = false;
    bool m_foldersSet = false;
    std::vector<std::filesystem::path> m_folders;
    QPointer<QMenu> m_menu;
    QString m_toolkitFolder;
    std::unique_ptr<QTranslator> m_toolkitTexts;
};
