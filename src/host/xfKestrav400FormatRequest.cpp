// The format request: the user's input of a screen on its way to the host.
#include "CBase64Coder.h"
#include "xfFileHelpers.h"
#include "xfJobModel.h"
#include "xfKestrav400Request.h"
#include "xfMessageBox.h"
#include "xfSubfileModel.h"
#include "xfTempNames.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include "xfNumberText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

namespace {

void add(xmlNodePtr head, const char* name, std::wstring_view value) {
    xfXmlNewTextChildW(head, nullptr, name, value);
}

std::wstring printLog() {
    return xfGetEnvironment()->GetPrintLogOnCGI() ? L"1" : L"0";
}

const xfSessionConfig& config() {
    return xfGetEnvironment()->GetSessionConfig();
}

// The most a posted document may hold: a bigger file stays on disk and is not sent.
constexpr std::uintmax_t kMaxDocumentBytes = 64u * 1024u * 1024u;

std::wstring decimal(long long value) {
    return std::to_wstring(value);
}

// Cursor arithmetic runs in 64 bits on the host's numbers; what is sent stays in the 32-bit range.
int clampToInt(long long value) {
    // The cast needs the clamp before it: 3,000,000,000 is sent as 2,147,483,647 instead of a
    // value wrapped by the conversion.
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The kind is tested before the static cast, which checks nothing itself. Null and models of other
// kinds both give null.
xfFormatModel* asFormat(xfBaseModel* model) {
    return model != nullptr && model->GetKind() == xfModelKind::Format ? static_cast<xfFormatModel*>(model)
                                                                       : nullptr;
}

// A multi-column subfile's value "w;d": w columns per block, d blocks across a line; b records per block.
struct ColumnBlocks {
    long long width = 0;
    long long blocks = 0;
    long long perBlock = 0;
};

// The text "40;2" with 20 records per page gives width 40, 2 blocks and 10 records per block.
// Nothing comes back when the separator is missing or a number is zero or negative; callers then
// treat the subfile as having no usable blocks.
std::optional<ColumnBlocks> readColumnBlocks(const xfAttribute& entry, long long perPage) {
    const std::wstring text = entry.value.empty() ? entry.valueText : entry.value;
    const std::size_t sep = text.find(L';');
    if (perPage <= 0 || sep == std::wstring::npos) {
        return std::nullopt;
    }
    ColumnBlocks blocks;
    blocks.width = xfReadInt(text.substr(0, sep));
    blocks.blocks = xfReadInt(text.substr(sep + 1));
    if (blocks.width <= 0 || blocks.blocks <= 0) {
        return std::nullopt;
    }
    blocks.perBlock = perPage / blocks.blocks;
    // With more blocks than records the division gives 0, for example 3 records over 4 blocks.
    // Refusing it here keeps the cursor arithmetic from dividing by zero.
    if (blocks.perBlock <= 0) {
        return std::nullopt;
    }
    return blocks;
}

// The screen lines a subfile record spans: the changes of line among its shown fields.
long long countLineChanges(const xfFormatModel& record) {
    long long changes = 0;
    int last = 0;
    for (const auto& model : record.GetContainedModels()) {
        if (model->GetKind() != xfModelKind::Field) {
            continue;
        }
        const auto* field = static_cast<const xfFieldModel*>(model.get());
        if (field->GetHiddenFlag() != 0 || field->GetComponentKind() == 805) {
            continue;
        }
        if (field->GetPosY() != last) {
            last = field->GetPosY();
            ++changes;
        }
    }
    return changes;
}

// True when the path lies inside the process temporary folder: the host can name a document field's
// file, and nothing else may be read or deleted for it.
bool isInsideTempFolder(const std::filesystem::path& path) {
    // A relative path would depend on the current directory, so it is refused before anything is
    // resolved.
    if (path.empty() || !path.is_absolute()) {
        return false;
    }
    std::error_code ec;
    // Both paths are resolved first, so links and ".." parts are gone before the comparison. If
    // either cannot be resolved, the answer is false.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(xfGetProcessTempFolder(), ec);
    if (ec || folder.empty()) {
        return false;
    }
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    if (ec) {
        return false;
    }
    // For a folder /t/p, the file /t/p/a gives "a" and passes; /t/q gives "../q" and the folder
    // itself gives ".", and both are refused. Paths without a common root give an empty result,
    // refused as well.
    const auto rel = resolved.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != ".." && *rel.begin() != ".";
}

} // namespace

// Works out where the cursor stands on the screen from the field's place, its record's place and
// the record's position in the page. Without a field the given column and row are returned
// unchanged, and without a record only the field's own place is used.
xfCursorPosition xfFormatCursorPosition(xfFieldModel* field, int column, int row, int recordNumber) {
    if (field == nullptr) {
        return {column, row};
    }
    const int fieldColumn = field->GetDPosX() > 0 ? field->GetDPosX() : column;
    const int fieldRow = field->GetDPosY() > 0 ? field->GetDPosY() : row;
    xfFormatModel* record = asFormat(field->GetOwner());
    if (record == nullptr) {
        return {fieldColumn, fieldRow};
    }
    const bool subfile = record->GetRecordType() == kRecordTypeSubfile;
    const xfAttribute* blocksEntry = nullptr;
    long long perPage = 0;
    long long lines = 0;
    if (subfile) {
        const auto* model = dynamic_cast<const xfSubfileModel*>(record);
        const xfFormatModel* control = model != nullptr ? model->GetControlFormat() : nullptr;
        blocksEntry = control != nullptr ? control->FindAttribute(2142) : nullptr;
        perPage = record->GetSubfilePosition().page;
        lines = countLineChanges(*record);
    }
    long long x = fieldColumn;
    const long long recordRow = record->GetDPosY() > 0 ? record->GetDPosY() : record->GetPosY();
    long long y = (field->GetDPosY() > 0 ? field->GetDPosY() : field->GetPosY()) + recordRow - 1;
    const xfFormatModel* owner = record->GetOwnerModel();
    // For a record owned by a window, the cursor's own column and row replace the computed place;
    // the subfile offsets below are still added to them.
    if (owner != nullptr && owner->GetRecordType() == kRecordTypeWindow) {
        x = column;
        y = row;
    }
    const std::optional<ColumnBlocks> blocks =
        blocksEntry != nullptr ? readColumnBlocks(*blocksEntry, perPage) : std::nullopt;
    // The record's place in its page, 1 to the records per page.
    const long long r = recordNumber;
    // The remainder is taken twice because it can be negative in C++. With 10 records per page,
    // record 13 gives 3 and record 0 gives 10, never a place below 1.
    const long long inPage = perPage > 0 ? ((r - 1) % perPage + perPage) % perPage + 1 : 1;
    if (blocks) {
        // Whole blocks move the cursor to the right. With "40;2" and 20 records per page, record
        // 13 has 12 records before it, 12 / 10 = 1 block, so x grows by 40.
        x += blocks->width * ((inPage - 1) / blocks->perBlock);
    }
    if (x <= 0) {
        x = fieldColumn;
    }
    if (y <= 0) {
        y = fieldRow;
    }
    if (subfile) {
        if (blocksEntry != nullptr) {
            // The remainder within the block moves the cursor down: for that same record 13, 12 %
            // 10 = 2 rows. An entry that could not be read moves it not at all.
            y += blocks ? (inPage - 1) % blocks->perBlock : 0;
        } else {
            // A record number below 1 names no record: the cursor stays on the first.
            long long p = std::max<long long>(r, 1);
            if (perPage != 0 && p > perPage) {
                p %= perPage;
                // The last record of a page leaves remainder 0 and must count as the full page:
                // record 20 with 10 per page is place 10, not place 0.
                if (p == 0) {
                    p = perPage;
                }
            }
            // Each earlier record of the page takes its full number of lines: place 3 with 2 lines
            // per record moves the cursor down by 4.
            y += (p - 1) * lines;
        }
    }
    return {clampToInt(x), clampToInt(y)};
}

void xfKestrav400Request::AddCursor(xmlNodePtr head, xfJobModel& job) {
    add(head, "JOBNAME", job.GetJobName());
    // Without a current field CURFLDN is left out altogether, and the position sent further down
    // is the plain cursor.
    if (const xfFieldModel* current = job.GetCurrentField()) {
        add(head, "CURFLDN", current->GetName());
    }
    // An open window's format takes precedence over the current format as the place of the cursor.
    const xfFormatModel* cursorFormat =
        job.GetWindowFormat() != nullptr ? job.GetWindowFormat() : job.GetCurrentFormat();
    if (cursorFormat != nullptr) {
        std::wstring_view name = cursorFormat->GetName();
        if (name.starts_with(L"KV")) {
            name.remove_prefix(2);
        }
        add(head, "CURFMTN", name);
    }
    add(head, "CURPOSF", L"1");
    const xfCursorPosition cursor = xfFormatCursorPosition(job.GetCurrentField(), job.GetCursorColumn(),
                                                           job.GetCursorRow(), job.GetCursorRecord());
    add(head, "CURPOSX", decimal(cursor.column));
    add(head, "CURPOSY", decimal(cursor.row));
    add(head, "WRELPOSX", decimal(job.GetWindowColumn()));
    add(head, "WRELPOSY", decimal(job.GetWindowRow()));
    add(head, "CURSFLRRN", decimal(job.GetCursorRecord()));
    // The element is sent in either case, as 0 when the distance was not asked for.
    add(head, "TRRNDIST", decimal(m_formatValues.sendRecordDistance ? job.GetRecordDistance() : 0));
}

// Builds the document in the order header, cursor and key, roll position, formats. Sending
// consumes state: the status, the AID and the changed marks of documents are reset on the way, so
// building twice does not give the same request twice. A failure before the formats returns 0 with
// the buffer empty.
long xfKestrav400Request::BuildFormatRequest(xfFormatModel* format, std::wstring_view action,
                                             std::string& buffer) {
    buffer.clear();
    if (format == nullptr) {
        return 0;
    }
    xmlNodePtr head = StartDocument();
    if (!head) {
        return 0;
    }
    // The key indicators, the AID and the subfile position are taken from the parent when there is
    // one; a format without a parent is its own master.
    xfFormatModel* master = format->GetParentModel() != nullptr ? format->GetParentModel() : format;
    const xfFormatHeader& header = format->GetHeader();
    add(head, "PRINTLOG", printLog());
    add(head, "ACTION", action);
    add(head, "K18", header.jobKey);
    add(head, "KPGM18", header.programKey);
    add(head, "DSPFNAME", header.displayFileName);
    add(head, "KVDSPFLIB", header.displayFileLibrary);
    add(head, "MSTFMTN", header.masterFormatName);
    add(head, "LANGID", config().KVLANGID);
    add(head, "CCSID", config().KVCCSID);
    if (format->GetDisplayFileCcsid() > 0) {
        add(head, "DSPFCCSID", decimal(master->GetDisplayFileCcsid()));
    }
    add(head, "KVUUID", xfGetEnvironment()->GetInstallationCode());
    add(head, "KVIND24", master->GetCommandKeyIndicators());

    // Null when the format has no job or one of another type; cursor, status and AID are then all
    // left out, and the pending values stay for a later request.
    if (auto* job = dynamic_cast<xfJobModel*>(format->GetJob())) {
        AddCursor(head, *job);
        // The status and the AID belong to one key: they go once.
        if (m_formatValues.status > 0) {
            add(head, "STATUS", decimal(m_formatValues.status));
            m_formatValues.status = 0;
            // The indicator goes only together with a status; without one it stays pending.
            if (m_formatValues.statusIndicator > 0) {
                add(head, "STSIND", decimal(m_formatValues.statusIndicator));
                m_formatValues.statusIndicator = 0;
            }
        }
        if (master->GetAidCode() > 0) {
            wchar_t aid[16];
            // Two hexadecimal digits of the low byte: 49 is sent as "31" and 5 as "05".
            std::swprintf(aid, std::size(aid), L"%02X", static_cast<unsigned>(master->GetAidCode()) & 0xFFu);
            add(head, "DSPAID", aid);
            master->SetAidCode(0);
        }
    }

    if (action == L"ROLLNEXT") {
        const xfSubfilePosition& position = master->GetSubfilePosition();
        // Taken from the position that DecodeFormatData filled from earlier answers, and kept in
        // the member as well as sent.
        m_rollValues = {decimal(position.rollTop), decimal(position.topRrn), decimal(position.lastRrn),
                        decimal(position.lastRecordSent), decimal(position.lastRecord)};
        add(head, "KVSFLROLL", m_formatValues.roll);
        add(head, "KVSFLROLLTOP", m_rollValues[0]);
        add(head, "SFLTOPRRN", m_rollValues[1]);
        add(head, "SFLLASTRRN", m_rollValues[2]);
        add(head, "SFLLASTRSNT", m_rollValues[3]);
        add(head, "SFLLASTREC", m_rollValues[4]);
        add(head, "ROLLUPIND", decimal(m_formatValues.rollUpIndicator));
    }

    xmlNodePtr formats =
        xmlNewChild(head->parent, nullptr, reinterpret_cast<const xmlChar*>("KVFMTS"), nullptr);
    if (formats == nullptr) {
        // The document is already started here, so it has to be released before leaving; the
        // normal way out ends in Finish.
        FreeDocument();
        return 0;
    }
    const std::wstring& masterName = header.masterFormatName;
    if (!masterName.empty()) {
        // The named master format goes first and without the test for being active. The loop below
        // leaves out its name, so it is not sent a second time.
        if (xfFormatModel* named = format->FindFormat(masterName)) {
            AddFormatData(formats, named);
        }
    }
    for (const auto& model : format->GetContainedModels()) {
        xfFormatModel* contained = asFormat(model.get());
        if (contained != nullptr && contained->GetName() != masterName &&
            format->IsFormatActive(contained->GetName())) {
            AddFormatData(formats, contained);
        }
    }
    return Finish(buffer);
}

// Writes one format as an element of its own: its name, its indicators and changed flags, then
// either its rows or its fields. The "O" attributes carry the real names beside the tag names, the
// same attribute the decoding side looks names up by.
void xfKestrav400Request::AddFormatData(xmlNodePtr parent, xfFormatModel* format) {
    if (parent == nullptr || format == nullptr) {
        return;
    }
    xmlNodePtr element = xfXmlNewChildWW(parent, nullptr, format->GetTagName(), {});
    if (element == nullptr) {
        return;
    }
    xfXmlSetPropW(element, "O", format->GetName());
    add(element, "FMTNAME", format->GetName());
    const auto addNamedWithOrigin = [](xmlNodePtr to, std::wstring_view name, std::wstring_view value,
                                       std::wstring_view origin) {
        if (xmlNodePtr node = xfXmlNewTextChildWW(to, nullptr, name, value)) {
            xfXmlSetPropW(node, "O", origin);
        }
    };
    addNamedWithOrigin(element, format->GetIndicatorTagByTag(), format->GetIndicators().PackIndicators(true),
                       format->GetIndicatorTagByName());
    addNamedWithOrigin(element, format->GetChangedTagByTag(), format->GetIndicators().PackChangedFlags(true),
                       format->GetChangedTagByName());

    if (format->GetRecordType() == kRecordTypeSubfile) {
        if (auto* subfile = dynamic_cast<xfSubfileModel*>(format)) {
            AddSubfileRows(element, *subfile);
            // A subfile sends its rows only; the fields contained in the record model are not sent
            // themselves.
            return;
        }
    }
    for (const auto& model : format->GetContainedModels()) {
        if (model->GetKind() != xfModelKind::Field) {
            continue;
        }
        auto* field = static_cast<xfFieldModel*>(model.get());
        // Documents are handed over even when unchanged, because the key pressed may ask for an
        // operation on them; AddDocumentField decides whether anything is sent.
        if (field->GetComponentKind() == kFieldKindLargeObject) {
            AddDocumentField(element, *field);
        } else if (field->IsChanged()) {
            addNamedWithOrigin(element, field->GetXmlSafeName(), field->GetShownText(), field->GetName());
        }
    }
}

void xfKestrav400Request::AddSubfileRows(xmlNodePtr element, xfSubfileModel& subfile) {
    xfSubfileRows& rows = subfile.GetRows();
    const int groupMode = rows.GetGroupingMode();
    const std::wstring& tag = subfile.GetTagName();
    const std::wstring& name = subfile.GetName();
    // The suffix goes onto both the tag and the real name, so element name and "O" attribute stay
    // parallel.
    const auto addPart = [&](xmlNodePtr row, const wchar_t* suffix, std::wstring_view value) {
        if (xmlNodePtr node = xfXmlNewTextChildWW(row, nullptr, tag + suffix, value)) {
            xfXmlSetPropW(node, "O", name + suffix);
        }
    };
    for (int i = 0; i < rows.GetCount(); ++i) {
        xfSubfileRow* row = rows.GetAt(i);
        // Only rows with change code "C" that are not generated are sent. Group rows go only while
        // a grouping mode is set.
        if (row == nullptr || row->GetChangeCode() != L'C' || row->IsGenerated() != 0 ||
            (row->IsGroupRow() != 0 && groupMode == 0)) {
            continue;
        }
        xmlNodePtr rowElement =
            xmlNewChild(element, nullptr, reinterpret_cast<const xmlChar*>("KVROW"), nullptr);
        if (rowElement == nullptr) {
            return;
        }
        addPart(rowElement, L"RRN", decimal(row->GetRecordNumber()));
        addPart(rowElement, L"READC", L"C");
        addPart(rowElement, L"IND99", row->GetIndicators().PackIndicators(true));
        addPart(rowElement, L"OUT99", row->GetIndicators().PackChangedFlags(true));
        // A collapsed tree node passes its changed code value on to the rows below it.
        const bool propagates = subfile.GetPropagateToTreeMembers() != 0 && row->IsGroupRow() != 0 &&
                                groupMode == 1 && row->IsCollapsed() != 0;
        // The row's own elements above are written even when none of its fields is changed.
        for (xfFieldModel* field : row->GetFields()) {
            if (!field->IsChanged()) {
                continue;
            }
            if (propagates && field->MatchesName(subfile.GetCodeFieldName())) {
                // Called before this row's value is written and while the loop is still at row i,
                // so the rows after it are examined once the value has been passed on.
                subfile.PropagateGroupValue(*row, *field, i);
            }
            if (xmlNodePtr node = xfXmlNewTextChildWW(rowElement, nullptr, field->GetXmlSafeName(),
                                                      field->GetShownText())) {
                xfXmlSetPropW(node, "O", field->GetName());
            }
        }
    }
}

// Settles the operation first, then whether the file may be used, then its size, and only then
// encodes and removes it. The order matters: the changed mark and the file must both survive when
// the document is too big.
void xfKestrav400Request::AddDocumentField(xmlNodePtr element, xfFieldModel& field) {
    const int key = m_formatValues.lastKeyId;
    const wchar_t* operation = nullptr;
    // A key id of 0 is no key: a field without a delete key is never deleted because no key was noted.
    if (key != 0 && key == field.GetSaveKeyId()) {
        operation = L"save";
    } else if (key != 0 && key == field.GetDeleteKeyId()) {
        operation = L"delete";
    } else if (key != 0 && key == field.GetLoseKeyId()) {
        operation = L"lose";
    } else if (field.GetSaveKeyId() == 0) {
        // A field with no save key is saved with whatever key sends the request, unless that key
        // is its delete or lose key. It therefore passes the next test even when unchanged.
        operation = L"save";
    }
    if (!field.IsChanged() && operation == nullptr) {
        return;
    }
    const std::filesystem::path path = xfToPath(field.GetValue());
    if (!isInsideTempFolder(path)) {
        // The mark is cleared so that the same path is not tried again as a change. An empty path
        // also ends here, without a trace, as it simply means there is no document.
        field.SetChanged(false);
        if (!path.empty()) {
            xfTraceFormat(L"BuildFormatRequest: the document \"%s\" of %s lies outside the temporary folder: "
                          L"not sent, not deleted",
                          field.GetValue(), field.GetName());
        }
        return;
    }
    std::error_code ec;
    const std::uintmax_t size =
        std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
    // The error is tested first because a failed size query returns the largest possible number,
    // which would look like a file that is too big. A file of exactly the limit is still sent.
    if (!ec && size > kMaxDocumentBytes) {
        // The user's document is all there is of it: it stays, changed, and goes with a later key once
        // it fits.
        xfTraceFormat(L"BuildFormatRequest: the document of %s is too big to send; kept", field.GetName());
        xfMessageBoxRequest box;
        box.text = std::wstring(kTextDocumentTooBig) + L"\n" + xfFromPath(path);
        box.icon = xfMsgIcon::Warning;
        xfMessageBox(box);
        return;
    }
    // Stands after the size test on purpose: a document that was kept back must still count as
    // changed for the next request.
    field.SetChanged(false);
    if (!ec && size > 0) {
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        if (in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            CBase64Coder coder;
            coder.EncodeBytes(bytes.data(), bytes.size());
            if (xmlNodePtr node = xfXmlNewTextChildWA(element, nullptr, field.GetXmlSafeName(),
                                                      std::string(coder.EncodedView()).c_str())) {
                // Only the file's bare name goes out, not the local folder; storeDocument likewise
                // works from a bare name when a document comes in.
                xfXmlSetPropW(node, "name", xfFromPath(path.filename()));
                xfXmlSetProp(node, "encoding", "base64");
                // Null when the field has a save key, was changed, and the key noted is none of
                // its own; the content then goes without an operation attribute.
                if (operation != nullptr) {
                    xfXmlSetPropWA(node, operation, "Y");
                }
            }
        }
    }
    // The error code is ignored, so a file that is already gone does not disturb the request.
    std::filesystem::remove(path, ec);
}
