#pragma once
// The maker's component catalogue: "catalog.xml" in the common data folder (xfInstallation.h). CATALOG
// elements, which may nest, hold COMPONENT elements whose properties are the entry's values:
//   Name, Filename, FileVersion, FilePath, RemotePath, ProductName, ProductVersion, Description, LastUpdate
//       texts
//   Type, Size
//       decimal numbers (16 and 32 bits; out of range values stop at the limit)
//   AutoVersion, UpdateIfExist, AddToMenu, System, Shared
//       set when the text begins with "Y" (upper case only)
//   MTime
//       "yyyy-mm-dd" and, from position 11, "hh.mm.ss": local time; kept only when both are a real date
//       and time
// Other elements are skipped with everything they hold. The components are sorted by description
// (character by character, case included); entries of equal description keep their order in the file.
#include "CAHComponentInfo.h"
#include "xfObjectArray.h"

#include <cstddef>
#include <string>
#include <string_view>

class CAHCatalog {
public:
    // The default path "<common data folder>/catalog.xml"; nothing loaded.
    CAHCatalog();
    // The given catalogue file, loaded at once.
    explicit CAHCatalog(std::wstring_view path);
    virtual ~CAHCatalog() = default;
    CAHCatalog(const CAHCatalog&) = delete;
    CAHCatalog& operator=(const CAHCatalog&) = delete;

    // Reads the catalogue file again; a file that is missing or does not parse leaves the catalogue empty.
    // Returns the number of components.
    std::size_t Load();
    // The first component (in sorted order) whose name equals `name` exactly: its position counted from 1,
    // with a copy of it in `out`; 0 when there is none.
    std::size_t FindComponent(std::wstring_view name, CAHComponentInfo& out) const;

    [[nodiscard]] const xfObjectArray<CAHComponentInfo>& GetComponents() const { return m_components; }
    [[nodiscard]] const std::wstring& GetPath() const { return m_path; }
    [[nodiscard]] const std::wstring& GetCommonDataFolder() const { return m_commonDataFolder; }

private:
    std::wstring m_path;
    std::wstring m_commonDataFolder;
    xfObjectArray<CAHComponentInfo> m_components;
};
