#pragma once
// Help classes: the classes of the host's help library, each with its code, its folder and its documents.
#include "xfKVHDC.h"
#include "xfObjectArray.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class xfKVHCL {
public:
    virtual ~xfKVHCL() = default;
    int m_id = 0;        // XHLPCL
    std::wstring m_code; // XHLPCD
    std::wstring m_path; // XPATHA
    xfKVHDCList m_documents;
    xfHelpTreeItem m_treeItem = nullptr; // the class's item in a help topics tree, or none
};

class xfKVHCLList : public xfObjectArray<xfKVHCL> {
public:
    // The list becomes the classes of a query result file (the subfile "RECORDS"): one class per row,
    // its id from the column XHLPCL, its code from XHLPCD and its path from XPATHA. A file that cannot
    // be read leaves the list empty. Answers the number of classes.
    long LoadFromQueryFile(const std::filesystem::path& path);
    // The class with that id; none when no class has it.
    [[nodiscard]] xfKVHCL* FindById(int id) const {
        for (std::size_t i = 0; i < GetSize(); ++i) {
            if (GetAt(i)->m_id == id) {
                return GetAt(i);
            }
        }
        return nullptr;
    }
};

// The records of a query result file (the subfile "RECORDS"), each as its shown columns' texts by column
// name; hidden columns are left out. None when the file cannot be read.
[[nodiscard]] std::vector<std::map<std::wstring, std::wstring>>
xfReadQueryRecords(const std::filesystem::path& path);

// The list becomes the help documents of a query result file: one descriptor per record, its key from the
// column XKEYUN, its title from XTITLE, its path from XPATHD and its class from XHLPCL. Answers the number
// of descriptors.
long xfLoadHelpDocumentsFromQueryFile(const std::filesystem::path& path, xfKVHDCList& list);
