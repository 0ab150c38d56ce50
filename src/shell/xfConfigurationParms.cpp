/*
 * Moves the client's local settings between plain member values and their two stores, the profile
 * settings and the user's XML style file. The constructors read and the Save methods write, with
 * the same sections and keys on both sides, so a key changed in one place must change in the
 * other. Numbered settings count from 1 while the arrays count from 0. The style file is shared
 * with other content, so it is parsed, altered in place and replaced under a lock instead of being
 * written from scratch.
 */
#include "xfConfigurationParms.h"

#include "xfCatalogueFiles.h"
#include "xfFileHelpers.h"
#include "xfLockedFile.h"
#include "xfNumberText.h"
#include "xfProfile.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Reading and writing share these element names, so a value written by PutStyleValue is found
// again by ReadStyleFile.
constexpr const char* kStylesRoot = "XFSTYLES";
constexpr const char* kStyleEntry = "XFSTYLE";
constexpr const char* kFontSize = "FONTDIM";
constexpr const char* kSubfileOption = "SUBFILEOPT";
constexpr const char* kSubfileMinFont = "SUBFILEMINFONT";
// A style file holds a few dozen values; one larger than this is neither read nor rewritten.
constexpr std::uintmax_t kMaxStyleFileSize = 1024 * 1024;

// A size that cannot be read counts as not too large, so a missing file passes and can be created.
// Exactly 1048576 bytes is still accepted, one byte more is not.
bool TooLarge(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    return !ec && size > kMaxStyleFileSize;
}

// Makes a key or default text from its stem, as "Host" and 3 give "Host3".
std::wstring Numbered(const wchar_t* stem, int n) {
    return stem + std::to_wstring(n);
}

// Sets every element of that name among the XFSTYLE entries of the root; adds one to the first entry
// when none of them has it.
void PutStyleValue(xmlNodePtr root, const char* name, int value) {
    const std::string text = std::to_string(value);
    xmlNodePtr first = nullptr;
    bool found = false;
    for (xmlNodePtr entry = root->children; entry != nullptr; entry = entry->next) {
        // The children of a node include the white space between elements as text nodes, which are
        // skipped here.
        if (!xfXmlIsElement(entry, kStyleEntry)) {
            continue;
        }
        if (first == nullptr) {
            first = entry;
        }
        // The search goes on after a match. The reader lets a later value replace an earlier one,
        // so a duplicate left with its old number would win at the next start.
        for (xmlNodePtr child = entry->children; child != nullptr; child = child->next) {
            if (xfXmlIsElement(child, name)) {
                // xmlNodeSetContent expects text that is already escaped. A number in decimal
                // digits holds nothing that needs it.
                xmlNodeSetContent(child, reinterpret_cast<const xmlChar*>(text.c_str()));
                found = true;
            }
        }
    }
    // An element found in any entry is enough. If only the second entry has FONTDIM, that one is
    // set and the first gets none; a root without entries receives a new one first.
    if (!found) {
        if (first == nullptr) {
            first = xmlNewChild(root, nullptr, reinterpret_cast<const xmlChar*>(kStyleEntry), nullptr);
        }
        (void)xfXmlNewTextChild(first, nullptr, name, text.c_str());
    }
}

} // namespace

xfGenericParms::xfGenericParms() {
    for (int i = 0; i < kCompanies; ++i) {
        const int n = i + 1;
        m_names[static_cast<std::size_t>(i)] =
            xfGetProfileString(kUserSection, Numbered(L"RagioneSocialeDitta", n), Numbered(L"Ditta ", n));
        m_numbers[static_cast<std::size_t>(i)] =
            xfGetProfileInt(kUserSection, Numbered(L"NumeroDitta", n), n);
    }
}

// Writes all nine pairs, changed or not, so after the first Save the default names and numbers are
// stored values too.
void xfGenericParms::Save() const {
    for (int i = 0; i < kCompanies; ++i) {
        const int n = i + 1;
        xfWriteProfileString(kUserSection, Numbered(L"RagioneSocialeDitta", n),
                             m_names[static_cast<std::size_t>(i)]);
        xfWriteProfileInt(kUserSection, Numbered(L"NumeroDitta", n), m_numbers[static_cast<std::size_t>(i)]);
    }
}

// Without an environment there is no signed-on user to offer, and the default user name is empty.
xfConnectionParms::xfConnectionParms() {
    za400EnvironmentControl* env = xfGetEnvironment();
    m_hostName = xfGetProfileString(kClientServerSection, L"Hostname", L"");
    m_jobName = xfGetProfileString(kClientServerSection, L"Jobname", L"KV");
    m_userName = xfGetProfileString(kClientServerSection, L"Username", env != nullptr ? env->GetUser() : L"");
}

void xfConnectionParms::Save() const {
    xfWriteProfileString(kClientServerSection, L"Hostname", m_hostName);
    // The upper case is applied here as well as on the page, so a name put straight into m_jobName
    // is stored in the same form.
    xfWriteProfileString(kClientServerSection, L"Jobname", xfUpperName(m_jobName));
    xfWriteProfileString(kClientServerSection, L"Username", m_userName);
}

xfIpParms::xfIpParms() {
    for (int i = 0; i < kHosts; ++i) {
        m_hosts[static_cast<std::size_t>(i)] =
            xfGetProfileString(kUserSection, Numbered(L"Host", i + 1), L"");
    }
}

void xfIpParms::Save() const {
    for (int i = 0; i < kHosts; ++i) {
        xfWriteProfileString(kUserSection, Numbered(L"Host", i + 1), m_hosts[static_cast<std::size_t>(i)]);
    }
}

// The three style values start from the defaults in the class and change only if the style file
// supplies them. SaveLastUser sits in a section of its own and is the one option that is on by
// default.
xfAdvancedParms::xfAdvancedParms() {
    m_rzAttribute = xfGetProfileBool(kUserSection, L"RZAttribute", false);
    m_saveLastUser = xfGetProfileBool(kApplicationsSection, L"SaveLastUser", true);
    m_disableCmdSrvTimer = xfGetProfileBool(kUserSection, L"DisableCmdSrvTimer", false);
    m_optimizeGridWidth = xfGetProfileBool(kUserSection, L"OptimizeGridWidth", false);
    m_playSound = xfGetProfileBool(kUserSection, L"PlaySound", false);
    m_disableSelMulti = xfGetProfileBool(kUserSection, L"DisableSelMulti", false);
    ReadStyleFile(StyleFile());
}

// An empty path means that there is no folder to use. The reading and the writing method both test
// for it before touching the disk.
fs::path xfAdvancedParms::StyleFile() {
    za400EnvironmentControl* env = xfGetEnvironment();
    const std::wstring xml = env != nullptr ? env->GetXmlDirectory() : std::wstring();
    return xml.empty() ? fs::path() : xfToPath(xml) / "userstyles.xml";
}

void xfAdvancedParms::ReadStyleFile(const fs::path& file) {
    if (file.empty() || TooLarge(file)) {
        return;
    }
    xfXmlDocument doc(xfXmlParseFile(file));
    if (!doc) {
        return;
    }
    xfForEachCatalogueEntry(doc.get(), kStylesRoot, kStyleEntry, [this](xmlNodePtr entry) {
        for (xmlNodePtr child = entry->children; child != nullptr; child = child->next) {
            // Picks the member that belongs to the element. Other elements and text nodes give
            // nullptr and are passed over.
            int* member = xfXmlIsElement(child, kFontSize)         ? &m_fontSize
                          : xfXmlIsElement(child, kSubfileMinFont) ? &m_subfileMinFont
                          : xfXmlIsElement(child, kSubfileOption)  ? &m_subfileOption
                                                                   : nullptr;
            if (member != nullptr) {
                *member = xfReadInt(xfXmlGetNodeTextW(child).value_or(L""));
            }
        }
    });
}

bool xfAdvancedParms::WriteStyleFile(const fs::path& file) const {
    // Tested before the folder is created, so a refused write leaves nothing behind on the disk.
    if (file.empty() || TooLarge(file)) {
        xfTraceFormat(L"xfAdvancedParms: userstyles.xml not written (%s)",
                      file.empty() ? L"no folder" : L"too large");
        return false;
    }
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    bool replaced = false;
    // The callback edits the content it is handed and returns false to decline the write.
    // Declining need not set an error, so replaced records whether new content was really
    // supplied.
    ec = xfUpdateFileLocked(file, {}, 0644, [this, &replaced](std::string& content) {
        // Measured again on the content itself, since the file can have grown between the first
        // test and the lock.
        if (content.size() > kMaxStyleFileSize) {
            // Not a file this program wrote: left as it is.
            return false;
        }
        // An empty or unparsable content gives no root, and a document with a different root fails
        // the next test too. Each of them leads to a new document.
        xfXmlDocument doc(content.empty() ? nullptr : xfXmlParseMemory(content));
        xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        if (!xfXmlIsElement(root, kStylesRoot)) {
            // Nothing the styles could read: the file starts again.
            doc.reset(xfXmlNewDocument());
            if (!doc) {
                return false;
            }
            root = xmlNewDocNode(doc.get(), nullptr, reinterpret_cast<const xmlChar*>(kStylesRoot), nullptr);
            // The document owns the root from here on and frees it with itself.
            xmlDocSetRootElement(doc.get(), root);
        }
        PutStyleValue(root, kFontSize, m_fontSize);
        PutStyleValue(root, kSubfileOption, m_subfileOption);
        PutStyleValue(root, kSubfileMinFont, m_subfileMinFont);
        // The content is replaced only once the whole document has been turned into bytes, so a
        // failure there leaves it unchanged.
        std::string bytes;
        if (!xfXmlSaveToBuffer(doc.get(), bytes)) {
            return false;
        }
        content = std::move(bytes);
        replaced = true;
        return true;
    });
    // Either sign alone means failure: ec for an error of the file operation, replaced still false
    // when the callback declined.
    if (ec || !replaced) {
        xfTraceFormat(L"xfAdvancedParms: userstyles.xml not written (%s)",
                      ec ? xfFromUtf8(ec.message()) : std::wstring(L"left as it was"));
        return false;
    }
    return true;
}

// The booleans are written even when the style file could not be, so the result speaks for the
// style file alone.
bool xfAdvancedParms::Save() const {
    const bool written = WriteStyleFile(StyleFile());
    xfWriteProfileBool(kUserSection, L"RZAttribute", m_rzAttribute);
    xfWriteProfileBool(kApplicationsSection, L"SaveLastUser", m_saveLastUser);
    xfWriteProfileBool(kUserSection, L"DisableCmdSrvTimer", m_disableCmdSrvTimer);
    xfWriteProfileBool(kUserSection, L"OptimizeGridWidth", m_optimizeGridWidth);
    xfWriteProfileBool(kUserSection, L"PlaySound", m_playSound);
    xfWriteProfileBool(kUserSection, L"DisableSelMulti", m_disableSelMulti);
    return written;
}
