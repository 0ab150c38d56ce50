/*
 * Reads session configurations from an XML file fetched from the host and turns their values into
 * typed members. Load works out the local path, asks the session to fetch the file to it, and
 * parses what is found there. LoadXmlFile walks the children of SRVCFGDOC in document order,
 * passes the values of each SESCFG to SetValue and adds the configurations it keeps to m_list.
 * SetValue looks the element name up in kEntries, where a rule says how the text is converted and
 * a member pointer says where it goes.
 */
#include "xfSessionConfig.h"

#include "xfNumberText.h"
#include "xfPathConfinement.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <array>
#include <cwctype>
#include <variant>

namespace {

// How an element's text is stored.
enum class Rule {
    Text,
    LanguageId,   // emptied when it begins with "*"
    GroupId,      // emptied when it begins with "*" or is "QPGMR"
    FirstChar,    // the first character
    Decimal,      // the decimal value
    YFlag,        // 1 when the text begins with "Y"
    NotNFlag,     // 0 when the text begins with "N"
    NotNFlagChar, // as NotNFlag, and the first character into the companion member
    NotYFlag,     // 1 unless the text begins with "Y"
    NFlag,        // 1 only when the text begins with "N"
    RetryCount,   // n stored as n - 1 when n is above 0
    DateOrder,    // "*YMD" 0, "*DMY" 1, "*MDY" 2; any other text leaves the value
    ZeroIfEmpty,  // "0" for an empty text
    SystemDir,    // "(SYSTEMDIR)\name" becomes a name in the system library folder
    Folder,       // a "/" is appended when it does not end with one
};

using Text = std::wstring xfSessionConfig::*;
using Int = int xfSessionConfig::*;
using Char = wchar_t xfSessionConfig::*;

// The rule and the kind of member must fit together. Text, LanguageId, GroupId, ZeroIfEmpty,
// SystemDir and Folder need a string member, FirstChar a character, and the other rules an int. A
// row that mixes them still compiles, but std::get throws std::bad_variant_access when SetValue
// reaches it.
struct Entry {
    const wchar_t* name;
    Rule rule;
    std::variant<Text, Int, Char> member;
    Char companion = nullptr; // NotNFlagChar: where the first character goes
};

using C = xfSessionConfig;

// SetValue takes the first row whose name matches, so a second row of the same name would have no
// effect. A NotNFlagChar row must also name its companion, because SetValue writes through that
// pointer without testing it.
const Entry kEntries[] = {
    {L"KVUSRI", Rule::Text, &C::KVUSRI},          {L"KVSESI", Rule::Text, &C::KVSESI},
    {L"KVAPPN", Rule::Text, &C::KVAPPN},          {L"KVALIB", Rule::Text, &C::KVALIB},
    {L"KVADLIB", Rule::Text, &C::KVADLIB},        {L"KVMNUN", Rule::Text, &C::KVMNUN},
    {L"KVMNUL", Rule::Text, &C::KVMNUL},          {L"KVDFTM", Rule::Text, &C::KVDFTM},
    {L"KVDFTL", Rule::Text, &C::KVDFTL},          {L"KVINPR", Rule::Text, &C::KVINPR},
    {L"KVINPL", Rule::Text, &C::KVINPL},          {L"KVCMDF", Rule::Text, &C::KVCMDF},
    {L"KVCLPRE", Rule::Text, &C::KVCLPRE},        {L"KVCLPOS", Rule::Text, &C::KVCLPOS},
    {L"KVGSTYLE", Rule::Text, &C::KVGSTYLE},      {L"KVUSRAM", Rule::FirstChar, &C::KVUSRAM},
    {L"KVREMIP", Rule::Text, &C::KVREMIP},        {L"KVLOCIP", Rule::Text, &C::KVLOCIP},
    {L"KVPDEV", Rule::Text, &C::KVPDEV},          {L"KVLANGID", Rule::LanguageId, &C::KVLANGID},
    {L"KVGRPID", Rule::GroupId, &C::KVGRPID},     {L"KVCCSID", Rule::Text, &C::KVCCSID},
    {L"KVSIN", Rule::Decimal, &C::KVSIN},         {L"KVINFSN", Rule::YFlag, &C::KVINFSN},
    {L"KVUSRPS", Rule::YFlag, &C::KVUSRPS},       {L"KVMSM", Rule::YFlag, &C::KVMSM},
    {L"KVACNCT", Rule::YFlag, &C::KVACNCT},       {L"KVSCMD", Rule::NotNFlagChar, &C::KVSCMD, &C::KVSCMDChar},
    {L"KVDBLNKS", Rule::NotNFlag, &C::KVDBLNKS},  {L"KVCPRMPT", Rule::YFlag, &C::KVCPRMPT},
    {L"KVDYNDFU", Rule::YFlag, &C::KVDYNDFU},     {L"KVDYNSQLP", Rule::YFlag, &C::KVDYNSQLP},
    {L"KVDYNQRY", Rule::FirstChar, &C::KVDYNQRY}, {L"KVSHRCTP", Rule::NotNFlag, &C::KVSHRCTP},
    {L"KVSHRCTM", Rule::YFlag, &C::KVSHRCTM},     {L"KVADDHLP", Rule::NotNFlag, &C::KVADDHLP},
    {L"KVDESIGN", Rule::YFlag, &C::KVDESIGN},     {L"KVENALLU", Rule::NotNFlag, &C::KVENALLU},
    {L"KVSQLEDT", Rule::YFlag, &C::KVSQLEDT},     {L"KVADDHLS", Rule::YFlag, &C::KVADDHLS},
    {L"KVDSPA1O", Rule::Text, &C::KVDSPA1O},      {L"KVDSPAAO", Rule::Text, &C::KVDSPAAO},
    {L"KVDSPA2O", Rule::Text, &C::KVDSPA2O},      {L"KVSBSE", Rule::Text, &C::KVSBSE},
    {L"KVUIDL", Rule::Text, &C::KVUIDL},          {L"KVISPATH", Rule::Text, &C::KVISPATH},
    {L"KVISDES", Rule::Text, &C::KVISDES},        {L"KVSFPATH", Rule::Text, &C::KVSFPATH},
    {L"KVCALLIN", Rule::Text, &C::KVCALLIN},      {L"KVENWAJ", Rule::YFlag, &C::KVENWAJ},
    {L"KVENMSG", Rule::NotNFlag, &C::KVENMSG},    {L"KVENDFTS", Rule::YFlag, &C::KVENDFTS},
    {L"KVENCHGU", Rule::FirstChar, &C::KVENCHGU}, {L"KVENCMDO", Rule::NotNFlag, &C::KVENCMDO},
    {L"KVENMENU", Rule::Decimal, &C::KVENMENU},   {L"KVENMSOS", Rule::FirstChar, &C::KVENMSOS},
    {L"KVTELQRY", Rule::Decimal, &C::KVTELQRY},   {L"KVELPRO", Rule::YFlag, &C::KVELPRO},
    {L"KVELCMD", Rule::YFlag, &C::KVELCMD},       {L"KVELENT", Rule::YFlag, &C::KVELENT},
    {L"KVELCAR", Rule::YFlag, &C::KVELCAR},       {L"KVELPGM", Rule::YFlag, &C::KVELPGM},
    {L"KVELMFM", Rule::YFlag, &C::KVELMFM},       {L"KVELLOGO", Rule::YFlag, &C::KVELLOGO},
    {L"KVELDBG", Rule::YFlag, &C::KVELDBG},       {L"KVELCID", Rule::NotNFlag, &C::KVELCID},
    {L"KVELIPA", Rule::NotNFlag, &C::KVELIPA},    {L"KVELCOL", Rule::NotNFlag, &C::KVELCOL},
    {L"KVCLCOL", Rule::NotNFlag, &C::KVCLCOL},    {L"KVCSCOL", Rule::NotNFlag, &C::KVCSCOL},
    {L"KVENCPW", Rule::NotNFlag, &C::KVENCPW},    {L"KVENDUJ", Rule::NotNFlag, &C::KVENDUJ},
    {L"KVENEXC", Rule::NotNFlag, &C::KVENEXC},    {L"KVMICOL", Rule::Decimal, &C::KVMICOL},
    {L"KVENINS", Rule::NotNFlag, &C::KVENINS},    {L"KVENCLO", Rule::NotNFlag, &C::KVENCLO},
    {L"KVENISS", Rule::NotNFlag, &C::KVENISS},    {L"KVENCS", Rule::YFlag, &C::KVENCS},
    {L"KVELKDP", Rule::NotYFlag, &C::KVELKDP},    {L"KVEN1AP", Rule::YFlag, &C::KVEN1AP},
    {L"KVHPTH", Rule::Text, &C::KVHPTH},          {L"KVENINP", Rule::NotNFlag, &C::KVENINP},
    {L"KVENRIE", Rule::YFlag, &C::KVENRIE},       {L"KVENPFE", Rule::YFlag, &C::KVENPFE},
    {L"KVENPTV", Rule::YFlag, &C::KVENPTV},       {L"KVRTRY", Rule::RetryCount, &C::KVRTRY},
    {L"KVCHGC", Rule::NFlag, &C::KVCHGC},         {L"KVRPTD", Rule::FirstChar, &C::KVRPTD},
    {L"KVPTFD", Rule::FirstChar, &C::KVPTFD},     {L"KVFMTD", Rule::DateOrder, &C::KVFMTD},
    {L"KVMINRN", Rule::YFlag, &C::KVMINRN},       {L"KVCMDCP", Rule::YFlag, &C::KVCMDCP},
    {L"KVABFL", Rule::NotNFlag, &C::KVABFL},      {L"KVABGR", Rule::NotNFlagChar, &C::KVABGR, &C::KVABGRChar},
    {L"KVMEFI", Rule::Text, &C::KVMEFI},          {L"KVPFCE", Rule::Text, &C::KVPFCE},
    {L"KVPKPR", Rule::Text, &C::KVPKPR},          {L"KVPPFX", Rule::Text, &C::KVPPFX},
    {L"KVNRCT", Rule::ZeroIfEmpty, &C::KVNRCT},   {L"KVURIA", Rule::Text, &C::KVURIA},
    {L"KVUTSA", Rule::Text, &C::KVUTSA},          {L"KVPTSA", Rule::Text, &C::KVPTSA},
    {L"KVPDTK", Rule::Text, &C::KVPDTK},          {L"KVDLLN", Rule::SystemDir, &C::KVDLLN},
    {L"KVSPIN", Rule::ZeroIfEmpty, &C::KVSPIN},   {L"KVOUTD", Rule::Text, &C::KVOUTD},
    {L"KVPFFI", Rule::Folder, &C::KVPFFI},        {L"KVMATS", Rule::Folder, &C::KVMATS},
    {L"KVPOTS", Rule::Text, &C::KVPOTS},          {L"KVCOTS", Rule::Text, &C::KVCOTS},
    {L"KVWRID", Rule::YFlag, &C::KVWRID},
};

// Where libraries of the system live; a configuration may name one of them for a companion program.
constexpr wchar_t kSystemLibraryFolder[] = L"/usr/lib";

// An empty text answers false, so callers need no test of their own before the first character is
// read.
bool beginsWith(std::wstring_view text, wchar_t c) {
    return !text.empty() && text.front() == c;
}

// A text without the marker comes back unchanged. With it, "(SYSTEMDIR)\abc.so" becomes
// "/usr/lib/abc.so" if xfConfineName leaves the name as it is. If that call answers an empty name,
// the result is empty too, not the bare folder.
std::wstring systemLibraryPath(std::wstring_view text) {
    constexpr std::wstring_view kMarker = L"(SYSTEMDIR)";
    if (text.substr(0, kMarker.size()) != kMarker) {
        return std::wstring(text);
    }
    // The marker, one separator, then the library's name: only a plain name may follow, so the host
    // cannot point the path anywhere else.
    std::wstring_view rest = text.substr(kMarker.size());
    // The separator is dropped without looking at which character it is. The minimum covers a text
    // that ends right after the marker, where removing one character from an empty view would be
    // undefined.
    rest.remove_prefix(std::min<std::size_t>(1, rest.size()));
    const std::wstring name = xfConfineName(rest);
    return name.empty() ? std::wstring() : std::wstring(kSystemLibraryFolder) + L"/" + name;
}

// An empty text counts as blank as well, since the loop then finds nothing to object to.
bool isBlank(std::wstring_view text) {
    for (wchar_t c : text) {
        if (!std::iswspace(static_cast<wint_t>(c))) {
            return false;
        }
    }
    return true;
}

// The text of the element's first child that has any; none for an element without text.
std::optional<std::wstring> elementText(xmlNodePtr element) {
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (xfXmlIsTextNode(child)) {
            std::wstring text = xfXmlGetTextW(child);
            // The first text node settles the answer: when it is blank the element counts as
            // having no text, and later children are not looked at.
            if (isBlank(text)) {
                return std::nullopt;
            }
            return text;
        }
    }
    return std::nullopt;
}

xmlNodePtr findRoot(xmlDocPtr doc, const char* name) {
    // Comments and processing instructions may stand beside the root element at the top level, so
    // the nodes are searched by name. A root of another name gives null.
    for (xmlNodePtr node = doc->children; node; node = node->next) {
        if (xfXmlIsElement(node, name)) {
            return node;
        }
    }
    return nullptr;
}

} // namespace

// Names are compared exactly, case included. An unknown name answers false and changes nothing; a
// known one answers true, even when its rule leaves the member as it was.
bool xfSessionConfig::SetValue(std::wstring_view name, std::wstring_view text) {
    const Entry* entry = nullptr;
    for (const Entry& e : kEntries) {
        if (name == e.name) {
            entry = &e;
            break;
        }
    }
    if (!entry) {
        return false;
    }
    // The null character stands for an empty text and is neither Y nor N, so YFlag and NFlag then
    // give 0, NotNFlag and NotYFlag give 1, and FirstChar stores the null character itself.
    const wchar_t first = text.empty() ? L'\0' : text.front();
    auto setInt = [&](int value) { this->*std::get<Int>(entry->member) = value; };
    auto setText = [&](std::wstring value) { this->*std::get<Text>(entry->member) = std::move(value); };
    switch (entry->rule) {
    case Rule::Text:
        setText(std::wstring(text));
        break;
    case Rule::LanguageId:
        setText(beginsWith(text, L'*') ? std::wstring() : std::wstring(text));
        break;
    case Rule::GroupId:
        setText(beginsWith(text, L'*') || text == L"QPGMR" ? std::wstring() : std::wstring(text));
        break;
    case Rule::FirstChar:
        this->*std::get<Char>(entry->member) = first;
        break;
    case Rule::Decimal:
        setInt(xfReadInt(text));
        break;
    case Rule::YFlag:
        // Only a capital Y counts: "YES" gives 1, while "yes" and "1" give 0.
        setInt(first == L'Y' ? 1 : 0);
        break;
    case Rule::NotNFlag:
        // Here an unexpected text leaves the flag on: "X" gives 1, where YFlag would give 0.
        setInt(first == L'N' ? 0 : 1);
        break;
    case Rule::NotNFlagChar:
        setInt(first == L'N' ? 0 : 1);
        // The companion keeps what the flag merges: "A" and "Y" both store 1, but the character
        // still tells them apart.
        this->*entry->companion = first;
        break;
    case Rule::NotYFlag:
        setInt(first == L'Y' ? 0 : 1);
        break;
    case Rule::NFlag:
        setInt(first == L'N' ? 1 : 0);
        break;
    case Rule::RetryCount: {
        const int n = xfReadInt(text);
        // 3 is stored as 2 and 1 as 0. Zero and negative numbers stay as they are, so 0 and 1 both
        // end as 0.
        setInt(n > 0 ? n - 1 : n);
        break;
    }
    case Rule::DateOrder:
        // The whole text has to match, so "*YMD" followed by a blank fits none of the three and
        // the earlier value stays.
        if (text == L"*YMD") {
            setInt(0);
        } else if (text == L"*DMY") {
            setInt(1);
        } else if (text == L"*MDY") {
            setInt(2);
        }
        break;
    case Rule::ZeroIfEmpty:
        setText(text.empty() ? std::wstring(L"0") : std::wstring(text));
        break;
    case Rule::SystemDir:
        setText(systemLibraryPath(text));
        break;
    case Rule::Folder: {
        std::wstring folder(text);
        // The empty test must come first, because back() on an empty string is undefined. "/a/b"
        // becomes "/a/b/", and "/a/b/" stays as it is.
        if (folder.empty() || folder.back() != L'/') {
            folder += L'/';
        }
        setText(std::move(folder));
        break;
    }
    }
    return true;
}

int xfKVXParmsConfiguration::Load(xfServerConfigurationSource& session) {
    xfTrace(L"xfKVXParmsConfiguration::Load");
    // This call also sets m_localPath, which the fetch and LoadXmlFile both use, so it has to come
    // first. An empty path means there is no XML folder, and the host is then not asked.
    if (FormatLocalPathName().empty()) {
        return 0;
    }
    // When the host does not answer, its last copy on disk still serves: the session never replaces a
    // target file with a failed answer.
    session.GetServerConfiguration(std::filesystem::path(m_localPath));
    return LoadXmlFile();
}

std::wstring xfKVXParmsConfiguration::FormatLocalPathName() {
    const std::wstring folder = xfGetEnvironment()->GetXmlDirectory();
    // An empty folder must give an empty path: with the name appended it would become
    // "/kvxparms.xml", a file in the root folder, and the callers' tests for an empty path would
    // not catch it.
    m_localPath = folder.empty() ? std::wstring() : folder + L"/kvxparms.xml";
    xfTraceFormat(L"xfKVXParmsConfiguration::FormatLocalPathName %s", m_localPath);
    return m_localPath;
}

int xfKVXParmsConfiguration::LoadXmlFile() {
    xfTrace(L"xfKVXParmsConfiguration::LoadXmlFile() ");
    // An empty path is not given to the parser; the null document takes the same way out as a
    // parse failure.
    xfXmlDocument doc(m_localPath.empty() ? nullptr : xfXmlParseFile(std::filesystem::path(m_localPath)));
    if (!doc) {
        xfTrace(L"xfKVXParmsConfiguration::LoadXmlFile() Parse Error");
        return 0;
    }
    xfTrace(L"xfKVXParmsConfiguration::LoadXmlFile() Parse Ok");
    // A document that parses but has no such root adds no configuration, and the answer is still
    // 1.
    if (xmlNodePtr root = findRoot(doc.get(), "SRVCFGDOC")) {
        for (xmlNodePtr child = root->children; child; child = child->next) {
            // libxml2 also keeps the white space between elements as nodes of their own, which
            // carry no setting.
            if (child->type != XML_ELEMENT_NODE) {
                continue;
            }
            if (xfXmlIsElement(child, "SESCFG")) {
                auto config = std::make_unique<xfSessionConfig>();
                for (xmlNodePtr value = child->children; value; value = value->next) {
                    if (value->type != XML_ELEMENT_NODE) {
                        continue;
                    }
                    // An element without text is skipped, so its member keeps the value it had in
                    // the new configuration instead of passing through its rule as an empty text.
                    if (auto text = elementText(value)) {
                        const std::wstring name = xfFromUtf8(reinterpret_cast<const char*>(value->name));
                        // The answer is not used: an element that kEntries does not list is passed
                        // over and the loop goes on.
                        config->SetValue(name, *text);
                    }
                }
                // KVENALLU decides whether the configuration is kept at all: a text beginning with
                // N stores 0 and the whole SESCFG is dropped. The test waits until the loop is
                // over because the element may stand anywhere among the values.
                if (config->KVENALLU != 0) {
                    m_list.Add(std::move(config));
                }
                continue;
            }
            // Tested at each element other than SESCFG, and false once a configuration is in the
            // list. Such an element standing before the first SESCFG puts the fallback in front of
            // it, and one after a dropped SESCFG creates the fallback too, since the list is still
            // empty.
            if (m_list.IsEmpty()) {
                // A document that opens with something else still gives one configuration, shaped by how
                // the client was started.
                auto config = std::make_unique<xfSessionConfig>();
                za400EnvironmentControl* env = xfGetEnvironment();
                // Gives the fallback the same two values that texts beginning with Y in KVCPRMPT
                // and KVDYNSQLP would give a SESCFG.
                if (env->GetStartMode(za400EnvironmentControl::kStartModePrompt) != 0) {
                    config->KVCPRMPT = 1;
                    config->KVDYNSQLP = 1;
                }
                if (env->GetApplicationName() == L"KESTRAV400") {
                    config->KVSHRCTP = 0;
                }
                m_list.Add(std::move(config));
            }
            if (xfXmlIsElement(child, "MNUXCPNY")) {
                if (auto text = elementText(child)) {
                    // The list cannot be empty here, because the block above has just filled it if
                    // it was, so the index is valid. The flag goes to the configuration added
                    // last: after two kept SESCFG elements it changes the second and leaves the
                    // first alone.
                    m_list[m_list.GetSize() - 1]->KVINFSN = beginsWith(*text, L'Y') ? 1 : 0;
                }
            }
        }
    }
    xfTrace(L"xfKVXParmsConfiguration::LoadXmlFile() end");
    // 1 says that the file was parsed, not that the list holds a configuration.
    return 1;
}
