/*
 * Writes an XML description of a screen's active formats and, separately, picks a library name out
 * of an XML library list. The writer goes through one open document from start to end: a head with
 * the display file, title, company and a short list of active formats, then a body in which each
 * active format writes its own structure. The subfile helper continues on that same writer, so
 * every element it starts must be ended before it returns. The library lookup shares no state with
 * the writing.
 */
#include "xfScreenStructure.h"

#include "ZXMLWriter.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfSubfileCell.h"
#include "xfSubfileModel.h"
#include "xfSubfileRow.h"
#include "xfXml.h"

#include <algorithm>
#include <deque>

namespace {

std::wstring ElementName(const xfFormatModel& format) {
    return xfXmlMakeValidName(format.GetTagName().empty() ? format.GetName() : format.GetTagName());
}

// The company shown on the screen: the field the job names, in its window format (else its master format)
// by that format's name, then in the master format, then by name alone in the master's parent.
xfFieldModel* FindCompanyField(const xfJobModel& job) {
    const std::wstring& name = job.GetCompanyFieldName();
    xfFormatModel* master = job.GetNamedMasterFormat();
    // Without a named master format the answer is null even when the job has a window format,
    // because the window is only a first place to look before the master.
    if (name.empty() || master == nullptr) {
        return nullptr;
    }
    xfFormatModel* current = job.GetWindowFormat() != nullptr ? job.GetWindowFormat() : master;
    if (xfFieldModel* field = current->FindFormatField(current->GetName(), name)) {
        return field;
    }
    if (xfFieldModel* field = master->FindField(name, true)) {
        return field;
    }
    const xfFormatModel* parent = master->GetParentModel();
    return parent != nullptr ? parent->FindField(name, true) : nullptr;
}

// The visible columns of a subfile record, in visible order.
void WriteSubfileColumns(ZXMLWriter& writer, const xfSubfileModel& subfile) {
    writer.WriteStartElement(L"SFLFLDS");
    const std::vector<int>& map = subfile.GetVisibleColumnMap();
    // A negative visible count is raised to 0 before the cast, since -1 as size_t would be huge
    // and let the whole map through. With 5 mapped columns, a count of 3 writes at most 3 and a
    // count of -1 writes none.
    const std::size_t count = std::min(map.size(), static_cast<std::size_t>(std::max(0, subfile.GetVisibleColumnCount())));
    const xfSubfileRow* first = subfile.GetRowCount() > 0 ? subfile.GetRow(0) : nullptr;
    for (std::size_t k = 0; k < count; ++k) {
        const int column = map[k];
        const xfFieldModel* field = nullptr;
        // The first row's cell decides the field; the column's own field serves when there are no
        // rows, no cell or no main field in it.
        if (first != nullptr) {
            if (xfSubfileCell* cell = first->GetCell(column)) {
                field = cell->GetMainField();
            }
        }
        if (field == nullptr) {
            field = subfile.GetColumnField(column);
        }
        if (field == nullptr || field->GetName().empty()) {
            continue;
        }
        // The element name may be altered to be valid XML, so the O attribute carries the field's
        // name as it stands.
        writer.WriteElementUtf8(xfXmlMakeValidName(field->GetXmlSafeName()), "", {{L"O", field->GetName()}});
    }
    writer.WriteEndElement(L"SFLFLDS");
}

} // namespace

bool xfWriteScreenStructure(const std::filesystem::path& file, xfFormatModel& screen, const xfJobModel& job,
                            const std::wstring& title) {
    ZXMLWriter writer;
    if (writer.Open(file, "UTF-8") == 0) {
        return false;
    }
    const xfFormatHeader& header = xfScreenHeader(screen);
    writer.WriteStartElement(L"KVDOC");
    writer.WriteStartElement(L"KVHEAD");
    writer.WriteElement(L"DSPFNAME", header.displayFileName);
    writer.WriteElement(L"KVDSPFLIB", header.displayFileLibrary);
    if (job.GetNamedMasterFormat() != nullptr) {
        writer.WriteElement(L"KVTITLE", title);
        if (xfFieldModel* company = FindCompanyField(job)) {
            writer.WriteElement(L"KVCOMP", company->GetShownText());
        }
    }
    // The active formats, a window first.
    std::deque<xfFormatModel*> active;
    for (const std::wstring& name : screen.GetActiveFormats()) {
        xfFormatModel* format = screen.FindFormat(name);
        if (format == nullptr) {
            continue;
        }
        // Each later window goes before the earlier ones, while other formats keep their order:
        // R1, W1, R2, W2 with two windows ends as W2, W1, R1, R2.
        if (!active.empty() && format->GetRecordType() == kRecordTypeWindow) {
            active.push_front(format);
        } else {
            active.push_back(format);
        }
    }
    writer.WriteStartElement(L"KVFMTS");
    for (xfFormatModel* format : active) {
        const bool subfileRecord = format->GetRecordType() == kRecordTypeSubfile;
        const std::wstring element = ElementName(*format);
        const xfXmlAttributeList attributes = {{L"O", format->GetName()},
                                               {L"XFTYPE", subfileRecord ? L"2" : L"1"},
                                               {L"XFFMTTYP", format->GetRecordType() == kRecordTypeWindow ? L"1" : L"0"}};
        const auto* subfile = subfileRecord ? dynamic_cast<const xfSubfileModel*>(format) : nullptr;
        // A record typed as a subfile whose object is not an xfSubfileModel still gets its element
        // with XFTYPE 2, but without columns.
        if (subfile == nullptr) {
            writer.WriteElementUtf8(element, "", attributes);
            continue;
        }
        writer.WriteStartElement(element, attributes);
        WriteSubfileColumns(writer, *subfile);
        writer.WriteEndElement(element);
    }
    writer.WriteEndElement(L"KVFMTS");
    writer.WriteEndElement(L"KVHEAD");
    writer.WriteStartElement(L"KVFMTS");
    // The body follows the order of the contained models, which need not match the window-first
    // order of the head.
    for (const auto& model : screen.GetContainedModels()) {
        const auto* format = dynamic_cast<const xfFormatModel*>(model.get());
        if (format != nullptr && screen.IsFormatActive(format->GetName())) {
            format->WriteStructure(writer);
        }
    }
    writer.WriteEndElement(L"KVFMTS");
    writer.WriteEndElement(L"KVDOC");
    writer.Close();
    std::error_code error;
    // On failure file_size returns the largest value, which is above 0, so the error code must be
    // tested as well.
    return std::filesystem::file_size(file, error) > 0 && !error;
}

// The first library starting with PRTFI wins at once; otherwise the last non-blank one is
// returned, or an empty string if there is none. QGPL, PRTFIA, PRTFIB gives PRTFIA, and QGPL,
// MYLIB gives MYLIB.
std::wstring xfPickPrintFileLibrary(const std::filesystem::path& libraryList) {
    const xfXmlDocument document(xfXmlParseFile(libraryList));
    xmlNodePtr root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (!xfXmlIsElement(root, "KVDOC")) {
        return {};
    }
    std::wstring last;
    for (xmlNodePtr head = root->children; head != nullptr; head = head->next) {
        if (!xfXmlIsElement(head, "KVHEAD")) {
            continue;
        }
        for (xmlNodePtr node = head->children; node != nullptr; node = node->next) {
            if (!xfXmlIsElement(node, "LIBRARY")) {
                continue;
            }
            std::wstring library = xfXmlGetNodeTextW(node).value_or(L"");
            // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so
            // the whole text is erased and the entry skipped.
            library.erase(library.find_last_not_of(L' ') + 1);
            if (library.empty()) {
                continue;
            }
            if (library.starts_with(L"PRTFI")) {
                return library;
            }
            last = std::move(library);
        }
    }
    return last;
}
