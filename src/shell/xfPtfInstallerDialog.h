#pragma once
// The fix-pack installer: sends a fix-pack file (a zip of a host save file) to the gateway, restores it
// into the library its name gives and hands the frame the command that loads the fix pack.
//
// The file's name is "<library><separator><description>.kvptf": ten characters of library name, one
// separator, then the library's description. Every step is written to the dialog's log while it runs.
#include "xfBaseDialog.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What the name of a fix-pack file gives: the target library (upper case) and its description.
struct xfPtfFileName {
    std::wstring library;
    std::wstring description;
    bool operator==(const xfPtfFileName&) const = default;
};

// The library and description of the file at the path; nothing when the file is no fix pack: no "." in
// the path, an extension other than "kvptf" (in any case), a name (after the last "/" or "\\") shorter than
// 16 characters, or a library (its first ten characters, blanks trimmed, upper-cased) that is no name of a
// host object, as the library enters host commands.
[[nodiscard]] std::optional<xfPtfFileName> xfParsePtfFileName(std::wstring_view path);

class xfPtfInstallerDialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2081;
    static constexpr int kPathLabelId = 58193;
    static constexpr int kPathId = 7386;
    static constexpr int kBrowseId = 7141;
    static constexpr int kInstallId = 7389;
    static constexpr int kExitId = 2;
    static constexpr int kLogId = 7387;
    static constexpr int kPauseMs = 1000;
    static constexpr const wchar_t* kExtension = L"kvptf";
    static constexpr const wchar_t* kHostFolder = L"/kestrav400/temp/";
    static constexpr const wchar_t* kApplicationKey = L"KESTRAV400";

    // The file box of "...": the chosen path, empty when the user cancelled. Tests choose through it.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static void SetFileChooser(FileChooser chooser);

    explicit xfPtfInstallerDialog(QWidget* parent = nullptr);

    // "...": a fix-pack file chosen in the file box becomes the path.
    void OnChooseFile();
    // "Installa": the installation of the file at the path, step by step into the log.
    void OnInstall();

    [[nodiscard]] const std::wstring& GetPath() const { return m_path; }
    void SetPath(const std::wstring& path);
    // "CALL KVPTFLOAD PARM('<library>')" once the installation succeeded, else empty.
    [[nodiscard]] const std::wstring& GetLoadCommand() const { return m_loadCommand; }
    [[nodiscard]] const std::wstring& GetLog() const { return m_log; }
    [[nodiscard]] bool IsDone() const { return m_done; }
    // The host file the last installation sent the fix pack to.
    [[nodiscard]] const std::wstring& GetHostFile() const { return m_hostFile; }

protected:
    bool OnInitDialog() override;

private:
    // Runs the steps after the button was disabled; true when the fix pack was installed.
    bool Install();
    void ReadPath();
    // The log replaced, or one line added; shown at once, with the pending events handled so that it
    // repaints while the host works.
    void SetLog(const std::wstring& text);
    void AppendLog(const std::wstring& text);
    void ShowLog();

    QLineEdit* m_pathEdit = nullptr;
    QPushButton* m_install = nullptr;
    QPlainTextEdit* m_logView = nullptr;
    std::wstring m_path;
    std::wstring m_extension;
    std::wstring m_fileName;
    std::wstring m_description;
    std::wstring m_hostFile;
    std::wstring m_loadCommand;
    std::wstring m_log;
    bool m_done = false;
};
