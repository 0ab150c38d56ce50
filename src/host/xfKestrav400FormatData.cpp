// The format data of an answer put into the record-format models: one child of "KVFMTS" per format.
#include "CBase64Coder.h"
#include "xfDescriptionLimits.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfKestrav400Response.h"
#include "xfNumberText.h"
#include "xfPathConfinement.h"
#include "xfSubfileModel.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// A 5250 subfile holds at most 9,999 records: a record number outside 1 to 9,999 names none, and rows are
// never added toward it.
constexpr std::int32_t kMaxSubfileRecord = 9999;
// The indicators of a row header are read up to this many characters.
constexpr std::size_t kMaxRowIndicatorText = 79;

// In each pair the first keyword is looked for before the second. The first one's value is kept as
// the message text, while the second only sets a mark.
constexpr int kKeywordErrorMessage = 2052;
constexpr int kKeywordErrorMessageOnly = 2053;
constexpr int kKeywordSubfileMessage = 2145;
constexpr int kKeywordSubfileMessageOnly = 2146;
// Consulted for an empty value of a field with a value list: 2037 is tried first, and 2038 only
// when the field has no 2037.
constexpr int kKeywordDefault2037 = 2037;
constexpr int kKeywordDefault2038 = 2038;

// These two kinds are measured by their box, columns by lines, and not by the declared length
// alone.
constexpr int kKindMultiline = 45;
constexpr int kKindMultilineReadOnly = 48;
constexpr int kKindMessage = 806;
// The longest value any field carries from an answer: the longest field a display file declares.
constexpr std::size_t kMaxCarriedValue = static_cast<std::size_t>(kFieldLengthRange.high);

// How many characters of an answer's value a field keeps. A field's value comes from the host program's
// record, so it holds at most the field's length; a numeric field's digits may come with a sign and a
// decimal point; a multi-line box holds what its lines show, each line with its line end. Hidden fields
// (lists and keys the screen does not show), message fields, documents (the path of their file, or the
// text itself) and fields of no declared length carry what the host puts in them, up to the longest field
// a display file declares.
std::size_t valueCapacity(const xfFieldModel& field) {
    const int kind = field.GetComponentKind();
    const int length = field.GetLength();
    // These cases skip the length arithmetic below, which also keeps a negative length from
    // turning into a huge unsigned number in the cast.
    if (length <= 0 || field.GetHiddenFlag() != 0 || kind == kFieldKindLargeObject || kind == kKindMessage) {
        return kMaxCarriedValue;
    }
    std::size_t capacity = static_cast<std::size_t>(length);
    if (field.GetDataType() == L'N') {
        // One place for the sign and one for the decimal point: a numeric field of length 7 keeps
        // 9 characters.
        capacity += 2;
    } else if (kind == kKindMultiline || kind == kKindMultilineReadOnly) {
        const std::size_t columns = static_cast<std::size_t>(std::max(field.GetSizeX(), 0));
        const std::size_t lines = static_cast<std::size_t>(std::max(field.GetSizeY(), 1));
        // The larger of declared length and box area counts, plus two characters of line end per
        // line. A box of 40 columns and 5 lines with length 100 keeps max(100, 200) + 10 = 210
        // characters.
        capacity = std::max(capacity, columns * lines) + 2 * lines;
    }
    return std::min(capacity, kMaxCarriedValue);
}

bool isName(const xmlNode* node, const char* name) {
    return node->name != nullptr && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Row header elements carry the format's tag in front of a fixed ending, so only the ending can be
// compared. The length test comes first because the subtraction below would otherwise point before
// the start of the name.
bool nameEndsWith(const xmlNode* node, const char* suffix) {
    if (node->name == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(node->name));
    const std::size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength &&
           std::strcmp(reinterpret_cast<const char*>(node->name) + length - suffixLength, suffix) == 0;
}

// An element passed in comes back itself, so a loop must pass node->next to move on. Text nodes
// and comments between elements are passed over.
xmlNodePtr nextElement(xmlNodePtr node) {
    while (node != nullptr && node->type != XML_ELEMENT_NODE) {
        node = node->next;
    }
    return node;
}

// The value of an element: its first child's text when that child is text, else empty.
std::wstring elementText(xmlNodePtr element) {
    return xfXmlGetTextW(element->children);
}

// The number of an element's text, stopping at the ends of the 32-bit range.
std::int32_t elementNumber(xmlNodePtr element) {
    return xfReadInt(elementText(element));
}

// Kinds 35 and 49 carry "#" as "%" or "£" from the host's code page.
void restoreHashes(std::wstring& value) {
    for (const wchar_t mark : {L'%', L'\u00A3'}) {
        // Only a value that starts with the mark is changed, but then every occurrence in it is:
        // "%A%1" becomes "#A#1", while "A%1" stays as it is.
        if (!value.empty() && value.front() == mark) {
            std::replace(value.begin(), value.end(), mark, L'#');
        }
    }
}

// The keyword value without its enclosing apostrophes and surrounding blanks.
std::wstring defaultValue(const xfAttribute& entry) {
    std::wstring text = entry.value.empty() ? entry.valueText : entry.value;
    const auto trim = [](std::wstring& t) {
        const std::size_t first = t.find_first_not_of(L' ');
        if (first == std::wstring::npos) {
            t.clear();
            return;
        }
        t = t.substr(first, t.find_last_not_of(L' ') - first + 1);
    };
    // Trimming runs before and after the apostrophes are taken off, since blanks may stand on both
    // sides of them: "  ' AB ' " becomes "' AB '", then " AB ", then "AB". A quoted blank
    // therefore ends up empty.
    trim(text);
    // The size test keeps a lone apostrophe, which is both front and back, from being taken for a
    // pair.
    if (text.size() >= 2 && text.front() == L'\'' && text.back() == L'\'') {
        text = text.substr(1, text.size() - 2);
    }
    trim(text);
    return text;
}

// The first entry of the keyword whose condition holds with the format's indicators.
const xfAttribute* firstInForce(const xfBaseModel& model, int keywordId, const xfInd99Model& indicators) {
    std::vector<xfAttribute*> entries;
    model.CollectAttributes(keywordId, entries);
    for (const xfAttribute* entry : entries) {
        // An entry without a condition is in force whatever the indicators say, so it hides the
        // entries that come after it.
        if (entry->condition.empty() || indicators.TestCondition(entry->condition)) {
            return entry;
        }
    }
    return nullptr;
}

// The row of that record number; rows are added (numbered on from the last) until it exists.
xfSubfileRow* rowForRecord(xfSubfileModel& subfile, std::int32_t recordNumber) {
    xfSubfileRows& rows = subfile.GetAllRows();
    for (int i = rows.GetCount() - 1; i >= 0; --i) {
        if (rows.GetAt(i)->GetRecordNumber() == recordNumber) {
            return rows.GetAt(i);
        }
    }
    // With 3 rows and record 6 wanted, this adds rows 4 and 5 and the line below adds 6. The loop
    // ends only because NewRow makes the collection behind GetAllRows grow. The caller's limit on
    // record numbers bounds how many rows can be added.
    while (rows.GetCount() < recordNumber - 1) {
        subfile.NewRow(rows.GetCount() + 1);
    }
    return subfile.NewRow(recordNumber);
}

// Rows beyond the host's last record number go.
void removeRowsAfter(xfSubfileModel& subfile, std::int32_t last) {
    xfSubfileRows& all = subfile.GetAllRows();
    xfSubfileRows& shown = subfile.GetRows();
    // Backwards, because RemoveAt shifts the later rows down; a forward loop would step over the
    // row after each removal.
    for (int i = all.GetCount() - 1; i >= 0; --i) {
        xfSubfileRow* row = all.GetAt(i);
        if (row->GetRecordNumber() > last) {
            all.RemoveAt(i);
            // GetRows may be the very collection GetAllRows returns. When it is a separate one,
            // the row must leave it as well before the delete, or it would keep a pointer to a
            // freed row.
            if (&shown != &all) {
                shown.Remove(row);
            }
            delete row;
        }
    }
}

// A document's file: the bare name the host gave, in the temporary folder; the field names it, and the
// decoded content (when there is any) is written there.
void storeDocument(xmlNodePtr element, xfFieldModel& field, std::wstring_view hostName) {
    const std::wstring name = xfConfineName(hostName);
    const std::wstring folder = xfGetEnvironment()->GetTempDirectory();
    if (name.empty() || folder.empty()) {
        xfTraceFormat(L"DecodeFormatData: no file for the document name \"%s\" of %s", std::wstring(hostName),
                      field.GetName());
        return;
    }
    const std::filesystem::path path = xfToPath(folder) / xfToPath(name);
    std::error_code ec;
    // A file left under this name goes first, so an answer without usable content does not leave
    // the old content behind the field's path. A missing file is no error here; ec is ignored.
    std::filesystem::remove(path, ec);
    // The path is set before the content is looked at, so the field names its file even when
    // nothing gets written.
    field.SetValue(xfFromPath(path), true);
    xmlChar* content = xmlNodeGetContent(element);
    if (content == nullptr) {
        return;
    }
    CBase64Coder coder;
    const bool decoded = coder.DecodeText(reinterpret_cast<const char*>(content));
    // The text from xmlNodeGetContent belongs to the caller; freeing it before the result is
    // tested covers the early return too.
    xmlFree(content);
    if (!decoded || coder.GetDecodedSize() == 0) {
        return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(coder.GetDecodedBytes()),
              static_cast<std::streamsize>(coder.GetDecodedSize()));
}

} // namespace

// An output whose attribute is absent keeps what the caller put there. Callers rely on this: they
// preset lookupName with the element's name, which "O" then replaces, and bNumber with -1. An
// attribute that is present but empty does overwrite its output with an empty text.
void xfKestrav400Response::ReadAttributes(xmlNodePtr element, std::wstring& lookupName, std::wstring& eName,
                                          std::wstring& mText, std::int32_t& bNumber, std::wstring& fileName,
                                          std::wstring& encoding) {
    for (xmlAttrPtr a = element != nullptr ? element->properties : nullptr; a != nullptr; a = a->next) {
        const char* name = reinterpret_cast<const char*>(a->name);
        std::wstring* target = nullptr;
        if (std::strcmp(name, "O") == 0) {
            target = &lookupName;
        } else if (std::strcmp(name, "E") == 0) {
            target = &eName;
        } else if (std::strcmp(name, "M") == 0) {
            target = &mText;
        } else if (std::strcmp(name, "name") == 0) {
            target = &fileName;
        } else if (std::strcmp(name, "encoding") == 0) {
            // "B" is the one known attribute that leaves target null; it passes this chain and is
            // read as a number below. Names not listed are skipped.
            target = &encoding;
        } else if (std::strcmp(name, "B") != 0) {
            continue;
        }
        std::wstring value = xfXmlGetPropW(element, name).value_or(std::wstring());
        if (target != nullptr) {
            *target = std::move(value);
        } else {
            bNumber = xfReadInt(value);
        }
    }
}

// Walks the header elements up to the one ending in "ADC" and hands back the element after it as
// the row's first field. That element therefore closes the header: without it next stays null and
// the row gets no field values. For RRN, IND99, READC, NAME the result is next = NAME.
void xfKestrav400Response::ReadRowHeader(xmlNodePtr row, std::int32_t& recordNumber, std::wstring& indicators,
                                         wchar_t& readc, xmlNodePtr& next) {
    // A row without a record number counts as record 1, which DecodeFormatData takes as the start
    // of a new list.
    recordNumber = 1;
    next = nullptr;
    for (xmlNodePtr c = nextElement(row != nullptr ? row->children : nullptr); c != nullptr;
         c = nextElement(c->next)) {
        if (nameEndsWith(c, "RRN")) {
            recordNumber = elementNumber(c);
        } else if (nameEndsWith(c, "D99")) {
            indicators = elementText(c).substr(0, kMaxRowIndicatorText);
        } else if (nameEndsWith(c, "ADC")) {
            const std::wstring flag = elementText(c);
            readc = flag.empty() ? L' ' : flag.front();
            next = nextElement(c->next);
            return;
        }
    }
}

// Walks the children in document order. Each is a row, a field of the format, or one of the named
// state values, tried in that order. The order in the answer matters: message conditions are
// tested against the indicators unpacked so far. The result counts the elements seen, including
// refused rows and unknown names.
long xfKestrav400Response::DecodeFormatData(xmlNodePtr element, xfFormatModel* format) {
    if (element == nullptr || format == nullptr) {
        return 0;
    }
    xfSubfilePosition& position = format->GetSubfilePosition();
    // Only these members start afresh with each answer; page, firstLine and lastRecord keep their
    // earlier values until an element brings new ones.
    position.topRrn = position.lastRrn = position.lastRecordSent = position.rollTop = 1;
    position.endOfSubfile = 0;
    format->DeleteKeyword810Fields();
    // Null for an ordinary format; its KVROW elements are then counted but not read.
    auto* subfile = dynamic_cast<xfSubfileModel*>(format);
    xfFormatJob* job = format->GetJob();
    const std::wstring endOfFileName = format->GetName() + L"EOF";

    long handled = 0;
    for (xmlNodePtr x = nextElement(element->children); x != nullptr; x = nextElement(x->next)) {
        ++handled;
        if (isName(x, "KVROW")) {
            if (subfile == nullptr) {
                continue;
            }
            std::int32_t recordNumber = 1;
            std::wstring indicators;
            wchar_t readc = L' ';
            xmlNodePtr first = nullptr;
            ReadRowHeader(x, recordNumber, indicators, readc, first);
            // Must stand before rowForRecord, which would add rows up to whatever number it is
            // given. A refused row leaves the existing rows and the position untouched.
            if (recordNumber < 1 || recordNumber > kMaxSubfileRecord) {
                xfTraceFormat(L"DecodeFormatData: record number %d of %s refused", recordNumber,
                              format->GetName());
                continue;
            }
            // Record 1 begins the list again, so the old rows go. A later page, starting at record
            // 11 for instance, is added to the rows already there.
            if (recordNumber == 1) {
                subfile->DeleteAllRows();
            }
            xfSubfileRow* row = rowForRecord(*subfile, recordNumber);
            row->GetIndicators().UnpackIndicators(indicators, true);
            row->SetChangeCode(readc);
            row->SetRecordNumber(recordNumber);
            // Follows the latest accepted row; an SFLLASTRSNT element further on in the answer
            // overrides it.
            position.lastRecordSent = recordNumber;
            for (xmlNodePtr f = first; f != nullptr; f = nextElement(f->next)) {
                DecodeRowField(f, *row);
            }
            continue;
        }

        // The element's name is only the fallback; an "O" attribute holds the name to look up when
        // the two differ.
        std::wstring lookup = xfFromUtf8(reinterpret_cast<const char*>(x->name));
        std::wstring eName;
        std::wstring mText;
        std::int32_t bNumber = -1;
        std::wstring fileName;
        std::wstring encoding;
        // Asked separately because ReadAttributes leaves the same empty text for a missing name
        // and for an empty one; DecodeField tells them apart by the pointer.
        bool hasFileName = xmlHasProp(x, reinterpret_cast<const xmlChar*>("name")) != nullptr;
        ReadAttributes(x, lookup, eName, mText, bNumber, fileName, encoding);
        // Fields are looked up before the state names below, so a field that bears one of those
        // names receives the element. The original name is the second choice.
        xfFieldModel* field = format->FindField(lookup, false);
        if (field == nullptr) {
            field = format->FindFieldByOriginalName(lookup);
        }
        if (field != nullptr) {
            DecodeField(x, *format, *field, mText, hasFileName ? &fileName : nullptr);
            continue;
        }

        const std::wstring text = elementText(x);
        // An element without text leaves the member alone; reading the empty text as a number
        // would overwrite a value that was not sent.
        const auto setWhenGiven = [&](int& member) {
            if (!text.empty()) {
                member = xfReadInt(text);
            }
        };
        if (lookup == format->GetIndicatorTagByName() || lookup == format->GetIndicatorTagByTag()) {
            format->GetIndicators().UnpackIndicators(text, true);
            // Tested straight after the unpacking, so the keyword conditions see the indicators
            // this element brought.
            if (format->GetRecordType() == kRecordTypeSubfileControl && job != nullptr) {
                xfErrorMessageMarks& marks = job->GetErrorMessageMarks();
                if (marks.flags[2] == 0 && marks.flags[1] == 0) {
                    if (const xfAttribute* entry =
                            firstInForce(*format, kKeywordSubfileMessage, format->GetIndicators())) {
                        marks.flags[2] = 1;
                        marks.texts[1] = entry->value;
                    } else if (firstInForce(*format, kKeywordSubfileMessageOnly, format->GetIndicators())) {
                        marks.flags[3] = 1;
                    }
                }
            }
        } else if (lookup == L"SFLROLLTOP") {
            setWhenGiven(position.rollTop);
        } else if (lookup == L"SFLTOPRRN") {
            setWhenGiven(position.topRrn);
        } else if (lookup == L"SFLLASTREC") {
            setWhenGiven(position.lastRecord);
        } else if (lookup == L"SFLLASTRSNT") {
            setWhenGiven(position.lastRecordSent);
        } else if (lookup == L"SFLPAG") {
            setWhenGiven(position.page);
        } else if (lookup == L"SFLFLINE") {
            setWhenGiven(position.firstLine);
        } else if (lookup == L"SFLLASTRRN") {
            if (!text.empty()) {
                // Takes effect at this point of the answer: with rows 1 to 20 held and "12"
                // received, rows 13 to 20 are deleted, but a row element that comes later can add
                // rows again.
                position.lastRrn = xfReadInt(text);
                if (subfile != nullptr) {
                    removeRowsAfter(*subfile, position.lastRrn);
                }
            }
        } else if (lookup == endOfFileName) {
            // Once set, the mark holds for the rest of the answer; a later element without "Y"
            // does not clear it.
            if (position.endOfSubfile == 0) {
                position.endOfSubfile = text.starts_with(L'Y') ? 1 : 0;
            }
        }
    }
    return handled;
}

void xfKestrav400Response::CutToField(std::wstring& value, const xfFieldModel& field) {
    // The limit comes from the field's description and not from the answer, so an overlong value
    // loses its tail before it reaches the model.
    const std::size_t capacity = valueCapacity(field);
    if (value.size() <= capacity) {
        return;
    }
    // One line per answer, however many of its values were cut.
    if (!m_valuesCutTraced) {
        m_valuesCutTraced = true;
        xfTraceFormat(L"DecodeFormatData: values longer than their fields were cut (first: %s, %u characters "
                      L"to %u)",
                      field.GetName(), value.size(), capacity);
    }
    value.resize(capacity);
}

void xfKestrav400Response::DecodeRowField(xmlNodePtr element, xfSubfileRow& row) {
    std::wstring lookup = xfFromUtf8(reinterpret_cast<const char*>(element->name));
    std::wstring eName;
    std::wstring mText;
    std::int32_t bNumber = -1;
    std::wstring fileName;
    std::wstring encoding;
    const bool hasFileName = xmlHasProp(element, reinterpret_cast<const xmlChar*>("name")) != nullptr;
    ReadAttributes(element, lookup, eName, mText, bNumber, fileName, encoding);
    // The row's values are written in place: a row keeps no field models until somebody asks for them.
    const int index = row.FindLastFieldIndex(lookup);
    if (index < 0) {
        return;
    }
    // The column's description is preferred because asking the row for its own field model would
    // create one. GetField is called only for a document, or when no description exists.
    xfFieldModel* column = row.GetFieldSource(index);
    if (column != nullptr && column->GetCommandFlag(1) == -1) {
        column->UpdateCommonActionFlags();
    }
    // Set before the document branch, so a document column gets its M text too; DecodeField, in
    // contrast, sets it only for a field that takes a plain value.
    row.SetMAttribute(index, mText);
    // A document column whose element has no name attribute goes on as plain text, cut and stored
    // like other values.
    if (column != nullptr && column->GetComponentKind() == kFieldKindLargeObject && hasFileName) {
        storeDocument(element, *row.GetField(index), fileName);
        return;
    }
    const xfFieldModel& described = column != nullptr ? *column : *row.GetField(index);
    std::wstring value = elementText(element);
    CutToField(value, described);
    const int kind = described.GetComponentKind();
    // Replacing marks does not change the length, so it can follow the cut.
    if (kind == 35 || kind == 49) {
        restoreHashes(value);
    }
    row.SetValue(index, value, true);
}

// Takes one value into a field of the format itself. The message marks are settled first, so they
// count even for a field that is a document or refuses the host's data; only then is the value
// read, cut, restored and set.
void xfKestrav400Response::DecodeField(xmlNodePtr element, xfFormatModel& format, xfFieldModel& field,
                                       const std::wstring& mText, const std::wstring* fileName) {
    if (xfFormatJob* job = format.GetJob()) {
        xfErrorMessageMarks& marks = job->GetErrorMessageMarks();
        // The first field with a message in force supplies the text; later fields do not replace
        // it.
        if (marks.flags[0] == 0) {
            if (const xfAttribute* entry =
                    firstInForce(field, kKeywordErrorMessage, format.GetIndicators())) {
                marks.flags[0] = 1;
                marks.texts[0] = entry->value;
            } else if (firstInForce(field, kKeywordErrorMessageOnly, format.GetIndicators())) {
                marks.flags[1] = 1;
            }
        }
    }
    const int kind = field.GetComponentKind();
    if (kind == kFieldKindLargeObject && fileName != nullptr) {
        storeDocument(element, field, *fileName);
        return;
    }
    if (field.GetCommandFlag(1) == -1) {
        field.UpdateCommonActionFlags();
    }
    // A field that refuses the host's data keeps its value, its M text and its changed state.
    if (!field.AcceptsHostData()) {
        return;
    }
    std::wstring value = elementText(element);
    CutToField(value, field);
    if (kind == 35 || kind == 49) {
        restoreHashes(value);
    }
    field.SetMAttribute(mText);
    field.SetValue(value, true);
    // For these kinds the shown text can differ from the value received. Marking the field changed
    // then matters, because the format request sends only changed fields: the host gets back what
    // the user actually sees.
    if (kind == 1 || kind == 5 || kind == 53) {
        const std::vector<std::wstring>& list = field.GetValueList();
        if (list.size() < 2) {
            field.SetChanged(field.GetShownText() != value);
        } else {
            if (!value.empty()) {
                field.SetChanged(field.GetShownText() != value);
            } else if (const xfAttribute* entry = field.FindAttribute(kKeywordDefault2037) != nullptr
                                                      ? field.FindAttribute(kKeywordDefault2037)
                                                      : field.FindAttribute(kKeywordDefault2038)) {
                field.SetValue(defaultValue(*entry), true);
                field.SetChanged(true);
            } else if (std::find(list.begin(), list.end(), L" ") != list.end()) {
                field.SetValue(L" ", true);
            }
            if (field.HasDisplayAttr(xfDisplayAttr::SetChangedData)) {
                field.SetChanged(true);
            }
        }
    } else if (kind == 806) {
        // The text joins the answer's messages only when the field is displayed, either already or
        // because its format is active, and the text is not empty.
        if (format.IsFormatActive(format.GetName())) {
            field.SetDisplayed(1);
        }
        if (field.IsDisplayed() != 0 && !field.GetShownText().empty()) {
            m_messages.Add(std::make_unique<xfKestrav400Message>(0, 0, field.GetShownText()));
        }
    }
    // Kept last: nothing here uses the field after its legend has been split.
    if (field.FindAttribute(kKeywordRemovableField) != nullptr) {
        field.SplitKeyLegend(format);
    }
}
