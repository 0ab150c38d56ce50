// Subfiles that the host holds more of than it sends at once, rolled through the client's own request and
// answer objects on the simulated gateway: the first answer's page and the last record the host holds, the
// ROLLNEXT pages that follow while fewer records have been sent, and none once the end is reached. Also the
// order-line subfile whose record takes two display lines.
#include "kvGatewayLog.h"
#include "kvJobScreen.h"
#include "xfFieldModel.h"
#include "xfSubfileModel.h"
#include "xfSubfileRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kEnter = 13;

using SubfileRoll = kvtest::JobScreenTest;

std::string Scenario(const char* name) {
    return (kvtest::SourceFolder() / "tools/testhost/scenarios" / name).string();
}

// What the subfile holds after an answer: rows loaded, SFLLASTRRN, SFLLASTRSNT, SFLLASTREC and its end mark.
struct Loaded {
    int rows, lastRrn, lastRecordSent, lastRecord, end;
    bool operator==(const Loaded&) const = default;
};

void PrintTo(const Loaded& l, std::ostream* os) {
    *os << "{" << l.rows << ", " << l.lastRrn << ", " << l.lastRecordSent << ", " << l.lastRecord << ", "
        << l.end << "}";
}

Loaded LoadedOf(xfSubfileModel& subfile) {
    const xfSubfilePosition& p = subfile.GetSubfilePosition();
    return {subfile.GetAllRows().GetCount(), p.lastRrn, p.lastRecordSent, p.lastRecord, p.endOfSubfile};
}

TEST_F(SubfileRoll, PagesFollowWhileTheHostHoldsMoreAndNoneAfterTheEnd) {
    struct Case {
        const char* scenario;
        int enters; // Enter presses from the program's first screen to the list
        const wchar_t* subfile;
        const wchar_t* lastField; // a field of the last record, and its value
        const wchar_t* lastValue;
        std::vector<Loaded> loaded; // after the first answer, then after each roll
    };
    const Case cases[] = {
        {"grid",
         0,
         L"KVCUSTSFL",
         L"CUSTNO",
         L"5480",
         {{12, 12, 12, 40, 0}, {24, 24, 24, 40, 0}, {36, 36, 36, 40, 0}, {40, 40, 40, 40, 1}}},
        {"default",
         1,
         L"KVLIST",
         L"CUSTNAME",
         L"Mancini Edilizia",
         {{4, 4, 4, 12, 0}, {8, 8, 8, 12, 0}, {12, 12, 12, 12, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        StartJob(Scenario(c.scenario));
        ASSERT_EQ(job->RunCommandString(L"CALL PGM(KVDEMO/CUSTPGM)"), 1);
        ASSERT_GT(ApplyAnswer(), 0);
        for (int i = 0; i < c.enters; ++i) {
            ASSERT_EQ(Press(kEnter), kActionNewFormat);
            ASSERT_GT(ApplyAnswer(), 0);
        }
        auto* subfile = dynamic_cast<xfSubfileModel*>(Master().FindFormat(c.subfile));
        ASSERT_NE(subfile, nullptr);
        std::vector<Loaded> loaded{LoadedOf(*subfile)};
        // The client rolls while fewer records were sent than the host holds and the end is not reached.
        while (subfile->GetSubfilePosition().lastRecordSent < subfile->GetSubfilePosition().lastRecord &&
               loaded.size() <= c.loaded.size()) {
            ASSERT_EQ(kvtest::RollJobNext(*job, *subfile), kActionProceed);
            loaded.push_back(LoadedOf(*subfile));
        }
        EXPECT_EQ(loaded, c.loaded);
        xfSubfileRows& rows = subfile->GetAllRows();
        ASSERT_EQ(rows.GetCount(), c.loaded.back().rows);
        EXPECT_EQ(rows.GetAt(rows.GetCount() - 1)->FindField(c.lastField)->GetValue(), c.lastValue);

        // Each roll named the subfile and started after the rows already loaded.
        const std::vector<kvtest::Json> rolls = kvtest::GatewayRequests(*gateway, "ROLLNEXT");
        ASSERT_EQ(rolls.size(), c.loaded.size() - 1);
        for (std::size_t i = 0; i < rolls.size(); ++i) {
            EXPECT_EQ(kvtest::RequestHead(rolls[i], "KVSFLROLL"), xfToUtf8(c.subfile));
            EXPECT_EQ(kvtest::RequestHead(rolls[i], "SFLLASTRRN"), std::to_string(c.loaded[i].lastRrn));
        }
        job.reset();
        gateway.reset();
    }
}

TEST_F(SubfileRoll, OrderLinesAreOneRecordOnTwoDisplayLines) {
    StartJob(Scenario("grid"));
    ASSERT_EQ(job->RunCommandString(L"CALL PGM(KVDDS/ORDLINES)"), 1);
    ASSERT_EQ(ApplyAnswer(), 2);
    EXPECT_EQ(Master().GetHeader().masterFormatName, L"KVORDCTL");
    auto* lines = dynamic_cast<xfSubfileModel*>(Master().FindFormat(L"KVORDSFL"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(Master().FindFormatNaming(L"KVORDSFL"), Master().FindFormat(L"KVORDCTL"));
    EXPECT_EQ(lines->GetPosY(), 7);
    EXPECT_EQ(lines->xfFormat::GetSizeY(), 2) << "the record as described, before the grid's lines are added";
    struct Field {
        const wchar_t* name;
        int line, column;
    };
    const Field fields[] = {{L"ORDNO", 1, 2}, {L"LINENO", 1, 11}, {L"ITEM", 1, 16},   {L"ITEMDESC", 1, 28},
                            {L"QTY", 2, 16},  {L"PRICE", 2, 28},  {L"DLVDATE", 2, 44}};
    for (const Field& f : fields) {
        SCOPED_TRACE(xfToUtf8(f.name));
        xfFieldModel* field = lines->FindField(f.name, false);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetPosY(), f.line);
        EXPECT_EQ(field->GetPosX(), f.column);
    }
    // A handful of records, all of them sent: nothing to roll for.
    EXPECT_EQ(LoadedOf(*lines), (Loaded{6, 6, 6, 6, 1}));
    EXPECT_EQ(lines->GetAllRows().GetAt(5)->FindField(L"ITEMDESC")->GetValue(), L"Itemdesc 6");
}

} // namespace
