/*
 * Shows one record of an SQL subfile as label and value rows, lets the user change the updatable
 * fields and sends the changes to the host. The definitions parsed from the model's option text
 * decide which cells are editable, so they must be there before the grid is filled. An edit goes
 * straight into the model's row, while the grid keeps the old value beside it. Saving writes the
 * changed rows to an XML document, uploads it, calls a host program and reads its reply; leaving
 * the dialog puts back the old values that are still kept.
 */
#include "xfSqlUpdateDlg.h"

#include "xfClQuote.h"
#include "xfDrawingAndFormatting.h"
#include "xfDynamicSQLModel.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfJobModel.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfMessageBox.h"
#include "xfResourceString.h"
#include "xfSubfileRow.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfWaitCursor.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <cwctype>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr std::wstring_view kLibraryList = L"*LIBL";
constexpr const wchar_t* kBackIconName = L"nav_left_green.wdf";
constexpr const wchar_t* kForwardIconName = L"nav_right_green.wdf";
constexpr int kArrowSize = 32;
// The grid's height in the dialog's template.
constexpr int kGridHeight = 230;
// The value cell's editor takes at most the field's length (the maximum length a cell keeps as a role).
constexpr int kMaxLengthRole = Qt::UserRole + 1;

// Text of blanks alone comes back empty, which ParseEntry relies on to skip empty field names.
std::wstring Trim(std::wstring_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::iswspace(static_cast<wint_t>(text[begin])) != 0) {
        ++begin;
    }
    while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1])) != 0) {
        --end;
    }
    return std::wstring(text.substr(begin, end - begin));
}

// A field name the host program can put into its statement as it stands: a letter, "$", "#", "@" or "_"
// first, then also digits; the length is the host's business (a column of a query may be longer than a
// file's field name).
bool IsFieldName(std::wstring_view name) {
    constexpr std::size_t kLongestName = 128;
    const auto plain = [](wchar_t c) {
        return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'$' || c == L'#' || c == L'@' ||
               c == L'_';
    };
    return !name.empty() && name.size() <= kLongestName && plain(name.front()) &&
           std::all_of(name.begin(), name.end(), [&](wchar_t c) { return plain(c) || (c >= L'0' && c <= L'9'); });
}

// One entry "LIB/FILE:F1, F2" (or "FILE:F1"); false when its file or library could change what the host
// program's statement does. Such a field is left out.
bool ParseEntry(std::wstring_view entry, xfSqlUpdateParm& parm) {
    // Without a colon the position is npos, and substr then takes the whole entry as the file
    // name.
    const std::size_t colon = entry.find(L':');
    const std::wstring file = Trim(entry.substr(0, colon));
    // Without a slash the library keeps the value the structure was created with. "LIB/FILE:F1,
    // F2" gives the library LIB and the file FILE.
    if (const std::size_t slash = file.find(L'/'); slash != std::wstring::npos) {
        parm.library = Trim(std::wstring_view(file).substr(0, slash));
        parm.fileName = Trim(std::wstring_view(file).substr(slash + 1));
    } else {
        parm.fileName = file;
    }
    // The library list value is let through by its own comparison; other names must pass as host
    // object names. The structure is already partly filled when false is returned, so the caller
    // has to drop it.
    if (!xfIsHostObjectName(parm.fileName) || (parm.library != kLibraryList && !xfIsHostObjectName(parm.library))) {
        return false;
    }
    // A file without a field list is accepted, but it makes no column updatable, as IsUpdatable
    // goes by the fields.
    if (colon == std::wstring_view::npos) {
        return true;
    }
    std::wstring_view fields = entry.substr(colon + 1);
    // The last name has no comma after it, so the loop ends after a name has been taken and not
    // before. "F1,,F2" yields F1 and F2; the empty piece between them is passed over without a
    // trace.
    while (true) {
        const std::size_t comma = fields.find(L',');
        const std::wstring name = Trim(fields.substr(0, comma));
        if (IsFieldName(name)) {
            parm.fields.push_back(name);
        } else if (!name.empty()) {
            xfTrace(L"xfSqlUpdateDlg: an updatable field whose name is no host name left out");
        }
        if (comma == std::wstring_view::npos) {
            break;
        }
        fields.remove_prefix(comma + 1);
    }
    return true;
}

// An id of 0 marks text that is shown as given, such as the messages the host sent back.
void ShowBox(unsigned id, std::wstring_view text, xfMsgIcon icon) {
    xfResourceString shown;
    if (id != 0) {
        shown.Load(id, text);
    }
    xfMessageBoxRequest box;
    box.messageId = id;
    box.text = id != 0 ? std::wstring(shown) : std::wstring(text);
    box.icon = icon;
    xfMessageBox(box);
}

// The field the record's cell of column i shows (the row's own copy).
xfFieldModel* CellField(const xfDynamicSQLModel& model, int record, int column) {
    // A field copy kept by the row goes before the main field of the row's cell. Display, edits,
    // the update document and the undo all get their field here, so that they work on the same
    // one.
    if (xfFieldModel* field = model.GetRowCellField(record, column)) {
        return field;
    }
    const xfSubfileRow* row = model.GetRow(record);
    xfSubfileCell* cell = row != nullptr ? row->GetCell(column) : nullptr;
    return cell != nullptr ? cell->GetMainField() : nullptr;
}

void AddProperty(xmlNodePtr node, const char* name, std::wstring_view value) {
    // Callers pass the result of a node creation straight in, so a node that could not be made is
    // caught here.
    if (node != nullptr) {
        xmlNewProp(node, BAD_CAST name, BAD_CAST xfXmlCleanValue(value, name).c_str());
    }
}

// The value editor of the record grid: at most the cell's maximum length.
class xfValueDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The limit comes with the item's data, so the delegate needs no access to the model. An item
    // without that role gives 0, and its editor keeps Qt's own limit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            if (const int length = index.data(kMaxLengthRole).toInt(); length > 0) {
                line->setMaxLength(length);
            }
        }
        return editor;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Definitions, keys and the reply

bool xfSqlUpdateParm::Lists(std::wstring_view field) const {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// Only entries closed by a semicolon are taken; what follows the last one, such as a closing
// bracket, is dropped. In "ABCD(L/F:F1;G:F2;)" the bracket is found at position 4, so reading
// starts at 5 and gives "L/F:F1" and "G:F2". Without a bracket reading starts at position 4.
std::vector<xfSqlUpdateParm> xfParseSqlUpdateDefinitions(std::wstring_view optionText) {
    std::vector<xfSqlUpdateParm> definitions;
    std::size_t from = 4;
    if (const std::size_t open = optionText.find(L'(', 3); open != std::wstring_view::npos) {
        from = open + 1;
    }
    // A start past the end would make substr throw, so text too short to hold an entry ends here
    // with no definitions.
    if (from >= optionText.size()) {
        return definitions;
    }
    std::wstring_view rest = optionText.substr(from);
    for (std::size_t end = rest.find(L';'); end != std::wstring_view::npos; end = rest.find(L';')) {
        xfSqlUpdateParm parm;
        if (ParseEntry(rest.substr(0, end), parm)) {
            definitions.push_back(std::move(parm));
        } else {
            xfTrace(L"xfSqlUpdateDlg: an update definition with a name that is no host name left out");
        }
        rest.remove_prefix(end + 1);
    }
    return definitions;
}

// With letters and digits alone, a key can add no slash, dot or quote to the host path and the
// command built from it. An empty key is refused as well.
bool xfIsPathKey(std::wstring_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](wchar_t c) {
        return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9');
    });
}

// Gives the starred messages of the reply, one per line. The text is empty when there are none,
// and also when the file is missing, empty, too large or cannot be parsed.
std::wstring xfReadSqlUpdateReply(const fs::path& file) {
    // With an error code passed in, a missing file is reported through it and not by an exception.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size == 0 || size > kSqlUpdateReplyBytes) {
        if (!error && size > kSqlUpdateReplyBytes) {
            xfTrace(L"xfSqlUpdateDlg: the update reply is too large, not read");
        }
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    xmlDocPtr doc = xfXmlParseMemory(bytes);
    if (doc == nullptr) {
        return {};
    }
    std::wstring messages;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (root != nullptr && xmlStrcmp(root->name, BAD_CAST "SQLUPDDOC") == 0) {
        int count = 0;
        // A MSG element counts toward the limit whether it is shown or not, which bounds the work
        // on a long reply. Text nodes and other elements do not count.
        for (xmlNodePtr msg = root->children; msg != nullptr && count < kSqlUpdateReplyMessages;
             msg = msg->next) {
            if (msg->type != XML_ELEMENT_NODE || xmlStrcmp(msg->name, BAD_CAST "MSG") != 0) {
                continue;
            }
            ++count;
            xmlChar* content = xmlNodeGetContent(msg);
            std::wstring text = content != nullptr ? xfFromUtf8(reinterpret_cast<const char*>(content)) : L"";
            xmlFree(content);
            // Only a message that begins with a star is shown. The stars are removed before the
            // length is cut, so they take up no room: "*Record *12 locked" becomes "Record 12
            // locked".
            if (!text.starts_with(L'*')) {
                continue;
            }
            std::erase(text, L'*');
            if (text.size() > kSqlUpdateMessageChars) {
                text.resize(kSqlUpdateMessageChars);
            }
            messages += text + L"\n";
        }
    }
    xmlFreeDoc(doc);
    return messages;
}

// ---------------------------------------------------------------------------
// The group box

xfGenericGroupbox::xfGenericGroupbox(QWidget* parent) : QGroupBox(parent) {
    // WindowText colours the title, and Window gets the button colour, the same face the grid uses
    // for its fixed cells. Without the automatic fill the group would not paint that background.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(0, 0, 255));
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);
}

// ---------------------------------------------------------------------------
// The record grid

xfSqlUpdateGrid::xfSqlUpdateGrid(QWidget* parent) : QTableWidget(parent) {
    setItemDelegate(new xfValueDelegate(this));
    // FillGrid and SetCellText change items too, and Qt reports those changes by the same signal.
    // The flag keeps them from being taken for user input.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_filling && item != nullptr) {
            OnCellEdited(item->row(), item->column());
        }
    });
}

xfSqlUpdateGrid::~xfSqlUpdateGrid() {
    // Covers a dialog that is torn down without reject; after reject nothing is left to undo. The
    // undo writes to the model, so the model must outlive the grid.
    RevertEdits();
}

void xfSqlUpdateGrid::SetupGrid() {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setShowGrid(false);
    setWordWrap(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // The separators are thinner than any header section the style would allow.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    if (m_model == nullptr) {
        return;
    }
    setFont(QFont(QStringLiteral("Arial"), 10));
    // Each model column takes two rows, the field and a thin separator below it: 5 columns make 10
    // rows. Field rows are therefore even, and OnCellEdited gets the model column back as row / 2.
    // The four grid columns are label, separator, value and separator.
    m_rowCount = 2 * m_model->GetColumnCount();
    setRowCount(m_rowCount);
    setColumnCount(4);
}

// The fields are compared by address, not by name: of two columns with the same name, only the one
// FindColumnField returns is updatable.
bool xfSqlUpdateGrid::IsUpdatable(const xfFieldModel& column) const {
    if (m_definitions == nullptr || m_model == nullptr) {
        return false;
    }
    for (const xfSqlUpdateParm& parm : *m_definitions) {
        for (const std::wstring& name : parm.fields) {
            if (m_model->FindColumnField(name) == &column) {
                return true;
            }
        }
    }
    return false;
}

QString xfSqlUpdateGrid::LabelOf(xfFieldModel& column) const {
    std::wstring label = column.GetKeywordText();
    if (label.empty()) {
        label = column.GetName();
    }
    return QString::fromStdWString(label);
}

// The item's flag, set in the first fill, is what marks a cell as updatable from then on; tabbing,
// focus and OnCellEdited go by it and do not ask the definitions again.
bool xfSqlUpdateGrid::IsEditCell(int row) const {
    const QTableWidgetItem* value = item(row, kValueColumn);
    return value != nullptr && (value->flags() & Qt::ItemIsEditable) != 0;
}

// The first fill builds the items and later ones only replace the texts, so stepping through the
// records keeps the column widths and the editable flags. A record index outside the model leaves
// the grid as it is.
void xfSqlUpdateGrid::FillGrid() {
    if (m_model == nullptr || m_record < 0 || m_record >= m_model->GetRowCount()) {
        return;
    }
    m_filling = true;
    const QFontMetrics metrics(font());
    const int cw = metrics.horizontalAdvance(QLatin1Char('W'));
    const QColor face = palette().color(QPalette::Button);
    const QColor frame = palette().color(QPalette::Mid);
    if (m_firstFill) {
        // Least widths, taken from the width of a W: at 12 pixels the label column starts from 100
        // and the value column from 50. The loop below widens them where a field needs more.
        m_labelWidth = 2 * (5 * cw - 10);
        m_valueWidth = 5 * cw - 10;
    }
    bool currentChosen = false;
    // The number of rows was fixed in SetupGrid; taking the smaller count keeps the loop from
    // addressing rows the grid does not have.
    const int columns = std::min(m_model->GetColumnCount(), m_rowCount / 2);
    for (int i = 0; i < columns; ++i) {
        const int r = RowOfColumn(i);
        xfFieldModel* column = m_model->GetColumnField(i);
        xfFieldModel* cell = CellField(*m_model, m_record, i);
        if (column == nullptr) {
            continue;
        }
        const QString label = LabelOf(*column);
        const QString value = cell != nullptr ? QString::fromStdWString(cell->GetShownText()) : QString();
        if (m_firstFill) {
            // The text and the cell's margins.
            m_labelWidth = std::max(m_labelWidth, metrics.horizontalAdvance(label) + cw);
            // At most 40 characters count, so a long field does not stretch the dialog without
            // end: with a W of 12 pixels, a length of 60 gives 40 * 10 = 400.
            m_valueWidth = std::max(m_valueWidth, std::min(40, column->GetLength()) * (cw - 2));
            auto* labelItem = new QTableWidgetItem();
            labelItem->setFlags(Qt::ItemIsEnabled);
            labelItem->setBackground(face);
            setItem(r, kLabelColumn, labelItem);
            auto* valueItem = new QTableWidgetItem();
            if (IsUpdatable(*column)) {
                valueItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
                // Type N gets one character more than its length, so a length of 7 lets 8
                // characters be typed.
                valueItem->setData(kMaxLengthRole, column->GetLength() + (column->GetDataType() == L'N' ? 1 : 0));
                if (!currentChosen) {
                    currentChosen = true;
                    setCurrentCell(r, kValueColumn);
                }
            } else {
                valueItem->setFlags(Qt::ItemIsEnabled);
                valueItem->setBackground(face);
            }
            setItem(r, kValueColumn, valueItem);
            for (const int separator : {1, 3}) {
                auto* line = new QTableWidgetItem();
                line->setFlags(Qt::NoItemFlags);
                line->setBackground(frame);
                setItem(r, separator, line);
            }
        }
        item(r, kLabelColumn)->setText(label);
        item(r, kValueColumn)->setText(value);
    }
    if (m_firstFill) {
        setColumnWidth(0, m_labelWidth);
        setColumnWidth(1, 5);
        setColumnWidth(2, m_valueWidth);
        setColumnWidth(3, 5);
        // The odd rows are the lines between the fields. Their items are made here for all four
        // columns, because the loop above fills field rows only.
        for (int r = 0; r < m_rowCount; ++r) {
            if (r % 2 == 0) {
                setRowHeight(r, kFieldRowHeight);
                continue;
            }
            setRowHeight(r, kSeparatorHeight);
            for (int c = 0; c < 4; ++c) {
                auto* line = new QTableWidgetItem();
                line->setFlags(Qt::NoItemFlags);
                line->setBackground(frame);
                setItem(r, c, line);
            }
        }
        m_firstFill = false;
    }
    m_filling = false;
    viewport()->update();
}

void xfSqlUpdateGrid::FocusFirstEditable() {
    for (int r = 0; r < m_rowCount; r += 2) {
        if (IsEditCell(r)) {
            setCurrentCell(r, kValueColumn);
            setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Tab steps through the editable rows only. With rows 0, 4 and 6 editable and row 4 current,
// upper_bound finds 6 for the way forward, and the entry before lower_bound is 0 for the way back;
// the current row itself need not be editable. Past either end the current cell goes to the
// opposite end and the focus leaves the grid, so the next visit starts a new round.
void xfSqlUpdateGrid::OnGridKeyDown(bool backwards) {
    std::vector<int> edits;
    for (int r = 0; r < m_rowCount; r += 2) {
        if (IsEditCell(r)) {
            edits.push_back(r);
        }
    }
    if (edits.empty()) {
        // QWidget's version is named on purpose: the item view's own turns the request into a Tab
        // key press, which would end up here again.
        QWidget::focusNextPrevChild(!backwards);
        return;
    }
    const int current = currentRow();
    if (!backwards) {
        const auto next = std::upper_bound(edits.begin(), edits.end(), current);
        if (next != edits.end()) {
            setCurrentCell(*next, kValueColumn);
            return;
        }
        setCurrentCell(edits.front(), kValueColumn);
    } else {
        const auto at = std::lower_bound(edits.begin(), edits.end(), current);
        if (at != edits.begin()) {
            setCurrentCell(*std::prev(at), kValueColumn);
            return;
        }
        setCurrentCell(edits.back(), kValueColumn);
    }
    QWidget::focusNextPrevChild(!backwards);
}

void xfSqlUpdateGrid::keyPressEvent(QKeyEvent* event) {
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (event->key() == Qt::Key_Tab && !shift) {
        OnGridKeyDown(false);
        return;
    }
    if (event->key() == Qt::Key_Backtab || (event->key() == Qt::Key_Tab && shift)) {
        OnGridKeyDown(true);
        return;
    }
    QTableWidget::keyPressEvent(event);
}

// Qt's two item hints would move on to the neighbouring cell, which here may be a separator. The
// editor is closed without a hint first, and OnGridKeyDown then picks the next editable field.
void xfSqlUpdateGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
        OnGridKeyDown(hint == QAbstractItemDelegate::EditPreviousItem);
        return;
    }
    QTableWidget::closeEditor(editor, hint);
}

// Ends with the flag off instead of restoring it, so it must not be called while FillGrid is
// running.
void xfSqlUpdateGrid::SetCellText(int row, int column, const QString& text) {
    if (QTableWidgetItem* cell = item(row, column)) {
        m_filling = true;
        cell->setText(text);
        m_filling = false;
    }
}

void xfSqlUpdateGrid::OnCellEdited(int row, int column) {
    if (m_model == nullptr || column != kValueColumn || row % 2 != 0 || !IsEditCell(row)) {
        return;
    }
    const int i = row / 2;
    xfFieldModel* columnField = m_model->GetColumnField(i);
    xfFieldModel* cell = CellField(*m_model, m_record, i);
    xfSubfileRow* record = m_model->GetRow(m_record);
    if (columnField == nullptr || cell == nullptr || record == nullptr) {
        return;
    }
    const QString typed = item(row, column)->text();
    const QString text = columnField->IsLowerCaseAllowed() ? typed : typed.toUpper();
    // The value before the first change is what identifies the record on the host.
    m_edited.try_emplace({record, i}, Edited{cell->GetShownText(), cell->GetValue(), cell->IsChanged()});
    // This must follow the entry in m_edited, which would otherwise take the new value for the old
    // one. try_emplace leaves an existing entry alone, so a field changed from A to B and then to
    // C still keeps A.
    record->SetFieldValue(cell, text.toStdWString(), true);
    if (text != typed) {
        SetCellText(row, column, text);
    }
}

// Edits are found by row object and column, so changes in several records are kept side by side
// while the user moves between them.
const xfSqlUpdateGrid::Edited* xfSqlUpdateGrid::FindEdited(const xfSubfileRow* row, int column) const {
    const auto found = m_edited.find({row, column});
    return found != m_edited.end() ? &found->second : nullptr;
}

// Returns the number of UPDATE elements; with none, the output stays empty. Each changed record
// gets a FILE element per usable definition, with the new values as SET, and one WHERE with the
// old values. If a field goes from 5 to 7, SET holds 7 and WHERE holds 5, while fields that were
// not edited appear in WHERE as they are shown.
int xfSqlUpdateGrid::BuildUpdateDocument(std::string& out) {
    out.clear();
    if (m_model == nullptr || m_definitions == nullptr) {
        return 0;
    }
    xmlDocPtr doc = xfXmlNewDocument();
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, BAD_CAST "SQLDOC", nullptr);
    xmlDocSetRootElement(doc, root);
    int updates = 0;
    const int columns = m_model->GetColumnCount();
    for (int r = 0; r < m_model->GetRowCount(); ++r) {
        xfSubfileRow* row = m_model->GetRow(r);
        // Change code C marks a changed row. Group rows and generated rows are left out whatever
        // their code is.
        if (row == nullptr || row->GetChangeCode() != L'C' || row->IsGroupRow() != 0 || row->IsGenerated() != 0) {
            continue;
        }
        xmlNodePtr update = xmlNewChild(root, nullptr, BAD_CAST "UPDATE", nullptr);
        ++updates;
        for (const xfSqlUpdateParm& parm : *m_definitions) {
            if (parm.fileName.empty() || parm.library.empty()) {
                continue;
            }
            xmlNodePtr file = xmlNewChild(update, nullptr, BAD_CAST "FILE", nullptr);
            AddProperty(file, "NAME", parm.fileName);
            AddProperty(file, "LIB", parm.library);
            for (int i = 0; i < columns; ++i) {
                xfFieldModel* column = m_model->GetColumnField(i);
                xfFieldModel* cell = CellField(*m_model, r, i);
                // A SET needs an edit made in this dialog, a name within the length limit and a
                // place in this file's own field list. With two files defined, each one therefore
                // gets only the fields listed for it.
                if (column == nullptr || cell == nullptr || column->GetName().size() > kSqlUpdateNameLength ||
                    FindEdited(row, i) == nullptr || !parm.Lists(column->GetName())) {
                    continue;
                }
                AddProperty(xfXmlNewTextChildW(file, nullptr, "SET", cell->GetShownText()), "FIELD",
                            column->GetName());
            }
        }
        xmlNodePtr where = xmlNewChild(update, nullptr, BAD_CAST "WHERE", nullptr);
        for (int i = 0; i < columns; ++i) {
            xfFieldModel* column = m_model->GetColumnField(i);
            xfFieldModel* cell = CellField(*m_model, r, i);
            if (column == nullptr || cell == nullptr || column->GetName().size() > kSqlUpdateNameLength) {
                continue;
            }
            const Edited* edited = FindEdited(row, i);
            // The host has to find the record by what it still holds, so an edited field goes in
            // with the text it had before the first change.
            const std::wstring before = edited != nullptr ? edited->before : cell->GetShownText();
            AddProperty(xfXmlNewTextChildW(where, nullptr, "FIELD", before), "NAME", column->GetName());
        }
    }
    if (updates > 0) {
        xfXmlSaveToBuffer(doc, out);
    }
    xmlFreeDoc(doc);
    return updates;
}

// Sends the changes of all changed records at once, not only those of the record shown. The steps
// build on each other: the document is written to a temporary file and uploaded, the host program
// is called with that path and one for its reply, and the reply is read from a local file. If a
// step before the reply fails, sent stays false and the edits are kept.
void xfSqlUpdateGrid::SendUpdates() {
    xfWaitCursor wait;
    std::string document;
    const int updates = BuildUpdateDocument(document);
    std::wstring messages;
    bool sent = false;
    if (updates > 0 && !document.empty()) {
        xfFormatModel* model = m_model;
        const xfFormatHeader& header = xfScreenHeader(*model);
        auto* job = dynamic_cast<xfJobModel*>(model->GetJob());
        // A job of another type gives a null session here, so passing the check below also means
        // that job can be used.
        xfKestrav400Session* session = job != nullptr ? job->GetSession() : nullptr;
        // The keys name host files: only letters and digits may.
        if (session == nullptr || model->GetSession() == nullptr || !xfIsPathKey(header.programKey) ||
            !xfIsPathKey(header.jobKey)) {
            xfTrace(L"xfSqlUpdateGrid::SendUpdates: no session, job or keys to send the update with");
        } else {
            const fs::path local = xfGetTempFileName(L"UPD");
            bool written = false;
            {
                std::ofstream file(local, std::ios::binary | std::ios::trunc);
                file.write(document.data(), static_cast<std::streamsize>(document.size()));
                // The stream closes at the end of this block, so that the file is complete on disk
                // before PostFile reads it.
                written = static_cast<bool>(file);
            }
            const std::wstring upload = L"/KESTRAV400/temp/" + header.programKey + L"UPD.xml";
            const bool uploaded = written && session->PostFile(local, upload, false) == 1;
            (void)xfDeleteFile(local);
            if (uploaded) {
                const std::wstring reply = L"/KESTRAV400/temp/" + header.jobKey + L".xml";
                const std::wstring command =
                    L"CALL PGM(JXSQLUPD) PARM(" + xfClString(upload) + L" " + xfClString(reply) + L")";
                // This local answer file and the uploaded document are both removed after the
                // call, whether it worked or not.
                const fs::path answer = xfGetTempFileName(L"UPD");
                // The command ran when the host took it and answered PROCEED.
                if (job->RunHostFileCommand(*model, command, answer, 1, L"EXECSCMD") == 1 &&
                    job->GetResponse().GetActionCode() == kActionProceed) {
                    sent = true;
                    messages = xfReadSqlUpdateReply(answer);
                }
                (void)xfDeleteFile(answer);
                (void)session->RemoveIfsObject(upload);
            } else {
                xfTrace(L"xfSqlUpdateGrid::SendUpdates: the update document was not uploaded");
            }
        }
    }
    // Messages exist only after the host program has run; they are shown in place of the box that
    // reports the update as done.
    if (!messages.empty()) {
        ShowBox(0, messages, xfMsgIcon::Error);
    } else if (updates == 0) {
        ShowBox(kMsgSqlUpdateNothingChanged, kTextSqlUpdateNothingChanged, xfMsgIcon::Information);
    } else if (sent) {
        ShowBox(kMsgSqlUpdateDone, kTextSqlUpdateDone, xfMsgIcon::Information);
    } else {
        // Nothing reached the host: the user is told, and the changes stay for another Save.
        ShowBox(0, kTextSqlUpdateNotSent, xfMsgIcon::Error);
        return;
    }
    // Reached by every outcome except the one where nothing was sent. The old values are dropped
    // along with the marks, so leaving the dialog later does not undo what was saved.
    ClearChangeMarks();
}

// Goes through the model's rows and looks each one up among the edits, so it never follows a row
// pointer kept in m_edited. The raw value is put back, not the shown text, and a grid cell is
// rewritten only for the record on display.
void xfSqlUpdateGrid::RevertEdits() {
    if (m_model == nullptr || m_edited.empty()) {
        m_edited.clear();
        return;
    }
    for (int r = 0; r < m_model->GetRowCount(); ++r) {
        xfSubfileRow* row = m_model->GetRow(r);
        for (int i = 0; row != nullptr && i < m_model->GetColumnCount(); ++i) {
            const Edited* edited = FindEdited(row, i);
            xfFieldModel* cell = edited != nullptr ? CellField(*m_model, r, i) : nullptr;
            if (cell == nullptr) {
                continue;
            }
            row->SetFieldValue(cell, edited->value, false);
            if (r == m_record) {
                SetCellText(RowOfColumn(i), kValueColumn, QString::fromStdWString(cell->GetShownText()));
            }
        }
    }
    ClearChangeMarks();
}

// Ends the edit state without touching the values: rows lose change code C, edited fields get back
// the changed flag they had before, and the stored old values are dropped. A caller that needs
// those values must use them first, as RevertEdits does.
void xfSqlUpdateGrid::ClearChangeMarks() {
    if (m_model == nullptr) {
        return;
    }
    for (int r = 0; r < m_model->GetRowCount(); ++r) {
        xfSubfileRow* row = m_model->GetRow(r);
        if (row == nullptr || row->GetChangeCode() != L'C') {
            continue;
        }
        row->SetChangeCode(L' ');
        for (int i = 0; i < m_model->GetColumnCount(); ++i) {
            const Edited* edited = FindEdited(row, i);
            if (xfFieldModel* cell = CellField(*m_model, r, i); cell != nullptr && edited != nullptr) {
                cell->SetChanged(edited->wasChanged);
            }
        }
    }
    m_edited.clear();
}

// ---------------------------------------------------------------------------
// The dialog

xfSqlUpdateDlg::xfSqlUpdateDlg(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_grid(new xfSqlUpdateGrid(this)), m_group(new xfGenericGroupbox(this)),
      m_back(new QPushButton(this)), m_forward(new QPushButton(this)), m_save(new QPushButton(this)),
      m_exit(new QPushButton(this)), m_backIcon(new QToolButton(this)), m_forwardIcon(new QToolButton(this)) {
    SetCaptionText(L"Aggiornamento SQL");
    m_grid->setProperty("controlId", kGridId);
    m_group->setProperty("controlId", kGroupId);
    m_back->setProperty("controlId", kBackId);
    m_forward->setProperty("controlId", kForwardId);
    m_save->setProperty("controlId", kIdOk);
    m_exit->setProperty("controlId", kIdCancel);
    m_backIcon->setProperty("controlId", kBackIconId);
    m_forwardIcon->setProperty("controlId", kForwardIconId);
    for (QToolButton* icon : {m_backIcon, m_forwardIcon}) {
        icon->setAutoRaise(true);
        // With an arrow size of 32 this makes 20 pixels. The icons stay hidden until LoadArrow has
        // a picture for them.
        icon->setIconSize(QSize(kArrowSize / 2 + 4, kArrowSize / 2 + 4));
        icon->hide();
    }
    m_save->setDefault(true);

    auto* inside = new QVBoxLayout(m_group);
    inside->addWidget(m_grid);
    auto* buttons = new QHBoxLayout();
    for (QWidget* each : std::initializer_list<QWidget*>{m_back, m_forward, m_save, m_exit, m_backIcon,
                                                         m_forwardIcon}) {
        buttons->addWidget(each);
    }
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_group);
    layout->addLayout(buttons);

    connect(m_back, &QPushButton::clicked, this, &xfSqlUpdateDlg::OnPrevious);
    connect(m_backIcon, &QToolButton::clicked, this, &xfSqlUpdateDlg::OnPrevious);
    connect(m_forward, &QPushButton::clicked, this, &xfSqlUpdateDlg::OnNext);
    connect(m_forwardIcon, &QToolButton::clicked, this, &xfSqlUpdateDlg::OnNext);
    connect(m_save, &QPushButton::clicked, this, &xfSqlUpdateDlg::OnSave);
    connect(m_exit, &QPushButton::clicked, this, &xfSqlUpdateDlg::reject);
}

void xfSqlUpdateDlg::LoadArrow(const wchar_t* name, QToolButton* icon, QPushButton* button, QPixmap& shown,
                               QPixmap& disabled) {
    if (xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting()) {
        shown = drawing->LoadHostIcon(name, kArrowSize, kArrowSize);
    }
    if (shown.isNull()) {
        icon->hide();
        button->hide();
        return;
    }
    // The grey picture is made once here, so that UpdateNavigation only has to choose between the
    // two at each step.
    disabled = xfDrawingAndFormatting::MakeGrayIcon(shown);
    icon->show();
}

// The order matters. The arrows are loaded before UpdateNavigation uses their pictures, and the
// definitions are parsed and handed over before the first fill, which settles the editable cells
// for the life of the grid. The grid gets the address of m_definitions and not a copy, so that
// member must stay in place while the grid uses it.
bool xfSqlUpdateDlg::OnInitDialog() {
    xfBaseDialog::OnInitDialog();
    SetItemText(kBackId, 58155, L"&Indietro");
    SetItemText(kForwardId, 58156, L"&Avanti");
    SetItemText(kIdOk, 58157, L"&Salva");
    SetItemText(kIdCancel, 58158, L"&Esci");
    SetItemText(kGroupId, 58159, L"Dettaglio Record");
    LoadArrow(kBackIconName, m_backIcon, m_back, m_backPixmap, m_backDisabled);
    LoadArrow(kForwardIconName, m_forwardIcon, m_forward, m_forwardPixmap, m_forwardDisabled);
    UpdateNavigation();
    // Without a usable definition the dialog only displays the record: Save stays off and the
    // title says so.
    m_save->setEnabled(false);
    if (ParseUpdateDefinitions()) {
        m_save->setEnabled(true);
        setWindowTitle(QStringLiteral("SQL Update"));
    } else {
        setWindowTitle(QStringLiteral("SQL Detail"));
    }
    m_grid->SetModel(m_model);
    m_grid->SetRecordIndex(m_record);
    m_grid->SetDefinitions(&m_definitions);
    m_grid->SetupGrid();
    m_grid->FillGrid();
    // Read after the fill, which works out both widths: 200 and 150 make 381, so the least width
    // of 400 is taken, while 300 and 200 make 531.
    const int w = std::max(400, m_grid->GetLabelWidth() + m_grid->GetValueWidth() + 31);
    m_grid->setFixedSize(w, kGridHeight);
    adjustSize();
    if (parentWidget() != nullptr) {
        const QRect area = parentWidget()->window()->geometry();
        // Centring needs the dialog's final size, so the move comes after adjustSize.
        move(area.center() - rect().center());
    }
    if (!m_definitions.empty()) {
        m_grid->FocusFirstEditable();
    }
    return true;
}

// Without a model the last index is -1 and forward stays off. With three records, record 0 can
// only go forward, record 1 both ways and record 2 only back.
void xfSqlUpdateDlg::UpdateNavigation() {
    const int last = m_model != nullptr ? m_model->GetRowCount() - 1 : -1;
    const bool back = m_record > 0;
    const bool forward = m_record >= 0 && m_record < last;
    m_back->setEnabled(back);
    m_backIcon->setEnabled(back);
    m_backIcon->setIcon(QIcon(back ? m_backPixmap : m_backDisabled));
    m_forward->setEnabled(forward);
    m_forwardIcon->setEnabled(forward);
    m_forwardIcon->setIcon(QIcon(forward ? m_forwardPixmap : m_forwardDisabled));
}

// A step past either end is ignored. Moving loses no edits, as they are already in the model's
// rows and their old values in the grid's list.
void xfSqlUpdateDlg::Move(int step) {
    const int last = m_model != nullptr ? m_model->GetRowCount() - 1 : -1;
    const int next = m_record + step;
    if (next < 0 || next > last) {
        return;
    }
    m_record = next;
    m_grid->SetRecordIndex(m_record);
    // Has to come before the focus is set: it enables the arrow leading to the record just left,
    // whereas the arrow in the direction of travel may have been switched off by this step.
    UpdateNavigation();
    m_grid->FillGrid();
    (step < 0 ? m_forwardIcon : m_backIcon)->setFocus(Qt::OtherFocusReason);
    if (!m_definitions.empty()) {
        m_grid->FocusFirstEditable();
    }
}

void xfSqlUpdateDlg::OnPrevious() {
    Move(-1);
}

void xfSqlUpdateDlg::OnNext() {
    Move(1);
}

// The definitions are appended, so a second call would add them again. With no model, a negative
// record or an empty option text nothing is parsed, and the dialog is left as a plain display.
bool xfSqlUpdateDlg::ParseUpdateDefinitions() {
    if (m_model == nullptr || m_record < 0 || m_model->GetOptions650().empty()) {
        return false;
    }
    std::vector<xfSqlUpdateParm> parsed = xfParseSqlUpdateDefinitions(m_model->GetOptions650());
    for (xfSqlUpdateParm& parm : parsed) {
        m_definitions.push_back(std::move(parm));
    }
    return !m_definitions.empty();
}

void xfSqlUpdateDlg::OnSave() {
    m_grid->SendUpdates();
}

// Undoes the edits still on the grid's list; after a successful save that list is empty, so the
// saved values stay in the model.
void xfSqlUpdateDlg::reject() {
    m_grid->RevertEdits();
    DeleteParms();
    xfBaseDialog::reject();
}

// The grid can write to the model until the dialog is destroyed at the end of this call, so the
// model has to stay valid that long. Model and record are set before exec because OnInitDialog
// reads both.
int xfRunSqlUpdateDialog(QWidget* parent, xfDynamicSQLModel& model, int record) {
    xfSqlUpdateDlg dialog(parent);
    dialog.SetModel(&model);
    dialog.SetRecordIndex(record);
    return dialog.exec();
}
