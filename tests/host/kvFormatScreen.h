/*
 * Builds a job with a fully read screen for each test, and turns request documents into plain
 * values that a test can compare. SetUp fills the master format from the XML description, looks up
 * the head, control and subfile formats in it, and sets the header values by hand, with no host
 * involved. FormatElements parses a request and passes its format block to ReadNode, whose result
 * no longer depends on the parsed document.
 */
#pragma once
// The screen of data/formatScreen.xml read into a job's master format the way the display-file loader
// places it (subfile records become subfile models), with the answer and request helpers of the format
// request and format data tests.
#include "kvDescriptionTree.h"
#include "kvHostEnvironmentFixture.h"
#include "xfJobModel.h"
#include "xfSubfileModel.h"
#include "xfXml.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

class FormatScreenTest : public HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        UseDemoApplication();
        env->GetSessionConfig().KVCCSID = L"280";
        job = std::make_unique<xfJobModel>();
        master = job->GetMasterFormat();
        xfXmlDocument doc(xfXmlParseFile(std::string(KV_TEST_DATA_DIR) + "/formatScreen.xml"));
        ASSERT_TRUE(doc);
        xmlNodePtr root = xmlDocGetRootElement(doc.get());
        master->ReadDescription(root);
        ReadComponents(root, *master, true);
        head = master->FindFormat(L"KVHEAD");
        control = master->FindFormat(L"KVLISTCTL");
        // Null both when the format is missing and when it was not built as a subfile model. The
        // assertions below catch either; a fatal failure in SetUp skips the test body, so tests
        // can use these pointers unchecked.
        list = dynamic_cast<xfSubfileModel*>(master->FindFormat(L"KVLIST"));
        ASSERT_NE(head, nullptr);
        ASSERT_NE(control, nullptr);
        ASSERT_NE(list, nullptr);
        master->GetActiveFormats() = {L"KVHEAD", L"KVLISTCTL", L"KVLIST"};
        xfFormatHeader& header = master->GetHeader();
        header.jobKey = L"A1B2C3D4E5F6G7H8I9";
        header.programKey = L"123456CUSTPGM00001";
        header.displayFileName = L"CUSTDSPF";
        header.displayFileLibrary = L"KVDEMO";
        header.masterFormatName = L"KVHEAD";
        job->SetJobName(L"123456/DEMO/QPADEV0001");
    }
    void TearDown() override {
        // The job goes first, while the environment it was created under is still installed; the
        // base class then removes that. The raw format pointers are not to be used after this.
        job.reset();
        HostEnvironmentTest::TearDown();
    }

    [[nodiscard]] xfFieldModel* HeadField(const wchar_t* name) const { return head->FindField(name, false); }

    std::unique_ptr<xfJobModel> job;
    xfFormatModel* master = nullptr;
    xfFormatModel* head = nullptr;
    xfFormatModel* control = nullptr;
    xfSubfileModel* list = nullptr;
};

// One element of a document as a test reads it: name, "O" (or "name"), text and children.
struct Node {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
    std::vector<Node> children;
};

inline Node ReadNode(xmlNodePtr n) {
    Node node{reinterpret_cast<const char*>(n->name), {}, {}, {}};
    for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next) {
        node.attributes[reinterpret_cast<const char*>(a->name)] =
            xfToUtf8(xfXmlGetPropW(n, reinterpret_cast<const char*>(a->name)).value_or(L""));
    }
    // Text is kept only for elements without child elements; a parent's text stays empty, so
    // indentation between its children never shows up in a comparison.
    if (xmlFirstElementChild(n) == nullptr) {
        node.text = xfToUtf8(xfXmlGetNodeTextW(n).value_or(L""));
    }
    for (xmlNodePtr c = xmlFirstElementChild(n); c != nullptr; c = xmlNextElementSibling(c)) {
        node.children.push_back(ReadNode(c));
    }
    return node;
}

// The "KVFMTS" of a request document.
inline std::vector<Node> FormatElements(const std::string& document) {
    xfXmlDocument doc(xfXmlParseMemory(document));
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    // The format block has to be the root's second child element. A failed parse, a missing second
    // child or another name there all give an empty list, the same as a block without formats.
    xmlNodePtr formats = root != nullptr ? xmlNextElementSibling(xmlFirstElementChild(root)) : nullptr;
    if (!xfXmlIsElement(formats, "KVFMTS")) {
        return {};
    }
    return ReadNode(formats).children;
}

} // namespace kvtest
