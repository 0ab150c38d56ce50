/*
 * Finds the chart element of an XML document and either writes it back as text for the start
 * variables or reads it into plain chart data. Both routes use the same bounded parse and the same
 * search, so they agree on which element is the chart. The variable functions form a pair: one
 * percent-encodes the data into a string of "&" separated variables, the other splits such a
 * string and decodes the value asked for. Nodes belong to the parsed document and are used only
 * while it is alive.
 */
#include "xfChartDocument.h"

#include "xfText.h"
#include "xfXml.h"

#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <memory>
#include <system_error>

namespace {

// The first element of that name in document order.
xmlNodePtr FindFirstElement(xmlNodePtr root, const char* name) {
    // Walks the tree without recursion, so deep nesting costs no stack: down to the first child,
    // else on to the next sibling, else up until an ancestor has one.
    xmlNodePtr node = root;
    while (node != nullptr) {
        if (xfXmlIsElement(node, name)) {
            return node;
        }
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        // Stops at the root, so the search does not go on to the root's own siblings.
        while (node != nullptr && node != root && node->next == nullptr) {
            node = node->parent;
        }
        if (node == nullptr || node == root) {
            break;
        }
        node = node->next;
    }
    return nullptr;
}

// The chart element: the first "graph", else the first "chart".
xmlNodePtr FindChartElement(xmlDocPtr doc) {
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (root == nullptr) {
        return nullptr;
    }
    // A "graph" wins wherever it stands: in a "chart" that contains a "graph", the inner element
    // is taken.
    xmlNodePtr chart = FindFirstElement(root, "graph");
    return chart != nullptr ? chart : FindFirstElement(root, "chart");
}

xfXmlDocument ParseBounded(std::string_view bytes) {
    // Exactly the limit is still accepted; one byte more is refused before any parsing.
    if (bytes.empty() || bytes.size() > kChartDocumentMaxBytes) {
        return nullptr;
    }
    return xfXmlDocument(xfXmlParseMemory(bytes));
}

std::wstring Property(xmlNodePtr node, const char* name) {
    return xfXmlGetPropW(node, name).value_or(std::wstring());
}

// A label: "name", else "label".
std::wstring LabelOf(xmlNodePtr node) {
    std::optional<std::wstring> label = xfXmlGetPropW(node, "name");
    // The fallback depends on "name" being absent, not on its being blank.
    if (!label) {
        label = xfXmlGetPropW(node, "label");
    }
    return label.value_or(std::wstring());
}

// A set's value as the host writes numbers (a "." before the decimals); 0 for anything else.
double ValueOf(xmlNodePtr node) {
    const std::string text = xfToUtf8(Property(node, "value"));
    std::size_t begin = 0;
    // from_chars accepts neither leading blanks nor a plus sign, so they are stepped over: "
    // +12.5" is read from the "1".
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '+')) {
        ++begin;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + begin, text.data() + text.size(), value);
    (void)end;
    // from_chars also reads "inf" and "nan" without an error, hence the finite test. It stops at
    // the first character that does not fit, so "12.5 kg" gives 12.5.
    return error == std::errc() && std::isfinite(value) ? value : 0.0;
}

void ReadSets(xmlNodePtr parent, xfChartSeries& series, std::vector<std::wstring>* labels) {
    for (xmlNodePtr set = parent->children; set != nullptr; set = set->next) {
        if (!xfXmlIsElement(set, "set")) {
            continue;
        }
        // With 500 values held, the next "set" ends the reading. Labels are added only beside a
        // value, so both lists keep the same length.
        if (series.values.size() >= kChartMaxPoints) {
            break;
        }
        series.values.push_back(ValueOf(set));
        if (labels != nullptr) {
            labels->push_back(LabelOf(set));
        }
    }
}

} // namespace

bool xfBuildChartXml(std::string_view bytes, std::wstring_view faceColour, std::wstring& data) {
    data.clear();
    xfXmlDocument doc = ParseBounded(bytes);
    xmlNodePtr chart = doc ? FindChartElement(doc.get()) : nullptr;
    if (chart == nullptr) {
        return false;
    }
    // Only the chart element's own attribute counts: a "set" with a colour of its own does not.
    if (xmlHasProp(chart, reinterpret_cast<const xmlChar*>("bgColor")) == nullptr) {
        const std::string colour = xfXmlCleanValue(faceColour, "bgColor");
        xmlAttrPtr attribute = xmlNewProp(chart, reinterpret_cast<const xmlChar*>("bgColor"),
                                          reinterpret_cast<const xmlChar*>(colour.c_str()));
        // Put first, right after the element name.
        if (attribute != nullptr && chart->properties != attribute) {
            if (attribute->prev != nullptr) {
                attribute->prev->next = attribute->next;
            }
            if (attribute->next != nullptr) {
                attribute->next->prev = attribute->prev;
            }
            attribute->prev = nullptr;
            attribute->next = chart->properties;
            chart->properties->prev = attribute;
            chart->properties = attribute;
        }
    }
    // The buffer frees itself on each return; its content is converted into data before that
    // happens.
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
    // Level 0 and format 0 write the element without added indentation or line breaks. A negative
    // result is a failed dump.
    if (!buffer || xmlNodeDump(buffer.get(), doc.get(), chart, 0, 0) < 0) {
        return false;
    }
    data = xfFromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())));
    return !data.empty();
}

bool xfBuildChartXmlFile(const std::filesystem::path& file, std::wstring_view faceColour,
                         std::wstring& data) {
    data.clear();
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (error || size == 0 || size > kChartDocumentMaxBytes) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that shrank after its size was taken gives a short read, which counts as a failure.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        return false;
    }
    return xfBuildChartXml(bytes, faceColour, data);
}

std::wstring xfPercentEncodeChartData(std::wstring_view data) {
    std::wstring out;
    out.reserve(data.size());
    // One pass over the input, so the "%" of an escape just written is not escaped again:
    // "R&amp;D" becomes "R%26amp;D". A "%" in the data must be escaped too, or a literal "%26"
    // would come back as "&".
    for (const wchar_t c : data) {
        switch (c) {
        case L'%':
            out += L"%25";
            break;
        case L'&':
            out += L"%26";
            break;
        case L'+':
            out += L"%2B";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::wstring xfChartStartVariables(std::wstring_view data, int width, int height) {
    return L"&dataXML=" + xfPercentEncodeChartData(data) + L"&chartWidth=" + std::to_wstring(width) +
           L"&chartHeight=" + std::to_wstring(height);
}

std::wstring xfChartStartVariable(std::wstring_view variables, std::wstring_view name) {
    std::size_t start = 0;
    // The last pair ends at size(), which moves start one past it and ends the loop. The empty
    // piece before a leading "&" has no "=" and is passed over.
    while (start <= variables.size()) {
        std::size_t end = variables.find(L'&', start);
        if (end == std::wstring_view::npos) {
            end = variables.size();
        }
        const std::wstring_view pair = variables.substr(start, end - start);
        // Only the first "=" separates name from value. The encoder leaves "=" as it is, so the
        // attributes inside dataXML keep theirs. The first variable of that name wins.
        const std::size_t equals = pair.find(L'=');
        if (equals != std::wstring_view::npos && pair.substr(0, equals) == name) {
            const std::wstring_view value = pair.substr(equals + 1);
            return xfPercentDecoded(value);
        }
        start = end + 1;
    }
    return {};
}

bool xfReadChartData(std::string_view document, xfChartData& chart) {
    chart = {};
    xfXmlDocument doc = ParseBounded(document);
    xmlNodePtr element = doc ? FindChartElement(doc.get()) : nullptr;
    if (element == nullptr) {
        return false;
    }
    chart.caption = Property(element, "caption");
    chart.background = Property(element, "bgColor");
    xfChartSeries single;
    single.name = chart.caption;
    std::vector<std::wstring> setLabels;
    // Direct sets are read ahead of the children loop, but used only if no "dataset" turns up.
    ReadSets(element, single, &setLabels);
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
        if (xfXmlIsElement(child, "categories")) {
            for (xmlNodePtr category = child->children; category != nullptr; category = category->next) {
                // The limit covers the labels of all "categories" elements together.
                if (xfXmlIsElement(category, "category") && chart.categories.size() < kChartMaxPoints) {
                    chart.categories.push_back(LabelOf(category));
                }
            }
        } else if (xfXmlIsElement(child, "dataset") && chart.series.size() < kChartMaxSeries) {
            xfChartSeries series;
            series.name = Property(child, "seriesName");
            series.colour = Property(child, "color");
            // No labels are collected here: the points of a "dataset" take theirs from the
            // "categories" by position. The value counts of the series are not evened out, so they
            // may differ from each other and from the label count.
            ReadSets(child, series, nullptr);
            chart.series.push_back(std::move(series));
        }
    }
    // Sets directly under the chart element make its one series, labelled by their names.
    if (chart.series.empty() && !single.values.empty()) {
        // Replaces whatever "categories" gave, so that labels and values come from the same sets,
        // one for one.
        chart.categories = std::move(setLabels);
        chart.series.push_back(std::move(single));
    }
    // A chart element without data still counts as read: the series list is then empty.
    return true;
}
