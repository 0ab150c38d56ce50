#pragma once
// One component of the maker's component catalogue ("catalog.xml"): a program or library that some product
// of the maker installed, with its version data and where it lives. A new entry has empty texts and zero
// numbers.
#include <cstdint>
#include <ctime>
#include <string>

struct CAHComponentInfo {
    std::int16_t type = 0;
    std::wstring name; // the key of a component
    std::wstring fileName;
    std::wstring fileVersion;
    std::wstring productName;
    std::wstring productVersion;
    std::wstring description; // the catalogue is sorted by it
    std::wstring lastUpdate;
    std::int32_t size = 0;
    std::time_t modificationTime = 0; // 0 when the catalogue gave none that reads
    int system = 0;
    int shared = 0;
    int autoVersion = 0;
    int updateIfExist = 0;
    int addToMenu = 0;
    std::wstring filePath; // the folder of the file
    std::wstring remotePath;
};
