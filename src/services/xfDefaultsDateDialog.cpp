/*
 * Turns the fixed dates of a default into relative date rules. Fill makes one grid row per entry
 * of the caller's field vector, with persistent drop-down lists supplied by the delegate; each
 * choice is committed to its cell at once, while the offset is typed in an ordinary editor. OnSave
 * calls ApplyRules, which reads the cells back, builds each rule with RuleOf and writes it through
 * the pointers in the fields. Grid and dialog share the vector without owning it, so it has to
 * outlive both, and it must be set before Fill.
 */
#include "xfDefaultsDateDialog.h"

#include "xfCustomKeyRows.h"
#include "xfFieldModel.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cwctype>

namespace {

constexpr unsigned kCaptionString = 59014;
constexpr const wchar_t* kCaptionText = L"Impostazioni campi data";
constexpr const wchar_t* kExplanationText =
    L"Consente il ricalcolo delle date relativamente al giorno di utilizzo, cioè: giorno corrente, "
    L"inizio/fine mese, inizio/fine anno più/meno un eventuale offset. \nEs.: *today + 10 (Oggi + 10 "
    L"giorni), *endyear (fine anno)";
constexpr const char* kGridFont = "Arial";
constexpr int kGridFontSize = 9;
// Widths in widths of "A": the row header, then the columns.
constexpr int kRowHeaderWidth = 3;
// Fill indexes this array by column number, so it needs one entry for each of the grid's columns,
// in the order of the Column enum.
constexpr int kColumnWidths[] = {13, 15, 14, 5, 16, 10};
constexpr const wchar_t* kDefaultDateFormat = L"*DMY";

// The meanings offered and the codes a rule spells them with.
struct Meaning {
    const wchar_t* shown;
    const wchar_t* code;
};
// The first text of a pair is what the drop-down list shows and what RuleOf looks for in the cell;
// the second is what is stored. The order here is the order in the list.
constexpr Meaning kMeanings[] = {
    {L"*TODAY", L"*TDY"},     {L"*STRMONTH", L"*STRMNT"}, {L"*ENDMONTH", L"*ENDMNT"},
    {L"*STRYEAR", L"*STRYR"}, {L"*ENDYEAR", L"*ENDYR"},
};

// The result is a view into the caller's text, so it must not be kept longer than that text.
std::wstring_view Trimmed(std::wstring_view text) {
    while (!text.empty() && std::iswspace(text.front()) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::iswspace(text.back()) != 0) {
        text.remove_suffix(1);
    }
    return text;
}

std::wstring CellText(const QTableWidget& grid, int row, int column) {
    const QTableWidgetItem* item = grid.item(row, column);
    // Copied into a string of its own because the trimmed view points into a temporary that ends
    // with this statement. A missing item reads as empty, like a blank choice.
    return item != nullptr ? std::wstring(Trimmed(item->text().toStdWString())) : std::wstring();
}

QTableWidgetItem* ReadOnlyItem(const std::wstring& text) {
    auto* item = new QTableWidgetItem(QString::fromStdWString(text));
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

// ---------------------------------------------------------------------------
// Drop-down lists

QStringList xfDefaultsDateChoices::ChoicesOf(int column) {
    // An empty list means that the column has no drop-down, and createEditor then makes an
    // ordinary editor. The blank entry stands first for meaning and sign but last for the format;
    // setEditorData finds it by its trimmed text, so its place does not matter.
    switch (column) {
    case xfDefaultsDateGrid::kMeaning: {
        QStringList choices{QStringLiteral(" ")};
        for (const Meaning& meaning : kMeanings) {
            choices << QString::fromWCharArray(meaning.shown);
        }
        return choices;
    }
    case xfDefaultsDateGrid::kSign:
        return {QStringLiteral(" "), QStringLiteral("+"), QStringLiteral("-")};
    case xfDefaultsDateGrid::kFormat:
        return {QStringLiteral("*DMY"), QStringLiteral("*MDY"), QStringLiteral("*YMD"), QString()};
    default:
        return {};
    }
}

QWidget* xfDefaultsDateChoices::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
    const QStringList choices = ChoicesOf(index.column());
    if (choices.isEmpty()) {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The delegate is created with the grid as its parent, which is how it can reach the grid
        // here. The grid notes the editor so that ApplyRules can take text that has not been
        // committed yet.
        if (auto* grid = dynamic_cast<xfDefaultsDateGrid*>(this->parent())) {
            grid->SetOffsetEditor(editor);
        }
        return editor;
    }
    auto* combo = new QComboBox(parent);
    // Filled before the signal is connected: adding the first entry moves the current index, which
    // would otherwise commit a value nobody chose.
    combo->addItems(choices);
    // A choice counts at once: the list stays open on the grid, it is never "left" to commit it.
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this, combo] { Q_EMIT const_cast<xfDefaultsDateChoices*>(this)->commitData(combo); });
    return combo;
}

void xfDefaultsDateChoices::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (combo == nullptr) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QString text = index.data(Qt::EditRole).toString().trimmed();
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).trimmed() == text) {
            // Showing the cell's value must not count as a choice; without the blocker the index
            // change would commit it straight back to the model. A text that matches no entry
            // leaves the list as it is.
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(i);
            return;
        }
    }
}

void xfDefaultsDateChoices::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A blank choice is stored as it is shown, possibly as a single space. CellText trims it
        // when the rules are made.
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// ---------------------------------------------------------------------------
// Grid

xfDefaultsDateGrid::xfDefaultsDateGrid(QWidget* parent) : QTableWidget(parent) {
    setFont(QFont(QString::fromLatin1(kGridFont), kGridFontSize));
    setColumnCount(6);
    setHorizontalHeaderLabels({QStringLiteral("Nome Campo"), QStringLiteral("Valore Attuale"),
                               QStringLiteral("Significato"), QStringLiteral("+/-"), QStringLiteral("Offset"),
                               QStringLiteral("Formato Data")});
    // The parent given here is also what createEditor casts to the grid, so it has to stay the
    // grid itself.
    setItemDelegate(new xfDefaultsDateChoices(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(this, &QTableWidget::cellChanged, this,
            [this](int row, int column) { OnModifyCell(row, column); });
}

// Rebuilds the grid from the field vector, and without one leaves it with no rows. Every rule cell
// starts blank, so calling this again drops choices not yet applied.
void xfDefaultsDateGrid::Fill() {
    // Widths follow the grid's font: if "A" is 7 pixels wide, the first column asks for 13 * 7 =
    // 91 pixels, or more when its heading needs more.
    const int a = QFontMetrics(font()).horizontalAdvance(QLatin1Char('A'));
    verticalHeader()->setFixedWidth(kRowHeaderWidth * a);
    // A heading wider than its column widens it: none is cut.
    for (int column = 0; column < columnCount(); ++column) {
        setColumnWidth(column,
                       std::max(kColumnWidths[column] * a, horizontalHeader()->sectionSizeHint(column)));
    }
    // Keeps cellChanged, and with it OnModifyCell, from running for each item placed below.
    const QSignalBlocker quiet(this);
    clearContents();
    setRowCount(m_fields != nullptr ? static_cast<int>(m_fields->size()) : 0);
    for (int row = 0; row < rowCount(); ++row) {
        const xfDefaultsDateField& element = (*m_fields)[static_cast<std::size_t>(row)];
        // The field as the form shows it: by its label, with the value it shows.
        setItem(row, kName, ReadOnlyItem(element.label));
        setItem(row, kValue, ReadOnlyItem(element.shown));
        for (const int column : {kMeaning, kSign, kOffset, kFormat}) {
            setItem(row, column, new QTableWidgetItem(column == kOffset ? QString() : QStringLiteral(" ")));
        }
        // The editors are opened only after the row's items exist, since openPersistentEditor
        // needs an item to work on. They stay open, so a choice takes no double click.
        for (const int column : {kMeaning, kSign, kFormat}) {
            openPersistentEditor(item(row, column));
        }
    }
}

// Counts only the characters 0 to 9 and stops at the first other one: "10gg" gives "10", while
// "-5" and "" give an empty string.
std::wstring xfDefaultsDateGrid::LeadingDigits(std::wstring_view text) {
    std::size_t end = 0;
    while (end < text.size() && text[end] >= L'0' && text[end] <= L'9') {
        ++end;
    }
    return std::wstring(text.substr(0, end));
}

void xfDefaultsDateGrid::OnModifyCell(int row, int column) {
    QTableWidgetItem* cell = item(row, column);
    if (column != kOffset || cell == nullptr) {
        return;
    }
    // Only a count of days: a sign or a letter in it would change what the rule means when it is read.
    const QString digits = QString::fromStdWString(LeadingDigits(Trimmed(cell->text().toStdWString())));
    // setText raises cellChanged again and so re-enters this method; the second pass finds the
    // text already reduced to its digits and stops.
    if (digits != cell->text()) {
        cell->setText(digits);
    }
}

// "*TODAY", "+" and "10" give "*TDY+10"; "*ENDYEAR" with an offset but no sign gives plain
// "*ENDYR". The inputs are trimmed here too, so raw cell texts may be passed. A blank meaning
// matches no entry and falls through to the empty result, which ApplyRules takes as "leave this
// field alone".
std::wstring xfDefaultsDateGrid::RuleOf(std::wstring_view meaning, std::wstring_view sign,
                                        std::wstring_view offset) {
    meaning = Trimmed(meaning);
    sign = Trimmed(sign);
    const std::wstring days = LeadingDigits(Trimmed(offset));
    for (const Meaning& each : kMeanings) {
        if (meaning != each.shown) {
            continue;
        }
        std::wstring rule = each.code;
        if ((sign == L"+" || sign == L"-") && !days.empty()) {
            rule += sign;
            rule += days;
        }
        return rule;
    }
    return {};
}

void xfDefaultsDateGrid::ApplyRules() {
    // Text still in an open offset editor is not in its cell yet. Committing it runs OnModifyCell
    // as well, so the loop below reads digits only. The commit has to precede the close, which
    // gives the editor up. The pointer turns null by itself once the widget is destroyed.
    if (m_offsetEditor != nullptr && m_offsetEditor->isVisible()) {
        QWidget* editor = m_offsetEditor;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    if (m_fields == nullptr) {
        return;
    }
    // Bounded by both sizes, so a vector that has changed its length since Fill is not read past
    // its end.
    const int rows = std::min(rowCount(), static_cast<int>(m_fields->size()));
    for (int row = 0; row < rows; ++row) {
        xfDefaultsDateField& element = (*m_fields)[static_cast<std::size_t>(row)];
        if (element.value == nullptr) {
            continue;
        }
        const std::wstring rule = RuleOf(CellText(*this, row, kMeaning), CellText(*this, row, kSign),
                                         CellText(*this, row, kOffset));
        // Skipped before the format is looked at, so a field without a meaning keeps its date
        // format as well as its value.
        if (rule.empty()) {
            continue;
        }
        // The format is optional for a field. Where there is one, a blank choice becomes "*DMY",
        // so a rule is not left with an empty format.
        if (element.dateFormat != nullptr) {
            const std::wstring format = CellText(*this, row, kFormat);
            *element.dateFormat = format.empty() ? kDefaultDateFormat : format;
        }
        *element.value = rule;
    }
}

// ---------------------------------------------------------------------------
// Dialog

xfDefaultsDateDialog::xfDefaultsDateDialog(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_grid(new xfDefaultsDateGrid) {
    setModal(true);
    setFont(QFont(QStringLiteral("Arial"), 9));
    auto* relative = new QGroupBox(this);
    xfTagControl(relative, kRelativeGroupId);
    auto* relativeLayout = new QVBoxLayout(relative);
    auto* explanation = new QLabel(relative);
    xfTagControl(explanation, kExplanationId);
    explanation->setWordWrap(true);
    relativeLayout->addWidget(explanation);
    // The grid was created without a parent; adding it to this layout makes the group box its
    // owner.
    relativeLayout->addWidget(xfTagControl(m_grid, kGridId), 1);

    auto* actions = new QGroupBox(this);
    xfTagControl(actions, kActionsGroupId);
    auto* actionsLayout = new QHBoxLayout(actions);
    actionsLayout->addStretch();
    auto* save = new QPushButton(actions);
    xfTagControl(save, kIdOk);
    save->setDefault(true);
    auto* cancel = new QPushButton(actions);
    xfTagControl(cancel, kIdCancel);
    actionsLayout->addWidget(save);
    actionsLayout->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(relative, 1);
    layout->addWidget(actions);
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

bool xfDefaultsDateDialog::OnInitDialog() {
    xfResourceString caption;
    caption.Load(kCaptionString, kCaptionText);
    SetCaptionText(caption);
    xfBaseDialog::OnInitDialog();
    SetItemText(kIdOk, 58061, L"Salva");
    SetItemText(kRelativeGroupId, 58062, L"Definizione date relative");
    SetItemText(kExplanationId, 58064, kExplanationText);
    SetItemText(kActionsGroupId, 58065, L"Azioni");
    // The vector is handed on only now, which is why the dialog's own SetDateFields must be called
    // before the dialog runs.
    m_grid->SetDateFields(m_fields);
    m_grid->Fill();
    // Summed after Fill because Fill sets the widths being read. With a row header of 21, a scroll
    // bar of 15, a frame of 1 and columns totalling 511, the grid gets at least 21 + 15 + 4 + 511
    // = 551 pixels, enough to show all columns at once.
    int width = m_grid->verticalHeader()->width() + m_grid->verticalScrollBar()->sizeHint().width() +
                4 * m_grid->frameWidth();
    for (int column = 0; column < m_grid->columnCount(); ++column) {
        width += m_grid->columnWidth(column);
    }
    m_grid->setMinimumWidth(width);
    FitToTexts();
    return true;
}

void xfDefaultsDateDialog::OnSave() {
    m_grid->ApplyRules();
    reject();
}
