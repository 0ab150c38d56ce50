#pragma once
// The yardstick of the answer benchmarks: libxml2 parsing the same bytes into a document and freeing it,
// with the options the response reader uses.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <cstdint>
#include <string>

namespace kvbench {

inline void ParsePlain(benchmark::State& state, const std::string& answer) {
    for (auto _ : state) {
        xmlDocPtr doc =
            xmlReadMemory(answer.data(), static_cast<int>(answer.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
        if (!doc) {
            state.SkipWithError("the answer did not parse");
            break;
        }
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
}

} // namespace kvbench
