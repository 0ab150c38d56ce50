/*
 * Turns the host's print box file into xfPrintBox entries and builds the texts needed to get that
 * file. The command from xfPrintBoxCommand names the file whose path xfPrintBoxHostFile gives;
 * once it is downloaded, xfReadPrintBoxFile walks its elements and hands each value to
 * SetByElement, which finds the member in a table.
 */
#include "xfPrintBox.h"

#include "xfClQuote.h"
#include "xfXml.h"

namespace {

// The search starts with the given node itself, so a loop must pass node->next to advance. Text
// and comments between elements are skipped.
xmlNodePtr FirstElement(xmlNodePtr node) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            return node;
        }
    }
    return nullptr;
}

} // namespace

bool xfPrintBox::SetByElement(std::wstring_view element, const std::wstring& text) {
    const struct {
        const wchar_t* name;
        std::wstring xfPrintBox::*member;
    } members[] = {
        {L"DSXPRTXT", &xfPrintBox::m_description}, {L"DSXUSRDT", &xfPrintBox::m_name},
        {L"DSXPDATA", &xfPrintBox::m_date},        {L"DSXPTIME", &xfPrintBox::m_time},
        {L"DSXSPLNB", &xfPrintBox::m_number},      {L"DSXJOBNA", &xfPrintBox::m_jobName},
        {L"DSXJOBNU", &xfPrintBox::m_jobNumber},   {L"DSXPSTAT", &xfPrintBox::m_status},
        {L"DSXPIMG1", &xfPrintBox::m_firstLink},   {L"DSXPIMG2", &xfPrintBox::m_secondLink},
    };
    for (const auto& entry : members) {
        if (element == entry.name) {
            // Longer text is cut at the limit, not refused.
            this->*entry.member = text.substr(0, kPrintBoxMaxText);
            return true;
        }
    }
    return false;
}

int xfReadPrintBoxFile(const std::filesystem::path& path, xfObjectArray<xfPrintBox>& files) {
    const xfXmlDocument doc(xfXmlParseFile(path));
    xmlNodePtr root = doc.get() != nullptr ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!xfXmlIsElement(root, "KVDOC")) {
        return 0;
    }
    xmlNodePtr element = FirstElement(root->children);
    if (!xfXmlIsElement(element, "PRINT")) {
        return 0;
    }
    int added = 0;
    // The walk starts at the PRINT element itself, which therefore gives an entry too; later
    // siblings are taken whatever their name. The limit counts entries already in the list: with
    // 32766 present, one more is added.
    for (; element != nullptr && files.GetSize() < kPrintBoxMaxFiles; element = FirstElement(element->next)) {
        auto file = std::make_unique<xfPrintBox>();
        for (xmlNodePtr value = FirstElement(element->children); value != nullptr;
             value = FirstElement(value->next)) {
            // Blank text counts as nothing: the first child that is not blank must be text.
            xmlNodePtr text = value->children;
            while (text != nullptr && xmlIsBlankNode(text) != 0) {
                text = text->next;
            }
            if (text == nullptr || text->type != XML_TEXT_NODE) {
                continue;
            }
            // Element names are plain ASCII; any other byte simply matches no member.
            const std::wstring name(value->name, value->name + xmlStrlen(value->name));
            file->SetByElement(name, xfXmlGetTextW(text));
        }
        // An element without any usable value still adds an entry, with empty texts.
        files.Add(std::move(file));
        ++added;
    }
    return added;
}

std::wstring xfPrintBoxCommand(std::wstring_view user, std::wstring_view jobKey) {
    return L"CALL PGM(KVGPRTR) PARM('*LOCAL' " + xfClString(user) + L" " +
           xfClString(std::wstring(jobKey) + L"prtr.xml") + L")";
}

std::wstring xfPrintBoxHostFile(std::wstring_view jobKey) {
    // The file name must stay in step with xfPrintBoxCommand: the key "K1" gives "K1prtr.xml" in
    // both.
    return L"/kestrav400/temp/" + std::wstring(jobKey) + L"prtr.xml";
}
