#pragma once
// Driving the record dialog of a query result as a user does: a value typed into a field's cell, Save
// clicked, the dialog closed; and the update document it sends, compacted for comparison.
#include "../../services/kvModalSteps.h"
#include "xfSqlUpdateDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include <string>

namespace kvtest {

// The cell editor the grid has open (the editors of earlier edits are hidden until deleted).
inline QLineEdit* OpenEditor(QWidget& grid) {
    for (QLineEdit* editor : grid.findChildren<QLineEdit*>()) {
        if (editor->isVisible()) {
            return editor;
        }
    }
    return nullptr;
}

// The text typed into the value cell of the model's column, replacing what it showed (F2, the text,
// Return); false when no editor opened.
inline bool TypeIntoSqlUpdateCell(xfSqlUpdateGrid& grid, int column, const QString& text) {
    grid.setFocus();
    grid.setCurrentCell(xfSqlUpdateGrid::RowOfColumn(column), xfSqlUpdateGrid::kValueColumn);
    QTest::keyClick(&grid, Qt::Key_F2);
    QLineEdit* editor = OpenEditor(grid);
    if (editor == nullptr) {
        return false;
    }
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Return hands the text to the grid on the loop's next turn, which comes before a user's next click.
    QCoreApplication::processEvents();
    return true;
}

// Once the record dialog runs modally and takes input: the text typed into the column's cell, Save clicked,
// the dialog closed. `saved` tells whether Save was clicked; `caption`, when given, receives the dialog's
// title.
inline void ScriptSqlUpdateSave(int column, const QString& text, bool& saved, QString* caption = nullptr) {
    saved = false;
    WhenModal<xfSqlUpdateDlg>([column, text, &saved, caption](xfSqlUpdateDlg& dialog) {
        if (caption != nullptr) {
            *caption = dialog.windowTitle();
        }
        QApplication::setActiveWindow(&dialog);
        if (TypeIntoSqlUpdateCell(dialog.GetGrid(), column, text)) {
            auto* save = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk));
            if (save != nullptr && save->isEnabled()) {
                QTest::mouseClick(save, Qt::LeftButton);
                saved = true;
            }
        }
        dialog.reject();
    });
}

// The document without the blanks and line breaks between its tags.
inline std::string CompactXml(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '>') {
            out += '>';
            std::size_t next = i + 1;
            while (next < text.size() && (text[next] == ' ' || text[next] == '\n' || text[next] == '\r')) {
                ++next;
            }
            if (next < text.size() && text[next] == '<') {
                i = next - 1;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace kvtest
