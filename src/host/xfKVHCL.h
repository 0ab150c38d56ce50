#pragma once
// Help classes: the classes of the host's help library, each with its code, its folder and its documents.
#include "xfKVHDC.h"
#include "xfObjectArray.h"

#include <string>

class xfKVHCL {
public:
    virtual ~xfKVHCL() = default;
    int m_id = 0;        // XHLPCL
    std::wstring m_code; // XHLPCD
    std::wstring m_path; // XPATHA
    xfKVHDCList m_documents;
};

class xfKVHCLList : public xfObjectArray<xfKVHCL> {
public:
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
