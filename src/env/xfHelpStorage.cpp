/*
 * Builds the host paths of help documents by joining strings; no folder or file is touched here.
 * The help path and the folder library are fixed at construction, and whether the help path is
 * empty decides the layout that GetRoot and the other methods use. New documents go through
 * GetClassFolder and MakeDocumentPath. GetStoredPath then shortens a path for keeping, and
 * GetAbsolutePath completes it again, so these two must stay matched.
 */
#include "xfHelpStorage.h"

#include "xfDocumentNames.h"

#include "xfText.h"

namespace {

std::wstring Number(int value) {
    return std::to_wstring(value);
}

} // namespace

xfHelpStorage::xfHelpStorage(const xfSessionConfig& config, std::wstring_view library)
    : m_helpPath(config.KVHPTH), m_folderLibrary(MakeFolderName(library)) {}

std::wstring xfHelpStorage::GetRoot() const {
    return m_helpPath.empty() ? L"/KVH" + m_folderLibrary : L"/" + m_helpPath;
}

std::wstring xfHelpStorage::GetClassFolder(int classId, std::wstring_view classPath) const {
    if (!classPath.empty() && classPath.front() == L'/') {
        std::wstring_view folder = classPath;
        // Trailing slashes go so that the join does not double them: "/HELP//" becomes
        // "/HELP/LIB/6001" before the host-name rule. A path of slashes alone becomes empty and
        // gives "/LIB/6001".
        while (!folder.empty() && folder.back() == L'/') {
            folder.remove_suffix(1);
        }
        return MakeHostName(std::wstring(folder) + L"/" + m_folderLibrary + L"/" + Number(classId));
    }
    return MakeHostName(GetRoot() + L"/" + Number(classId));
}

std::wstring xfHelpStorage::MakeDocumentPath(int classId, std::wstring_view classPath,
                                             std::wstring_view title, std::wstring_view chosenFile,
                                             std::wstring_view extension) const {
    const std::wstring name = xfMakeTitleOrFileName(title, chosenFile, kHostNameTable);
    return MakeHostName(GetClassFolder(classId, classPath) + L"/" + name + xfMakeDocumentTimeStamp() + L"." +
                        xfAsciiUpper(extension));
}

std::wstring xfHelpStorage::GetStoredPath(std::wstring_view documentPath, int classId) const {
    if (m_helpPath.empty()) {
        return std::wstring(documentPath);
    }
    const std::size_t slash = documentPath.rfind(L'/');
    const std::wstring_view file =
        slash == std::wstring_view::npos ? documentPath : documentPath.substr(slash + 1);
    // The short form is tested by completing it again. With help path "HELP" and class 6001,
    // "/HELP/6001/A.HTM" shrinks to "A.HTM", while "/OWN/LIB/6001/A.HTM" completes to something
    // else and stays whole. A path ending in "/" has no file name and stays whole too.
    if (file.empty() || GetAbsolutePath(file, classId) != documentPath) {
        return std::wstring(documentPath);
    }
    return std::wstring(file);
}

std::wstring xfHelpStorage::GetAbsolutePath(std::wstring_view storedPath, int classId) const {
    if (!storedPath.empty() && storedPath.front() == L'/') {
        return std::wstring(storedPath);
    }
    // The host-name rule is not applied here, so a document path which that rule had altered fails
    // the comparison in GetStoredPath and is kept whole.
    return GetRoot() + L"/" + Number(classId) + L"/" + std::wstring(storedPath);
}

std::wstring xfHelpStorage::GetTemplatesFolder(int classId) const {
    return GetRoot() + L"/" + Number(classId) + L"/Templates";
}

std::wstring xfHelpStorage::GetEditFolder(int classId, std::wstring_view classPath) const {
    // With a help path, the class path plays no part: a class with its own folder also has its
    // edit folder under the root.
    if (!m_helpPath.empty()) {
        return GetRoot() + L"/EDIT/" + Number(classId);
    }
    std::wstring folder = GetClassFolder(classId, classPath);
    // Position 1 is just behind the leading "/", so the folder must not be empty when this runs.
    folder.insert(1, L"E");
    return folder;
}

std::wstring MapTemplateExtension(std::wstring_view extension) {
    const std::wstring upper = xfAsciiUpper(extension);
    if (upper == L"DOT") {
        return L"DOC";
    }
    if (upper == L"XLT") {
        return L"XLS";
    }
    if (upper == L"POT") {
        return L"PPT";
    }
    // Other extensions, "PPT" among them, come back only changed to upper case.
    return upper;
}

std::wstring GetCompanionFolder(std::wstring_view hostPage) {
    const std::size_t slash = hostPage.rfind(L'/');
    const std::wstring_view folder =
        slash == std::wstring_view::npos ? std::wstring_view{} : hostPage.substr(0, slash);
    std::wstring_view name = slash == std::wstring_view::npos ? hostPage : hostPage.substr(slash + 1);
    // The dot is sought in the name alone, so dots in folder names do no harm. Only the last
    // extension goes: "/H/A.B.HTM" gives "/H/A.B_file".
    if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring_view::npos) {
        name = name.substr(0, dot);
    }
    return std::wstring(folder) + L"/" + std::wstring(name) + L"_file";
}

std::filesystem::path GetLocalCompanionFolder(const std::filesystem::path& localPage) {
    // stem() likewise drops only the last extension. Unlike the host form, a bare "page.htm" gets
    // no leading separator and gives "page_file".
    return localPage.parent_path() / (localPage.stem().native() + "_file");
}
