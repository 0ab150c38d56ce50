// One host answer on a full session screen: a PROCEED answer for a 24 × 80 format of 200 input fields, read
// from its file, applied by the session's controller and the form redrawn, on the offscreen platform. One
// iteration should stay well inside a 16 ms frame.
#include "kvBenchScreen.h"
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

// Measures one PROCEED answer on its whole way from the file to the repainted form. ProceedAnswer
// composes the XML, which is written once to a temporary folder; a first response is applied
// directly to the root format, and the form view then builds its controls. The loop reads and
// parses the file anew and hands the response to the canvas's controller, so the same values are
// applied again in each iteration.
constexpr int kFields = kvbench::kInputFields;

std::string ProceedAnswer() {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>PROCEED</ACTION>"
        "<JOBNAME>QPADEV0001</JOBNAME><K18>A1B2C3D4E5F6G7H8I9</K18>"
        "<KPGM18>123456BENCHPGM0001</KPGM18><DSPFNAME>BENCHDSPF</DSPFNAME><KVDSPFLIB>KVDEMO</KVDSPFLIB>"
        "<MSTFMTN>ENTRY</MSTFMTN><FMTISWIN>N</FMTISWIN><DSPHAVESFL>N</DSPHAVESFL>"
        "<KVFMTS><ENTRY O=\"ENTRY\"/></KVFMTS></KVHEAD><KVFMTS><ENTRY O=\"ENTRY\">";
    for (int f = 0; f < kFields; ++f) {
        const std::string name = "F" + std::to_string(f);
        // The values differ from field to field: F3 carries V21 and, with 200 fields, the last
        // one, F199, carries V1393.
        s += "<" + name + " O=\"" + name + "\">V" + std::to_string(f * 7 % 10000) + "</" + name + ">";
    }
    return s + "</ENTRY></KVFMTS></KVDOC>\n";
}

// The field controls of a view and of the format views nested in it.
std::size_t CountFieldControls(const xfFormatViewport& view) {
    std::size_t count = 0;
    for (const auto& component : view.GetComponents()) {
        // A nested view is descended into and not counted itself: two fields with widgets beside a
        // nested view of three give 5.
        if (const auto* nested = dynamic_cast<const xfFormatViewport*>(component.get())) {
            count += CountFieldControls(*nested);
        } else if (component->GetWidget() != nullptr) {
            ++count;
        }
    }
    return count;
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened yields an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void ProceedAnswerApplied(benchmark::State& state) {
    QTemporaryDir folder;
    const std::string answerFile = folder.filePath(QStringLiteral("proceed.xml")).toStdString();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is first read.
    std::ofstream(answerFile, std::ios::binary) << ProceedAnswer();
    za400EnvironmentControl environment;
    xfSetEnvironment(&environment);
    xfXmlSetUtf8(1);
    {
        // The inner scope destroys the view and then the document while the environment and the
        // UTF-8 setting are still in place; both are reset only afterwards.
        xfDoc document;
        kvbench::ReadScreen(*document.GetRootFormat());
        xfKestrav400Response first;
        first.LoadBuffer(ReadFile(answerFile));
        document.GetRootFormat()->ApplyResponse(first);
        xfFormView view(document);
        view.resize(1024, 768);
        view.show();
        view.OnInitialUpdate();
        QApplication::processEvents();
        auto* controller = dynamic_cast<xfFormatController*>(view.GetCanvas().GetController());
        // Without the controller or with too few controls the loop would time an incomplete
        // screen, so the run is reported as failed.
        if (controller == nullptr ||
            CountFieldControls(view.GetCanvas()) < static_cast<std::size_t>(kFields)) {
            state.SkipWithError("the screen did not get its controls");
        } else {
            for (auto _ : state) {
                xfKestrav400Response response;
                response.LoadBuffer(ReadFile(answerFile));
                benchmark::DoNotOptimize(controller->DoActionProceed(response));
                // repaint paints at once, whereas update would only queue the painting and leave
                // it out of the measured time.
                view.GetCanvas().repaint();
            }
            state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFields);
            // A constant shown beside the measured time for comparison, not a measurement.
            state.counters["frame_ms"] = 16;
        }
    }
    xfXmlSetUtf8(0);
    xfSetEnvironment(nullptr);
}
BENCHMARK(ProceedAnswerApplied)->Unit(benchmark::kMillisecond);

} // namespace
