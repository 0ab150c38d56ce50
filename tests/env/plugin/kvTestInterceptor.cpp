// A data-interceptor plug-in for the tests: it records every call it receives.
#include <string>
#include <vector>

namespace {
std::vector<std::wstring> g_calls;
}

extern "C" int KVDataInterceptorR(const wchar_t* key, const wchar_t* application, const wchar_t* user,
                                  const wchar_t* hostAndPort, void* formatModel) {
    g_calls.push_back(std::wstring(key) + L"|" + application + L"|" + user + L"|" + hostAndPort + L"|" +
                      (formatModel ? L"model" : L"none"));
    return 0;
}

extern "C" const std::vector<std::wstring>* kvTestInterceptorCalls() {
    return &g_calls;
}
