#pragma once
// The help editor's exchanges that need no window. Office documents become html pages and back through
// the document converter, a companion program: it is started with the source, the output and the names
// of two flags, and it ends by leaving the ready flag (success) or the error flag (failure) beside the
// source. The client polls the process without blocking, pausing on the program clock between looks.
#include <string>

class xfHelpExchange {
public:
    // 1 when the converter made the output, else 0: to html it is looked at up to 120 times 500 ms apart,
    // to a document 60 times 1000 ms apart. A converter still running after that, or that cannot be
    // provided or started, fails.
    int ConvertToHtml(const std::wstring& source, const std::wstring& output);
    int ConvertToDocument(const std::wstring& source, const std::wstring& output);
};
