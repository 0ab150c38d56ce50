// Query result files read into a subfile record format of a display-file model.
#include "xfQQueryFile.h"

#include "xfAttribute.h"
#include "xfDescriptionLimits.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfXml.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>

namespace {

// The size the model becomes as the container of a new result subfile, and the subfile's place in it.
constexpr int kContainerWidth = 132;
constexpr int kContainerHeight = 27;
constexpr int kSubfileWidth = 130;
constexpr int kQuerySubfileHeight = 35;
constexpr int kFileSubfileHeight = 25;
constexpr int kSubfileColumn = 2;
constexpr int kSubfileLine = 2;

// Element children only: the blank text between elements (and comments) is passed over.
xmlNodePtr NextElement(xmlNodePtr node) {
    while (node != nullptr && node->type != XML_ELEMENT_NODE) {
        node = node->next;
    }
    return node;
}

xmlNodePtr FirstElement(xmlNodePtr parent) {
    return parent != nullptr ? NextElement(parent->children) : nullptr;
}

xmlNodePtr NextSiblingElement(xmlNodePtr node) {
    return node != nullptr ? NextElement(node->next) : nullptr;
}

// The text of the element's first child when that child is a text; else empty.
std::wstring ElementText(xmlNodePtr element) {
    xmlNodePtr child = element != nullptr ? element->children : nullptr;
    if (child == nullptr || (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE)) {
        return {};
    }
    return child->content != nullptr ? xfFromUtf8(reinterpret_cast<const char*>(child->content))
                                     : std::wstring();
}

// A number of the file: leading white space skipped, an optional sign, read in the C locale whatever the
// process's locale is (the files are written that way); 0 when it is no number.
template <class T> T ReadNumber(const std::wstring& text) {
    std::string narrow = xfToUtf8(xfTrimLeadingWhite(text));
    std::size_t start = 0;
    if (!narrow.empty() && narrow.front() == '+') {
        start = 1;
    }
    T value{};
    const char* first = narrow.data() + start;
    const char* last = narrow.data() + narrow.size();
    if (std::from_chars(first, last, value).ec != std::errc()) {
        return T{};
    }
    return value;
}

// A numeric value with the other decimal separator gets the model's own: numbers in the model are written
// with ".", whatever the process's locale (the file's writer may have used either). A value with more
// than one such separator is no decimal number and is kept as it came.
std::wstring WithModelDecimalPoint(std::wstring value) {
    const std::size_t first = value.find(L',');
    if (first == std::wstring::npos || value.find(L',', first + 1) != std::wstring::npos) {
        return value;
    }
    value[first] = L'.';
    return value;
}

} // namespace

bool xfQQueryFile::Load(const std::filesystem::path& path, xfFormatModel* model, bool createModel,
                        std::wstring_view formatName) {
    m_createModel = createModel;
    m_formatName = std::wstring(formatName);
    m_statementField = nullptr;
    m_cellCount = 0;
    m_limitTraced = false;
    const xfXmlDocument doc(xfXmlParseFile(path));
    if (!doc) {
        return false;
    }
    xmlNodePtr document = xmlDocGetRootElement(doc.get());
    while (document != nullptr && !xfXmlIsElement(document, "DOCUMENT")) {
        document = NextSiblingElement(document);
    }
    xmlNodePtr content = FirstElement(document);
    if (xfXmlIsElement(content, "FILE")) {
        PrepareFileModel(content, model);
        xmlNodePtr dds = FirstElement(content);
        if (xfXmlIsElement(dds, "DDS")) {
            LoadFields(dds, model);
        }
        if (xmlNodePtr records = NextSiblingElement(dds); xfXmlIsElement(records, "RECORDS")) {
            LoadRecords(records, model);
        }
    } else if (xfXmlIsElement(content, "QUERY")) {
        PrepareModel(content, model);
        for (xmlNodePtr child = FirstElement(content); child != nullptr; child = NextSiblingElement(child)) {
            if (xfXmlIsElement(child, "TEXT")) {
                m_statementText = ElementText(child);
                if (m_statementField != nullptr) {
                    m_statementField->SetValue(m_statementText, true);
                    m_statementField->SetChanged(true);
                }
            } else if (xfXmlIsElement(child, "DIAGNOSTICS")) {
                LoadDiagnostics(child);
            } else if (xfXmlIsElement(child, "DDS")) {
                LoadFields(child, model);
            } else if (xfXmlIsElement(child, "RECORDS")) {
                LoadRecords(child, model);
            } else if (xfXmlIsElement(child, "DRILLDOWN")) {
                LoadDrillDown(child);
            }
        }
    }
    return true;
}

void xfQQueryFile::PrepareContainer(xfFormatModel* model, const wchar_t* containerName, int subfileHeight) {
    model->SetName(containerName);
    model->SetRecordType(kRecordTypeGroup);
    model->SetSizeX(kContainerWidth);
    model->SetSizeY(kContainerHeight);
    auto subfile = std::make_unique<xfSubfileModelEx>();
    subfile->SetName(m_formatName);
    subfile->SetRecordType(kRecordTypeSubfile);
    subfile->SetSizeX(kSubfileWidth);
    subfile->SetSizeY(subfileHeight);
    subfile->SetPosX(kSubfileColumn);
    subfile->SetPosY(kSubfileLine);
    model->AddFormatModel(std::move(subfile));
}

void xfQQueryFile::PrepareModel(xmlNodePtr /*query*/, xfFormatModel* model) {
    if (model == nullptr) {
        return;
    }
    if (m_createModel) {
        PrepareContainer(model, L"RQUERY", kQuerySubfileHeight);
    } else {
        m_statementField = model->FindFormatField(L"QUERYCTL", L"QUERYTEXT");
    }
}

void xfQQueryFile::PrepareFileModel(xmlNodePtr /*file*/, xfFormatModel* model) {
    if (model != nullptr && m_createModel) {
        PrepareContainer(model, L"RQUERYFM", kFileSubfileHeight);
    }
}

xfSubfileModel* xfQQueryFile::FindResultSubfile(xfFormatModel* model) const {
    return model != nullptr ? dynamic_cast<xfSubfileModel*>(model->FindContainedModel(m_formatName))
                            : nullptr;
}

int xfQQueryFile::LoadDiagnostics(xmlNodePtr diagnostics) {
    const struct {
        const char* name;
        std::wstring xfQQueryFile::*member;
    } texts[] = {
        {"SQLCODE", &xfQQueryFile::m_sqlCode},     {"SQLMSG", &xfQQueryFile::m_sqlMessage},
        {"SQLWARN", &xfQQueryFile::m_sqlWarning},  {"SQLERRMC", &xfQQueryFile::m_errorTokens},
        {"SQLCPF", &xfQQueryFile::m_cpfMessageId}, {"SQLCPD", &xfQQueryFile::m_cpdMessageId},
        {"SQLSTATE", &xfQQueryFile::m_sqlState},
    };
    int walked = 0;
    for (xmlNodePtr child = FirstElement(diagnostics); child != nullptr; child = NextSiblingElement(child)) {
        ++walked;
        if (xfXmlIsElement(child, "SQLRECCNT")) {
            m_recordCount = xfReadDecimal(ElementText(child));
            continue;
        }
        for (const auto& t : texts) {
            if (xfXmlIsElement(child, t.name)) {
                this->*t.member = ElementText(child);
                break;
            }
        }
    }
    return walked;
}

int xfQQueryFile::LoadFields(xmlNodePtr dds, xfFormatModel* model) {
    xfSubfileModel* subfile = FindResultSubfile(model);
    if (subfile == nullptr) {
        return 0;
    }
    subfile->DeleteAllRows();
    subfile->DeleteContainedModels();
    int x = subfile->GetPosX();
    xmlNodePtr format = FirstElement(dds);
    if (!xfXmlIsElement(format, "RECORD") && !xfXmlIsElement(format, "FORMAT")) {
        return 0;
    }
    int made = 0;
    for (xmlNodePtr f = FirstElement(format); xfXmlIsElement(f, "FIELD"); f = NextSiblingElement(f)) {
        if (made == kQueryColumnLimit) {
            xfTraceFormat(L"xfQQueryFile::LoadFields: more than %d columns, the others left out",
                          kQueryColumnLimit);
            break;
        }
        const std::wstring name = xfXmlGetPropW(f, "n").value_or(std::wstring());
        const std::wstring type = xfXmlGetPropW(f, "t").value_or(std::wstring());
        const bool numeric = !type.empty() && (type.front() == L'd' || type.front() == L'i');
        // A length or decimals beyond what a field can hold would size every value and the column's
        // place: they are brought within the field's bounds.
        const int length =
            xfBoundDescribedNumber(xfReadDecimal(xfXmlGetPropW(f, "db").value_or(L"0")),
                                   numeric ? kNumericLengthRange : kFieldLengthRange, "db", name);
        const int decimals = xfBoundDescribedNumber(xfReadDecimal(xfXmlGetPropW(f, "dp").value_or(L"0")),
                                                    kDecimalsRange, "dp", name);
        auto field = std::make_unique<xfFieldModel>(name, numeric ? L'N' : L'A');
        field->SetLength(length);
        field->SetDecimals(decimals);
        field->SetTagText(xfXmlGetPropW(f, "tag").value_or(std::wstring()));
        field->SetComponentKind(kFieldKindDefault);
        field->SetSizeX(length + 1);
        field->SetSizeY(1);
        field->SetPosX(x);
        // The column's heading text, split into its parts like every keyword entry.
        if (std::optional<std::wstring> text = xfXmlGetPropW(f, "h")) {
            field->AddAttribute(std::make_unique<xfAttribute>(kKeywordCompositeFallback, std::move(*text)));
        }
        const int width = field->GetSizeX();
        subfile->AddFieldModel(std::move(field));
        x += width;
        ++made;
    }
    return made;
}

int xfQQueryFile::LoadRecords(xmlNodePtr records, xfFormatModel* model) {
    xfSubfileModel* subfile = FindResultSubfile(model);
    if (subfile == nullptr) {
        return 0;
    }
    int walked = 0;
    for (xmlNodePtr child = FirstElement(records); child != nullptr; child = NextSiblingElement(child)) {
        if (xfXmlIsElement(child, "RECORD")) {
            LoadRecord(child, *subfile);
        }
        ++walked;
    }
    // Every row the file has is in the model: nothing is left to ask for.
    subfile->GetSubfilePosition().endOfSubfile = 1;
    return walked;
}

int xfQQueryFile::LoadRecord(xmlNodePtr record, xfSubfileModel& subfile) {
    // Each row holds a value of every column: a file of many short records must not make more rows than
    // memory can hold.
    const long long cells = std::max(subfile.GetColumnCount(), 1);
    if (m_cellCount + cells > kQueryCellLimit) {
        if (!m_limitTraced) {
            m_limitTraced = true;
            xfTraceFormat(L"xfQQueryFile::LoadRecord: more than %d cells, the further rows left out",
                          static_cast<int>(kQueryCellLimit));
        }
        return 0;
    }
    m_cellCount += cells;
    xfSubfileRow* row = subfile.NewRow(0);
    if (row == nullptr) {
        return 0;
    }
    const int cellCount = row->GetCellCount();
    int walked = 0;
    for (xmlNodePtr value = FirstElement(record); value != nullptr;
         value = NextSiblingElement(value), ++walked) {
        // A cell that shows one field takes its value into the row, which makes no field model for it.
        if (const int field = walked < cellCount ? row->GetCellValueField(walked) : -1; field >= 0) {
            std::wstring text = ElementText(value);
            if (row->GetFieldSource(field)->GetDataType() == L'N') {
                text = WithModelDecimalPoint(std::move(text));
            }
            row->SetValue(field, text, true);
            row->SetCellDisplayed(walked);
            row->SetFieldChanged(field, true);
            row->SetFieldDisplayed(field, true);
            continue;
        }
        xfSubfileCell* cell = walked < cellCount ? row->GetCell(walked) : nullptr;
        if (cell == nullptr) {
            continue;
        }
        std::wstring text = ElementText(value);
        if (cell->GetDataType() == L'N') {
            text = WithModelDecimalPoint(std::move(text));
        }
        cell->SetValue(text, true);
        cell->SetDisplayed(1);
        if (xfFieldModel* field = cell->GetMainField()) {
            field->SetChanged(true);
            field->SetDisplayed(1);
            if (field->GetCommandFlag(1) == -1) {
                field->UpdateCommonActionFlags();
            }
        }
    }
    return walked;
}

int xfQQueryFile::LoadDrillDown(xmlNodePtr drillDown) {
    const struct {
        const char* name;
        double xfQQueryFile::*member;
    } numbers[] = {
        {"SUM", &xfQQueryFile::m_sum},
        {"AVG", &xfQQueryFile::m_avg},
        {"MIN", &xfQQueryFile::m_min},
        {"MAX", &xfQQueryFile::m_max},
    };
    int walked = 0;
    for (xmlNodePtr child = FirstElement(drillDown); child != nullptr; child = NextSiblingElement(child)) {
        ++walked;
        if (xfXmlIsElement(child, "COUNT")) {
            m_count = ReadNumber<long>(ElementText(child));
        } else if (xfXmlIsElement(child, "STRING")) {
            m_string = ElementText(child);
        } else {
            for (const auto& n : numbers) {
                if (xfXmlIsElement(child, n.name)) {
                    this->*n.member = ReadNumber<double>(ElementText(child));
                    break;
                }
            }
        }
    }
    return walked;
}
