// The subfile settings bar: the rules its lists make, headings dropped on its list buttons and applied to
// the grid at once, what its list editor may change, the setting it is opened on, saving and deleting
// without a host, and the settings-save dialog with what the session lets the user choose.
#include "kvGridScreen.h"
#include "xfHostEnvironmentLink.h"
#include "xfMessageBox.h"
#include "xfSflSettingsBar.h"
#include "xfSflSettingsSaveDlg.h"
#include "xfSubfileRow.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include "kvScreenshot.h"

namespace {

using kvtest::GridField;

// Converts to UTF-8, so that failures print readable text and accented captions compare equal to
// the narrow literals.
std::string Narrow(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

// The type is fixed to "A" and the caption falls back to the name. The rules are written from
// field names, so neither affects the expected texts.
xfSflSettingsInfo Info(const wchar_t* name, const wchar_t* caption = nullptr) {
    return {name, caption != nullptr ? caption : name, L"A"};
}

// ---------------------------------------------------------------------------
// Rules and drop texts

TEST(SflSettingsRules, TheListsMakeTheRulesTheModelAndTheHostRead) {
    // The setting text joins three rules: 603 for grouping, 602 for sorting and 607 for totals. An
    // empty list still writes its rule, as "R()". The grouping rule ends with the level it opens
    // to, which is the number of fields but at most 9: three fields give C:3, twelve give C:9.
    struct Case {
        const char* what;
        std::function<void(xfSflSettingsBar&)> fill;
        std::wstring expected;
    };
    // Builds a fill function that adds totals in the given order. The list is copied into a vector
    // because the function runs later, in the loop, when the array behind the initializer list is
    // gone.
    const auto totals = [](std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> entries) {
        return [entries = std::vector(entries)](xfSflSettingsBar& bar) {
            for (const auto& [function, name] : entries) {
                // The function is passed by the bar's own word, and TOTAL is written to the rule
                // as SUM. That is why the row passing "SUM" ends with an empty 607 rule.
                bar.AddTotalItem(Info(name), function);
            }
        };
    };
    const Case cases[] = {
        {"three grouped",
         [](xfSflSettingsBar& bar) {
             // Filling the grouping list directly leaves the sorting list alone, hence the empty
             // 602 rule. The tests further down show that a drop on a bound bar does feed both.
             for (const wchar_t* name : {L"A", L"B", L"X"}) {
                 bar.AddGroupingItem(Info(name));
             }
         },
         L"603=R(A;B;X;C:3;);602=R();607=R();"},
        {"twelve grouped open to level 9",
         [](xfSflSettingsBar& bar) {
             for (int i = 0; i < 12; ++i) {
                 bar.AddGroupingItem({L"F" + std::to_wstring(i), L"F", L"A"});
             }
         },
         L"603=R(F0;F1;F2;F3;F4;F5;F6;F7;F8;F9;F10;F11;C:9;);602=R();607=R();"},
        {"count then total", totals({{L"COUNT", L"F"}, {L"TOTAL", L"F"}}), L"603=R();602=R();607=R(F<SUM,COUNT>;);"},
        {"total then count", totals({{L"TOTAL", L"F"}, {L"COUNT", L"F"}}), L"603=R();602=R();607=R(F<SUM,COUNT>;);"},
        {"fields in the order they first appear, functions in their fixed order",
         totals({{L"MAX", L"G"}, {L"COUNT", L"F"}, {L"AVG", L"G"}, {L"MIN", L"G"}}),
         L"603=R();602=R();607=R(F<COUNT>;G<AVG,MIN,MAX>;);"},
        {"an unknown function adds nothing", totals({{L"SUM", L"F"}}), L"603=R();602=R();607=R();"},
        {"grouped by area, sorted by area and name, quantity counted and totalled",
         [](xfSflSettingsBar& bar) {
             // AREA is added to both lists by hand and appears once in the sorting rule. QTY,
             // counted first and totalled second, still comes out as SUM,COUNT.
             bar.AddGroupingItem(Info(L"AREA"));
             bar.AddSortingItem(Info(L"AREA"));
             bar.AddSortingItem(Info(L"NAME"));
             bar.AddTotalItem(Info(L"QTY"), L"COUNT");
             bar.AddTotalItem(Info(L"QTY"), L"TOTAL");
         },
         L"603=R(AREA;C:1;);602=R(AREA;NAME;);607=R(QTY<SUM,COUNT>;);"},
        {"empty lists", [](xfSflSettingsBar&) {}, L"603=R();602=R();607=R();"},
    };
    for (const Case& c : cases) {
        // A new bar for each row, with no grid bound, so nothing carries over from the row before.
        xfSflSettingsBar bar;
        c.fill(bar);
        EXPECT_EQ(Narrow(bar.GetSettingText()), Narrow(c.expected)) << c.what;
    }
}

TEST(SflSettingsRules, AHeadingDragsTextBecomesEntriesUpToTheFirstThatIsNoGroup) {
    struct Case {
        const wchar_t* text;
        int added;
        std::string entries; // name/type/caption of each
    };
    // A group is "{name;type;caption}". Reading stops at the first character that does not open a
    // group, so the "x" in the third row hides QTY. An unfinished group counts as soon as its name
    // is closed by ";", but a part without its own end mark is left empty: "{AREA;A" loses the
    // type and "{AREA;A;Zona" loses the caption. "{AREA" has no closed name and adds nothing.
    const Case cases[] = {
        {L"{AREA;A;Zona}", 1, "AREA/A/Zona "},
        {L"{AREA;A;Zona}{QTY;N;Quantità}", 2, "AREA/A/Zona QTY/N/Quantità "},
        {L"{AREA;A;Zona}x{QTY;N;Quantità}", 1, "AREA/A/Zona "},
        {L"AREA;A;Zona", 0, ""},
        {L"{AREA;A", 1, "AREA// "},
        {L"{AREA;A;Zona", 1, "AREA/A/ "},
        {L"{AREA", 0, ""},
        {L"", 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<xfSflSettingsInfo> entries;
        EXPECT_EQ(xfParseSettingsDropText(c.text, entries), c.added) << Narrow(c.text);
        std::string shown;
        // Flattens the entries into one string, each followed by a space, so that order, number
        // and empty parts are compared at once.
        for (const xfSflSettingsInfo& e : entries) {
            shown += Narrow(e.name) + "/" + Narrow(e.type) + "/" + Narrow(e.caption) + " ";
        }
        EXPECT_EQ(shown, c.entries) << Narrow(c.text);
    }
}

// ---------------------------------------------------------------------------
// The bar over a grid

// REGION and NAME (texts), AMOUNT (numeric); four records in two regions.
const std::vector<GridField> kFields = {
    {L"REGION", L'A', 2, 4, 1, 2},
    {L"NAME", L'A', 2, 8, 1, 7},
    {L"AMOUNT", L'N', 2, 7, 1, 16},
};

// Puts a settings bar over a shown grid of four records and three fields. The tests change the
// bar's lists and then read both the bar and the subfile model, since an edit has to reach both.
class SettingsBar : public kvtest::GridScreenTest {
protected:
    void SetUp() override {
        GridScreenTest::SetUp();
        // A bar enables saving and deleting by the server version it finds when it is made, so the
        // version is set well before the bar is created below.
        xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION = L"4.10";
        MakeSubfile(kFields, L"KVSALES");
        subfile->FindColumnField(L"AMOUNT")->SetDecimals(2);
        kvtest::Add(*subfile->FindColumnField(L"REGION"), 2176, L"Zona");
        kvtest::Add(*subfile->FindColumnField(L"NAME"), 2176, L"Cliente");
        kvtest::Add(*subfile->FindColumnField(L"AMOUNT"), 2176, L"Importo");
        AddRecords(4);
        // Rows 0 and 2 share NORD, so grouping by REGION has separated records to bring together.
        const wchar_t* regions[] = {L"NORD", L"SUD", L"NORD", L"CENTRO"};
        for (int r = 0; r < 4; ++r) {
            xfSubfileRow* row = subfile->GetRow(r);
            row->SetFieldValue(row->FindField(L"REGION"), regions[r], false);
        }
        ASSERT_NE(Show(), nullptr);
        bar = std::make_unique<xfSflSettingsBar>();
        // The grid gets its bar through this source when command 9218 runs, so the source has to
        // be set first. The function captures the fixture and must be withdrawn before the fixture
        // ends.
        xfSetSflSettingsBarSource([this] { return bar.get(); });
        // Adding a grouping fills the bar from the model and shows it beside the grid.
        ASSERT_EQ(grid->OnCommand(9218), 1);
        ASSERT_TRUE(bar->isVisible());
        ASSERT_EQ(bar->GetGrid(), grid);
    }
    // Undone in reverse: the source first, so nobody can ask for a bar that is going, then the
    // bar, which is bound to the grid, and the base class last. The version belongs to the shared
    // host link and would otherwise leak into later tests.
    void TearDown() override {
        xfSetSflSettingsBarSource(nullptr);
        bar.reset();
        xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION.clear();
        GridScreenTest::TearDown();
    }

    // Dropped as this program's heading drag leaves it.
    int Drop(int page, const wchar_t* text) {
        // Packs the text as UTF-8 under the private type and hands it straight to the button,
        // without Qt's drop events. The result says whether anything joined the list, not how
        // many: three headings dropped together still give 1.
        QMimeData data;
        data.setData(QString::fromLatin1(kDropCommandsMimeType), QString::fromStdWString(text).toUtf8());
        return bar->GetPageButton(page)->OwnDrop(data);
    }
    // The pages share one list editor, which shows the current page. What Lines, Select and Click
    // work on therefore depends on the last drop or page command.
    QListWidget& List() const { return *bar->GetListEditor()->GetList(); }
    // Shows captions, and these come from the dropped text: NAME dropped as "Nome" is listed so,
    // although the model's heading says "Cliente".
    std::string Lines() const {
        std::string lines;
        for (int i = 0; i < List().count(); ++i) {
            lines += List().item(i)->text().toStdString() + ";";
        }
        return lines;
    }
    // Field names instead of captions, which tells apart two lines that look the same in the list.
    std::string Names(const std::vector<xfSflSettingsInfo>& items) const {
        std::string names;
        for (const auto& item : items) {
            names += Narrow(item.name) + ";";
        }
        return names;
    }
    // The same format for the plain name lists of the model, so bar and model can be compared with
    // one literal.
    static std::string Joined(const std::vector<std::wstring>& names) {
        std::string out;
        for (const auto& n : names) {
            out += Narrow(n) + ";";
        }
        return out;
    }
    void Select(int line) { List().setCurrentRow(line); }
    // Goes through the real button. Qt ignores click() on a disabled button, so an edit that is
    // refused and one that is not offered look alike to the tests.
    void Click(xfSflSettingsList::Edit edit) { bar->GetListEditor()->GetButton(edit)->click(); }

    std::unique_ptr<xfSflSettingsBar> bar;
    // Has to precede the scope below, which refers to it until it is destroyed.
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(SettingsBar, AHeadingDroppedOnGroupingLeadsTheSortingListWhichKeepsItThere) {
    ASSERT_EQ(Drop(xfSflSettingsBar::Grouping, L"{REGION;A;Zona}"), 1);
    EXPECT_EQ(bar->GetCurrentPage(), xfSflSettingsBar::Grouping);
    EXPECT_EQ(Lines(), "Zona;");
    EXPECT_EQ(Joined(subfile->GetGroupFieldNames()), "REGION;");
    // Grouping by a field also sorts by it, though nothing was dropped on the sorting page.
    EXPECT_EQ(Joined(subfile->GetSortFieldNames()), "REGION;");

    ASSERT_EQ(Drop(xfSflSettingsBar::Sorting, L"{NAME;A;Nome}"), 1);
    EXPECT_EQ(Names(bar->GetSorting()), "REGION;NAME;");
    EXPECT_EQ(Lines(), "Zona;Nome;");
    // The grouping field's line neither goes nor moves; the line after it does not pass it.
    Select(0);
    Click(xfSflSettingsList::Delete);
    Click(xfSflSettingsList::MoveDown);
    Select(1);
    Click(xfSflSettingsList::MoveUp);
    EXPECT_EQ(Lines(), "Zona;Nome;");
    // The refused edits must not have reached the model either.
    EXPECT_EQ(Joined(subfile->GetSortFieldNames()), "REGION;NAME;");
    // The field sorted by the user goes, and the grid follows.
    Select(1);
    Click(xfSflSettingsList::Delete);
    EXPECT_EQ(Lines(), "Zona;");
    EXPECT_EQ(Names(bar->GetSorting()), "REGION;");
    EXPECT_EQ(Joined(subfile->GetSortFieldNames()), "REGION;");

    // The grouping page moves its lines; every edit regroups the grid.
    bar->OnPageCommand(xfSflSettingsBar::kFirstPageId);
    // NAME becomes a grouping field here, so from now on its place in the sorting list follows the
    // grouping order.
    ASSERT_EQ(Drop(xfSflSettingsBar::Grouping, L"{NAME;A;Nome}"), 1);
    EXPECT_EQ(Joined(subfile->GetGroupFieldNames()), "REGION;NAME;");
    Select(1);
    Click(xfSflSettingsList::MoveUp);
    EXPECT_EQ(Lines(), "Nome;Zona;");
    EXPECT_EQ(Joined(subfile->GetGroupFieldNames()), "NAME;REGION;");
    // Moving NAME up on the grouping page reorders the sorting list as well, without a visit to
    // that page.
    EXPECT_EQ(Names(bar->GetSorting()), "NAME;REGION;");
    Select(0);
    Click(xfSflSettingsList::Delete);
    // The remaining line has moved up to row 0, and it is selected again so that the second delete
    // has a defined target.
    Select(0);
    Click(xfSflSettingsList::Delete);
    EXPECT_EQ(Joined(subfile->GetGroupFieldNames()), "");
}

TEST_F(SettingsBar, AListHoldsEachFieldOnceWhetherDroppedOrFilledFromTheModel) {
    ASSERT_EQ(Drop(xfSflSettingsBar::Grouping, L"{REGION;A;Zona}"), 1);
    // A field dropped again adds nothing and applies nothing.
    EXPECT_EQ(Drop(xfSflSettingsBar::Grouping, L"{REGION;A;Zona}"), 0);
    EXPECT_EQ(Names(bar->GetGrouping()), "REGION;");
    // Of several dropped together only those not listed yet join.
    ASSERT_EQ(Drop(xfSflSettingsBar::Sorting, L"{NAME;A;Nome}{REGION;A;Zona}"), 1);
    // NAME came first in the dropped text but stands second, because REGION already leads the list
    // as the grouping field.
    EXPECT_EQ(Names(bar->GetSorting()), "REGION;NAME;");
    EXPECT_EQ(Lines(), "Zona;Nome;");
    // Filled from the model, whose sort fields repeat its grouping field.
    ASSERT_EQ(Joined(subfile->GetSortFieldNames()), "REGION;NAME;");
    // Filling replaces the lists instead of adding to them. The model names REGION both as group
    // and as sort field, and the sorting list still shows it once.
    grid->FillSettingsBar();
    EXPECT_EQ(Names(bar->GetGrouping()), "REGION;");
    EXPECT_EQ(Names(bar->GetSorting()), "REGION;NAME;");
    EXPECT_EQ(Narrow(bar->GetSortingRule()), "602=R(REGION;NAME;);");
}

TEST_F(SettingsBar, TotalsPagesOnlyDeleteAndLinesOfOneCaptionCopyItsFirstItem) {
    // NAME is given AMOUNT's caption on purpose, so that two lines of the list cannot be told
    // apart by their text.
    ASSERT_EQ(Drop(xfSflSettingsBar::Count, L"{AMOUNT;N;Importo}{NAME;A;Importo}{REGION;A;Zona}"), 1);
    EXPECT_EQ(bar->GetCurrentPage(), xfSflSettingsBar::Count);
    EXPECT_EQ(Narrow(bar->GetSummaryRule()), "607=R(AMOUNT<COUNT>;NAME<COUNT>;REGION<COUNT>;);");
    ASSERT_GE(subfile->GetSummaryDefinitions().GetSize(), 1U);
    Select(0);
    // The totals pages keep their order: moving the first line down and the last one up both leave
    // the list as it was.
    Click(xfSflSettingsList::MoveDown);
    Select(2);
    Click(xfSflSettingsList::MoveUp);
    EXPECT_EQ(Lines(), "Importo;Importo;Zona;");
    // Deleting works; the two lines called "Importo" both become the first item of that caption.
    Click(xfSflSettingsList::Delete);
    EXPECT_EQ(Lines(), "Importo;Importo;");
    // After the deletion the items are found again from the captions of the lines left. "Importo"
    // leads to AMOUNT both times, so NAME is no longer among the items.
    EXPECT_EQ(Names(bar->GetPageButton(xfSflSettingsBar::Count)->GetItems()), "AMOUNT;AMOUNT;");
    // The rule names a field once per function, so the two AMOUNT items become one entry, and the
    // model gets a single summary definition.
    EXPECT_EQ(Narrow(bar->GetSummaryRule()), "607=R(AMOUNT<COUNT>;);");
    EXPECT_EQ(subfile->GetSummaryDefinitions().GetSize(), 1U);
}

TEST_F(SettingsBar, OnlyThisProgramsHeadingDragsAreTaken) {
    // A text that is no heading list applies nothing.
    EXPECT_EQ(Drop(xfSflSettingsBar::Grouping, L"REGION;A;Zona}"), 0);
    EXPECT_TRUE(bar->GetGrouping().empty());
    EXPECT_TRUE(subfile->GetGroupFieldNames().empty());
    // Text dragged in from elsewhere, even in the private type, never reaches the button.
    auto* data = new QMimeData;
    // The same type and text are accepted through Drop() in other tests, so what differs here is
    // the route: an event with no heading drag of this program behind it.
    data->setData(QString::fromLatin1(kDropCommandsMimeType), QByteArrayLiteral("{REGION;A;Zona}"));
    xfSflSettingsBtn* button = bar->GetPageButton(xfSflSettingsBar::Grouping);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_TRUE(bar->GetGrouping().empty());
    // QDropEvent does not take ownership of the data, so it is deleted here, after the last use of
    // the event.
    delete data;
    // Without a grid, a drop changes nothing.
    bar->Bind(nullptr);
    // The text is a valid heading, so the 0 comes from the missing grid alone.
    EXPECT_EQ(Drop(xfSflSettingsBar::Grouping, L"{REGION;A;Zona}"), 0);
    EXPECT_TRUE(bar->GetGrouping().empty());
}

TEST_F(SettingsBar, TheSettingItOpensOnDecidesTheScopeOfTheKey) {
    // Two settings with the same company, group and user and an empty language. They differ in
    // name, value, id and the flag that marks the second as customised.
    xfSflSetting* standard = subfile->AddSflSetting(L"C01", L"", L"G1", L"DEMO", L"Standard", L"S1", false, 4999);
    xfSflSetting* customised = subfile->AddSflSetting(L"C01", L"", L"G1", L"DEMO", L"Mia", L"S2", true, 5000);
    bar->SelectSetting(standard);
    // A standard setting fills in the texts but selects none of them: C01 is there, unticked.
    EXPECT_TRUE(bar->GetKey().m_standardFunction);
    EXPECT_EQ(Narrow(bar->GetKey().m_company.text), "C01");
    EXPECT_FALSE(bar->GetKey().m_company.selected);
    bar->SelectSetting(customised);
    EXPECT_FALSE(bar->GetKey().m_standardFunction);
    // A customised setting selects the parts that have a text. Company, group and user are ticked,
    // while the language is empty and stays out.
    EXPECT_TRUE(bar->GetKey().m_company.selected);
    EXPECT_TRUE(bar->GetKey().m_group.selected);
    EXPECT_TRUE(bar->GetKey().m_user.selected);
    EXPECT_FALSE(bar->GetKey().m_language.selected);
    EXPECT_EQ(bar->GetCurrentSetting(), customised);
    // A setting the model no longer holds is no current setting.
    subfile->RemoveSflSetting(customised);
    // The bar checks its setting against the model when asked, so a removed setting yields null
    // and not a stale pointer.
    EXPECT_EQ(bar->GetCurrentSetting(), nullptr);

    // Without a setting the session decides: KVABGR "S" makes a standard setting, else every text the
    // environment has limits it.
    xfSessionConfig& config = xfGetEnvironment()->GetSessionConfig();
    // The configuration is shared by the whole program. It is copied here and put back at the end;
    // the checks in between are non-fatal, so the last line is reached even when one fails.
    const xfSessionConfig kept = config;
    config.KVGRPID = L"VENDITE";
    config.KVABGRChar = L'S';
    bar->SelectSetting(nullptr);
    EXPECT_TRUE(bar->GetKey().m_standardFunction);
    EXPECT_FALSE(bar->GetKey().m_group.selected);
    config.KVABGRChar = L'N';
    // The session is read during SelectSetting, so a changed value takes effect only with a new
    // call.
    bar->SelectSetting(nullptr);
    EXPECT_FALSE(bar->GetKey().m_standardFunction);
    EXPECT_TRUE(bar->GetKey().m_group.selected);
    EXPECT_EQ(Narrow(bar->GetKey().m_group.text), "VENDITE");
    EXPECT_FALSE(bar->GetKey().m_language.selected);
    config = kept;
}

TEST_F(SettingsBar, ServersBefore4002CannotSaveOrDelete) {
    const std::pair<const wchar_t*, bool> versions[] = {{L"4.0.0.1", false}, {L"4.0.0.2", true}, {L"4.10", true}};
    for (const auto& [version, enabled] : versions) {
        xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION = version;
        // The version is read while the bar is built, so each one needs a new bar; the fixture's
        // own bar would keep the state of 4.10. Exit stays available whatever the version.
        xfSflSettingsBar made;
        EXPECT_EQ(made.GetActionButton(xfSflSettingsBar::kSaveId)->isEnabled(), enabled) << Narrow(version);
        EXPECT_EQ(made.GetActionButton(xfSflSettingsBar::kDeleteId)->isEnabled(), enabled) << Narrow(version);
        EXPECT_TRUE(made.GetActionButton(xfSflSettingsBar::kExitId)->isEnabled());
    }
}

TEST_F(SettingsBar, SaveAndDeleteWithEmptyListsAskNothingAndWithoutAHostOnlyTheListsChange) {
    int dialogs = 0;
    // Stands in for running the dialog: it counts the calls, supplies the description a save needs
    // and answers OK at once.
    xfSflSettingsSaveDlg::SetRunner([&](xfSflSettingsSaveDlg& dialog) {
        ++dialogs;
        dialog.SetDescription(L"Per regione");
        return xfBaseDialog::kIdOk;
    });
    // With all lists empty both commands return early: no dialog, no question, and the bar stays
    // open.
    bar->OnActionCommand(xfSflSettingsBar::kSaveId);
    bar->OnActionCommand(xfSflSettingsBar::kDeleteId);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_TRUE(bar->isVisible());

    ASSERT_EQ(Drop(xfSflSettingsBar::Grouping, L"{REGION;A;Zona}"), 1);
    bar->OnActionCommand(xfSflSettingsBar::kSaveId);
    EXPECT_EQ(dialogs, 1);
    // No session: nothing reaches a host, the model keeps its list, the bar closes as after a save.
    EXPECT_EQ(subfile->GetSflSettings().GetSize(), 0U);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(boxes.Shown().empty());

    // Delete asks first; No keeps everything.
    bar->show();
    // The answers are used in order, No for the first delete and Yes for the second. The ids are
    // checked after the first one, to show that the question came before anything was removed.
    boxes.Script({IDNO, IDYES});
    bar->OnActionCommand(xfSflSettingsBar::kDeleteId);
    ASSERT_EQ(boxes.ShownIds(), (std::vector<unsigned>{xfSflSettingsBar::kMsgConfirmDelete}));
    EXPECT_EQ(Joined(subfile->GetGroupFieldNames()), "REGION;");
    bar->OnActionCommand(xfSflSettingsBar::kDeleteId);
    // Yes empties the sorting list together with the grouping, ungroups the grid, returns to the
    // grouping page and hides the bar.
    EXPECT_TRUE(bar->GetGrouping().empty());
    EXPECT_TRUE(bar->GetSorting().empty());
    EXPECT_EQ(Joined(subfile->GetGroupFieldNames()), "");
    EXPECT_EQ(bar->GetCurrentPage(), xfSflSettingsBar::Grouping);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(SettingsBar, TheBarFloatsAboveTheGridOrBelowItWhenThereIsNoRoom) {
    struct Case {
        QRect grid;
        QPoint expected;
    };
    // The bar is 300 high on a height of 800. Above the grid it needs its height plus 70: a grid
    // at 500 gives 130. A grid at 100 would give -270, so it goes 10 below the grid's bottom, 309,
    // and ends at 609. The last grid has its bottom at 579; 589 plus 300 passes 800, which leaves
    // the fixed top of 20.
    const Case cases[] = {
        {QRect(40, 500, 600, 200), QPoint(40, 500 - 300 - 70)},
        {QRect(40, 375, 600, 200), QPoint(40, 20)},  // top 5: below does not fit on 800
        {QRect(40, 100, 600, 200), QPoint(40, 309)}, // 10 below the bottom (299)
        {QRect(40, 100, 600, 480), QPoint(40, 20)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfSflSettingsBar::FloatingPoint(c.grid, 300, 800), c.expected) << c.grid.top();
    }
    // The grid's own bar shows its lists as the model gave them.
    subfile->ApplySettings(L"603=R(REGION;C:1;);602=R(NAME;);607=R(AMOUNT<SUM>;);");
    // The settings were applied to the model directly, so the grid is brought up to date before
    // the command fills the bar from it.
    grid->DoDataExchange(0);
    ASSERT_EQ(grid->OnCommand(9218), 1);
    EXPECT_EQ(List().count(), 1);
    EXPECT_EQ(Names(bar->GetGrouping()), "REGION;");
    // The applied sorting rule names NAME alone; REGION is put before it because the grid is
    // grouped by it.
    EXPECT_EQ(Names(bar->GetSorting()), "REGION;NAME;");
    // Page commands run on from kFirstPageId, which is the grouping page, and pages count from 1,
    // hence the minus one.
    bar->OnPageCommand(xfSflSettingsBar::kFirstPageId + xfSflSettingsBar::Total - 1);
    EXPECT_EQ(bar->GetCurrentPage(), xfSflSettingsBar::Total);
    EXPECT_EQ(bar->GetGroupBox()->title(), QStringLiteral("Totale"));
    EXPECT_EQ(Names(bar->GetPageButton(xfSflSettingsBar::Total)->GetItems()), "AMOUNT;");
    EXPECT_EQ(List().count(), 1);
    bar->OnPageCommand(xfSflSettingsBar::kFirstPageId);
    bar->resize(xfSflSettingsBar::kWidth, xfSflSettingsBar::kHeight + 30);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->grab().save(kvtest::ScreenshotPath("settings-bar.png")));
    // Exit hides it.
    bar->GetActionButton(xfSflSettingsBar::kExitId)->click();
    EXPECT_FALSE(bar->isVisible());
}

// ---------------------------------------------------------------------------
// The settings-save dialog

class SettingsSaveDialog : public testing::Test {
protected:
    // Restores the authority even when a test stops at a fatal check, since the configuration
    // outlives the fixture.
    void TearDown() override { xfGetEnvironment()->GetSessionConfig().KVABGRChar = kept; }
    // The authority is set before the dialog is made and the key is filled before it is shown, so
    // both can decide its first state. The key always asks for the standard function; where the
    // box comes up unticked, the authority has overruled it.
    std::unique_ptr<xfSflSettingsSaveDlg> Open(wchar_t authority) {
        xfGetEnvironment()->GetSessionConfig().KVABGRChar = authority;
        auto dialog = std::make_unique<xfSflSettingsSaveDlg>();
        dialog->GetKey().m_standardFunction = true;
        dialog->GetKey().m_company = {true, L"C01"};
        dialog->GetKey().m_user = {false, L"DEMO"};
        dialog->show();
        QCoreApplication::processEvents();
        return dialog;
    }
    // Null when the id is unknown or the control is of another class, so a wrong type shows up as
    // a null pointer.
    template <class T>
    static T* Item(const xfSflSettingsSaveDlg& dialog, int id) {
        return qobject_cast<T*>(dialog.GetDlgItem(id));
    }

    // Read while the fixture is constructed, before Open changes the value.
    wchar_t kept = xfGetEnvironment()->GetSessionConfig().KVABGRChar;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(SettingsSaveDialog, TheSessionDecidesWhatMayBeChosen) {
    struct Case {
        wchar_t authority;
        bool standardEnabled;
        bool standardTicked;
        bool scopeEnabled;
    };
    // S and Y allow everything, N leaves the scope boxes but not the standard function, and a
    // blank allows neither. The description and the default box are open in all four cases.
    const Case cases[] = {
        {L'N', false, false, true},
        {L' ', false, false, false},
        {L'S', true, true, true},
        {L'Y', true, true, true},
    };
    for (const Case& c : cases) {
        const auto dialog = Open(c.authority);
        const std::string what(1, static_cast<char>(c.authority));
        auto* standard = Item<QCheckBox>(*dialog, xfSflSettingsSaveDlg::kStandardId);
        ASSERT_NE(standard, nullptr);
        EXPECT_EQ(standard->isEnabled(), c.standardEnabled) << what;
        EXPECT_EQ(standard->isChecked(), c.standardTicked) << what;
        for (int id : {xfSflSettingsSaveDlg::kCompanyCheckId, xfSflSettingsSaveDlg::kLanguageCheckId,
                       xfSflSettingsSaveDlg::kGroupCheckId, xfSflSettingsSaveDlg::kUserCheckId}) {
            EXPECT_EQ(Item<QCheckBox>(*dialog, id)->isEnabled(), c.scopeEnabled) << what << " " << id;
        }
        EXPECT_TRUE(Item<QLineEdit>(*dialog, xfSflSettingsSaveDlg::kDescriptionId)->isEnabled()) << what;
        EXPECT_TRUE(Item<QCheckBox>(*dialog, xfSflSettingsSaveDlg::kDefaultId)->isEnabled()) << what;
        // The company tick comes from the key and is shown even where the box is disabled, so a
        // locked choice remains visible.
        EXPECT_EQ(Item<QCheckBox>(*dialog, xfSflSettingsSaveDlg::kCompanyCheckId)->isChecked(), true) << what;
        EXPECT_EQ(Item<QLineEdit>(*dialog, xfSflSettingsSaveDlg::kUserId)->text(), QStringLiteral("DEMO")) << what;
        EXPECT_EQ(Item<QCheckBox>(*dialog, xfSflSettingsSaveDlg::kStandardId)->text(),
                  QStringLiteral("Funzione Standard"));
        // The title, in the bold face a window bar shows it in, fits the dialog with room for the bar's
        // icon and buttons.
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The 100 pixels are the allowance for icon and buttons; a longer title or a narrower
        // dialog fails here.
        EXPECT_GE(dialog->width(), QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 100)
            << Narrow(dialog->windowTitle().toStdWString());
    }
}

TEST_F(SettingsSaveDialog, TheDescriptionIsNeededAndHoldsFiftyCharacters) {
    const auto dialog = Open(L'S');
    auto* description = Item<QLineEdit>(*dialog, xfSflSettingsSaveDlg::kDescriptionId);
    auto* save = Item<QPushButton>(*dialog, xfBaseDialog::kIdOk);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Salva"));
    // Empty: 57490, and the dialog stays.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(boxes.ShownIds(), (std::vector<unsigned>{xfSflSettingsSaveDlg::kMsgDescriptionRequired}));
    EXPECT_TRUE(dialog->isVisible());
    // One character more than fits is typed, and the field drops the last one without a message.
    QTest::keyClicks(description, QString(51, QLatin1Char('x')));
    EXPECT_EQ(description->text().size(), 50);
    // Typed in lower case and expected as VENDITE in the key at the end, so the group is turned to
    // capitals on the way.
    QTest::keyClicks(Item<QLineEdit>(*dialog, xfSflSettingsSaveDlg::kGroupId), QStringLiteral("vendite"));
    Item<QCheckBox>(*dialog, xfSflSettingsSaveDlg::kDefaultId)->click();
    EXPECT_TRUE(dialog->grab().save(kvtest::ScreenshotPath("settings-save.png")));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), xfBaseDialog::kIdOk);
    EXPECT_FALSE(dialog->isVisible());
    // The values are read after the dialog has closed; they live in the dialog object, which the
    // test still owns.
    EXPECT_EQ(dialog->GetDescription(), std::wstring(50, L'x'));
    EXPECT_EQ(dialog->GetDefault(), 1);
    EXPECT_EQ(Narrow(dialog->GetKey().m_group.text), "VENDITE");
    EXPECT_TRUE(dialog->GetKey().m_standardFunction);
}

} // namespace
