// The environment's companion components, its data-interceptor plug-in and its installation record.
#include "za400EnvironmentControl.h"

#include "xfClock.h"
#include "xfComponents.h"
#include "xfEnvironmentServices.h"
#include "xfFileHelpers.h"
#include "xfFolders.h"
#include "xfInstallation.h"
#include "xfProcess.h"
#include "xfRegistry.h"
#include "xfTempNames.h"
#include "xfTrace.h"

#include <dlfcn.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cstdlib>
#include <ctime>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Finds companion programs on this machine or fetches them from the host, calls the key plug-in
// and keeps the installation record in the machine's registry. A component passes from
// LocateComponent, which also names the place where it belongs, through PrepareComponentFetch,
// which gathers what the download needs from the environment, to RunComponentFetch, which works
// from that gathered request alone. EnsureComponent ties these steps together. The component
// methods return 0 for present and 1 for missing, while the two interceptor methods return 0
// whatever happens.
const wchar_t kMainSettings[] = L"Software\\ZOL Srl\\MainSettings";
const wchar_t kVersionKey[] = L"Software\\ZOL Srl\\Kestrav400\\CurrentVersion";
const wchar_t kVersion[] = L"4.00.001";
constexpr int kKeyEnter = 13;
constexpr int kKeyF1 = 5112;
constexpr int kFunctionKeys = 12;
constexpr int kModifierShift = 1;

using xfInterceptorEntry = int (*)(const wchar_t* key, const wchar_t* application, const wchar_t* user,
                                   const wchar_t* hostAndPort, void* formatModel);

// uuid_t is a plain C array and cannot be returned by value, so its 16 bytes are copied into a
// std::array.
std::array<unsigned char, 16> systemUuid() {
    uuid_t u;
    uuid_generate(u);
    std::array<unsigned char, 16> out{};
    std::copy(std::begin(u), std::end(u), out.begin());
    return out;
}

void setMachineString(std::wstring_view key, std::wstring_view name, std::wstring_view value) {
    // Writing only on a difference means a start that finds the right value needs no write access
    // to the machine hive.
    const auto stored = xfRegistryGetString(xfRegistryRoot::LocalMachine, key, name);
    if (!stored || *stored != value) {
        // Without rights on the machine hive the value simply stays unwritten.
        xfRegistrySetString(xfRegistryRoot::LocalMachine, key, name, value);
    }
}

// The key's name as the plug-in receives it.
std::wstring keyName(int keyId, int modifiers) {
    if (keyId == kKeyEnter) {
        return L"ENTER";
    }
    // The twelve ids from 5112 to 5123 are function keys. Id 5112 gives n = 0, so "F1", or "F13"
    // with shift; id 5123 gives "F12", or "F24" with shift.
    if (keyId >= kKeyF1 && keyId < kKeyF1 + kFunctionKeys) {
        const int n = keyId - kKeyF1;
        return L"F" + std::to_wstring((modifiers & kModifierShift) ? n + 13 : n + 1);
    }
    // Other keys have an empty name, and CallDataInterceptor still passes them on to the plug-in.
    return {};
}

} // namespace

// Writes the version when it differs, then makes an installation code if the registry holds none.
// An existing code is kept as it is, so the machine's identity stays the same from run to run. A
// null makeUuid means the system's own UUID generator.
void za400EnvironmentControl::RegisterInstallation(xfUuidSource makeUuid) {
    // The version lives under its own key path, the code and its date beside the maker's main settings.
    const std::wstring versionKey(kVersionKey);
    // The last backslash parts key from value name: "Software\ZOL Srl\Kestrav400" is the key and
    // "CurrentVersion" the value.
    const std::size_t split = versionKey.rfind(L'\\');
    setMachineString(versionKey.substr(0, split), versionKey.substr(split + 1), kVersion);
    std::wstring code =
        xfRegistryGetString(xfRegistryRoot::LocalMachine, kMainSettings, L"PrimaryInstallationCode")
            .value_or(L"");
    if (code.empty()) {
        const std::array<unsigned char, 16> uuid = makeUuid ? makeUuid() : systemUuid();
        // A source may hand back a nil UUID, which identifies nothing. The code then stays empty
        // and is not stored, so the next run tries again.
        const bool nil = std::all_of(uuid.begin(), uuid.end(), [](unsigned char b) { return b == 0; });
        if (!nil) {
            std::array<std::uint8_t, 16> bytes{};
            std::copy(uuid.begin(), uuid.end(), bytes.begin());
            code = xfFormatInstallationCode(bytes);
            xfRegistrySetString(xfRegistryRoot::LocalMachine, kMainSettings, L"PrimaryInstallationCode",
                                code);
        }
        const std::time_t now = xfNowTime();
        std::tm local{};
        localtime_r(&now, &local);
        wchar_t stamp[32];
        std::wcsftime(stamp, std::size(stamp), L"%Y.%m.%d %H:%M:%S", &local);
        xfRegistrySetString(xfRegistryRoot::LocalMachine, kMainSettings, L"DateTime", stamp);
    }
    SetInstallationCode(code);
}

// On a result of 1, path may still be filled: it then names where the component belongs, and
// EnsureComponent downloads to that place. An id that xfFindComponent does not know leaves the
// caller's path as it came, and that path is what gets tested.
int za400EnvironmentControl::LocateComponent(int id, std::wstring& path) {
    if (id == kComponentAlwaysPresent) {
        return 0;
    }
    if (const xfComponentInfo* component = xfFindComponent(id)) {
        std::wstring installed;
        // The installation record wins even when its file is gone, so a missing file is fetched
        // back to the recorded place and not into the component folder.
        if (xfGetInstalledProgramPath(component->product, installed)) {
            path = installed;
        } else if (id == kComponentQueryProgram && xfGetQueryProgramBesideClient(installed) &&
                   xfFileExists(installed)) {
            // No record (the machine's may not be writable for this user): the one beside the client.
            path = installed;
        } else {
            const std::wstring folder = GetComponentDirectory();
            // GetComponentDirectory gives an empty folder when there is no installation folder or
            // the release name is unusable. The path must then stay empty too, or a bare file name
            // would be looked up in the current directory.
            path = folder.empty() ? std::wstring() : xfFromPath(xfToPath(folder) / component->localName);
        }
    }
    return !path.empty() && xfFileExists(path) ? 0 : 1;
}

int za400EnvironmentControl::EnsureComponent(int id, std::wstring& path) {
    if (LocateComponent(id, path) == 0) {
        return 0;
    }
    // Without a target path there is nowhere to download to.
    if (path.empty()) {
        return 1;
    }
    DownloadComponent(id, path);
    // The object broker fetched into the component folder brings its helper program and library with it.
    std::wstring installed;
    if (id == kComponentObjectBroker && !xfGetInstalledProgramPath(xfFindComponent(id)->product, installed)) {
        std::wstring helper;
        std::wstring library;
        // The results of these two calls are not looked at: the broker's own file alone decides
        // what the caller gets. The calls go one level deep, since this branch is entered for the
        // broker's id only.
        EnsureComponent(kComponentBrokerHelper, helper);
        EnsureComponent(kComponentBrokerLibrary, library);
    }
    return xfFileExists(path) ? 0 : 1;
}

int za400EnvironmentControl::DownloadComponent(int id, const std::wstring& path) {
    return RunComponentFetch(PrepareComponentFetch(id, path));
}

za400EnvironmentControl::ComponentFetch
za400EnvironmentControl::PrepareComponentFetch(int id, const std::wstring& path) {
    // For an unknown id, an empty path or no host link, the link stays empty. RunComponentFetch
    // then skips the download and just checks whether the file exists.
    ComponentFetch fetch;
    fetch.path = path;
    const xfComponentInfo* component = xfFindComponent(id);
    if (component && m_hostLink && !path.empty()) {
        fetch.secure = IsSecure() != 0;
        fetch.url = (fetch.secure ? L"https://" : L"http://") + GetHostAndPort() + L"/kestrav400/applet";
        if (IsReleaseVersionRequired()) {
            fetch.url += L"/" + ReleaseName();
        }
        fetch.url += L"/";
        fetch.url += component->hostName;
        fetch.user = GetUser();
        fetch.password = GetPassword();
        fetch.link = m_hostLink;
    }
    return fetch;
}

// The result says whether a file stands at the path in the end. A failed fetch therefore still
// gives 0 when an earlier copy is there.
int za400EnvironmentControl::RunComponentFetch(const ComponentFetch& fetch) {
    const std::wstring& path = fetch.path;
    if (fetch.link && !path.empty()) {
        // The download lands under a name of its own beside the target, so the rename that follows cannot
        // cross file systems and nothing unverified ever carries the component's name.
        const fs::path target = xfToPath(path);
        xfMakeFolders(target.parent_path());
        std::string pattern = (target.parent_path() / ".kvdownload-XXXXXX").string();
        // mkstemp replaces the X's inside pattern itself, so pattern holds the real file name
        // afterwards. It also creates the file, which is why each way out below has to install or
        // remove it.
        const int fd = ::mkstemp(pattern.data());
        const fs::path signature = xfGetTempFileName(L"@KV");
        if (fd >= 0 && !signature.empty()) {
            ::close(fd);
            // The descriptor is closed first because DownloadFile takes a file name and not an
            // open file.
            const fs::path downloaded(pattern);
            // Both the component and its signature must arrive with at least one byte. The
            // signature is not asked for when the component itself failed.
            const bool fetched = fetch.link->DownloadFile(fetch.url, downloaded, fetch.user, fetch.password,
                                                          fetch.secure) > 0 &&
                                 fetch.link->DownloadFile(fetch.url + kSignatureSuffix, signature, fetch.user,
                                                          fetch.password, fetch.secure) > 0;
            std::error_code ec;
            if (!fetched || !xfInstallVerifiedFile(downloaded, signature, target)) {
                fs::remove(downloaded, ec);
            }
            // The signature serves this one check and is removed whatever its outcome.
            fs::remove(signature, ec);
        } else if (fd >= 0) {
            ::close(fd);
            std::error_code ec;
            fs::remove(fs::path(pattern), ec);
        }
    }
    const bool exists = xfFileExists(path) != 0;
    // The comparison is case-sensitive: a path ending in ".dll" is not registered.
    if (exists && (path.ends_with(L".OCX") || path.ends_with(L".DLL"))) {
        xfRegisterComponent(path);
    }
    return exists ? 0 : 1;
}

int za400EnvironmentControl::CallDataInterceptor(int keyId, int modifiers, void* formatModel) {
    const std::wstring key = keyName(keyId, modifiers);
    // The library is loaded at the first call that needs it. While loading fails the module stays
    // unset, so each later key tries again and traces again.
    if (!m_dataInterceptorModule && !m_dataInterceptorLibrary.empty()) {
        // RTLD_NOW makes a library with unresolved symbols fail here and not in the middle of a
        // key press; RTLD_LOCAL keeps its symbols from being used by libraries loaded later.
        if (void* module = ::dlopen(xfToPath(m_dataInterceptorLibrary).c_str(), RTLD_NOW | RTLD_LOCAL)) {
            SetDataInterceptorModule(xfModuleHandle(module, [](void* m) { ::dlclose(m); }));
        } else {
            xfTrace(L"Data interceptor not loaded: " + m_dataInterceptorLibrary);
        }
    }
    if (m_dataInterceptorModule) {
        auto entry = reinterpret_cast<xfInterceptorEntry>(
            ::dlsym(m_dataInterceptorModule.get(), "KVDataInterceptorR"));
        if (entry) {
            // The plug-in receives bare pointers, so these copies must live until the call
            // returns. What it returns is ignored.
            const std::wstring application = GetApplicationName();
            const std::wstring user = GetUser();
            const std::wstring host = GetHostAndPort();
            entry(key.c_str(), application.c_str(), user.c_str(), host.c_str(), formatModel);
        }
    }
    return 0;
}

int za400EnvironmentControl::RunDataInterceptorLoader(std::wstring_view displayFileLibrary,
                                                      std::wstring_view displayFileName) {
    // A missing installation record or loader program is no error, as the interceptor is optional.
    std::wstring folder;
    if (!xfGetInstallDirectory(L"KVDATAINTERCEPTOR", folder) || folder.empty()) {
        return 0;
    }
    const fs::path program = xfToPath(folder) / "KVdildr.exe";
    if (!fs::exists(program)) {
        return 0;
    }
    xfProcessRequest request;
    // Each switch and its value form one argument, so folders with spaces need no quotes. The
    // arguments are the Xml folder, the display file's library, its name and the interceptor's own
    // folder.
    request.argv = {xfFromPath(program), L"/P" + GetXmlDirectory(), L"/L" + std::wstring(displayFileLibrary),
                    L"/D" + std::wstring(displayFileName), L"/F" + folder};
    xfStartProcess(request);
    return 0;
}
