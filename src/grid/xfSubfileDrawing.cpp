// What the subfile grid draws over the cells the view has painted: the lines of the two-level headings,
// the heading corner's icon and marks, the marks of a heading's field (commands, attachments, help topics,
// put rule), the end or more mark below the last record, and the input mark of the cells that take input.
// The headings, the corner and the cells each call OnDrawItem once they have painted themselves.
#include "xfDrawingAndFormatting.h"
#include "xfFieldModel.h"
#include "xfFieldServices.h"
#include "xfFileHelpers.h"
#include "xfGridIcons.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "za400EnvironmentControl.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace {

constexpr int kCornerIconSize = 16;
constexpr int kKindHiddenCommands = 2185;
constexpr int kKindHiddenLinks = 2186;
const wchar_t* const kPaperclipIcon = L"PAPERCLIP.WDF";

const xfSessionConfig& SessionConfig() {
    static const xfSessionConfig defaults;
    const za400EnvironmentControl* environment = xfGetEnvironment();
    return environment != nullptr ? environment->GetSessionConfig() : defaults;
}

QColor GrayText() {
    return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
}

// The corner of the headings is painted by the grid: its background, its frame and what OnDrawItem adds.
class xfGridCornerPainter final : public QObject {
public:
    explicit xfGridCornerPainter(xfSubfileControl& grid) : QObject(&grid), m_grid(grid) {
        for (QAbstractButton* corner : grid.findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            corner->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* corner = qobject_cast<QAbstractButton*>(watched);
        if (corner == nullptr || event->type() != QEvent::Paint) {
            return false;
        }
        QPainter painter(corner);
        const QRect cell = corner->rect();
        painter.fillRect(cell, corner->palette().button());
        painter.setPen(QColor(0xC0, 0xC0, 0xC0));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        m_grid.OnDrawItem(painter, 0, 0, cell);
        return true;
    }

private:
    xfSubfileControl& m_grid;
};

} // namespace

QObject* xfSubfileControl::InstallCornerPainter() {
    return new xfGridCornerPainter(*this);
}

void xfSubfileControl::RefreshCorner() {
    for (QAbstractButton* corner : findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        corner->update();
    }
}

const QPixmap& xfSubfileControl::GetPaperclipIcon() {
    // Fetched from the host's resources once; a failed fetch is not asked again at every paint.
    if (!m_paperclipTried) {
        m_paperclipTried = true;
        if (xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting()) {
            m_paperclip = drawing->LoadHostIcon(kPaperclipIcon, kCornerIconSize, kCornerIconSize);
        }
    }
    return m_paperclip;
}

void xfSubfileControl::DrawFieldMarks(QPainter& painter, const QRect& cell, int field) {
    const xfFieldModel* rules = field >= 0 ? GetColumnFieldAt(field) : nullptr;
    if (rules == nullptr || !rules->AllowsCommands()) {
        if (rules != nullptr && rules->FindAttribute(kKeywordPutRule) != nullptr) {
            DrawCellMark(painter, cell, 3);
        }
        return;
    }
    if (rules->GetCommandFlag(1) > 0) {
        DrawCellMark(painter, cell, 1);
    }
    if (rules->GetCommandFlag(2) > 0) {
        DrawCellMark(painter, cell, 2);
    }
    if (rules->GetCommandFlag(3) > 0) {
        DrawCellMark(painter, cell, 4);
    }
    if (rules->FindAttribute(kKeywordPutRule) != nullptr) {
        DrawCellMark(painter, cell, 3);
    }
}

void xfSubfileControl::DrawCorner(QPainter& painter, const QRect& cell) {
    const QPixmap* icon = nullptr;
    if (m_attachmentsChecked) {
        icon = &GetPaperclipIcon();
    } else if (m_selecting && m_rowsPerRecord == 1 && SessionConfig().KVENEXC != 0) {
        icon = &xfGridIcon(kIconExcelExport);
    }
    if (icon != nullptr && !icon->isNull()) {
        const QRect place(cell.left() + (cell.width() - kCornerIconSize) / 2,
                          cell.top() + (cell.height() - kCornerIconSize) / 2, kCornerIconSize, kCornerIconSize);
        painter.fillRect(place, palette().button());
        painter.drawPixmap(place, *icon);
    }
    if (HiddenListState(kKindHiddenCommands) == 1) {
        DrawCellMark(painter, cell, 1);
    }
    if (HiddenListState(kKindHiddenLinks) == 1) {
        DrawCellMark(painter, cell, 2);
    }
}

void xfSubfileControl::OnDrawItem(QPainter& painter, int row, int column, const QRect& cell) {
    if (m_subfile == nullptr || row < 0 || column < 0) {
        return;
    }
    painter.save();
    const int records = m_subfile->GetRowCount();
    if (row < GetFirstDataRow()) {
        if (m_flat) {
            // The lines of the groups of the two-level headings.
            painter.setPen(GrayText());
            for (const xfColumnHeading& group : m_groupHeadings) {
                if (group.bothRows || group.last <= group.first || column < group.first || column > group.last) {
                    continue;
                }
                if (row == 0 && column == group.first) {
                    painter.drawLine(cell.left(), cell.bottom(), cell.right() - 1, cell.bottom());
                } else if (row == 1 && column != group.first) {
                    painter.drawLine(cell.left() - 1, cell.top(), cell.left() - 1, cell.bottom() - 1);
                }
                break;
            }
        }
        if (column == 0) {
            DrawCorner(painter, cell);
        } else if (m_flat) {
            const std::size_t section = static_cast<std::size_t>(column - 1);
            const bool grouped = section < m_groupHeadings.size() && !m_groupHeadings[section].bothRows;
            // A column of its own shows its marks over both rows, a grouped one in its own row below the
            // group's.
            if ((!grouped && row == 0) || (grouped && row == 1)) {
                DrawFieldMarks(painter, cell, GetCellFieldIndex(GetFirstDataRow(), column));
            }
        } else {
            // The heading block is laid out as every record's block.
            DrawFieldMarks(painter, cell, GetCellFieldIndex(row + m_rowsPerRecord, column));
        }
        painter.restore();
        return;
    }
    if (m_flat && row == records + kFlatFirstDataRow) {
        if (column == 1 && m_pagingMark) {
            if (m_endOfFile) {
                painter.drawPixmap(QRect(cell.left() + 2, cell.top() + 1, 13, 10), xfGridIcon(kIconEndMark));
            } else {
                painter.drawPixmap(QRect(cell.left(), cell.top(), 17, 12), xfGridIcon(kIconMoreMark));
            }
        }
        painter.restore();
        return;
    }
    const int record = GetRecordIndex(row, column);
    const int field = GetCellFieldIndex(row, column);
    const xfFieldModel* rules = field >= 0 ? GetColumnFieldAt(field) : nullptr;
    const xfSubfileRow* subfileRow = record >= 0 && record < records ? m_subfile->GetRow(record) : nullptr;
    if (rules != nullptr && subfileRow != nullptr && SessionConfig().KVENINP != 0) {
        const int kind = rules->GetComponentKind();
        // Grouped on one level, hidden rows and the fixed columns take the mark as well.
        const bool levelOne = m_subfile->GetGroupFieldCount() == 1;
        if ((kind == 1 || kind == 37 || kind == 45) && (subfileRow->IsVisible() != 0 || levelOne) &&
            (column > m_fixedColumnCount || levelOne) && subfileRow->IsGenerated() == 0 &&
            !xfConditionInForce(*rules, xfDisplayAttr::Protect, *subfileRow)) {
            if (xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting()) {
                drawing->DrawInputMark(painter, cell);
            }
        }
    }
    painter.restore();
}

int xfSubfileControl::HiddenListState(int kind) {
    // The grid's lists of the hidden columns' commands are made with its first load.
    return GetHiddenCommandKeys(kind).state;
}
