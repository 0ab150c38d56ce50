/*
 * Turns an xlsx archive into a map of cells that tests can compare. ReadWorkbook unpacks the
 * archive, then loads shared strings and styles before the sheet, because cells refer to both by
 * index. The helpers wrap libxml2 so that its allocated strings are copied and freed at once. A
 * missing strings or styles part is tolerated, while a failed unpacking or a missing first sheet
 * ends with an error text and read left false.
 */
#pragma once
// A written workbook read back: unpacked with the program's zip wrapper into a scratch folder, its first
// sheet, shared strings and styles read with libxml2. Cells by name ("B3"): kind 'n' (number) or 's'
// (text), the value, bold, the text number format; column widths by column (from 1).
#include "CZZCompressionLibrary32Wrapper.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace kvtest {

struct WorkbookCell {
    // Stays 0 for a cell that has no value, such as one that carries only a style.
    char kind = 0;
    double number = 0;
    std::string text;
    bool bold = false;
    bool textFormat = false;
};

struct Workbook {
    bool read = false;
    std::string error; // why it was not read
    std::map<std::string, WorkbookCell> cells;
    std::map<int, double> widths;
};

namespace workbook_detail {

// A missing attribute and an empty one both give empty text. xmlGetProp returns a copy that the
// caller must free.
inline std::string Prop(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

inline bool Is(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Joins the text of all descendants, so a shared string split into several formatted runs comes
// back as one text.
inline std::string Content(xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// Every element of the name below the node, in document order.
inline void Collect(xmlNode* node, const char* name, std::vector<xmlNode*>& out) {
    // The search starts at the children, so the node itself is not reported, and a null node
    // yields nothing.
    for (xmlNode* child = node != nullptr ? node->children : nullptr; child != nullptr; child = child->next) {
        if (Is(child, name)) {
            out.push_back(child);
        }
        Collect(child, name, out);
    }
}

// Read from memory: the program's loader refuses files named to the parser.
inline xmlDoc* Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.empty()
               ? nullptr
               : xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
}

} // namespace workbook_detail

inline Workbook ReadWorkbook(const std::filesystem::path& archive, const std::filesystem::path& scratch) {
    using namespace workbook_detail;
    Workbook book;
    const std::filesystem::path folder = scratch / ("unpacked-" + archive.filename().string());
    std::filesystem::create_directories(folder);
    CZZCompressionLibrary32Wrapper zip;
    if (!zip.LoadDll() || zip.ExtractZipContentTo(folder, archive) <= 0) {
        book.error =
            "not unpacked: " + std::string(zip.GetLastErrorText().begin(), zip.GetLastErrorText().end());
        return book;
    }
    std::vector<std::string> strings;
    if (xmlDoc* doc = Read(folder / "xl" / "sharedStrings.xml")) {
        std::vector<xmlNode*> items;
        // The root's parent is the document node; starting there lets Collect find the root
        // element too.
        Collect(xmlDocGetRootElement(doc)->parent, "si", items);
        for (xmlNode* si : items) {
            strings.push_back(Content(si));
        }
        xmlFreeDoc(doc);
    }
    // Style index -> (bold, text format).
    std::vector<std::pair<bool, bool>> styles;
    if (xmlDoc* doc = Read(folder / "xl" / "styles.xml")) {
        xmlNode* root = xmlDocGetRootElement(doc);
        std::map<std::string, std::string> formats;
        std::vector<xmlNode*> found;
        Collect(root->parent, "numFmt", found);
        for (xmlNode* f : found) {
            formats[Prop(f, "numFmtId")] = Prop(f, "formatCode");
        }
        // Filled in document order, so the position matches fontId. Fonts of conditional formats
        // come later in the file and do not shift those positions.
        std::vector<bool> boldFonts;
        found.clear();
        Collect(root->parent, "font", found);
        for (xmlNode* font : found) {
            std::vector<xmlNode*> b;
            Collect(font, "b", b);
            boldFonts.push_back(!b.empty());
        }
        found.clear();
        Collect(root->parent, "cellXfs", found);
        if (!found.empty()) {
            // Only the direct children of cellXfs count: a cell's style index refers to that list,
            // and cellStyleXfs holds xf elements of its own.
            for (xmlNode* xf = found.front()->children; xf != nullptr; xf = xf->next) {
                if (!Is(xf, "xf")) {
                    continue;
                }
                // The leading zero turns a missing attribute into 0 and leaves others unchanged,
                // as "03" is read as 3.
                const std::size_t font = static_cast<std::size_t>(std::stoi("0" + Prop(xf, "fontId")));
                const std::string id = Prop(xf, "numFmtId");
                styles.emplace_back(font < boldFonts.size() && boldFonts[font],
                                    id == "49" || formats[id] == "@");
            }
        }
        xmlFreeDoc(doc);
    }
    xmlDoc* doc = Read(folder / "xl" / "worksheets" / "sheet1.xml");
    if (doc == nullptr) {
        book.error = "no first sheet";
        return book;
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    std::vector<xmlNode*> found;
    Collect(root->parent, "col", found);
    for (xmlNode* col : found) {
        // One col element covers a range: min 2 and max 4 set the same width for columns 2, 3 and
        // 4.
        for (int c = std::stoi(Prop(col, "min")); c <= std::stoi(Prop(col, "max")); ++c) {
            book.widths[c] = std::stod(Prop(col, "width"));
        }
    }
    found.clear();
    Collect(root->parent, "c", found);
    for (xmlNode* c : found) {
        WorkbookCell cell;
        std::vector<xmlNode*> values;
        Collect(c, "v", values);
        const std::string value = values.empty() ? "" : Content(values.front());
        // For type "s" the value is a position in the shared strings, so "3" means the fourth one;
        // a position past the end shows as "?". Other cells with a value go through std::stod, so
        // that value must be numeric.
        if (Prop(c, "t") == "s") {
            cell.kind = 's';
            const std::size_t index = static_cast<std::size_t>(std::stoi("0" + value));
            cell.text = index < strings.size() ? strings[index] : "?";
        } else if (!value.empty()) {
            cell.kind = 'n';
            cell.number = std::stod(value);
        }
        const std::string s = Prop(c, "s");
        // A cell without a style attribute uses style 0. If the index lies beyond the styles read,
        // both flags stay false.
        const std::size_t style = s.empty() ? 0 : static_cast<std::size_t>(std::stoi(s));
        if (style < styles.size()) {
            cell.bold = styles[style].first;
            cell.textFormat = styles[style].second;
        }
        book.cells[Prop(c, "r")] = cell;
    }
    xmlFreeDoc(doc);
    book.read = true;
    return book;
}

} // namespace kvtest
