// The grid's settings from the host and the settings bar: a setting the host sends (Base64 inside its
// settings document), the program's own setting put back, the settings bar's lists filled from the model;
// and the attachment marks an attachments check leaves on the records.
#include "CBase64Coder.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfFormView.h"
#include "xfJobModel.h"
#include "xfKestrav400Session.h"
#include "xfMessageBox.h"
#include "xfResourceString.h"
#include "xfSflSettingsBar.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfXml.h"

#include <QHeaderView>
#include <QScrollBar>

#include <fstream>
#include <optional>

namespace {

constexpr unsigned kMsgNotExecutable = 57380;

// An XML text as the parser takes it: UTF-8, without a declaration that would name another encoding.
std::string XmlBytesOf(const std::wstring& text) {
    std::wstring_view body = text;
    if (body.starts_with(L"<?xml")) {
        const std::size_t end = body.find(L"?>");
        body = end == std::wstring_view::npos ? std::wstring_view() : body.substr(end + 2);
    }
    return xfToUtf8(body);
}

struct DocumentHolder {
    explicit DocumentHolder(xmlDocPtr document) : doc(document) {}
    ~DocumentHolder() {
        if (doc != nullptr) {
            xmlFreeDoc(doc);
        }
    }
    DocumentHolder(const DocumentHolder&) = delete;
    DocumentHolder& operator=(const DocumentHolder&) = delete;
    xmlDocPtr doc;
};

xmlNodePtr FirstElement(xmlNodePtr node) {
    for (xmlNodePtr child = node != nullptr ? node->children : nullptr; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            return child;
        }
    }
    return nullptr;
}

xmlNodePtr NextElement(xmlNodePtr node) {
    for (xmlNodePtr next = node != nullptr ? node->next : nullptr; next != nullptr; next = next->next) {
        if (next->type == XML_ELEMENT_NODE) {
            return next;
        }
    }
    return nullptr;
}

xmlNodePtr RootNamed(xmlDocPtr doc, const char* name) {
    xmlNodePtr root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    return root != nullptr && xfXmlIsElement(root, name) ? root : nullptr;
}

// The setting text of a settings document: KVDOC > KVHEAD > SETTINGS (KVHEAD's first element) > SETTING,
// whose "S" child and every element after it each replace the text; the last counts. None when the
// document does not parse or holds no "S".
std::optional<std::wstring> SettingTextOf(std::string_view bytes) {
    const DocumentHolder holder(xfXmlParseMemory(bytes));
    xmlNodePtr root = RootNamed(holder.doc, "KVDOC");
    xmlNodePtr head = nullptr;
    for (xmlNodePtr child = FirstElement(root); child != nullptr; child = NextElement(child)) {
        if (xfXmlIsElement(child, "KVHEAD")) {
            head = child;
            break;
        }
    }
    xmlNodePtr settings = FirstElement(head);
    if (settings == nullptr || !xfXmlIsElement(settings, "SETTINGS")) {
        return std::nullopt;
    }
    std::optional<std::wstring> text;
    for (xmlNodePtr setting = FirstElement(settings); setting != nullptr; setting = NextElement(setting)) {
        if (!xfXmlIsElement(setting, "SETTING")) {
            continue;
        }
        xmlNodePtr element = FirstElement(setting);
        while (element != nullptr && !xfXmlIsElement(element, "S")) {
            element = NextElement(element);
        }
        for (; element != nullptr; element = NextElement(element)) {
            text = xfXmlGetNodeTextW(element).value_or(std::wstring());
        }
    }
    return text;
}

bool IsLineEnd(unsigned char byte) {
    // ASCII line feed and return, and EBCDIC's new line and line feed.
    return byte == 0x0A || byte == 0x0D || byte == 0x15 || byte == 0x25;
}

} // namespace

// ---------------------------------------------------------------------------
// Host settings

void xfSubfileControl::ApplyEncodedSettings(const std::wstring& text) {
    const DocumentHolder holder(xfXmlParseMemory(XmlBytesOf(text)));
    xmlNodePtr first = FirstElement(RootNamed(holder.doc, "KVDOC"));
    for (xmlNodePtr element = FirstElement(first); element != nullptr; element = NextElement(element)) {
        if (!xfXmlIsElement(element, "ENCODEDXML")) {
            continue;
        }
        CBase64Coder coder;
        const std::string encoded = xfToUtf8(xfXmlGetNodeTextW(element).value_or(std::wstring()));
        if (!coder.DecodeText(encoded.c_str())) {
            xfTrace(L"xfSubfileControl::ApplyEncodedSettings: a setting that is not Base64 is passed over");
            continue;
        }
        const std::string_view bytes(reinterpret_cast<const char*>(coder.GetDecodedBytes()),
                                     coder.GetDecodedSize());
        if (const std::optional<std::wstring> setting = SettingTextOf(bytes)) {
            ApplySettingText(*setting);
        }
    }
}

void xfSubfileControl::ApplySettingsXml(const std::wstring& text) {
    if (const std::optional<std::wstring> setting = SettingTextOf(XmlBytesOf(text))) {
        ApplySettingText(*setting);
    }
}

void xfSubfileControl::ApplySettingText(const std::wstring& setting) {
    if (m_subfile == nullptr) {
        return;
    }
    RemoveGeneratedRows();
    m_subfile->GetRows().RemoveGroupRows();
    // Applied as the user's setting: the host's own layout keywords are held back afterwards.
    m_subfile->SetUserSettingActive(0);
    m_subfile->SetApplyingUserSetting(1);
    m_subfile->ApplySettings(setting);
    m_subfile->SetUserSettingActive(1);
    m_subfile->SetApplyingUserSetting(0);
    // A new grouping or new totals bring their key and label columns, and the totals their labels.
    RebuildColumns();
    if (!m_noRefreshAfterSettings) {
        (void)DoDataExchange(0);
        (void)UpdateState();
    }
}

void xfSubfileControl::OnRestoreProgramSetting() {
    if (m_subfile == nullptr) {
        return;
    }
    // The setting the program applied itself is the last one that was not the user's.
    const std::wstring program = m_subfile->GetCurrentSetting().entry.value;
    m_subfile->SetUserSettingActive(0);
    m_subfile->SetApplyingUserSetting(0);
    RemoveGeneratedRows();
    xfSubfileRows& rows = m_subfile->GetRows();
    rows.RemoveGroupRows();
    // An empty tree setting empties the sort and grouping lists with it.
    auto tree = std::make_unique<xfAttribute>(kKeywordTreeFields, L"");
    (void)m_subfile->ReplaceAttribute(std::move(tree));
    rows.SortByRecordNumber();
    m_subfile->ApplySettings(program);

    const xfFormatModel* parent = m_subfile->GetParentModel();
    const xfFormatModel* owner = m_subfile->GetOwnerModel();
    if (xfFormView* form = FindOutermostView(); form != nullptr && parent != nullptr && owner != nullptr) {
        xfSflSettings stored;
        stored.values = m_subfile->GetGroupFieldNames();
        stored.text1 = program;
        form->StoreSflSettings(xfSflKey{parent->GetHeader().displayFileName, owner->GetName(), m_subfile->GetName()},
                               stored);
    }
    (void)DoDataExchange(0);
    (void)UpdateState();
}

// ---------------------------------------------------------------------------
// Settings bar

void xfSubfileControl::FillSettingsBar() {
    xfSflSettingsBar* bar = xfGetSflSettingsBar();
    if (bar == nullptr || m_subfile == nullptr) {
        return;
    }
    bar->RefreshLists();
    const xfSubfileRow* row = nullptr;
    for (int i = 0; i < m_subfile->GetRowCount() && row == nullptr; ++i) {
        const xfSubfileRow* candidate = m_subfile->GetRow(i);
        if (candidate != nullptr && candidate->IsGroupRow() == 0 && candidate->IsGenerated() == 0) {
            row = candidate;
        }
    }
    if (row == nullptr) {
        return;
    }
    // A name the record has no field for, or no column, is passed over.
    const auto infoOf = [&](const std::wstring& name) -> std::optional<xfSflSettingsInfo> {
        const int index = row->FindFirstFieldIndex(name);
        xfFieldModel* main = m_subfile->FindColumnField(name);
        if (index < 0 || row->GetField(index) == nullptr || main == nullptr) {
            return std::nullopt;
        }
        return xfSflSettingsInfo{name, GetColumnHeading(*main), std::wstring(1, main->GetDataType())};
    };
    for (const std::wstring& name : m_subfile->GetGroupFieldNames()) {
        if (const auto info = infoOf(name)) {
            bar->AddGroupingItem(*info);
            bar->AddSortingItem(*info);
        }
    }
    for (const std::wstring& name : m_subfile->GetSortFieldNames()) {
        if (const auto info = infoOf(name)) {
            bar->AddSortingItem(*info);
        }
    }
    static const std::pair<int, const wchar_t*> kFunctions[] = {
        {1, L"TOTAL"}, {2, L"AVG"}, {4, L"MIN"}, {8, L"MAX"}, {16, L"COUNT"}};
    const xfSubfileSummaryFields& summaries = m_subfile->GetSummaryDefinitions();
    for (std::size_t k = 0; k < summaries.GetSize(); ++k) {
        const xfSubfileSummaryField* summary = summaries.GetAt(k);
        const auto info = summary != nullptr ? infoOf(summary->GetFieldName()) : std::nullopt;
        if (!info) {
            continue;
        }
        for (const auto& [bit, list] : kFunctions) {
            if ((summary->GetFunctions() & bit) != 0) {
                bar->AddTotalItem(*info, list);
            }
        }
    }
}

void xfSubfileControl::OnAddGrouping() {
    xfSflSettingsBar* bar = xfGetSflSettingsBar();
    if (bar == nullptr) {
        return;
    }
    FillSettingsBar();
    bar->ShowBeside(*this, QRect(mapToGlobal(QPoint(0, 0)), size()), nullptr);
}

// ---------------------------------------------------------------------------
// Attachment marks

int xfSubfileControl::ReadAnswerLine(const std::wstring& file, std::wstring& line) const {
    line.clear();
    const auto* job = m_subfile != nullptr ? dynamic_cast<xfJobModel*>(m_subfile->GetJob()) : nullptr;
    if (job == nullptr || job->GetSession() == nullptr) {
        return 0;
    }
    std::ifstream in(xfToPath(file), std::ios::binary);
    if (!in) {
        return 0;
    }
    // One character for each record the model holds: the answer never marks more, however long it is.
    const std::size_t limit = static_cast<std::size_t>(std::max(m_subfile->GetRowCount(), 0));
    std::string bytes;
    bytes.reserve(limit);
    char byte = 0;
    while (bytes.size() < limit && in.get(byte) && !IsLineEnd(static_cast<unsigned char>(byte))) {
        bytes.push_back(byte);
    }
    if (bytes.empty()) {
        return 0;
    }
    xfKestrav400Session::EbcdicToAscii(bytes.data(), bytes.data(), bytes.size());
    line.reserve(bytes.size());
    for (const char c : bytes) {
        line.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return 1;
}

void xfSubfileControl::GetVisibleRecords(int& first, int& count) const {
    first = 0;
    count = 0;
    if (m_subfile == nullptr || m_rowsPerRecord <= 0) {
        return;
    }
    const int records = m_subfile->GetRowCount();
    const int dataTop = std::max(GetTopRow() - GetFirstDataRow(), 0);
    const bool atStart = dataTop % m_rowsPerRecord == 0;
    // A record cut at the top counts from the next one.
    first = dataTop / m_rowsPerRecord + (atStart ? 1 : 2);
    const int bottom = std::min(GetLastVisibleRow() - GetFirstDataRow() + 1, records * m_rowsPerRecord);
    count = std::max((bottom - dataTop) / m_rowsPerRecord - (atStart ? 0 : 1), 0);
    if (first > records) {
        first = records;
        count = 0;
    }
}

int xfSubfileControl::ReadAttachmentAnswer(const std::wstring& file) {
    std::wstring line;
    if (ReadAnswerLine(file, line) == 0) {
        std::error_code ignored;
        std::filesystem::remove(xfToPath(file), ignored);
        (void)xfStringMessageBox(kMsgNotExecutable, L"Richiesta non eseguibile.", xfMsgIcon::Information);
        return 0;
    }
    std::error_code ignored;
    std::filesystem::remove(xfToPath(file), ignored);
    int first = 0;
    int count = 0;
    GetVisibleRecords(first, count);
    if (first < 1) {
        return 1;
    }
    const int records = std::min(static_cast<int>(line.size()), m_subfile->GetRowCount());
    for (int i = 0; i < records; ++i) {
        xfSubfileRow* row = m_subfile->GetRow(i);
        if (row == nullptr) {
            continue;
        }
        if (line[static_cast<std::size_t>(i)] == L'S') {
            row->SetAttachmentMark(1);
        } else if (line[static_cast<std::size_t>(i)] == L'N') {
            row->SetAttachmentMark(2);
        }
    }
    // The marks show on the records' cells and row headings.
    viewport()->update();
    verticalHeader()->viewport()->update();
    return 1;
}

void xfSubfileControl::OnClearAttachmentCheck() {
    m_attachmentsChecked = false;
    if (m_subfile != nullptr) {
        for (xfSubfileRow* row : m_subfile->GetAllRows()) {
            row->SetAttachmentMark(0);
        }
        for (xfSubfileRow* row : m_subfile->GetRows()) {
            row->SetAttachmentMark(0);
        }
    }
    viewport()->update();
    verticalHeader()->viewport()->update();
}

// ---------------------------------------------------------------------------
// Small operations

void xfSubfileControl::RemoveGeneratedRows() {
    if (m_subfile != nullptr) {
        m_subfile->GetRows().RemoveGeneratedRows();
    }
}

void xfSubfileControl::RemoveModelListItem(const xfSflSetting* item) {
    if (m_subfile == nullptr || m_subfile->GetParentModel() == nullptr || item == nullptr) {
        return;
    }
    m_subfile->RemoveSflSetting(item);
}

xfFormView* xfSubfileControl::FindOutermostView() const {
    const xfBaseViewport* view = GetOwner();
    while (view != nullptr && view->GetParentViewport() != nullptr) {
        view = view->GetParentViewport();
    }
    if (const auto* canvas = dynamic_cast<const xfFormCanvas*>(view)) {
        return &canvas->GetFormView();
    }
    // A popup form's grid lives in a window of its own: the session's form view is up its widgets.
    for (QWidget* widget = parentWidget(); widget != nullptr; widget = widget->parentWidget()) {
        if (auto* form = dynamic_cast<xfFormView*>(widget)) {
            return form;
        }
    }
    return nullptr;
}
