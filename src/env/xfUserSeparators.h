#pragma once
// The user's decimal, thousands and date separators: what the user sees in
// edited numbers and dates uses these, never fixed characters. The
// environment fills them from the user's locale at start; tests set them.
struct xfUserSeparators {
    wchar_t decimal = L',';
    wchar_t thousands = L'.';
    wchar_t date = L'/';
};

[[nodiscard]] xfUserSeparators xfGetUserSeparators();
void xfSetUserSeparators(const xfUserSeparators& separators);
