#pragma once
// One help document descriptor: which document of the host's help library belongs to a key, a help class
// and a title. The host answers a help-document request with one; help attributes of the display file
// make others.
#include "xfAttribute.h"
#include "xfObjectArray.h"

#include <array>
#include <string>
#include <string_view>

// The item that shows a help class or document in a help topics tree: the tree's own handle, kept and
// handed back, never looked into here.
using xfHelpTreeItem = void*;

class xfKVHDC {
public:
    xfKVHDC() = default;
    xfKVHDC(const xfKVHDC&) = default;
    xfKVHDC& operator=(const xfKVHDC&) = default;
    virtual ~xfKVHDC() = default;

    // Copies every member but the working values of a help tree (the tree item and the new and deleted
    // marks), which stay the target's own: a copy shown elsewhere is not the item of the first tree.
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
    xfHelpTreeItem m_treeItem = nullptr; // the descriptor's item in a help topics tree, or none
    // The help rule that ties the document to its subject: keywordId the class id ("XFATYP"), sequence the
    // rule's number ("XFS", "XFSEQA"; below 5000 standard, from 5000 customised), xfc company, xfl
    // language, xfg group and xfu user ("XFCOMP", "XFLANG", "XFGRP", "XFUSER"; empty for any), xfo the
    // field text ("XFFLDN": a field name, or "+" and a menu function), xff the format text ("XFFMTN"; "N"
    // for none) and the value "<key>::<title>" ("XFRULE").
    xfAttribute m_attribute;
    bool m_new = false;     // the editor wrote a new rule for the descriptor
    bool m_deleted = false; // the document was deleted; the tree shows it with the deleted image
};

using xfKVHDCList = xfObjectArray<xfKVHDC>;
