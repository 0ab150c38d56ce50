// The walk of a display-file description into the format and field models, read from a packed fixture,
// and the window-format stack entry texts.
#include "xfDisplayFile.h"

#include "WDFFile.h"
#include "kvHostEnvironmentFixture.h"
#include "kvTestSupport.h"
#include "xfDescriptionLimits.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfSubfileModelEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Packs a description into a container, has ParseLocalFile walk it into a master format, and
// checks the tree of formats and fields that results. SetUp builds the container from a fixture
// document, and tests that need other content write over it at the same path. The walk unpacks the
// description beside the container, so several tests also check that no .xml stays behind. The
// tests after this fixture use neither container nor master: they turn window stack entries into
// text and back.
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
            // The cast also accepts derived classes, which is why the subfile SFL appears in a
            // list of xfFormatModel names. Models of another kind are passed over without
            // disturbing the order.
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
    // Both formats are found by name, but just SFL has the subfile class, so the class follows
    // from the description and is not the same for all formats.
    EXPECT_NE(dynamic_cast<xfSubfileModelEx*>(master.FindFormat(L"SFL")), nullptr);
    EXPECT_EQ(dynamic_cast<xfSubfileModelEx*>(master.FindFormat(L"FMTC")), nullptr);
    // Every contained format hangs under the master and numbers in it.
    for (const auto& model : master.GetContainedModels()) {
        // Owner and master link are the same object at this level; for the fields of a format the
        // owner is that format, as the next test checks.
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
    // WLOB_PLAIN begins like the two large objects and still gets the default kind, so the name by
    // itself does not make a field a large object.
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
    // One entry of each sort has an id and is kept. The lookup of attribute 0 makes sure that an
    // entry without an id was not stored under zero instead.
    EXPECT_EQ(master.GetKeyAttributes().GetSize(), 1u);
    EXPECT_EQ(master.GetHelpDocuments().GetSize(), 1u);
    EXPECT_EQ(master.FindAttribute(0), nullptr);
}

TEST_F(DisplayFileWalk, ABadContainerLeavesNoHelpOrKeysBehind) {
    xfDisplayFile file;
    // The good parse comes first so that the master holds a help document and a key. Without it,
    // the zero counts below would also hold for a parser that clears nothing on failure.
    ASSERT_EQ(file.ParseLocalFile(container, master), 1);
    ASSERT_EQ(master.GetHelpDocuments().GetSize(), 1u);
    // The bytes are kept in memory because the loop overwrites the container, and two of the
    // broken versions are cut from the good one.
    const std::string good = kvtest::ReadFile(container);
    // The three versions fail at different depths: no container at all, a good beginning of 796
    // bytes followed by junk, and a file whose first four characters alone are wrong.
    for (const std::string& broken :
         {std::string("not a container"), good.substr(0, 796) + "PK garbage", "XXXX" + good.substr(4)}) {
        kvtest::WriteFile(container, broken);
        EXPECT_EQ(file.ParseLocalFile(container, master), 0);
        EXPECT_EQ(master.GetHelpDocuments().GetSize(), 0u);
        EXPECT_EQ(master.GetKeyAttributes().GetSize(), 0u);
        EXPECT_FALSE(fs::exists(fs::path(container).replace_extension(".xml")));
    }
    // A path with no file gives the same 0 as a damaged container, so a caller cannot tell the two
    // apart by the result.
    EXPECT_EQ(file.ParseLocalFile(scratch.path() / "cache" / "missing.wdf", master), 0);
}

TEST_F(DisplayFileWalk, AContainerWithoutADescriptionRootReadsNothing) {
    const fs::path other = scratch.path() / "cache" / "OTHER.xml";
    // The document is well formed and does hold a DSPFILE, but one level below the root. Packing
    // it succeeds, so the refusal comes from the walk, which wants DSPFILE as the root itself.
    kvtest::WriteFile(other, "<?xml version=\"1.0\"?><KVDOC><DSPFILE XFFMTN=\"INNER\"/></KVDOC>");
    WDFFile packed;
    ASSERT_TRUE(packed.Open(container, WDFFile::modeCreate | WDFFile::modeWrite));
    ASSERT_EQ(packed.CreateFrom(other), 1);
    ASSERT_TRUE(packed.Close());
    xfDisplayFile file;
    EXPECT_EQ(file.ParseLocalFile(container, master), 0);
    EXPECT_TRUE(master.GetContainedModels().IsEmpty());
}

// A description of `formats` record formats of `fields` output fields each.
std::string ManyFieldsDescription(int formats, int fields) {
    // Formats are named R0, R1 and so on, and fields F0, F1 and so on within each format, so no
    // name repeats where it would matter. All fields share one position, which leaves their number
    // as the thing under test.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DSPFILE XFFMTN=\"MANYF\" XFTYPE=\"1\" "
                       "XFSIZX=\"132\" XFSIZY=\"27\"><CHILDREN>";
    for (int f = 0; f < formats; ++f) {
        text += "<FORMAT XFSTYP=\"0\" XFFMTN=\"R" + std::to_string(f) +
                "\" XFTYPE=\"1\" XFPOSX=\"1\" XFPOSY=\"1\" XFSIZX=\"132\" XFSIZY=\"27\"><CHILDREN>";
        for (int i = 0; i < fields; ++i) {
            text += "<FIELD XFSTYP=\"1\" XFFLDN=\"F" + std::to_string(i) +
                    "\" XFFLDT=\"A\" XFLEN=\"1\" XFCTYP=\"2\" XFPOSX=\"1\" XFPOSY=\"1\" XFSIZX=\"1\" "
                    "XFSIZY=\"1\"/>";
        }
        text += "</CHILDREN></FORMAT>";
    }
    return text + "</CHILDREN></DSPFILE>\n";
}

TEST_F(DisplayFileWalk, ADescriptionBeyondWhatAScreenHoldsIsRefusedAndNotKept) {
    // Whole-number division gives the most full formats that fit the file's bound. With a bound of
    // 10 and 3 fields per format it would give 3: 9 fields fit, and a fourth format makes 12. The
    // last two cases test the field bound only while perFile + 1 stays within
    // kMaxDisplayFileFormats.
    const int perFile = kMaxDisplayFileFields / kMaxFormatFields;
    const struct {
        const char* name;
        int formats;
        int fields;
        bool read;
    } cases[] = {
        {"a full screen of fields", 1, kMaxFormatFields, true},
        {"one field more than the screen has positions", 1, kMaxFormatFields + 1, false},
        {"the first format with 50,000 fields", 1, 50000, false},
        {"as many formats as a display file holds", kMaxDisplayFileFormats, 1, true},
        {"one format more", kMaxDisplayFileFormats + 1, 1, false},
        {"full screens up to the file's bound", perFile, kMaxFormatFields, true},
        {"one full screen more", perFile + 1, kMaxFormatFields, false},
    };
    const fs::path description = scratch.path() / "cache" / "MANYF.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::WriteFile(description, ManyFieldsDescription(c.formats, c.fields));
        WDFFile packed;
        // The container is created anew for each case, because an accepted one stays on disk and a
        // refused one is gone.
        ASSERT_TRUE(packed.Open(container, WDFFile::modeCreate | WDFFile::modeWrite));
        ASSERT_EQ(packed.CreateFrom(description), 1);
        ASSERT_TRUE(packed.Close());
        xfFormatModel read;
        xfDisplayFile file;
        EXPECT_EQ(file.ParseLocalFile(container, read), c.read ? 1 : 0);
        // A refused description leaves nothing read and no container to be read again.
        EXPECT_EQ(fs::exists(container), c.read);
        // For a refused description the count must be 0, not the number of formats read before the
        // bound was passed.
        EXPECT_EQ(read.GetContainedModels().GetSize(), c.read ? static_cast<std::size_t>(c.formats) : 0u);
        if (c.read) {
            EXPECT_EQ(read.FindFormat(L"R0")->GetContainedModels().GetSize(),
                      static_cast<std::size_t>(c.fields));
        }
    }
}

TEST(DisplayFileFieldList, SplitsWhatIsThere) {
    struct Case {
        const wchar_t* text;
        xfWindowStackEntry expected;
    };
    const wchar_t* key = L"ABCDEFGHIJKLMNOPQR";
    // The key is the first 18 characters, and the one after it is skipped whether it is a comma or
    // a semicolon. A text shorter than that becomes the key as a whole. The flag is false when the
    // fifth part begins with N, as in N and NO,MORE; an empty, missing or other part gives true.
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
        // The entry starts with old values so that a part missing from the text has to be cleared,
        // and with a false flag so that the default of true has to be set by the parser.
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
        // Writing is stricter than reading: true is written as Y, although the parser would also
        // take an empty last part as true.
        EXPECT_EQ(text, flag ? L"ABCDEFGHIJKLMNOPQR,REC,WIN,FUR,Y" : L"ABCDEFGHIJKLMNOPQR,REC,WIN,FUR,N");
        xfWindowStackEntry back;
        xfDisplayFile::ParseFieldList(text, back);
        EXPECT_EQ(back.recordName, L"REC");
        EXPECT_EQ(back.flag, flag);
    }
}

} // namespace
