#include "xfFiltersGrid.h"

#include "xfFieldModel.h"
#include "xfFormView.h"
#include "xfFormatModel.h"
#include "xfSflFilterList.h"
#include "xfSplitterControl.h"
#include "xfSubfileControl.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <algorithm>
#include <string_view>

namespace {

constexpr int kKindEdit = 1;
// Fields of these kinds and above are no filter fields (hidden and non-cell kinds).
constexpr int kFirstNonFilterKind = 803;
constexpr int kMinimumListWidth = 100;
// The widest field an editor makes room for, in characters: a screen line.
constexpr int kMaxEditorCharacters = 132;
constexpr const char* kCellFontFamily = "Lucida Console";

QString ToQ(const std::wstring& text) {
    return QString::fromStdWString(text);
}

} // namespace

bool xfMakeSflKey(const xfFormatModel* subfile, xfSflKey& key) {
    if (subfile == nullptr) {
        return false;
    }
    const xfFormatModel* parent = subfile->GetParentModel();
    const xfFormatModel* owner = subfile->GetOwnerModel();
    key.displayFile = parent != nullptr ? parent->GetHeader().displayFileName : std::wstring();
    key.format = owner != nullptr ? owner->GetName() : std::wstring();
    key.subfile = subfile->GetName();
    return true;
}

// ---------------------------------------------------------------------------
// The cells as the view reads them: view row r is filter row r (grid row r + 2), view column c grid
// column c + 1.

class xfFiltersGrid::ItemModel : public QAbstractTableModel {
public:
    explicit ItemModel(xfFiltersGrid& grid) : QAbstractTableModel(&grid), m_grid(grid) {}

    void Reset() {
        beginResetModel();
        endResetModel();
    }
    void Changed(int viewRow, int viewColumn) {
        const QModelIndex cell = index(viewRow, viewColumn);
        emit dataChanged(cell, cell);
    }
    void ChangedAll() {
        if (rowCount() > 0 && columnCount() > 0) {
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kFilterRowCount - 1;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_grid.GetGridColumnCount();
    }
    QVariant data(const QModelIndex& cell, int role) const override {
        if (!cell.isValid()) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return ToQ(m_grid.GetCellText(cell.row() + kFirstFilterRow, cell.column() + 1));
        case Qt::FontRole:
            return m_grid.GetCellFont();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
        }
    }
    bool setData(const QModelIndex& cell, const QVariant& value, int role) override {
        if (!cell.isValid() || role != Qt::EditRole) {
            return false;
        }
        if (!m_grid.OnCellModified(cell.row() + kFirstFilterRow, cell.column() + 1, value.toString().toStdWString())) {
            return false;
        }
        emit dataChanged(cell, cell);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& cell) const override {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (cell.isValid() && m_grid.GetFilterRow(cell.row()) != nullptr &&
            m_grid.GetColumnField(cell.column() + 1) != nullptr) {
            flags |= Qt::ItemIsEditable;
        }
        return flags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal) {
            if (const xfFieldModel* field = m_grid.GetColumnField(section + 1)) {
                return ToQ(field->GetName());
            }
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    xfFiltersGrid& m_grid;
};

// Every filter cell edits in the drop-down control.
class xfFiltersGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(xfFiltersGrid& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                          const QModelIndex& cell) const override {
        auto* editor = new xfFiltersGridComboControl(parent);
        editor->setFont(m_grid.GetCellFont());
        editor->SetCell(&m_grid, cell.column() + 1);
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& cell) const override {
        auto* combo = dynamic_cast<xfFiltersGridComboControl*>(editor);
        if (combo == nullptr) {
            return;
        }
        const QString text = cell.data(Qt::EditRole).toString();
        if (combo->currentText() == text) {
            return;
        }
        combo->setEditText(text);
        // The cell's filter comes selected: a key typed on the cell replaces it, as in every other grid,
        // instead of being added to the end of a text the cell may not show whole.
        if (QLineEdit* line = combo->lineEdit()) {
            line->selectAll();
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& cell) const override {
        if (auto* combo = dynamic_cast<xfFiltersGridComboControl*>(editor)) {
            model->setData(cell, combo->currentText(), Qt::EditRole);
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* combo = dynamic_cast<xfFiltersGridComboControl*>(watched);
        if (combo != nullptr && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !combo->view()->isVisible()) {
                // Enter in a filter cell is the form's Enter, with the cell's text stored first.
                emit commitData(combo);
                return m_grid.RouteToForm(*key);
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& cell) const override {
        auto* combo = dynamic_cast<xfFiltersGridComboControl*>(editor);
        editor->setGeometry(combo != nullptr ? m_grid.GetEditorPlace(option.rect, cell.column() + 1, *combo)
                                             : option.rect);
    }

private:
    xfFiltersGrid& m_grid;
};

// ---------------------------------------------------------------------------
// The drop-down control

namespace {

// The list opens as a plain drop-down, whose height is measured on the lines it shows, never on all of
// them: a column of many thousand values opens as fast as a list view over them.
class xfDropDownListStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == QStyle::SH_ComboBox_Popup) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

} // namespace

// The lines of the drop-down list: " " and then the column's value of every row received. Only the lines
// shown are ever formatted, each from the subfile's row as it is when asked, so opening the list over
// many thousand rows costs what a list view over them does, and no line outlives its row.
class xfFilterValuesModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void Fill(const xfFiltersGrid* grid, int column) {
        beginResetModel();
        m_grid = grid;
        m_column = column;
        m_values = grid != nullptr ? grid->CountColumnValues(column) : 0;
        endResetModel();
    }
    [[nodiscard]] int GetValueCount() const { return m_values; }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || m_values == 0 ? 0 : m_values + 1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
            return {};
        }
        return LineText(index.row());
    }
    [[nodiscard]] QString LineText(int line) const {
        if (line <= 0 || line > m_values || m_grid == nullptr) {
            return line == 0 && m_values > 0 ? QStringLiteral(" ") : QString();
        }
        return m_grid->ColumnValueText(m_column, line - 1);
    }

private:
    QPointer<const xfFiltersGrid> m_grid;
    int m_column = -1;
    int m_values = 0;
};

xfFiltersGridComboControl::xfFiltersGridComboControl(QWidget* parent) : QComboBox(parent) {
    auto* style = new xfDropDownListStyle();
    style->setParent(this);
    setStyle(style);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setObjectName(QStringLiteral("filterCombo"));
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setFrame(false);
    m_list = new xfFilterValuesModel(this);
    setModel(m_list);
    if (auto* list = qobject_cast<QListView*>(view())) {
        list->setUniformItemSizes(true);
    }
    // No completion over the list: the cell holds conditions, not only values.
    setCompleter(nullptr);
}

xfFiltersGridComboControl::~xfFiltersGridComboControl() = default;

void xfFiltersGridComboControl::SetCell(xfFiltersGrid* grid, int column) {
    m_grid = grid;
    m_column = column;
}

int xfFiltersGridComboControl::FillList() {
    const QString text = currentText();
    m_list->Fill(m_grid, m_column);
    // The cell's text picks its line: the same text, else the first line it begins.
    int chosen = -1;
    if (!text.isEmpty()) {
        int begun = -1;
        const int lines = m_list->rowCount(QModelIndex());
        for (int i = 0; i < lines && chosen < 0; ++i) {
            const QString line = m_list->LineText(i);
            if (line == text) {
                chosen = i;
            } else if (begun < 0 && line.startsWith(text)) {
                begun = i;
            }
        }
        chosen = chosen >= 0 ? chosen : begun;
    }
    // Choosing a line writes it into the edit part: the typed text stays until a line is picked.
    const QSignalBlocker quiet(this);
    setCurrentIndex(chosen);
    setEditText(text);
    return m_list->GetValueCount();
}

QStringList xfFiltersGridComboControl::GetListLines() const {
    QStringList lines;
    const int count = m_list->rowCount(QModelIndex());
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        lines.push_back(m_list->LineText(i));
    }
    return lines;
}

void xfFiltersGridComboControl::showPopup() {
    FillList();
    QComboBox::showPopup();
    QWidget* popup = view() != nullptr ? view()->window() : nullptr;
    if (popup == nullptr || popup == window()) {
        return;
    }
    // Below the cell, as many lines high as it has (and half one more), at least 100 pixels wide, moved
    // left or up to stay inside the work area of the grid's screen.
    const int lineHeight = std::max(view()->sizeHintForRow(0), fontMetrics().height());
    const int lines = std::max(count(), 1);
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int frame = popup->height() - view()->viewport()->height();
    int height = std::max(frame, 0) + lines * lineHeight + lineHeight / 2;
    height = std::min(height, area.height());
    const int width = std::min(std::max({kMinimumListWidth, this->width(), popup->width()}), area.width());
    QPoint place = mapToGlobal(QPoint(0, this->height()));
    place.setX(std::clamp(place.x(), area.left(), area.right() + 1 - width));
    place.setY(std::clamp(place.y(), area.top(), area.bottom() + 1 - height));
    popup->setGeometry(place.x(), place.y(), width, height);
    const int current = std::max(currentIndex(), 0);
    if (current < count()) {
        view()->scrollTo(model()->index(current, 0));
    }
    view()->setFocus(Qt::PopupFocusReason);
}

// ---------------------------------------------------------------------------
// The pane

xfFiltersGrid::xfFiltersGrid(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("filters"));
    // Alt+F or a click brings the focus here; a closed pane never takes it from the screen's fields.
    setFocusPolicy(Qt::ClickFocus);
    m_items = new ItemModel(*this);
    setModel(m_items);
    setItemDelegate(new Delegate(*this));
    horizontalHeader()->hide();
    // The subfile grid below scrolls sideways for both.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setFont(QFont(QString::fromLatin1(kCellFontFamily)));
}

xfFiltersGrid::~xfFiltersGrid() {
    // The rows go before the grid that shows them.
    m_rows.RemoveAndDeleteAll();
    SetModel(nullptr);
}

int xfFiltersGrid::CreateGridWindow(xfFormatModel& subfile, int /*columns*/) {
    SetModel(&subfile);
    SetWindow(this);
    m_items->Reset();
    return 1;
}

xfSubfileModelEx* xfFiltersGrid::GetSubfile() const {
    return dynamic_cast<xfSubfileModelEx*>(GetModel());
}

xfSplitterControl* xfFiltersGrid::GetSplitter() const {
    return dynamic_cast<xfSplitterControl*>(parentWidget());
}

xfSubfileControl* xfFiltersGrid::GetSubfileGrid() const {
    xfSplitterControl* splitter = GetSplitter();
    return splitter != nullptr ? splitter->GetSubfileGrid() : nullptr;
}

QFont xfFiltersGrid::GetCellFont() const {
    QFont cell(QString::fromLatin1(kCellFontFamily));
    cell.setStyleHint(QFont::Monospace);
    if (const xfSubfileControl* grid = GetSubfileGrid(); grid != nullptr && grid->font().pointSize() > 0) {
        cell.setPointSize(grid->font().pointSize());
    }
    return cell;
}

int xfFiltersGrid::GetGridColumnCount() const {
    return static_cast<int>(m_columnNames.size());
}

xfFieldModel* xfFiltersGrid::GetColumnField(int column) const {
    xfSubfileModelEx* subfile = GetSubfile();
    if (subfile == nullptr || column < 1 || column > GetGridColumnCount()) {
        return nullptr;
    }
    return subfile->FindColumnField(m_columnNames[static_cast<std::size_t>(column - 1)]);
}

xfSubfileRow* xfFiltersGrid::GetFilterRow(int index) const {
    // The last row model has no grid row.
    if (index < 0 || index >= kFilterRowCount - 1 || static_cast<std::size_t>(index) >= m_rows.GetSize()) {
        return nullptr;
    }
    return m_rows.GetAt(static_cast<std::size_t>(index));
}

std::wstring xfFiltersGrid::GetCellText(int row, int column) const {
    const xfSubfileRow* filterRow = GetFilterRow(row - kFirstFilterRow);
    const xfFieldModel* columnField = GetColumnField(column);
    if (filterRow == nullptr || columnField == nullptr) {
        return {};
    }
    // The typed text as it stands: a text the field would show in place of its value is no filter.
    const xfFieldModel* field = filterRow->FindField(columnField->GetName());
    return field != nullptr ? field->GetValue() : std::wstring();
}

bool xfFiltersGrid::OnCellModified(int row, int column, const std::wstring& text) {
    xfSubfileRow* filterRow = GetFilterRow(row - kFirstFilterRow);
    xfFieldModel* columnField = GetColumnField(column);
    if (filterRow == nullptr || columnField == nullptr || m_initialising) {
        return false;
    }
    xfFieldModel* field = filterRow->FindField(columnField->GetName());
    if (field == nullptr) {
        return false;
    }
    std::wstring stored = text;
    if (columnField->GetComponentKind() == kKindEdit && !columnField->IsLowerCaseAllowed()) {
        stored = xfUserUpper(stored);
    }
    m_filterChanged = true;
    filterRow->SetFieldValue(field, stored, true);
    return true;
}

QRect xfFiltersGrid::GetEditorPlace(const QRect& cell, int column, QComboBox& editor) const {
    // The editor shows as many characters as the field holds beside its list's button: a column may be
    // narrower than its field (a grouping column is 5 characters wide), and a text typed into it would
    // scroll out of sight at its left. It is never narrower than the cell, and stays inside the pane,
    // moved left where it would leave it.
    const xfFieldModel* field = GetColumnField(column);
    const int characters = field != nullptr ? std::clamp(std::max(field->GetLength(), field->GetSizeX()), 1,
                                                         kMaxEditorCharacters)
                                            : 1;
    editor.setMinimumContentsLength(characters);
    const int room = viewport()->width();
    const int width = std::max(cell.width(), std::min(editor.minimumSizeHint().width(), room));
    const int left = std::min(cell.left(), std::max(room - width, 0));
    return {left, cell.top(), width, cell.height()};
}

int xfFiltersGrid::CountColumnValues(int column) const {
    xfSubfileModelEx* subfile = GetSubfile();
    return subfile != nullptr && GetColumnField(column) != nullptr ? subfile->GetAllRows().GetCount() : 0;
}

QString xfFiltersGrid::ColumnValueText(int column, int row) const {
    xfSubfileModelEx* subfile = GetSubfile();
    const xfFieldModel* columnField = GetColumnField(column);
    xfSubfileRow* values = subfile != nullptr ? subfile->GetAllRows().GetAt(row) : nullptr;
    if (values == nullptr || columnField == nullptr) {
        return {};
    }
    const int index = values->FindFirstFieldIndex(columnField->GetName());
    xfFieldModel* rules = values->GetFieldSource(index);
    if (rules == nullptr) {
        rules = values->GetField(index);
    }
    if (index < 0 || rules == nullptr) {
        return {};
    }
    const std::wstring& value = values->GetValue(index);
    // Text is shown as it is; numbers and dates as the grid formats them.
    if (rules->GetDataType() != L'N' && rules->GetComponentKind() != 35) {
        return ToQ(value);
    }
    std::wstring shown;
    rules->FormatForDisplay(shown, value);
    return ToQ(shown);
}

int xfFiltersGrid::FillColumnValues(int column, QStringList& out) const {
    const int count = CountColumnValues(column);
    out.reserve(out.size() + count);
    for (int i = 0; i < count; ++i) {
        out.push_back(ColumnValueText(column, i));
    }
    return count;
}

// ---------------------------------------------------------------------------
// Set-up

void xfFiltersGrid::SetupColumns() {
    const xfSubfileControl* grid = GetSubfileGrid();
    std::vector<std::wstring> names;
    if (grid != nullptr) {
        for (int c = 1; c <= grid->GetGridColumnCount(); ++c) {
            const xfFieldModel* field = xfGridColumnField(*grid, c);
            names.push_back(field != nullptr ? field->GetName() : std::wstring());
        }
    }
    if (names != m_columnNames) {
        m_columnNames = std::move(names);
        m_items->Reset();
    }
    if (grid == nullptr) {
        return;
    }
    // The grid's widths and row headings' width, so both panes show each column at the same place.
    for (int c = 0; c < GetGridColumnCount(); ++c) {
        setColumnWidth(c, grid->columnWidth(c));
        setColumnHidden(c, grid->isColumnHidden(c));
    }
    verticalHeader()->setHidden(grid->verticalHeader()->isHidden());
    verticalHeader()->setFixedWidth(grid->verticalHeader()->width());
    setHorizontalScrollMode(grid->horizontalScrollMode());
}

void xfFiltersGrid::CreateRowModels(int leftColumn, int scrollOnly) {
    ++m_rowModelCalls;
    xfSubfileModelEx* subfile = GetSubfile();
    if (scrollOnly == 0 && subfile != nullptr) {
        m_initialising = true;
        SetupColumns();
        if (m_rows.GetSize() == 0 && subfile->GetAllRows().GetCount() > 0) {
            xfSubfileRow* first = *subfile->GetAllRows().begin();
            for (int i = 0; i < kFilterRowCount; ++i) {
                auto row = std::make_unique<xfSubfileRow>();
                row->CopyFrom(*first);
                row->ClearValues();
                row->SetChangeCode(L' ');
                m_rows.Add(std::move(row));
            }
            m_items->Reset();
        }
        m_initialising = false;
    }
    m_leftColumn = std::max(leftColumn, 1);
    FollowSubfileGrid();
}

void xfFiltersGrid::FollowSubfileGrid() {
    xfSubfileControl* grid = GetSubfileGrid();
    if (grid == nullptr) {
        return;
    }
    if (m_followed != grid) {
        m_followed = grid;
        // The grid's sideways scroll and column widths are the pane's.
        QObject::connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (!m_aligning) {
                m_aligning = true;
                horizontalScrollBar()->setValue(value);
                m_aligning = false;
            }
        });
        // The grid's window changed width: the pane scrolls as far as the grid again.
        QObject::connect(grid->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
            updateGeometries();
            if (const xfSubfileControl* followed = GetSubfileGrid(); followed != nullptr && !m_aligning) {
                m_aligning = true;
                horizontalScrollBar()->setValue(followed->horizontalScrollBar()->value());
                m_aligning = false;
            }
        });
        // The row headings' width too, so that each column starts where the grid's does.
        QObject::connect(
            grid->verticalHeader(), &QHeaderView::geometriesChanged, this,
            [this] {
                if (const xfSubfileControl* followed = GetSubfileGrid()) {
                    verticalHeader()->setFixedWidth(followed->verticalHeader()->width());
                }
            },
            // After the grid has laid its headings out again.
            Qt::QueuedConnection);
        QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
                         [this](int section, int /*old*/, int size) {
                             if (section < GetGridColumnCount()) {
                                 setColumnWidth(section, size);
                             }
                         });
    }
    updateGeometries();
    m_aligning = true;
    horizontalScrollBar()->setValue(grid->horizontalScrollBar()->value());
    m_aligning = false;
}

// ---------------------------------------------------------------------------
// State and the filter list

void xfFiltersGrid::ClearFilterRows() {
    for (const auto& row : m_rows) {
        for (int i = 0; i < row->GetFieldCount(); ++i) {
            row->SetFieldValue(row->GetField(i), std::wstring(), true);
        }
    }
}

void xfFiltersGrid::ApplyFilterList(const xfSflFilterList& list) {
    xfSplitterControl* splitter = GetSplitter();
    if (splitter != nullptr) {
        splitter->ClearSecondPaneList();
    }
    const auto& rows = list.GetRows();
    for (std::size_t i = 0; i < rows.GetSize() && i < m_rows.GetSize(); ++i) {
        xfSubfileRow* filterRow = m_rows.GetAt(i);
        for (const auto& filterField : rows.GetAt(i)->GetFields()) {
            if (splitter != nullptr) {
                splitter->AddToSecondPaneList(filterField->GetName());
            }
            if (xfFieldModel* field = filterRow->FindField(filterField->GetName())) {
                filterRow->SetFieldValue(field, filterField->GetText(), true);
            }
        }
    }
}

int xfFiltersGrid::UpdateState() {
    auto* format = dynamic_cast<xfFormatModel*>(GetModel());
    if (format == nullptr || format->IsDisplayed() == 0) {
        hide();
        setEnabled(true);
        return 1;
    }
    show();
    xfSplitterControl* splitter = GetSplitter();
    xfSflKey key;
    if (splitter != nullptr && xfMakeSflKey(format, key)) {
        if (const xfFormView* form = splitter->FindOutermostSplitter()) {
            if (const xfSflFilterList* list = xfFindStoredFilterList(*form, key)) {
                ClearFilterRows();
                ApplyFilterList(*list);
            }
        }
    }
    m_items->ChangedAll();
    viewport()->update();
    setEnabled(true);
    return 1;
}

void xfFiltersGrid::CommitOpenEditor() {
    if (state() != QAbstractItemView::EditingState) {
        return;
    }
    for (QWidget* focus = QApplication::focusWidget(); focus != nullptr; focus = focus->parentWidget()) {
        if (auto* combo = dynamic_cast<xfFiltersGridComboControl*>(focus)) {
            commitData(combo);
            return;
        }
    }
    if (const QModelIndex current = currentIndex(); current.isValid()) {
        if (QWidget* editor = indexWidget(current)) {
            commitData(editor);
        }
    }
}

void xfFiltersGrid::BuildFilterList() {
    ++m_filterListBuilds;
    xfSplitterControl* splitter = GetSplitter();
    if (splitter == nullptr) {
        return;
    }
    // A text still in a cell's editor is the user's too.
    CommitOpenEditor();
    splitter->ClearSecondPaneList();
    xfSubfileModelEx* subfile = GetSubfile();
    if (subfile == nullptr) {
        return;
    }
    auto list = std::make_unique<xfSflFilterList>();
    int made = 0;
    for (const auto& row : m_rows) {
        if (row->GetChangeCode() != L'C') {
            continue;
        }
        auto filterRow = std::make_unique<xfSflFilterRow>();
        for (int i = 0; i < row->GetFieldCount(); ++i) {
            xfFieldModel* field = row->GetField(i);
            if (field == nullptr || field->GetComponentKind() >= kFirstNonFilterKind || field->GetValue().empty()) {
                continue;
            }
            auto filterField = std::make_unique<xfSflFilterField>(field->GetName(), field->GetValue());
            splitter->AddToSecondPaneList(field->GetName());
            filterField->ParseRules(field);
            filterRow->GetFields().Add(std::move(filterField));
            ++made;
        }
        if (!filterRow->GetFields().IsEmpty()) {
            list->GetRows().Add(std::move(filterRow));
        }
    }
    xfSflKey key;
    xfFormView* form = splitter->FindOutermostSplitter();
    if ((made > 0 || m_filterChanged) && form != nullptr && xfMakeSflKey(subfile, key)) {
        form->StoreSflFilter(key, std::make_unique<xfSflFilterHolder>(std::move(list)));
    }
    m_filterChanged = false;
}

// ---------------------------------------------------------------------------
// Cells and keys

std::pair<int, int> xfFiltersGrid::GetCurrentCell() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return {-1, -1};
    }
    return {current.row() + kFirstFilterRow, current.column() + 1};
}

void xfFiltersGrid::SetCurrentCell(int row, int column) {
    const int viewRow = std::clamp(row - kFirstFilterRow, 0, std::max(m_items->rowCount() - 1, 0));
    const int viewColumn = std::clamp(column - 1, 0, std::max(m_items->columnCount() - 1, 0));
    const QModelIndex cell = m_items->index(viewRow, viewColumn);
    if (cell.isValid()) {
        setCurrentIndex(cell);
    }
}

bool xfFiltersGrid::RouteToForm(QKeyEvent& key) {
    xfSubfileControl* grid = GetSubfileGrid();
    return grid != nullptr && grid->RouteKeyMessage(kMsgKeyDown, &key) != 0;
}

bool xfFiltersGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // The toolkit would open the editor of a clicked current cell only once a double click can no longer
    // come, and refuse every key typed meanwhile: the letters were lost, and the Enter after them sent the
    // old filter. The editor opens with the click, so that what is typed next is the cell's.
    if (trigger == QAbstractItemView::SelectedClicked) {
        return QTableView::edit(index, QAbstractItemView::EditKeyPressed, nullptr);
    }
    return QTableView::edit(index, trigger, event);
}

void xfFiltersGrid::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && RouteToForm(*event)) {
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && focusNextPrevChild(true)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool xfFiltersGrid::focusNextPrevChild(bool next) {
    if (xfSplitterControl* splitter = GetSplitter()) {
        splitter->FocusSecondPaneRow(std::max(GetCurrentCell().second, 1));
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

void xfFiltersGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab in a cell's editor moves on to the subfile grid as Tab in the pane does.
    if ((hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) &&
        GetSplitter() != nullptr) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        GetSplitter()->FocusSecondPaneRow(std::max(GetCurrentCell().second, 1));
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void xfFiltersGrid::updateGeometries() {
    QTableView::updateGeometries();
    // A pane wider than the grid's window could not scroll as far as the grid: the difference is left
    // empty at its right.
    const xfSubfileControl* grid = GetSubfileGrid();
    if (grid == nullptr || m_aligning) {
        return;
    }
    const QMargins margins = viewportMargins();
    const int wider = viewport()->width() + margins.right() - grid->viewport()->width();
    const int right = std::max(wider, 0);
    if (right != margins.right()) {
        m_aligning = true;
        setViewportMargins(margins.left(), margins.top(), right, margins.bottom());
        m_aligning = false;
    }
}

void xfFiltersGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0 && !m_aligning) {
        OnScrolled();
    }
}

void xfFiltersGrid::OnScrolled() {
    // A sideways scroll of the pane (the current cell moved out of sight, the wheel) gives the subfile grid
    // the same left column, as far into it as the pane shows it.
    const int left = std::max(columnAt(0), 0);
    m_leftColumn = left + 1;
    xfSplitterControl* splitter = GetSplitter();
    if (splitter == nullptr) {
        return;
    }
    m_aligning = true;
    splitter->RedrawSecondPaneRow(m_leftColumn, std::max(-columnViewportPosition(left), 0));
    // The grid scrolls no further than its own end: the pane stays over it.
    if (const xfSubfileControl* grid = GetSubfileGrid()) {
        horizontalScrollBar()->setValue(grid->horizontalScrollBar()->value());
    }
    m_aligning = false;
}

void xfFiltersGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.isValid()) {
        update(current);
    }
}
