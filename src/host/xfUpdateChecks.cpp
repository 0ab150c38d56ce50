#include "xfUpdateChecks.h"

#include "xfComponents.h"
#include "xfFileHelpers.h"
#include "xfHostServices.h"
#include "xfIniFile.h"
#include "xfLockedFile.h"
#include "xfSignOnSwitches.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

#include <climits>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kSection[] = L"CHECK_VERSION";
constexpr wchar_t kUpdaterVersionFile[] = L"VM.VER";
constexpr wchar_t kUpdaterKey[] = L"Versione";
constexpr wchar_t kClientVersionFile[] = L"kestrav400.ver";
constexpr wchar_t kUpdaterProgram[] = L"VELUMO.EXE";
// A version file holds one short section; anything larger is not one.
constexpr std::uintmax_t kMaxVersionFileSize = 4096;

// Where the gateway's files of this client are.
struct UpdatePlace {
    fs::path folder;      // the local release folder
    std::wstring baseUrl; // ".../kestrav400/applet/" plus the release library and "/"
};

bool findPlace(UpdatePlace& place) {
    std::wstring library;
    const std::wstring folder = xfGetReleaseFolder(&library);
    if (folder.empty()) {
        return false;
    }
    za400EnvironmentControl* env = xfGetEnvironment();
    place.folder = xfToPath(folder);
    place.baseUrl =
        (env->IsSecure() ? L"https://" : L"http://") + env->GetHostAndPort() + L"/kestrav400/applet/";
    if (!library.empty()) {
        place.baseUrl += library + L"/";
    }
    return true;
}

long fetch(const std::wstring& url, const fs::path& target) {
    za400EnvironmentControl* env = xfGetEnvironment();
    return xfDownloadUrl(url, target, env->GetUser(), env->GetPassword(), env->IsSecure() != 0);
}

std::wstring readVersion(const fs::path& file, const std::wstring& key) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxVersionFileSize) {
        return {};
    }
    return xfIniReadValue(file, kSection, key).value_or(L"");
}

// The gateway's version text of the file: fetched into the "@SM" temporary name followed by the file
// name, read and deleted. Empty when it could not be fetched.
std::wstring fetchHostVersion(const UpdatePlace& place, const std::wstring& hostName,
                              const std::wstring& tempSuffix, const std::wstring& key) {
    const fs::path unique = xfGetTempFileName(L"@SM");
    if (unique.empty()) {
        return {};
    }
    fs::path temp = unique;
    temp += xfToPath(tempSuffix);
    std::wstring text;
    if (fetch(place.baseUrl + hostName, temp) > 0) {
        text = readVersion(temp, key);
    }
    std::error_code ec;
    fs::remove(temp, ec);
    fs::remove(unique, ec);
    return text;
}

// A new empty file beside the target, so that the rename that puts it in place stays on one file system.
fs::path makeSibling(const fs::path& target) {
    std::string pattern = (target.parent_path() / ".kvupdate-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return {};
    }
    ::close(fd);
    return fs::path(pattern);
}

// Fetches the updater and its signature and puts both in place when the signature verifies and the
// program is not older than the one in place. The version file on the gateway is signed by nobody: an
// older program, validly signed in its day, could be offered under any number; only the version the
// signed program carries decides. A program in place that carries no version of its own is as old as the
// local version file said when it was put there; over a program in place, one that carries no version
// cannot be shown to be newer and is refused.
bool installUpdater(const UpdatePlace& place, int recordedVersion) {
    const fs::path target = place.folder / xfToPath(kUpdaterProgram);
    fs::path targetSignature = target;
    targetSignature += xfToPath(kSignatureSuffix);
    const fs::path program = makeSibling(target);
    const fs::path signature = makeSibling(target);
    bool installed = false;
    if (!program.empty() && !signature.empty()) {
        const std::wstring url = place.baseUrl + kUpdaterProgram;
        installed = fetch(url, program) > 0 && fetch(url + kSignatureSuffix, signature) > 0;
        if (installed) {
            const int offered = xfUpdaterProgramVersion(program);
            std::error_code missing;
            const bool present = fs::exists(target, missing);
            int inPlace = present ? xfUpdaterProgramVersion(target) : 0;
            if (present && inPlace == 0) {
                inPlace = recordedVersion;
            }
            if (present && offered == 0) {
                xfTrace(L"xfCheckVelumo: the updater offered carries no version; the one in place stays");
                installed = false;
            } else if (offered < inPlace) {
                xfTraceFormat(L"xfCheckVelumo: the updater offered (%d) is older than the one in place (%d)",
                              offered, inPlace);
                installed = false;
            }
        }
        installed = installed && xfInstallVerifiedFile(program, signature, target);
        if (installed) {
            std::error_code ec;
            fs::rename(signature, targetSignature, ec);
            installed = !ec;
        }
    }
    std::error_code ec;
    if (!program.empty()) {
        fs::remove(program, ec);
    }
    if (!signature.empty()) {
        fs::remove(signature, ec);
    }
    return installed;
}

} // namespace

int xfVersionNumber(const std::wstring& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) {
        ++i;
    }
    long long number = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        number = number * 10 + (text[i] - L'0');
        if (number > INT_MAX) {
            return 0;
        }
    }
    return static_cast<int>(number);
}

int xfUpdaterProgramVersion(const fs::path& program) {
    // The program is read whole only up to the size a signed component may have.
    constexpr std::uintmax_t kMaxProgramSize = 256u << 20;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(program, ec);
    if (ec || size > kMaxProgramSize) {
        return 0;
    }
    const std::string bytes = xfReadFileBytes(program).value_or("");
    const std::size_t at = bytes.find(kUpdaterVersionMark);
    if (at == std::string::npos) {
        return 0;
    }
    std::wstring digits;
    for (std::size_t i = at + std::char_traits<char>::length(kUpdaterVersionMark);
         i < bytes.size() && digits.size() < 10 && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        digits += static_cast<wchar_t>(bytes[i]);
    }
    return xfVersionNumber(digits);
}

int xfCheckVelumo(xfUpdateProgress* progress) {
    xfTrace(L"xfCheckVelumo");
    UpdatePlace place;
    if (!findPlace(place)) {
        return 0;
    }
    const fs::path local = place.folder / xfToPath(kUpdaterVersionFile);
    const std::wstring localText = readVersion(local, kUpdaterKey);
    const std::wstring hostText =
        fetchHostVersion(place, kUpdaterVersionFile, kUpdaterVersionFile, kUpdaterKey);
    const int localNumber = xfVersionNumber(localText);
    const int hostNumber = xfVersionNumber(hostText);
    xfTraceFormat(L"xfCheckVelumo: local %d, host %d", localNumber, hostNumber);
    // Without a version from the gateway there is nothing to update to.
    if (hostNumber == 0 || (hostNumber <= localNumber && localNumber != 0)) {
        return 0;
    }
    if (progress) {
        progress->Show(kMsgUpdatingVelumo, L"Aggiornamento Velumo ...");
    }
    if (installUpdater(place, localNumber)) {
        xfIniWriteValue(local, kSection, kUpdaterKey, hostText);
    } else {
        xfTrace(L"xfCheckVelumo: the updater was not replaced");
    }
    if (progress) {
        progress->Close();
    }
    return 0;
}

int xfCheckClientVersion(xfClientVersionMark* mark) {
    xfTrace(L"xfCheckClientVersion");
    UpdatePlace place;
    if (!findPlace(place)) {
        return 0;
    }
    const std::wstring key = xfGetEnvironment()->GetApplicationName();
    if (key.empty()) {
        return 0;
    }
    const fs::path local = place.folder / xfToPath(kClientVersionFile);
    const int localNumber = xfVersionNumber(readVersion(local, key));
    const std::wstring hostText = fetchHostVersion(place, kClientVersionFile, key + L".ver", key);
    const int hostNumber = xfVersionNumber(hostText);
    xfTraceFormat(L"xfCheckClientVersion: local %d, host %d", localNumber, hostNumber);
    if (hostNumber == 0 || (hostNumber <= localNumber && localNumber != 0)) {
        return 0;
    }
    if (mark) {
        mark->file = local;
        mark->before = xfReadFileBytes(local);
    }
    // Recorded now: the updater, not this client, replaces the client's files, and the next sign-on must
    // not start it again.
    xfIniWriteValue(local, kSection, key, hostText);
    return 1;
}

void xfRestoreClientVersion(const xfClientVersionMark& mark) {
    if (mark.file.empty()) {
        return;
    }
    std::error_code ec;
    if (!mark.before) {
        fs::remove(mark.file, ec);
        return;
    }
    std::ofstream out(mark.file, std::ios::binary | std::ios::trunc);
    out << *mark.before;
}

bool xfRefreshApplication() {
    xfTrace(L"xfRefreshApplication");
    auto* env = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    return env != nullptr && env->StartUpdater();
}
