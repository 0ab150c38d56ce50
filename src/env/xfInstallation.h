#pragma once
// The maker's installation record, its shared folders and small path helpers.
//
// Installation record: the machine hive key "Software\\ZOL Srl\\<product>" with the string values
// "DirectoryInstallazione" and "InstallDirectory" (the program's folder, ending with "/"), "Filename" (the
// program file's name) and, for the running client only, "CurrentVersion" (product version) and
// "BuidVersion" (file version; the value name is spelt so by every program of the maker). A machine hive
// that cannot be written (no rights) is left as it was.
//
// Maker folders, each made when missing:
//   common data folder  <xfGetSpecialFolderPath(35)>/ZOL Srl
//   program folder      <xfGetSpecialFolderPath(38)>/ZOL Srl
//   shared folder       <program folder>/Shared
// Both the all-users application data (35) and the program files (38) of the Windows client are the
// machine data folder here (xfMachineDataFolder), so the two maker folders are one folder.
#include <string>
#include <string_view>

// Shell folder ids the program asks for.
inline constexpr int kFolderUserAppData = 26;   // the user's application data: xfUserDataFolder
inline constexpr int kFolderCommonAppData = 35; // all users' application data: xfMachineDataFolder
inline constexpr int kFolderProgramFiles = 38;  // programs: xfMachineDataFolder

// "Software\\ZOL Srl\\<product>".
[[nodiscard]] std::wstring xfInstallationKey(std::wstring_view product);

// Writes the record of the running program under the product name of its version block.
void xfRegisterInstallation();
// Writes "DirectoryInstallazione" and "InstallDirectory" (the folder) and "Filename" of another program.
void xfRegisterProgram(std::wstring_view product, std::wstring_view folder, std::wstring_view fileName);
// The query program as the build puts it beside the client.
inline constexpr wchar_t kQueryProgramFile[] = L"kestrav400-query";
// The query program lying in the folder (an executable file) becomes the installed "ROVIRIVUZID", the
// component the client starts for SQL statements; nothing when it is not there or is already the one
// recorded. The program found is kept for this process as well (xfGetQueryProgramBesideClient), so a
// machine record the user may not write does not leave the statements without their program.
void xfRegisterQueryProgram(std::wstring_view folder);
// The query program the last xfRegisterQueryProgram found; 0 when it found none.
int xfGetQueryProgramBesideClient(std::wstring& path);
// "InstallDirectory" of the product; 1 when it was read, else 0.
int xfGetInstallDirectory(std::wstring_view product, std::wstring& folder);
// "InstallDirectory" and "Filename" joined; 0 when either is missing or empty.
int xfGetInstalledProgramPath(std::wstring_view product, std::wstring& path);
// The folder and file name of the component of that name in the catalogue, joined; 0 when it is not listed.
int xfGetCatalogComponentPath(std::wstring_view component, std::wstring& path);

// The maker folders; the path even when it could not be made.
void xfGetCommonAppDataFolder(std::wstring& folder);
void xfGetProgramFilesFolder(std::wstring& folder);
void xfGetSharedFolder(std::wstring& folder);
// The folder of a shell folder id above; empty for any other id.
[[nodiscard]] std::wstring xfGetSpecialFolderPath(int folderId);

// The running program's full path.
[[nodiscard]] std::wstring xfGetModuleFileName();
// Linux has no short (8.3) names: the path as it is.
[[nodiscard]] std::wstring xfGetShortPathName(std::wstring_view path);
// The parts of a path, split at the last "/": the folder with its final "/", the file name with its
// extension, and the extension with its dot (empty when the name has none).
[[nodiscard]] std::wstring xfGetFileFolder(std::wstring_view path);
[[nodiscard]] std::wstring xfGetFileName(std::wstring_view path);
[[nodiscard]] std::wstring xfGetFileExtension(std::wstring_view path);

// A desktop shortcut "<folder>/<name>.desktop" (the desktop's form of a shell link) to the target: an
// application entry for an executable file, a link entry for anything else. The name is reduced to a bare
// file name. 1 when it was saved; 0 when all three texts are empty, the name is unusable, the target holds
// a line break or the file cannot be written.
int xfCreateShortcut(std::wstring_view target, std::wstring_view name, std::wstring_view folder);

// 1 when the path exists.
int xfFileExists(std::wstring_view path);
// The system's text for the calling thread's last error (errno), at most 512 characters; returns the code.
int xfGetLastErrorText(std::wstring& text);
