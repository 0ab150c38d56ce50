// The host job model without a host: taking command strings apart, the cursor block, the function-key
// text, the drill-down entries built from the commands catalogue, the master format it owns and the
// job name an answer gives it.
#include "xfJobModel.h"
#include "kvHostEnvironmentFixture.h"
#include "xfHostEnvironmentLink.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Both keys are exactly 18 characters long. The cases below put them between '@' signs; with no
// '@' between them, or with shorter texts in their place, the command is refused.
const std::wstring kK18 = L"A1B2C3D4E5F6G7H8I9";
const std::wstring kP18 = L"123456CUSTPGM00001";

// The layout under test is program, "###", job name, '@', job key, '@', program key, '@', batch
// flag, '@' and a last part that is not compared and may be empty. Program and job name may
// contain the separators themselves, so the split can only be found from the end, where the key
// lengths are fixed.
TEST(ProgramCommand, IsTakenApartFromItsEnd) {
    const struct {
        std::wstring command;
        bool parses;
        // The refused cases leave these out, so they are empty there and are not compared.
        std::wstring program, jobName, batch;
    } cases[] = {
        {L"CALL PGM(X)###123456/DEMO/QPADEV0001@" + kK18 + L"@" + kP18 + L"@NO@001", true, L"CALL PGM(X)",
         L"123456/DEMO/QPADEV0001", L"NO"},
        // '@' inside the job name and the program text belong to them.
        {L"A@B###J@N@" + kK18 + L"@" + kP18 + L"@YES@", true, L"A@B", L"J@N", L"YES"},
        {L"X###@" + kK18 + L"@" + kP18 + L"@NO@1", true, L"X", L"", L"NO"},
        // "###" inside the program text belongs to it: the marker is the last one.
        {L"CALL P PARM('A###B')###QPADEV0001@" + kK18 + L"@" + kP18 + L"@NO@001", true,
         L"CALL P PARM('A###B')", L"QPADEV0001", L"NO"},
        {L"###X###J@" + kK18 + L"@" + kP18 + L"@YES@", true, L"###X", L"J", L"YES"},
        // Too short for its two keys, or the keys not where they belong: refused, never sliced.
        {L"X###J@SHORT@KEYS@NO@1", false},
        {L"X###@NO@1", false},
        {L"X###" + kK18 + kP18 + L"@@NO@1", false},
        {L"X###NOSEPARATORS", false},
        {L"PLAIN COMMAND", false},
    };
    for (const auto& c : cases) {
        const std::optional<xfProgramCommand> parts = xfParseProgramCommand(c.command);
        ASSERT_EQ(parts.has_value(), c.parses) << testing::PrintToString(c.command);
        if (parts) {
            EXPECT_EQ(parts->program, c.program);
            EXPECT_EQ(parts->jobName, c.jobName);
            EXPECT_EQ(parts->jobKey, kK18);
            EXPECT_EQ(parts->programKey, kP18);
            EXPECT_EQ(parts->batch, c.batch);
        }
    }
}

// Adds builders for formats and fields to the host environment. Both return a plain pointer to an
// object that its parent already owns, so such a pointer is good only while the job model of the
// test lives.
class JobModel : public kvtest::HostEnvironmentTest {
protected:
    // A format at column and row (the first placement) inside a parent.
    static xfFormatModel* AddFormat(xfFormatModel& parent, const std::wstring& name, int type, int x, int y) {
        auto format = std::make_unique<xfFormatModel>();
        format->SetName(name);
        format->SetRecordType(type);
        format->SetPosX(x);
        format->SetPosY(y);
        format->SetSizeX(60);
        format->SetSizeY(10);
        // Taken before the move: afterwards the unique_ptr is empty and the format belongs to the
        // parent.
        xfFormatModel* raw = format.get();
        parent.AddFormatModel(std::move(format));
        return raw;
    }
    // Leaving dx at -1 means no second placement, and the column then comes from x. A dx of 5
    // replaces an x of 9 in the cursor arithmetic.
    static xfFieldModel* AddField(xfFormatModel& format, const std::wstring& name, int x, int y,
                                  int dx = -1) {
        auto field = std::make_unique<xfFieldModel>(name, L'A');
        field->SetPosX(x);
        field->SetPosY(y);
        field->SetDPosX(dx);
        field->SetSizeX(5);
        field->SetSizeY(1);
        xfFieldModel* raw = field.get();
        format.AddFieldModel(std::move(field));
        return raw;
    }
};

// Positions are 1-based and relative to the parent, so adding a field's place to its format's
// place takes one off. The tree holds a plain format with two fields, and a window whose inner
// format holds a third.
TEST_F(JobModel, TheCurrentFieldSetsTheCursorBlock) {
    xfJobModel job;
    xfFormatModel& master = *job.GetMasterFormat();
    xfFormatModel* plain = AddFormat(master, L"KVENTRY", kRecordTypePlain, 3, 2);
    xfFieldModel* field = AddField(*plain, L"CUSTNO", 9, 4, 5); // the second placement wins
    xfFieldModel* other = AddField(*plain, L"CUSTNAME", 2, 6);
    xfFormatModel* window = AddFormat(master, L"KVDETWIN", kRecordTypeWindow, 10, 4);
    xfFormatModel* inner = AddFormat(*window, L"KVDETAIL", kRecordTypePlain, 3, 2);
    xfFieldModel* framed = AddField(*inner, L"DETAIL", 5, 3);

    job.SetCurrentField(field);
    // Format column 3 plus second placement 5 minus 1 gives 7; the first placement, 9, would have
    // given 11. The row is 2 + 4 - 1 = 5.
    EXPECT_EQ(job.GetCursorColumn(), 7);
    EXPECT_EQ(job.GetCursorRow(), 5);
    EXPECT_EQ(job.GetWindowColumn(), 0);
    EXPECT_EQ(job.GetWindowRow(), 0);

    // The same field again keeps the record; another one starts from zero.
    job.SetCursorRecord(12, 3);
    job.SetCurrentField(field);
    EXPECT_EQ(job.GetCursorRecord(), 12);
    EXPECT_EQ(job.GetRecordDistance(), 3);
    job.SetCurrentField(other);
    EXPECT_EQ(job.GetCursorRecord(), 0);
    EXPECT_EQ(job.GetRecordDistance(), 0);
    // This field has no second placement, so its x of 2 counts: 3 + 2 - 1 = 4.
    EXPECT_EQ(job.GetCursorColumn(), 4);

    // Inside a window: relative values, then the window's place plus one column for its frame.
    job.SetCurrentField(framed);
    // Relative to the window: column 3 + 5 - 1 = 7 and row 2 + 3 - 1 = 4.
    EXPECT_EQ(job.GetWindowColumn(), 7);
    EXPECT_EQ(job.GetWindowRow(), 4);
    // The window stands at column 10, row 4. The column is 7 + 10 + 1 = 18, the row 4 + 4 = 8:
    // only the column gets the extra one.
    EXPECT_EQ(job.GetCursorColumn(), 18);
    EXPECT_EQ(job.GetCursorRow(), 8);

    // Leaving the window clears the field.
    job.SetWindowFormat(window);
    job.SetWindowFormat(nullptr);
    EXPECT_EQ(job.GetCurrentField(), nullptr);
    EXPECT_EQ(job.GetCursorColumn(), 0);
}

// The text is put together from fields registered as service fields, and only for formats named in
// the master's active list. Each check therefore sets up the current format and that list first.
TEST_F(JobModel, FunctionKeyTextJoinsTheShownServiceFieldsOfTheActiveFormats) {
    xfJobModel job;
    xfFormatModel& master = *job.GetMasterFormat();
    xfFormatModel* entry = AddFormat(master, L"KVENTRY", kRecordTypePlain, 1, 1);
    xfFormatModel* special = AddFormat(master, L"KVSPECIAL", 132, 1, 20);
    xfFieldModel* keys = AddField(*entry, L"KEYS", 1, 22);
    xfFieldModel* blank = AddField(*entry, L"BLANK", 1, 23);
    entry->AddServiceField(3001, *keys);
    // Registered under the same number as the first field but never given a value, so it must
    // leave no trace in the text, not even extra blanks.
    entry->AddServiceField(3001, *blank);
    keys->SetValue(L"F3=Fine", false);

    EXPECT_EQ(job.BuildFunctionKeyText(), L""); // no current format
    job.SetCurrentFormat(entry);
    master.GetActiveFormats() = {L"KVENTRY"};
    // The one shown text comes with a blank on either side; the empty field adds nothing.
    EXPECT_EQ(job.BuildFunctionKeyText(), L" F3=Fine ");
    EXPECT_EQ(job.HasSpecialFormat(), 0);
    // A special format counts even without any text of its own.
    master.GetActiveFormats() = {L"KVSPECIAL", L"KVENTRY", L"MISSING"};
    // "MISSING" names no format under the master and is passed over. KVSPECIAL has no service
    // field, so the text equals the one for KVENTRY alone while the special flag turns to 1.
    EXPECT_EQ(job.GetFunctionKeyText(), L" F3=Fine ");
    EXPECT_EQ(job.HasSpecialFormat(), 1);
    (void)special;
}

// A catalogue command becomes a drill-down when its category is 8 or 9 and its flag is set. The
// model gathers them while it is built, so the catalogue has to be filled before the job is
// created.
TEST_F(JobModel, DrillDownsComeFromTheFlaggedDrillDownCommands) {
    xfKvCmdMap& commands = xfGetHostLink().GetCommands();
    struct Command {
        std::wstring key, category, text, icon, lo, lt;
        int flag;
    };
    // Caption and width each have a fallback. D1 takes the caption after the ';' of its icon and
    // its width from LO, 7. D2 has no icon caption, so the last part of its text path counts, and
    // an LO of "0" gives way to LT, 12. D3 has no path and an empty LO, which leaves the whole
    // text and 4.
    const Command listed[] = {
        {L"D1", L"8", L"Clienti/Fatturato", L"sum.ico;Totale", L"7", L"3", 1},
        {L"D2", L"9", L"Ordini/Aperti", L"", L"0", L"12", 1},
        {L"D3", L"8", L"Giacenze", L"stock.ico", L"", L"4", 1},
        {L"D4", L"9", L"Spento", L"", L"", L"", 0}, // flag cleared
        {L"C1", L"1", L"Non drill", L"", L"", L"", 1},
    };
    {
        // Held only while the catalogue is filled; the block ends, and with it the lock, before
        // the job model reads the commands.
        const std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        for (const Command& s : listed) {
            auto command = std::make_unique<xfKvCmd>();
            command->m_commandKey = s.key;
            command->m_category = s.category;
            command->m_text = s.text;
            command->m_icon = s.icon;
            command->m_command = L"DSPDATA " + s.key;
            command->m_parameterCount = 1;
            command->m_parameters[0].T = L"N";
            command->m_parameters[0].LO = s.lo;
            command->m_parameters[0].LT = s.lt;
            command->m_value2 = s.flag;
            commands.AddCommand(std::move(command));
        }
    }
    const struct {
        std::wstring caption;
        int width;
    } expected[] = {{L"Totale", 7}, {L"Aperti", 12}, {L"Giacenze", 4}};
    {
        xfJobModel job;
        const auto& drillDowns = job.GetDrillDowns();
        // Has to stop the test on a mismatch, because the loop below dereferences an entry for
        // each expected row.
        ASSERT_EQ(drillDowns.GetSize(), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            const xfDrillDownModel& model = *drillDowns.GetAt(i);
            EXPECT_EQ(model.m_button.m_caption, expected[i].caption);
            EXPECT_EQ(model.m_command.m_parameterValues[0], expected[i].width);
            EXPECT_EQ(model.m_command.m_parameterTexts[0], L"N");
            EXPECT_EQ(model.m_command.m_texts.size(), 10u);
            EXPECT_NE(model.m_entry, nullptr);
        }
        // Refreshed: the values gathered again from the screen (nothing on an empty one), pointed at
        // the master format; an entry out of use is left alone.
        drillDowns.GetAt(0)->m_command.m_texts[0] = L"stale";
        drillDowns.GetAt(1)->m_command.m_texts[0] = L"kept";
        // Clearing this value takes the entry out of use, so the refresh must skip both its texts
        // and its owner.
        drillDowns.GetAt(1)->m_value2 = 0;
        job.RefreshDrillDowns();
        EXPECT_EQ(drillDowns.GetAt(0)->m_command.m_texts, std::vector<std::wstring>(10));
        EXPECT_EQ(drillDowns.GetAt(0)->m_button.m_owner, job.GetMasterFormat());
        EXPECT_EQ(drillDowns.GetAt(1)->m_command.m_texts[0], L"kept");
        EXPECT_EQ(drillDowns.GetAt(1)->m_button.m_owner, nullptr);
    }
    // With the flags reset, a newly built model finds no drill-down in the same catalogue, just as
    // D4 was left out above.
    xfResetCommandListFlags();
    xfJobModel after;
    EXPECT_TRUE(after.GetDrillDowns().IsEmpty());
}

// The job keeps two notions apart: the container it owns, which stays the same object for the
// whole test, and the format named as master, which is merely one of the container's children.
TEST_F(JobModel, NamingAMasterFormatNeverReplacesTheOwnedOne) {
    xfJobModel job;
    xfFormatModel* owned = job.GetMasterFormat();
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetJob(), &job);
    xfFormatModel* entry = AddFormat(*owned, L"KVENTRY", kRecordTypePlain, 1, 1);
    AddField(*entry, L"CUSTNO", 2, 2);
    owned->SetMasterFormat(entry);
    EXPECT_EQ(job.GetMasterFormat(), owned);
    EXPECT_EQ(job.GetNamedMasterFormat(), entry);
    // Names are looked up in the owned container.
    job.SetCursorFieldName(L"CUSTNO");
    // The lookup starts at the child format but uses the name stored in the job, so it also
    // depends on the child being linked to its job through the owned container.
    EXPECT_NE(entry->FindJobCursorField(), nullptr);
}

// Each request reports 0 when no session is there, so callers can tell that nothing went out
// without handling an exception.
TEST_F(JobModel, WithoutASessionNothingIsSent) {
    xfJobModel job;
    xfFormatModel format;
    EXPECT_EQ(job.StartJob(L"CALL PGM(X)", std::nullopt), 0);
    EXPECT_EQ(job.StartProgramRequest(L"X", L"J", kK18, kP18, L"NO", L"STARTSEC"), 0);
    EXPECT_EQ(job.RunHostFileCommand(format, L"CPYTOSTMF", scratch.path() / "f", 1, L"KVHOSTF"), 0);
    EXPECT_EQ(job.RunSqlRequest(format, L"SELECT 1", scratch.path() / "f", nullptr), 0);
    // No window and no current format: nothing to submit from.
    EXPECT_EQ(job.SubmitStartCommand(L"X", 1), 0);
}

// Counts destructor calls to prove ownership: two components go with the explicit delete, the
// third with the job itself.
TEST_F(JobModel, ThreadsAndMovableComponentsAreOwned) {
    struct Component : xfMovableComponent {
        explicit Component(int& count) : deleted(count) {}
        ~Component() override { ++deleted; }
        int& deleted;
    };
    // Declared outside the block so that it outlives the job, whose components hold a reference to
    // it until they are destroyed.
    int deleted = 0;
    {
        xfJobModel job;
        job.AddMovableComponent(std::make_unique<Component>(deleted));
        job.AddMovableComponent(std::make_unique<Component>(deleted));
        EXPECT_EQ(job.GetMovableComponents().GetSize(), 2u);
        job.DeleteMovableComponents();
        EXPECT_EQ(deleted, 2);
        job.AddMovableComponent(std::make_unique<Component>(deleted));
        // A worker still running at the end is asked to stop and waited for.
        EXPECT_EQ(
            job.GetMasterFormat()->AddThread(std::make_unique<xfWorkerThread>([](std::stop_token token) {
                // Ends only on a stop request. If the job's destructor did not ask for the stop,
                // the test would hang at the end of this block instead of failing.
                while (!token.stop_requested()) {
                    std::this_thread::yield();
                }
            })),
            1);
    }
    EXPECT_EQ(deleted, 3);
}

// One response object loads three answers in a row. The GetAnswer functions look at the latest
// document alone, while GetJobName and GetDisplayFileName keep the last value received.
TEST(Response, TheAnswerJobNameIsThisAnswersOwn) {
    xfKestrav400Response response;
    const auto answer = [](const std::string& head) {
        return "<?xml version=\"1.0\"?><KVDOC><KVHEAD><ACTION>RETRY</ACTION>" + head + "</KVHEAD></KVDOC>";
    };
    response.LoadBuffer(answer("<JOBNAME>QPADEV0001</JOBNAME><JOBNUMBER>123456</JOBNUMBER>"));
    EXPECT_EQ(response.GetAnswerJobName(), L"QPADEV0001");
    response.LoadBuffer(answer("<JOBNUMBER>654321</JOBNUMBER><DSPFNAME>CUSTDSPF</DSPFNAME>"));
    // Without a JOBNAME element the job number stands in for the name. In the first answer both
    // were present and the name won.
    EXPECT_EQ(response.GetAnswerJobName(), L"654321");
    EXPECT_EQ(response.GetAnswerValue("DSPFNAME"), L"CUSTDSPF");
    EXPECT_EQ(response.GetJobName(), L"QPADEV0001"); // the earlier answer's stays readable
    response.LoadBuffer(answer(""));
    EXPECT_EQ(response.GetAnswerJobName(), L"");
    EXPECT_EQ(response.GetAnswerValue("DSPFNAME"), L"");
    EXPECT_EQ(response.GetDisplayFileName(), L"CUSTDSPF");
}

} // namespace
