#include "xfMenuModel.h"

#include "xfClock.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfHostServices.h"
#include "xfKestrav400Session.h"
#include "xfPathConfinement.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfXmlStream.h"
#include "za400EnvironmentControl.h"

#include <sys/stat.h>

#include <cwctype>
#include <fcntl.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The value of a header element: its first text node, else its whole text.
std::wstring headerValue(xmlNodePtr element) {
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (xfXmlIsTextNode(child)) {
            return xfXmlGetTextW(child);
        }
    }
    return xfXmlGetNodeTextW(element).value_or(L"");
}

// The first root-level XFMDOC element of the document, or null.
xmlNodePtr menuRoot(xmlDocPtr doc) {
    for (xmlNodePtr top = doc ? doc->children : nullptr; top; top = top->next) {
        if (xfXmlIsElement(top, "XFMDOC")) {
            return top;
        }
    }
    return nullptr;
}

// A library or menu name from the host as one plain local name; empty when nothing usable is left.
std::wstring localName(std::wstring_view name) {
    std::wstring confined = xfConfineName(name);
    return xfIsPlainFolderName(confined) ? confined : std::wstring();
}

// Two decimal digits at the position; -1 when they are not digits.
int twoDigits(std::wstring_view text, std::size_t at) {
    const wchar_t a = text[at];
    const wchar_t b = text[at + 1];
    if (a < L'0' || a > L'9' || b < L'0' || b > L'9') {
        return -1;
    }
    return (a - L'0') * 10 + (b - L'0');
}

} // namespace

namespace {

// Builds the nodes of a menu document as the parser reads it: no tree of the document is held, which
// for a menu of many thousand entries costs more than the nodes themselves. Each node takes its
// attributes, its first text as the tree reader would have kept it (a blank run only when the element
// holds nothing else), its XFMNODE children and, when it has an attribute model, its ATTRS' ATTR elements;
// any other element is passed over with everything inside it.
class MenuReader final : public xfXmlStreamHandler {
public:
    xfMenuNodeList nodes;

    void StartElement(std::string_view name, const xfXmlStreamAttribute* attributes, int count) override {
        if (m_stack.empty()) {
            m_stack.emplace_back(name == "XFMDOC" ? Kind::Menu : Kind::Skip);
            return;
        }
        Frame& parent = m_stack.back();
        switch (parent.kind) {
        case Kind::Menu:
        case Kind::Node:
            if (parent.kind == Kind::Node) {
                CloseRun(parent, false);
                parent.hadChild = true;
            }
            if (name == "XFMNODE") {
                xfMenuNodeList& list = parent.kind == Kind::Menu ? nodes : parent.node->children;
                list.push_back(NewNode(attributes, count));
                m_stack.emplace_back(Kind::Node, list.back().get());
            } else if (name == "ATTRS" && parent.kind == Kind::Node && parent.node->attributes) {
                m_stack.emplace_back(Kind::Attrs, parent.node);
            } else {
                m_stack.emplace_back(Kind::Skip);
            }
            return;
        case Kind::Attrs:
            if (name == "ATTR") {
                Frame frame(Kind::Attr, parent.node);
                frame.element = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("ATTR"));
                for (int i = 0; i < count && frame.element != nullptr; ++i) {
                    const std::string attributeName(attributes[i].name);
                    const std::string value(attributes[i].value);
                    xmlNewProp(frame.element, reinterpret_cast<const xmlChar*>(attributeName.c_str()),
                               reinterpret_cast<const xmlChar*>(value.c_str()));
                }
                m_stack.push_back(frame);
            } else {
                m_stack.emplace_back(Kind::Skip);
            }
            return;
        case Kind::Attr:
            // What matters of an ATTR's children is only whether its content starts with text.
            if (parent.element != nullptr) {
                xmlNewChild(parent.element, nullptr, reinterpret_cast<const xmlChar*>("X"), nullptr);
            }
            m_stack.emplace_back(Kind::Skip);
            return;
        case Kind::Skip:
            m_stack.emplace_back(Kind::Skip);
            return;
        }
    }

    void EndElement() override {
        if (m_stack.empty()) {
            return;
        }
        Frame& frame = m_stack.back();
        if (frame.kind == Kind::Node) {
            CloseRun(frame, true);
        } else if (frame.kind == Kind::Attr && frame.element != nullptr) {
            if (std::unique_ptr<xfAttribute> entry = xfReadAttributeElement(frame.element)) {
                frame.node->attributes->AddAttribute(std::move(entry));
            }
            xmlFreeNode(frame.element);
        }
        m_stack.pop_back();
    }

    void Characters(std::string_view text, bool cdata) override {
        if (m_stack.empty()) {
            return;
        }
        Frame& frame = m_stack.back();
        if (frame.kind == Kind::Node && !frame.contentTaken) {
            if (frame.runOpen && frame.runIsCdata != cdata) {
                CloseRun(frame, false);
            }
            if (!frame.contentTaken) {
                frame.run.append(text);
                frame.runOpen = true;
                frame.runIsCdata = cdata;
            }
        } else if (frame.kind == Kind::Attr && frame.element != nullptr) {
            const xmlChar* bytes = reinterpret_cast<const xmlChar*>(text.data());
            const int length = static_cast<int>(text.size());
            xmlNodePtr last = frame.element->last;
            const xmlElementType type = cdata ? XML_CDATA_SECTION_NODE : XML_TEXT_NODE;
            if (last != nullptr && last->type == type) {
                xmlNodeAddContentLen(last, bytes, length);
            } else {
                xmlAddChild(frame.element, cdata ? xmlNewCDataBlock(nullptr, bytes, length) : xmlNewTextLen(bytes, length));
            }
        }
    }

    void Break() override {
        if (m_stack.empty()) {
            return;
        }
        Frame& frame = m_stack.back();
        if (frame.kind == Kind::Node) {
            CloseRun(frame, false);
            frame.hadChild = true;
        } else if (frame.kind == Kind::Attr && frame.element != nullptr) {
            xmlAddChild(frame.element, xmlNewComment(reinterpret_cast<const xmlChar*>("")));
        }
    }

    ~MenuReader() override {
        // A document that stopped half way leaves ATTR elements open.
        for (Frame& frame : m_stack) {
            if (frame.kind == Kind::Attr && frame.element != nullptr) {
                xmlFreeNode(frame.element);
            }
        }
    }

private:
    enum class Kind { Menu, Node, Attrs, Attr, Skip };
    struct Frame {
        explicit Frame(Kind k, xfMenuNode* n = nullptr) : kind(k), node(n) {}
        Kind kind;
        xfMenuNode* node = nullptr;
        xmlNodePtr element = nullptr; // an ATTR being read
        std::string run;              // the text read since the last element, comment or change of kind
        bool runOpen = false;
        bool runIsCdata = false;
        bool contentTaken = false;
        bool hadChild = false;        // an element, comment or instruction came before
    };

    static std::unique_ptr<xfMenuNode> NewNode(const xfXmlStreamAttribute* attributes, int count) {
        auto node = std::make_unique<xfMenuNode>();
        const struct {
            std::string_view name;
            std::wstring xfMenuNode::*member;
        } properties[] = {
            {"TYPE", &xfMenuNode::TYPE},   {"TEXT", &xfMenuNode::TEXT}, {"KEY", &xfMenuNode::KEY},
            {"SRTCT", &xfMenuNode::SRTCT}, {"LIB", &xfMenuNode::LIB},
        };
        for (const auto& p : properties) {
            // The first attribute of the name counts.
            for (int i = 0; i < count; ++i) {
                if (attributes[i].name == p.name) {
                    (*node).*p.member = xfFromUtf8(attributes[i].value);
                    break;
                }
            }
        }
        if (!node->SRTCT.empty()) {
            node->attributes = std::make_unique<xfBaseModel>(xfModelKind::Plain);
        }
        return node;
    }

    // Ends the text run of a node. The first run becomes its content, unless it is blank text: the tree
    // reader drops such a run, except when it is all the element holds.
    static void CloseRun(Frame& frame, bool atEnd) {
        if (!frame.runOpen) {
            return;
        }
        const bool blank = !frame.runIsCdata && frame.run.find_first_not_of(" \t\r\n") == std::string::npos;
        if (!blank || (atEnd && !frame.hadChild)) {
            frame.node->content = xfFromUtf8(frame.run);
            frame.contentTaken = true;
        }
        frame.run.clear();
        frame.runOpen = false;
    }

    std::vector<Frame> m_stack;
};

} // namespace

xfMenuModel::xfMenuModel(std::wstring_view menuLibrary, std::wstring_view menuName)
    : xfBaseModel(xfModelKind::Plain), m_menuLibrary(menuLibrary), m_menuName(menuName) {}

xfMenuModel::~xfMenuModel() = default;

int xfMenuModel::ReadMenuHeader(const xfKestrav400Session& session) {
    return ParseMenuHeader(session.GetAnswer());
}

int xfMenuModel::ParseMenuHeader(std::string_view answer) {
    xfXmlDocument doc(answer.empty() ? nullptr : xfXmlParseMemory(answer));
    xmlNodePtr root = menuRoot(doc.get());
    if (root == nullptr) {
        return 0;
    }
    MNULIB.clear();
    MNUNAME.clear();
    COMPID.clear();
    MNUFDATE.clear();
    MNUFTIME.clear();
    const struct {
        const char* name;
        std::wstring xfMenuModel::*member;
    } values[] = {
        {"MNULIB", &xfMenuModel::MNULIB},     {"MNUNAME", &xfMenuModel::MNUNAME},
        {"COMPID", &xfMenuModel::COMPID},     {"MNUFDATE", &xfMenuModel::MNUFDATE},
        {"MNUFTIME", &xfMenuModel::MNUFTIME},
    };
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        for (const auto& v : values) {
            if (xfXmlIsElement(child, v.name)) {
                this->*v.member = headerValue(child);
            }
        }
        if (xfXmlIsElement(child, "USEMNUTREE")) {
            const std::wstring tree = headerValue(child);
            m_useTree = !tree.empty() && tree[0] == L'N' ? 0 : 1;
        }
    }
    return 1;
}

std::time_t xfMenuModel::HeaderTime(std::wstring_view date, std::wstring_view time) {
    if (date.size() != 6 || time.size() != 6) {
        return 0;
    }
    int parts[6];
    for (int i = 0; i < 6; ++i) {
        parts[i] = twoDigits(i < 3 ? date : time, static_cast<std::size_t>(i % 3) * 2);
        if (parts[i] < 0) {
            return 0;
        }
    }
    if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31 || parts[3] > 23 || parts[4] > 59 ||
        parts[5] > 59) {
        return 0;
    }
    std::tm local{};
    local.tm_year = 100 + parts[0];
    local.tm_mon = parts[1] - 1;
    local.tm_mday = parts[2];
    local.tm_hour = parts[3];
    local.tm_min = parts[4];
    local.tm_sec = parts[5];
    local.tm_isdst = -1;
    const std::time_t result = std::mktime(&local);
    // A day the month does not have (31 April) comes back moved to another date.
    if (result == static_cast<std::time_t>(-1) || local.tm_mday != parts[2] || local.tm_mon != parts[1] - 1) {
        return 0;
    }
    return result;
}

bool xfMenuModel::IsCacheCurrent(std::time_t& hostTime, std::time_t& now) {
    hostTime = 0;
    now = xfNowTime();
    if (!MNUNAME.empty()) {
        m_cacheFile.clear();
        std::wstring name = localName(MNUNAME);
        for (wchar_t& c : name) {
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        }
        const std::wstring xml = xfGetEnvironment()->GetXmlDirectory();
        const bool libraryUsable = MNULIB.empty() || !localName(MNULIB).empty();
        if (!name.empty() && !xml.empty() && libraryUsable && localName(name + L".xml") == name + L".xml") {
            fs::path folder = xfToPath(xml) / "Menu";
            if (!MNULIB.empty()) {
                folder /= xfToPath(localName(MNULIB));
            }
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (fs::is_directory(folder, ec)) {
                m_cacheFile = xfFromPath(folder / xfToPath(name + L".xml"));
            }
        } else {
            xfTraceFormat(L"xfMenuModel: no local place for the menu %s of %s", MNUNAME, MNULIB);
        }
        xfGetEnvironment()->SetMenuFile(m_cacheFile);
    }
    hostTime = HeaderTime(MNUFDATE, MNUFTIME);
    if (hostTime == 0 || m_cacheFile.empty()) {
        return false;
    }
    struct stat status {};
    return ::stat(xfToPath(m_cacheFile).c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_mtime == hostTime;
}

int xfMenuModel::Refresh(xfKestrav400Session& session, const xfSessionConfig& config,
                         std::wstring_view companyId, bool force, bool takeCompany) {
    session.GetMenuInfo(config, companyId);
    if (ReadMenuHeader(session) != 0) {
        if (takeCompany && !COMPID.empty()) {
            xfGetEnvironment()->SetCompanyId(COMPID);
        }
        std::time_t hostTime = 0;
        std::time_t now = 0;
        const bool current = IsCacheCurrent(hostTime, now);
        if ((!current || force) && !m_cacheFile.empty()) {
            const fs::path cache = xfToPath(m_cacheFile);
            // The times say "this is the host's menu of that date": they are set only once the whole menu
            // is in place, so a failed download never marks an old copy as current.
            if (session.GetUserMenu(config, companyId, m_useTree != 0, cache) > 0 && hostTime != 0) {
                const struct timespec times[2] = {{hostTime, 0}, {hostTime, 0}};
                if (::utimensat(AT_FDCWD, cache.c_str(), times, 0) != 0) {
                    xfTraceFormat(L"xfMenuModel: the times of %s cannot be set", m_cacheFile);
                }
            }
        }
    } else {
        xfTrace(L"xfMenuModel: the menu header does not parse");
    }
    return LoadFile(m_cacheFile);
}

int xfMenuModel::LoadProfileMenu(xfKestrav400Session& session, const xfSessionConfig& config) {
    // The company of the answer becomes the client's: asked with the host's default, the answer would put
    // that default in place of the company the user chose for this gateway at an earlier run. Asked for
    // the kept one, the host still decides (a company the user may no longer use comes back as another).
    return Refresh(session, config, xfGetEnvironment()->GetKeptCompanyId(), false, true);
}

int xfMenuModel::LoadMenu(xfKestrav400Session& session, const xfSessionConfig& config) {
    m_menuLibrary = config.KVADLIB;
    return Refresh(session, config, {}, false, false);
}

int xfMenuModel::LoadMenuWithNewSession(std::wstring_view companyId, const xfSessionConfig& config,
                                        bool force) {
    std::unique_ptr<xfKestrav400Session> session = xfOpenUserSession();
    return Refresh(*session, config, companyId, force, false);
}

int xfMenuModel::LoadLocalMenu(bool pathOnly) {
    const std::wstring xml = xfGetEnvironment()->GetXmlDirectory();
    if (xml.empty()) {
        return pathOnly ? -1 : 0;
    }
    const fs::path folder = xfToPath(xml) / "Menu";
    std::error_code ec;
    fs::create_directories(folder, ec);
    m_cacheFile = xfFromPath(folder / "menu.xml");
    return pathOnly ? -1 : LoadFile(m_cacheFile);
}

int xfMenuModel::LoadFile(const std::wstring& path) {
    if (path.empty()) {
        return 0;
    }
    return LoadBytes(xfXmlReadFileBytes(xfToPath(path)));
}

int xfMenuModel::LoadBytes(std::string_view bytes) {
    MenuReader reader;
    if (bytes.empty() || xfXmlParseStream(bytes, reader) == 0) {
        return 0;
    }
    m_foundNode = nullptr;
    m_moreThanOne = 0;
    m_nodes = std::move(reader.nodes);
    return 1;
}

void xfMenuModel::SearchDirectNode(xfMenuNode& node) {
    if (m_moreThanOne != 0) {
        return;
    }
    if (node.TYPE == L"D") {
        if (m_foundNode != nullptr) {
            m_moreThanOne = 1;
        } else {
            m_foundNode = &node;
        }
        return;
    }
    for (const auto& child : node.children) {
        SearchDirectNode(*child);
        if (m_moreThanOne != 0) {
            return;
        }
    }
}

xfMenuNode* xfMenuModel::GetSingleDirectNode() {
    m_foundNode = nullptr;
    m_moreThanOne = 0;
    if (m_nodes.size() != 1) {
        return nullptr;
    }
    SearchDirectNode(*m_nodes.front());
    return m_moreThanOne != 0 ? nullptr : m_foundNode;
}
