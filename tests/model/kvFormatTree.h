/*
 * Fills an xfFormatModel from a DSPFILE element and plays the job that formats report to.
 * DisplayFileFixture parses a fixture file and owns the document; its other methods hand out nodes
 * inside it, and ReadDisplayFile reads such a node into a format. Those nodes are valid only while
 * the fixture lives. FakeFormatJob answers from public members, so a test can set an answer
 * beforehand and look afterwards at what was recorded.
 */
#pragma once
// Helpers of the record-format tests: a display-file description read into a format tree the way the
// display-file loader places its components, and a job that records what the formats tell it.
#include "kvDescriptionTree.h"
#include "xfFieldModel.h"
#include "xfFormatJob.h"
#include "xfFormatModel.h"
#include "xfXml.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

// A DSPFILE element: its properties describe the outermost format, its components the rest.
inline void ReadDisplayFile(xmlNodePtr dspfile, xfFormatModel& master) {
    master.ReadDescription(dspfile);
    ReadComponents(dspfile, master);
}

// The first DSPFILE of a fixture file (or the one inside the element whose CASE is `name`).
class DisplayFileFixture {
public:
    // The name is relative to KV_TEST_DATA_DIR. If no document comes back, m_doc stays null and
    // Root returns null.
    explicit DisplayFileFixture(const std::string& file)
        : m_doc(xfXmlParseFile(std::string(KV_TEST_DATA_DIR) + "/" + file)) {}
    // Frees the whole tree, and with it the nodes handed out by Root, Cases and DisplayFileOf. A
    // null document is accepted.
    ~DisplayFileFixture() { xmlFreeDoc(m_doc); }
    // A copy would hold the same document and free it a second time.
    DisplayFileFixture(const DisplayFileFixture&) = delete;
    DisplayFileFixture& operator=(const DisplayFileFixture&) = delete;

    [[nodiscard]] xmlNodePtr Root() const { return m_doc != nullptr ? xmlDocGetRootElement(m_doc) : nullptr; }
    // The element children of the root that carry a CASE.
    [[nodiscard]] std::vector<xmlNodePtr> Cases() const {
        std::vector<xmlNodePtr> cases;
        // Without a root the loop does not start and the list is empty.
        for (xmlNodePtr n = Root() != nullptr ? Root()->children : nullptr; n != nullptr; n = n->next) {
            // The type is tested first because the children also include the text nodes between
            // elements, which have no properties to ask for.
            if (n->type == XML_ELEMENT_NODE && xfXmlGetPropW(n, "CASE")) {
                cases.push_back(n);
            }
        }
        return cases;
    }
    // Returns the node itself if it is a DSPFILE, otherwise its first DSPFILE child, or null.
    // Deeper levels are not searched. The node must not be null, because its children are read.
    static xmlNodePtr DisplayFileOf(xmlNodePtr node) {
        if (xfXmlIsElement(node, "DSPFILE")) {
            return node;
        }
        for (xmlNodePtr n = node->children; n != nullptr; n = n->next) {
            if (xfXmlIsElement(n, "DSPFILE")) {
                return n;
            }
        }
        return nullptr;
    }

private:
    xmlDocPtr m_doc;
};

// A job that keeps what the formats hand it.
class FakeFormatJob final : public xfBaseModel, public xfFormatJob {
public:
    FakeFormatJob() : xfBaseModel(xfModelKind::Job) {}

    [[nodiscard]] std::wstring GetJobName() const override { return jobName; }
    void SetCursorFieldName(const std::wstring& name) override { cursorName = name; }
    [[nodiscard]] std::wstring GetCursorFieldName() const override { return cursorName; }
    void SetFocusFieldName(const std::wstring& name) override { focusName = name; }
    [[nodiscard]] std::wstring GetFocusFieldName() const override { return focusName; }
    void SetSelectionFieldName(const std::wstring& name) override { selectionName = name; }
    [[nodiscard]] std::wstring GetSelectionFieldName() const override { return selectionName; }
    // Keeps the bare pointer in order of arrival, duplicates included. The job does not own the
    // field, which must outlive its entry in the list.
    void AddFieldReference(xfFieldModel* field) override { fieldReferences.push_back(field); }
    [[nodiscard]] const std::vector<xfFieldModel*>& GetFieldReferences() const override {
        return fieldReferences;
    }
    void AddSecondFieldReference(xfFieldModel* field) override { secondReferences.push_back(field); }
    [[nodiscard]] const std::vector<xfFieldModel*>& GetSecondFieldReferences() const override {
        return secondReferences;
    }
    // Empties both lists; the fields they point to are left alone.
    void ClearWorkLists() override {
        fieldReferences.clear();
        secondReferences.clear();
    }
    // A fixed text, blanks at both ends included, that a test can look for in what a format
    // produces.
    [[nodiscard]] std::wstring BuildFunctionKeyText() override { return L" F3=Fine "; }
    // This override has no setter beside it: a test assigns the master member directly.
    [[nodiscard]] xfFormatModel* GetMasterFormat() const override { return master; }
    [[nodiscard]] xfFormatModel* GetNamedMasterFormat() const override { return named; }
    void SetNamedMasterFormat(xfFormatModel* format) override { named = format; }
    [[nodiscard]] xfFormatModel* GetCurrentFormat() const override { return current; }
    void SetCurrentFormat(xfFormatModel* format) override { current = format; }
    [[nodiscard]] xfFormatModel* GetWindowFormat() const override { return window; }
    void SetWindowFormat(xfFormatModel* format) override { window = format; }
    void SetState(int value) override { state = value; }
    [[nodiscard]] int GetState() const override { return state; }
    void SetMode(int value) override { mode = value; }
    [[nodiscard]] int GetMode() const override { return mode; }
    void SetCursorLine(int line) override { cursorLine = line; }
    [[nodiscard]] int GetCursorLine() const override { return cursorLine; }
    void SetCursorRecord(int recordNumber, int distance) override {
        cursorRecord = recordNumber;
        cursorDistance = distance;
    }
    // Takes ownership and returns the new count, so the first thread gets 1. Nothing here starts
    // the thread.
    int AddThread(std::unique_ptr<xfWorkerThread> thread) override {
        threads.push_back(std::move(thread));
        return static_cast<int>(threads.size());
    }
    // Only counts the call; the threads stay in the list until the job is destroyed.
    void TerminateThreads() override { ++threadsTerminated; }
    // Hands out the member itself, so marks set through the reference can be read in errorMarks.
    [[nodiscard]] xfErrorMessageMarks& GetErrorMessageMarks() override { return errorMarks; }
    void ClearMessages() override { messages.clear(); }
    // Returns the number of messages held, which is the new one's position counted from 1. After
    // ClearMessages it starts at 1 again.
    int AddMessage(int type, int severity, const std::wstring& text) override {
        messages.push_back({type, severity, text});
        return static_cast<int>(messages.size());
    }
    [[nodiscard]] bool LookupImageText(std::wstring_view name, std::wstring& text) const override {
        // The map is keyed by std::wstring with the default comparison, which cannot search by a
        // view, so a string is built for the lookup.
        const auto it = imageTexts.find(std::wstring(name));
        if (it == imageTexts.end()) {
            // The caller's text is left as it was when the name is not known.
            return false;
        }
        text = it->second;
        return true;
    }

    struct Message {
        int type;
        int severity;
        std::wstring text;
    };
    std::vector<Message> messages;
    std::wstring jobName = L"123456/DEMO/QPADEV0001";
    std::wstring cursorName;
    std::wstring focusName;
    std::wstring selectionName;
    std::vector<xfFieldModel*> fieldReferences;
    std::vector<xfFieldModel*> secondReferences;
    xfFormatModel* master = nullptr; // the outermost format the job owns
    xfFormatModel* named = nullptr;  // the format the last answer named
    xfFormatModel* current = nullptr;
    xfFormatModel* window = nullptr;
    int state = 0;
    int mode = 0;
    // Starting at -1 lets a test tell a line, record or distance that was never set from 0.
    int cursorLine = -1;
    int cursorRecord = -1;
    int cursorDistance = -1;
    int threadsTerminated = 0;
    xfErrorMessageMarks errorMarks;
    std::vector<std::unique_ptr<xfWorkerThread>> threads;
    std::map<std::wstring, std::wstring> imageTexts;
};

} // namespace kvtest
