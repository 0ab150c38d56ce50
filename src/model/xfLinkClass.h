#pragma once
// One document link class as the host describes it to the attachments dialog, which reads, keeps and
// deletes these records.
#include "xfObjectArray.h"

#include <array>
#include <string>

class xfLinkClass {
public:
    xfLinkClass() = default;
    virtual ~xfLinkClass() { RemoveAll(); }
    xfLinkClass(const xfLinkClass&) = delete;
    xfLinkClass& operator=(const xfLinkClass&) = delete;

    // Deletes every object of the list.
    void RemoveAll() { m_objects.RemoveAndDeleteAll(); }

    std::wstring m_classCode;        // "XCLSDO"
    std::wstring m_classDescription; // "XCLSDS"
    std::wstring m_link1;            // "XP1LNK"
    std::wstring m_link2;            // "XP2LNK"
    std::wstring m_link3;            // "XM1LNK"
    int m_pdfAllowed = 0;            // 1 when "XBLPDF" is "S"
    int m_zipAllowed = 0;            // 1 when "XBLZIP" is "S"
    std::array<std::wstring, 5> m_texts;
    std::array<std::wstring, 8> m_licenceTexts; // "XLICD1" to "XLICD8"
    std::wstring m_lastText;
    // The records the dialog attaches to the class; owned.
    xfObjectArray<xfLinkClass> m_objects;
};
