#pragma once
// The subfile behind a form field that runs an SQL query: the field's text holds the statement followed
// by option blocks ("<?602=...;?>" or "[602=...;]") that the SQL grid reads. While a query runs the grid
// shows one loading row; the result's columns are ordered by their template cells.
#include "xfSubfileModelEx.h"

#include <string>

class xfDynamicSQLModel : public xfSubfileModelEx {
public:
    xfDynamicSQLModel();
    ~xfDynamicSQLModel() override;

    // The statement of the query field's text, which is split: the statement up to the first option
    // block, the blocks of codes 600-609 (applied as the subfile's settings), 610-629 and 650-679 kept for
    // the grid (a later block of a range replaces an earlier one; other codes are ignored). Without a query
    // field the current statement.
    const std::wstring& ParseQueryText();
    // The subfile's clear, then the grouping reset, the columns gone and, with a query field, a copy of it
    // (kind 2) as the only column and one row reading "Caricamento in corso...".
    void Clear() override;
    // The column order from the template cells: each cell's width, widened to the longest heading word of
    // its source where the width is below the session's minimum column width and the word is longer.
    void ApplyFieldsOrder() override;

    // The form field whose text holds the query; not owned.
    void SetQueryField(xfFieldModel* field) { m_queryField = field; }
    [[nodiscard]] xfFieldModel* GetQueryField() const { return m_queryField; }
    [[nodiscard]] const std::wstring& GetStatement() const { return m_statement; }
    [[nodiscard]] const std::wstring& GetSettingsOptions() const { return m_settingsOptions; }
    [[nodiscard]] const std::wstring& GetOptions610() const { return m_options610; }
    [[nodiscard]] const std::wstring& GetOptions650() const { return m_options650; }

private:
    xfFieldModel* m_queryField = nullptr;
    std::wstring m_statement;
    std::wstring m_settingsOptions;
    std::wstring m_options610;
    std::wstring m_options650;
};
