// The digital signature of a cell's document: the signer program signs it, time-stamps it or both, with the
// key files the host keeps for the user; what the signer writes goes back to the host's folders.
#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfInstallation.h"
#include "xfMessageBox.h"
#include "xfProcess.h"
#include "xfProfile.h"
#include "xfResourceString.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

#include <chrono>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kMsgTokenMissing = 57494;
constexpr unsigned kMsgInvalidSaveLink = 57382;
constexpr int kCmdSignAndSave = 9225;
constexpr int kCmdTimeStampAndSave = 9226;
constexpr int kCmdSignTimeStampAndSave = 9227;
// The signer is looked at every 10 ms, for at most 120 seconds.
constexpr std::chrono::milliseconds kSignerPoll{10};
constexpr int kSignerPolls = 12000;

const wchar_t* ActionOf(int mode) {
    switch (mode) {
    case 1:
        return L"T";
    case 2:
        return L"S+T";
    default:
        return L"S";
    }
}

// The part of a path after its last separator and before its last ".".
std::wstring BaseName(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos) {
        name.erase(dot);
    }
    return name;
}

// The PKCS#11 module the signer works with: KVDLLN itself, or for "*product" the product's catalogue
// component "productPKCS11", the product's setup offered first when it is not installed. Nothing when
// there is no such component.
std::optional<std::wstring> SignerModule(const std::wstring& setting, za400UIEnvironmentControl* environment) {
    if (!setting.starts_with(L'*')) {
        return setting;
    }
    const std::wstring product = setting.substr(1);
    std::wstring installed;
    if (xfGetInstalledProgramPath(product, installed) == 0) {
        std::wstring setupFolder;
        if (xfGetInstallDirectory(L"ZSETUPMGR", setupFolder) != 0 && !setupFolder.empty()) {
            xfProcessRequest request;
            request.argv = {xfFromPath(xfToPath(setupFolder) / "ZSETUPMGR.exe"), L"/L" + product};
            if (xfStartProcess(request) < 0) {
                xfTraceFormat(L"RunSigner: the setup manager did not start for %s", product);
            }
        } else if (environment != nullptr) {
            const std::wstring page = std::wstring(environment->IsSecure() != 0 ? L"https://" : L"http://") +
                                      environment->GetHostAndPort() + L"/Kestrav400/zsetupmgr/install.htm";
            (void)environment->ShellExecuteWithMessage(L"open", page, L"", L"", 1);
        }
    }
    std::wstring module;
    if (xfGetCatalogComponentPath(product + L"PKCS11", module) == 0 || module.empty()) {
        return std::nullopt;
    }
    return module;
}

// Empties the folders (they stay) when the run ends, however it ends.
struct FoldersEmptied {
    std::vector<fs::path> folders;
    ~FoldersEmptied() {
        for (const fs::path& folder : folders) {
            if (!folder.empty()) {
                za400EnvironmentControl::DeleteDirectoryTree(xfFromPath(folder));
            }
        }
    }
};

} // namespace

std::vector<std::wstring> xfSignerArguments(const std::wstring& program, int mode, const xfSignerFiles& files) {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    const xfSessionConfig defaults;
    const xfSessionConfig& config = environment != nullptr ? environment->GetSessionConfig() : defaults;
    // Each switch with its value attached, in the signer's order; /W stays empty: the time-stamp
    // service's password travels in the launcher's password variable only.
    return {program,
            std::wstring(L"/A") + ActionOf(mode),
            L"/M" + config.KVMEFI,
            L"/C" + files.certificate,
            L"/K" + files.key,
            L"/P" + files.prefix,
            L"/T" + config.KVURIA,
            L"/Y" + config.KVPOTS,
            L"/U" + config.KVUTSA,
            L"/W",
            L"/D" + files.module,
            L"/O" + config.KVNRCT,
            L"/E" + config.KVOUTD,
            L"/I" + files.input,
            L"/X" + files.firstOutput,
            L"/Z" + files.secondOutput,
            L"/J" + config.KVCOTS};
}

int xfSubfileControl::OnSigningCommand(int id) {
    if (id != kCmdSignAndSave && id != kCmdTimeStampAndSave && id != kCmdSignTimeStampAndSave) {
        return 0;
    }
    // The document of the cell the menu was opened on.
    m_menuCell = true;
    RunSigner(id - kCmdSignAndSave);
    m_menuCell = false;
    return 1;
}

void xfSubfileControl::RunSigner(int mode) {
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    if (m_subfile == nullptr || environment == nullptr) {
        return;
    }
    const xfSessionConfig& config = environment->GetSessionConfig();
    const std::optional<std::wstring> module = SignerModule(config.KVDLLN, environment);
    if (!module) {
        (void)xfStringMessageBox(kMsgTokenMissing, L" Modulo Token Non Installato", xfMsgIcon::Error);
        return;
    }
    const auto [row, column] = m_menuCell ? std::pair{m_contextRow, m_contextColumn} : GetCurrentCell();
    if (row < 0 || column < 0) {
        return;
    }
    const std::wstring text = GetDocumentText(row, column);
    if (text.empty()) {
        return;
    }
    // Only the copy the objects cache fetched is signed: the reference itself is never taken for a file.
    std::wstring input;
    int kind = 0;
    if (!ResolveLocalCopy(text, input, kind)) {
        (void)xfStringMessageBox(kMsgInvalidSaveLink, L"Impossibile salvare il file: link non valido.",
                                 xfMsgIcon::Information);
        return;
    }
    const std::wstring base = BaseName(input);
    FoldersEmptied temporary;
    temporary.folders = {xfCreateUniqueTempFolder(), xfCreateUniqueTempFolder(), xfCreateUniqueTempFolder()};
    const fs::path& first = temporary.folders[0];
    const fs::path& second = temporary.folders[1];
    const fs::path& keys = temporary.folders[2];
    if (first.empty() || second.empty() || keys.empty()) {
        xfTrace(L"RunSigner: no folders for the signer's files");
        return;
    }
    xfSignerFiles files;
    files.module = *module;
    files.input = input;
    files.firstOutput = xfFromPath(first) + base;
    files.secondOutput = xfFromPath(second) + base;
    (void)FetchSignerFiles(keys, files.certificate, files.key, files.prefix);

    const std::wstring program = xfGetProfileString(kUserSection, L"SignerProgram", L"");
    if (program.empty()) {
        return;
    }
    xfProcessRequest request;
    request.argv = xfSignerArguments(program, mode, files);
    xfPassPassword(request, config.KVPTSA);
    xfProcessLauncher& launcher = xfGetProcessLauncher();
    const pid_t pid = launcher.Start(request);
    if (pid < 0) {
        xfTrace(L"RunSigner: the signer did not start");
        return;
    }
    int code = xfProcessLauncher::kStillActive;
    for (int poll = 0; poll < kSignerPolls && code == xfProcessLauncher::kStillActive; ++poll) {
        xfPause(kSignerPoll);
        code = launcher.GetExitCode(pid);
    }
    // The signer reports its success with a code other than 0; a signer that died of a signal (-1) or is
    // still running reports nothing, and is left as it is.
    if (code == xfProcessLauncher::kStillActive || code == 0 || code < 0) {
        xfTraceFormat(L"RunSigner: the signer ended with %d, nothing uploaded", code);
        return;
    }
    (void)UploadFolderFiles(xfFromPath(first), 0);
    (void)UploadFolderFiles(xfFromPath(second), 1);
}
