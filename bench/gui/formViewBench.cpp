// One host answer on a full session screen: a PROCEED answer for a 24 × 80 format of 200 input fields, read
// from its file, applied by the session's controller and the form redrawn, on the offscreen platform. One
// iteration should stay well inside a 16 ms frame.
#include "xfDoc.h"
#include "xfFieldModel.h"
#include "xfFormView.h"
#include "xfFormatModel.h"
#include "xfKestrav400Response.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr int kFields = 200;
constexpr int kPerRow = 9;

std::string Description() {
    std::string s =
        "<DSPFILE XFFMTN=\"BENCHDSPF\" XFSIZX=\"80\" XFSIZY=\"24\" XFPOSX=\"1\" XFPOSY=\"1\"><CHILDREN>"
        "<COMP XFSTYP=\"0\" XFFMTN=\"ENTRY\" XFTYPE=\"1\" XFSIZX=\"80\" XFSIZY=\"24\" XFPOSX=\"1\" "
        "XFPOSY=\"1\"><CHILDREN>";
    for (int f = 0; f < kFields; ++f) {
        s += "<COMP XFSTYP=\"1\" XFCTYP=\"1\" XFFLDT=\"A\" XFFLDN=\"F" + std::to_string(f) +
             "\" XFLEN=\"8\" XFSIZX=\"8\" XFSIZY=\"1\" XFPOSX=\"" + std::to_string(1 + (f % kPerRow) * 9) +
             "\" XFPOSY=\"" + std::to_string(1 + f / kPerRow) + "\"/>";
    }
    return s + "</CHILDREN></COMP></CHILDREN></DSPFILE>";
}

std::string ProceedAnswer() {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>PROCEED</ACTION>"
        "<JOBNAME>QPADEV0001</JOBNAME><K18>A1B2C3D4E5F6G7H8I9</K18>"
        "<KPGM18>123456BENCHPGM0001</KPGM18><DSPFNAME>BENCHDSPF</DSPFNAME><KVDSPFLIB>KVDEMO</KVDSPFLIB>"
        "<MSTFMTN>ENTRY</MSTFMTN><FMTISWIN>N</FMTISWIN><DSPHAVESFL>N</DSPHAVESFL>"
        "<KVFMTS><ENTRY O=\"ENTRY\"/></KVFMTS></KVHEAD><KVFMTS><ENTRY O=\"ENTRY\">";
    for (int f = 0; f < kFields; ++f) {
        const std::string name = "F" + std::to_string(f);
        s += "<" + name + " O=\"" + name + "\">V" + std::to_string(f * 7 % 10000) + "</" + name + ">";
    }
    return s + "</ENTRY></KVFMTS></KVDOC>\n";
}

void ReadInto(xfFormatModel& master) {
    const std::string text = Description();
    xmlDocPtr doc =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    master.ReadDescription(root);
    xmlNodePtr comp = xmlFirstElementChild(xmlFirstElementChild(root));
    auto format = std::make_unique<xfFormatModel>();
    format->ReadDescription(comp);
    xfFormatModel* entry = format.get();
    master.AddFormatModel(std::move(format));
    for (xmlNodePtr f = xmlFirstElementChild(xmlFirstElementChild(comp)); f != nullptr;
         f = xmlNextElementSibling(f)) {
        entry->AddFieldModel(xfFieldModel::CreateFromElement(f, entry));
    }
    xmlFreeDoc(doc);
}

// The field controls of a view and of the format views nested in it.
std::size_t CountFieldControls(const xfFormatViewport& view) {
    std::size_t count = 0;
    for (const auto& component : view.GetComponents()) {
        if (const auto* nested = dynamic_cast<const xfFormatViewport*>(component.get())) {
            count += CountFieldControls(*nested);
        } else if (component->GetWidget() != nullptr) {
            ++count;
        }
    }
    return count;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void ProceedAnswerApplied(benchmark::State& state) {
    QTemporaryDir folder;
    const std::string answerFile = folder.filePath(QStringLiteral("proceed.xml")).toStdString();
    std::ofstream(answerFile, std::ios::binary) << ProceedAnswer();
    za400EnvironmentControl environment;
    xfSetEnvironment(&environment);
    xfXmlSetUtf8(1);
    {
        xfDoc document;
        ReadInto(*document.GetRootFormat());
        xfKestrav400Response first;
        first.LoadBuffer(ReadFile(answerFile));
        document.GetRootFormat()->ApplyResponse(first);
        xfFormView view(document);
        view.resize(1024, 768);
        view.show();
        view.OnInitialUpdate();
        QApplication::processEvents();
        auto* controller = dynamic_cast<xfFormatController*>(view.GetCanvas().GetController());
        if (controller == nullptr ||
            CountFieldControls(view.GetCanvas()) < static_cast<std::size_t>(kFields)) {
            state.SkipWithError("the screen did not get its controls");
        } else {
            for (auto _ : state) {
                xfKestrav400Response response;
                response.LoadBuffer(ReadFile(answerFile));
                benchmark::DoNotOptimize(controller->DoActionProceed(response));
                view.GetCanvas().repaint();
            }
            state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFields);
            state.counters["frame_ms"] = 16;
        }
    }
    xfXmlSetUtf8(0);
    xfSetEnvironment(nullptr);
}
BENCHMARK(ProceedAnswerApplied)->Unit(benchmark::kMillisecond);

} // namespace
