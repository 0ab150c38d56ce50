#pragma once
// The document rules of the host's attachment application as the attachments dialog reads them: a
// document class (its folders, its model file and its data sources), the templates of a class and the
// data sources whose data a companion program merges into a new document.
#include "xfObjectArray.h"

#include <array>
#include <string>

// A class or template names at most this many data sources.
inline constexpr std::size_t kLinkSourceCodes = 8;

// One template of a document class: its own model file and data sources.
class xfLinkTemplatesClass {
public:
    xfLinkTemplatesClass() = default;
    virtual ~xfLinkTemplatesClass() = default;
    xfLinkTemplatesClass(const xfLinkTemplatesClass&) = default;
    xfLinkTemplatesClass& operator=(const xfLinkTemplatesClass&) = default;

    std::wstring m_templateCode; // "XCLSMO"
    std::wstring m_secondText;
    std::wstring m_model;                                     // "XM1LNK"
    std::array<std::wstring, kLinkSourceCodes> m_sourceCodes; // "XLICD1" to "XLICD8"
};

// One data source of a class or template.
class xfLinkDataSourceClass {
public:
    xfLinkDataSourceClass() = default;
    virtual ~xfLinkDataSourceClass() = default;

    std::wstring m_code;         // "XLICDF"
    std::wstring m_sourceFile;   // "XPAMBD": host path of the source's file
    int m_download = 0;          // 1 when "XTIPBD" is "S": the source file is downloaded
    int m_noDocument = 0;        // 1 when "XSUNBD" is "S": no data document is prepared
    std::wstring m_dataDocument; // local path of the data document the host prepared
    std::wstring m_dataFile;     // local path of the downloaded source file
};

// One document class.
class xfLinkClass {
public:
    xfLinkClass() = default;
    virtual ~xfLinkClass() { RemoveAll(); }
    xfLinkClass(const xfLinkClass&) = delete;
    xfLinkClass& operator=(const xfLinkClass&) = delete;

    // Deletes every template of the class.
    void RemoveAll() { m_templates.RemoveAndDeleteAll(); }

    [[nodiscard]] bool HasOwnModel() const { return !m_model.empty(); }
    [[nodiscard]] bool HasSourceCode() const {
        for (const std::wstring& code : m_sourceCodes) {
            if (!code.empty()) {
                return true;
            }
        }
        return false;
    }

    std::wstring m_classCode;        // "XCLSDO", two characters
    std::wstring m_classDescription; // "XCLSDS"
    std::wstring m_documentFolder;   // "XP1LNK"
    std::wstring m_secondFolder;     // "XP2LNK"
    std::wstring m_model;            // "XM1LNK", replaced while a template is applied
    int m_pdfAllowed = 0;            // 1 when "XBLPDF" is "S"
    int m_zipAllowed = 0;            // 1 when "XBLZIP" is "S"
    std::array<std::wstring, kLinkSourceCodes> m_sourceCodes; // "XLICD1" to "XLICD8"
    std::wstring m_templateCode;                              // the applied template's code, empty when none
    xfObjectArray<xfLinkTemplatesClass> m_templates;
};
