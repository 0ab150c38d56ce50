#pragma once
// A job's screen loop as the format controller drives it, for tests on the simulated gateway: an answer
// applied to the job's master format, and a key sent back as a format request.
#include "kvHostEnvironmentFixture.h"
#include "kvTestSupport.h"
#include "xfDisplayFile.h"
#include "xfJobModel.h"
#include "xfKestrav400Session.h"
#include "xfText.h"
#include "xfXml.h"

#include <memory>
#include <optional>
#include <string>

namespace kvtest {

// The answer in the job's response applied the way the format controller applies it: the display file
// loaded when the answer names another one, a window answer's container given the answer and made active,
// then the answer applied to the master format. The number of formats received, -1 when the display file
// does not load.
inline int ApplyJobAnswer(xfJobModel& job) {
    xfKestrav400Response& response = job.GetResponse();
    xfFormatModel& master = *job.GetMasterFormat();
    if (response.GetDisplayFileName() != master.GetHeader().displayFileName) {
        xfDisplayFile file;
        if (file.Load(*job.GetSession(), response.GetDisplayFileLibrary(), response.GetDisplayFileName(),
                      response.GetDisplayFileCcsid(), master) != 1) {
            return -1;
        }
    }
    if (response.IsWindow()) {
        xfFormatModel* record = master.FindFormat(response.GetMasterFormatName());
        xfFormatModel* container = record != nullptr ? record->GetOwnerModel() : nullptr;
        if (container != nullptr && container != &master) {
            container->SetData(response);
            response.AddFormatName(container->GetName());
        }
    }
    return master.ApplyResponse(response);
}

// A key pressed on the screen: its AID set, the format request posted, the answer read. The action code,
// -1 when the request could not be built or posted.
inline int PressJobKey(xfJobModel& job, int key) {
    xfFormatModel& master = *job.GetMasterFormat();
    master.SetAidKey(key, false);
    std::string body;
    if (job.GetRequest().BuildFormatRequest(&master, L"PROCEED", body) <= 0) {
        return -1;
    }
    xfKestrav400Session& session = *job.GetSession();
    if (session.Post(body) <= 0) {
        return -1;
    }
    return job.GetResponse().LoadBuffer(session.GetAnswer());
}

// A subfile rolled forward the way the format controller rolls it without roll indicators: the subfile's
// roll values go to the master format, a ROLLNEXT naming the subfile is posted, and the answer's header and
// formats are decoded into the master (the page's rows join those already loaded). The action code, -1
// when the request could not be built or posted.
inline int RollJobNext(xfJobModel& job, xfFormatModel& subfile) {
    xfFormatModel& master = *job.GetMasterFormat();
    xfFormatRequestValues& values = job.GetRequest().GetFormatValues();
    const xfSubfilePosition& rolled = subfile.GetSubfilePosition();
    xfSubfilePosition& position = master.GetSubfilePosition();
    values.roll = subfile.GetName();
    values.rollUpIndicator = 0;
    position.rollTop = rolled.rollTop;
    position.topRrn = rolled.topRrn;
    position.lastRrn = rolled.lastRrn;
    position.lastRecordSent = rolled.lastRecordSent;
    position.lastRecord = rolled.lastRecord;
    std::string body;
    const int built = job.GetRequest().BuildFormatRequest(&master, L"ROLLNEXT", body);
    values.roll.clear();
    xfKestrav400Session& session = *job.GetSession();
    if (built <= 0 || session.Post(body) <= 0) {
        return -1;
    }
    xfKestrav400Response& response = job.GetResponse();
    const int action = response.LoadBuffer(session.GetAnswer());
    if (response.GetDisplayFileName() == master.GetHeader().displayFileName) {
        master.SetData(response);
        for (xmlNodePtr e = xmlFirstElementChild(response.GetFormatsNode()); e != nullptr;
             e = xmlNextElementSibling(e)) {
            const std::optional<std::wstring> alias = xfXmlGetPropW(e, "O");
            xfFormatModel* format =
                master.FindFormat(alias ? *alias : xfFromUtf8(reinterpret_cast<const char*>(e->name)));
            if (format != nullptr) {
                response.DecodeFormatElement(e, format);
            }
        }
    }
    return action;
}

// A job of the demo application, with UTF-8 documents, on a simulated gateway that a test starts.
class JobScreenTest : public HostEnvironmentTest {
protected:
    // The gateway of the scenario folder (the default scenario when empty) as the host, and a new job.
    void StartJob(const std::string& scenario = {}) {
        UseDemoApplication();
        xfXmlSetUtf8(1);
        gateway = std::make_unique<TestGateway>(TestGateway::Options{scenario});
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        job = std::make_unique<xfJobModel>();
    }
    void TearDown() override {
        job.reset();
        gateway.reset();
        xfXmlSetUtf8(0);
        HostEnvironmentTest::TearDown();
    }

    [[nodiscard]] xfFormatModel& Master() const { return *job->GetMasterFormat(); }
    int ApplyAnswer() { return ApplyJobAnswer(*job); }
    int Press(int key) { return PressJobKey(*job, key); }

    std::unique_ptr<TestGateway> gateway;
    std::unique_ptr<xfJobModel> job;
};

} // namespace kvtest
