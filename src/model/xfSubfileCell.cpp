// Grid cells of subfile rows: the field they show, their width and text, and their order for a sort.
#include "xfSubfileCell.h"

#include "xfSubfileRow.h"

#include <algorithm>

xfSubfileCell::xfSubfileCell(const xfFieldModel& column) : xfFieldModel(column) {}

xfSubfileCell::~xfSubfileCell() = default;

void xfSubfileCell::AddField(xfFieldModel* field) {
    if (field == nullptr) {
        return;
    }
    m_fields.Add(field);
    // The first field is shown without a test of its "D" condition. While it stays the main field,
    // GetMainField leaves the choice alone, so the conditions are tested when a caller passes
    // force.
    if (m_mainField == nullptr) {
        m_mainField = field;
    }
    // The width is worked out afresh over the whole list: fields of 5 and 8 both become 8, and a
    // field of 6 added later becomes 8 too.
    int width = 0;
    for (const xfFieldModel* f : m_fields) {
        width = std::max(width, f->GetSizeX());
    }
    for (xfFieldModel* f : m_fields) {
        f->SetSizeX(width);
    }
    SetSizeX(width);
}

xfFieldModel* xfSubfileCell::GetMainField() {
    ChooseMainField(false);
    return m_mainField;
}

void xfSubfileCell::ChooseMainField(bool force) {
    if (m_fields.IsEmpty() || (m_mainField != nullptr && !force)) {
        return;
    }
    // A cell outside a row has no indicators on.
    static const xfInd99Model noIndicators;
    const xfConditionIndicators& indicators =
        m_row != nullptr ? static_cast<const xfConditionIndicators&>(m_row->GetIndicators()) : noIndicators;
    for (xfFieldModel* field : m_fields) {
        // A copy keeps the "D" flag but not its condition: the field it was copied from has both.
        const xfFieldModel& described = field->GetSource() != nullptr ? *field->GetSource() : *field;
        if (described.IsDAttributeOn(indicators)) {
            m_mainField = field;
            m_mainFieldDefaulted = 0;
            return;
        }
    }
    // A lone field whose condition fails changes nothing here: the main field and the defaulted
    // flag stay as they were.
    if (m_fields.GetSize() >= 2) {
        m_mainField = m_fields.GetAt(0);
        m_mainFieldDefaulted = 1;
    }
}

const std::wstring& xfSubfileCell::GetShownText() {
    // The text is built in a member and returned by reference, so the next call overwrites what an
    // earlier caller still refers to.
    m_shownText.clear();
    xfFieldModel* main = GetMainField();
    if (main == nullptr) {
        return m_shownText;
    }
    m_shownText = main->GetShownText();
    for (xfFieldModel* secondary : m_secondaryFields) {
        m_shownText += L' ';
        m_shownText += secondary->GetShownText();
    }
    return m_shownText;
}

void xfSubfileCell::SetValue(const std::wstring& text, bool notify) {
    xfFieldModel* main = GetMainField();
    if (main != nullptr) {
        main->SetValue(text, notify);
    }
}

int xfSubfileCell::CompareCells(xfSubfileCell* a, xfSubfileCell* b) {
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    xfFieldModel* mainA = a->GetMainField();
    xfFieldModel* mainB = b->GetMainField();
    if (mainA == nullptr || mainB == nullptr) {
        return 0;
    }
    int result = xfFieldModel::CompareValues(mainA, mainB);
    // The loop counts a's secondary fields, so with one in a and three in b a single pair is
    // compared.
    for (int i = 0; result == 0 && i < a->m_secondaryFields.GetCount(); ++i) {
        result = xfFieldModel::CompareValues(a->m_secondaryFields.GetAt(i), b->m_secondaryFields.GetAt(i));
    }
    return result;
}

void xfSubfileCell::AddSecondaryField(xfFieldModel* field) {
    if (field != nullptr) {
        m_secondaryFields.Add(field);
    }
}

void xfSubfileCell::ForgetField(const xfFieldModel* field) {
    // The field leaves both lists before a new main field is picked, so it cannot be picked again.
    // With no field left, GetAt(0) gives nullptr and the cell shows nothing.
    m_fields.Remove(field);
    m_secondaryFields.Remove(field);
    if (m_mainField == field) {
        m_mainField = m_fields.GetAt(0);
    }
}
