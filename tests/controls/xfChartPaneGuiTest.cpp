// The chart pane of a subfile: the control record's KVGRAPHTL, KVGRAPHIDX and KVGRAPHGRP fields say the
// title, the row labels and the series; the pane charts the subfile's first ten rows once, at the first
// paint that finds rows, with the values as stored.
#include "xfAttribute.h"
#include "xfChartControl.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Paints an xfChartControl over a subfile made in memory and checks the chart it builds. Build
// sets up the master format with control record and subfile, AddRows fills the subfile, and Pane
// creates the control on first use; grabbing the control stands for a paint, which is when the
// chart gets built. The master owns the formats and the fixture keeps plain pointers into it, so a
// test must call Build, or set subfile itself, before AddRows or Pane. Column describes one
// subfile field for Build.
struct Column {
    std::wstring name;
    wchar_t type;
    std::wstring heading;
};

class ChartPane : public ::testing::Test {
protected:
    // The subfile KVLIST (REGION, QTA, VAL, NOTE) and its control record KVLISTCTL with the settings
    // fields given (name, shown text); a setting left out has no field.
    void Build(const std::vector<std::pair<std::wstring, std::wstring>>& settings) {
        // The old pane was created on the old subfile, which dies with the master replaced on the
        // next line, so the pane has to go first.
        pane.reset();
        master = std::make_unique<xfFormatModel>();
        master->SetName(L"MSTFMT");
        auto control = std::make_unique<xfFormatModel>();
        control->SetName(L"KVLISTCTL");
        control->SetRecordType(4);
        control->SetDescription(L"Vendite per regione");
        (void)control->AddAttribute(std::make_unique<xfAttribute>(2133, L"T();R(LIST);E()"));
        // A setting with empty text still gets a field, which differs from leaving it out: for the
        // title, the first means no title and the second means the description.
        for (const auto& [name, text] : settings) {
            auto field = std::make_unique<xfFieldModel>(name, L'A');
            field->SetComponentKind(2);
            field->SetValue(text, false);
            control->AddFieldModel(std::move(field));
        }
        controlFormat = control.get();
        auto made = std::make_unique<xfSubfileModelEx>();
        // Taken before the move into the master below. Moving the unique_ptr does not move the
        // object, so the pointer stays valid as long as this master lives.
        subfile = made.get();
        subfile->SetName(L"KVLIST");
        subfile->SetRecordType(2);
        const Column columns[] = {{L"REGION", L'A', L"Regione"},
                                  {L"QTA", L'N', L"Quantita"},
                                  {L"VAL", L'N', L"Valore"},
                                  {L"NOTE", L'A', L"Note"}};
        int x = 2;
        for (const Column& c : columns) {
            auto field = std::make_unique<xfFieldModel>(c.name, c.type);
            field->SetComponentKind(2);
            field->SetSizeX(10);
            field->SetSizeY(1);
            field->SetPosX(x);
            field->SetPosY(1);
            if (c.type == L'N') {
                field->SetDecimals(2);
            }
            (void)field->AddAttribute(std::make_unique<xfAttribute>(2176, L"T();R(" + c.heading + L");E()"));
            // Fields are 10 wide and start 12 apart, at 2, 14, 26 and 38, which leaves two free
            // places between neighbours.
            x += 12;
            subfile->AddFieldModel(std::move(field));
        }
        // Called after the loop, when all four columns are in the subfile.
        subfile->RebuildColumnMap();
        master->AddFormatModel(std::move(control));
        master->AddFormatModel(std::move(made));
        subfile->SetMasterFormat(master.get());
        subfile->SetPixelRect({0, 0, 640, 400});
    }
    // Rows 1 to count: REGION "R<n>", QTA n, VAL n * 1000.5, NOTE "x".
    void AddRows(int count) {
        // The count is the total wanted, not the number to add: the loop goes on from the rows
        // already there and does nothing if there are enough. Row numbers start at 1, hence r + 1.
        for (int r = subfile->GetRowCount(); r < count; ++r) {
            xfSubfileRow* row = subfile->NewRow(r + 1);
            row->SetFieldValue(row->FindField(L"REGION"), L"R" + std::to_wstring(r + 1), false);
            row->SetFieldValue(row->FindField(L"QTA"), std::to_wstring(r + 1), false);
            // The thousands grow with the row while the half stays: row 1 gets 1000.50 and row 3
            // gets 3000.50.
            row->SetFieldValue(row->FindField(L"VAL"), std::to_wstring((r + 1) * 1000) + L".50", false);
            row->SetFieldValue(row->FindField(L"NOTE"), L"x", false);
        }
    }
    xfChartControl& Pane() {
        // Later calls return the same pane until Build drops it, so repeated grabs paint one
        // control and its build count adds up.
        if (!pane) {
            window.resize(700, 450);
            pane = std::make_unique<xfChartControl>();
            // A failed Create is recorded but does not stop the test, since ASSERT cannot be used
            // in a function that returns a value.
            EXPECT_TRUE(pane->Create(subfile, &window));
            window.show();
        }
        return *pane;
    }
    static std::vector<QBarSet*> Sets(const xfChartControl& pane) {
        std::vector<QBarSet*> sets;
        // No chart gives an empty list, so a caller that indexes the result should check its size
        // first.
        if (pane.GetChart() == nullptr) {
            return sets;
        }
        for (QAbstractSeries* series : pane.GetChart()->series()) {
            if (auto* bars = qobject_cast<QBarSeries*>(series)) {
                for (QBarSet* set : bars->barSets()) {
                    sets.push_back(set);
                }
            }
        }
        return sets;
    }

    // Starts as an empty master so that a test can add its own subfile without calling Build.
    std::unique_ptr<xfFormatModel> master = std::make_unique<xfFormatModel>();
    xfFormatModel* controlFormat = nullptr;
    xfSubfileModelEx* subfile = nullptr;
    QWidget window;
    // Declared last so that it is destroyed first, before the window it is shown in and the master
    // that owns its subfile. With the window gone first, a child pane would be deleted twice.
    std::unique_ptr<xfChartControl> pane;
};

TEST_F(ChartPane, TheSettingsComeFromTheControlRecordAndTheTitleDefaultsToItsDescription) {
    struct Case {
        std::vector<std::pair<std::wstring, std::wstring>> settings;
        std::wstring title;
        std::vector<std::wstring> series;
    };
    const Case cases[] = {
        {{{L"KVGRAPHTL", L"Vendite 2024"}, {L"KVGRAPHIDX", L"REGION"}, {L"KVGRAPHGRP", L"QTA;VAL"}},
         L"Vendite 2024",
         {L"QTA", L"VAL"}},
        // No title field: the control format's description.
        {{{L"KVGRAPHIDX", L"REGION"}, {L"KVGRAPHGRP", L"QTA;;VAL"}},
         L"Vendite per regione",
         {L"QTA", L"", L"VAL"}},
        // A title field with no text: no title.
        {{{L"KVGRAPHTL", L""}, {L"KVGRAPHGRP", L"VAL"}}, L"", {L"VAL"}},
    };
    for (const Case& c : cases) {
        // Each case starts over with new formats and a new pane, because a pane that has built its
        // chart would not build it again.
        Build(c.settings);
        AddRows(3);
        (void)Pane().grab();
        EXPECT_EQ(pane->GetTitle(), c.title);
        // The list is split at each semicolon and empty parts are kept: QTA;;VAL gives three
        // names, the middle one empty.
        EXPECT_EQ(pane->GetSeriesFields(), c.series);
    }
}

TEST_F(ChartPane, ListedNumericColumnsAreSeriesLabelledByTheirHeadingsWithTheValuesAsStored) {
    Build({{L"KVGRAPHTL", L"Vendite"}, {L"KVGRAPHIDX", L"REGION"}, {L"KVGRAPHGRP", L"QTA;VAL;NOTE"}});
    AddRows(3);
    (void)Pane().grab();
    ASSERT_TRUE(pane->IsBuilt());
    const std::vector<QBarSet*> sets = Sets(*pane);
    // NOTE is a character column: no series.
    ASSERT_EQ(sets.size(), 2u);
    // The label is the heading in capitals, so Quantita becomes QUANTITA; the field name QTA is
    // not used.
    EXPECT_EQ(sets[0]->label(), QStringLiteral("QUANTITA"));
    EXPECT_EQ(sets[1]->label(), QStringLiteral("VALORE"));
    ASSERT_EQ(sets[1]->count(), 3);
    EXPECT_DOUBLE_EQ(sets[0]->at(2), 3.0);
    // The value of the row, not raised by the row's place, and not cut at its thousands separator.
    EXPECT_DOUBLE_EQ(sets[1]->at(0), 1000.5);
    EXPECT_DOUBLE_EQ(sets[1]->at(2), 3000.5);
    EXPECT_EQ(pane->GetCategories(), (QStringList{"R1", "R2", "R3"}));
}

TEST_F(ChartPane, TwentyFiveRowsChartTheFirstTenAndLaterPaintsAddNothing) {
    Build({{L"KVGRAPHIDX", L"REGION"}, {L"KVGRAPHGRP", L"QTA;VAL"}});
    AddRows(25);
    for (int paint = 0; paint < 3; ++paint) {
        (void)Pane().grab();
    }
    // Three paints, one build: only the first paint that found rows made the chart.
    EXPECT_EQ(pane->GetBuildCount(), 1);
    const std::vector<QBarSet*> sets = Sets(*pane);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]->count(), 10);
    EXPECT_EQ(pane->GetCategories().size(), 10);
    EXPECT_EQ(pane->GetCategories().back(), QStringLiteral("R10"));
    // Rows that come later do not rebuild the chart.
    subfile->DeleteAllRows();
    // The subfile now holds only R1 and R2, yet the chart must keep the ten bars it took from the
    // earlier rows.
    AddRows(2);
    (void)pane->grab();
    EXPECT_EQ(pane->GetBuildCount(), 1);
    EXPECT_EQ(Sets(*pane)[0]->count(), 10);
    // QTA and VAL are two sets within one bar series, so the chart has one series and not two.
    EXPECT_EQ(pane->GetChart()->series().size(), 1);

    // The chart lays its axes and legend out from the event loop.
    QCoreApplication::processEvents();
    (void)window.grab();
    QCoreApplication::processEvents();
    const QImage image = window.grab().toImage();
    const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
    // Does no harm when the folder already exists from an earlier run.
    fs::create_directories(folder);
    ASSERT_TRUE(image.save(QString::fromStdString((folder / "subfileChartPane.png").string())));
}

TEST_F(ChartPane, APaneWithoutRowsStaysEmptyUntilRowsCome) {
    Build({{L"KVGRAPHIDX", L"REGION"}, {L"KVGRAPHGRP", L"QTA"}});
    for (int paint = 0; paint < 3; ++paint) {
        (void)Pane().grab();
    }
    EXPECT_FALSE(pane->IsBuilt());
    // Paints that find no rows must not use up the single build, or the rows added below would
    // never be charted.
    EXPECT_EQ(pane->GetBuildCount(), 0);
    // With a control record the chart object exists even before rows come, only without series.
    ASSERT_NE(pane->GetChart(), nullptr);
    EXPECT_TRUE(pane->GetChart()->series().isEmpty());
    AddRows(4);
    (void)pane->grab();
    (void)pane->grab();
    EXPECT_TRUE(pane->IsBuilt());
    // Two paints follow the new rows and the count still stops at 1.
    EXPECT_EQ(pane->GetBuildCount(), 1);
    EXPECT_EQ(pane->GetChart()->series().size(), 1);
    EXPECT_EQ(Sets(*pane).size(), 1u);
}

TEST_F(ChartPane, ASubfileWithoutControlRecordDrawsNothing) {
    auto made = std::make_unique<xfSubfileModelEx>();
    subfile = made.get();
    subfile->SetName(L"ALONE");
    subfile->SetRecordType(2);
    // Build is skipped on purpose: the subfile goes alone into the fixture's first, empty master,
    // so there is no control record to find settings in.
    master->AddFormatModel(std::move(made));
    (void)Pane().grab();
    EXPECT_FALSE(pane->IsBuilt());
    // Here there is no chart object at all, unlike the pane that merely waits for rows, so callers
    // of GetChart must allow for null.
    EXPECT_EQ(pane->GetChart(), nullptr);
}

} // namespace
