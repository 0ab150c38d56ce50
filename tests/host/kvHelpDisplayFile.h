#pragma once
// The display file of the help tests (tests/host/data/dspf/HELPKF.xml), packed and read into a master
// format as the host's answer leaves it: named HELPKF, in the given library.
#include "WDFFile.h"
#include "kvTestSupport.h"
#include "xfDisplayFile.h"
#include "xfFormatModel.h"

#include <gtest/gtest.h>

namespace kvtest {

inline void LoadHelpDisplayFile(const std::filesystem::path& folder, xfFormatModel& master,
                                const std::wstring& library) {
    const std::filesystem::path container = folder / "HELPKF.wdf";
    WDFFile packed;
    ASSERT_TRUE(packed.Open(container, WDFFile::modeCreate | WDFFile::modeWrite));
    ASSERT_EQ(packed.CreateFrom(SourceFolder() / "tests/host/data/dspf/HELPKF.xml"), 1);
    ASSERT_TRUE(packed.Close());
    xfDisplayFile file;
    ASSERT_EQ(file.ParseLocalFile(container, master), 1);
    master.GetHeader().displayFileName = L"HELPKF";
    master.GetHeader().displayFileLibrary = library;
}

} // namespace kvtest
