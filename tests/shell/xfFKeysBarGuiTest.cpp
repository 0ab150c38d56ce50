// The function-keys bar and the options bar over a small screen of the active job: which key labels make
// buttons (active keys only, Enter first, the key's number read safely, 24 keys and Enter all shown), the
// same labels on the next answer laid out no more, a click pressing the key on the screen's format; which
// option labels make buttons, and a click putting that button's own code on the subfile before Enter.
#include "../env/kvUIEnvironmentFixture.h"
#include "kvDescriptionTree.h"
#include "xfBarButton.h"
#include "xfCommandBarState.h"
#include "xfFKeysBar.h"
#include "xfFieldViewport.h"
#include "xfJobModel.h"
#include "xfOptionsBar.h"
#include "xfSubfileModel.h"
#include "xfSubfileTimers.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One screen: a plain format, a subfile control naming the subfile KVLIST, and the subfile with its
// option field OPT (code list and value list given per case).
std::string Description(const std::string& codes, const std::string& values) {
    // The option field stands in column 3 and comes before NAME in the subfile's children. Its two
    // lists are added as attributes in between, so the element is built in pieces.
    std::string opt =
        R"(<FIELD XFSTYP="1" XFFLDN="OPT" XFFLDT="A" XFLEN="1" XFCTYP="1" XFPOSX="3" XFPOSY="1" XFSIZX="1" XFSIZY="1"><ATTRS>)";
    // An empty argument leaves the attribute out altogether instead of writing one with an empty
    // R(). With "5:Visualizza;" the text becomes T();R(5:Visualizza;);E().
    if (!codes.empty()) {
        opt += "<ATTR XFATYP=\"2177\">T();R(" + codes + ");E()</ATTR>";
    }
    if (!values.empty()) {
        opt += "<ATTR XFATYP=\"2169\">T();R(" + values + ");E()</ATTR>";
    }
    opt += "</ATTRS></FIELD>";
    // The control's attribute 2133 names the subfile LIST, while the subfile's format is called
    // KVLIST. The two names differ on purpose of the cases: labels and GetFormatName() use LIST,
    // and FindFormat uses KVLIST.
    return R"(<DSPFILE XFFMTN="TESTDSPF" XFTYPE="1" XFSIZX="80" XFSIZY="24"><CHILDREN>
<FORMAT XFSTYP="0" XFFMTN="KVSCREEN" XFTYPE="1" XFPOSX="1" XFPOSY="1" XFSIZX="80" XFSIZY="24"/>
<FORMAT XFSTYP="0" XFFMTN="KVLISTCTL" XFTYPE="4" XFPOSX="1" XFPOSY="1" XFSIZX="80" XFSIZY="6"><ATTRS><ATTR XFATYP="2133">T();R(LIST);E()</ATTR></ATTRS></FORMAT>
<FORMAT XFSTYP="0" XFFMTN="KVLIST" XFTYPE="2" XFPOSX="1" XFPOSY="7" XFSIZX="80" XFSIZY="1"><CHILDREN>)" +
           opt +
           R"(<FIELD XFSTYP="1" XFFLDN="NAME" XFFLDT="A" XFLEN="20" XFCTYP="2" XFPOSX="6" XFPOSY="1" XFSIZX="20" XFSIZY="1"/></CHILDREN></FORMAT>
</CHILDREN></DSPFILE>)";
}

// What a format's observers were sent: window messages and subfile option texts.
struct RecordingFormat final : xfModelObserver {
    // Registers itself for its whole lifetime, so a recorder must be created after its model and
    // destroyed before it. As a local of a test body it is gone before TearDown deletes the job.
    explicit RecordingFormat(xfBaseModel& model) : m_model(model) { model.AddObserver(this); }
    ~RecordingFormat() { m_model.RemoveObserver(this); }
    // Not copyable: a copy would not be registered, yet its destructor would still call
    // RemoveObserver on the model.
    RecordingFormat(const RecordingFormat&) = delete;
    RecordingFormat& operator=(const RecordingFormat&) = delete;
    void OnModelUpdate(xfBaseModel&, const xfModelMessage& message) override {
        // The message type vouches for the static_cast. Other messages are tried as an option text
        // with dynamic_cast, which gives null for a different type, and are then dropped.
        if (message.GetMessageType() == xfMessageType::Window) {
            const auto& window = static_cast<const xfParamMessage&>(message);
            sent.emplace_back(window.code, window.param1);
        } else if (const auto* option = dynamic_cast<const xfSubfileTextMessage*>(&message)) {
            options.push_back(option->text);
        }
    }
    std::vector<std::pair<int, int>> sent;
    std::vector<std::wstring> options;

private:
    // Not owned; the destructor still uses it, so the model has to outlive the recorder.
    xfBaseModel& m_model;
};

// Fixture holding one job and the two bars. A test loads the formats, adds key attributes and
// labels, names the current format, makes a bar, and then has it filled by ShowCommands or by a
// notification through env.
class Bars : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        // env comes from the base fixture, so the base is set up before the job is handed to it.
        UIEnvironmentTest::SetUp();
        job = std::make_unique<xfJobModel>();
        env->SetActiveJob(job.get());
    }
    void TearDown() override {
        // The bars go first, while the job and its formats still exist. env then lets go of the
        // job pointer before the job is deleted, and the base is torn down last because env is
        // still needed here.
        keys.reset();
        options.reset();
        env->SetActiveJob(nullptr);
        job.reset();
        UIEnvironmentTest::TearDown();
    }
    // Reads the screen into the current job, so job must be set first. With the default arguments
    // the option field has neither list.
    void Load(const std::string& codes = {}, const std::string& values = {}) {
        const std::string text = Description(codes, values);
        // The text is parsed from memory with its explicit length, and XML_PARSE_NONET keeps
        // libxml2 off the network. ASSERT_NE may stand in this helper because it returns void.
        xmlDocPtr doc =
            xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
        ASSERT_NE(doc, nullptr);
        // The same tree is read twice, first for the description and then for the components. It
        // belongs to this function and is freed only after both reads.
        Master().ReadDescription(xmlDocGetRootElement(doc));
        kvtest::ReadComponents(xmlDocGetRootElement(doc), Master(), true);
        xmlFreeDoc(doc);
        // The grid orders the columns when it shows the subfile: the option field's lists are read then.
        Subfile().ApplyFieldsOrder();
        // The three formats are made active and displayed by hand, as no host answer does it here.
        // A keys bar without a command target takes its labels from these active formats.
        Master().GetActiveFormats() = {L"KVSCREEN", L"KVLISTCTL", L"KVLIST"};
        for (const wchar_t* name : {L"KVSCREEN", L"KVLISTCTL", L"KVLIST"}) {
            Format(name).SetDisplayed(1);
        }
    }
    // Looked up again at each call, so a case that replaces job gets the new job's formats. A
    // reference kept across the replacement would dangle.
    [[nodiscard]] xfFormatModel& Master() const { return *job->GetMasterFormat(); }
    // The result of FindFormat is dereferenced at once, so the name must be one that Load has
    // read.
    [[nodiscard]] xfFormatModel& Format(const wchar_t* name) const { return *Master().FindFormat(name); }
    // The cast is to a reference: if KVLIST were not read as a subfile model, it would throw
    // std::bad_cast and fail the test.
    [[nodiscard]] xfSubfileModel& Subfile() const { return dynamic_cast<xfSubfileModel&>(Format(L"KVLIST")); }
    // A label field of the format, as the split of a key legend or the description makes it.
    static void AddLabel(xfFormatModel& format, int kind, const std::wstring& text,
                         const std::wstring& subfile = {}) {
        // The number of fields already in the format makes the name unique: on an empty format the
        // labels become LBL0, LBL1 and so on.
        auto field =
            std::make_unique<xfFieldModel>(L"LBL" + std::to_wstring(format.GetFields().GetSize()), L'A');
        // The tests pass 803 for key labels and 804 for option labels. A label of kind 2 makes no
        // key button.
        field->SetComponentKind(kind);
        field->SetHiddenFlag(0);
        field->SetDisplayed(1);
        field->SetValue(text, true);
        // Option labels name the subfile they belong to, in the same T();R(...);E() form as the
        // control's attribute. Key labels leave the argument empty and get no such attribute.
        if (!subfile.empty()) {
            field->AddAttribute(std::make_unique<xfAttribute>(xfOptionsBar::kKeywordOptionSubfile,
                                                              L"T();R(" + subfile + L");E()"));
        }
        format.AddFieldModel(std::move(field));
    }
    // Shows the bar without calling ShowCommands, so a test can still set its switches or its
    // target before the buttons are made.
    void MakeKeysBar() {
        keys = std::make_unique<xfFKeysBar>(env.get());
        keys->resize(900, 42);
        keys->show();
        QApplication::processEvents();
    }
    void MakeOptionsBar() {
        options = std::make_unique<xfOptionsBar>(env.get());
        options->resize(600, 42);
        options->show();
        QApplication::processEvents();
    }
    // What the bar shows, button by button.
    static std::vector<std::wstring> Captions(const xfCmdSrvBar& bar) {
        std::vector<std::wstring> out;
        for (int i = 0; i < bar.GetPoolSize(); ++i) {
            const xfBarButton* button = bar.GetButton(i);
            // A pool slot may be null, and a button of width 0 counts as not shown. The result is
            // therefore what a user would see, in pool order, and not the size of the pool.
            if (button != nullptr && button->width() > 0) {
                out.push_back(button->GetCaption().toStdWString());
            }
        }
        return out;
    }
    // Reads the ids from the bar's command list and not from its buttons, so a test can compare
    // the two independently.
    static std::vector<int> Ids(const xfCmdSrvBar& bar) {
        std::vector<int> out;
        for (const xfButtonInfo& key : bar.GetCommands()) {
            out.push_back(key.m_commandId);
        }
        return out;
    }
    // The index is the place in the pool: with an Enter button, 0 is Enter and 1 the first
    // function key. Events are processed before returning, so what the click posted has been
    // handled when the test looks.
    static void Click(xfCmdSrvBar& bar, int index) {
        QTest::mouseClick(bar.GetButton(index), Qt::LeftButton);
        QApplication::processEvents();
    }
    static void Shoot(QWidget& widget, const char* name) {
        const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
        // Does nothing when the folder is already there, so the tests can run in any order and
        // repeatedly.
        fs::create_directories(folder);
        EXPECT_TRUE(widget.grab().save(QString::fromStdString((folder / name).string())));
    }

    // Declared before the bars: members are destroyed in reverse order, so the job outlives them
    // even without TearDown.
    std::unique_ptr<xfJobModel> job;
    std::unique_ptr<xfFKeysBar> keys;
    std::unique_ptr<xfOptionsBar> options;
};

// A key gets a button when a label names it and the format has an active key entry for it. Each
// case builds a fresh job and compares both the captions and the command ids.
TEST_F(Bars, KeyLabelsMakeButtonsForActiveKeysEnterFirst) {
    struct Case {
        const char* what;
        // For F1 to F12 the id is 5111 plus the key's number: 5114 is F3, 5121 is F10, 5123 is
        // F12. F13 to F24 use the same ids again with a YNNNN prefix, so 5112 with the prefix is
        // F13.
        std::vector<std::pair<int, std::wstring>> keyEntries; // key attribute id, entry text
        std::vector<std::wstring> labels;
        // When set, "F3=Fine" is shown as "Fine". Otherwise the key name stays and a one-digit key
        // gets two blanks, "F3  =Fine".
        bool withoutKeyNames;
        // When set, a screen without an Enter label gets no Enter button, and the list starts with
        // its first function key.
        bool noDefaultEnter;
        std::vector<std::wstring> captions;
        // Enter has id 0 and a function key 9000 plus its number, so F12 gives 9012.
        std::vector<int> ids;
    };
    const std::wstring fine = L"T();R(CA;Fine);E(SUBMIT)";
    const std::wstring cancel = L"T();R(CA;Annulla);E(SUBMIT)";
    const std::vector<Case> cases = {
        {"two keys, Enter added first, sorted, blanks after one digit",
         {{5114, fine}, {5123, cancel}},
         {L"F12=Annulla", L"F3=Fine"},
         false,
         false,
         {L"Enter", L"F3  =Fine", L"F12=Annulla"},
         {0, 9003, 9012}},
        {"captions without key names: the screen's Enter label becomes the Enter button",
         {{5114, fine}, {5121, L"T();R(CA;Invio);E(SUBMIT)"}},
         {L"F3=Fine", L"F10=Enter"},
         true,
         false,
         {L"Enter", L"Fine"},
         {0, 9003}},
        {"a disabled key and a key whose condition is off make no button",
         {{5114, L"T();R(CA;*DIS);E(SUBMIT)"}, {5115, L"T(50);R(CA;Prompt);E(SUBMIT)"}},
         {L"F3=Fine", L"F4=Prompt"},
         false,
         false,
         {L"Enter"},
         {0}},
        {"no Enter label and no default Enter",
         {{5114, fine}},
         {L"F3=Fine"},
         false,
         true,
         {L"F3  =Fine"},
         {9003}},
        {"F13 is the shifted F1; the unshifted F1 is another key",
         {{5112, L"YNNNNT();R(CA;Sposta);E(SUBMIT)"}},
         {L"F1=Aiuto", L"F13=Sposta"},
         false,
         false,
         {L"Enter", L"F13=Sposta"},
         {0, 9013}},
        {"numbers outside 1 to 24 and endless digit runs make no button",
         {{5114, fine}},
         {L"F0=Zero", L"F25=Oltre", L"F99999999999999999999999999999999=Lungo", L"Nessun tasto"},
         false,
         false,
         {L"Enter"},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        job = std::make_unique<xfJobModel>();
        env->SetActiveJob(job.get());
        Load();
        // The keys go on the same format as the labels, since a label without a matching key entry
        // makes no button.
        for (const auto& [id, text] : c.keyEntries) {
            Format(L"KVSCREEN").AddAttribute(std::make_unique<xfAttribute>(id, text));
        }
        for (const std::wstring& label : c.labels) {
            AddLabel(Format(L"KVSCREEN"), 803, label);
        }
        job->SetCurrentFormat(&Format(L"KVSCREEN"));
        MakeKeysBar();
        // Both switches are set before ShowCommands, which fills the bar the captions are read
        // from.
        keys->SetKeyCaptionsWithoutKeyNames(c.withoutKeyNames);
        keys->SetNoDefaultEnterButton(c.noDefaultEnter);
        keys->ShowCommands();
        EXPECT_EQ(Captions(*keys), c.captions);
        EXPECT_EQ(Ids(*keys), c.ids);
        // The bar is destroyed before the next round replaces the job it has been showing.
        keys.reset();
    }
}

TEST_F(Bars, TwentyFourKeysAndEnterAllShowTheSameLabelsLayNothingOut) {
    Load();
    for (int n = 1; n <= 24; ++n) {
        // F3 gives 5114 and F12 gives 5123; F13 starts again at 5112 and F24 ends at 5123. Each id
        // is thus added twice, and only the YNNNN prefix tells F13 from F1.
        const int id = n <= 12 ? 5111 + n : 5099 + n;
        Format(L"KVSCREEN")
            .AddAttribute(std::make_unique<xfAttribute>(id, std::wstring(n <= 12 ? L"" : L"YNNNN") +
                                                                L"T();R(CA;Tasto);E(SUBMIT)"));
        AddLabel(Format(L"KVSCREEN"), 803, L"F" + std::to_wstring(n) + L"=T" + std::to_wstring(n));
    }
    job->SetCurrentFormat(&Format(L"KVSCREEN"));
    keys = std::make_unique<xfFKeysBar>(env.get());
    // 2700 pixels for 25 buttons leaves 108 for each, in a single row.
    keys->resize(2700, 22);
    keys->show();
    QApplication::processEvents();
    // An answer applied: the environment tells its observers.
    env->UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0));
    const std::vector<std::wstring> shown = Captions(*keys);
    ASSERT_EQ(shown.size(), 25U);
    EXPECT_EQ(shown.front(), L"Enter");
    EXPECT_EQ(shown.back(), L"F24=T24");

    // The layout count is compared because the captions would be equal whether or not the bar had
    // been laid out again.
    const int layouts = keys->GetLayoutCount();
    env->UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0));
    EXPECT_EQ(keys->GetLayoutCount(), layouts);
    // A label that changes lays the bar out again.
    Format(L"KVSCREEN").GetFields().GetAt(0)->SetValue(L"F1=Aiuto", true);
    env->UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0));
    EXPECT_EQ(keys->GetLayoutCount(), layouts + 1);
    // Index 1, because Enter keeps the first place.
    EXPECT_EQ(Captions(*keys)[1], L"F1  =Aiuto");
    // Without an active job the bar is empty.
    env->SetActiveJob(nullptr);
    env->UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0));
    // The fixture still owns the job; clearing it in env is enough to empty the bar.
    EXPECT_TRUE(Captions(*keys).empty());
}

// A function key is sent as a command with its id, Enter as a key press with 13. Both go to the
// master format until a command target is set.
TEST_F(Bars, AKeyClickPressesTheKeyOnTheCommandTargetElseTheMaster) {
    Load();
    Format(L"KVSCREEN").AddAttribute(std::make_unique<xfAttribute>(5114, L"T();R(CA;Fine);E(SUBMIT)"));
    AddLabel(Format(L"KVSCREEN"), 803, L"F3=Fine");
    job->SetCurrentFormat(&Format(L"KVSCREEN"));
    MakeKeysBar();
    keys->ShowCommands();
    ASSERT_EQ(Captions(*keys), (std::vector<std::wstring>{L"Enter", L"F3  =Fine"}));
    Shoot(*keys, "fkeysbar.png");

    RecordingFormat master(Master());
    // F3 is clicked before Enter, and the recorder keeps that order.
    Click(*keys, 1);
    Click(*keys, 0);
    EXPECT_EQ(master.sent, (std::vector<std::pair<int, int>>{{kMsgCommand, 9003}, {kMsgKeyDown, 13}}));

    // Both recorders stay registered from here on, so a master list still holding two messages
    // shows that the third click reached the target alone.
    RecordingFormat target(Format(L"KVSCREEN"));
    keys->SetCommandTargetFormat(job.get(), &Format(L"KVSCREEN"));
    Click(*keys, 1);
    EXPECT_EQ(target.sent, (std::vector<std::pair<int, int>>{{kMsgCommand, 9003}}));
    EXPECT_EQ(master.sent.size(), 2U);
    // A click while a host request runs presses nothing.
    {
        // The guard lasts to the end of the block, so only this click falls within the running
        // request.
        const xfRequestGuard running;
        Click(*keys, 1);
    }
    EXPECT_EQ(target.sent.size(), 1U);
}

// The keys are split: F3 belongs to KVSCREEN and F12 to KVLISTCTL, while both labels stand on
// KVLISTCTL. Which buttons appear therefore tells where labels and keys were taken from.
TEST_F(Bars, TheCommandTargetTakesItsLabelsFromTheFormatItsNameNames) {
    Load();
    Format(L"KVSCREEN").AddAttribute(std::make_unique<xfAttribute>(5114, L"T();R(CA;Fine);E(SUBMIT)"));
    Format(L"KVLISTCTL").AddAttribute(std::make_unique<xfAttribute>(5123, L"T();R(CA;Ritorno);E(SUBMIT)"));
    AddLabel(Format(L"KVLISTCTL"), 803, L"F3=Fine");
    AddLabel(Format(L"KVLISTCTL"), 803, L"F12=Ritorno");
    job->SetCurrentFormat(&Format(L"KVSCREEN"));
    MakeKeysBar();
    const std::vector<std::pair<const char*, std::vector<std::wstring>>> steps = {
        // The target's label format: its keys are tested against the target (F12 is not its key).
        {"target with a label format", {L"Enter", L"F3  =Fine"}},
        // No label format named, and the target contains none with labels.
        {"target without a label format", {L"Enter"}},
        // No target: the screen's active formats.
        {"no target", {L"Enter", L"F3  =Fine", L"F12=Ritorno"}},
    };
    keys->SetCommandTargetFormat(job.get(), &Format(L"KVSCREEN"));
    // Pairs the target's name with the format that carries its labels. The empty name passed
    // further down takes the pairing away again.
    keys->SetKeyLabelFormatName(L"KVSCREEN", L"KVLISTCTL");
    keys->ShowCommands();
    EXPECT_EQ(Captions(*keys), steps[0].second) << steps[0].first;
    keys->SetKeyLabelFormatName(L"KVSCREEN", L"");
    keys->ShowCommands();
    EXPECT_EQ(Captions(*keys), steps[1].second) << steps[1].first;
    // A null format removes the target. The labels and keys of the active formats then count
    // together, so F12 returns.
    keys->SetCommandTargetFormat(job.get(), nullptr);
    keys->ShowCommands();
    EXPECT_EQ(Captions(*keys), steps[2].second) << steps[2].first;
}

// SetCurrentFormat is deliberately not called. The labels stand on KVLISTCTL and the keys on
// KVSCREEN, and F7 has a label but no key entry, so it must stay out.
TEST_F(Bars, TheFirstScreensKeysShowOnceTheJobHasAScreenThoughNoFieldHasTheFocus) {
    Load();
    Format(L"KVSCREEN").AddAttribute(std::make_unique<xfAttribute>(5114, L"T();R(CA;Fine);E(SUBMIT)"));
    Format(L"KVSCREEN").AddAttribute(std::make_unique<xfAttribute>(5116, L"T();R(CA;Aggiorna);E(SUBMIT)"));
    Format(L"KVSCREEN").AddAttribute(std::make_unique<xfAttribute>(5123, L"T();R(CA;Annulla);E(SUBMIT)"));
    AddLabel(Format(L"KVSCREEN"), 2, L"Anagrafica clienti");
    AddLabel(Format(L"KVLISTCTL"), 803, L"F3=Fine");
    AddLabel(Format(L"KVLISTCTL"), 803, L"F5=Aggiorna");
    AddLabel(Format(L"KVLISTCTL"), 803, L"F7=Spento");
    AddLabel(Format(L"KVLISTCTL"), 803, L"F12=Annulla");
    MakeKeysBar();
    // Before an answer names a screen the notification changes nothing.
    env->UpdateAllObservers(nullptr, xfModelEventMessage(0, 0, 0));
    EXPECT_TRUE(Captions(*keys).empty());
    // No field has the focus: the keys are those of the format the answer named, its active ones only.
    Master().SetMasterFormat(&Format(L"KVSCREEN"));
    // The same notification as before; only the master format set in between makes the difference.
    env->UpdateAllObservers(nullptr, xfModelEventMessage(0, 0, 0));
    EXPECT_EQ(Captions(*keys),
              (std::vector<std::wstring>{L"Enter", L"F3  =Fine", L"F5  =Aggiorna", L"F12=Annulla"}));
}

// In the first case the value list "2 5" drops option 4 but keeps 2, although the code list
// defines only 5. The label for SALES is passed over because the bar serves LIST. Without labels
// the code list itself supplies the captions, "2:Modifica;" becoming "2=Modifica".
TEST_F(Bars, OptionLabelsMakeButtonsOfValidCodes) {
    struct Case {
        const char* what;
        std::string codes;                                         // keyword 2177 of the option field
        std::string values;                                        // keyword 2169 of the option field
        std::vector<std::pair<std::wstring, std::wstring>> labels; // text, subfile named
        const wchar_t* current;
        std::vector<std::wstring> captions;
        // The code behind each button, in the order of the captions.
        std::vector<std::wstring> sent;
    };
    const std::vector<Case> cases = {
        {"codes the value list takes",
         "5:Visualizza;",
         "2 5",
         {{L"2=Modifica 4=Annulla 5=Visualizza", L"LIST"}, {L"9=Vendite", L"SALES"}},
         L"KVLIST",
         {L"2=Modifica", L"5=Visualizza"},
         {L"2", L"5"}},
        {"a separator line", "", "", {{L"====================", L"LIST"}}, L"KVLIST", {}, {}},
        {"no label: the subfile's own definitions",
         "2:Modifica;5:Visualizza;",
         "",
         {},
         L"KVLIST",
         {L"2=Modifica", L"5=Visualizza"},
         {L"2", L"5"}},
        {"a heading before the option, a blank value",
         "5:Visualizza;",
         "' ' 5",
         {{L"Immettere le opzioni: 5=Visualizza", L"LIST"}},
         L"KVLIST",
         {L"5=Visualizza"},
         {L"5"}},
        {"an equals sign without a word before it",
         "",
         "",
         {{L" = 2=Modifica   3=Copia", L"LIST"}},
         L"KVLIST",
         {L"2=Modifica", L"3=Copia"},
         {L"2", L"3"}},
        {"the subfile control reads its subfile's name",
         "",
         "",
         {{L"5=Visualizza", L"LIST"}},
         L"KVLISTCTL",
         {L"5=Visualizza"},
         {L"5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        job = std::make_unique<xfJobModel>();
        env->SetActiveJob(job.get());
        Load(c.codes, c.values);
        for (const auto& [text, subfile] : c.labels) {
            // The labels are put on the subfile control, also in the cases where the subfile
            // itself is the current format.
            AddLabel(Format(L"KVLISTCTL"), 804, text, subfile);
        }
        job->SetCurrentFormat(&Format(c.current));
        MakeOptionsBar();
        // The options bar is filled by the notification, so the current format has to be set
        // before it.
        env->UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0));
        EXPECT_EQ(options->GetFormatName(), L"LIST");
        EXPECT_EQ(Captions(*options), c.captions);
        EXPECT_EQ(options->GetOptionCodes(), c.sent);
        // As with the keys bar, it must be gone before the next case replaces the job.
        options.reset();
    }
}

TEST_F(Bars, AnOptionClickSendsItsOwnCodeThenEnter) {
    // The subfile already holds a code of its own: a button counted from 0 would send it.
    Load("1:Scegli;", "");
    AddLabel(Format(L"KVLISTCTL"), 804, L"2=Modifica   5=Visualizza", L"LIST");
    job->SetCurrentFormat(&Format(L"KVLIST"));
    MakeOptionsBar();
    env->UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0));
    // Sent twice to show that a repeated answer adds no second set of buttons, and that the
    // subfile's own code list keeps its single entry.
    env->UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0));
    ASSERT_EQ(Captions(*options), (std::vector<std::wstring>{L"2=Modifica", L"5=Visualizza"}));
    EXPECT_EQ(Subfile().GetCodes(), std::vector<std::wstring>{L"1"});
    Shoot(*options, "optionsbar.png");

    // Two recorders, because a click reaches two models: the option text goes to the subfile and
    // the Enter key to the master format.
    RecordingFormat subfile(Subfile());
    RecordingFormat master(Master());
    // Index 1 is the button for 5, so the code sent is the one in its caption and not its
    // position.
    Click(*options, 1);
    EXPECT_EQ(subfile.options, std::vector<std::wstring>{L"5"});
    EXPECT_EQ(master.sent, (std::vector<std::pair<int, int>>{{kMsgKeyDown, 13}}));
    // The screen named by its subfile control (as the job names it after an answer) serves its subfile; a
    // plain format serves none.
    job->SetWindowFormat(&Format(L"KVLISTCTL"));
    // The current format is still KVLIST, so from here the outcome follows the window format.
    Click(*options, 0);
    EXPECT_EQ(subfile.options, (std::vector<std::wstring>{L"5", L"2"}));
    job->SetWindowFormat(&Format(L"KVSCREEN"));
    Click(*options, 0);
    // For the plain format neither the option nor Enter is sent: the master's two messages come
    // from the two clicks before.
    EXPECT_EQ(subfile.options.size(), 2U);
    EXPECT_EQ(master.sent.size(), 2U);
}

} // namespace
