// The record-format model: the format tree a display file makes, its links and sequence numbers, growth
// as children come, the lookups, the displayed and protect flags, the format keywords, the session link
// and its QUIT, and what the formats keep in their job.
#include "xfFormatModel.h"
#include "kvFormatTree.h"
#include "kvTestSupport.h"
#include "xfUserSeparators.h"
#include "za400EnvironmentControl.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using kvtest::FakeFormatJob;

// Keyword texts in these tests come in parts: T(...) carries the condition and R(...) the value.
// The text "T(31);R(ROW   COL  );" therefore gives condition 31 and the two names in R. A text
// without a T part has no condition.
std::unique_ptr<xfAttribute> Entry(int id, const std::wstring& text) {
    return std::make_unique<xfAttribute>(id, text);
}

// Makes a field that is not attached yet, so a test can still set its hidden flag or component
// kind before a format takes it. The line comes before the column in the arguments, and a test
// that only cares about height can leave column and width at their defaults.
std::unique_ptr<xfFieldModel> Field(const std::wstring& name, int line, int height = 1, int column = 2,
                                    int width = 10) {
    auto field = std::make_unique<xfFieldModel>(name, L'A');
    field->SetPosY(line);
    field->SetSizeY(height);
    field->SetPosX(column);
    field->SetSizeX(width);
    return field;
}

// The format starts in column 1, and its line and height are what the growth rules work on: its
// owner must hold it down to line + height - 1. Nothing is linked here; job, owner and sequence
// number come when a parent takes it.
std::unique_ptr<xfFormatModel> Format(const std::wstring& name, int type, int line, int height,
                                      int width = 80) {
    auto format = std::make_unique<xfFormatModel>();
    format->SetName(name);
    format->SetRecordType(type);
    format->SetPosX(1);
    format->SetPosY(line);
    format->SetSizeX(width);
    format->SetSizeY(height);
    return format;
}

// Hands the child to its parent and returns a plain pointer to it. The parent owns the model from
// then on, so the pointer is good only while the parent keeps the child.
template <class T> T* Add(xfFormatModel& parent, std::unique_ptr<T> child) {
    // Taken before the move, since the unique_ptr is empty afterwards.
    T* raw = child.get();
    // The choice is made at compile time because the parent has a separate entry point for fields
    // and for formats, and only the one that fits T may be compiled.
    if constexpr (std::is_same_v<T, xfFieldModel>) {
        parent.AddFieldModel(std::move(child));
    } else {
        parent.AddFormatModel(std::move(child));
    }
    return raw;
}

// The fixture display file, read into a master format linked to a job.
class FormatTree : public ::testing::Test {
protected:
    // The job is linked before the description is read, so the models made by the reading can be
    // checked for the same link. A fatal failure here makes googletest skip the test body, which
    // spares the tests a half-read tree.
    void SetUp() override {
        master.SetJobLink(&job);
        const kvtest::DisplayFileFixture fixture("formatTree.xml");
        ASSERT_NE(fixture.Root(), nullptr);
        kvtest::ReadDisplayFile(fixture.Root(), master);
    }
    // Only for names that the fixture holds: the expectation reports a missing format without
    // stopping the test, and the reference is formed from the pointer all the same. Tests for
    // unknown names call FindFormat directly.
    xfFormatModel& F(const wchar_t* name) {
        xfFormatModel* format = master.FindFormat(name);
        EXPECT_NE(format, nullptr) << "format " << testing::PrintToString(std::wstring(name));
        return *format;
    }

    // Members are destroyed in reverse order of declaration, so the job has to stand before the
    // master format, which keeps a plain pointer to it.
    FakeFormatJob job; // outlives the formats
    xfFormatModel master;
};

// Two links are easy to confuse here. The owner is the format that directly holds a model, while
// the parent is the outermost format of the display file, whatever the depth. The outermost format
// itself has neither.
TEST_F(FormatTree, LinksEveryModelToJobOwnerAndMasterWithSequenceNumbers) {
    EXPECT_EQ(master.GetName(), L"CUSTDSPF");
    EXPECT_EQ(master.GetSizeX(), 80);
    EXPECT_EQ(master.GetParentModel(), nullptr);
    EXPECT_EQ(master.GetOwnerModel(), nullptr);
    EXPECT_EQ(master.GetSequenceNumber(), kSequenceBase);
    ASSERT_EQ(master.GetContainedModels().GetSize(), 6u);

    xfFormatModel& win = F(L"KVWIN");
    xfFormatModel& winrec = F(L"KVWINREC");
    EXPECT_EQ(winrec.GetOwnerModel(), &win);
    EXPECT_EQ(winrec.GetParentModel(), &master);
    xfFieldModel* answer = winrec.FindField(L"ANSWER", false);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetOwner(), &winrec);
    EXPECT_EQ(answer->GetMasterLink(), &master);
    // ANSWER lies two levels down, in a record inside KVWIN, yet its parent is the display file's
    // format and not KVWINREC, which is its owner.
    EXPECT_EQ(answer->GetParentModel(), &master);
    EXPECT_EQ(answer->GetJobLink(), &job);
    EXPECT_EQ(winrec.GetJob(), &job);

    // One counter for the whole display file, on the outermost format: two levels down included, and
    // the format-level fields of the fields list too.
    const struct {
        const wchar_t* format;
        const wchar_t* field; // nullptr: the format itself
        int sequence;
    } cases[] = {
        {L"KVHEAD", nullptr, 0x9001},    {L"KVHEAD", L"TITLE", 0x9002},    {L"KVHEAD", L"DATE", 0x9003},
        {L"KVLISTCTL", nullptr, 0x9005}, {L"KVLIST", L"NOTE", 0x900B},     {L"KVWIN", nullptr, 0x900C},
        {L"KVWINREC", nullptr, 0x900D},  {L"KVWINREC", L"ANSWER", 0x900E}, {L"KVHID", L"FLAG", 0x9013},
    };
    for (const auto& c : cases) {
        // Both branches are cast to the base class because a conditional expression needs one
        // common type, and field and format pointers have none that the compiler would pick by
        // itself.
        const xfBaseModel* model = c.field != nullptr
                                       ? static_cast<xfBaseModel*>(F(c.format).FindField(c.field, false))
                                       : static_cast<xfBaseModel*>(&F(c.format));
        // Stops before the dereference below when a field name of the table is not found.
        ASSERT_NE(model, nullptr) << testing::PrintToString(std::wstring(c.format));
        EXPECT_EQ(model->GetSequenceNumber(), c.sequence) << testing::PrintToString(std::wstring(c.format));
    }
    // TOTAL sits in the separate fields list, which FindField does not search, so it is fetched by
    // its original name. Its number falls between DATE (0x9003) and KVLISTCTL (0x9005), which
    // shows that the list draws on the same counter in reading order.
    xfFieldModel* total = F(L"KVHEAD").FindFieldByOriginalName(L"TOTAL");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->GetSequenceNumber(), 0x9004);
    // Asking for a number uses it up. FLAG holds 0x9013, the last one given, so the master returns
    // 0x9014; the nested record then returns 0x9015, because its request goes up to the same
    // counter instead of one of its own.
    EXPECT_EQ(master.NextSequence(), 0x9014);
    EXPECT_EQ(winrec.NextSequence(), 0x9015);
}

// Two kinds of name are at work: the name as described, and a tag form in which the special
// characters are replaced by letters. Indicator and changed tags are built on either form by
// adding IND99 or OUT99, and the method's suffix ByTag or ByName tells which.
TEST_F(FormatTree, DescriptionTagsAndNames) {
    xfFormatModel& head = F(L"KVHEAD");
    EXPECT_EQ(head.GetTagName(), L"KVdHEADp");
    EXPECT_EQ(head.GetAlternativeName(), L"HEADALT");
    EXPECT_EQ(head.GetInitialName(), L"KVHEAD");
    EXPECT_EQ(head.GetDescription(), L"Testata");
    EXPECT_EQ(head.GetBaseStyle(), 1342177280u);
    EXPECT_EQ(head.GetExtendedStyle(), 4u);
    EXPECT_EQ(head.GetDPosX(), 2);
    EXPECT_EQ(head.GetDPosY(), 3);
    EXPECT_EQ(head.GetQualifierTexts().xfg, L"G1");
    EXPECT_EQ(F(L"KVLIST").GetRecordType(), kRecordTypeSubfile);
    EXPECT_EQ(F(L"KVHID").GetHiddenFlag(), 1);
    EXPECT_EQ(F(L"KVLIST").GetDPosX(), -1);
    EXPECT_EQ(head.GetIndicatorTagByTag(), L"KVdHEADpIND99");
    EXPECT_EQ(head.GetChangedTagByName(), L"KVHEADOUT99");

    xfFormat format;
    // Setting the name also makes the tag name: $ becomes d, # becomes p and @ becomes r, so
    // X$Y#Z@W gives XdYpZrW. The name itself keeps its characters, as the ByName tag below shows.
    format.SetName(L"X$Y#Z@W");
    EXPECT_EQ(format.GetTagName(), L"XdYpZrW");
    EXPECT_EQ(format.GetIndicatorTagByTag(), L"XdYpZrWIND99");
    EXPECT_EQ(format.GetChangedTagByTag(), L"XdYpZrWOUT99");
    EXPECT_EQ(format.GetIndicatorTagByName(), L"X$Y#Z@WIND99");
    // A tag set by hand goes through the same kind of replacement: the pound sign becomes p and
    // the section sign r, so the stored tag is ApBr.
    format.SetTagName(L"A\u00A3B\u00A7");
    EXPECT_EQ(format.GetTagName(), L"ApBr");
    // A format answers to its name and to its current tag alike. The comparison is exact in case,
    // so the lower-case form of the same name is refused.
    for (const wchar_t* name : {L"X$Y#Z@W", L"ApBr"}) {
        EXPECT_TRUE(format.MatchesName(name));
    }
    EXPECT_FALSE(format.MatchesName(L"x$y#z@w"));
}

// FindFormat starts with the format it is called on and accepts the name, the tag or the
// alternative name, exact in case. An empty name finds nothing, which keeps formats without an
// alternative name from matching it.
TEST_F(FormatTree, LookupsByNameAndPosition) {
    EXPECT_EQ(master.FindFormat(L"CUSTDSPF"), &master);
    EXPECT_EQ(master.FindFormat(L"KVdHEADp"), &F(L"KVHEAD"));
    EXPECT_EQ(master.FindFormat(L"HEADALT"), &F(L"KVHEAD"));
    EXPECT_EQ(master.FindFormat(L"kvhead"), nullptr);
    EXPECT_EQ(master.FindFormat(L""), nullptr);
    EXPECT_EQ(master.FindContainedModel(L"KVWINREC"), &F(L"KVWINREC"));
    // Unlike FindFormat, this lookup covers only what the format contains, so the master does not
    // find itself.
    EXPECT_EQ(master.FindContainedModel(L"CUSTDSPF"), nullptr);
    // The reverse of a name lookup: it returns the format that refers to the given one. KVLISTCTL
    // is the control record that names KVLIST as its subfile.
    EXPECT_EQ(master.FindFormatNaming(L"KVLIST"), &F(L"KVLISTCTL"));
    EXPECT_EQ(master.FindFormatNaming(L""), nullptr);

    // Fields: the format's own, with formats one level down, never two.
    xfFieldModel* title = F(L"KVHEAD").FindField(L"TITLE", false);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(master.FindField(L"TITLE", false), nullptr);
    EXPECT_EQ(master.FindField(L"TITLE", true), title);
    // ANSWER belongs to KVWINREC, which lies inside KVWIN, so it is two levels below the master
    // and out of reach even with nested formats allowed. FindFormatField gets to it by finding the
    // format first.
    EXPECT_EQ(master.FindField(L"ANSWER", true), nullptr);
    EXPECT_EQ(master.FindFormatField(L"KVWINREC", L"ANSWER"), F(L"KVWINREC").FindField(L"ANSWER", false));
    EXPECT_EQ(F(L"KVHEAD").FindField(L"TOTAL", false), nullptr); // a format-level field
    EXPECT_NE(F(L"KVHEAD").FindFieldByOriginalName(L"TOTAL"), nullptr);
    EXPECT_EQ(F(L"KVHEAD").FindReferencedField(L"TITLE", 3), title);

    title->SetValue(L"Clienti", false);
    EXPECT_EQ(F(L"KVHEAD").FindFieldValue(L"TITLE"), std::optional<std::wstring>(L"Clienti"));
    // A missing field gives no value at all, and not an empty text that could be taken for a blank
    // field.
    EXPECT_EQ(F(L"KVHEAD").FindFieldValue(L"NONE"), std::nullopt);

    // Shown-only lookups: a field hidden while indicator 50 is on is found only while it is off or shown.
    xfFormatModel& winrec = F(L"KVWINREC");
    xfFieldModel* answer = winrec.FindField(L"ANSWER", false);
    ASSERT_TRUE(answer->AddAttribute(Entry(2041, L"T(50);R(D);")));
    EXPECT_EQ(master.FindFieldAt(L"KVWINREC", L"ANSWER", false), answer);
    // The last argument asks for shown fields only. Without it the same field is found whatever
    // its indicators say, as the line above shows.
    EXPECT_EQ(master.FindFieldAt(L"KVWINREC", L"ANSWER", true), nullptr);
    EXPECT_EQ(winrec.FindFieldAtCell(7, 9), nullptr);
    // The condition is evaluated at each lookup against the record's own indicators, so switching
    // indicator 50 on is enough: nothing has to be read or laid out again before the field is
    // found by name and by cell.
    winrec.GetIndicators().SetIndicator(50, true);
    EXPECT_EQ(master.FindFieldAt(L"KVWINREC", L"ANSWER", true), answer);
    EXPECT_EQ(winrec.FindFieldAtCell(7, 9), answer);
    EXPECT_EQ(winrec.FindFieldAtCell(8, 9), nullptr);
    // The format name restricts the search. ANSWER exists in the display file, but not in KVHEAD.
    EXPECT_EQ(master.FindFieldAt(L"KVHEAD", L"ANSWER", false), nullptr);
}

// A size has two layers, the described value and a current one that covers it. The first value set
// becomes the description, and a later one goes on top.
TEST(FormatModel, GeometryOverridesCurrentOverDescription) {
    xfFormatModel format;
    format.SetSizeY(3);
    format.SetSizeY(5);
    // The qualified call bypasses the override and reads the described value, still 3 while the
    // format reports 5. Resetting the overrides uncovers that 3 again.
    EXPECT_EQ(format.xfFormat::GetSizeY(), 3);
    EXPECT_EQ(format.GetSizeY(), 5);
    format.ResetGeometryOverrides();
    EXPECT_EQ(format.GetSizeY(), 3);

    // Malformed numbers must not fail the reading. " 12px" gives 12, since the leading blank is
    // skipped and reading stops at the first letter; "-" and "x" hold no digits and give 0; a base
    // style that is no number falls back to the default style instead of 0.
    const std::string xml = "<COMP XFFMTN=\"BAD\" XFTYPE=\"x\" XFSIZY=\" 12px\" XFPOSY=\"-\" XFBSTY=\"zz\"/>";
    xmlDocPtr doc = xfXmlParseMemory(xml);
    ASSERT_NE(doc, nullptr);
    xfFormatModel bad;
    bad.ReadDescription(xmlDocGetRootElement(doc));
    // The document is freed before the checks, so whatever the model took from it has to be the
    // model's own copy.
    xmlFreeDoc(doc);
    EXPECT_EQ(bad.GetName(), L"BAD");
    EXPECT_EQ(bad.GetRecordType(), 0);
    EXPECT_EQ(bad.GetSizeY(), 12);
    EXPECT_EQ(bad.GetPosY(), 0);
    EXPECT_EQ(bad.GetBaseStyle(), kFormatDefaultBaseStyle);
}

// Every trace line written under `folder`.
std::string ReadTraces(const std::filesystem::path& folder) {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().parent_path().filename() == "TRACES") {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            all += text.str();
        }
    }
    return all;
}

// A hostile description (a numeric field 2,147,483,647 digits long with a value list, places and extents
// far off any screen) is read without a huge allocation: each number is brought within what a display
// file can hold and traced, and the display file still shows, takes values and lays out.
TEST(FormatModel, NumbersBeyondADisplayFileAreBoundedWhereTheyAreRead) {
    // The traces are read back from this folder after the display file has been used, so the
    // folder has to last until the end of the test.
    const kvtest::ScratchFolder scratch;
    za400EnvironmentControl environment;
    // Tracing has to be on before the description is read, as the corrected numbers are traced
    // while they are being read.
    environment.SetTraceEnabled(1);
    xfSetEnvironment(&environment);
    xfFormatModel master;
    const kvtest::DisplayFileFixture fixture("oversizedDescription.xml");
    ASSERT_NE(fixture.Root(), nullptr);
    kvtest::ReadDisplayFile(fixture.Root(), master);
    xfFormatModel* far = master.FindFormat(L"KVFAR");
    ASSERT_NE(far, nullptr);
    xfFieldModel* amount = far->FindField(L"AMOUNT", false);
    xfFieldModel* note = far->FindField(L"NOTE", false);
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(note, nullptr);

    // The bound depends on the attribute: sizes and places go up to 255, and the DPOS offsets also
    // allow -1, so -9 becomes -1 and not 0.
    EXPECT_EQ(far->GetSizeX(), 255);
    EXPECT_EQ(far->GetSizeY(), 255);
    EXPECT_EQ(far->GetPosX(), 1); // within bounds: as described
    EXPECT_EQ(far->GetPosY(), 255);
    EXPECT_EQ(far->GetDPosX(), -1);
    EXPECT_EQ(far->GetDPosY(), 255);
    // The limit on the length follows the field's type. The numeric AMOUNT stops at 63 digits,
    // while the character field NOTE may go up to 32767.
    EXPECT_EQ(amount->GetLength(), 63);
    EXPECT_EQ(amount->GetDecimals(), 2);
    EXPECT_EQ(amount->GetSizeX(), 255);
    EXPECT_EQ(amount->GetPosX(), 255);
    EXPECT_EQ(note->GetLength(), 32767);

    // Taken from the user's settings, since the listed value is stored in display form: 1 with two
    // decimals becomes 1.00 or 1,00 according to the decimal separator in force.
    const wchar_t point = xfGetUserSeparators().decimal;
    EXPECT_EQ(amount->GetValueList(), std::vector<std::wstring>{std::wstring(L"1") + point + L"00"});
    std::wstring shown;
    // Formatting works to the bounded length: the 8 characters of -12345.5 come out in a text of
    // exactly 63.
    amount->FormatForDisplay(shown, L"-12345.5");
    EXPECT_EQ(shown.size(), 63u);
    std::wstring plain;
    note->FormatPlainValue(plain, L"abc"); // blank-filled to its length
    EXPECT_EQ(plain.size(), 32767u);
    master.GetActiveFormats() = {L"KVFAR"};
    EXPECT_EQ(master.UpdateOverlay(), 0);
    EXPECT_EQ(far->GetSizeY(), 255);

    // The environment is a local object known to the rest of the program by pointer, so it is
    // taken out before it goes out of scope.
    xfSetEnvironment(nullptr);
    const std::string traces = ReadTraces(scratch.path());
    for (const char* line : {"KVFAR: XFSIZX 100000 outside 0..255, taken as 255",
                             "KVFAR: XFPOSY 2147483647 outside 0..255, taken as 255",
                             "KVFAR: XDPOSX -9 outside -1..255, taken as -1",
                             "AMOUNT: XFLEN 2147483647 outside 0..63, taken as 63",
                             "AMOUNT: XFSIZX 2147483647 outside 0..255, taken as 255",
                             "NOTE: XFLEN 100000000 outside 0..32767, taken as 32767"}) {
        EXPECT_NE(traces.find(line), std::string::npos) << line << "\n" << traces;
    }
    EXPECT_EQ(traces.find("XFPOSX 1 "), std::string::npos); // numbers within bounds are not traced
}

// What adding a child does to the height of the format that takes it.
TEST(FormatModel, GrowsToHoldWhatIsAddedAndNeverShrinks) {
    // Three cases keep 24 lines although the child ends below them: a subfile record, the
    // outermost format and a hidden field.
    struct Case {
        const char* name;
        int type;
        bool contained; // the format has a master
        bool childIsFormat;
        int line;
        int height;
        bool hidden;
        int expected;
    } cases[] = {
        {"field below the end", kRecordTypePlain, true, false, 22, 4, false, 25},
        {"field inside", kRecordTypePlain, true, false, 3, 1, false, 24},
        {"subfile record", kRecordTypeSubfile, true, false, 22, 4, false, 24},
        {"outermost format", kRecordTypePlain, false, false, 22, 4, false, 24},
        {"hidden field", kRecordTypePlain, true, false, 30, 1, true, 24},
        {"format below the end", kRecordTypePlain, true, true, 20, 10, false, 29},
        {"format inside", kRecordTypePlain, true, true, 2, 3, false, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfFormatModel master;
        xfFormatModel* format = &master;
        // A format grows only when another format holds it. For the contained cases the format
        // under test is therefore put into the master, and otherwise the master itself takes the
        // child.
        if (c.contained) {
            format = Add(master, Format(L"KVBODY", c.type, 1, 24));
        } else {
            master.SetSizeY(24);
        }
        if (c.childIsFormat) {
            Add(*format, Format(L"KVSUB", kRecordTypePlain, c.line, c.height));
        } else {
            auto field = Field(L"F", c.line, c.height);
            // The flag is set before the field is added, since growth is decided at the moment the
            // format takes the child.
            field->SetHiddenFlag(c.hidden ? 1 : 0);
            Add(*format, std::move(field));
        }
        EXPECT_EQ(format->GetSizeY(), c.expected);
        // Growth changes the described height as well as the current one, so resetting the
        // overrides would not bring the old height back.
        EXPECT_EQ(format->xfFormat::GetSizeY(), c.expected);
    }

    xfFormatModel master;
    xfFormatModel* body = Add(master, Format(L"KVBODY", kRecordTypePlain, 1, 24));
    Add(*body, Field(L"A", 22, 4));
    Add(*body, Field(L"B", 3));
    EXPECT_EQ(body->GetMaxLine(), 25);
    EXPECT_EQ(body->GetSizeY(), 25);
}

// The table below gives, for each model under KVA, the flag expected after showing KVA and after
// hiding it. Showing is selective, whereas hiding reaches each of the listed models without asking
// whether it is active.
TEST(FormatModel, DisplayedFlagGoesToShownFieldsAndToActiveOrAlwaysShownFormats) {
    xfFormatModel master;
    // The active names are kept by the outermost format, although the flag is later set on KVA one
    // level below. KVHIDDEN is listed on purpose: being active does not outweigh being hidden.
    master.GetActiveFormats() = {L"KVA", L"KVACTIVE", L"KVHIDDEN"};
    xfFormatModel* a = Add(master, Format(L"KVA", kRecordTypePlain, 1, 10));
    xfFieldModel* shown = Add(*a, Field(L"SHOWN", 1));
    auto hiddenField = Field(L"HIDDEN", 2);
    hiddenField->SetHiddenFlag(1);
    xfFieldModel* hidden = Add(*a, std::move(hiddenField));
    auto levelField = Field(L"LEVEL", 3);
    // Kind 804 sends the field to the format's separate fields list, so this case checks that the
    // flag reaches that list besides the contained models.
    levelField->SetComponentKind(804);
    xfFieldModel* level = Add(*a, std::move(levelField));
    // This record type needs no entry among the active names, and its own field IN7 receives the
    // flag through it, two levels below KVA.
    xfFormatModel* always = Add(*a, Format(L"KVALWAYS", kRecordTypeAlwaysShown, 4, 1));
    xfFieldModel* alwaysField = Add(*always, Field(L"IN7", 1));
    xfFormatModel* active = Add(*a, Format(L"KVACTIVE", kRecordTypePlain, 5, 1));
    xfFormatModel* inactive = Add(*a, Format(L"KVINACTIVE", kRecordTypePlain, 6, 1));
    auto hiddenFormat = Format(L"KVHIDDEN", kRecordTypePlain, 7, 1);
    hiddenFormat->SetHiddenFlag(1);
    xfFormatModel* hiddenOne = Add(*a, std::move(hiddenFormat));

    master.SetDisplayed(1); // the outermost format keeps the flag to itself
    EXPECT_EQ(master.GetDisplayedFlag(), 1);
    EXPECT_EQ(a->GetDisplayedFlag(), 0);

    a->SetDisplayed(1);
    const struct {
        const char* what;
        const xfBaseModel* model;
        int on;
        int off;
    } expected[] = {
        {"shown field", shown, 1, 0},           {"hidden field", hidden, 0, 0},
        {"format-level field", level, 1, 0},    {"type 7", always, 1, 0},
        {"field of type 7", alwaysField, 1, 0}, {"active", active, 1, 0},
        {"inactive", inactive, 0, 0},           {"hidden format", hiddenOne, 0, 0},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(e.model->GetDisplayedFlag(), e.on) << e.what;
    }
    inactive->SetDisplayed(1); // shown by hand: hiding the owner hides it too
    a->SetDisplayed(0);
    for (const auto& e : expected) {
        EXPECT_EQ(e.model->GetDisplayedFlag(), e.off) << e.what;
    }
    // The hidden flag is also checked when a format is shown directly and not only through its
    // owner, so the request has no effect.
    hiddenOne->SetDisplayed(1);
    EXPECT_EQ(hiddenOne->GetDisplayedFlag(), 0);
}

// Naming a master format makes the outermost format weigh that format's protect keyword and pass
// the outcome to the others. The keyword of KVLISTCTL depends on indicator 40, so the same call
// first protects nothing and later does.
TEST_F(FormatTree, MasterFormatProtectsTheOthersWhileItsKeywordHolds) {
    xfFormatModel& ctl = F(L"KVLISTCTL");
    master.SetMasterFormat(&ctl);
    EXPECT_EQ(master.GetMasterFormat(), &ctl);
    EXPECT_EQ(job.named, &ctl);
    EXPECT_EQ(job.master, nullptr);          // naming a format never replaces the job's own master
    EXPECT_EQ(master.GetProtectOthers(), 0); // indicator 40 is off
    EXPECT_FALSE(F(L"KVHEAD").GetProtectOthersFlag());

    // The condition is read from the control record's own indicators, and the master is named
    // again after the change so that protection is worked out with the new state.
    ctl.GetIndicators().SetIndicator(40, true);
    master.SetMasterFormat(&ctl);
    EXPECT_EQ(master.GetProtectOthers(), 1);
    const struct {
        const wchar_t* format;
        bool protectedByMaster;
    } cases[] = {
        {L"KVHEAD", true},
        {L"KVWINREC", true},
        {L"KVLISTCTL", false}, // the master itself
        {L"KVLIST", false},    // the subfile its control record names
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F(c.format).GetProtectOthersFlag(), c.protectedByMaster)
            << testing::PrintToString(std::wstring(c.format));
    }

    // Another master without the keyword lifts the protection.
    master.SetMasterFormat(&F(L"KVHEAD"));
    EXPECT_EQ(job.named, &F(L"KVHEAD"));
    EXPECT_FALSE(F(L"KVWINREC").GetProtectOthersFlag());
    // A keyword without condition always protects.
    F(L"KVWINREC").AddAttribute(Entry(kKeywordProtectOthers, L"R(Y);"));
    master.SetMasterFormat(&F(L"KVWINREC"));
    EXPECT_TRUE(F(L"KVHEAD").GetProtectOthersFlag());
    EXPECT_FALSE(F(L"KVWINREC").GetProtectOthersFlag());
}

// A format treats keywords in two ways. Some are taken: their content goes into dedicated members
// and no entry remains. The others are filed as entries that FindAttribute returns. AddAttribute
// reports success for both and refuses only a null entry here.
TEST(FormatModel, FormatKeywordsAreTakenOrFiled) {
    xfFormatModel master;
    master.SetName(L"KVMAIN");
    xfFormatModel* format = Add(master, Format(L"KVDET", kRecordTypePlain, 1, 10));
    EXPECT_FALSE(format->AddAttribute(nullptr));

    EXPECT_TRUE(format->AddAttribute(Entry(kKeyword605, L"R(3);")));
    EXPECT_EQ(format->GetKeyword605Value(), 3);
    // The keyword counts as accepted even though its text cannot be used: a pair needs two names,
    // so the flag stays 0.
    EXPECT_TRUE(format->AddAttribute(Entry(kKeywordCursorPair, L"R(ROWCOL);")));
    EXPECT_EQ(format->GetCursorPairFlag(), 0); // one name only: no pair
    // The text is split at the first blank after ROW, and the blanks before the second name are
    // dropped. Those after COL stay, so a lookup by this name has to reckon with them.
    EXPECT_TRUE(format->AddAttribute(Entry(kKeywordCursorPair, L"T(31);R(ROW   COL  );")));
    EXPECT_EQ(format->GetCursorPairFlag(), 1);
    EXPECT_EQ(format->GetCursorPairName(0), L"ROW");
    EXPECT_EQ(format->GetCursorPairName(1), L"COL  "); // only leading blanks go
    EXPECT_EQ(format->GetCursorPairCondition(), L"31");

    // Keywords 2105 and 2123 share one slot, as do 2106 and 2122, and the later one replaces both
    // value and condition. Each row is checked straight after its entry is added, before the next
    // can overwrite it. An empty or non-numeric R part gives -1: R() after T(01);R(12) leaves -1
    // with an empty condition.
    const struct {
        int id;
        const wchar_t* text;
        const xfConditionedValue& (xfFormatModel::*get)() const;
        int value;
        const wchar_t* condition;
    } numbers[] = {
        {kKeyword2105, L"T(01);R(12);", &xfFormatModel::GetKeyword2105, 12, L"01"},
        {kKeyword2123, L"R();", &xfFormatModel::GetKeyword2105, -1, L""},
        {kKeyword2106, L"T(N02);R(7);", &xfFormatModel::GetKeyword2106, 7, L"N02"},
        {kKeyword2122, L"R(x);", &xfFormatModel::GetKeyword2106, -1, L""},
    };
    for (const auto& n : numbers) {
        EXPECT_TRUE(format->AddAttribute(Entry(n.id, n.text)));
        // The getter is held as a pointer to member, so one loop can check either slot.
        EXPECT_EQ((format->*n.get)().value, n.value) << n.id;
        EXPECT_EQ((format->*n.get)().condition, n.condition) << n.id;
    }
    EXPECT_TRUE(format->AddAttribute(Entry(kKeywordRelatedFormat, L"R(DETSFL);")));
    // The keyword gives the related name without its prefix. DETSFL is completed with KV, the
    // letters with which both format names here begin.
    EXPECT_EQ(format->GetRelatedFormatName(), L"KVDETSFL");
    // For this keyword being present is enough: the text is empty and the flag is still set.
    EXPECT_TRUE(format->AddAttribute(Entry(kKeyword2138, L"")));
    EXPECT_EQ(format->GetKeyword2138Flag(), 1);
    // None of the keywords taken above may also be filed, or the same setting would exist in two
    // places.
    for (int id : {kKeyword605, kKeywordCursorPair, kKeyword2105, kKeyword2123, kKeyword2106, kKeyword2122,
                   kKeywordRelatedFormat, kKeyword2138}) {
        EXPECT_EQ(format->FindAttribute(id), nullptr) << id;
    }

    // Any other keyword is filed, its qualifiers naming the owner and the format.
    auto entry = Entry(2109, L"T(40);");
    // The value N in this qualifier does not count as a name. It is replaced by the owner's name,
    // KVMAIN, and the other qualifier, left unset, becomes the format's own name, KVDET.
    entry->xff = L"N";
    EXPECT_TRUE(format->AddAttribute(std::move(entry)));
    const xfAttribute* filed = format->FindAttribute(2109);
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ(filed->xff, L"KVMAIN");
    EXPECT_EQ(filed->xfo, L"KVDET");
    auto named = Entry(2110, L"");
    // Qualifiers that already hold names are kept as given.
    named->xff = L"OTHER";
    named->xfo = L"FLD";
    format->AddAttribute(std::move(named));
    EXPECT_EQ(format->FindAttribute(2110)->xff, L"OTHER");
    EXPECT_EQ(format->FindAttribute(2110)->xfo, L"FLD");
}

// Resolving turns the two names of the cursor pair into field pointers and remembers the outcome,
// good or bad. The fields have to be in the format before the first call.
TEST_F(FormatTree, CursorPairFieldsAreFoundOnce) {
    xfFormatModel& ctl = F(L"KVLISTCTL");
    EXPECT_EQ(ctl.ResolveCursorFields(), 1);
    EXPECT_EQ(ctl.GetCursorPairField(0), ctl.FindField(L"ROW", false));
    EXPECT_EQ(ctl.GetCursorPairField(1), ctl.FindField(L"COL", false));
    EXPECT_EQ(ctl.ResolveCursorFields(), 1);

    xfFormatModel& head = F(L"KVHEAD");
    // KVHEAD has neither ROW nor COL at this point, so the first scan fails and that failure is
    // what gets remembered.
    head.AddAttribute(Entry(kKeywordCursorPair, L"R(ROW COL);"));
    EXPECT_EQ(head.ResolveCursorFields(), 0);
    Add(head, Field(L"ROW", 1));
    Add(head, Field(L"COL", 1));
    EXPECT_EQ(head.ResolveCursorFields(), 0); // a failed scan is not repeated
    EXPECT_EQ(head.GetCursorPairField(0), nullptr);
}

// Fields of a subfile can name a field of another format, and marking changes the component kind
// of the field that is named, not of the one that names it. The walk over the display file is
// started from the master.
TEST_F(FormatTree, SubfileFieldsMarkTheFieldsTheyName) {
    xfFieldModel* title = F(L"KVHEAD").FindField(L"TITLE", false);
    xfFieldModel* date = F(L"KVHEAD").FindField(L"DATE", false);
    xfFieldModel* answer = F(L"KVWINREC").FindField(L"ANSWER", false);
    F(L"KVLIST").MarkLinkedSubfileFields(); // a subfile record does not start the walk
    EXPECT_EQ(title->GetComponentKind(), kFieldKindDefault);

    master.MarkLinkedSubfileFields();
    EXPECT_EQ(title->GetComponentKind(), 40);
    EXPECT_EQ(date->GetComponentKind(), kFieldKindDefault); // "KVHEAD:DATE.X" names nothing
    EXPECT_EQ(answer->GetComponentKind(), 805);
    // Unlike the walk above, this one works when called on the subfile record itself, and it
    // replaces the kind that the first walk had set: ANSWER goes from 805 to 41.
    F(L"KVLIST").MarkKeyword2183Fields();
    EXPECT_EQ(answer->GetComponentKind(), 41);
}

// A session link that counts what it is asked.
class FakeLink final : public xfFormatSessionLink {
public:
    // The counter is optional and belongs to the test. It is raised when the link is destroyed,
    // which tells a deleted link from one that was merely let go.
    explicit FakeLink(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~FakeLink() override {
        if (m_destroyed != nullptr) {
            ++*m_destroyed;
        }
    }
    // The three parts are joined with bars so that a test can compare the whole call as one text.
    // An empty part stays visible: a job key alone gives K18||.
    bool Quit(std::wstring_view jobKey, std::wstring_view programKey, std::wstring_view jobName) override {
        quits.push_back(std::wstring(jobKey) + L"|" + std::wstring(programKey) + L"|" +
                        std::wstring(jobName));
        s_quits.push_back(quits.back());
        return true;
    }
    std::vector<std::wstring> quits;
    // Shared by all links of this class, because a link owned by a format is deleted with it and
    // takes its own list along. Only this one can still be read after the format is gone.
    static std::vector<std::wstring> s_quits;

private:
    int* m_destroyed;
};
std::vector<std::wstring> FakeLink::s_quits;

// Has the signature that the factory setter expects. The text it receives is ignored, and the link
// gets no counter, so its destruction is not recorded.
std::unique_ptr<xfFormatSessionLink> MakeFakeLink(std::wstring_view) {
    return std::make_unique<FakeLink>();
}

// Both the list of quits and the installed factory outlive a single test. The list is emptied
// before each one and the factory removed after it, so a test that installs none really starts
// without one.
class SessionLink : public ::testing::Test {
protected:
    void SetUp() override { FakeLink::s_quits.clear(); }
    void TearDown() override { xfSetFormatSessionFactory(nullptr); }
};

// Four things decide whether a QUIT goes out: there is a session, the format is started, the job
// key is not empty, and the format either owns the session or is closed with force. Force makes up
// only for a borrowed session, not for a missing start or key.
TEST_F(SessionLink, QuitGoesOnlyForAStartedJobWhoseSessionTheFormatOwnsOrWhenForced) {
    const struct Case {
        const char* name;
        bool owned;
        bool started;
        const wchar_t* jobKey;
        bool force;
        bool quits;
    } cases[] = {
        {"owned, started", true, true, L"K18", false, true},
        {"borrowed", false, true, L"K18", false, false},
        {"borrowed, forced", false, true, L"K18", true, true},
        {"not started", true, false, L"K18", true, false},
        {"no job key", true, true, L"", true, false},
    };
    xfSetFormatSessionFactory(&MakeFakeLink);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Job and borrowed link stand before the format so that they are destroyed after it; the
        // format still holds pointers to both when it goes.
        FakeFormatJob job;
        FakeLink borrowed;
        xfFormatModel format;
        format.SetJobLink(&job);
        if (c.owned) {
            format.CreateSession(L"KESTRAV400 2.0");
        } else {
            format.SetSession(&borrowed);
        }
        EXPECT_EQ(format.OwnsSession(), c.owned);
        format.GetHeader().jobKey = c.jobKey;
        format.GetHeader().programKey = L"PGM";
        format.SetStarted(c.started ? 1 : 0);
        format.Close(c.force);
        format.Close(c.force); // the host job ends once
        const std::vector<std::wstring> expected =
            c.quits ? std::vector<std::wstring>{L"K18|PGM|123456/DEMO/QPADEV0001"}
                    : std::vector<std::wstring>{};
        EXPECT_EQ(FakeLink::s_quits, expected);
        // The format of this case is still alive here. If its destruction sent another QUIT, the
        // text would remain in the list and fail the next case, or the empty check after the loop.
        FakeLink::s_quits.clear();
    }

    // No session: nothing to send, forced or not.
    xfFormatModel lonely;
    lonely.GetHeader().jobKey = L"K18";
    lonely.SetStarted(1);
    lonely.Close(true);
    EXPECT_TRUE(FakeLink::s_quits.empty());
}

TEST_F(SessionLink, DestroyingAShownFormatThatOwnsItsSessionSendsTheQuitOnce) {
    xfSetFormatSessionFactory(&MakeFakeLink);
    FakeFormatJob job;
    {
        auto format = std::make_unique<xfFormatModel>();
        format->SetJobLink(&job);
        format->CreateSession(L"KESTRAV400 2.0");
        format->GetHeader().jobKey = L"K18";
        format->SetStarted(1);
    }
    EXPECT_EQ(FakeLink::s_quits.size(), 1u);
    {
        auto format = std::make_unique<xfFormatModel>();
        format->CreateSession(L"KESTRAV400 2.0");
        format->GetHeader().jobKey = L"K18";
        format->SetStarted(1);
        // The forced close sends the QUIT, and the destruction that follows must not repeat it:
        // the full list below holds one text for each of the two formats.
        format->Close(true); // without a job the name is empty
    }
    // The program key was not set in either format, which leaves the middle part empty. The second
    // text also lacks the job name, as that format has no job to ask.
    EXPECT_EQ(FakeLink::s_quits, (std::vector<std::wstring>{L"K18||123456/DEMO/QPADEV0001", L"K18||"}));
}

TEST_F(SessionLink, OwnershipAndLookupThroughTheOwner) {
    xfFormatModel master;
    master.CreateSession(L"KESTRAV400 2.0"); // no factory installed: no session
    EXPECT_EQ(master.GetSession(), nullptr);

    int destroyed = 0;
    // A lambda without captures converts to the plain function pointer that the setter takes.
    xfSetFormatSessionFactory([](std::wstring_view) -> std::unique_ptr<xfFormatSessionLink> {
        return std::make_unique<FakeLink>();
    });
    master.CreateSession(L"KESTRAV400 2.0");
    xfFormatSessionLink* created = master.GetSession();
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(master.OwnsSession());
    master.CreateSession(L"KESTRAV400 2.0"); // one session is enough
    EXPECT_EQ(master.GetSession(), created);
    // Setting the very link that the format owns must neither delete it nor turn it into a
    // borrowed one; otherwise the pointer would dangle or the link would leak.
    master.SetSession(created); // its own session: still its to delete
    EXPECT_TRUE(master.OwnsSession());

    xfFormatModel* child = Add(master, Format(L"KVCHILD", kRecordTypePlain, 1, 1));
    xfFormatModel* grandchild = Add(*child, Format(L"KVGRAND", kRecordTypePlain, 1, 1));
    // Formats below hold no session of their own. The request climbs from owner to owner, here
    // over two levels, up to the format that has one.
    EXPECT_EQ(grandchild->GetSession(), created);

    FakeLink other(&destroyed);
    // Taking a borrowed link deletes the owned one, so the pointer in created must not be used
    // from here on.
    master.SetSession(&other); // the owned one goes
    EXPECT_EQ(master.GetSession(), &other);
    EXPECT_FALSE(master.OwnsSession());
    // The borrowed link is declared after the master and is therefore destroyed first. Releasing
    // it leaves the master without a pointer to an object that is already gone.
    master.ReleaseSession();
    EXPECT_EQ(master.GetSession(), nullptr);
    EXPECT_EQ(destroyed, 0); // a borrowed session is never deleted
}

// The shared job values sit in the environment, outside any one format. Neither an ordinary close,
// a forced one nor the destruction of formats with or without a job may empty them.
TEST(FormatModel, ClosingLeavesTheSharedJobValuesForTheFinalQuit) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    environment->SetSharedJobKey(L"K18");
    environment->SetSharedJobName(L"JOB");
    environment->SetSharedProgramKey(L"PGM");
    environment->SetSharedJobProgramKeyWhole(L"PGMWHOLE");
    {
        FakeFormatJob job;
        xfFormatModel format;
        format.SetJobLink(&job);
        format.Close(false);
        format.Close(true);
        xfFormatModel withoutJob;
    }
    EXPECT_EQ(environment->GetSharedJobKey(), L"K18");
    EXPECT_EQ(environment->GetSharedJobName(), L"JOB");
    EXPECT_EQ(environment->GetSharedProgramKey(), L"PGM");
    EXPECT_EQ(environment->GetSharedJobProgramKeyWhole(), L"PGMWHOLE");
    // The environment is used beyond this test, so the values are put back to empty for the tests
    // that follow.
    environment->SetSharedJobKey(L"");
    environment->SetSharedJobName(L"");
    environment->SetSharedProgramKey(L"");
    environment->SetSharedJobProgramKeyWhole(L"");
}

// A format does not keep worker threads itself: it passes them to its job and returns how many the
// job now has. The result 0 means that there was no job to take the thread.
TEST(FormatModel, ThreadsGoToTheJob) {
    FakeFormatJob job;
    xfFormatModel format;
    EXPECT_EQ(format.AddThread(std::make_unique<xfWorkerThread>([](std::stop_token) {})), 0);
    format.SetJobLink(&job);
    EXPECT_EQ(format.AddThread(std::make_unique<xfWorkerThread>([](std::stop_token) {})), 1);
    EXPECT_EQ(format.AddThread(std::make_unique<xfWorkerThread>([](std::stop_token) {})), 2);
    format.TerminateThreads();
    // The fake job counts requests to terminate, so one call gives 1 although two threads were
    // added.
    EXPECT_EQ(job.threadsTerminated, 1);
}

// What is kept here lives in the job, so whatever one format stores can be read through another.
// Cursor, focus and selection are kept as field names and turned back into fields when asked for.
TEST_F(FormatTree, WhatTheFormatsKeepInTheirJob) {
    xfFormatModel& ctl = F(L"KVLISTCTL");
    xfFieldModel* title = F(L"KVHEAD").FindField(L"TITLE", false);
    // The stored names are looked up from the job's master format. This is why KVLISTCTL can find
    // TITLE, which belongs to KVHEAD.
    job.master = &master;
    ctl.SetJobCursorName(*title);
    ctl.SetJobFocusName(*ctl.FindField(L"ROW", false));
    ctl.SetJobSelectionName(*ctl.FindField(L"POS", false));
    EXPECT_EQ(job.cursorName, L"TITLE");
    EXPECT_EQ(ctl.FindJobCursorField(), title);
    EXPECT_EQ(ctl.FindJobFocusField(), ctl.FindField(L"ROW", false));
    EXPECT_EQ(ctl.FindJobSelectionField(), ctl.FindField(L"POS", false));

    xfFieldModel* row = ctl.FindField(L"ROW", false);
    ctl.AddJobFieldReference(title);
    // The two reference lists are separate: a field added to one does not show up in the other.
    ctl.AddJobSecondFieldReference(row);
    EXPECT_EQ(ctl.GetJobFieldReferences(), std::vector<xfFieldModel*>{title});
    EXPECT_EQ(ctl.GetJobSecondFieldReferences(), std::vector<xfFieldModel*>{row});
    EXPECT_EQ(ctl.BuildJobFunctionKeyText(), L" F3=Fine ");
    ctl.SetJobState(3);
    ctl.SetJobMode(4);
    EXPECT_EQ(ctl.GetJobState(), 3);
    EXPECT_EQ(ctl.GetJobMode(), 4);
    ctl.TerminateThreads();
    EXPECT_EQ(job.threadsTerminated, 1);

    EXPECT_EQ(ctl.GetCurrentFormat(), &master); // no window: the master format
    ctl.SetJobCurrentFormat(&ctl);
    ctl.SetJobWindowFormat(&F(L"KVWIN"));
    // A window takes precedence over the master format as the current format, while the job's own
    // current format is kept beside it and stays KVLISTCTL.
    EXPECT_EQ(ctl.GetCurrentFormat(), &F(L"KVWIN"));
    EXPECT_EQ(ctl.GetJobCurrentFormat(), &ctl);
    // Taking the window away also clears the job's current format, so a caller that still needs it
    // has to set it again afterwards.
    ctl.SetJobWindowFormat(nullptr);
    EXPECT_EQ(ctl.GetJobCurrentFormat(), nullptr);

    ctl.AddAlias(L"A1");
    ctl.AddAlias(L"A2");
    // The alias text is the latest alias, while the list keeps each one in the order of adding.
    EXPECT_EQ(ctl.GetAliasText(), L"A2");
    EXPECT_EQ(ctl.GetAliases(), (std::vector<std::wstring>{L"A1", L"A2"}));

    // Without a job nothing is kept and nothing breaks.
    xfFormatModel loose;
    loose.SetJobCursorName(*title);
    loose.SetJobWindowFormat(nullptr);
    loose.SetCursorForRecord(3, 1);
    EXPECT_EQ(loose.FindJobCursorField(), nullptr);
    EXPECT_EQ(loose.GetCurrentFormat(), nullptr);
    EXPECT_EQ(loose.GetJobState(), 0);
    EXPECT_TRUE(loose.GetJobSecondFieldReferences().empty());
}

// The controller takes the work lists again at each answer: emptied, then the fields of keywords 3002 and
// 3004 of the whole screen, nested formats included, whether the screen shows a window or not.
TEST_F(FormatTree, WorkListsAreTakenAgainFromTheWholeScreen) {
    // Adds a field that carries one service keyword. The field goes into its format first and gets
    // the keyword afterwards, through the pointer taken before the move. EXPECT is used because
    // the fatal ASSERT macros need a function returning void.
    const auto serviceField = [](xfFormatModel& format, const wchar_t* name, int keyword) {
        auto field = std::make_unique<xfFieldModel>(name, L'A');
        xfFieldModel* raw = field.get();
        format.AddFieldModel(std::move(field));
        EXPECT_TRUE(raw->AddAttribute(std::make_unique<xfAttribute>(keyword, L"T(31);R();")));
        return raw;
    };
    xfFieldModel* head = serviceField(F(L"KVHEAD"), L"ATT1", 3002);
    xfFieldModel* nested = serviceField(F(L"KVWINREC"), L"ATT2", 3002);
    xfFieldModel* second = serviceField(F(L"KVWINREC"), L"ATT3", 3004);
    xfFieldModel* stale = F(L"KVHEAD").FindField(L"TITLE", false);
    // The cast gives the null entry the same type as the other one, without which the loop's list
    // would have no single element type.
    for (xfFormatModel* window : {static_cast<xfFormatModel*>(nullptr), &F(L"KVWINREC")}) {
        SCOPED_TRACE(window != nullptr ? "a window on show" : "no window");
        // TITLE has neither keyword, so it can be in a list only as a leftover. Refilling has to
        // remove it from both.
        job.fieldReferences = {stale};
        job.secondReferences = {stale};
        job.master = &master;
        job.window = window;
        xfRefillWorkLists(job);
        // The fields come in the order of the tree, the one of KVHEAD before the one of KVWINREC,
        // and the second list takes only keyword 3004. The result is the same with and without a
        // window.
        EXPECT_EQ(job.fieldReferences, (std::vector<xfFieldModel*>{head, nested}));
        EXPECT_EQ(job.secondReferences, std::vector<xfFieldModel*>{second});
    }
    // Without a master format the lists are only emptied.
    job.master = nullptr;
    // The lists still hold the fields of the last round, so their being empty afterwards shows
    // that emptying does not depend on a master format.
    job.window = nullptr;
    xfRefillWorkLists(job);
    EXPECT_TRUE(job.fieldReferences.empty());
    EXPECT_TRUE(job.secondReferences.empty());
}

TEST_F(FormatTree, CursorLineOfASubfileRecord) {
    const struct {
        const char* name;
        const wchar_t* format;
        int firstLine;
        int page;
        int record;
        int line; // -1: the job's line is left alone
    } cases[] = {
        {"no page", L"KVLIST", 0, 0, 3, 6},
        {"third of the page", L"KVLIST", 0, 12, 3, 8},
        {"last of the page", L"KVLIST", 0, 12, 24, 17},
        {"first of the next page, SFLFLINE", L"KVLIST", 9, 12, 13, 9},
        {"inside a window", L"KVWINREC", 0, 4, 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set to a value that is no line, so the window case can show that the call left it
        // untouched.
        job.cursorLine = -1;
        xfFormatModel& format = F(c.format);
        format.GetSubfilePosition().firstLine = c.firstLine;
        format.GetSubfilePosition().page = c.page;
        format.SetCursorForRecord(c.record, 5);
        EXPECT_EQ(job.cursorLine, c.line);
        // Record and distance are stored in each case, also inside a window where the line is not.
        EXPECT_EQ(job.cursorRecord, c.record);
        EXPECT_EQ(job.cursorDistance, 5);
    }
}

// Which fields count as input is decided by the component kind: 1, 37 and 53 do, while 2, 40, 46
// and 806 do not. Clearing the input values also marks the cleared fields as changed and leaves
// the others both filled and unchanged.
TEST(FormatModel, ClearingValuesLeavesOutputFieldsToClearValues) {
    xfFormatModel master;
    xfFormatModel* format = Add(master, Format(L"KVDET", kRecordTypePlain, 1, 10));
    xfFormatModel* nested = Add(*format, Format(L"KVNEST", kRecordTypePlain, 5, 2));
    std::vector<std::pair<xfFieldModel*, bool>> fields; // field, cleared by ClearInputValues
    for (const auto& [kind, input] : std::vector<std::pair<int, bool>>{
             {1, true}, {2, false}, {37, true}, {40, false}, {46, false}, {53, true}, {806, false}}) {
        auto field = Field(L"K" + std::to_wstring(kind), 1);
        field->SetComponentKind(kind);
        // Passing false stores the value without marking the field as changed, so a mark found
        // later must come from the clearing.
        field->SetValue(L"x", false);
        fields.emplace_back(Add(*format, std::move(field)), input);
    }
    xfFieldModel* deep = Add(*nested, Field(L"DEEP", 1));
    deep->SetComponentKind(1);
    deep->SetValue(L"y", false);

    format->ClearInputValues();
    for (const auto& [field, input] : fields) {
        EXPECT_EQ(field->GetValue().empty(), input) << field->GetComponentKind();
        EXPECT_EQ(field->IsChanged(), input) << field->GetComponentKind();
    }
    // Clearing goes down into nested formats as well, since DEEP belongs to KVNEST and not to the
    // format that was asked.
    EXPECT_TRUE(deep->GetValue().empty());
    format->ClearValues();
    for (const auto& [field, input] : fields) {
        EXPECT_TRUE(field->GetValue().empty()) << field->GetComponentKind();
    }
}

// A text is looked for in the format itself, then in the display file's format, then in the job
// and last in the environment, and the first hit wins. LOGO exists twice to show this: KVHEAD gets
// its own text, while KVWINREC gets the master's.
TEST_F(FormatTree, ImageTextsFromTheFormatItsMasterItsJobAndTheEnvironment) {
    master.GetImageTexts().Add(L"LOGO", L"", L"Logo of the display file");
    F(L"KVHEAD").GetImageTexts().Add(L"LOGO", L"", L"Logo of the header");
    job.imageTexts[L"PRINT"] = L"Print";
    za400EnvironmentControl environment;
    xfSetEnvironment(&environment);
    environment.GetImageTexts().Add(L"HELP", L"GIF", L"Help of the application");
    std::wstring text;
    EXPECT_TRUE(F(L"KVHEAD").LookupImageText(L"LOGO", text));
    EXPECT_EQ(text, L"Logo of the header");
    EXPECT_TRUE(F(L"KVWINREC").LookupImageText(L"LOGO", text));
    EXPECT_EQ(text, L"Logo of the display file");
    EXPECT_TRUE(F(L"KVWINREC").LookupImageText(L"PRINT", text));
    EXPECT_EQ(text, L"Print");
    EXPECT_TRUE(F(L"KVWINREC").LookupImageText(L"HELP", text));
    EXPECT_EQ(text, L"Help of the application");
    EXPECT_FALSE(master.LookupImageText(L"PRINT", text)); // the outermost format asks nobody
    EXPECT_FALSE(master.LookupImageText(L"HELP", text));
    // The local environment is taken out of use before it is destroyed at the end of the test.
    xfSetEnvironment(nullptr);
    EXPECT_FALSE(F(L"KVWINREC").LookupImageText(L"NONE", text));
}

// The returned number tells two things at once: 1000 is added only when library KVLIB was asked
// for, and the rest is the number of the colour member. So 1014 means member 14 of KVLIB, and a
// lost library name would show as 14.
class Styles final : public xfFieldColourSource {
public:
    [[nodiscard]] int GetFieldColour(std::wstring_view library, xfFieldStyleColour member) const override {
        return (library == L"KVLIB" ? 1000 : 0) + static_cast<int>(member);
    }
};

TEST(FormatModel, BackgroundColourByRecordTypeOwnerAndOverride) {
    const Styles styles;
    // The record type picks the colour member: types 1, 6 and 12 take member 14, type 11 takes 15,
    // and types 2 and 4 take 20.
    const struct {
        int type;
        int colour;
    } cases[] = {{1, 1014}, {6, 1014}, {12, 1014}, {11, 1015}, {2, 1020}, {4, 1020}};
    for (const auto& c : cases) {
        xfFormatModel format;
        format.GetHeader().displayFileLibrary = L"KVLIB";
        format.SetRecordType(c.type);
        EXPECT_EQ(format.GetBackgroundColour(styles), c.colour) << c.type;
    }
    xfFormatModel master;
    master.GetHeader().displayFileLibrary = L"KVLIB";
    master.SetRecordType(11);
    xfFormatModel* child = Add(master, Format(L"KVCHILD", kRecordTypeSubfile, 1, 1));
    // A contained format takes the colour of its owner's record type, here 11, and not of its own.
    // The library is also found through the owner, as the child's header was left empty.
    EXPECT_EQ(child->GetBackgroundColour(styles), 1015);
    EXPECT_EQ(child->GetDisplayFileLibrary(), L"KVLIB");
    // The two auxiliary values serve as colours when set: the first replaces the background from
    // the styles, the second is the text colour.
    child->SetAuxX(0x123456);
    child->SetAuxY(0x654321);
    EXPECT_EQ(child->GetBackgroundColour(styles), 0x123456);
    EXPECT_EQ(child->GetTextColour(), 0x654321);
}

// A reset brings the outermost format back to a state in which a display file can be read into it
// again. What comes from outside, such as session and job, stays in place, and so do the
// remembered overlays.
TEST_F(FormatTree, ResetFormatEmptiesTheTreeButKeepsSessionJobAndOverlays) {
    FakeLink link;
    master.SetSession(&link);
    master.GetActiveFormats() = {L"KVHEAD"};
    // Copies the active names into the known overlays, which is why KVHEAD can still be found
    // there after the reset has emptied the active list.
    master.RememberOverlay();
    // The master format is a plain pointer into the tree, so the reset has to clear it along with
    // the models it deletes.
    master.SetMasterFormat(&F(L"KVHEAD"));
    master.GetIndicators().SetIndicator(5, true);
    master.GetHeader().jobKey = L"K18";
    master.GetSubfilePosition().topRrn = 9;

    master.ResetFormat();
    EXPECT_TRUE(master.GetContainedModels().IsEmpty());
    EXPECT_EQ(master.GetMasterFormat(), nullptr); // it went with the tree
    EXPECT_TRUE(master.GetActiveFormats().empty());
    EXPECT_FALSE(master.GetIndicators().IsOn(5));
    EXPECT_TRUE(master.GetHeader().jobKey.empty());
    EXPECT_EQ(master.GetSubfilePosition().topRrn, 0);
    // The roll position starts at 1 and not at 0, unlike the top record number above.
    EXPECT_EQ(master.GetSubfilePosition().rollTop, 1);
    EXPECT_EQ(master.GetSession(), &link);
    EXPECT_EQ(master.GetJob(), &job);
    EXPECT_EQ(master.GetKnownOverlays(), std::vector<std::wstring>{L"KVHEAD"});
    EXPECT_EQ(master.GetCommandKeyIndicators(), std::wstring(24, L'0'));

    xfFormatModel* again = Add(master, Format(L"KVAGAIN", kRecordTypePlain, 1, 1));
    // The sequence counter starts over too, so the first model added after a reset gets the same
    // number as the first one of a fresh display file.
    EXPECT_EQ(again->GetSequenceNumber(), 0x9001);
    EXPECT_EQ(again->GetJob(), &job);
    job.master = nullptr;
    master.SetSession(nullptr); // the link goes before the format
}

// Covers where a field ends up by kind and keyword, and who owns a model after its removal: the
// remove calls return a unique_ptr, so the caller takes over the model and the format forgets it.
TEST(FormatModel, FieldsListServiceFieldsAndRemoval) {
    xfFormatModel master;
    xfFormatModel* format = Add(master, Format(L"KVDET", kRecordTypePlain, 1, 10));
    EXPECT_FALSE(format->AddFieldModel(nullptr));
    EXPECT_FALSE(format->AddFormatModel(nullptr));

    auto f803 = Field(L"L803", 1);
    f803->SetComponentKind(803);
    xfFieldModel* level803 = Add(*format, std::move(f803));
    auto f804 = Field(L"L804", 1);
    f804->SetComponentKind(804);
    // This mark is what DeleteKeyword810Fields goes by. L804 has it and is deleted, while L803
    // stays in the list without it.
    f804->AddAttribute(Entry(kKeywordGeneratedField, L"R(Y);"));
    Add(*format, std::move(f804));
    EXPECT_EQ(format->GetFields().GetSize(), 2u);
    EXPECT_TRUE(format->GetContainedModels().IsEmpty());
    EXPECT_TRUE(format->HasFieldOfKind803());
    format->DeleteKeyword810Fields();
    ASSERT_EQ(format->GetFields().GetSize(), 1u);
    // The field stays alive in the returned pointer, so level803 can still be used below. The
    // second removal returns null because the format no longer has that field.
    std::unique_ptr<xfFieldModel> removed = format->RemoveField(level803);
    EXPECT_EQ(removed.get(), level803);
    EXPECT_FALSE(format->HasFieldOfKind803());
    EXPECT_EQ(format->RemoveField(level803), nullptr);

    // Service keywords of fields fill the format's slots and lists.
    const struct {
        int id;
        const wchar_t* name;
    } services[] = {{3000, L"S0"}, {3001, L"S1"}, {3002, L"S2"}, {3003, L"S3"}, {3004, L"S4"}};
    for (const auto& s : services) {
        auto field = Field(s.name, 2);
        // The owner is set by hand because the keyword is added while the field is still outside
        // the format, and a service keyword concerns the format that owns the field.
        field->SetOwner(format);
        EXPECT_TRUE(field->AddAttribute(Entry(s.id, L"")));
        Add(*format, std::move(field));
    }
    // The slots do not follow the keyword numbers one for one: 3000, 3002 and 3003 fill names 0, 1
    // and 2, while 3001 has a name and a list of its own. Keywords 3002 and 3004 also put the
    // field itself into service lists 0 and 1.
    EXPECT_EQ(format->GetServiceName(0), L"S0");
    EXPECT_EQ(format->GetServiceName(1), L"S2");
    EXPECT_EQ(format->GetServiceName(2), L"S3");
    EXPECT_EQ(format->GetServiceFieldName(), L"S1");
    EXPECT_EQ(format->GetServiceFieldNames(), std::vector<std::wstring>{L"S1"});
    ASSERT_EQ(format->GetServiceFields(0).size(), 1u);
    EXPECT_EQ(format->GetServiceFields(0)[0]->GetName(), L"S2");
    EXPECT_EQ(format->GetServiceFields(1)[0]->GetName(), L"S4");
    EXPECT_EQ(format->GetSizeY(), 10); // service fields are hidden: no growth

    const xfBaseModel* first = format->GetContainedModels()[0];
    // One of the five service fields leaves with its ownership, so four remain. A null pointer
    // removes nothing and returns null.
    std::unique_ptr<xfBaseModel> taken = format->RemoveContainedModel(first);
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(format->GetContainedModels().GetSize(), 4u);
    EXPECT_EQ(format->RemoveContainedModel(nullptr), nullptr);
    format->DeleteContainedModels();
    // The service lists hold plain pointers to contained fields, so they have to be emptied when
    // those fields are deleted.
    EXPECT_TRUE(format->GetServiceFields(0).empty());
}

} // namespace
