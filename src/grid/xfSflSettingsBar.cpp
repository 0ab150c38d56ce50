/*
 * Holds seven lists of subfile fields, one behind each page button, and turns them into grouping,
 * sorting and summary rules for the bound grid's model. Fields dropped on a button and edits in
 * the list editor change that button's items, then pass through ApplyPage, which applies the rules
 * and refreshes the grid. FillList sets which page the editor shows, and the editor relies on it
 * to write edits back. Saving sends the rules to the host through the job's session, under the
 * scope kept in m_key; deleting empties the lists and takes the current setting off the host.
 */
#include "xfSflSettingsBar.h"

#include "CBase64Coder.h"
#include "xfClQuote.h"
#include "xfDrawingAndFormatting.h"
#include "xfFileHelpers.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfKestrav400Request.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfMessageBox.h"
#include "xfNumberText.h"
#include "xfResourceString.h"
#include "xfSflSettingsSaveDlg.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>

namespace {

// One list button. The kind is the page number, counted from 1, and FillList finds a page's entry
// at index page - 1, so the table must stay in page order without gaps: page 4 reads index 3,
// whose kind is 4.
struct PageEntry {
    int id;
    int kind;
    unsigned stringId;
    const wchar_t* caption;
    const wchar_t* function;
    const wchar_t* image;
};

// The seven list buttons in page order. The sorting page shows the ascending arrow, here and on the host.
constexpr PageEntry kPageEntries[] = {
    {5000, 1, 7416, L"Raggruppamento", L"", L"branch_element.wdf"},
    {5001, 2, 7417, L"Ordinamento", L"", L"sort_ascending.wdf"},
    {5002, 3, 7418, L"Conteggio", L"COUNT", L"add.wdf"},
    {5003, 4, 7419, L"Media", L"AVG", L"percent.wdf"},
    {5004, 5, 7420, L"Massimo", L"MAX", L"arrow_up_green.wdf"},
    {5005, 6, 7421, L"Minimo", L"MIN", L"arrow_down_green.wdf"},
    {5006, 7, 7422, L"Totale", L"SUM", L"data.wdf"},
};

// One action button. OnActionCommand switches on the id, so a new entry here needs a case there.
// There is no kind, since CreateButtons gives action buttons -1.
struct ActionEntry {
    int id;
    unsigned stringId;
    const wchar_t* caption;
    const wchar_t* image;
};

constexpr ActionEntry kActionEntries[] = {
    {xfSflSettingsBar::kSaveId, 58061, L"Salva", L"save_as.wdf"},
    {xfSflSettingsBar::kDeleteId, 58068, L"Elimina", L"delete.wdf"},
    {xfSflSettingsBar::kExitId, 58073, L"Esci", L"exit.wdf"},
};

// The server version from which settings can be saved and deleted on the host.
constexpr std::wstring_view kSaveVersion = L"4.0.0.2";
constexpr int kIconSize = 16;
// Settings with a sequence up to 4999 count as standard, those from 5000 as custom. SelectSetting
// and both host deletions split on this limit: 4999 is deleted with KVDELATR, 5000 with KVDELCATR.
constexpr int kStandardLimit = 4999;
// The longest identifier a host work file is named with.
constexpr std::size_t kIdentifierLimit = 64;

// The rule texts that mean empty lists, in the order grouping, sorting, summary. OnSave and
// OnDelete compare them by index with the built rules, and OnDelete applies them to the model, so
// they must stay equal to what the builders return for empty lists.
const wchar_t* const kEmptyRules[] = {L"603=R();", L"602=R();", L"607=R();"};

bool HoldsField(const std::vector<xfSflSettingsInfo>& items, const xfSflSettingsInfo& item) {
    return std::any_of(items.begin(), items.end(), [&](const xfSflSettingsInfo& held) { return held.name == item.name; });
}

// A list holds each field once: an entry whose field is there already adds nothing. True when added.
bool AppendOnce(std::vector<xfSflSettingsInfo>& items, const xfSflSettingsInfo& item) {
    if (HoldsField(items, item)) {
        return false;
    }
    items.push_back(item);
    return true;
}

// The function that hands out the bar, kept in a local static so that it exists from the first
// call on, whatever order the program's files are initialised in. It is empty until
// xfSetSflSettingsBarSource fills it.
std::function<xfSflSettingsBar*()>& Source() {
    static std::function<xfSflSettingsBar*()> source;
    return source;
}

// The bar's inside: lays the buttons out again whenever its size changes.
class SettingsBody final : public QWidget {
public:
    SettingsBody(xfSflSettingsBar& bar, QWidget* parent) : QWidget(parent), m_bar(bar) {
        setMinimumSize(xfSflSettingsBar::kWidth, xfSflSettingsBar::kHeight);
    }
    [[nodiscard]] QSize sizeHint() const override { return {xfSflSettingsBar::kWidth, xfSflSettingsBar::kHeight}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        m_bar.OnSize();
    }

private:
    xfSflSettingsBar& m_bar;
};

QIcon LoadBarIcon(const wchar_t* name) {
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    if (drawing == nullptr) {
        return {};
    }
    const QPixmap pixmap = drawing->LoadHostIcon(name, kIconSize, kIconSize);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

// A button with its picture is drawn flat, its picture and text showing what it is; without one (the
// picture could not be had) it keeps a raised edge, so that it still reads as a button.
void SetButtonIcon(xfSflSettingsBtn& button, const QIcon& icon) {
    button.SetIcon(icon);
    button.SetFlat(!icon.isNull());
}

// A name padded with blanks or cut to ten characters, as the host's keys hold names.
std::wstring Padded10(std::wstring_view text) {
    std::wstring padded(text.substr(0, 10));
    padded.resize(10, L' ');
    return padded;
}

// The record name as the host's settings files know it: without a leading "KV".
std::wstring RecordName(const std::wstring& name) {
    return name.starts_with(L"KV") ? name.substr(2) : name;
}

// A text that may name a host work file: letters and digits only, not too long.
bool IsSafeIdentifier(std::wstring_view text) {
    if (text.empty() || text.size() > kIdentifierLimit) {
        return false;
    }
    // Compares with ASCII ranges instead of the locale's letters, so an accented letter is
    // refused, as are a slash, a dot and a blank, which would change the path built from the text.
    return std::all_of(text.begin(), text.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
    });
}

// Gives nullptr when there is no model, when its job is not an xfJobModel or when that job has no
// session; the host methods then send nothing.
xfKestrav400Session* SessionOf(xfSubfileModelEx* model) {
    auto* job = model != nullptr ? dynamic_cast<xfJobModel*>(model->GetJob()) : nullptr;
    return job != nullptr ? job->GetSession() : nullptr;
}

// The settings document of a setting text: KVDOC > KVHEAD > SETTINGS > SETTING > S.
bool WriteSettingsFile(const std::filesystem::path& file, const std::wstring& text) {
    xmlDocPtr doc = xfXmlNewDocument();
    if (doc == nullptr) {
        return false;
    }
    xmlNodePtr root = xfXmlNewDocNode(doc, nullptr, "KVDOC", nullptr);
    // From here the document owns the whole tree, so the single xmlFreeDoc below releases all its
    // nodes, whether or not the save worked.
    xmlDocSetRootElement(doc, root);
    xmlNodePtr head = xfXmlNewChildW(root, nullptr, "KVHEAD", L"");
    xmlNodePtr settings = xfXmlNewChildW(head, nullptr, "SETTINGS", L"");
    xmlNodePtr setting = xfXmlNewChildW(settings, nullptr, "SETTING", L"");
    (void)xfXmlNewTextChildW(setting, nullptr, "S", text);
    const bool saved = xfXmlSaveFile(file, doc) > 0;
    xmlFreeDoc(doc);
    return saved;
}

// Reads in binary mode so that the bytes reach the Base64 coder unchanged. A file that cannot be
// opened gives the same empty string as an empty file.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

// The error_code overload keeps a file that cannot be removed from throwing into the caller. An
// empty path, as a failed temporary name leaves it, is passed over.
void RemoveFile(const std::filesystem::path& file) {
    std::error_code ignored;
    if (!file.empty()) {
        std::filesystem::remove(file, ignored);
    }
}

// Shows the wait cursor for as long as the object lives. Qt stacks override cursors, so each set
// needs one restore: the destructor gives it on every return path, and copying is forbidden
// because a copy would restore twice.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// ---------------------------------------------------------------------------
// A list button

xfSflSettingsBtn::xfSflSettingsBtn(xfSflSettingsBar& bar, int id, int kind, const std::wstring& caption,
                                   const std::wstring& function, QWidget* parent)
    : xfBarButton(parent), m_bar(bar), m_id(id), m_kind(kind), m_caption(caption), m_function(function) {
    setProperty("controlId", id);
    SetFlat(true);
    SetImageAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Only the list buttons take dropped headings.
    SetDropReceiver(kind > 0);
    setAcceptDrops(kind > 0);
    setText(QString::fromStdWString(caption));
}

// Takes a drop on a list button. The answer is 0, with the lists unchanged, for an action button,
// for data that cannot be read, for a bar without a model, or when all dropped fields are already
// held. Otherwise the new fields go to the end, and one ApplyPage call covers them all.
int xfSflSettingsBtn::OwnDrop(const QMimeData& data) {
    if (m_kind <= 0 || ReadDropData(data) == 0 || m_bar.GetModel() == nullptr) {
        return 0;
    }
    const std::wstring text = GetDropBuffer();
    std::vector<xfSflSettingsInfo> dropped;
    if (xfParseSettingsDropText(text, dropped) == 0) {
        return 0;
    }
    int added = 0;
    for (const xfSflSettingsInfo& entry : dropped) {
        added += AppendOnce(m_items, entry) ? 1 : 0;
    }
    if (added == 0) {
        return 0;
    }
    m_bar.ApplyPage(m_kind, true);
    return 1;
}

// Rebuilds the items in the order of the editor's lines, matched by caption. Items A, B, C and
// lines C, A give C, A: an item whose line is gone is dropped, and a line that matches no item
// adds nothing.
void xfSflSettingsBtn::SyncItemsWithList(const std::vector<std::wstring>& lines) {
    std::vector<xfSflSettingsInfo> items;
    for (const std::wstring& line : lines) {
        const auto found = std::find_if(m_items.begin(), m_items.end(),
                                        [&](const xfSflSettingsInfo& item) { return item.caption == line; });
        if (found != m_items.end()) {
            items.push_back(*found);
        }
    }
    m_items = std::move(items);
}

// ---------------------------------------------------------------------------
// The list editor

xfSflSettingsList::xfSflSettingsList(xfSflSettingsBar& bar, QWidget* parent) : QWidget(parent), m_bar(bar) {
    m_strip = new QWidget(this);
    static constexpr std::pair<QStyle::StandardPixmap, const char*> kButtons[] = {
        {QStyle::SP_DialogDiscardButton, "Elimina"},
        {QStyle::SP_ArrowUp, "Su"},
        {QStyle::SP_ArrowDown, "Giù"},
    };
    // The entries above must stand in the order of the Edit values that index m_buttons, or the
    // connections below would tie an icon to the wrong action.
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        auto* button = new QToolButton(m_strip);
        button->setIcon(style()->standardIcon(kButtons[i].first));
        button->setToolTip(QString::fromUtf8(kButtons[i].second));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        m_buttons[i] = button;
    }
    connect(m_buttons[Delete], &QToolButton::clicked, this, [this] { DeleteItem(); });
    connect(m_buttons[MoveUp], &QToolButton::clicked, this, [this] { MoveItemUp(); });
    connect(m_buttons[MoveDown], &QToolButton::clicked, this, [this] { MoveItemDown(); });
    m_list = new QListWidget(this);
    m_list->setProperty("controlId", kListId);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
}

// Decides from the current row whether an edit is allowed. Without a current row nothing is.
// Moving needs at least two lines and is refused on the pages from Count on, where only deletion
// remains.
bool xfSflSettingsList::CanEdit(Edit edit) const {
    const int index = m_list->currentRow();
    const int count = m_list->count();
    if (index < 0 || index >= count) {
        return false;
    }
    const int kind = m_bar.GetListKind();
    if (edit != Delete && (count < 2 || kind >= xfSflSettingsBar::Count)) {
        return false;
    }
    if (kind == xfSflSettingsBar::Sorting) {
        // The grouping fields lead the sorting list and stay there.
        const int groups = static_cast<int>(m_bar.GetGrouping().size());
        // With two grouping fields, rows 0 and 1 are fixed: row 2 may be deleted or moved down but
        // not up, since that would put it among the groups, while row 3 may move up.
        return edit == MoveUp ? index > groups : index >= groups;
    }
    return true;
}

void xfSflSettingsList::DeleteItem() {
    if (!CanEdit(Delete)) {
        return;
    }
    // takeItem hands the item over to the caller, so it has to be deleted here or it would leak.
    delete m_list->takeItem(m_list->currentRow());
    OnListChanged();
}

void xfSflSettingsList::MoveItemUp() {
    const int index = m_list->currentRow();
    // On the grouping page CanEdit lets row 0 through, hence the separate lower bound.
    if (!CanEdit(MoveUp) || index < 1) {
        return;
    }
    m_list->insertItem(index - 1, m_list->takeItem(index));
    m_list->setCurrentRow(index - 1);
    OnListChanged();
}

void xfSflSettingsList::MoveItemDown() {
    const int index = m_list->currentRow();
    if (!CanEdit(MoveDown) || index + 1 >= m_list->count()) {
        return;
    }
    // The item is taken out before it is put back, so index + 1 counts in the shortened list:
    // moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
    m_list->insertItem(index + 1, m_list->takeItem(index));
    m_list->setCurrentRow(index + 1);
    OnListChanged();
}

// Carries an edit from the widget back to the data: the lines left reorder or thin out the page
// button's items, then the page's rules are applied. Call it only after the widget holds its new
// lines.
void xfSflSettingsList::OnListChanged() {
    std::vector<std::wstring> lines;
    for (int i = 0; i < m_list->count(); ++i) {
        const std::wstring line = m_list->item(i)->text().toStdWString();
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    const int page = m_bar.GetCurrentPage();
    if (xfSflSettingsBtn* button = m_bar.GetPageButton(page)) {
        button->SyncItemsWithList(lines);
        // No refill here: FillList clears the widget, and with it the current row that the move
        // methods have just set.
        m_bar.ApplyPage(page, false);
    }
}

void xfSflSettingsList::PlaceInDialog(const QRect& area) {
    setGeometry(area);
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int strip = std::min(kStripHeight, area.height());
    m_strip->setGeometry(0, 0, area.width(), strip);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setGeometry(area.width() - static_cast<int>(m_buttons.size() - i) * kStripButton, 0,
                                  kStripButton, strip);
    }
    m_strip->setVisible(area.width() >= static_cast<int>(m_buttons.size()) * kStripButton);
    const int top = strip + 2 * border;
    m_list->setGeometry(0, top, area.width(), std::max(area.height() - top, 0));
}

// ---------------------------------------------------------------------------
// The bar

xfSflSettingsBar::xfSflSettingsBar(QWidget* parent) : QDockWidget(parent) {
    setProperty("controlId", kTemplateId);
    setObjectName(QStringLiteral("SubfileSettingsBar"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::NoDockWidgetArea);
    // The group and the editor must exist before CreateButtons, which writes the group's title and
    // fills the editor's list.
    m_body = new SettingsBody(*this, this);
    m_group = new QGroupBox(m_body);
    m_group->setProperty("controlId", kGroupBoxId);
    m_editor = new xfSflSettingsList(*this, m_body);
    setWidget(m_body);
    CreateButtons();
}

// A button belongs both to its unique_ptr and, as a child widget, to the body. The members are
// destroyed before the QDockWidget base, and a destroyed widget leaves its parent, so the body
// finds no button to delete a second time.
xfSflSettingsBar::~xfSflSettingsBar() = default;

// Called by the constructor and again on each layout; once m_pages is filled it returns at once.
void xfSflSettingsBar::CreateButtons() {
    if (!m_pages.empty()) {
        return;
    }
    for (const PageEntry& entry : kPageEntries) {
        auto button = std::make_unique<xfSflSettingsBtn>(*this, entry.id, entry.kind,
                                                         xfLoadString(entry.stringId, entry.caption),
                                                         entry.function, m_body);
        SetButtonIcon(*button, LoadBarIcon(entry.image));
        m_pages.push_back(std::move(button));
    }
    // FillList reads the items held by the page buttons, so the first page can be shown only after
    // the loop has created them.
    ShowFirstPage();
    const std::wstring& version = xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION;
    const bool canSave = std::wstring_view(version) >= kSaveVersion;
    for (const ActionEntry& entry : kActionEntries) {
        auto button = std::make_unique<xfSflSettingsBtn>(*this, entry.id, -1,
                                                         xfLoadString(entry.stringId, entry.caption), L"", m_body);
        SetButtonIcon(*button, LoadBarIcon(entry.image));
        if (entry.id != kExitId) {
            button->setEnabled(canSave);
        }
        connect(button.get(), &QAbstractButton::clicked, this, [this, id = entry.id] { OnActionCommand(id); });
        m_actions.push_back(std::move(button));
    }
    for (const auto& page : m_pages) {
        connect(page.get(), &QAbstractButton::clicked, this, [this, id = page->GetId()] { OnPageCommand(id); });
    }
}

// Places everything in proportion to the body. A body of 400 by 300 gives left = 160 and height =
// 283 * 7 / 8 = 247, so the frame is 230 wide. The list buttons follow each other in steps of 247
// / 7 = 35 and are 31 high; the action buttons are (389 - 30) / 3 = 119 wide, at x 10, 139 and
// 268. The lower bounds keep widths and heights from turning negative in a very small body.
void xfSflSettingsBar::OnSize() {
    CreateButtons();
    const QRect bar = m_body->rect();
    // The list's frame takes the right of the bar; the list buttons its left, the action buttons the bottom.
    const int left = std::max(bar.width() * 2 / 5, 20);
    const int top = 8;
    const int height = std::max((bar.height() - top - 9) * 7 / 8, 7);
    const QRect group(left, top, std::max(bar.width() - 10 - left, 20), height);
    m_group->setGeometry(group);
    // One step for each of the seven list buttons; another number of pages needs another divisor,
    // here and in the lower bound of the height.
    const int a = group.height() / 7;
    const int buttonWidth = std::max(group.left() - 10 - (bar.left() + 10), 0);
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        xfSflSettingsBtn& button = *m_pages[i];
        button.setGeometry(bar.left() + 10, group.top() + 7 + static_cast<int>(i) * a, buttonWidth,
                           std::max(a - 4, 0));
        button.setText(QString::fromStdWString(button.GetCaptionText()));
    }
    const int d = std::max((group.right() - bar.left() - 30) / 3, 0);
    for (std::size_t j = 0; j < m_actions.size(); ++j) {
        xfSflSettingsBtn& button = *m_actions[j];
        button.setGeometry(bar.left() + 10 + static_cast<int>(j) * (d + 10), group.bottom() + 5, d,
                           std::max(a - 4, 0));
        button.setText(QString::fromStdWString(button.GetCaptionText()));
    }
    const int titleHeight = m_group->fontMetrics().height() + 4;
    m_editor->PlaceInDialog(group.adjusted(8, titleHeight, -8, -8));
    m_editor->raise();
}

// Pages count from 1, so page 1 is element 0. A page out of range ends in the exception of at(),
// which is why FillList and ApplyPage test theirs first. The method is const, yet the list can be
// changed through the result, because constness stops at the button pointer.
std::vector<xfSflSettingsInfo>& xfSflSettingsBar::Items(int page) const {
    return m_pages.at(static_cast<std::size_t>(page - 1))->GetItems();
}

// Unlike Items, this answers nullptr for a page out of range.
xfSflSettingsBtn* xfSflSettingsBar::GetPageButton(int page) const {
    return page >= 1 && page <= static_cast<int>(m_pages.size()) ? m_pages[static_cast<std::size_t>(page - 1)].get()
                                                                 : nullptr;
}

xfSflSettingsBtn* xfSflSettingsBar::GetActionButton(int id) const {
    for (const auto& button : m_actions) {
        if (button->GetId() == id) {
            return button.get();
        }
    }
    return nullptr;
}

void xfSflSettingsBar::Bind(xfSubfileControl* grid) {
    m_grid = grid;
}

xfSubfileControl* xfSflSettingsBar::GetGrid() const {
    return m_grid.data();
}

xfSubfileModelEx* xfSflSettingsBar::GetModel() const {
    return m_grid != nullptr ? m_grid->GetSubfile() : nullptr;
}

const xfSflSetting* xfSflSettingsBar::GetCurrentSetting() const {
    xfSubfileModelEx* model = GetModel();
    // The model may have dropped its settings since: only one it still holds counts.
    if (m_current == nullptr || model == nullptr || model->GetSflSettings().Find(m_current) < 0) {
        return nullptr;
    }
    return m_current;
}

// ---- Lists

const std::vector<xfSflSettingsInfo>& xfSflSettingsBar::GetGrouping() const {
    return Items(Grouping);
}

const std::vector<xfSflSettingsInfo>& xfSflSettingsBar::GetSorting() const {
    return Items(Sorting);
}

// Lists the totals function by function, in the order of kOrder and not of the pages, and within a
// function in list order: totals on A and B and a count on A give TOTAL A, TOTAL B, COUNT A.
std::vector<std::pair<std::wstring, xfSflSettingsInfo>> xfSflSettingsBar::GetTotals() const {
    static constexpr std::pair<int, const wchar_t*> kOrder[] = {
        {Total, L"TOTAL"}, {Average, L"AVG"}, {Minimum, L"MIN"}, {Maximum, L"MAX"}, {Count, L"COUNT"}};
    std::vector<std::pair<std::wstring, xfSflSettingsInfo>> totals;
    for (const auto& [page, function] : kOrder) {
        for (const xfSflSettingsInfo& item : Items(page)) {
            totals.emplace_back(function, item);
        }
    }
    return totals;
}

// Empties the lists but not the model's rules. The loop leaves the last page on show, so OnDelete
// calls ShowFirstPage afterwards. Each list is cleared before it is filled, or the widget would
// keep the old lines.
void xfSflSettingsBar::RefreshLists() {
    for (int page = 1; page <= kPages; ++page) {
        Items(page).clear();
        FillList(page);
    }
}

// Changes the list alone: the sorting list and the model follow only when ApplyPage runs.
void xfSflSettingsBar::AddGroupingItem(const xfSflSettingsInfo& item) {
    (void)AppendOnce(Items(Grouping), item);
}

void xfSflSettingsBar::AddSortingItem(const xfSflSettingsInfo& item) {
    (void)AppendOnce(Items(Sorting), item);
}

// Takes the function names that GetTotals gives out, where a sum is "TOTAL" and not "SUM" as in
// the page table. A name outside the table adds nothing.
void xfSflSettingsBar::AddTotalItem(const xfSflSettingsInfo& item, const std::wstring& function) {
    static constexpr std::pair<const wchar_t*, int> kPagesOf[] = {
        {L"COUNT", Count}, {L"AVG", Average}, {L"MAX", Maximum}, {L"MIN", Minimum}, {L"TOTAL", Total}};
    for (const auto& [name, page] : kPagesOf) {
        if (function == name) {
            (void)AppendOnce(Items(page), item);
            return;
        }
    }
}

// Makes a page current and copies its captions into the editor in item order. The editor's edits
// go to the page recorded here, so the widget must not be filled with another page's lines by any
// other way.
void xfSflSettingsBar::FillList(int page) {
    if (page < 1 || page > kPages) {
        return;
    }
    m_page = page;
    m_listKind = page;
    const PageEntry& entry = kPageEntries[page - 1];
    m_group->setTitle(QString::fromStdWString(xfLoadString(entry.stringId, entry.caption)));
    QListWidget* list = m_editor->GetList();
    list->clear();
    for (const xfSflSettingsInfo& item : Items(page)) {
        list->addItem(QString::fromStdWString(item.caption));
    }
    list->update();
}

void xfSflSettingsBar::ShowFirstPage() {
    FillList(Grouping);
}

// Rebuilds the head of the sorting list, whose first rows CanEdit treats as the groups. With
// grouping B and sorting A, B, C, the B is taken out and put in front: B, A, C. A field that has
// left the grouping stays in the sorting list, as an ordinary entry behind the groups.
void xfSflSettingsBar::PutGroupsFirst() {
    const std::vector<xfSflSettingsInfo>& grouping = Items(Grouping);
    std::vector<xfSflSettingsInfo>& sorting = Items(Sorting);
    std::erase_if(sorting, [&](const xfSflSettingsInfo& item) { return HoldsField(grouping, item); });
    sorting.insert(sorting.begin(), grouping.begin(), grouping.end());
}

// ---- Rules

std::wstring xfSflSettingsBar::GetGroupingRule() const {
    return xfBuildGroupingRule(Items(Grouping));
}

std::wstring xfSflSettingsBar::GetSortingRule() const {
    return xfBuildSortingRule(Items(Sorting));
}

std::wstring xfSflSettingsBar::GetSummaryRule() const {
    return xfBuildSummaryRule({&Items(Count), &Items(Average), &Items(Maximum), &Items(Minimum), &Items(Total)});
}

std::wstring xfSflSettingsBar::GetSettingText() const {
    return GetGroupingRule() + GetSortingRule() + GetSummaryRule();
}

// Applies the rules in the order given. While they run, the user setting is off and the model is
// marked as applying; both flags are turned round after the last rule. A new exit between the two
// pairs would have to reset them, or the model would stay marked as applying.
void xfSflSettingsBar::ApplyRules(const std::vector<std::wstring>& rules) {
    xfSubfileModelEx* model = GetModel();
    if (model == nullptr) {
        return;
    }
    model->SetUserSettingActive(0);
    model->SetApplyingUserSetting(1);
    for (const std::wstring& rule : rules) {
        model->ApplySettings(rule);
    }
    model->SetUserSettingActive(1);
    model->SetApplyingUserSetting(0);
}

void xfSflSettingsBar::Refresh() {
    if (xfSubfileControl* grid = GetGrid()) {
        // The grid's columns follow the lists: a grouping's key column, the totals' label column.
        grid->RebuildColumns();
        (void)grid->DoDataExchange(0);
        (void)grid->UpdateState();
    }
}

// The path from a changed list to the grid: show the page if asked, bring the groups to the front
// of the sorting, remove the generated rows, apply the page's rules, refresh. Without a grid or
// model it stops after the lists, which keep their change.
void xfSflSettingsBar::ApplyPage(int page, bool refill) {
    if (page < 1 || page > kPages) {
        return;
    }
    const WaitCursor wait;
    if (refill) {
        FillList(page);
    }
    xfSubfileControl* grid = GetGrid();
    xfSubfileModelEx* model = GetModel();
    if (page == Grouping) {
        PutGroupsFirst();
    }
    if (grid == nullptr || model == nullptr) {
        return;
    }
    grid->RemoveGeneratedRows();
    model->GetRows().RemoveGroupRows();
    if (page == Grouping) {
        // A change in the grouping has also changed the head of the sorting list, so both rules go
        // together. The summary pages share one rule, built from all five of their lists.
        ApplyRules({GetGroupingRule(), GetSortingRule()});
    } else if (page == Sorting) {
        ApplyRules({GetSortingRule()});
    } else {
        ApplyRules({GetSummaryRule()});
    }
    Refresh();
}

// ---- Setting and key

void xfSflSettingsBar::SelectSetting(const xfSflSetting* setting) {
    m_current = setting;
    // Cleared first because the branches below do not write every flag: a standard setting, for
    // one, would keep the selections of the custom setting before it.
    for (xfCustomKeys::Part* part : {&m_key.m_company, &m_key.m_language, &m_key.m_group, &m_key.m_user}) {
        part->selected = false;
    }
    const std::pair<xfCustomKeys::Part*, std::wstring> parts[] = {
        {&m_key.m_group, setting != nullptr ? setting->entry.xfg : std::wstring()},
        {&m_key.m_language, setting != nullptr ? setting->entry.xfl : std::wstring()},
        {&m_key.m_company, setting != nullptr ? setting->entry.xfc : std::wstring()},
        {&m_key.m_user, setting != nullptr ? setting->entry.xfu : std::wstring()},
    };
    if (setting != nullptr) {
        const bool standard = setting->entry.sequence <= kStandardLimit;
        m_key.m_standardFunction = standard;
        for (const auto& [part, text] : parts) {
            if (!text.empty()) {
                part->text = text;
                part->selected = !standard;
            }
        }
        return;
    }
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment == nullptr) {
        return;
    }
    const xfSessionConfig& config = environment->GetSessionConfig();
    m_key.m_group.text = config.KVGRPID;
    m_key.m_language.text = config.KVLANGID;
    m_key.m_company.text = environment->GetCompanyId();
    m_key.m_user.text = environment->GetUser();
    m_key.m_standardFunction = config.KVABGRChar == L'S' || config.KVABGRChar == L'Y';
    if (!m_key.m_standardFunction) {
        for (xfCustomKeys::Part* part : {&m_key.m_group, &m_key.m_language, &m_key.m_company, &m_key.m_user}) {
            part->selected = !part->text.empty();
        }
    }
}

// Binds the grid and its setting, then floats the bar near it. A widget that is no
// xfSubfileControl leaves the bar without a grid. The lists are not filled from the setting here:
// the first page shows what the bar already holds.
void xfSflSettingsBar::ShowBeside(QWidget& grid, const QRect& screenRect, const xfSflSetting* current) {
    m_grid = dynamic_cast<xfSubfileControl*>(&grid);
    SelectSetting(current);
    ShowFirstPage();
    m_hiddenByFrame = false;
    setFloating(true);
    show();
    adjustSize();
    const QScreen* screen = grid.screen() != nullptr ? grid.screen() : QApplication::primaryScreen();
    const int screenHeight = screen != nullptr ? screen->geometry().height() : 0;
    // Moved only after it is shown and sized, because the frame's height is settled only then.
    move(FloatingPoint(screenRect, frameGeometry().height(), screenHeight));
    raise();
}

// Prefers the place above the grid. With a bar 250 high, a grid top of 400 gives 400 - 250 - 70 =
// 80. A top of 200 gives -120, so the bar goes below if it fits: with the grid's bottom at 500,
// 500 + 250 + 30 = 780 is less than a screen height of 1080, and the top is 510. On a screen 768
// high it does not fit, and the top is 20.
QPoint xfSflSettingsBar::FloatingPoint(const QRect& grid, int barHeight, int screenHeight) {
    int top = grid.top() - barHeight - 70;
    if (top <= 5) {
        top = grid.bottom() + barHeight + 30 < screenHeight ? grid.bottom() + 10 : 20;
    }
    return {grid.left(), top};
}

// ---- Commands

void xfSflSettingsBar::OnPageCommand(int id) {
    FillList(id - kFirstPageId + 1);
}

void xfSflSettingsBar::OnActionCommand(int id) {
    switch (id) {
    case kSaveId:
        OnSave();
        break;
    case kDeleteId:
        OnDelete();
        break;
    case kExitId:
        // Only hidden: the lists and the current setting stay in the bar.
        hide();
        break;
    default:
        break;
    }
}

void xfSflSettingsBar::OnSave() {
    const std::wstring rules[] = {GetGroupingRule(), GetSortingRule(), GetSummaryRule()};
    if (rules[0] == kEmptyRules[0] && rules[1] == kEmptyRules[1] && rules[2] == kEmptyRules[2]) {
        return;
    }
    const xfSflSetting* current = GetCurrentSetting();
    xfSflSettingsSaveDlg dialog(window());
    // The dialog works on its own key, and only OK copies it back, so a cancel leaves the bar's
    // scope as it was.
    dialog.GetKey() = m_key;
    if (current != nullptr) {
        dialog.SetDescription(current->name);
        dialog.SetDefault(current->entry.keywordId == kSflSettingDefaultKind ? 1 : 0);
    }
    if (dialog.DoModal() != xfBaseDialog::kIdOk) {
        return;
    }
    m_key.Copy(dialog.GetKey());
    // A part that is not selected goes to the host as an empty text, even when it holds one.
    const auto scope = [](const xfCustomKeys::Part& part) { return part.selected ? part.text : std::wstring(); };
    const std::filesystem::path file = xfGetTempFileName(L"@XF");
    if (!file.empty() && !WriteSettingsFile(file, rules[0] + rules[1] + rules[2])) {
        xfTrace(L"xfSflSettingsBar::OnSave: the settings document could not be written");
    }
    const bool onHost = SessionOf(GetModel()) != nullptr;
    // The old setting leaves the host but stays in the model, where SaveSettingsOnHost replaces it
    // on success and the branch below removes it on failure. After a successful save, current may
    // point to a setting that is gone, so it must not be read any more.
    if (current != nullptr) {
        DeleteCurrentSetting();
    }
    const int saved = SaveSettingsOnHost(m_key.m_standardFunction, scope(m_key.m_company), scope(m_key.m_language),
                                         scope(m_key.m_group), scope(m_key.m_user), dialog.GetDescription(), file,
                                         dialog.GetDefault() != 0);
    RemoveFile(file);
    if (onHost && saved == 0) {
        // The setting deleted before is gone from the host: the model no longer offers it, and the user
        // keeps the bar and the lists to try again.
        if (const xfSflSetting* deleted = GetCurrentSetting(); deleted != nullptr && deleted == current) {
            if (xfSubfileControl* grid = GetGrid()) {
                grid->RemoveModelListItem(deleted);
            }
        }
        m_current = nullptr;
        (void)xfStringMessageBox(kMsgNotDone, L"Richiesta non eseguibile.", xfMsgIcon::Error);
        return;
    }
    hide();
}

// Saves in three steps: a request document is posted to a host work file, a command has the host
// program read it, and the answer brings the new setting's id and value for the model. The result
// is 1 only when an id above 0 came back, otherwise 0.
int xfSflSettingsBar::SaveSettingsOnHost(bool standard, const std::wstring& company, const std::wstring& language,
                                         const std::wstring& group, const std::wstring& user,
                                         const std::wstring& name, const std::filesystem::path& settingsFile,
                                         bool isDefault) {
    xfSubfileModelEx* model = GetModel();
    xfKestrav400Session* session = SessionOf(model);
    const xfFormatModel* owner = model != nullptr ? model->GetParentModel() : nullptr;
    if (session == nullptr || owner == nullptr) {
        return 0;
    }
    const xfFormatHeader& header = owner->GetHeader();
    const std::wstring& library = header.displayFileLibrary;
    const std::wstring& displayFile = header.displayFileName;
    const long ccsid = owner->GetDisplayFileCcsid();
    const std::wstring record = RecordName(model->GetName());
    if (!IsSafeIdentifier(header.jobKey)) {
        xfTrace(L"xfSflSettingsBar::SaveSettingsOnHost: the job's identifier cannot name a host file");
        return 0;
    }
    const std::wstring hostFile = L"/kestrav400/temp/stg" + header.jobKey + L".xml";

    // The request the host program reads from its work file.
    xmlDocPtr doc = xfXmlNewDocument();
    if (doc == nullptr) {
        return 0;
    }
    xmlNodePtr root = xfXmlNewDocNode(doc, nullptr, "KVDOC", nullptr);
    xmlDocSetRootElement(doc, root);
    xmlNodePtr head = xfXmlNewChildW(root, nullptr, "KVHEAD", L"");
    (void)xfXmlNewTextChildW(head, nullptr, "USER", user);
    (void)xfXmlNewTextChildW(head, nullptr, "COMPANYID", company);
    (void)xfXmlNewTextChildW(head, nullptr, "KVGRPID", group);
    (void)xfXmlNewTextChildW(head, nullptr, "KVLANGID", language);
    (void)xfXmlNewTextChildW(head, nullptr, "ACTION", standard ? L"KVWRTSFLSATR" : L"KVWRTCSFLSATR");
    (void)xfXmlNewTextChildW(head, nullptr, "DEFAULT", isDefault ? L"1" : L"0");
    // The settings document travels inside another XML document, so it goes as Base64, which needs
    // no escaping, and is marked with the encoding. Widening it character by character loses
    // nothing, since Base64 is plain ASCII.
    std::wstring encoded;
    if (const std::string bytes = ReadBytes(settingsFile); !bytes.empty()) {
        CBase64Coder coder;
        coder.EncodeBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        const std::string_view text = coder.EncodedView();
        encoded.assign(text.begin(), text.end());
    }
    xmlNodePtr encodedXml = xfXmlNewTextChildW(head, nullptr, "ENCODEDXML", encoded);
    if (encodedXml != nullptr) {
        (void)xfXmlSetProp(encodedXml, "encoding", "base64");
    }
    const std::filesystem::path requestFile = xfGetTempFileName(L"@XF");
    const bool written = !requestFile.empty() && xfXmlSaveFile(requestFile, doc) > 0;
    xmlFreeDoc(doc);
    if (!written || session->PostFile(requestFile, hostFile, false) != 1) {
        RemoveFile(requestFile);
        return 0;
    }
    RemoveFile(requestFile);

    const std::wstring command = L"CALL JXSFLSTGS PARM(" + xfClString(library) + L" " + xfClString(displayFile) +
                                 L" " + xfClString(record) + L" " + xfClString(name) + L" " + xfClString(hostFile) +
                                 L")";
    xfKestrav400Request request;
    std::string body;
    int added = 0;
    if (request.BuildPlainRequest({{L"ACTION", L"EXECGCWXO"}, {L"COMMAND", command}}, body) > 0 &&
        session->Post(body) > 0) {
        xfKestrav400Response response;
        (void)response.LoadBuffer(session->GetAnswer());
        const std::wstring& result = response.GetCommandResult();
        const std::size_t separator = result.find(L';');
        // The answer has the form id;value: "5012;ABC" gives the id 5012 and the value ABC. An
        // answer without a semicolon gives 0 and counts as a failure. The upper bound is INT_MAX
        // because the id is narrowed to int below.
        const long long id =
            separator == std::wstring::npos ? 0 : xfReadDecimalInRange(result.substr(0, separator), 0, INT_MAX);
        if (id > 0) {
            // The replaced setting leaves the model before the new one enters, and m_current is
            // cleared because it would still point to the removed one.
            if (const xfSflSetting* current = GetCurrentSetting()) {
                model->RemoveSflSetting(current);
            }
            m_current = nullptr;
            (void)model->AddSflSetting(company, language, group, user, name, result.substr(separator + 1), isDefault,
                                       static_cast<int>(id));
            (void)session->UpdateDisplayFileDescription(library, displayFile, ccsid);
            added = 1;
        } else {
            xfTrace(L"xfSflSettingsBar::SaveSettingsOnHost: the host gave no setting id");
        }
    }
    (void)session->RemoveIfsObject(hostFile);
    return added;
}

void xfSflSettingsBar::OnDelete() {
    const std::wstring rules[] = {GetGroupingRule(), GetSortingRule(), GetSummaryRule()};
    if (rules[0] == kEmptyRules[0] && rules[1] == kEmptyRules[1] && rules[2] == kEmptyRules[2]) {
        ShowFirstPage();
        return;
    }
    const int answer = xfStringMessageBox(kMsgConfirmDelete, L"Eliminare definitivamente le impostazioni correnti?",
                                          xfMsgIcon::Question, xfMsgButtons::YesNo);
    if (answer == IDYES) {
        RefreshLists();
        xfSubfileControl* grid = GetGrid();
        xfSubfileModelEx* model = GetModel();
        if (grid != nullptr && model != nullptr) {
            grid->RemoveGeneratedRows();
            model->GetRows().RemoveGroupRows();
            // ApplyRules would end with the user setting active; after a deletion it has to stay
            // off, so the rules are applied here directly.
            model->SetUserSettingActive(0);
            model->SetApplyingUserSetting(1);
            for (const wchar_t* rule : {kEmptyRules[1], kEmptyRules[0], kEmptyRules[2]}) {
                model->ApplySettings(rule);
            }
            model->SetApplyingUserSetting(0);
            // The host requests read the setting's name, value and scope, so the host comes first
            // and the model drops its entry afterwards. The pointer is kept for that second step.
            const xfSflSetting* current = GetCurrentSetting();
            DeleteCurrentSetting();
            if (current != nullptr) {
                grid->RemoveModelListItem(current);
            }
            m_current = nullptr;
            Refresh();
            hide();
        }
    }
    ShowFirstPage();
}

// What the two host deletions work on, as references so that neither has to test for null:
// DeleteCurrentSetting builds it only after finding all four. It is valid only while the model
// still holds the setting.
struct xfSflSettingsBar::HostSide {
    const xfSflSetting& setting;
    xfSubfileModelEx& model;
    xfKestrav400Session& session;
    const xfFormatModel& owner;
};

// Deletes the current setting on the host, then the defaults stored for it. The model keeps its
// entry, which the callers remove or replace. Without a setting, session or owner nothing is sent.
void xfSflSettingsBar::DeleteCurrentSetting() {
    const xfSflSetting* setting = GetCurrentSetting();
    xfSubfileModelEx* model = GetModel();
    xfKestrav400Session* session = SessionOf(model);
    const xfFormatModel* owner = model != nullptr ? model->GetParentModel() : nullptr;
    if (setting == nullptr || session == nullptr || owner == nullptr) {
        return;
    }
    const HostSide side{*setting, *model, *session, *owner};
    DeleteSettingsOnHost(side);
    DeleteSettingDefaults(side);
}

void xfSflSettingsBar::DeleteSettingsOnHost(const HostSide& side) {
    const xfSflSetting* setting = &side.setting;
    xfSubfileModelEx* model = &side.model;
    xfKestrav400Session* session = &side.session;
    const xfFormatModel* owner = &side.owner;
    const xfFormatHeader& header = owner->GetHeader();
    xfRequestPairs head;
    head.emplace_back(L"ACTION", setting->entry.sequence > kStandardLimit ? L"KVDELCATR" : L"KVDELATR");
    const std::pair<const wchar_t*, const std::wstring*> scopes[] = {
        {L"XFCOMP", &setting->entry.xfc},
        {L"XFLANG", &setting->entry.xfl},
        {L"XFGRP", &setting->entry.xfg},
        {L"XFUSER", &setting->entry.xfu},
    };
    for (const auto& [element, text] : scopes) {
        // An empty scope part is left out of the request, whereas SaveSettingsOnHost writes all
        // four elements, empty or not.
        if (!text->empty()) {
            head.emplace_back(element, *text);
        }
    }
    head.emplace_back(L"DSPFLIB", header.displayFileLibrary);
    head.emplace_back(L"XDSPFN", header.displayFileName);
    head.emplace_back(L"XFFMTN", RecordName(model->GetName()));
    head.emplace_back(L"XFATYP", std::to_wstring(setting->entry.keywordId));
    head.emplace_back(L"XFSEQA", std::to_wstring(setting->entry.sequence));
    head.emplace_back(L"XFRULE", setting->name + L"::" + setting->value);
    xfKestrav400Request request;
    std::string body;
    if (request.BuildPlainRequest(head, body) > 0 && session->Post(body) > 0) {
        xfKestrav400Response response;
        (void)response.LoadBuffer(session->GetAnswer());
        (void)session->UpdateDisplayFileDescription(header.displayFileLibrary, header.displayFileName,
                                                    owner->GetDisplayFileCcsid());
    }
}

void xfSflSettingsBar::DeleteSettingDefaults(const HostSide& side) {
    const xfSflSetting* setting = &side.setting;
    const xfSubfileModelEx* model = &side.model;
    const xfFormatHeader& header = side.owner.GetHeader();
    xfDefaultsRequestValues values;
    values.library = header.displayFileLibrary;
    values.user = setting->entry.xfu;
    values.company = setting->entry.xfc;
    values.groupId = setting->entry.xfg;
    values.languageId = setting->entry.xfl;
    // The key has fixed columns: ten for the display file, ten for the record, then the value.
    // Display file ORDERS and record KVLIST give ORDERS with four blanks and LIST with six, and
    // the value starts at the 21st character.
    values.key = Padded10(header.displayFileName) + Padded10(RecordName(model->GetName())) + setting->value;
    values.standard = setting->entry.sequence <= kStandardLimit;
    (void)side.session.DeleteDefault(values);
}

// ---------------------------------------------------------------------------

xfSflSettingsBar* xfGetSflSettingsBar() {
    return Source() ? Source()() : nullptr;
}

void xfHideSflSettingsBar() {
    if (xfSflSettingsBar* bar = xfGetSflSettingsBar()) {
        bar->hide();
    }
}

void xfSetSflSettingsBarSource(std::function<xfSflSettingsBar*()> source) {
    Source() = std::move(source);
}
