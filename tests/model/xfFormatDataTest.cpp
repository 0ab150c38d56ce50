// The format model's data exchange: an answer applied to the formats (active and displayed formats, the
// master, "*FKEY:" legends, the job's messages), the request side (attention codes, indicator texts),
// settings texts, field references, command parameters, saved screen values and the per-user files.
#include "FieldCommands.h"
#include "ZXMLWriter.h"
#include "kvFormatTree.h"
#include "kvTestSupport.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfFormatResponse.h"
#include "xfMessages.h"
#include "xfProfile.h"
#include "xfSubfileModel.h"
#include "xfTextConversion.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace {

// Checks xfBoundMessages on lists of a given count and text length. The first kMaxShownMessages
// entries survive in order, a text over the limit is shortened, and one further message telling
// how many were dropped is added only when the list itself is cut. The literal 299500 for 300000
// messages holds only while the limit is 500, so changing kMaxShownMessages means changing that
// text too.
TEST(xfFormatData, TheMessagesShownAreBoundedInCountAndLengthAndTheCutIsTold) {
    const auto messages = [](std::size_t count, std::size_t length) {
        std::vector<xfFormatMessage> list;
        for (std::size_t i = 0; i < count; ++i) {
            // The severity carries the position in the list, modulo 100, so a later check can tell
            // which messages were kept even though their texts are all alike.
            list.push_back({1, static_cast<std::int32_t>(i % 100), std::wstring(length, L'x')});
        }
        return list;
    };
    const std::wstring longest(kMaxMessageLength, L'x');
    // The three dots count towards the limit: a cut text is exactly kMaxMessageLength long, not
    // three characters longer.
    const std::wstring cut = std::wstring(kMaxMessageLength - 3, L'x') + L"...";
    const struct {
        std::size_t count;
        std::size_t length;
        std::size_t shown;   // the messages shown, the note of the cut aside
        std::wstring first;  // the first message's text as shown
        std::wstring note;   // the last message's text when the list is cut
    } cases[] = {
        {0, 1, 0, L"", L""},
        {kMaxShownMessages, kMaxMessageLength, kMaxShownMessages, longest, L""},
        {kMaxShownMessages + 1, kMaxMessageLength + 1, kMaxShownMessages, cut,
         L"Elenco dei messaggi troncato: altri 1 messaggi non sono mostrati."},
        {300000, 1, kMaxShownMessages, L"x",
         L"Elenco dei messaggi troncato: altri 299500 messaggi non sono mostrati."},
        {1, 40u << 20, 1, cut, L""},
    };
    for (const auto& c : cases) {
        const std::vector<xfFormatMessage> shown = xfBoundMessages(messages(c.count, c.length));
        // The note comes on top of the limit, so a cut list holds kMaxShownMessages + 1 entries
        // and a list that fits holds no extra one.
        ASSERT_EQ(shown.size(), c.shown + (c.note.empty() ? 0 : 1)) << c.count;
        if (c.shown > 0) {
            EXPECT_EQ(shown.front().text, c.first) << c.count;
            // The entry at index shown - 1 must still have the severity of its original position,
            // which proves that the front of the list is kept and the tail dropped. The note, if
            // there is one, comes after it.
            EXPECT_EQ(shown[c.shown - 1].severity, static_cast<std::int32_t>((c.shown - 1) % 100)) << c.count;
        }
        if (!c.note.empty()) {
            EXPECT_EQ(shown.back().text, c.note);
        }
    }
}

using kvtest::FakeFormatJob;

// An answer as the format model reads it: header values set by the test, a "KVFMTS" element parsed from
// text whose format elements hold field values (and "ROW" children that become subfile rows).
class FakeResponse final : public xfFormatResponse {
public:
    explicit FakeResponse(const std::string& formats = "<KVFMTS/>") : m_doc(xfXmlParseMemory(formats)) {}

    [[nodiscard]] bool HasFormatHeader() const override { return header; }
    void ReadFormatHeader(xfFormatResponseHeader& out) const override { out = values; }
    // Returns null both when a test switches the data off and when the text did not parse. The
    // node belongs to m_doc, so it can be used only while this response exists.
    [[nodiscard]] xmlNodePtr GetFormatsElement() const override {
        return m_doc && data ? xmlDocGetRootElement(m_doc.get()) : nullptr;
    }
    // Stands in for the real decoder: each child element of the format's element is either a new
    // subfile row or the value of the field with that name. The return value counts the child
    // elements seen, including those that match no field, so it is not a count of changed fields.
    long DecodeFormatElement(xmlNodePtr element, xfFormatModel* format) override {
        // Noted before the children are read, so a format sent as an empty element also appears in
        // the list.
        decoded.push_back(format->GetName());
        long taken = 0;
        for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) {
                continue;
            }
            auto* subfile = dynamic_cast<xfSubfileModel*>(format);
            if (subfile != nullptr && xfXmlIsElement(child, "ROW")) {
                // Row positions start at 1, so the count plus one appends: the first ROW of an
                // empty subfile becomes row 1.
                subfile->NewRow(subfile->GetRowCount() + 1);
            } else if (xfFieldModel* field = format->FindField(
                           xfUtf8ToWide(reinterpret_cast<const char*>(child->name)), false)) {
                field->SetValue(xfXmlGetNodeTextW(child).value_or(L""), false);
            }
            ++taken;
        }
        return taken;
    }
    // Taking empties the list. Tests look at the public messages member afterwards to see whether
    // the model took them or left them alone.
    [[nodiscard]] std::vector<xfFormatMessage> TakeMessages() override { return std::exchange(messages, {}); }

    // header and data are switched separately so that a test can offer an answer with no header,
    // or one with a header but no data element.
    bool header = true;
    bool data = true;
    xfFormatResponseHeader values;
    std::vector<xfFormatMessage> messages;
    std::vector<std::wstring> decoded;

private:
    xfXmlDocument m_doc;
};

// Records the messages a model sends.
class Recorder final : public xfModelObserver {
public:
    void OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) override {
        if (message.GetMessageType() == xfMessageType::Error) {
            // The cast relies on the message type: one marked Error is taken to be an
            // xfErrorMessage. Messages of other types are only counted, as updates.
            const auto& error = static_cast<const xfErrorMessage&>(message);
            errors.push_back(error.code);
            errorIndexes.push_back(error.param1);
            errorTexts.push_back(error.text);
        } else {
            ++updates;
        }
    }
    // The three error lists grow together, so the same index in each describes one message.
    std::vector<int> errors;
    std::vector<int> errorIndexes;
    std::vector<std::wstring> errorTexts;
    int updates = 0;
};

// Builds a field that is already displayed, because a plain field that is not displayed is left
// out when values are saved. Tests that need the other state switch it off themselves.
std::unique_ptr<xfFieldModel> Field(const std::wstring& name, int kind = 1, wchar_t type = L'A',
                                    int length = 10) {
    auto field = std::make_unique<xfFieldModel>(name, type);
    field->SetComponentKind(kind);
    field->SetLength(length);
    field->SetDisplayed(1);
    return field;
}

// Moves the child into its parent and returns a plain pointer for the test to use. The parent owns
// the child from then on, so the pointer is valid only until the child is removed or the parent is
// destroyed.
template <class T> T* Add(xfFormatModel& parent, std::unique_ptr<T> child) {
    T* raw = child.get();
    // Decided at compile time from the child's type: formats, subfiles included, and fields go in
    // through different methods of the parent.
    if constexpr (std::is_base_of_v<xfFormatModel, T>) {
        parent.AddFormatModel(std::move(child));
    } else {
        parent.AddFieldModel(std::move(child));
    }
    return raw;
}

// Gives the format the same name and tag name. A test in which the two must differ changes the tag
// name afterwards.
template <class T = xfFormatModel> std::unique_ptr<T> Format(const std::wstring& name, int type) {
    auto format = std::make_unique<T>();
    format->SetName(name);
    format->SetTagName(name);
    format->SetRecordType(type);
    return format;
}

// A display file DSPF01 of library KVLIB: an entry screen, a subfile with its control record, a window,
// a detail record and a footer, owned by a master format linked to a job.
class FormatData : public ::testing::Test {
protected:
    void SetUp() override {
        // The job is linked and made to point back at the master before the child formats are
        // added. Several tests depend on both directions: answers store messages and the named
        // format in the job, and saving values writes nothing without job.master.
        master.SetJobLink(&job);
        master.SetName(L"DSPF01");
        job.master = &master;
        entry = Add(master, Format(L"KVENTRY", kRecordTypePlain));
        code = Add(*entry, Field(L"CODE"));
        keyText = Add(*entry, Field(L"KEYTXT", 2));
        control = Add(master, Format(L"KVLISTCTL", kRecordTypeSubfileControl));
        // The keyword names the subfile as LIST although the format is called KVLIST. Settings
        // handed on by the control record, and references such as &DETAIL.AMOUNT, depend on the
        // short form finding the format with the prefix.
        control->AddAttribute(std::make_unique<xfAttribute>(kKeywordRelatedFormat, L"R(LIST);"));
        list = Add(master, Format<xfSubfileModel>(L"KVLIST", kRecordTypeSubfile));
        Add(*list, Field(L"REGION"));
        // Called after the REGION field is added, so that the map covers the subfile's column.
        list->RebuildColumnMap();
        window = Add(master, Format(L"KVWIN", kRecordTypeWindow));
        answer = Add(*window, Field(L"ANSWER"));
        detail = Add(master, Format(L"KVDETAIL", kRecordTypePlain));
        amount = Add(*detail, Field(L"AMOUNT"));
        amount->SetValue(L"125", false);
    }

    // A header naming the active formats and the master format.
    static xfFormatResponseHeader Header(std::vector<std::wstring> active, const std::wstring& masterName) {
        xfFormatResponseHeader values;
        values.header.displayFileName = L"DSPF01";
        values.header.displayFileLibrary = L"KVLIB";
        values.header.masterFormatName = masterName;
        values.header.serverDate = L"241214";
        // Deliberately shorter than 24 characters: the model has to fill the rest with zeros.
        values.commandKeyIndicators = L"101";
        values.formatNames = std::move(active);
        return values;
    }

    FakeFormatJob job; // outlives the formats
    xfFormatModel master;
    // These pointers only observe. The formats and fields they point to are owned by master or by
    // one of its formats.
    xfFormatModel* entry = nullptr;
    xfFieldModel* code = nullptr;
    xfFieldModel* keyText = nullptr;
    xfFormatModel* control = nullptr;
    xfSubfileModel* list = nullptr;
    xfFormatModel* window = nullptr;
    xfFieldModel* answer = nullptr;
    xfFormatModel* detail = nullptr;
    xfFieldModel* amount = nullptr;
};

// ---------------------------------------------------------------------------
// Answers

TEST_F(FormatData, AnAnswerFillsTheReceivedFormatsAndShowsTheActiveOnes) {
    // UNKNOWN matches no format of the file. It has to be passed over without stopping the answer,
    // so only KVENTRY reaches the decoder.
    FakeResponse response("<KVFMTS><KVENTRY><CODE>A1</CODE></KVENTRY><UNKNOWN/></KVFMTS>");
    response.values = Header({L"KVENTRY"}, L"KVENTRY");
    Recorder observer;
    master.AddObserver(&observer);

    EXPECT_EQ(master.ApplyResponse(response), 1);
    EXPECT_EQ(response.decoded, std::vector<std::wstring>{L"KVENTRY"});
    EXPECT_EQ(code->GetValue(), L"A1");
    EXPECT_EQ(master.GetHeader().serverDate, L"241214");
    // Three characters arrive and 24 are kept: "101" is followed by 21 zeros. Indicators are
    // numbered from 1, so number 3 is on and number 2 is off, while 25 lies outside the range and
    // reads as off.
    EXPECT_EQ(master.GetCommandKeyIndicators(), L"101" + std::wstring(21, L'0'));
    EXPECT_TRUE(master.IsIndicator24On(3));
    EXPECT_FALSE(master.IsIndicator24On(2));
    EXPECT_FALSE(master.IsIndicator24On(25));
    EXPECT_EQ(entry->GetDisplayedFlag(), 1);
    EXPECT_EQ(list->GetDisplayedFlag(), 0);
    EXPECT_EQ(window->GetDisplayedFlag(), 0);
    // The job learns which format the header names as the master format, here KVENTRY, and not the
    // outermost model that took the answer.
    EXPECT_EQ(job.named, entry);
    // One answer gives one update, however many formats and fields it fills.
    EXPECT_EQ(observer.updates, 1);
    // The observer is a local, while master belongs to the fixture and lives longer, so it has to
    // be detached before the test ends.
    master.RemoveObserver(&observer);
}

// Sends five answers to the same model. Each step starts from the display flags and rows left by
// the one before, so the steps cannot be reordered or run alone.
TEST_F(FormatData, TheListStepsFromEntryToListToWindowAndBack) {
    // entry, then the list with its control record, a window over the list, the list again, the entry.
    FakeResponse first("<KVFMTS><KVENTRY/></KVFMTS>");
    first.values = Header({L"KVENTRY"}, L"KVENTRY");
    master.ApplyResponse(first);

    // The second element is called X and names its format in the O attribute, so the model has to
    // prefer that attribute to the element name. Its two ROW children become the two rows expected
    // below.
    FakeResponse toList("<KVFMTS><KVLISTCTL/><X O=\"KVLIST\"><ROW/><ROW/></X></KVFMTS>");
    toList.values = Header({L"KVLISTCTL", L"KVLIST"}, L"KVLISTCTL");
    // The position says that record 2 of 5 was the last one sent, while the end flag is preset to
    // 1. Applying the answer has to clear the flag, since 2 is less than 5.
    list->GetSubfilePosition().lastRecordSent = 2;
    list->GetSubfilePosition().lastRecord = 5;
    list->GetSubfilePosition().endOfSubfile = 1;
    EXPECT_EQ(master.ApplyResponse(toList), 2);
    EXPECT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(entry->GetDisplayedFlag(), 0);
    EXPECT_EQ(control->GetDisplayedFlag(), 1);
    EXPECT_EQ(list->GetDisplayedFlag(), 1);
    EXPECT_EQ(list->GetSubfilePosition().endOfSubfile, 0); // more records wait on the host
    EXPECT_EQ(job.named, control);

    FakeResponse toWindow("<KVFMTS><KVWIN><ANSWER>S</ANSWER></KVWIN></KVFMTS>");
    // All three formats are active, but only the window has data. The list therefore stays
    // displayed while its rows are dropped.
    toWindow.values = Header({L"KVLISTCTL", L"KVLIST", L"KVWIN"}, L"KVWIN");
    EXPECT_EQ(master.ApplyResponse(toWindow), 1);
    EXPECT_EQ(window->GetDisplayedFlag(), 1);
    EXPECT_EQ(list->GetDisplayedFlag(), 1);
    EXPECT_EQ(list->GetRowCount(), 0); // active but not sent again: its rows go
    EXPECT_EQ(job.named, window);

    // The subfile is both active and sent with a row, yet it must stay hidden, because being
    // displayed also depends on its control record being active.
    FakeResponse subfileWithoutControl("<KVFMTS><KVLIST><ROW/></KVLIST></KVFMTS>");
    subfileWithoutControl.values = Header({L"KVLIST"}, L"KVLIST");
    master.ApplyResponse(subfileWithoutControl);
    EXPECT_EQ(list->GetDisplayedFlag(), 0); // its control record is not on the screen
    EXPECT_EQ(window->GetDisplayedFlag(), 0);

    FakeResponse back("<KVFMTS><KVENTRY/></KVFMTS>");
    back.values = Header({L"KVENTRY"}, L"KVENTRY");
    master.ApplyResponse(back);
    EXPECT_EQ(entry->GetDisplayedFlag(), 1);
    EXPECT_EQ(control->GetDisplayedFlag(), 0);
    EXPECT_EQ(job.named, entry);
}

TEST_F(FormatData, AnAnswerWithoutFormatDataChangesNothingButTellsTheObservers) {
    za400EnvironmentControl env;
    // The environment is set globally and env is a local, so the test has to set it back to null
    // before returning. Otherwise later code would reach a destroyed object.
    xfSetEnvironment(&env);
    Recorder environmentObserver;
    env.AddObserver(&environmentObserver);
    Recorder observer;
    master.AddObserver(&observer);
    // Set by hand to a value that differs from the answer's KVWIN, so that a header applied by
    // mistake would show.
    master.GetActiveFormats() = {L"KVENTRY"};
    for (const bool header : {false, true}) {
        FakeResponse response("<KVFMTS><KVWIN/></KVFMTS>");
        response.header = header;
        response.data = !header; // without a header, or with a header but no data element
        response.values = Header({L"KVWIN"}, L"KVWIN");
        response.messages = {{1, 10, L"Primo"}};
        EXPECT_EQ(master.ApplyResponse(response), 0);
        EXPECT_TRUE(response.decoded.empty());
        // The message has to stay in the response: an answer without format data does not even
        // have its messages taken, and the environment's observers hear nothing about messages.
        EXPECT_EQ(response.messages.size(), 1u);
        EXPECT_EQ(master.GetActiveFormats(), std::vector<std::wstring>{L"KVENTRY"});
        EXPECT_EQ(job.named, nullptr);
    }
    // One update for each of the two refused answers. Observers are told even though nothing
    // changed.
    EXPECT_EQ(observer.updates, 2);
    EXPECT_TRUE(environmentObserver.errors.empty());
    master.RemoveObserver(&observer);
    env.RemoveObserver(&environmentObserver);
    xfSetEnvironment(nullptr);
}

// Checks which source fills the job's messages. With no keyword text set, the answer's own
// messages are used. A field's error text or a subfile message text replaces them, unless the
// subfile mark is set, in which case the answer's messages are used after all.
TEST_F(FormatData, TheAnswersMessagesOrTheKeywordTextBecomeTheJobsMessages) {
    za400EnvironmentControl env;
    xfSetEnvironment(&env);
    const struct {
        const char* name;
        std::wstring fieldError;   // keyword 2052 text
        int subfileMark;           // keyword 2053 mark
        std::wstring subfileError; // keyword 2145 text
        std::vector<std::wstring> expected;
        // Type 1 is what the answer's messages carry themselves. Type 4 marks a message made from
        // a keyword text, which also gets severity 0.
        int expectedType;
        // Code 2 reports that the list was emptied and code 1 that a message was added. Two
        // messages from the answer therefore give 2, 1, 1, while a keyword text gives the 2 alone.
        std::vector<int> codes;
    } cases[] = {
        {"the answer's messages", L"", 0, L"", {L"Primo", L"Secondo"}, 1, {2, 1, 1}},
        {"a field's error text", L"Codice errato", 0, L"", {L"Codice errato"}, 4, {2}},
        {"a subfile message text", L"", 0, L"Riga bloccata", {L"Riga bloccata"}, 4, {2}},
        {"the subfile mark moves the answer's",
         L"",
         1,
         L"Riga bloccata",
         {L"Primo", L"Secondo"},
         1,
         {2, 1, 1}},
    };
    for (const auto& c : cases) {
        FakeResponse response("<KVFMTS/>");
        response.values = Header({L"KVENTRY"}, L"KVENTRY");
        response.messages = {{1, 10, L"Primo"}, {1, 20, L"Secondo"}};
        // A leftover from an earlier answer. It must be gone in every case, which shows that the
        // list is replaced and not appended to.
        job.messages = {{9, 9, L"left from before"}};
        job.errorMarks.Reset();
        // Slot 0 holds the field's error text, with its flag set only when there is a text. Slot 1
        // holds the subfile's text, and its flag is the mark, which the cases set independently of
        // the text.
        job.errorMarks.texts[0] = c.fieldError;
        job.errorMarks.flags[0] = c.fieldError.empty() ? 0 : 1;
        job.errorMarks.flags[1] = c.subfileMark;
        job.errorMarks.texts[1] = c.subfileError;
        Recorder observer;
        // Attached only around the one call, so that the codes recorded belong to this case alone.
        env.AddObserver(&observer);
        master.ApplyResponse(response);
        env.RemoveObserver(&observer);

        std::vector<std::wstring> texts;
        for (const auto& m : job.messages) {
            texts.push_back(m.text);
            EXPECT_EQ(m.type, c.expectedType) << c.name;
        }
        EXPECT_EQ(texts, c.expected) << c.name;
        EXPECT_EQ(observer.errors, c.codes) << c.name;
        if (c.expectedType == 1) {
            EXPECT_TRUE(response.messages.empty()) << c.name;
            // The first 0 comes with the emptying. The following 0 and 1 are the positions of the
            // two messages as they are added.
            EXPECT_EQ(observer.errorIndexes, (std::vector<int>{0, 0, 1})) << c.name;
            // Each added message carries its text; the emptying carries none.
            EXPECT_EQ(observer.errorTexts, (std::vector<std::wstring>{L"", L"Primo", L"Secondo"})) << c.name;
            EXPECT_EQ(job.messages[1].severity, 20) << c.name;
        } else {
            EXPECT_EQ(job.messages[0].severity, 0) << c.name;
        }
    }
    xfSetEnvironment(nullptr);
}

// Three legend keywords are set: one with its text inside, one taking its text from the field
// KEYTXT, and one whose text falls short of the "*FKEY:" mark and must produce nothing. The mark
// is recognised in lower case as well.
TEST_F(FormatData, KeyLegendEntriesBecomeKeyFieldsOnceEach) {
    entry->AddAttribute(std::make_unique<xfAttribute>(2172, L"T();R(*fkey:F3=Exit F12=Ritorno);E()"));
    entry->AddAttribute(std::make_unique<xfAttribute>(2172, L"T();R(*FKEY:&KEYTXT);E()"));
    entry->AddAttribute(std::make_unique<xfAttribute>(2172, L"T();R(*FKE);E()"));
    // Looks through both the contained models and the plain fields and adds the hits, so a
    // duplicate is found whichever of the two lists it landed in.
    const auto count = [this](const std::wstring& name) {
        int n = 0;
        for (const auto& model : entry->GetContainedModels()) {
            if (auto* f = dynamic_cast<xfFieldModel*>(model.get()); f != nullptr && f->GetName() == name) {
                ++n;
            }
        }
        for (const auto& f : entry->GetFields()) {
            n += f->GetName() == name ? 1 : 0;
        }
        return n;
    };
    // The same answer is applied twice. The counts have to be equal after both rounds, so key
    // fields made by the first answer must not pile up with the second.
    for (int answer = 0; answer < 2; ++answer) {
        FakeResponse response("<KVFMTS><KVENTRY><KEYTXT>F5=Aggiorna F6=Nuovo</KEYTXT></KVENTRY></KVFMTS>");
        response.values = Header({L"KVENTRY"}, L"KVENTRY");
        master.ApplyResponse(response);

        const xfFieldModel* legend = entry->FindField(L"WNDTITLE_FKEY1", false);
        ASSERT_NE(legend, nullptr);
        EXPECT_EQ(legend->GetComponentKind(), 52);
        EXPECT_EQ(legend->GetValue(), L"F3=Exit F12=Ritorno");
        EXPECT_TRUE(legend->IsChanged());
        EXPECT_EQ(legend->GetHiddenFlag(), 1);
        EXPECT_EQ(count(L"WNDTITLE_FKEY1"), 1) << "answer " << answer;
        // Each of the two texts holds two key entries, F3 and F12 in one and F5 and F6 in the
        // other, and two fields of the same name are expected for each text.
        EXPECT_EQ(count(L"FKEYVAR_WNDTITLE_FKEY1"), 2) << "answer " << answer;
        EXPECT_EQ(count(L"FKEYVAR_KEYTXT"), 2) << "answer " << answer;
        // Only the legend with its own text gets a WNDTITLE_FKEY field. The one read from KEYTXT
        // and the unfinished one leave no number 2 or 3 behind.
        EXPECT_EQ(entry->FindField(L"WNDTITLE_FKEY2", false), nullptr);
        EXPECT_EQ(entry->FindField(L"WNDTITLE_FKEY3", false), nullptr);
    }
}

// ---------------------------------------------------------------------------
// The request side

TEST(FormatDataKeys, TheAttentionCodeOfEachKey) {
    // Keys 112 to 123 run in step with the codes 0x31 to 0x3C, for example 123 is 0x31 + 11 =
    // 0x3C, and shift adds 0x80, giving 0xBC. Shift makes no difference to key 13. The neighbours
    // 111 and 124 lie just outside the range and give 0.
    const struct {
        int key;
        bool shift;
        int aid;
    } cases[] = {
        {13, false, 0xF1}, {13, true, 0xF1},   {27, false, 0xF3},  {33, false, 0xF4},
        {34, false, 0xF5}, {112, false, 0x31}, {123, false, 0x3C}, {112, true, 0xB1},
        {123, true, 0xBC}, {9, false, 0},      {111, false, 0},    {124, true, 0},
    };
    xfFormatModel format;
    for (const auto& c : cases) {
        // Starting from -1 shows that an unknown key really stores 0 and does not just leave the
        // previous code in place.
        format.SetAidCode(-1);
        format.SetAidKey(c.key, c.shift);
        EXPECT_EQ(format.GetAidCode(), c.aid) << c.key << (c.shift ? " with shift" : "");
    }
}

TEST_F(FormatData, IndicatorTextsSetCommandKeyAndOptionIndicators) {
    const struct {
        std::wstring text;
        bool result;
        int commandKey; // on afterwards in the format and the master; 0 none
        int option;     // marked changed afterwards; 0 none
        bool optionOn;
    } cases[] = {
        {L"K03=1;I45=0", true, 3, 45, false}, {L"K30=1", false, 0, 0, false}, {L"", true, 0, 0, false},
        {L"K", false, 0, 0, false},           {L"I9", false, 0, 0, false},    {L"K03=2", false, 0, 0, false},
        {L"X03=1", false, 0, 0, false},       {L"I99=1;", true, 0, 99, true}, {L";K07=1", true, 7, 0, false},
        {L"I00=1", false, 0, 0, false},
    };
    for (const auto& c : cases) {
        // Each case starts with the command keys off and the options all on but not marked as
        // changed. "I45=0" then has to switch one off, while "I99=1" has to be marked as changed
        // although its value stays the same.
        entry->GetCommandKeyIndicators().assign(24, L'0');
        master.GetCommandKeyIndicators().assign(24, L'0');
        entry->GetIndicators().UnpackIndicators(std::wstring(99, L'1'), false);
        EXPECT_EQ(entry->ApplyIndicatorText(c.text), c.result) << testing::PrintToString(c.text);
        for (int n = 1; n <= 24; ++n) {
            // A command key is set in the format and in its master alike, and a refused text must
            // leave both untouched.
            EXPECT_EQ(entry->IsIndicator24On(n), n == c.commandKey) << testing::PrintToString(c.text) << n;
            EXPECT_EQ(master.IsIndicator24On(n), n == c.commandKey) << testing::PrintToString(c.text) << n;
        }
        const std::wstring changed = entry->GetIndicators().PackChangedFlags(false);
        for (int n = 1; n <= 99; ++n) {
            // Indicator n sits at character n - 1 of the packed text, so 45 is found at index 44.
            EXPECT_EQ(changed[static_cast<std::size_t>(n - 1)] == L'1', n == c.option)
                << testing::PrintToString(c.text) << n;
        }
        if (c.option != 0) {
            EXPECT_EQ(entry->GetIndicators().IsOn(c.option), c.optionOn);
        }
    }
}

TEST_F(FormatData, MarkedAndChangeIndicatorsLandWhereTheRequestReadsThem) {
    // The marks are kept in the master, not in the format that sets them, as 99 characters. Number
    // 45 lands at index 44, and number 100 has no place in the text.
    master.GetMarkedIndicators().assign(99, L'0');
    entry->MarkIndicator(45, true);
    entry->MarkIndicator(100, true);
    EXPECT_EQ(master.GetMarkedIndicators()[44], L'1');
    EXPECT_EQ(master.GetMarkedIndicators().find(L'1'), 44u);

    entry->SetChangeIndicator(true); // no keyword 2016: nothing
    EXPECT_EQ(entry->GetIndicators().PackChangedFlags(false), std::wstring(99, L'0'));
    // The number is written with a leading blank, as in "R( 61)", and must still be read as 61.
    entry->AddAttribute(std::make_unique<xfAttribute>(kKeywordChangeIndicator, L"T();R( 61);E()"));
    entry->SetChangeIndicator(true);
    EXPECT_TRUE(entry->GetIndicators().IsOn(61));
    entry->SetChangeIndicator(false);
    EXPECT_FALSE(entry->GetIndicators().IsOn(61));
}

// ---------------------------------------------------------------------------
// Settings texts

TEST_F(FormatData, ASettingsTextFilesEachEntry) {
    // A value may contain ";" itself. In the first case the "=" after 2060 shows where the next
    // entry begins, so the value of 2070 runs up to and includes the last ";" before it:
    // T();R(X);E(); and then 2060 gets 3.
    const struct {
        std::wstring text;
        std::vector<std::pair<int, std::wstring>> entries; // on the entry format afterwards
    } cases[] = {
        {L"2070=T();R(X);E();2060=3", {{2070, L"T();R(X);E();"}, {2060, L"3"}}},
        {L"2061=A=B", {{2061, L"A=B"}}}, // "=" after a value without ";": the rest is the value
        {L"2062=A=B=C;2063=D", {{2062, L"A=B=C;2063=D"}}},
        {L"abc=1;=2;2064", {}}, // no decimal id: nothing filed
        {L"====", {}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        xfFormatModel format;
        format.ApplySettings(c.text);
        std::vector<std::pair<int, std::wstring>> filed;
        // The ids are probed in the order in which the cases list their entries. Id 0 is included
        // to show that text which is no number is not filed under 0.
        for (int id : {2070, 2060, 2061, 2062, 2063, 2064, 0}) {
            if (const xfAttribute* a = format.FindAttribute(id)) {
                filed.emplace_back(id, a->valueText);
            }
        }
        EXPECT_EQ(filed, c.entries) << testing::PrintToString(c.text);
    }
    entry->ApplySettings(L"2041=T();R(X);E();605=3");
    // Entry 605 is read back through its own getter as a number, and it is recognised after a
    // value that itself contains several ";".
    EXPECT_EQ(entry->GetKeyword605Value(), 3);
}

// The control record finds its subfile through the related format keyword and files the settings
// there, keeping none itself.
TEST_F(FormatData, AControlRecordHandsItsSettingsToItsSubfile) {
    control->ApplySettings(L"2070=T();R(X);E();");
    EXPECT_EQ(control->FindAttribute(2070), nullptr);
    ASSERT_NE(list->FindAttribute(2070), nullptr);
    EXPECT_EQ(list->FindAttribute(2070)->valueText, L"T();R(X);E();");

    // A control record that names itself, or nothing that exists, keeps nothing and does not loop.
    auto self = Format(L"KVSELF", kRecordTypeSubfileControl);
    self->AddAttribute(std::make_unique<xfAttribute>(kKeywordRelatedFormat, L"R(SELF);"));
    xfFormatModel* selfNaming = Add(master, std::move(self));
    selfNaming->ApplySettings(L"2070=T();R(Y);E();");
    EXPECT_EQ(selfNaming->FindAttribute(2070), nullptr);
}

// Setting the value is what triggers the hand-over: the field passes its text to the format that
// contains it. The field must therefore already be in the format and carry the keyword before
// SetValue is called.
TEST_F(FormatData, ASettingsFieldHandsItsTextToItsFormat) {
    xfFieldModel* settings = Add(*entry, Field(L"SETTINGS", 3));
    settings->AddAttribute(std::make_unique<xfAttribute>(kKeywordSettingsField, L"T();R('2071=Y;');E()"));
    // Filed as two entries: 2070 gets "X;" with its separator, and 605 gets 4.
    settings->SetValue(L"2070=X;605=4", false);
    ASSERT_NE(entry->FindAttribute(2070), nullptr);
    EXPECT_EQ(entry->FindAttribute(2070)->valueText, L"X;");
    EXPECT_EQ(entry->GetKeyword605Value(), 4);
    settings->SetValue(L"", false); // emptied: the entry's text in apostrophes
    ASSERT_NE(entry->FindAttribute(2071), nullptr);
    EXPECT_EQ(entry->FindAttribute(2071)->valueText, L"Y;");
}

// ---------------------------------------------------------------------------
// Field references

TEST_F(FormatData, FieldReferencesTakeTheShownValues) {
    // The note's value is a reference to itself. If inserted values were expanded again, this
    // replacement would never come to an end.
    Add(*detail, Field(L"NOTE"))->SetValue(L"&DETAIL.NOTE", false);
    const struct {
        std::wstring text;
        std::wstring expanded;
        bool result;
    } cases[] = {
        {L"A &DETAIL.AMOUNT B", L"A 125 B", true},
        {L"&detail.amount", L"125", true},
        {L"&KVDETAIL.AMOUNT/2", L"125/2", true},
        {L"'&DETAIL.AMOUNT'", L"'125'", true},
        {L"(&DETAIL.AMOUNT)+1", L"(125)+1", true},
        {L"&DETAIL.NOTE", L"&DETAIL.NOTE", true}, // an inserted value is not read again
        {L"&MISSING.AMOUNT x", L"&MISSING.AMOUNT x", false},
        {L"&DETAIL.MISSING", L"&DETAIL.MISSING", false},
        {L"&DETAIL.AMOUNT &MISSING.X", L"125 &MISSING.X", false},
        {L"a & b", L"a & b", false},
        {L"no references", L"no references", true},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        // Both outputs start at 7, so the checks below show that they are written in every case: 0
        // and -1 when no subfile is involved, whether or not the references were found.
        int isSubfile = 7;
        int row = 7;
        // The text is changed in place, and false does not mean that it is unchanged. With
        // "&DETAIL.AMOUNT &MISSING.X" the first reference becomes 125 and only the second one
        // stays as it was.
        EXPECT_EQ(master.ExpandFieldReferences(text, isSubfile, row), c.result)
            << testing::PrintToString(c.text);
        EXPECT_EQ(text, c.expanded) << testing::PrintToString(c.text);
        EXPECT_EQ(isSubfile, 0);
        EXPECT_EQ(row, -1);
    }
}

TEST_F(FormatData, ASubfileReferenceReadsTheCurrentRow) {
    std::wstring text = L"&LIST.REGION";
    int isSubfile = 0;
    int row = 0;
    EXPECT_FALSE(master.ExpandFieldReferences(text, isSubfile, row)); // no rows yet
    // The subfile is reported even though there is no row to read the value from.
    EXPECT_EQ(isSubfile, 1);
    // NewRow counts from 1, while the current row index used below counts from 0, so index 1 is
    // the row holding SUD.
    list->NewRow(1)->FindField(L"REGION")->SetValue(L"NORD", false);
    list->NewRow(2)->FindField(L"REGION")->SetValue(L"SUD", false);
    for (const auto& [current, expected, result] :
         {std::tuple{1, L"SUD", true}, std::tuple{0, L"NORD", true}, std::tuple{2, L"&LIST.REGION", false}}) {
        list->SetCurrentRowIndex(current);
        text = L"&LIST.REGION";
        EXPECT_EQ(master.ExpandFieldReferences(text, isSubfile, row), result) << current;
        EXPECT_EQ(text, expected);
        EXPECT_EQ(isSubfile, 1);
        // With two rows, index 2 is past the end: the reference stays in the text, and the row is
        // given as -1 instead of the index.
        EXPECT_EQ(row, result ? current : -1);
    }
}

// ---------------------------------------------------------------------------
// Command parameters

class RuleCollector final : public xfCommandValueCollector {
public:
    // Keeps only a reference, so the rule has to outlive the collector.
    explicit RuleCollector(const xfCommandRule& rule) : m_rule(rule) {}
    bool Offer(xfFieldModel& field) override { return field.CollectCommandValues(m_rule, taken, values); }
    [[nodiscard]] bool AllFound() const override {
        // The size has to be checked first. Before any field is offered taken is empty, and all_of
        // on an empty range is true, which would end the search at once.
        return taken.size() >= m_rule.parameters.size() &&
               std::all_of(taken.begin(), taken.end(), [](int t) { return t != 0; });
    }
    // taken and values run parallel to the rule's parameters. A nonzero entry in taken means that
    // the value at the same index has been found.
    std::vector<int> taken;
    std::vector<std::wstring> values;

private:
    const xfCommandRule& m_rule;
};

// A parameter is optional by default. Tests that rely on default values pass "Y" as required.
xfCommandParameterRule Parameter(std::vector<std::wstring> names, const std::wstring& type = L"A",
                                 const std::wstring& required = L"") {
    xfCommandParameterRule p;
    p.names = std::move(names);
    p.type = type;
    p.required = required;
    return p;
}

// The same field name exists in two active formats with different values, so the value collected
// shows which format was asked first.
TEST_F(FormatData, CommandParametersAskTheWindowFirst) {
    Add(*entry, Field(L"CUST"))->SetValue(L"C-ENTRY", false);
    Add(*window, Field(L"CUST"))->SetValue(L"C-WINDOW", false);
    master.GetActiveFormats() = {L"KVENTRY", L"KVWIN"};
    xfCommandRule rule;
    rule.parameters = {Parameter({L"CUST"})};

    RuleCollector noMaster(rule);
    // Active formats alone are not enough: without a window or a named format in the job there is
    // nowhere to start, and nothing is collected.
    EXPECT_EQ(master.CollectCommandValues(noMaster), 0); // no window nor named master yet
    EXPECT_TRUE(noMaster.values.empty());

    job.named = entry;
    // Every call gets a collector of its own, because the marks and values collected by one call
    // stay in it.
    RuleCollector fromEntry(rule);
    EXPECT_EQ(master.CollectCommandValues(fromEntry), 1);
    EXPECT_EQ(fromEntry.values, std::vector<std::wstring>{L"C-ENTRY"});

    // The named format is still the entry screen, so this shows that the window goes before it.
    job.window = window;
    RuleCollector fromWindow(rule);
    EXPECT_EQ(master.CollectCommandValues(fromWindow), 1);
    EXPECT_EQ(fromWindow.values, std::vector<std::wstring>{L"C-WINDOW"});
}

// A required parameter whose matching field is empty takes its value from the answer's header,
// chosen by the keyword on that field. The answer is applied first because that is what puts the
// header into the master.
TEST_F(FormatData, RequiredParametersTakeTheHeadersDefaults) {
    xfFormatResponseHeader values = Header({L"KVENTRY"}, L"KVENTRY");
    values.header.serverTime = L"101500";
    values.header.serverUser = L"ROSSI";
    values.header.serverSystemName = L"S65AB";
    FakeResponse response("<KVFMTS/>");
    response.values = values;
    master.ApplyResponse(response);
    // Keyword 2036 gives the server's date, 2163 its time, 2165 the user and 2161 the system name.
    // Without a keyword the parameter stays empty. In a numeric field "0" counts as empty, while
    // "7" is taken as it stands.
    const struct {
        int keyword;
        wchar_t type;
        std::wstring value;
        std::vector<std::wstring> expected;
    } cases[] = {
        {2036, L'A', L"", {L"241214"}}, {2163, L'A', L"", {L"101500"}}, {2165, L'A', L"", {L"ROSSI"}},
        {2161, L'A', L"", {L"S65AB"}},  {0, L'A', L"", {L""}},          {0, L'N', L"0", {L""}},
        {0, L'N', L"7", {L"7"}},
    };
    for (const auto& c : cases) {
        xfFieldModel* field = Add(*entry, Field(L"DATEF", 1, c.type));
        field->SetValue(c.value, false);
        if (c.keyword != 0) {
            field->AddAttribute(std::make_unique<xfAttribute>(c.keyword, L"T();R();E()"));
        }
        xfCommandRule rule;
        // The name ends in an asterisk and matches DATEF by its beginning.
        rule.parameters = {Parameter({L"DATE*"}, std::wstring(1, c.type), L"Y")};
        // Both lists are passed in empty. CollectFieldValues has to size them to the rule's
        // parameters, since index 0 is read afterwards.
        std::vector<int> filled;
        std::vector<std::wstring> found;
        entry->CollectFieldValues(rule, filled, found);
        EXPECT_EQ(found, c.expected) << c.keyword << " " << testing::PrintToString(c.value);
        EXPECT_EQ(filled[0] != 0, !c.expected[0].empty());
        // Removing hands the field back to the caller, and reset destroys it. Without this the
        // next case would find several fields called DATEF in the format.
        entry->RemoveContainedModel(field).reset();
    }
    // The outermost format has no master: it fills nothing itself.
    std::vector<int> filled(1, 0);
    // MatchCommandParameters is called directly here, so the test provides both lists with one
    // place for the single parameter.
    std::vector<std::wstring> found(1);
    xfCommandRule rule;
    rule.parameters = {Parameter({L"CODE"})};
    EXPECT_FALSE(master.MatchCommandParameters(*code, rule, filled, found));
    EXPECT_TRUE(entry->MatchCommandParameters(*code, rule, filled, found));
}

// ---------------------------------------------------------------------------
// Saved screen values

struct SavedElement {
    // Taken from the O attribute of the surrounding format element, not from the element's own
    // name, which may have been altered to be valid XML.
    std::wstring format;
    std::wstring name;
    // The field's name as the model knows it, next to the altered element name, so that both can
    // be compared.
    std::wstring o;
    std::wstring text;
    friend bool operator==(const SavedElement&, const SavedElement&) = default;
    // GoogleTest finds this function by its name and uses it to print readable elements when a
    // comparison fails.
    friend void PrintTo(const SavedElement& e, std::ostream* os) {
        *os << testing::PrintToString(e.format + L"/" + e.name + L" O=" + e.o + L" [" + e.text + L"]");
    }
};

std::vector<SavedElement> ReadSaved(const std::filesystem::path& file) {
    std::vector<SavedElement> out;
    const xfXmlDocument doc(xfXmlParseFile(file));
    // An ASSERT would not compile here, because it needs a function returning void. The failure is
    // recorded, and the function then returns an empty list.
    EXPECT_TRUE(doc) << "the saved file parses";
    if (!doc) {
        return out;
    }
    for (xmlNodePtr f = xmlDocGetRootElement(doc.get())->children; f != nullptr; f = f->next) {
        if (f->type != XML_ELEMENT_NODE) {
            continue;
        }
        for (xmlNodePtr e = f->children; e != nullptr; e = e->next) {
            if (e->type == XML_ELEMENT_NODE) {
                // A missing O attribute becomes "?", which keeps it apart from one that is present
                // but empty. Only two levels are read, formats and the elements directly inside
                // them.
                out.push_back({xfXmlGetPropW(f, "O").value_or(L"?"),
                               xfUtf8ToWide(reinterpret_cast<const char*>(e->name)),
                               xfXmlGetPropW(e, "O").value_or(L"?"), xfXmlGetNodeTextW(e).value_or(L"")});
            }
        }
    }
    return out;
}

class SavedValues : public FormatData {
protected:
    void SetUp() override {
        FormatData::SetUp();
        file = scratch.path() / "values.xml";
    }
    // Wraps the values in a KVDOC element, since loading ignores a file with another root. The
    // writer is closed before the method returns, so that the file can be read straight
    // afterwards.
    void Save(xfFormatModel& format) {
        ZXMLWriter writer;
        ASSERT_EQ(writer.Open(file, "UTF-8"), 1);
        writer.WriteStartElement(L"KVDOC");
        format.SaveFieldValues(writer);
        writer.WriteEndElement(L"KVDOC");
        writer.Close();
    }

    kvtest::ScratchFolder scratch;
    std::filesystem::path file;
};

TEST_F(SavedValues, EachKindWritesWhatItShows) {
    code->SetValue(L"A1", false);
    Add(*entry, Field(L"HIDDEN"))->SetHiddenFlag(1);
    Add(*entry, Field(L"OFFSCRN", 1))->SetDisplayed(0);          // not displayed: skipped
    Add(*entry, Field(L"OUTPUT", 3))->SetValue(L"shown", false); // kind 3 is written even when not displayed
    entry->FindField(L"OUTPUT", false)->SetDisplayed(0);
    // Saved under a name built from the field and its value, with "X" as the text. CHOICE$NAME is
    // cut to its first eight characters, CHOICE$N, and the value is appended after "_". In the
    // element name "$" becomes "d", the leading blank is dropped and each character of " & <"
    // becomes "_".
    Add(*entry, Field(L"CHOICE$NAME", 43))->SetValue(L" A & <B", false);
    // The group writes no element of its own, only one for each option field that its keywords
    // name: "X" for a selected option and a blank for another. &NONE names no field and is
    // skipped. Hidden options are still written this way, as part of their group.
    xfFieldModel* group = Add(*entry, Field(L"GROUP", 44));
    group->AddAttribute(std::make_unique<xfAttribute>(2019, L"T();R(&OPT1);E()"));
    group->AddAttribute(std::make_unique<xfAttribute>(2019, L"T();R(&OPT2);E()"));
    group->AddAttribute(std::make_unique<xfAttribute>(2019, L"T();R(&NONE);E()"));
    xfFieldModel* opt1 = Add(*entry, Field(L"OPT1"));
    opt1->SetHiddenFlag(1);
    opt1->SetSelectedFlag(1);
    Add(*entry, Field(L"OPT2"))->SetHiddenFlag(1);
    // For kind 47 the secondary text is saved, not the value.
    Add(*entry, Field(L"TWOTEXT", 47))->SetSecondaryText(L"seconda");
    Save(*entry);

    const std::vector<SavedElement> expected = {
        {L"KVENTRY", L"CODE", L"CODE", L"A1"},
        {L"KVENTRY", L"OUTPUT", L"OUTPUT", L"shown"},
        {L"KVENTRY", L"CHOICEdN_A____B", L"CHOICE$N_ A & <B", L"X"},
        {L"KVENTRY", L"OPT1", L"OPT1", L"X"},
        {L"KVENTRY", L"OPT2", L"OPT2", L" "},
        {L"KVENTRY", L"TWOTEXT", L"TWOTEXT", L"seconda"},
    };
    EXPECT_EQ(ReadSaved(file), expected);
}

TEST_F(SavedValues, AHiddenFieldsValueNeverReachesTheFile) {
    // Hidden fields carry what the program keeps from the user: displayed and filled, they are still left
    // out, whatever their kind, while a shown field beside them is written.
    code->SetValue(L"A1", false);
    // These three kinds are written when shown, as the test above demonstrates, so the hidden flag
    // alone must keep them out.
    for (const int kind : {1, 3, 47}) {
        xfFieldModel* hidden = Add(*entry, Field(L"SECRET" + std::to_wstring(kind), kind));
        hidden->SetHiddenFlag(1);
        hidden->SetDisplayed(1);
        hidden->SetValue(L"segreto", false);
        // Kind 47 saves this text instead of the value, so both have to be filled for the check to
        // mean something.
        hidden->SetSecondaryText(L"segreto");
    }
    Save(*entry);

    const std::vector<SavedElement> expected = {{L"KVENTRY", L"CODE", L"CODE", L"A1"}};
    EXPECT_EQ(ReadSaved(file), expected);
    // Searches the raw file as well, which also covers attributes and places that ReadSaved does
    // not look at.
    EXPECT_EQ(kvtest::ReadFile(file).find("segreto"), std::string::npos);
}

// Saving from a format goes through the job's master. Without it the file still has its root
// element and parses, but holds no formats.
TEST_F(SavedValues, NothingIsSavedWithoutTheJobsMaster) {
    job.master = nullptr;
    code->SetValue(L"A1", false);
    Save(*entry);
    EXPECT_TRUE(ReadSaved(file).empty());
}

TEST_F(SavedValues, APlainInputFieldRoundTrips) {
    // Also under a tag name and a field name an element name cannot hold as they stand.
    entry->SetTagName(L"KV$ENTRY#");
    xfFieldModel* odd = Add(*entry, Field(L"N\u00b0CLI"));
    // Loading fills active formats only, so the entry screen has to be listed here before the file
    // is read.
    master.GetActiveFormats() = {L"KVENTRY"};
    code->SetValue(L"Rossi & <Figli>", false);
    odd->SetValue(L"42", false);
    Save(*entry);
    // Value and changed flag are both cleared, so whatever is found afterwards can only have come
    // from the file.
    for (xfFieldModel* f : {code, odd}) {
        f->SetValue(L"", false);
        f->SetChanged(false);
    }
    master.LoadFieldValuesFromFile(file);
    EXPECT_EQ(code->GetValue(), L"Rossi & <Figli>");
    EXPECT_TRUE(code->IsChanged());
    EXPECT_EQ(odd->GetValue(), L"42");
}

TEST_F(SavedValues, LoadingSkipsTheKindsThatAreNotInputAndUsesTheType) {
    master.GetActiveFormats() = {L"KVENTRY"};
    // For these kinds the file's value must be ignored, even though each has an element in the
    // file that matches its name.
    const int skipped[] = {2, 36, 38, 39, 40, 41, 46, 49, 50, 51, 52, 803, 804, 805, 806};
    std::string fields;
    for (const int kind : skipped) {
        const std::wstring name = L"K" + std::to_wstring(kind);
        Add(*entry, Field(name, kind))->SetValue(L"kept", false);
        fields += "<K" + std::to_string(kind) + ">new</K" + std::to_string(kind) + ">";
    }
    for (const int kind : {1, 3, 37, 42, 53, 802, 807}) {
        Add(*entry, Field(L"K" + std::to_wstring(kind), kind));
        fields += "<K" + std::to_string(kind) + ">new</K" + std::to_string(kind) + ">";
    }
    xfFieldModel* date = Add(*entry, Field(L"DATA", 1, L'N', 6));
    // Has the same type and length as the DATA field and gets the same special value directly
    // further down. The expected date therefore does not have to be worked out in the test.
    xfFieldModel twin(L"TWIN", L'N');
    twin.SetLength(6);
    Add(*window, Field(L"ANSWER2"))->SetValue(L"kept", false);
    kvtest::WriteFile(file, "<KVDOC><KVENTRY>" + fields +
                                "<DATA T=\"*YMD\">*TODAY</DATA><UNKNOWN>x</UNKNOWN>"
                                "</KVENTRY><KVWIN><ANSWER2>new</ANSWER2></KVWIN><NOFORMAT/></KVDOC>");
    // The file has no element for CODE. Loading clears the input values first, so the field must
    // end up empty instead of keeping this text.
    code->SetValue(L"cleared", false);
    master.LoadFieldValuesFromFile(file);

    // Some kinds are not found by FindField under the name they were created with, so the original
    // name is tried next.
    const auto find = [this](int kind) {
        const std::wstring name = L"K" + std::to_wstring(kind);
        xfFieldModel* f = entry->FindField(name, false);
        return f != nullptr ? f : entry->FindFieldByOriginalName(name);
    };
    for (const int kind : skipped) {
        const xfFieldModel* f = find(kind);
        ASSERT_NE(f, nullptr) << kind;
        // Asks only that the file's text did not arrive, not that "kept" survived.
        EXPECT_NE(f->GetValue(), L"new") << kind;
    }
    for (const int kind : {1, 3, 37, 42, 53, 802, 807}) {
        const xfFieldModel* f = find(kind);
        ASSERT_NE(f, nullptr) << kind;
        EXPECT_EQ(f->GetValue(), L"new") << kind;
        EXPECT_TRUE(f->IsChanged()) << kind;
    }
    twin.SetSpecialDateValue(L"*YMD", L"*TODAY");
    EXPECT_EQ(date->GetValue(), twin.GetValue());
    EXPECT_NE(date->GetValue(), L"*TODAY");
    EXPECT_TRUE(date->IsChanged());
    EXPECT_EQ(code->GetValue(), L""); // the input values were cleared first
    EXPECT_EQ(window->FindField(L"ANSWER2", false)->GetValue(), L"kept"); // KVWIN is not active
}

TEST_F(SavedValues, AFileWithoutTheRootOrNotXmlChangesNothing) {
    master.GetActiveFormats() = {L"KVENTRY"};
    // The three contents are a wrong root, a document that breaks off, and one that declares an
    // entity. Each has to be refused before the input values are cleared, since the old value
    // would otherwise be lost even though nothing new is loaded.
    for (const char* content :
         {"<OTHER><KVENTRY><CODE>new</CODE></KVENTRY></OTHER>", "<KVDOC><KVENTRY><CODE>",
          "<!DOCTYPE KVDOC [<!ENTITY x \"new\">]><KVDOC><KVENTRY><CODE>&x;</CODE></KVENTRY>"
          "</KVDOC>"}) {
        code->SetValue(L"old", false);
        kvtest::WriteFile(file, content);
        master.LoadFieldValuesFromFile(file);
        EXPECT_EQ(code->GetValue(), L"old") << content;
    }
    // A file that does not exist is treated in the same way: nothing is cleared.
    master.LoadFieldValuesFromFile(scratch.path() / "missing.xml");
    EXPECT_EQ(code->GetValue(), L"old");
}

// ---------------------------------------------------------------------------
// Per-user files

class UserFiles : public FormatData {
protected:
    void SetUp() override {
        // The override replaces the base method, so the formats exist only because it is called
        // explicitly.
        FormatData::SetUp();
        xfSetEnvironment(&env);
        env.SetHost(L"srv:4400");
        env.SetUser(L"ROSSI");
        xml = xfToPath(env.GetXmlDirectory());
        // A fatal failure in SetUp keeps the test body from running. With an empty path the tests
        // would look for their files relative to the working directory.
        ASSERT_FALSE(xml.empty());
        master.GetHeader().displayFileName = L"DSPF01";
    }
    // Runs before the fixture's members are destroyed, so the global pointer is cleared while env
    // still exists.
    void TearDown() override { xfSetEnvironment(nullptr); }

    kvtest::ScratchFolder scratch; // before the environment, which lives inside it
    za400EnvironmentControl env;
    std::filesystem::path xml;
};

TEST_F(UserFiles, FontSizeAndNavigationBarAreKeptPerDisplayFileAndFormat) {
    // Only the last part, KVLIB, may become a folder name. The files are expected below
    // xml/KVLIB/Settings, and no folder x may appear.
    master.GetHeader().displayFileLibrary = L"../x/KVLIB";
    EXPECT_EQ(master.GetFontSize(), 8); // the drawing style's
    EXPECT_FALSE(master.GetNavigationBarVisible());
    master.SetFontSize(0);
    // The entry screen is saved under DSPF01KVENTRY, the display file's name followed by the
    // format's, and the outermost format under DSPF01 alone. The two sizes therefore do not
    // overwrite each other.
    entry->SetFontSize(14);
    master.SetFontSize(12);
    master.SetNavigationBarVisible(true);

    const std::filesystem::path settings = xml / "KVLIB" / "Settings";
    EXPECT_EQ(xfGetProfileIntFromFile((settings / "za400Font.ini").wstring(), L"SezioneUtente", L"DSPF01", 0),
              12);
    EXPECT_EQ(xfGetProfileIntFromFile((settings / "za400Font.ini").wstring(), L"SezioneUtente",
                                      L"DSPF01KVENTRY", 0),
              14);
    EXPECT_TRUE(xfGetProfileBoolFromFile((settings / "za400Navbar.ini").wstring(), L"SezioneUtente",
                                         L"DSPF01", false));
    EXPECT_FALSE(std::filesystem::exists(xml / "x"));

    // A new model that shares nothing but the header has to find the same settings, which proves
    // that they come from the files and not from a value kept in master.
    xfFormatModel again;
    again.GetHeader() = master.GetHeader();
    EXPECT_EQ(again.GetFontSize(), 12);
    EXPECT_TRUE(again.GetNavigationBarVisible());
}

TEST_F(UserFiles, ALibraryThatNamesNoFolderWritesNothing) {
    // None of these leaves a usable folder name. Setting the values then has no lasting effect:
    // the size reads as the default 8 again and the bar as hidden.
    for (const wchar_t* library : {L"", L"..", L"/"}) {
        xfFormatModel format;
        format.GetHeader().displayFileName = L"DSPF01";
        format.GetHeader().displayFileLibrary = library;
        format.SetFontSize(12);
        format.SetNavigationBarVisible(true);
        EXPECT_FALSE(format.GetNavigationBarVisible());
        EXPECT_EQ(format.GetFontSize(), 8);
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(xml)) {
        // The conditional binds more loosely than ||, so one is added when either file name
        // matches.
        entries += e.path().filename() == "za400Font.ini" || e.path().filename() == "za400Navbar.ini" ? 1 : 0;
    }
    EXPECT_EQ(entries, 0u);
}

} // namespace
