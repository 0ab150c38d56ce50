// The screen layout of record formats: one table of screens (fixture screens.xml) with the lines each
// format and field gets, the overlay memory, width rescaling, the screen-line map's limits and the
// promotion of a stacked window.
#include "ScreenLayout.h"
#include "kvFormatTree.h"
#include "xfFormatModel.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// Splits on whitespace and keeps the order of the text, so a screen's ACTIVE list reaches the
// model in the order it is written. Text that is empty or all blanks gives an empty list.
std::vector<std::wstring> Words(const std::wstring& text) {
    std::wistringstream in(text);
    std::vector<std::wstring> words;
    for (std::wstring w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

// "line,height" of the EXPECT property; none without it.
std::optional<std::pair<int, int>> Expected(xmlNodePtr node) {
    const std::optional<std::wstring> text = xfXmlGetPropW(node, "EXPECT");
    if (!text) {
        return std::nullopt;
    }
    const std::size_t comma = text->find(L',');
    return std::make_pair(std::stoi(text->substr(0, comma)), std::stoi(text->substr(comma + 1)));
}

// Every EXPECT of the components below `parent` (whose model is `format`) against the models.
void CheckComponents(xmlNodePtr parent, xfFormatModel& format) {
    // The parts of a component sit one level down, inside CHILDREN elements; other nodes at this
    // level are skipped.
    for (xmlNodePtr children = parent->children; children != nullptr; children = children->next) {
        if (!xfXmlIsElement(children, "CHILDREN")) {
            continue;
        }
        for (xmlNodePtr comp = children->children; comp != nullptr; comp = comp->next) {
            if (comp->type != XML_ELEMENT_NODE) {
                continue;
            }
            // A component counts as a format if XFSTYP is exactly "0". A missing or different
            // value makes it a field, and that choice decides both the name attribute and the
            // lookup.
            const bool isFormat = xfXmlGetPropW(comp, "XFSTYP") == std::optional<std::wstring>(L"0");
            const std::wstring name = xfXmlGetPropW(comp, isFormat ? "XFFMTN" : "XFFLDN").value_or(L"");
            // Both branches are cast to the shared base because the conditional operator needs one
            // common type; position and height are then read the same way for either kind.
            const xfBaseModel* model = isFormat ? static_cast<xfBaseModel*>(format.FindContainedModel(name))
                                                : static_cast<xfBaseModel*>(format.FindField(name, false));
            // The assertion stops this call before the null pointer is used. It leaves just the
            // current level: a caller further up the recursion goes on with its next component.
            ASSERT_NE(model, nullptr) << testing::PrintToString(name);
            if (const auto expected = Expected(comp)) {
                EXPECT_EQ(std::make_pair(model->GetPosY(), model->GetSizeY()), *expected)
                    << testing::PrintToString(name);
            }
            // The recursion hands over the nested format's own model, so the lookup of names below
            // it starts there and not in the format around it.
            if (isFormat) {
                CheckComponents(comp, *format.FindContainedModel(name));
            }
        }
    }
}

class Screens : public ::testing::Test {
protected:
    // Reads the screen of the case into `master` and makes its formats active.
    void Load(const std::wstring& name, xfFormatModel& master) {
        for (xmlNodePtr screen : fixture.Cases()) {
            if (xfXmlGetPropW(screen, "CASE") == std::optional<std::wstring>(name)) {
                kvtest::ReadDisplayFile(kvtest::DisplayFileFixture::DisplayFileOf(screen), master);
                // The active formats have to be in place before UpdateOverlay, which lays out that
                // set. A screen without an ACTIVE property starts with none.
                master.GetActiveFormats() = Words(xfXmlGetPropW(screen, "ACTIVE").value_or(L""));
                return;
            }
        }
        // FAIL returns from Load, not from the test that called it, so after an unknown name the
        // test runs on with an empty master and its later failures are consequences of this one.
        FAIL() << "no screen " << testing::PrintToString(name);
    }

    kvtest::DisplayFileFixture fixture{"screens.xml"};
};

TEST_F(Screens, EveryFormatGetsItsLines) {
    const std::vector<xmlNodePtr> cases = fixture.Cases();
    // The count guards the loop below: without it, a fixture that lost screens would pass with
    // fewer checks or none. Adding a screen to the fixture means raising this number.
    ASSERT_EQ(cases.size(), 11u);
    for (xmlNodePtr screen : cases) {
        const std::wstring name = xfXmlGetPropW(screen, "CASE").value_or(L"");
        SCOPED_TRACE(testing::PrintToString(name));
        // A new master for each screen keeps the overlay memory of one case out of the next, where
        // the same set of names would count as already laid out.
        xfFormatModel master;
        Load(name, master);
        EXPECT_EQ(master.UpdateOverlay(), 0);
        xmlNodePtr dspfile = kvtest::DisplayFileFixture::DisplayFileOf(screen);
        // value() throws when the display file carries no EXPECT, so the property is required for
        // the screen as a whole, while single components may go without it.
        EXPECT_EQ(std::make_pair(master.GetPosY(), master.GetSizeY()), Expected(dspfile).value());
        CheckComponents(dspfile, master);
    }
}

// UpdateOverlay answers 0 when it has laid a set out and 1 when it finds the set among the known
// overlays. Moving a format by hand in between shows which of the two happened.
TEST_F(Screens, EachSetOfActiveFormatsIsLaidOutOnce) {
    xfFormatModel master;
    Load(L"short subfile", master);
    EXPECT_EQ(master.UpdateOverlay(), 0);
    // A known set is stored as one key, the active names in sorted order run together without a
    // separator. That is why the order of the active list does not matter.
    EXPECT_EQ(master.GetKnownOverlays(), std::vector<std::wstring>{L"KVCTLKVFOOTKVHEADKVMSGKVNOTEKVSFL"});
    xfFormatModel* note = master.FindFormat(L"KVNOTE");
    xfFormatModel* subfile = master.FindFormat(L"KVSFL");
    note->SetPosY(15);
    std::reverse(master.GetActiveFormats().begin(), master.GetActiveFormats().end());
    EXPECT_EQ(master.UpdateOverlay(), 1); // the same set in another order: nothing is touched
    EXPECT_EQ(note->GetPosY(), 15);

    // Another set is laid out again from the description, and the subfile grows only once.
    master.GetActiveFormats() = {L"KVHEAD", L"KVSFL", L"KVNOTE"};
    // Leaving out KVCTL, KVFOOT and KVMSG gives a different key, so the layout runs; both keys are
    // remembered afterwards.
    EXPECT_EQ(master.UpdateOverlay(), 0);
    EXPECT_EQ(note->GetPosY(), 11);
    EXPECT_EQ(subfile->GetSizeY(), 7);
    EXPECT_EQ(master.GetKnownOverlays().size(), 2u);
    EXPECT_EQ(subfile->IsLaidOut(), 1);
}

TEST_F(Screens, AWindowIsLaidOutOnlyOnce) {
    xfFormatModel master;
    Load(L"window", master);
    master.UpdateOverlay();
    xfFormatModel* window = master.FindFormat(L"KVWIN");
    // The laid-out mark belongs to the window and not to the set of active formats, so it still
    // holds when the window turns up in another set.
    EXPECT_EQ(window->IsLaidOut(), 1);
    EXPECT_EQ(window->GetSizeY(), 7);
    // Laid out again, the window would lose another line (its record moved onto line 5).
    master.GetActiveFormats() = {L"KVBASE", L"KVWIN"};
    // The result 0 shows that this pass did lay out a new set instead of recognising an old one,
    // so the height of 7 is not merely the effect of a skipped pass.
    EXPECT_EQ(master.UpdateOverlay(), 0);
    EXPECT_EQ(window->GetSizeY(), 7);
}

// A window none of whose lines holds anything keeps the area its WINDOW gives (the popup is drawn at it);
// an empty record inside it gives its lines up.
TEST_F(Screens, AWindowOfOnlyItsTitleKeepsItsArea) {
    xfFormatModel master;
    Load(L"window of only its title", master);
    master.UpdateOverlay();
    xfFormatModel* window = master.FindFormat(L"KVTWIN");
    ASSERT_NE(window, nullptr);
    // The qualified name picks the getter of xfFormat itself and bypasses any override in a
    // derived class, so these checks read the base class's values.
    EXPECT_EQ(window->xfFormat::GetSizeY(), 19);
    EXPECT_EQ(window->xfFormat::GetSizeX(), 25);
    EXPECT_EQ(window->FindFormat(L"KVTREC")->xfFormat::GetSizeY(), 0);
}

// A format taller than the line map (only a caller can make one: descriptions stop at 255 lines) is left
// as it is.
TEST_F(Screens, AFormatTallerThanTheMapIsNotLaidOut) {
    xfFormatModel master;
    Load(L"lines beyond the map", master);
    xfFormatModel* huge = master.FindFormat(L"KVHUGE");
    // The height has to exceed the capacity by the time UpdateOverlay runs, so it is changed after
    // Load.
    huge->xfFormat::SetSizeY(xfScreenLineMap::kCapacity + 100);
    // The result is 0 as for an ordinary layout, so it does not tell the caller that a format was
    // passed over.
    EXPECT_EQ(master.UpdateOverlay(), 0);
    EXPECT_EQ(huge->GetSizeY(), xfScreenLineMap::kCapacity + 100);
    EXPECT_EQ(huge->FindField(L"BOTTOM", false)->GetPosY(), 255);
}

TEST(ScreenLayout, ActiveFormatsInLineOrder) {
    xfFormatModel master;
    const struct {
        const wchar_t* name;
        int line;
        int height;
    } formats[] = {{L"KVC", 10, 2}, {L"KVB", 1, 3}, {L"KVA", 1, 1}, {L"KVX", 0, 1}};
    for (const auto& f : formats) {
        auto format = std::make_unique<xfFormatModel>();
        format->SetName(f.name);
        format->SetPosY(f.line);
        format->SetSizeY(f.height);
        master.AddFormatModel(std::move(format));
    }
    master.GetActiveFormats() = {L"KVC", L"KVB", L"KVA"};
    std::vector<xfFormatModel*> list;
    // The outermost format has no owner to return and fills the list with its active formats by
    // line. KVA comes before KVB although it was added and activated later, so insertion order
    // does not settle the tie.
    EXPECT_EQ(master.GetOwnerFormat(list), nullptr);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->GetName(), L"KVA");
    EXPECT_EQ(list[1]->GetName(), L"KVB");
    EXPECT_EQ(list[2]->GetName(), L"KVC");
    std::vector<xfFormatModel*> unused;
    // Asked on a contained format, the same method returns the format around it and leaves the
    // list alone.
    EXPECT_EQ(list[0]->GetOwnerFormat(unused), &master);
    EXPECT_TRUE(unused.empty());

    master.SortContainedModels();
    std::wstring order;
    for (const auto& model : master.GetContainedModels()) {
        order += dynamic_cast<xfFormatModel*>(model.get())->GetName() + L" ";
    }
    EXPECT_EQ(order, L"KVX KVA KVB KVC ");
}

TEST(ScreenLayout, RescaleWidthMovesAndWidensFieldsInProportion) {
    // Columns count from 1. The new column is column * new / old cut to a whole number; the new
    // width is the scaled column just behind the field minus the new column. END gives 71 * 132 /
    // 80 = 117 and 81 * 132 / 80 = 133, so it is 16 wide and ends on column 132. A field in column
    // 1 keeps its width as well: EDGE stays at 10, where the formula would give 18 - 1 = 17.
    struct FieldCase {
        const wchar_t* name;
        int column;
        int width;
        int newColumn;
        int newWidth;
    };
    const struct {
        int oldWidth;
        int newWidth;
        std::vector<FieldCase> fields;
    } scalings[] = {
        {80,
         132,
         {
             {L"MID", 41, 10, 67, 17},  // 67 = 41 * 132 / 80; 17 = 51 * 132 / 80 - 67
             {L"EDGE", 1, 10, 1, 10},   // the first column stays
             {L"NARROW", 41, 1, 67, 1}, // one character stays one character (69 - 67 would be 2)
             {L"NARROW2", 2, 1, 3, 1},
             {L"END", 71, 10, 117, 16},
         }},
        // Whole-number results must not fall short: 21 * 51 / 21 is 51 exactly.
        {21,
         51,
         {
             {L"LAST", 21, 1, 51, 1}, {L"MID", 11, 10, 26, 25}, // 26 = 11 * 51 / 21; 25 = 21 * 51 / 21 - 26
         }},
    };
    for (const auto& scaling : scalings) {
        SCOPED_TRACE(testing::Message() << scaling.oldWidth << " to " << scaling.newWidth);
        xfFormatModel master;
        auto owned = std::make_unique<xfFormatModel>();
        // The raw pointer is taken before ownership passes to the master. It stays valid because
        // moving a unique_ptr does not relocate the object.
        xfFormatModel* format = owned.get();
        format->SetName(L"KVDET");
        format->SetSizeX(scaling.oldWidth);
        format->SetSizeY(5);
        format->SetPosY(1);
        master.AddFormatModel(std::move(owned));
        std::vector<xfFieldModel*> models;
        for (const FieldCase& f : scaling.fields) {
            auto field = std::make_unique<xfFieldModel>(f.name, L'A');
            field->SetPosX(f.column);
            field->SetSizeX(f.width);
            field->SetPosY(1);
            field->SetSizeY(1);
            models.push_back(field.get());
            format->AddFieldModel(std::move(field));
        }
        auto nested = std::make_unique<xfFormatModel>();
        nested->SetName(L"KVNEST");
        // The nested format starts at the same old width, so the rescaling of the outer one has to
        // reach it too; this is checked through `inner` below.
        nested->SetSizeX(scaling.oldWidth);
        xfFormatModel* inner = nested.get();
        format->AddFormatModel(std::move(nested));

        // Not that wide: nothing changes.
        EXPECT_EQ(format->RescaleWidth(scaling.oldWidth + 1, 24, 80, 24), scaling.oldWidth);
        EXPECT_EQ(models[0]->GetPosX(), scaling.fields[0].column);
        EXPECT_EQ(format->RescaleWidth(scaling.oldWidth, 24, scaling.newWidth, 27), scaling.newWidth);
        for (std::size_t i = 0; i < models.size(); ++i) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(scaling.fields[i].name)));
            EXPECT_EQ(models[i]->GetPosX(), scaling.fields[i].newColumn);
            EXPECT_EQ(models[i]->GetSizeX(), scaling.fields[i].newWidth);
        }
        EXPECT_EQ(format->GetSizeX(), scaling.newWidth);
        EXPECT_EQ(inner->GetSizeX(), scaling.newWidth);
        EXPECT_EQ(master.RescaleWidth(0, 0, 132, 27), 0); // nothing is 0 columns wide to scale from
    }
}

TEST(ScreenLayout, LineMapRefusesLinesOutsideIt) {
    // Lines count from 1. The length of 4 bounds the text and the lines that can be removed, while
    // marks are held up to kCapacity.
    xfScreenLineMap map(4);
    EXPECT_TRUE(map.Fits());
    EXPECT_FALSE(map.SetMark(0, xfScreenLineMap::kFilled));
    EXPECT_FALSE(map.SetMark(xfScreenLineMap::kCapacity + 1, xfScreenLineMap::kFilled));
    EXPECT_EQ(map.GetMark(-5), 0);
    EXPECT_EQ(map.GetMark(xfScreenLineMap::kCapacity + 1), 0);
    map.MarkLines(-2, 4, xfScreenLineMap::kFilled, false); // lines -2 to 1
    // A range is cut to the part inside the map, whereas SetMark refuses a single line outside it.
    map.MarkLines(xfScreenLineMap::kCapacity - 1, 100, xfScreenLineMap::kRemovable, false);
    map.MarkLines(3, 2000000000, xfScreenLineMap::kRemovable, true); // no overflow
    EXPECT_EQ(map.ToText(), L"FBOO");
    EXPECT_EQ(map.GetMark(xfScreenLineMap::kCapacity), xfScreenLineMap::kRemovable);
    EXPECT_FALSE(map.RemoveLine(5));
    EXPECT_TRUE(map.RemoveLine(3));
    EXPECT_EQ(map.ToText(), L"FBO");
    EXPECT_EQ(map.CountLeadingBlanks(), 0);

    // A length that does not fit leaves an empty map instead of a shortened one, so Fits has to be
    // asked. Exactly kCapacity is still accepted.
    for (const int length : {-1, xfScreenLineMap::kCapacity + 1}) {
        xfScreenLineMap wrong(length);
        EXPECT_FALSE(wrong.Fits());
        EXPECT_EQ(wrong.GetLength(), 0);
    }
    EXPECT_TRUE(xfScreenLineMap(xfScreenLineMap::kCapacity).Fits());
    EXPECT_EQ(xfScreenLineMap(3).CountTrailingBlanks(), 3);
}

TEST(ScreenLayout, WindowStackEntriesReadAndWrite) {
    xfWindowStackEntry entry;
    // An entry is a key of 18 characters followed by four parts, separated by commas.
    ASSERT_TRUE(xfParseWindowStackEntry(L"123456789012345678,KVMAIN,KVWINREC,X,Y", entry));
    EXPECT_EQ(entry.key, L"123456789012345678");
    EXPECT_EQ(entry.recordName, L"KVMAIN");
    EXPECT_EQ(entry.windowRecordName, L"KVWINREC");
    EXPECT_EQ(entry.further, L"X");
    EXPECT_TRUE(entry.flag);
    entry.flag = false;
    EXPECT_EQ(xfFormatWindowStackEntry(entry), L"123456789012345678,KVMAIN,KVWINREC,X,N");
    // Only a "Y" says yes: an empty or unknown flag promotes nothing.
    for (const wchar_t* no : {L"123456789012345678,A,B,C,", L"123456789012345678,A,B,C,N",
                              L"123456789012345678,A,B,C,y", L"123456789012345678,A,B,C, Y"}) {
        // The flag is raised before each parse, so a false afterwards comes from this entry and
        // not from the previous round.
        entry.flag = true;
        ASSERT_TRUE(xfParseWindowStackEntry(no, entry)) << testing::PrintToString(std::wstring(no));
        EXPECT_FALSE(entry.flag) << testing::PrintToString(std::wstring(no));
    }
    // The character straight after the last comma decides: "Yes" passes on its Y, while " Y" and
    // "y" above do not.
    ASSERT_TRUE(xfParseWindowStackEntry(L"123456789012345678,A,B,C,Yes", entry));
    EXPECT_TRUE(entry.flag);
    // A short key or a missing part refuses the entry, but an empty last part does not.
    for (const wchar_t* bad : {L"", L"12345678901234567", L"123456789012345678,A,B", L"short,A,B,C,Y"}) {
        EXPECT_FALSE(xfParseWindowStackEntry(bad, entry)) << testing::PrintToString(std::wstring(bad));
    }
}

// Promotion needs a master that is itself a window and a stack entry with the flag Y, whose second
// part names the master and whose third part names a record inside a contained window. The refused
// cases each break one of these conditions.
TEST(ScreenLayout, PromotingAStackedWindow) {
    struct Case {
        const char* name;
        bool isWindow;
        const wchar_t* entry; // nullptr: empty stack
        int result;
    } cases[] = {
        {"promoted", true, L"123456789012345678,KVMAIN,KVWINREC,X,Y", 1},
        {"not a window", false, L"123456789012345678,KVMAIN,KVWINREC,X,Y", 0},
        {"empty stack", true, nullptr, 0},
        {"entry too short", true, L"KVMAIN,KVWINREC", 0},
        {"flag N", true, L"123456789012345678,KVMAIN,KVWINREC,X,N", 0},
        {"no flag", true, L"123456789012345678,KVMAIN,KVWINREC,X,", 0},
        {"another record", true, L"123456789012345678,KVOTHER,KVWINREC,X,Y", 0},
        {"no such window record", true, L"123456789012345678,KVMAIN,KVNONE,X,Y", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfFormatModel master;
        master.SetName(L"KVMAIN");
        master.SetWindowFlag(c.isWindow ? 1 : 0);
        auto window = std::make_unique<xfFormatModel>();
        window->SetName(L"KVWIN");
        window->SetRecordType(kRecordTypeWindow);
        window->SetWindowFlag(1);
        xfFormatModel* win = window.get();
        master.AddFormatModel(std::move(window));
        auto record = std::make_unique<xfFormatModel>();
        record->SetName(L"KVWINREC");
        win->AddFormatModel(std::move(record));
        if (c.entry != nullptr) {
            master.GetWindowStack().push_back(c.entry);
        }

        EXPECT_EQ(master.PromoteStackedWindow(), c.result);
        const bool promoted = c.result == 1;
        // A promoted window becomes a plain, active format, and the window flag is cleared on it
        // and on the master. A refusal leaves types, flags and the active list as they were.
        EXPECT_EQ(win->GetRecordType(), promoted ? kRecordTypePlain : kRecordTypeWindow);
        EXPECT_EQ(win->IsWindow(), promoted ? 0 : 1);
        EXPECT_EQ(master.IsWindow(), promoted || !c.isWindow ? 0 : 1);
        EXPECT_EQ(master.IsFormatActive(L"KVWIN"), promoted);
        if (promoted) {
            // The entry stays on the stack with its Y rewritten as N. A second call is then
            // refused, as the flag is off and the master is no longer a window.
            EXPECT_EQ(master.GetWindowStack().front(), L"123456789012345678,KVMAIN,KVWINREC,X,N");
            EXPECT_EQ(master.PromoteStackedWindow(), 0); // once only
        }
    }
}

} // namespace
