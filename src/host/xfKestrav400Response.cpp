/*
 * Turns a loaded host answer into the state of an xfKestrav400Response. LoadFile and LoadBuffer
 * first clear what belongs to the previous answer, let the base class build the XML tree, and call
 * Parse only when that succeeded. Parse finds the root, sends each header child through
 * ReadHeaderValue, then notes the data element that follows and collects messages with
 * ReadMessages. The action text is classified last, and the resulting code is what both loads
 * return. Since one object serves many answers, the clearing has to come before the load: a load
 * that fails must leave action code 0 and no node pointers from the earlier tree.
 */
#include "xfKestrav400Response.h"

#include "DateFunctions.h"
#include "xfHostDates.h"
#include "xfText.h"

#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace {

// The number at the start of a text (blanks, a sign, digits), as the host writes its numbers; 0 when there
// is none. Values beyond the 32-bit range stop at its ends.
std::int32_t decimalValue(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t' || text[i] == L'\r' || text[i] == L'\n')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // One more than the largest 32-bit value, 2147483648, because the negative range reaches that
    // far. "-2147483648" therefore converts exactly, while the same digits without the sign give
    // 2147483647.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Capping after each digit keeps the 64-bit value from overflowing, however long the run
        // of digits is. The loop still goes on to the end of the digits.
        if (value > limit) {
            value = limit;
        }
    }
    if (negative) {
        return static_cast<std::int32_t>(-value);
    }
    return static_cast<std::int32_t>(value >= limit ? limit - 1 : value);
}

// Compares the local name only, exactly and case-sensitively; the node itself must not be null.
bool isName(const xmlNode* node, const char* name) {
    return node->name && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Blank text (spaces, tabs, line ends) between elements does not count as a node.
xmlNodePtr firstNonBlank(xmlNodePtr node) {
    // Comments and other non-text nodes are not blank for libxml2, so they are returned and
    // callers must check the node type where it matters.
    while (node && xmlIsBlankNode(node)) {
        node = node->next;
    }
    return node;
}
xmlNodePtr nextNonBlank(xmlNodePtr node) {
    return node ? firstNonBlank(node->next) : nullptr;
}

// The value of a header element: the text of its first non-blank child when that is text, else empty.
std::wstring elementValue(xmlNodePtr element) {
    return xfXmlGetTextW(firstNonBlank(element->children));
}

using TextMember = std::wstring xfKestrav400Response::*;

} // namespace

// The code is the position in the table plus one, so the order must match xfResponseAction:
// "RETRY" at index 3 gives 4, kActionRetry. A new action goes at the end of both.
int xfClassifyResponseAction(std::wstring_view action) {
    static constexpr std::array<std::wstring_view, 10> kActions = {
        L"PROCEED", L"NEWFORMAT", L"REWIND",  L"RETRY",  L"PROGRAMERROR",
        L"QUIT",    L"ENOENT",    L"EDISUSR", L"ENOREC", L"ECHPWD",
    };
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        if (action == kActions[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    return kActionUnknown;
}

int xfKestrav400Response::LoadFile(const std::filesystem::path& path) {
    Reset();
    ClearAnswerTexts();
    if (xfHostResponse::LoadFile(path)) {
        Parse();
    }
    return m_actionCode;
}

int xfKestrav400Response::LoadBuffer(std::string_view bytes) {
    Reset();
    ClearAnswerTexts();
    if (xfHostResponse::LoadBuffer(bytes)) {
        Parse();
    }
    return m_actionCode;
}

void xfKestrav400Response::Reset() {
    m_isWindow = false;
    m_hasSubfile = false;
    m_formatNames.clear();
    m_stack.clear();
    m_passwordExpiryDays = -1;
    m_displayFileTime = -1;
    m_displayFileCcsid = 0;
    // These point into the tree of the loaded document, so they must be dropped before another
    // load replaces it.
    m_documentNode = nullptr;
    m_dataNode = nullptr;
    m_formatsNode = nullptr;
    m_messagesNode = nullptr;
    m_userDataNode = nullptr;
    m_actionCode = kActionUnknown;
    m_valuesCutTraced = false;
}

// Plain texts are looked up in the table; names that need conversion or have children are handled
// by the chain below it. An unknown name is ignored. Only the table's values reach m_answerValues,
// so GetAnswerValue finds nothing for names such as "PWDEXPDAYS".
void xfKestrav400Response::ReadHeaderValue(xmlNodePtr element, std::wstring& displayFileDate,
                                           std::wstring& displayFileTime, bool& haveDate, bool& haveTime) {
    struct Text {
        const char* name;
        TextMember member;
    };
    static const Text kTexts[] = {
        {"ACTION", &xfKestrav400Response::m_actionText},
        {"SVRDATE", &xfKestrav400Response::m_serverDate},
        {"SVRTIME", &xfKestrav400Response::m_serverTime},
        {"SVRSYSNAME", &xfKestrav400Response::m_serverSystemName},
        {"SVRUSER", &xfKestrav400Response::m_serverUser},
        {"K18", &xfKestrav400Response::m_jobKey},
        {"KPGM18", &xfKestrav400Response::m_programKey},
        {"DSPFNAME", &xfKestrav400Response::m_displayFileName},
        {"KVDSPFLIB", &xfKestrav400Response::m_displayFileLibrary},
        {"MSTFMTN", &xfKestrav400Response::m_masterFormatName},
        {"KVSFLROLL", &xfKestrav400Response::m_subfileRoll},
        {"KVSFLROLLTOP", &xfKestrav400Response::m_subfileRollTop},
        {"MESSAGE", &xfKestrav400Response::m_message},
        {"EXCEPTION_ID", &xfKestrav400Response::m_exceptionId},
        {"EXCEPTION_MESSAGE", &xfKestrav400Response::m_exceptionMessage},
        {"ERRORCODE", &xfKestrav400Response::m_errorCode},
        {"JOBNUMBER", &xfKestrav400Response::m_jobNumber},
        {"JOBNAME", &xfKestrav400Response::m_jobName},
        {"OBJNAME", &xfKestrav400Response::m_objectName},
        {"STATUS", &xfKestrav400Response::m_status},
        {"CMDRES", &xfKestrav400Response::m_commandResult},
        {"SAVEPATH", &xfKestrav400Response::m_savePath},
        {"RDYPATH", &xfKestrav400Response::m_readyPath},
    };
    if (element->type != XML_ELEMENT_NODE) {
        return;
    }
    for (const Text& t : kTexts) {
        if (isName(element, t.name)) {
            // A repeated element overwrites the earlier one, in the member and in the map alike.
            // The member may outlive this answer, while the map is emptied at each load.
            this->*t.member = elementValue(element);
            m_answerValues[t.name] = this->*t.member;
            return;
        }
    }
    if (isName(element, "KVFMTS")) {
        for (xmlNodePtr c = firstNonBlank(element->children); c; c = nextNonBlank(c)) {
            if (c->type == XML_ELEMENT_NODE) {
                std::optional<std::wstring> name = xfXmlGetPropW(c, "O");
                m_formatNames.push_back(name ? std::move(*name)
                                             : xfFromUtf8(reinterpret_cast<const char*>(c->name)));
            }
        }
    } else if (isName(element, "STACK")) {
        for (xmlNodePtr c = firstNonBlank(element->children); c; c = nextNonBlank(c)) {
            // A child without text still adds an empty entry, so the entries keep the children's
            // positions.
            m_stack.push_back(xfXmlGetNodeTextW(c).value_or(std::wstring()));
        }
    } else if (isName(element, "KVIND24")) {
        // A shorter text is kept at its own length, so readers must check the size before indexing
        // up to 24.
        m_indicatorFlags = elementValue(element).substr(0, kIndicatorCount);
    } else if (isName(element, "FMTISWIN")) {
        m_isWindow = elementValue(element).starts_with(L'Y');
    } else if (isName(element, "DSPHAVESFL")) {
        m_hasSubfile = elementValue(element).starts_with(L'Y');
    } else if (isName(element, "DSPFCCSID")) {
        m_displayFileCcsid = decimalValue(elementValue(element));
    } else if (isName(element, "PWDEXPDAYS")) {
        // An element without a number gives 0, which differs from the -1 that stands for an absent
        // element.
        m_passwordExpiryDays = decimalValue(elementValue(element));
    } else if (isName(element, "PWDCHGDATE")) {
        // Converted into a local first, so a text that is no date leaves the stored value alone.
        // Reset does not touch that value either, so it can come from an earlier answer.
        std::int64_t date = 0;
        if (xfTimeFromDateText(date, elementValue(element), 1)) {
            m_passwordChangeDate = date;
        }
    } else if (isName(element, "DSPFDATE")) {
        // Only kept aside here: date and time may come in either order, and Parse joins them once
        // the whole header is read.
        displayFileDate = elementValue(element);
        haveDate = true;
    } else if (isName(element, "DSPFTIME")) {
        displayFileTime = elementValue(element);
        haveTime = true;
    }
}

// Stops at the first non-blank sibling that is not "KVMSG"; messages behind it are not read. A
// missing type or severity counts as 0. Each message is owned by exactly one of the two lists,
// chosen by IsSevere before the pointer is moved.
void xfKestrav400Response::ReadMessages(xmlNodePtr first) {
    for (xmlNodePtr m = first; m && xfXmlIsElement(m, "KVMSG"); m = nextNonBlank(m)) {
        if (!m_messagesNode) {
            m_messagesNode = m;
        }
        const std::optional<std::wstring> type = xfXmlGetPropW(m, "msgtype");
        const std::optional<std::wstring> severity = xfXmlGetPropW(m, "msgsev");
        auto message = std::make_unique<xfKestrav400Message>(type ? decimalValue(*type) : 0,
                                                             severity ? decimalValue(*severity) : 0,
                                                             xfXmlGetTextW(m->children));
        (message->IsSevere() ? m_severeMessages : m_messages).Add(std::move(message));
    }
}

const std::wstring& xfKestrav400Response::GetAnswerValue(std::string_view name) const {
    // Static, so that the reference returned for a missing name stays valid. A reference to a
    // found value lasts only until the map is cleared by the next load or Parse.
    static const std::wstring kNone;
    const auto it = m_answerValues.find(name);
    return it != m_answerValues.end() ? it->second : kNone;
}

void xfKestrav400Response::ClearAnswerTexts() {
    m_message.clear();
    m_errorCode.clear();
    // The action belongs to one answer only: an answer without one must not pass for the previous one.
    m_actionText.clear();
    // So do its own values: a stale name must never name the job, nor a stale display file stand for
    // this answer's.
    m_answerValues.clear();
}

// Relies on Reset having run, as both loads ensure: parsing the same document again without it
// would append the format names, stack entries and messages a second time.
int xfKestrav400Response::Parse() {
    ClearAnswerTexts();
    xmlDocPtr doc = GetDocument();
    if (!doc) {
        return 0;
    }
    for (xmlNodePtr n = xmlDocGetRootElement(doc); n; n = n->next) {
        if (xfXmlIsElement(n, "KVDOC")) {
            m_documentNode = n;
            break;
        }
    }
    if (!m_documentNode) {
        return 0;
    }
    // "KVHEAD" must be the first non-blank child. Leaving here keeps the action code that Reset
    // set.
    xmlNodePtr head = firstNonBlank(m_documentNode->children);
    if (!xfXmlIsElement(head, "KVHEAD")) {
        return 0;
    }

    int read = 0;
    std::wstring displayFileDate;
    std::wstring displayFileTime;
    bool haveDate = false;
    bool haveTime = false;
    for (xmlNodePtr c = firstNonBlank(head->children); c; c = nextNonBlank(c)) {
        ReadHeaderValue(c, displayFileDate, displayFileTime, haveDate, haveTime);
        // Counts each non-blank child of the header, whether or not its name is known.
        ++read;
    }
    if (haveDate && haveTime) {
        if (const auto local = xfHostStampToLocalTime(displayFileDate, displayFileTime)) {
            m_displayFileTime = static_cast<std::int64_t>(*local);
        }
    }

    // Only the node right after the header is considered, so at most one of the three pointers is
    // set, and messages are read only behind "KVFMTS".
    xmlNodePtr data = nextNonBlank(head);
    if (xfXmlIsElement(data, "KVDATA")) {
        m_dataNode = data;
    } else if (xfXmlIsElement(data, "KVUSRDTA")) {
        m_userDataNode = data;
    } else if (xfXmlIsElement(data, "KVFMTS")) {
        m_formatsNode = data;
        ReadMessages(nextNonBlank(data));
    }

    if (!m_actionText.empty()) {
        m_actionCode = xfClassifyResponseAction(m_actionText);
    }
    return read;
}
