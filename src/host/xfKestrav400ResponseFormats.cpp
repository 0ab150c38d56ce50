// The response document as the record formats read it when an answer is applied to them.
#include "xfKestrav400Response.h"
#include "xfXml.h"

namespace {

xmlNodePtr FirstElement(xmlNodePtr node) {
    while (node != nullptr && node->type != XML_ELEMENT_NODE) {
        node = node->next;
    }
    return node;
}

} // namespace

bool xfKestrav400Response::HasFormatHeader() const {
    return GetDocument() != nullptr && m_documentNode != nullptr &&
           xfXmlIsElement(FirstElement(m_documentNode->children), "KVHEAD");
}

void xfKestrav400Response::ReadFormatHeader(xfFormatResponseHeader& out) const {
    out.header.serverDate = m_serverDate;
    out.header.serverTime = m_serverTime;
    out.header.serverSystemName = m_serverSystemName;
    out.header.serverUser = m_serverUser;
    out.header.action = m_actionText;
    out.header.jobKey = m_jobKey;
    out.header.programKey = m_programKey;
    out.header.displayFileName = m_displayFileName;
    out.header.displayFileLibrary = m_displayFileLibrary;
    out.header.masterFormatName = m_masterFormatName;
    out.isWindow = m_isWindow;
    out.hasSubfile = m_hasSubfile;
    out.ccsid = static_cast<int>(m_displayFileCcsid);
    out.commandKeyIndicators = m_indicatorFlags;
    out.formatNames = m_formatNames;
    out.stack = m_stack;
}

std::vector<xfFormatMessage> xfKestrav400Response::TakeMessages() {
    std::vector<xfFormatMessage> messages;
    messages.reserve(m_messages.GetSize());
    // In order, then all let go at once: taking each from the front would move all the others each time.
    for (const auto& message : m_messages) {
        messages.push_back({message->GetType(), message->GetSeverity(), message->GetText()});
    }
    m_messages.RemoveAndDeleteAll();
    return messages;
}
