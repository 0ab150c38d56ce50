#pragma once
// A parsed document and its nodes, for readers that walk a file element by
// element (the component catalogue among them).
#include "xfXml.h"

#include <filesystem>
#include <optional>
#include <string>

class ZXMLNode {
public:
    ZXMLNode() = default;
    explicit ZXMLNode(xmlNodePtr node) : m_node(node) {}

    [[nodiscard]] bool IsNull() const { return m_node == nullptr; }
    void Assign(const ZXMLNode& other) { m_node = other.m_node; }
    [[nodiscard]] xmlNodePtr Node() const { return m_node; }

    // The first child or the next sibling, skipping text made only of
    // blanks, tabs and line breaks, and entity references; false (and `out`
    // empty) when there is none.
    bool GetFirstChild(ZXMLNode& out) const;
    bool GetNextSibling(ZXMLNode& out) const;

    void GetName(std::wstring& out) const;
    [[nodiscard]] std::wstring GetText() const;
    [[nodiscard]] std::optional<std::wstring> GetAttribute(const std::wstring& name) const;
    // Stores the value when the property exists (else leaves `out` as it
    // is); 1 when `out` is then empty, else 0.
    int GetAttributeString(const std::wstring& name, std::wstring& out) const;

private:
    xmlNodePtr m_node = nullptr; // not owned: valid while its document lives
};

class ZXMLDocument {
public:
    ZXMLDocument() = default;
    ~ZXMLDocument() { Free(); }
    ZXMLDocument(const ZXMLDocument&) = delete;
    ZXMLDocument& operator=(const ZXMLDocument&) = delete;

    // 0 when the file parsed, -1 otherwise.
    int Load(const std::filesystem::path& path);
    void Free();
    [[nodiscard]] ZXMLNode GetRootElement() const;

private:
    xmlDocPtr m_doc = nullptr;
};
