// Where the subfile grid's cursor goes after a load or a roll, and what typing into a cell does: the
// change indicator, the move to the next field once an entry is full and valid (Enter for auto-enter
// fields), the field's own message for a full entry it refuses, and the text going back into the record.
#include "xfSubfileControl.h"

#include "xfFieldModel.h"
#include "xfFieldParentView.h"
#include "xfFormatViewport.h"
#include "xfMessageBox.h"
#include "xfMessages.h"
#include "xfSubfileItemModel.h"
#include "xfSubfileModelEx.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <cwctype>
#include <vector>

namespace {

constexpr int kKeywordChangeIndicator = 2016;
constexpr int kTnRowHeight = 150;

bool IsInputKind(int kind) {
    return kind == kGridKindEdit || kind == kGridKindCombo || kind == kGridKindMultiline;
}

bool MasksSeparators(const xfFieldModel& field) {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    return environment != nullptr && environment->GetSessionConfig().KVENCS != 0 &&
           field.FindAttribute(kKeywordDateFormat) == nullptr &&
           field.HasDisplayAttr(xfDisplayAttr::ColumnSeparators) &&
           field.GetDisplayCondition(xfDisplayAttr::ColumnSeparators).empty();
}

// The change indicator of keyword 2016: the first two characters of its text (after leading blanks) when
// they are an indicator number from 01 to 99; 0 otherwise.
int ChangeIndicatorOf(const xfFieldModel& field) {
    return xfChangeIndicatorOf(field);
}

// The owning form's format: the one whose view routes a field's Enter to the host.
xfFormatModel* OwningFormat(xfSubfileModelEx& subfile) {
    if (xfFormatModel* parent = subfile.GetParentModel()) {
        return parent;
    }
    return subfile.GetOwnerModel();
}

// The cell editor the grid has open (one at a time), or none.
QLineEdit* OpenEditor(const QWidget& viewport) {
    for (QLineEdit* editor : viewport.findChildren<QLineEdit*>()) {
        if (editor->isVisible()) {
            return editor;
        }
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// The cursor after a load or a roll

void xfSubfileControl::PositionCursor(int firstInputOnly) {
    if (m_subfile == nullptr) {
        return;
    }
    xfSubfileGridFacts& facts = m_subfile->GetGridFacts();
    facts.cursorRow = facts.cursorColumn = -1;
    const int n = m_subfile->GetRowCount();
    const bool reloading = m_items->IsReloading();
    // A reload shows the records from the first on.
    // The top the form asked for counts as the kit's top row, also where every row fits the view (so that
    // it could not scroll): after a roll the cursor goes to the new page.
    const int top = reloading ? GetFirstDataRow() : std::max({GetTopRow(), GetFirstDataRow(), m_topAsked});
    m_topAsked = -1;
    const xfGridCellMapping map = Mapping();

    // Only the columns that can take the cursor or size a row are walked over the records.
    struct Walked {
        int field;
        xfFieldModel* rules;
        bool input;
        bool cursor;
        bool image;
    };
    std::vector<Walked> walked;
    bool images = false;
    bool cursorAttributes = false;
    for (const int f : m_columnOrder) {
        xfFieldModel* rules = GetColumnFieldAt(f);
        if (rules == nullptr || rules->GetHiddenFlag() != 0) {
            continue;
        }
        const Walked w{f, rules, IsInputKind(rules->GetComponentKind()),
                       rules->HasDisplayAttr(xfDisplayAttr::PositionCursor),
                       rules->GetComponentKind() == kGridKindImage};
        if (w.input || w.cursor || w.image) {
            walked.push_back(w);
            images = images || w.image;
            cursorAttributes = cursorAttributes || w.cursor;
        }
    }
    bool requested = false;
    bool fixed = false;
    bool heightsChanged = false;
    const auto request = [&](int g, int c) {
        facts.cursorRow = g;
        facts.cursorColumn = c;
        requested = true;
    };
    for (int b = 0; b < n && !walked.empty(); ++b) {
        if (fixed && !images) {
            break;
        }
        if (requested && !cursorAttributes && !images) {
            break;
        }
        const xfSubfileRow* row = m_subfile->GetRow(b);
        if (row == nullptr || row->IsGenerated() != 0 || row->IsVisible() == 0) {
            continue;
        }
        // With the first-input-only flag a record's first input cell ends the search in it.
        bool recordDone = false;
        for (const Walked& w : walked) {
            int g = -1;
            int c = -1;
            (void)map.FindFieldCell(g, c, w.field, b);
            if (g < 0 || c < 1 || c > m_columnCount || (!reloading && !IsGridRowShown(g))) {
                continue;
            }
            const bool looking = !fixed && !recordDone;
            if (looking && !xfConditionInForce(*w.rules, xfDisplayAttr::Protect, *row)) {
                if (w.cursor && xfConditionInForce(*w.rules, xfDisplayAttr::PositionCursor, *row)) {
                    if (g >= top && ComposeCellStyle(g, c).enabled) {
                        request(g, c);
                        fixed = true;
                    }
                } else if (w.input && !requested && g >= top && IsCellEditable(g, c)) {
                    request(g, c);
                    if (firstInputOnly != 0) {
                        fixed = true;
                        recordDone = true;
                    }
                }
            }
            if (!w.image) {
                continue;
            }
            xfFieldModel* cell = m_subfile->GetRowCellField(b, w.field);
            if (cell == nullptr || cell->GetShownText().empty()) {
                continue;
            }
            // Pictures get the room they need: a thumbnail's row a fixed height, others their own.
            auto found = std::find_if(m_rowHeights.begin(), m_rowHeights.end(),
                                      [g](const auto& entry) { return entry.first == g; });
            const int current = found != m_rowHeights.end() ? found->second : m_rowHeight;
            int height = current;
            if (w.rules->HasDisplayAttr(xfDisplayAttr::TN)) {
                height = kTnRowHeight;
            } else {
                const int wanted =
                    w.rules->GetDimensionH() == -1 ? m_rowHeight : w.rules->GetDimensionH() + 4;
                height = std::max(current, wanted);
            }
            if (height == current) {
                continue;
            }
            heightsChanged = true;
            if (found != m_rowHeights.end()) {
                found->second = height;
            } else {
                m_rowHeights.emplace_back(g, height);
            }
        }
    }
    if (!requested) {
        if (n == 0) {
            facts.cursorRow = 0;
            facts.cursorColumn = 0;
        } else if (m_flat) {
            // The first record shown from the top row on: a page moved within the loaded records keeps
            // the cursor in view rather than scrolling back to the first record.
            int b = std::max(GetRecordIndex(top, 1), 0);
            while (b < n && m_subfile->GetRow(b) != nullptr &&
                   (m_subfile->GetRow(b)->IsGenerated() != 0 || m_subfile->GetRow(b)->IsVisible() == 0)) {
                ++b;
            }
            facts.cursorRow = kFlatFirstDataRow + std::min(b, n - 1);
            facts.cursorColumn = 1;
        } else {
            const int r = std::max(m_rowsPerRecord, 1);
            facts.cursorRow = (top + r - 1) / r * r;
            facts.cursorColumn = 1;
        }
    }
    // A cell beyond the records goes back to the first one. The bound is the last record's last grid row:
    // a cell on a later line of the last record's block stays where it is.
    const int lastRecordRow = m_flat ? n + kFlatFirstDataRow - 1 : (n + 1) * m_rowsPerRecord - 1;
    if (n > 0 && facts.cursorRow > lastRecordRow) {
        facts.cursorRow = GetFirstDataRow();
    }
    if (reloading) {
        // The load places the cell once the view has its rows.
        return;
    }
    if (heightsChanged) {
        ApplySections();
    }
    if (n == 0 || facts.cursorRow < GetFirstDataRow()) {
        return;
    }
    setFocus(Qt::OtherFocusReason);
    SetCurrentCell(facts.cursorRow, facts.cursorColumn);
    if (const QModelIndex index = IndexOfCell(facts.cursorRow, std::max(facts.cursorColumn, 1));
        index.isValid()) {
        scrollTo(index);
    }
    OnFieldFocus();
}

void xfSubfileControl::FocusAndSelectAll() {
    if (m_subfile == nullptr) {
        return;
    }
    setUpdatesEnabled(false);
    // A text still in the cell's editor goes into its record before the cursor moves.
    if (state() == QAbstractItemView::EditingState) {
        if (QWidget* editor = QApplication::focusWidget(); editor != nullptr && isAncestorOf(editor)) {
            commitData(editor);
        }
    }
    PositionCursor(0);
    setUpdatesEnabled(true);
    viewport()->update();
    NotifyFieldFocus();
}

// ---------------------------------------------------------------------------
// Typing

void xfSubfileControl::StoreCellText(int row, int column) {
    if (m_subfile == nullptr || GetCellFieldIndex(row, column) < 0) {
        return;
    }
    // The editor's text when the cell is being edited, else what the cell shows.
    std::wstring text;
    QLineEdit* editor = OpenEditor(*viewport());
    if (editor != nullptr && state() == QAbstractItemView::EditingState &&
        currentIndex() == IndexOfCell(row, column)) {
        text = editor->text().toStdWString();
    } else {
        text = GetCellText(row, column);
    }
    (void)StoreCellValue(row, column, text);
}

void xfSubfileControl::OnCellModified(int row, int column) {
    if (m_subfile == nullptr) {
        return;
    }
    const int record = GetRecordIndex(row, column);
    const int fieldIndex = GetCellFieldIndex(row, column);
    m_contextRecord = record;
    m_contextField = fieldIndex;
    const int n = m_subfile->GetRowCount();
    if (fieldIndex < 0 || record < -1 || record >= n) {
        return;
    }
    xfFieldModel* rules = GetColumnFieldAt(fieldIndex);
    xfFieldModel* cell = GetCellField(row, column);
    xfFieldModel* field = cell != nullptr ? cell : rules;
    if (field == nullptr) {
        return;
    }
    if (rules == nullptr) {
        rules = field;
    }
    xfSubfileRow* subfileRow = record >= 0 ? m_subfile->GetRow(record) : nullptr;
    // The change indicator goes on for the record, which now counts as changed.
    if (const int indicator = ChangeIndicatorOf(*rules);
        subfileRow != nullptr && indicator >= 1 && indicator <= 99) {
        subfileRow->GetIndicators().SetIndicator(indicator, true);
        subfileRow->SetChangeCode(L'C');
    }
    if (!IsInputKind(rules->GetComponentKind())) {
        return;
    }
    QLineEdit* editor = OpenEditor(*viewport());
    if (editor == nullptr) {
        return;
    }
    std::wstring text = editor->text().toStdWString();
    if (MasksSeparators(*rules)) {
        const wchar_t prompt = rules->GetDataType() == L'N' ? L'_' : L'.';
        const std::size_t end = text.find_last_not_of(prompt);
        text.resize(end == std::wstring::npos ? 0 : end + 1);
    }
    int length = ComposeCellStyle(row, column).maxLength;
    if (length <= 0) {
        length = field->GetInputLength();
    }
    if (text.empty() || static_cast<int>(text.size()) != length) {
        return;
    }
    // A date still being typed into its mask is not full yet.
    if (rules->FindAttribute(kKeywordDateFormat) != nullptr && text.find(L'_') != std::wstring::npos) {
        return;
    }
    // The column's field carries the keywords and conditions the entry is checked against.
    rules->SetEditArmed(true);
    const int result = rules->Validate(text, true);
    if (result != 1) {
        std::wstring message;
        (void)rules->GetValidationMessage(result, message);
        if (!message.empty()) {
            xfMessageBoxRequest box;
            box.text = message;
            box.icon = xfMsgIcon::Error;
            (void)xfMessageBox(box);
        }
        if (QPointer<QLineEdit> guard(editor); guard != nullptr) {
            guard->clear();
        }
        viewport()->update();
        return;
    }
    // The entry goes into the record before the cursor leaves the cell.
    commitData(editor);
    const int autoEnter =
        rules->IsAutoEnterReady(subfileRow != nullptr ? &subfileRow->GetIndicators() : nullptr);
    int r = row;
    int c = column + 1;
    if (FindNextInputCell(r, c, fieldIndex)) {
        if (r <= m_rowCount && c <= m_columnCount) {
            SetCurrentCell(r, c);
        }
    } else {
        // Past the subfile's last input cell: back to its first, and on to the form's next control.
        PositionCursor(0);
        if (xfFieldParentView* view = GetParentView();
            view != nullptr && OwningFormat(*m_subfile) != nullptr) {
            view->FocusNextControl(*this);
        }
        viewport()->update();
    }
    if (autoEnter != 0) {
        (void)PressEnter();
    }
}
