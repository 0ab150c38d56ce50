#pragma once
// The parameter file through which the client hands named arguments to a companion program: a
// "KVCMDLINE" document whose "KVARGS" holds one "KVARG" per argument (its value as text, its name in "N"),
// in the order the arguments were added.
#include <libxml/tree.h>

#include <filesystem>
#include <string_view>

class xfXmlCmdLine {
public:
    xfXmlCmdLine();
    virtual ~xfXmlCmdLine();
    xfXmlCmdLine(const xfXmlCmdLine&) = delete;
    xfXmlCmdLine& operator=(const xfXmlCmdLine&) = delete;

    void AddArg(std::wstring_view name, std::wstring_view value);
    void AddArgA(const char* name, std::wstring_view value);
    // True when there is a document and the write produced bytes.
    bool Save(const std::filesystem::path& path) const;

private:
    xmlDocPtr m_doc = nullptr;
    xmlNodePtr m_args = nullptr;
};
