// Conversion speed of the text module: every request and answer passes it.
#include "xfText.h"

#include <benchmark/benchmark.h>

namespace {

// Times the text module on repeated markup with accented letters: encoding to EBCDIC, and a trip
// to UTF-8 and back. The sample grows by whole 53-character units until it has at least n
// characters, so 65536 gives 1237 units, or 65561 characters, and no tag is cut.
std::wstring sampleText(size_t n) {
    const std::wstring unit = L"<FLD N=\"CLIENTE\">Società Rossi & C. à è ì ò ù €</FLD>";
    std::wstring s;
    while (s.size() < n) {
        s += unit;
    }
    return s;
}

void BM_EncodeEbcdic(benchmark::State& state) {
    const std::wstring text = sampleText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(xfEncode(text, xfCodePage::Ebcdic280));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EncodeEbcdic)->Arg(64 << 10);

void BM_Utf8RoundTrip(benchmark::State& state) {
    const std::wstring text = sampleText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(xfFromUtf8(xfToUtf8(text)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8RoundTrip)->Arg(64 << 10);

} // namespace
