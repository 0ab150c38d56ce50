#pragma once
// Where the help documents of a library live on the host. Every class of help has a folder of its own;
// below it lie the documents, whose names are made from their titles, and beside it the templates of the
// class and the office documents behind converted pages. The session's "KVHPTH" names the help root when
// it is set; otherwise the root is "/KVH" and the library made safe as a folder name. All paths are host
// paths with "/" separators.
#include "xfSessionConfig.h"

#include <filesystem>
#include <string>
#include <string_view>

class xfHelpStorage {
public:
    // The help of a library under the session's help root ("KVHPTH").
    xfHelpStorage(const xfSessionConfig& config, std::wstring_view library);

    // The library made safe as a folder name.
    [[nodiscard]] const std::wstring& GetFolderLibrary() const { return m_folderLibrary; }
    // "/" and "KVHPTH", or "/KVH" and the folder library.
    [[nodiscard]] std::wstring GetRoot() const;
    // The folder of a class's documents, with the host-name rule applied: a class path beginning with "/"
    // keeps its documents there, below the folder library ("<path>/<library>/<id>"); any other class keeps
    // them below the help root ("<root>/<id>").
    [[nodiscard]] std::wstring GetClassFolder(int classId, std::wstring_view classPath) const;
    // A new document of the class: its folder, the name made from the title (MakeDocumentName; the
    // chosen file's title when the title gives none), the current time stamp, "." and the extension in
    // upper case, with the host-name rule applied.
    [[nodiscard]] std::wstring MakeDocumentPath(int classId, std::wstring_view classPath,
                                                std::wstring_view title, std::wstring_view chosenFile,
                                                std::wstring_view extension) const;
    // What the document's descriptor keeps of its path: with "KVHPTH", the file name alone, so the help
    // moves with its root; without, the whole path. A path that its file name alone would not lead back
    // to (a class with a folder of its own) is kept whole, so a stored document is always found again.
    [[nodiscard]] std::wstring GetStoredPath(std::wstring_view documentPath, int classId) const;
    // A stored path completed: one that does not begin with "/" lies in "<root>/<id>".
    [[nodiscard]] std::wstring GetAbsolutePath(std::wstring_view storedPath, int classId) const;
    // The templates of a class: "<root>/<id>/Templates".
    [[nodiscard]] std::wstring GetTemplatesFolder(int classId) const;
    // Where the office document behind a converted page is kept: "<root>/EDIT/<id>" with "KVHPTH";
    // without, the class folder with "E" after its leading "/" (/KVHLIB/6001 gives /EKVHLIB/6001).
    [[nodiscard]] std::wstring GetEditFolder(int classId, std::wstring_view classPath) const;

private:
    std::wstring m_helpPath;
    std::wstring m_folderLibrary;
};

// A template's extension as the extension of the document made from it, in upper case: "DOT" gives "DOC",
// "XLT" "XLS", "POT" and "PPT" "PPT"; any other is kept.
[[nodiscard]] std::wstring MapTemplateExtension(std::wstring_view extension);

// The folder of a page's pictures and parts beside the page: the page's folder and its name without
// extension followed by "_file"; on the host ("/" separators) and beside a local copy.
[[nodiscard]] std::wstring GetCompanionFolder(std::wstring_view hostPage);
[[nodiscard]] std::filesystem::path GetLocalCompanionFolder(const std::filesystem::path& localPage);
