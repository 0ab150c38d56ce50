/*
 * Turns three XML answers of the gateway into values the client keeps: the company ids, the user
 * profile and the server's report on itself. The first two are parsed from files on disk, the
 * third from an answer held in memory, and all three take an element's value from its leading text
 * node. A path has to be set before its file is read, by FormatLocalPathName or InitPath. Two
 * results reach beyond these objects: a sole company id goes into the environment, and a release
 * folder may be created under the installation.
 */
#include "xfServerEnvironment.h"

#include "xfCatalogueFiles.h"

#include "xfFileHelpers.h"
#include "xfHostServices.h"
#include "xfKestrav400Session.h"
#include "xfNumberText.h"
#include "xfPathConfinement.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <climits>
#include <cwctype>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The text of an element whose first child is text; none otherwise.
std::optional<std::wstring> leadingText(xmlNodePtr element) {
    // Just the first child counts: an empty element, or one that opens with a child element, gives
    // none even if text follows later.
    if (element->children && xfXmlIsTextNode(element->children)) {
        return xfXmlGetTextW(element->children);
    }
    return std::nullopt;
}

std::wstring elementName(xmlNodePtr element) {
    return xfFromUtf8(reinterpret_cast<const char*>(element->name));
}

// The position in this table is the xfUserProfile::Value number, so a name added or moved here
// needs the same change in the enum.
constexpr const wchar_t* kProfileNames[xfUserProfile::kValueCount] = {
    L"XODTIT", L"XODCDA", L"XODUSR", L"XODUSD", L"XODRAT", L"XODGRS", L"XODPRU", L"XODDSA", L"XODCLI",
    L"XODUMA", L"XODUJD", L"XODPWV", L"XODHTI", L"XODHTP", L"XODSSX", L"XODBMX", L"XODLWK", L"XODSSL",
    L"XODIPF", L"XODIPT", L"XODHIF", L"XODHIT", L"XODLPA", L"XODNPA", L"XODLPU", L"XODNPU", L"XODLMU",
    L"XODNMU", L"XODCPE", L"XODCPT", L"XODCTM", L"XODCMM", L"XODSIL", L"XODSAM", L"XODSLA", L"XODSML"};

// The values that belong to the user section; all but four also belong to the company section.
bool inUserSection(int value) {
    // Compares by position: the seven values from XODTIT (0) to XODPRU (6) qualify, so reordering
    // the enum would change the section rule.
    return value <= xfUserProfile::XODPRU;
}
bool inCompanySection(int value) {
    using P = xfUserProfile;
    // With the four user-only values excluded, XODTIT, XODCDA and XODGRS remain as the values both
    // sections may set.
    return value != P::XODUSR && value != P::XODUSD && value != P::XODRAT && value != P::XODPRU;
}

} // namespace

int xfServerEnvs::Load(xfKestrav400Session& session, std::wstring_view user, std::wstring_view,
                       std::wstring_view, std::wstring_view library) {
    xfTrace(L"xfServerEnvs::Load");
    if (!m_list.IsEmpty()) {
        return 1;
    }
    // Called for its side effect too: it sets m_localPath, which the request and the parse below
    // both use.
    if (FormatLocalPathName(library).empty()) {
        return 0;
    }
    // Asked every time; when the host fails, the session leaves the last copy on disk as it was.
    session.GetEnvironments(library, user, xfToPath(m_localPath));
    if (ParseFile(m_localPath) == 0) {
        return 0;
    }
    // With several entries the company id stays as it was. With none the result is still 1, but
    // the list stays empty, so the next call asks the host again.
    if (m_list.GetSize() == 1) {
        xfGetEnvironment()->SetCompanyId(m_list[0]->m_value);
    }
    return 1;
}

std::wstring xfServerEnvs::FormatLocalPathName(std::wstring_view library) {
    m_localPath = xfFormatCataloguePath(library, L"serverenv.xml");
    return m_localPath;
}

int xfServerEnvs::ParseFile(const std::wstring& path) {
    xfXmlDocument doc(path.empty() ? nullptr : xfXmlParseFile(xfToPath(path)));
    if (!doc) {
        xfTrace(L"xfServerEnvs::ParseFile Parse Error");
        return 0;
    }
    // Entries are added to what the list already holds, so parsing the same file twice doubles
    // them; a rejected entry is freed when the lambda returns.
    xfForEachCatalogueEntry(doc.get(), "XFENVDOC", "ENV", [this](xmlNodePtr child) {
        auto entry = std::make_unique<xfServerEnv>();
        if (ParseEntry(child, *entry)) {
            m_list.Add(std::move(entry));
        }
    });
    return 1;
}

bool xfServerEnvs::ParseEntry(xmlNodePtr element, xfServerEnv& entry) {
    if (const std::optional<std::wstring> text = leadingText(element)) {
        // Blanks are skipped without counting towards the limit: "AB CD 1234567890" becomes
        // "ABCD123456", ten characters.
        for (const wchar_t c : *text) {
            if (entry.m_value.size() == kValueLength) {
                break;
            }
            if (!std::iswspace(static_cast<wint_t>(c))) {
                entry.m_value += c;
            }
        }
    }
    entry.m_text = xfXmlGetPropW(element, "TEXT").value_or(L"");
    // The test sees the value after blanks are removed, so "ERR OR" is rejected as well, while an
    // entry without text is accepted with an empty value.
    return entry.m_value != L"ERROR";
}

void xfUserProfile::InitPath() {
    m_path = xfGetEnvironment()->GetUserProfileFile();
}

int xfUserProfile::Load(bool initPath) {
    if (initPath) {
        InitPath();
    }
    // An answer with an unknown action still counts as loaded when it left a document; an empty
    // path fails before LoadFile is tried.
    const bool loaded = !m_path.empty() && (m_response.LoadFile(xfToPath(m_path)) != kActionUnknown ||
                                            m_response.GetDocumentNode() != nullptr);
    if (!loaded) {
        xfTrace(L"xfUserProfile::Load: no profile");
        return 0;
    }
    // A loaded answer without user data is still a success: the values keep what they held.
    xmlNodePtr data = m_response.GetUserDataNode();
    if (!data) {
        return 1;
    }
    for (xmlNodePtr section = data->children; section; section = section->next) {
        const bool user = xfXmlIsElement(section, "AODUSE");
        if (!user && !xfXmlIsElement(section, "AODAZI")) {
            continue;
        }
        for (xmlNodePtr element = section->children; element; element = element->next) {
            if (element->type != XML_ELEMENT_NODE) {
                continue;
            }
            const std::wstring name = elementName(element);
            for (int value = 0; value < kValueCount; ++value) {
                if (name == kProfileNames[value]) {
                    // The section decides: XODUSR (2) under AODAZI is ignored, while XODTIT (0) is
                    // taken from either section.
                    if (user ? inUserSection(value) : inCompanySection(value)) {
                        // An element present without leading text clears its value; one that is
                        // absent leaves it alone.
                        m_values[static_cast<std::size_t>(value)] = leadingText(element).value_or(L"");
                    }
                    break;
                }
            }
        }
    }
    return 1;
}

int xfHttpServerEnvironment::LoadBuffer(std::string_view answer) {
    const int code = m_response.LoadBuffer(answer);
    // Runs whatever the action code is, since Load checks for itself that there is a KVHEAD to
    // read.
    Load();
    return code;
}

void xfHttpServerEnvironment::Load() {
    xmlNodePtr document = m_response.GetDocumentNode();
    xmlNodePtr head = document ? document->children : nullptr;
    // Comments and other nodes may stand before the root element, so the first element is searched
    // for.
    while (head && head->type != XML_ELEMENT_NODE) {
        head = head->next;
    }
    if (!xfXmlIsElement(head, "KVHEAD")) {
        return;
    }
    struct Text {
        const wchar_t* name;
        std::wstring xfHttpServerEnvironment::*member;
    };
    // Pointers to members let one static table serve all objects; a new text value needs a field
    // and a row here.
    static const Text texts[] = {
        {L"KESTRAV_VERSION", &xfHttpServerEnvironment::KESTRAV_VERSION},
        {L"KESTRAV_LIBRARY", &xfHttpServerEnvironment::KESTRAV_LIBRARY},
        {L"KESTRAV_CGI_BUILD", &xfHttpServerEnvironment::KESTRAV_CGI_BUILD},
        {L"REMOTE_USER", &xfHttpServerEnvironment::REMOTE_USER},
        {L"REMOTE_IDENT", &xfHttpServerEnvironment::REMOTE_IDENT},
        {L"REMOTE_ADDR", &xfHttpServerEnvironment::REMOTE_ADDR},
        {L"HTTP_USER_AGENT", &xfHttpServerEnvironment::HTTP_USER_AGENT},
        {L"AUTH_TYPE", &xfHttpServerEnvironment::AUTH_TYPE},
        {L"GATEWAY_INTERFACE", &xfHttpServerEnvironment::GATEWAY_INTERFACE},
        {L"SERVER_NAME", &xfHttpServerEnvironment::SERVER_NAME},
        {L"SERVER_PROTOCOL", &xfHttpServerEnvironment::SERVER_PROTOCOL},
        {L"SERVER_SOFTWARE", &xfHttpServerEnvironment::SERVER_SOFTWARE},
        {L"CGI_MODE", &xfHttpServerEnvironment::CGI_MODE},
        {L"HTTP_ACCEPT", &xfHttpServerEnvironment::HTTP_ACCEPT},
        {L"PATH_INFO", &xfHttpServerEnvironment::PATH_INFO},
        {L"PATH_TRANSLATED", &xfHttpServerEnvironment::PATH_TRANSLATED},
        {L"SCRIPT_NAME", &xfHttpServerEnvironment::SCRIPT_NAME},
    };
    struct Number {
        const wchar_t* name;
        int xfHttpServerEnvironment::*member;
    };
    static const Number numbers[] = {
        {L"SERVER_PORT", &xfHttpServerEnvironment::SERVER_PORT},
        {L"CGI_EBCDIC_CCSID", &xfHttpServerEnvironment::CGI_EBCDIC_CCSID},
        {L"CGI_ASCII_CCSID", &xfHttpServerEnvironment::CGI_ASCII_CCSID},
        {L"IBM_CCSID_VALUE", &xfHttpServerEnvironment::IBM_CCSID_VALUE},
    };
    for (xmlNodePtr element = head->children; element; element = element->next) {
        if (element->type != XML_ELEMENT_NODE) {
            continue;
        }
        const std::optional<std::wstring> text = leadingText(element);
        // Unlike the profile, an element without text does not clear its value, so defaults such
        // as port 4400 survive.
        if (!text) {
            continue;
        }
        const std::wstring name = elementName(element);
        for (const Text& t : texts) {
            if (name == t.name) {
                this->*t.member = *text;
            }
        }
        for (const Number& n : numbers) {
            if (name == n.name) {
                this->*n.member = xfReadInt(*text);
            }
        }
    }

    za400EnvironmentControl* env = xfGetEnvironment();
    if (env->IsReleaseVersionRequired() == 0) {
        return;
    }
    // The release name comes from the host: it names one folder under the installation, or none.
    const std::wstring release = xfConfineName(KESTRAV_LIBRARY);
    const std::wstring install = env->GetInstallDirectory();
    // A name that confinement would alter is refused, not used in its altered form. An empty
    // installation folder is refused too, as the path would then be relative to the current
    // directory.
    if (release != KESTRAV_LIBRARY || !xfIsPlainFolderName(release) || install.empty()) {
        xfTraceFormat(L"xfHttpServerEnvironment::Load: no release folder for %s", KESTRAV_LIBRARY);
        return;
    }
    std::error_code error;
    // An existing folder is no error here, and with the error_code overload a file system failure
    // does not throw, so the values read above stand either way.
    fs::create_directories(xfToPath(install) / xfToPath(release), error);
}
