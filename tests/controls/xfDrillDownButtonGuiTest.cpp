// The drill-down button on its own: the statement it would send (parameters, prefix, cut, unsafe values),
// the value it shows from a result, the caption fitted around the value, and its poll event, of which it
// keeps at most one and which goes once nothing is left to wait for.
#include "xfDrillDownButton.h"
#include "xfDrillDownModel.h"
#include "xfMessages.h"
#include "xfQQueryFile.h"
#include "xfTimerEvent.h"

#include "xfClock.h"
#include "xfTempNames.h"

#include <QApplication>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <cwchar>
#include <fstream>

namespace {

xfDrillDownModel* MakeEntry(xfDrillDownModel& model, const std::wstring& query,
                            std::initializer_list<std::pair<std::wstring, std::wstring>> parameters) {
    model.m_query = query;
    model.m_command.m_texts.assign(10, std::wstring());
    std::size_t i = 0;
    for (const auto& [type, value] : parameters) {
        model.m_command.m_parameterTexts[i] = type;
        model.m_command.m_texts[i] = value;
        ++i;
    }
    return &model;
}

TEST(xfDrillDownButton, TheStatementOfALookup) {
    struct Case {
        const wchar_t* query;
        const wchar_t* first;
        const wchar_t* second;
        bool taken;
        const wchar_t* statement;
    };
    const Case cases[] = {
        // Parameters filled, the prefix off, cut before "<!".
        {L"SQLI://SELECT SUM(A) FROM T WHERE K = %1 AND N = '%2'<!ORDER BY 1!>", L"42", L"ROSSI", true,
         L"SELECT SUM(A) FROM T WHERE K = 42 AND N = 'ROSSI'"},
        // Without "<!" the cut is before "[".
        {L"SQLI://SELECT COUNT(*) FROM T WHERE K = %1[X]", L"-4,5", L"", true, L"SELECT COUNT(*) FROM T WHERE K = -4,5"},
        // The tenth parameter too.
        {L"SQLI://SELECT '%10'", L"", L"", true, L"SELECT ''"},
        // A value inside apostrophes stays one literal: its apostrophes are doubled.
        {L"SQLI://SELECT 1 FROM T WHERE N = '%2'", L"", L"L'ORO' OR 1=1 --", true,
         L"SELECT 1 FROM T WHERE N = 'L''ORO'' OR 1=1 --'"},
        // Outside apostrophes only a plain number is taken.
        {L"SQLI://SELECT 1 FROM T WHERE K = %1", L"1 OR 1=1", L"", false, L""},
        {L"SQLI://SELECT 1 FROM T WHERE K = %1", L"1.2.3", L"", false, L""},
        {L"SQLI://SELECT 1 FROM T WHERE K = %1", L"", L"", false, L""},
        {L"SQLI://SELECT 1 FROM T WHERE K = %1", L" +12.50 ", L"", true, L"SELECT 1 FROM T WHERE K =  +12.50 "},
        // A parameter after a closed literal is outside again.
        {L"SQLI://SELECT 'a' FROM T WHERE K = %2", L"", L"X'", false, L""},
        // Nothing left after the prefix.
        {L"SQLI://", L"", L"", true, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.query, c.query + std::wcslen(c.query)));
        xfDrillDownModel model;
        MakeEntry(model, c.query, {{L"N", c.first}, {L"A", c.second}});
        std::wstring statement;
        EXPECT_EQ(xfDrillDownQueryText(model, statement), c.taken);
        EXPECT_EQ(statement, c.statement);
    }
}

// The value of a result file with the drill-down aggregates given, read as the button reads it.
std::wstring ValueOf(const std::string& drillDown, const std::wstring& function, wchar_t separator) {
    const std::filesystem::path path = xfGetTempFileName(L"@SQ");
    std::ofstream(path) << "<?xml version=\"1.0\"?><DOCUMENT><QUERY><DRILLDOWN>" << drillDown
                        << "</DRILLDOWN></QUERY></DOCUMENT>";
    xfQQueryFile file;
    EXPECT_TRUE(file.Load(path, nullptr, false, L""));
    std::filesystem::remove(path);
    return xfDrillDownValue(file, function, separator);
}

TEST(xfDrillDownButton, TheOptionBlockFollowsTheServersVersionAsANumber) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"4.00", L"<?681=S?>"}, {L"4.0.0.1", L"<?681=S?>"}, {L"10.0", L"<?681=S?>"},
        {L"3.99", L"[681=S]"},   {L"3.9.9", L"[681=S]"},     {L"", L"[681=S]"},
    };
    for (const auto& [version, block] : cases) {
        EXPECT_EQ(xfDrillDownOptionBlock(version, L"S"), block) << QString::fromWCharArray(version).toStdString();
    }
}

TEST(xfDrillDownButton, TheValueOfAResult) {
    struct Case {
        const char* drillDown;
        const wchar_t* function;
        const wchar_t* value;
    };
    const Case cases[] = {
        {"<STRING>Milano</STRING><SUM>5</SUM>", L"SUM", L"Milano"},
        {"<STRING></STRING><AVG>411.52</AVG><COUNT>3</COUNT>", L"AVG", L"411,5"},
        {"<SUM>1234.56</SUM>", L"SUM", L"1234,6"},
        {"<MIN>-2</MIN>", L"MIN", L"-2,0"},
        {"<MAX>7.25</MAX>", L"MAX", L"7,2"},
        {"<SUM>5</SUM><COUNT>12</COUNT>", L"", L"12"},
        {"<COUNT>3</COUNT>", L"COUNT", L"3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drillDown);
        EXPECT_EQ(ValueOf(c.drillDown, c.function, L','), c.value);
    }
    EXPECT_EQ(ValueOf("<SUM>0.25</SUM>", L"SUM", L'.'), L"0.2") << "the user's separator";
}

TEST(xfDrillDownButton, TheCaptionIsCutOrPaddedAroundTheValue) {
    const QFontMetrics metrics(QApplication::font());
    const QString value = QStringLiteral("1234,6");
    const QString caption = QStringLiteral("Fatturato del cliente");
    const int full = metrics.horizontalAdvance(caption + QStringLiteral(" (1234,6)"));

    // Wide enough: blanks push the value to the right edge, one more would reach it.
    const QString padded = xfDrillDownCaption(metrics, caption, value, full + 60);
    EXPECT_TRUE(padded.startsWith(caption + QLatin1Char(' ')));
    EXPECT_TRUE(padded.endsWith(QStringLiteral(" (1234,6)")));
    EXPECT_LT(metrics.horizontalAdvance(padded), full + 60 - 2);
    const QString onceMore = QString(padded).insert(caption.size(), QLatin1Char(' '));
    EXPECT_GE(metrics.horizontalAdvance(onceMore), full + 60 - 2);

    // Too narrow: the caption loses its end to "...".
    const QString cut = xfDrillDownCaption(metrics, caption, value, full - 10);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("... (1234,6)"))) << cut.toStdString();
    EXPECT_TRUE(caption.startsWith(cut.left(cut.indexOf(QStringLiteral("...")))));
    EXPECT_LT(metrics.horizontalAdvance(cut), full - 10 - 2);

    // Far too narrow: "..." and the value, drawn even though they do not fit.
    EXPECT_EQ(xfDrillDownCaption(metrics, caption, value, 10), QStringLiteral("... (1234,6)"));
    EXPECT_EQ(xfDrillDownCaption(metrics, QStringLiteral("Tot"), value, 10), QStringLiteral("... (1234,6)"));
}

// An entry's values change: the next paint runs the lookup and adds the poll event, at most one however
// often that happens. With no job behind it (here the entry has no format to ask for) the event goes at the
// first tick and the timer stops; kept, it would be due for ever.
TEST(xfDrillDownButton, ThePollEventWithoutAJobGoesAndThereIsOnlyOne) {
    xfManualClock clock;
    xfScopedClock scoped(clock);
    xfDrillDownModel model;
    MakeEntry(model, L"SQLI://SELECT SUM(A) FROM T", {});
    model.m_optionText = L"A";
    model.m_button.m_caption = L"Totale";
    xfDrillDownButton button;
    button.resize(160, 24);
    button.SetModel(&model);
    button.show();
    (void)button.grab();
    EXPECT_TRUE(button.IsPainted());
    EXPECT_EQ(button.CountLookupEvents(), 0) << "nothing was pending";

    for (int update = 0; update < 3; ++update) {
        model.UpdateAllObservers(nullptr, xfModelEventMessage(1, 0, 0));
        EXPECT_TRUE(button.IsLookupPending());
        (void)button.grab();
        EXPECT_FALSE(button.IsLookupPending());
    }
    model.UpdateAllObservers(nullptr, xfModelEventMessage(2, 0, 0));
    EXPECT_FALSE(button.IsLookupPending()) << "only event 1 changes the values";
    EXPECT_EQ(button.CountLookupEvents(), 1);
    EXPECT_EQ(model.GetTimerEvents().GetSize(), 1u);
    EXPECT_EQ(button.GetQueryJob(), nullptr);
    ASSERT_TRUE(button.IsTimerRunning());
    EXPECT_EQ(button.GetTimerElapse(), xfDrillDownButton::kLookupTimerMs);

    clock.AdvanceSeconds(2);
    QTimerEvent tick(button.GetTimerId());
    QApplication::sendEvent(&button, &tick);
    EXPECT_EQ(button.CountLookupEvents(), 0);
    EXPECT_EQ(model.GetTimerEvents().GetSize(), 0u);
    EXPECT_FALSE(button.IsTimerRunning());

    // Another button's event on the same entry is left alone; a new entry drops this button's.
    model.AddTimerEvent(std::make_unique<xfTimerEvent>(xfDrillDownButton::kLookupEventKind, 0, 1, nullptr, 0, 1, 1));
    model.UpdateAllObservers(nullptr, xfModelEventMessage(1, 0, 0));
    (void)button.grab();
    EXPECT_EQ(model.GetTimerEvents().GetSize(), 2u);
    button.SetModel(nullptr);
    EXPECT_EQ(model.GetTimerEvents().GetSize(), 1u);
    EXPECT_FALSE(button.IsTimerRunning());
}

} // namespace
