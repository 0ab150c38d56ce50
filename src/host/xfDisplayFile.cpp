/*
 * Keeps a packed local copy of one display file's description in step with the host and builds the
 * format and field models from it. Load compares the host's stamp with the container's time,
 * downloads and repacks on a difference, then hands over to ParseLocalFile, which unpacks, checks
 * and walks the XML. The walk is recursive: ReadComponents passes elements to ReadComponent, a
 * format goes on to ReadFormat, and that returns to ReadComponents for what the format holds.
 * WithinBounds has to run before the walk, which counts nothing itself.
 */
#include "xfDisplayFile.h"

#include "WDFFile.h"
#include "xfCatalogueFiles.h"
#include "xfDescriptionLimits.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfHostDates.h"
#include "xfKestrav400Session.h"
#include "xfPathConfinement.h"
#include "xfSubfileModelEx.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <algorithm>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The XFSTYP values that tell a format from a field. An element with another value, or none, is
// passed over by the count and by the walk alike.
constexpr int kComponentFormat = 0;
constexpr int kComponentField = 1;

// The first top-level element of that name.
xmlNodePtr topElement(xmlDocPtr doc, const char* name) {
    // A null document gives null, so the result of a failed parse can be passed straight in.
    for (xmlNodePtr node = doc ? doc->children : nullptr; node; node = node->next) {
        if (xfXmlIsElement(node, name)) {
            return node;
        }
    }
    return nullptr;
}

xmlNodePtr firstElementChild(xmlNodePtr node) {
    for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

xfDisplayFile::xfDisplayFile(std::wstring_view library, std::wstring_view displayFile)
    : m_library(library), m_displayFile(displayFile) {}

xfDisplayFile::~xfDisplayFile() = default;

// ---------------------------------------------------------------------------
// Local paths

fs::path xfDisplayFile::FormatLocalPath(std::wstring_view extension) const {
    // Both names are the host's: reduced to bare names, they can only ever name a folder of the XML
    // folder and a file in it.
    const std::wstring library = xfConfineName(m_library);
    const std::wstring name = xfConfineName(m_displayFile);
    // The empty path is the refusal: FormatLocalPaths turns it into false, and Load then stops
    // before it asks the host.
    if (library.empty() || name.empty() || !xfIsPlainFolderName(name)) {
        return {};
    }
    return xfCatalogueFile(library, xfToUtf8(name + L'.' + std::wstring(extension)));
}

bool xfDisplayFile::FormatLocalPaths() {
    m_containerPath = FormatLocalPath(L"wdf");
    m_descriptionPath = FormatLocalPath(L"xml");
    return !m_containerPath.empty() && !m_descriptionPath.empty();
}

bool xfDisplayFile::GetLocalFileTime(const fs::path& path, std::time_t& time) {
    xfFileStatus status;
    if (path.empty() || !xfGetFileStatus(path, status) || status.isFolder) {
        return false;
    }
    time = status.creationTime;
    return true;
}

// ---------------------------------------------------------------------------
// The host's copy

bool xfDisplayFile::GetHostDateTime(xfKestrav400Session& session, std::wstring_view displayFile,
                                    std::wstring_view library, long ccsid, std::time_t& time) {
    // The session takes the library first here but the display file first in GetDisplayFile. Both
    // are string views, so a swap would compile unnoticed.
    if (session.GetDisplayFileDate(library, displayFile, ccsid) <= 0) {
        return false;
    }
    const xfXmlDocument doc(xfXmlParseMemory(session.GetAnswer()));
    xmlNodePtr head = firstElementChild(topElement(doc.get(), "KVDOC"));
    // KVHEAD is accepted only as the first element inside KVDOC; text nodes before it, such as
    // line breaks, do not count.
    if (!xfXmlIsElement(head, "KVHEAD")) {
        return false;
    }
    std::optional<std::wstring> date;
    std::optional<std::wstring> clock;
    for (xmlNodePtr child = head->children; child; child = child->next) {
        if (xfXmlIsElement(child, "DSPFDATE")) {
            // An element without text counts as present with an empty string, so it goes on to the
            // conversion below instead of being taken as missing.
            date = xfXmlGetNodeTextW(child).value_or(std::wstring());
        } else if (xfXmlIsElement(child, "DSPFTIME")) {
            clock = xfXmlGetNodeTextW(child).value_or(std::wstring());
        }
    }
    if (!date || !clock) {
        return false;
    }
    // Digits that make no real date or time tell nothing: as if the host had given none.
    const std::optional<std::time_t> stamp = xfHostStampToLocalTime(*date, *clock);
    if (!stamp) {
        xfTraceFormat(L"xfDisplayFile::GetHostDateTime: \"%s\" \"%s\" is no date and time", *date, *clock);
        return false;
    }
    time = *stamp;
    return true;
}

int xfDisplayFile::Load(xfKestrav400Session& session, std::wstring_view library,
                        std::wstring_view displayFile, long ccsid, xfFormatModel& master) {
    m_library = library;
    m_displayFile = displayFile;
    if (!FormatLocalPaths()) {
        xfTraceFormat(L"xfDisplayFile::Load: %s/%s names no local file", m_library, m_displayFile);
        return 0;
    }
    std::time_t hostTime = 0;
    // The result can be ignored: a failure leaves hostTime at 0, and 0 forces the download below.
    GetHostDateTime(session, displayFile, library, ccsid, hostTime);
    std::time_t localTime = 0;
    const bool cached = GetLocalFileTime(m_containerPath, localTime);
    // Any difference counts, not only a newer host. With the container at 1700000000, a host time
    // of 1700000000 keeps it, while 1600000000 fetches the description again.
    if (!cached || hostTime == 0 || localTime != hostTime) {
        xfDeleteFile(m_descriptionPath);
        const long size = session.GetDisplayFile(displayFile, library, ccsid,
                                                 xfGetEnvironment()->GetSessionConfig(), m_descriptionPath);
        // When the download brings nothing, the container already there stays untouched and is
        // still read below, so an older copy serves while the host gives none.
        if (size > 0) {
            // A container is replaced only by a whole new one, and only that one takes the host's time.
            WDFFile container;
            bool packed = false;
            if (container.Open(m_containerPath,
                               WDFFile::modeCreate | WDFFile::modeWrite | WDFFile::shareDenyWrite)) {
                packed = container.CreateFrom(m_descriptionPath) > 0;
                // Close stands left of the && so that it runs after a failed pack too. It is also
                // what puts the new container at its path, so the time can only be set after it.
                packed = container.Close() && packed;
            }
            if (packed && hostTime > kMinimumHostTime) {
                xfSetFileTime(m_containerPath, hostTime);
            }
        }
        // The downloaded text goes even when packing failed, because ParseLocalFile reads only
        // what it unpacks from the container itself.
        xfDeleteFile(m_descriptionPath);
    }
    return ParseLocalFile(m_containerPath, master);
}

// ---------------------------------------------------------------------------
// The walk

int xfDisplayFile::ParseLocalFile(const fs::path& containerPath, xfFormatModel& master) {
    // The member path is empty when no paths were formed on this object; the description is then
    // unpacked beside the container, "A.wdf" giving "A.xml".
    fs::path description = m_descriptionPath;
    if (description.empty()) {
        description = fs::path(containerPath).replace_extension(".xml");
    }
    long extracted = 0;
    WDFFile container;
    if (container.Open(containerPath, WDFFile::modeRead)) {
        xfDeleteFile(description);
        extracted = container.ExtractTo(description);
        container.Close();
        xfHideFile(description);
    }
    // These two are cleared even when nothing was extracted, so after a result of 0 the master no
    // longer holds those of the display file read before.
    master.GetHelpDocuments().RemoveAndDeleteAll();
    master.DeleteKeyAttributes();
    int result = 0;
    if (extracted > 0) {
        GetLocalFileTime(containerPath, m_descriptionTime);
        const xfXmlDocument doc(xfXmlParseFile(description));
        xmlNodePtr root = topElement(doc.get(), "DSPFILE");
        if (root != nullptr && !WithinBounds(root)) {
            xfTraceFormat(L"xfDisplayFile::ParseLocalFile: %s holds more than a display file can",
                          xfFromPath(containerPath));
            // A refused description is not kept: the next load fetches the host's again.
            xfDeleteFile(containerPath);
            // Clearing the root instead of returning skips the walk but still reaches the deletion
            // of the unpacked description at the end.
            root = nullptr;
        }
        if (root != nullptr) {
            master.ReadDescription(root);
            for (xmlNodePtr child = root->children; child; child = child->next) {
                if (xfXmlIsElement(child, "CHILDREN")) {
                    ReadComponents(child, master);
                } else if (xfXmlIsElement(child, "ATTRS")) {
                    ReadAttributes(child, master);
                }
            }
            // Both run once, after the whole tree has been read, rather than once per format.
            master.UpdateOverlay();
            master.MarkLinkedSubfileFields();
            result = 1;
        }
    }
    xfDeleteFile(description);
    return result;
}

namespace {

// Totals for the whole description, handed by reference through the recursion.
struct DescriptionCount {
    int formats = 0;
    int fields = 0;
};

// Counts the components of one CHILDREN element and of the formats within it; false as soon as a bound is
// passed. The parser's own nesting limit bounds the depth.
bool countWithinBounds(xmlNodePtr children, DescriptionCount& count) {
    // Starts at 0 for each CHILDREN element, while the totals in count run on. Two formats of 10
    // fields each bring this to 10 twice and count.fields to 20.
    int fields = 0;
    for (xmlNodePtr child = children->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        const std::optional<std::wstring> kindText = xfXmlGetPropW(child, "XFSTYP");
        // The kind is read just as ReadComponent reads it. The two must stay alike, or the walk
        // would build elements that were never counted. An empty optional equals neither constant.
        const std::optional<std::uint32_t> kind = kindText ? xfReadUnsigned(*kindText) : std::nullopt;
        if (kind == static_cast<std::uint32_t>(kComponentField)) {
            // The increment comes before the comparison, so the limit itself is still allowed:
            // with a limit of 3 the third field passes and the fourth ends the count.
            if (++fields > kMaxFormatFields || ++count.fields > kMaxDisplayFileFields) {
                return false;
            }
        } else if (kind == static_cast<std::uint32_t>(kComponentFormat)) {
            if (++count.formats > kMaxDisplayFileFormats) {
                return false;
            }
            // Only formats are entered, as in ReadFormat; a field's own child elements are not
            // counted as components.
            for (xmlNodePtr inner = child->children; inner; inner = inner->next) {
                if (xfXmlIsElement(inner, "CHILDREN") && !countWithinBounds(inner, count)) {
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

bool xfDisplayFile::WithinBounds(xmlNodePtr root) {
    // One count serves all top-level CHILDREN elements, so splitting the components among several
    // does not restart the totals.
    DescriptionCount count;
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (xfXmlIsElement(child, "CHILDREN") && !countWithinBounds(child, count)) {
            return false;
        }
    }
    return true;
}

void xfDisplayFile::ReadComponents(xmlNodePtr children, xfFormatModel& parent) {
    for (xmlNodePtr child = children->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            ReadComponent(child, parent);
        }
    }
}

void xfDisplayFile::ReadComponent(xmlNodePtr element, xfFormatModel& parent) {
    const std::optional<std::wstring> kindText = xfXmlGetPropW(element, "XFSTYP");
    const std::optional<std::uint32_t> kind = kindText ? xfReadUnsigned(*kindText) : std::nullopt;
    if (kind == static_cast<std::uint32_t>(kComponentFormat)) {
        ReadFormat(element, parent);
    } else if (kind == static_cast<std::uint32_t>(kComponentField)) {
        // The field takes its name without the format's prefix, its kind, and its leading ATTRS.
        if (std::unique_ptr<xfFieldModel> field = xfFieldModel::CreateFromElement(element, &parent)) {
            parent.AddFieldModel(std::move(field));
        }
    }
}

void xfDisplayFile::ReadFormat(xmlNodePtr element, xfFormatModel& parent) {
    const std::optional<std::wstring> name = xfXmlGetPropW(element, "XFFMTN");
    const std::optional<std::wstring> type = xfXmlGetPropW(element, "XFTYPE");
    // The return comes before any child is read, so a format without a name or type is left out
    // together with everything beneath it.
    if (!name || name->empty() || !type) {
        return;
    }
    std::unique_ptr<xfFormatModel> format;
    if (xfReadDecimal(*type) == kRecordTypeSubfile) {
        format = std::make_unique<xfSubfileModelEx>();
    } else {
        format = std::make_unique<xfFormatModel>();
    }
    // Has to come before the search below, which compares the format's own row.
    format->ReadDescription(element);
    // The unique_ptr is moved into the parent below, but the object itself stays where it is, so
    // this reference goes on serving for the children.
    xfFormatModel& added = *format;
    // Formats stand among their parent's in order of row; a format goes before the first one further
    // down, after those on its own row, so equal rows keep their reading order.
    const xfBaseModelList& contained = parent.GetContainedModels();
    // With formats on rows 3, 5 and 9, a new one on row 5 stops at the 9 and goes in at index 2.
    // Models of other kinds are never chosen as the place, yet they count towards the index.
    const auto below = std::find_if(contained.begin(), contained.end(), [&added](const auto& model) {
        return model->GetKind() == xfModelKind::Format && model->GetPosY() > added.GetPosY();
    });
    if (contained.IsEmpty() || below == contained.end()) {
        parent.AddFormatModel(std::move(format));
    } else {
        parent.InsertFormatModel(static_cast<std::size_t>(below - contained.begin()), std::move(format));
    }
    // The children are read only once the format stands in its parent, so nested formats and
    // fields are added to a format that is already part of the tree.
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (xfXmlIsElement(child, "CHILDREN")) {
            ReadComponents(child, added);
        } else if (xfXmlIsElement(child, "ATTRS")) {
            ReadAttributes(child, added);
        }
    }
    // Asked after the children are in. The qualified calls set the size in each of the two bases
    // and bypass any override in the format model; an extent of 0 or less leaves both as they are.
    if (const int extent = added.GetSizeY(); extent > 0) {
        added.xfBaseModel::SetSizeY(extent);
        added.xfFormat::SetSizeY(extent);
    }
}

void xfDisplayFile::ReadAttributes(xmlNodePtr attrs, xfFormatModel& model) {
    for (xmlNodePtr child = attrs->children; child; child = child->next) {
        if (!xfXmlIsElement(child, "ATTR")) {
            continue;
        }
        // An ATTR that yields no attribute is skipped and the ones after it are still read.
        if (std::unique_ptr<xfAttribute> entry = xfReadAttributeElement(child)) {
            model.AddAttribute(std::move(entry));
        }
    }
}

// ---------------------------------------------------------------------------
// Window-format stack entries

std::wstring xfDisplayFile::FormatFieldList(const xfWindowStackEntry& entry) {
    return xfFormatWindowStackEntry(entry);
}

void xfDisplayFile::ParseFieldList(std::wstring_view text, xfWindowStackEntry& entry) {
    constexpr std::size_t kKey = xfWindowStackEntry::kKeyLength;
    // The entry is emptied before the text is read, so the text must not be a view into the
    // entry's own strings.
    entry = {};
    entry.key.assign(text.substr(0, std::min(text.size(), kKey)));
    // The character after the key is dropped without a look at what it is. A text of 19 characters
    // or fewer leaves the rest empty.
    std::wstring_view rest = text.size() > kKey + 1 ? text.substr(kKey + 1) : std::wstring_view();
    // If "REC1,WIN1,X,N" follows the key, the three parts become "REC1", "WIN1" and "X", and "N"
    // remains for the flag. Without a comma a part takes all that is left and the later ones stay
    // empty.
    for (std::wstring* part : {&entry.recordName, &entry.windowRecordName, &entry.further}) {
        const std::size_t comma = rest.find(L',');
        part->assign(rest.substr(0, comma));
        rest = comma == std::wstring_view::npos ? std::wstring_view() : rest.substr(comma + 1);
    }
    // A text that ends before the flag gives true, since an empty rest does not begin with "N".
    entry.flag = !rest.starts_with(L'N');
}
