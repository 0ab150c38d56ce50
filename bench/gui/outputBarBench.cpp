// The output bar's user messages: 5,000 host messages announced to the bar, numbered and appended to its
// page, against their floor, the same numbered lines appended to a plain text edit. The bar appends
// where it used to replace the whole text at each message, so the two should stay within twice the floor.
#include "xfMessages.h"
#include "xfOutputControlBar.h"

#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kMessages = 5000;

const std::vector<std::wstring>& Texts() {
    static const std::vector<std::wstring> texts = [] {
        std::vector<std::wstring> made;
        for (int i = 0; i < kMessages; ++i) {
            made.push_back(L"Cliente " + std::to_wstring(100 + i) + L" con fido superato");
        }
        return made;
    }();
    return texts;
}

// The environment the bar hears the messages from.
struct Announcer final : xfBaseModel {
    Announcer() : xfBaseModel(xfModelKind::Plain) {}
};

void BM_OutputBarUserMessages(benchmark::State& state) {
    Announcer environment;
    xfOutputControlBar bar(&environment);
    bar.resize(800, 120);
    for (auto _ : state) {
        environment.UpdateAllObservers(nullptr, xfErrorMessage(2, 0, 0, 0));
        for (const std::wstring& text : Texts()) {
            environment.UpdateAllObservers(nullptr, xfErrorMessage(1, 0, 1, 10, text));
        }
        benchmark::DoNotOptimize(bar.GetMessageNumber());
    }
}
BENCHMARK(BM_OutputBarUserMessages)->Unit(benchmark::kMillisecond);

// The floor: the same lines appended to a plain text edit.
void BM_OutputBarUserMessagesFloor(benchmark::State& state) {
    QPlainTextEdit edit;
    edit.resize(800, 120);
    for (auto _ : state) {
        edit.clear();
        int number = 0;
        for (const std::wstring& text : Texts()) {
            edit.appendPlainText(QStringLiteral(" %1  %2").arg(number++).arg(QString::fromStdWString(text)));
        }
        benchmark::DoNotOptimize(edit.blockCount());
    }
}
BENCHMARK(BM_OutputBarUserMessagesFloor)->Unit(benchmark::kMillisecond);

} // namespace
