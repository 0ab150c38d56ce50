// The function-keys bar and the options bar answering an applied answer: when the screen's labels are the
// ones already shown the bars lay nothing out. The answer that keeps the labels is measured against its
// floor, the same answer whose labels changed (both bars laid out again); it should cost at most a fifth.
#include "xfFKeysBar.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfOptionsBar.h"
#include "xfSubfileModel.h"
#include "xfXml.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kKeys = 12;

const char* const kScreen = R"(<DSPFILE XFFMTN="BENCH" XFTYPE="1" XFSIZX="80" XFSIZY="24"><CHILDREN>
<FORMAT XFSTYP="0" XFFMTN="KVLISTCTL" XFTYPE="4" XFPOSX="1" XFPOSY="1" XFSIZX="80" XFSIZY="6"/>
<FORMAT XFSTYP="0" XFFMTN="KVLIST" XFTYPE="2" XFPOSX="1" XFPOSY="7" XFSIZX="80" XFSIZY="1"/>
</CHILDREN></DSPFILE>)";

// One screen of the active job: a subfile control with twelve key labels and an option label for its
// subfile, the subfile the current format.
class Screen {
public:
    Screen() {
        environment.SetActiveJob(&job);
        xmlDocPtr doc = xmlReadMemory(kScreen, static_cast<int>(std::char_traits<char>::length(kScreen)),
                                      nullptr, nullptr, XML_PARSE_NONET);
        xfFormatModel& master = *job.GetMasterFormat();
        master.ReadDescription(xmlDocGetRootElement(doc));
        for (xmlNodePtr node = xmlDocGetRootElement(doc)->children->children; node != nullptr;
             node = node->next) {
            if (node->type != XML_ELEMENT_NODE) {
                continue;
            }
            const bool subfile = xfXmlGetPropW(node, "XFTYPE").value_or(L"") == L"2";
            std::unique_ptr<xfFormatModel> format =
                subfile ? std::make_unique<xfSubfileModel>() : std::make_unique<xfFormatModel>();
            format->ReadDescription(node);
            master.AddFormatModel(std::move(format));
        }
        xmlFreeDoc(doc);
        master.GetActiveFormats() = {L"KVLISTCTL", L"KVLIST"};
        xfFormatModel& control = *master.FindFormat(L"KVLISTCTL");
        control.SetDisplayed(1);
        master.FindFormat(L"KVLIST")->SetDisplayed(1);
        for (int n = 1; n <= kKeys; ++n) {
            control.AddAttribute(std::make_unique<xfAttribute>(5111 + n, L"T();R(CA;Tasto);E(SUBMIT)"));
            labels.push_back(AddLabel(control, 803, L"F" + std::to_wstring(n) + L"=Tasto"));
        }
        option = AddLabel(control, 804, L"2=Modifica 4=Annulla 5=Visualizza");
        option->AddAttribute(
            std::make_unique<xfAttribute>(xfOptionsBar::kKeywordOptionSubfile, L"T();R(LIST);E()"));
        job.SetCurrentFormat(master.FindFormat(L"KVLIST"));
        keys = std::make_unique<xfFKeysBar>(&environment);
        options = std::make_unique<xfOptionsBar>(&environment);
        for (xfCmdSrvBar* bar :
             {static_cast<xfCmdSrvBar*>(keys.get()), static_cast<xfCmdSrvBar*>(options.get())}) {
            bar->resize(1200, 42);
            bar->show();
        }
        QApplication::processEvents();
    }
    ~Screen() {
        keys.reset();
        options.reset();
        environment.SetActiveJob(nullptr);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The labels of round 0 or 1.
    void Label(int round) {
        const std::wstring text = round == 0 ? L"=Tasto" : L"=Altro";
        for (std::size_t i = 0; i < labels.size(); ++i) {
            labels[i]->SetValue(L"F" + std::to_wstring(i + 1) + text, true);
        }
        option->SetValue(round == 0 ? L"2=Modifica 4=Annulla 5=Visualizza" : L"2=Cambia 4=Elimina 5=Mostra",
                         true);
    }
    void Answer() { environment.UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0)); }

private:
    static xfFieldModel* AddLabel(xfFormatModel& format, int kind, const std::wstring& text) {
        auto field =
            std::make_unique<xfFieldModel>(L"LBL" + std::to_wstring(format.GetFields().GetSize()), L'A');
        field->SetComponentKind(kind);
        field->SetDisplayed(1);
        field->SetValue(text, true);
        xfFieldModel* placed = field.get();
        format.AddFieldModel(std::move(field));
        return placed;
    }

    za400UIEnvironmentControl environment;
    xfJobModel job;
    std::vector<xfFieldModel*> labels;
    xfFieldModel* option = nullptr;
    std::unique_ptr<xfFKeysBar> keys;
    std::unique_ptr<xfOptionsBar> options;
};

void BM_KeysBarsAnswerKeepsLabels(benchmark::State& state) {
    Screen screen;
    screen.Label(0);
    screen.Answer();
    for (auto _ : state) {
        screen.Answer();
    }
}
BENCHMARK(BM_KeysBarsAnswerKeepsLabels)->Unit(benchmark::kMicrosecond);

// The floor: every answer brings other labels, so both bars lay their buttons out again.
void BM_KeysBarsAnswerKeepsLabelsFloor(benchmark::State& state) {
    Screen screen;
    int round = 0;
    for (auto _ : state) {
        screen.Label(round++ % 2);
        screen.Answer();
    }
}
BENCHMARK(BM_KeysBarsAnswerKeepsLabelsFloor)->Unit(benchmark::kMicrosecond);

} // namespace
