#include "WildcardMatch.h"

bool xfMatchWildcard(std::wstring_view pattern, std::wstring_view text, wchar_t run, wchar_t one) {
    size_t p = 0;
    size_t t = 0;
    // Where to go back to when the text after the latest run does not match:
    // the pattern after that run, and the text one further than last time.
    size_t retryPattern = std::wstring_view::npos;
    size_t retryText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == run) {
            retryPattern = ++p;
            retryText = t;
        } else if (p < pattern.size() && (pattern[p] == one || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (retryPattern != std::wstring_view::npos) {
            p = retryPattern;
            t = ++retryText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == run) {
        ++p;
    }
    return p == pattern.size();
}
