// The sunken edge of output fields as the host's session configuration sets it: an automatic sign-on
// against the simulated gateway chooses the configuration, and the static texts the factory then makes
// for the heading of data/staticScreen.xml get the edge by its display-attribute settings.
#include "../env/kvUIEnvironmentFixture.h"
#include "../model/kvFormatTree.h"
#include "kvRegisteredControls.h"
#include "xfAttribute.h"
#include "xfMessageBox.h"
#include "xfServiceCredentials.h"
#include "xfSignOn.h"
#include "xfStaticTextControl.h"
#include "xfXml.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One configuration whose display-attribute settings are the test's.
std::string configuration(const std::string& first, const std::string& op, const std::string& second) {
    // The three settings go into the XML as they are, without escaping, so they must be plain
    // words. An empty string still leaves its element in place, only with nothing in it.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<SRVCFGDOC><SESCFG><KVUSRI>DEMO</KVUSRI><KVSESI>DEMO01</KVSESI><KVAPPN>KVDEMO</KVAPPN>
<KVALIB>KVDEMO</KVALIB><KVADLIB>KVDEMO</KVADLIB><KVMNUN>MAIN</KVMNUN><KVMNUL>KVDEMO</KVMNUL>
<KVINPR>*NONE</KVINPR><KVLANGID>ITA</KVLANGID><KVGRPID>*ALL</KVGRPID><KVCCSID>280</KVCCSID>
<KVINFSN>N</KVINFSN><KVSCMD>Y</KVSCMD><KVDSPA1O>)" +
           first + "</KVDSPA1O><KVDSPAAO>" + op + "</KVDSPAAO><KVDSPA2O>" + second +
           "</KVDSPA2O></SESCFG></SRVCFGDOC>\n";
}

// SignOn can run several times within one test: each call puts a new gateway in place of the last
// one, and the controls made afterwards follow the configuration that gateway served.
class StaticEdgeAfterSignOn : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        // The flags outlive the fixture, so they are cleared to keep one test's sign-on from
        // influencing the next.
        xfGetSignOnFlags() = {};
    }
    void TearDown() override {
        gateway.reset();
        xfXmlSetUtf8(0);
        UIEnvironmentTest::TearDown();
    }
    // Signs on automatically against a gateway that offers the configuration.
    void SignOn(const std::string& config) {
        // The old gateway has to be gone first: make_unique would otherwise build the new one, on
        // the same scenario folder, while the old one still existed.
        gateway.reset();
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{kvtest::WriteScenario(
            scratch.path() / "scenario",
            R"("rules": [{"method": "POST", "action": "GETSRVCFG", "answer": "cfg.xml"}])",
            {{"cfg.xml", config}})});
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
        env->SetHost(L"");
        env->SetPassword(L"");
        // User, application and session repeat KVUSRI, KVAPPN and KVSESI of configuration().
        const std::wstring commandLine =
            L"/UDEMO /WDEMO1234 /H" + xfFromUtf8(gateway->hostAndPort()) + L" /AKVDEMO /SDEMO01";
        ASSERT_TRUE(xfSignOn(commandLine));
    }

    xfScriptedMessageBox boxes;
    // Declared after boxes because it refers to it, and so is also destroyed before it.
    xfScopedMessageBox scopedBoxes{boxes};
    std::unique_ptr<kvtest::TestGateway> gateway;
};

TEST_F(StaticEdgeAfterSignOn, OutputFieldsGetTheEdgeTheConfigurationAsksFor) {
    struct Case {
        std::string first, op, second;
        std::vector<const wchar_t*> attributes; // of the output field CUSTNAME
        bool edge;
    };
    // With HI AND RI, R(HI) alone gives no edge and R(HI) with R(RI) does; with HI OR RI, R(RI) is
    // enough but R(UL) matches neither. With all settings empty even R(UL) gets the edge.
    const Case cases[] = {
        {"HI", "AND", "RI", {L"R(HI);"}, false}, {"HI", "AND", "RI", {L"R(HI);", L"R(RI);"}, true},
        {"HI", "OR", "RI", {L"R(RI);"}, true},   {"HI", "OR", "RI", {L"R(UL);"}, false},
        {"RI", "", "", {L"R(RI);"}, true},       {"RI", "", "", {L"R(HI);"}, false},
        {"", "", "", {L"R(UL);"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " " + c.op + " " + c.second + " " + std::to_string(c.attributes.size()));
        SignOn(configuration(c.first, c.op, c.second));
        kvtest::RegisteredControls registered;
        kvtest::DisplayFileFixture fixture("controls/data/staticScreen.xml");
        kvtest::FakeFormatJob job;
        xfFormatModel master;
        master.SetJobLink(&job);
        kvtest::ReadDisplayFile(fixture.Root(), master);
        job.master = &master;
        xfFormatModel* head = master.FindContainedModel(L"HEAD");
        master.GetActiveFormats() = {L"HEAD"};
        head->SetDisplayed(1);
        QWidget window;
        window.resize(700, 400);
        kvtest::FixedCellViewport view;
        view.SetWindow(&window);
        view.SetModel(head);
        view.MeasureCellSize();
        xfFieldModel* name = master.FindField(L"CUSTNAME", true);
        // The attributes must be on the field before CreateComponent, since the frame is checked
        // on the control just as it was made.
        for (const wchar_t* attribute : c.attributes) {
            name->AddAttribute(std::make_unique<xfAttribute>(2041, attribute));
        }
        auto* text = dynamic_cast<xfStaticTextControl*>(view.CreateComponent(*name));
        auto* constant =
            dynamic_cast<xfStaticTextControl*>(view.CreateComponent(*master.FindField(L"CONST001", true)));
        ASSERT_NE(text, nullptr);
        ASSERT_NE(constant, nullptr);
        EXPECT_EQ(text->frameShape() != QFrame::NoFrame, c.edge);
        // The constant stays flat in every case, even with the empty settings that give CUSTNAME
        // its edge: the settings are for output fields.
        EXPECT_EQ(constant->frameShape(), QFrame::NoFrame);
        // The controls go while the window, the model and the registrations they were made from
        // still exist.
        view.DestroyComponents();
    }
}

} // namespace
