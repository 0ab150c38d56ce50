#pragma once
// One help document descriptor: which document of the host's help library belongs to a key, a help class
// and a title. The host answers a help-document request with one; help attributes of the display file
// make others.
#include "xfAttribute.h"
#include "xfObjectArray.h"

#include <array>
#include <string>
#include <string_view>

class xfKVHDC {
public:
    xfKVHDC() = default;
    xfKVHDC(const xfKVHDC&) = default;
    xfKVHDC& operator=(const xfKVHDC&) = default;
    virtual ~xfKVHDC() = default;

    // Copies every member but the working values of the help viewer (the integer before the attribute
    // and the three after it), which stay the target's own.
    void Copy(const xfKVHDC& other);
    // Reads a KVDOC answer whose first element is KVHEAD: XKEYUN, XPATHD, XHLPCL (decimal) and XTITLE;
    // other elements are ignored. False when the buffer is no such document (nothing changes then).
    bool Parse(const char* buffer, std::size_t length);

    std::wstring m_key;   // XKEYUN
    std::wstring m_path;  // XPATHD
    int m_helpClass = 0;  // XHLPCL
    std::wstring m_title; // XTITLE
    std::array<int, 4> m_values{};
    std::array<std::wstring, 3> m_texts;
    std::array<int, 2> m_flags{};
    std::wstring m_text;
    int m_state = 0;
    xfAttribute m_attribute;
    std::array<int, 3> m_viewer{};
};

using xfKVHDCList = xfObjectArray<xfKVHDC>;
