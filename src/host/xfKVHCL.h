#pragma once
// Help classes: the classes of the host's help library, each with its code, its folder and its documents.
#include "xfKVHDC.h"
#include "xfObjectArray.h"

#include <filesystem>
#include <string>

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
