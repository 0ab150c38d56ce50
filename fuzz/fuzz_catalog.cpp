// The component catalogue is a file other programs of the maker write: any text in it must load into a
// sorted list whose entries can be found by name.
#include "CAHCatalog.h"
#include "kvFuzzCheck.h"
#include "kvFuzzScratch.h"
#include "xfFileHelpers.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string_view>

using kvfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = kvfuzz::ScratchFolder() / "catalog.xml";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CAHCatalog catalog(xfFromPath(file));
    const auto& components = catalog.GetComponents();
    for (std::size_t i = 1; i < components.GetSize(); ++i) {
        Check(!(components[i]->description < components[i - 1]->description));
    }
    for (std::size_t i = 0; i < components.GetSize(); ++i) {
        CAHComponentInfo found;
        const std::size_t position = catalog.FindComponent(components[i]->name, found);
        Check(position >= 1 && position <= i + 1 && found.name == components[i]->name);
        Check(components[i]->modificationTime >= 0);
    }
    // Loading again gives the same list.
    const std::size_t count = components.GetSize();
    Check(catalog.Load() == count);
    return 0;
}
