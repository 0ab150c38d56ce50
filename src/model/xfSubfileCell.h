#pragma once
// A grid cell of a subfile row. The cell is itself a field model, copied from the column field it was made
// for (its place, size and attributes), and shows one of the row fields it holds: several fields that
// share a screen position, each conditioned by its "D" attribute, share one cell, which shows the one whose
// condition holds for the row's indicators. A grouping cell also shows secondary fields after its value.
#include "xfFieldModel.h"
#include "xfRefList.h"

#include <string>

class xfSubfileRow;
class xfSubfileCell;

// The field models a row or a cell refers to; the row decides whether it deletes them.
using xfFieldsList = xfRefList<xfFieldModel>;

class xfSubfileCell : public xfFieldModel {
public:
    explicit xfSubfileCell(const xfFieldModel& column);
    ~xfSubfileCell() override;

    // Appends a field (not owned); the first one becomes the main field. Every field of the cell and the
    // cell itself then take the largest width among the cell's fields.
    virtual void AddField(xfFieldModel* field);
    // The field shown now (ChooseMainField without force first); none while the cell holds no field.
    virtual xfFieldModel* GetMainField();
    // With force, or while no field is shown: the first field whose "D" condition holds for the row's
    // indicators (tested on the field it was copied from, which keeps the conditions) becomes the main
    // field; when none holds and the cell holds two fields or more, the first one, with the defaulted flag
    // set. Nothing happens without fields.
    virtual void ChooseMainField(bool force);

    // The main field's shown text, followed by " " and the shown text of every secondary field; empty
    // without a main field.
    const std::wstring& GetShownText() override;
    // Stores the value in the main field, with notify passed on; nothing without a main field.
    void SetValue(const std::wstring& text, bool notify) override;

    // -1, 0 or 1: the main fields compared, then while equal the secondary fields pair by pair (a field b
    // lacks counts as equal) until a pair differs or a's secondary fields run out. 0 when either cell has
    // no main field.
    [[nodiscard]] static int CompareCells(xfSubfileCell* a, xfSubfileCell* b);

    [[nodiscard]] xfFieldModel* GetField(int i) const { return m_fields.GetAt(i); }
    [[nodiscard]] int GetFieldCount() const { return m_fields.GetCount(); }
    [[nodiscard]] const xfFieldsList& GetFields() const { return m_fields; }
    void AddSecondaryField(xfFieldModel* field);
    [[nodiscard]] const xfFieldsList& GetSecondaryFields() const { return m_secondaryFields; }
    // A summary label replaces the group value: the secondary names go.
    void ClearSecondaryFields() { m_secondaryFields.RemoveAll(); }
    // The row gives up a field it deletes: the cell stops showing it.
    void ForgetField(const xfFieldModel* field);

    [[nodiscard]] xfSubfileRow* GetRow() const { return m_row; }
    void SetRow(xfSubfileRow* row) { m_row = row; }
    [[nodiscard]] int IsMainFieldDefaulted() const { return m_mainFieldDefaulted; }

private:
    xfFieldsList m_fields;
    xfFieldsList m_secondaryFields;
    xfFieldModel* m_mainField = nullptr;
    xfSubfileRow* m_row = nullptr;
    int m_mainFieldDefaulted = 0;
    std::wstring m_shownText;
};

// The cells of a row, in cell order; the row owns them.
using xfSubfileRowCells = xfObjectArray<xfSubfileCell>;
