#pragma once
// Image texts: a host catalogue of texts for images, keyed by image name ("<Xml>/<library>/imgtext.xml").
// The environment owns one map, record formats and jobs own others; a lookup falls from the format to its
// master, its job and the environment.
#include "xfObjectArray.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class xfImgText {
public:
    virtual ~xfImgText() = default;
    std::wstring m_name;      // upper case
    std::wstring m_extension; // upper case
    std::wstring m_text;
};

// Every entry in arrival order (a later entry of a name stays beside the earlier one).
using xfImgTextList = xfObjectArray<xfImgText>;

// Fetches the image texts of a library into a local file; the host session implements it. The answer
// size, 0 or below on failure.
class xfImageTextSource {
public:
    virtual ~xfImageTextSource() = default;
    virtual long GetImageTexts(std::wstring_view library, std::wstring_view user,
                               std::wstring_view application, const std::filesystem::path& targetFile) = 0;
};

class xfImgTextMap {
public:
    explicit xfImgTextMap(std::wstring library = {}) : m_library(std::move(library)) {}
    virtual ~xfImgTextMap() = default;
    xfImgTextMap(const xfImgTextMap&) = delete;
    xfImgTextMap& operator=(const xfImgTextMap&) = delete;

    // Keeps the library, asks the host for "<Xml>/<library>/imgtext.xml" unless today's copy serves, and
    // parses the file: ParseFile's result (0 also without a usable folder).
    int LoadFromHost(xfImageTextSource& session, std::wstring_view library, std::wstring_view user,
                     std::wstring_view application);
    // The copy opens, is not empty and was written today.
    [[nodiscard]] bool IsCacheCurrent() const;
    // Appends the entries of the file's first XFIMGDOC (its XFIMG children): NAME with every "%" (or
    // every "£") made "#" when the name begins with it, then upper case; EXT upper case; the text of the
    // element's first child when that is text. 0 when the file does not parse, else 1.
    int ParseFile(const std::filesystem::path& path);

    // Appends an entry; the map points at the latest entry of each name.
    void Add(std::wstring name, std::wstring extension, std::wstring text);
    // The text of the latest entry of the name (as it is stored); false when there is none.
    bool Lookup(std::wstring_view name, std::wstring& text) const;

    [[nodiscard]] const std::wstring& GetLibrary() const { return m_library; }
    [[nodiscard]] const std::filesystem::path& GetLocalPath() const { return m_localPath; }
    [[nodiscard]] const xfImgTextList& GetList() const { return m_list; }
    [[nodiscard]] std::size_t GetCount() const { return m_map.size(); }

private:
    std::map<std::wstring, xfImgText*, std::less<>> m_map;
    std::wstring m_library;
    std::filesystem::path m_localPath;
    xfImgTextList m_list;
};
