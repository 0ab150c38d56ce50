// A scrolling text of two anchors in a 60-column box on the offscreen platform: one tick of the ticker (the
// copies move a pixel and the window's drawing catches up) against the floor of repainting the whole box.
// A tick only moves what is drawn and draws the column coming in, so it should cost at most 0.3 times a
// full repaint.
#include "kvBenchScreen.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfStaticScroll.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr const char* kScreen =
    "<DSPFILE XFFMTN=\"TICKDSPF\" XFSIZX=\"80\" XFSIZY=\"24\" XFPOSX=\"1\" XFPOSY=\"1\"><CHILDREN>"
    "<COMP XFSTYP=\"0\" XFFMTN=\"NEWSFMT\" XFTYPE=\"1\" XFSIZX=\"80\" XFSIZY=\"24\" XFPOSX=\"1\" "
    "XFPOSY=\"1\">"
    "<CHILDREN><COMP XFSTYP=\"1\" XFCTYP=\"46\" XFFLDT=\"A\" XFFLDN=\"NEWS\" XFLEN=\"200\" XFSIZX=\"60\" "
    "XFSIZY=\"1\" XFPOSX=\"2\" XFPOSY=\"2\"/></CHILDREN></COMP></CHILDREN></DSPFILE>";

struct TickerScreen {
    TickerScreen() {
        news = kvbench::ReadScreen(master, kScreen);
        master.GetActiveFormats() = {L"NEWSFMT"};
        news->SetDisplayed(1);
        xfFieldModel* field = news->FindField(L"NEWS", false);
        field->SetDisplayed(1);
        field->SetValue(
            L"<A HREF=\"www.kestrav400.it\" tc=\"RED\" bc=\"YLW\">Nuovo listino prezzi dal 1 gennaio</A>"
            L"<A HREF=\"/kvdemo/clienti.txt\">Chiusura per inventario il 24 dicembre</A>",
            false);
        window.resize(800, 200);
        view.SetWindow(&window);
        view.SetModel(news);
        view.MeasureCellSize();
        ticker = dynamic_cast<xfStaticScroll*>(view.CreateComponent(*field));
        window.show();
        QCoreApplication::processEvents();
        // Both pieces in the box.
        for (int tick = 0; ticker != nullptr && tick < 300; ++tick) {
            ticker->Tick();
        }
        QCoreApplication::processEvents();
    }
    ~TickerScreen() { view.DestroyComponents(); }

    xfFormatModel master;
    xfFormatModel* news = nullptr;
    QWidget window;
    xfFormatViewport view;
    xfStaticScroll* ticker = nullptr;
};

void BM_ScrollTextTick(benchmark::State& state) {
    TickerScreen screen;
    if (screen.ticker == nullptr || screen.ticker->GetSchedule().empty()) {
        state.SkipWithError("the ticker did not start");
        return;
    }
    for (auto _ : state) {
        screen.ticker->Tick();
        // The window's drawing catches up at once, as the event loop would before the next tick.
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_ScrollTextTick)->Unit(benchmark::kMicrosecond);

// The floor: the whole box painted again, the way the window repaints it (asked for, then drawn when the
// window's drawing catches up).
void BM_ScrollTextRepaint(benchmark::State& state) {
    TickerScreen screen;
    if (screen.ticker == nullptr) {
        state.SkipWithError("the ticker was not made");
        return;
    }
    for (auto _ : state) {
        screen.ticker->update();
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_ScrollTextRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
