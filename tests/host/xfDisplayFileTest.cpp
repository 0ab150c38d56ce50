// The walk of a display-file description into the format and field models, read from a packed fixture,
// and the window-format stack entry texts.
#include "xfDisplayFile.h"

#include "WDFFile.h"
#include "kvHostEnvironmentFixture.h"
#include "kvTestSupport.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfSubfileModelEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DisplayFileWalk : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        fs::create_directories(scratch.path() / "cache");
        container = scratch.path() / "cache" / "WALKF.wdf";
        WDFFile file;
        ASSERT_TRUE(file.Open(container, WDFFile::modeCreate | WDFFile::modeWrite));
        ASSERT_EQ(file.CreateFrom(kvtest::SourceFolder() / "tests/host/data/dspf/WALKF.xml"), 1);
        ASSERT_TRUE(file.Close());
    }
    // The names of the contained models of one kind, in their order.
    template <class Model> static std::vector<std::wstring> Names(const xfFormatModel& format) {
        std::vector<std::wstring> names;
        for (const auto& model : format.GetContainedModels()) {
            if (const auto* contained = dynamic_cast<const Model*>(model.get())) {
                names.push_back(contained->GetName());
            }
        }
        return names;
    }

    fs::path container;
    xfFormatModel master;
};

TEST_F(DisplayFileWalk, PlacesFormatsByRowAndSkipsIncompleteComponents) {
    xfDisplayFile file;
    ASSERT_EQ(file.ParseLocalFile(container, master), 1);
    EXPECT_EQ(master.GetName(), L"WALKF");
    // Read as C(10), A(3), B(10), SFL(5): ascending rows, B after C on the same row; the format without
    // a name, the one without a kind and the component without XFSTYP are not there.
    EXPECT_EQ(Names<xfFormatModel>(master), (std::vector<std::wstring>{L"FMTA", L"SFL", L"FMTC", L"FMTB"}));
    EXPECT_NE(dynamic_cast<xfSubfileModelEx*>(master.FindFormat(L"SFL")), nullptr);
    EXPECT_EQ(dynamic_cast<xfSubfileModelEx*>(master.FindFormat(L"FMTC")), nullptr);
    // Every contained format hangs under the master and numbers in it.
    for (const auto& model : master.GetContainedModels()) {
        EXPECT_EQ(model->GetOwner(), &master);
        EXPECT_EQ(model->GetMasterLink(), &master);
        EXPECT_GT(model->GetSequenceNumber(), kSequenceBase);
    }
    EXPECT_GT(file.GetDescriptionTime(), 0);
    // The unpacked description is gone once it was walked.
    EXPECT_FALSE(fs::exists(fs::path(container).replace_extension(".xml")));
}

TEST_F(DisplayFileWalk, ReadsFieldsWithoutTheFormatPrefixAndKindsLargeObjects) {
    xfDisplayFile file;
    ASSERT_EQ(file.ParseLocalFile(container, master), 1);
    xfFormatModel* format = master.FindFormat(L"FMTC");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(Names<xfFieldModel>(*format),
              (std::vector<std::wstring>{L"NAME", L"WLOB_DOC", L"WLOB_PFX", L"WLOB_PLAIN"}));
    struct Expected {
        const wchar_t* name;
        int kind;
    };
    for (const Expected& e :
         {Expected{L"NAME", 1}, Expected{L"WLOB_DOC", kFieldKindLargeObject},
          Expected{L"WLOB_PFX", kFieldKindLargeObject}, Expected{L"WLOB_PLAIN", kFieldKindDefault}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(e.name)));
        xfFieldModel* field = format->FindField(e.name, false);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetComponentKind(), e.kind);
        EXPECT_EQ(field->GetOwner(), format);
    }
    ASSERT_NE(master.FindFormat(L"SFL"), nullptr);
}

TEST_F(DisplayFileWalk, KeywordEntriesNeedAnId) {
    xfDisplayFile file;
    ASSERT_EQ(file.ParseLocalFile(container, master), 1);
    EXPECT_EQ(master.GetKeyAttributes().GetSize(), 1u);
    EXPECT_EQ(master.GetHelpDocuments().GetSize(), 1u);
    EXPECT_EQ(master.FindAttribute(0), nullptr);
}

TEST_F(DisplayFileWalk, ABadContainerLeavesNoHelpOrKeysBehind) {
    xfDisplayFile file;
    ASSERT_EQ(file.ParseLocalFile(container, master), 1);
    ASSERT_EQ(master.GetHelpDocuments().GetSize(), 1u);
    const std::string good = kvtest::ReadFile(container);
    for (const std::string& broken :
         {std::string("not a container"), good.substr(0, 796) + "PK garbage", "XXXX" + good.substr(4)}) {
        kvtest::WriteFile(container, broken);
        EXPECT_EQ(file.ParseLocalFile(container, master), 0);
        EXPECT_EQ(master.GetHelpDocuments().GetSize(), 0u);
        EXPECT_EQ(master.GetKeyAttributes().GetSize(), 0u);
        EXPECT_FALSE(fs::exists(fs::path(container).replace_extension(".xml")));
    }
    EXPECT_EQ(file.ParseLocalFile(scratch.path() / "cache" / "missing.wdf", master), 0);
}

TEST_F(DisplayFileWalk, AContainerWithoutADescriptionRootReadsNothing) {
    const fs::path other = scratch.path() / "cache" / "OTHER.xml";
    kvtest::WriteFile(other, "<?xml version=\"1.0\"?><KVDOC><DSPFILE XFFMTN=\"INNER\"/></KVDOC>");
    WDFFile packed;
    ASSERT_TRUE(packed.Open(container, WDFFile::modeCreate | WDFFile::modeWrite));
    ASSERT_EQ(packed.CreateFrom(other), 1);
    ASSERT_TRUE(packed.Close());
    xfDisplayFile file;
    EXPECT_EQ(file.ParseLocalFile(container, master), 0);
    EXPECT_TRUE(master.GetContainedModels().IsEmpty());
}

TEST(DisplayFileFieldList, SplitsWhatIsThere) {
    struct Case {
        const wchar_t* text;
        xfWindowStackEntry expected;
    };
    const wchar_t* key = L"ABCDEFGHIJKLMNOPQR";
    const Case cases[] = {
        {L"ABCDEFGHIJKLMNOPQR,REC,WIN,FUR,Y", {key, L"REC", L"WIN", L"FUR", true}},
        {L"ABCDEFGHIJKLMNOPQR,REC,WIN,FUR,N", {key, L"REC", L"WIN", L"FUR", false}},
        {L"ABCDEFGHIJKLMNOPQR,REC,WIN,FUR,", {key, L"REC", L"WIN", L"FUR", true}},
        {L"ABCDEFGHIJKLMNOPQR,REC,WIN,FUR,X", {key, L"REC", L"WIN", L"FUR", true}},
        {L"ABCDEFGHIJKLMNOPQR,REC,WIN,FUR,NO,MORE", {key, L"REC", L"WIN", L"FUR", false}},
        {L"ABCDEFGHIJKLMNOPQR;REC,,FUR,N", {key, L"REC", L"", L"FUR", false}},
        {L"ABCDEFGHIJKLMNOPQR,REC", {key, L"REC", L"", L"", true}},
        {L"ABCDEFGHIJKLMNOPQR,", {key, L"", L"", L"", true}},
        {L"ABCDEFGHIJKLMNOPQR", {key, L"", L"", L"", true}},
        {L"SHORT", {L"SHORT", L"", L"", L"", true}},
        {L"", {L"", L"", L"", L"", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        xfWindowStackEntry entry{L"old", L"old", L"old", L"old", false};
        xfDisplayFile::ParseFieldList(c.text, entry);
        EXPECT_EQ(entry.key, c.expected.key);
        EXPECT_EQ(entry.recordName, c.expected.recordName);
        EXPECT_EQ(entry.windowRecordName, c.expected.windowRecordName);
        EXPECT_EQ(entry.further, c.expected.further);
        EXPECT_EQ(entry.flag, c.expected.flag);
    }
}

TEST(DisplayFileFieldList, FormatsFivePartsAndReadsThemBack) {
    for (const bool flag : {true, false}) {
        const xfWindowStackEntry entry{L"ABCDEFGHIJKLMNOPQR", L"REC", L"WIN", L"FUR", flag};
        const std::wstring text = xfDisplayFile::FormatFieldList(entry);
        EXPECT_EQ(text, flag ? L"ABCDEFGHIJKLMNOPQR,REC,WIN,FUR,Y" : L"ABCDEFGHIJKLMNOPQR,REC,WIN,FUR,N");
        xfWindowStackEntry back;
        xfDisplayFile::ParseFieldList(text, back);
        EXPECT_EQ(back.recordName, L"REC");
        EXPECT_EQ(back.flag, flag);
    }
}

} // namespace
