// The print box's list of spooled files as the host program writes it: never more spooled files or longer
// texts than the list keeps, and appended to what the list held.
#include "kvFuzzCheck.h"
#include "kvFuzzMemoryFile.h"
#include "xfPrintBox.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = kvfuzz::MemoryFilePath(data, size);
    xfObjectArray<xfPrintBox> files;
    files.Add(std::make_unique<xfPrintBox>());
    const int added = xfReadPrintBoxFile(path, files);
    kvfuzz::Check(added >= 0 && files.GetSize() == static_cast<std::size_t>(added) + 1);
    kvfuzz::Check(files.GetSize() <= kPrintBoxMaxFiles);
    for (std::size_t i = 0; i < files.GetSize(); ++i) {
        const xfPrintBox& file = *files.GetAt(i);
        for (const std::wstring* text :
             {&file.m_description, &file.m_name, &file.m_firstLink, &file.m_secondLink}) {
            kvfuzz::Check(text->size() <= kPrintBoxMaxText);
        }
        kvfuzz::Check(file.m_localFile.empty());
    }
    return 0;
}
