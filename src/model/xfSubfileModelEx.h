#pragma once
// The subfile record as it is built for every subfile: every row received, the view rows the grid shows
// (in display order, with group and summary rows), and a template row whose fields are the column field
// models themselves and whose cells are the grid's columns. The grid runs the grouping passes after every
// load, sort or settings change (RunGridPasses).
#include "xfSubfileModel.h"

#include <functional>
#include <memory>

class xfSflFilterList;
class xfSflFilterValues;

class xfSubfileModelEx : public xfSubfileModel {
public:
    xfSubfileModelEx();
    ~xfSubfileModelEx() override;

    // Kinds 803 and 804 go to the fields list; any other field becomes a column and a template cell.
    bool AddFieldModel(std::unique_ptr<xfFieldModel> field) override;
    // The template row is emptied before the columns go.
    void DeleteContainedModels() override;
    // Every cell of every view row chooses its shown field again.
    void RechooseCellFields() override;

    // Rows: a new row is a copy of the template row, in both stores.
    void DeleteAllRows() override;
    xfSubfileRow* NewRow(int recordNumber) override;
    [[nodiscard]] xfSubfileRows& GetRows() override { return m_viewRows; }
    [[nodiscard]] xfSubfileRows& GetAllRows() override { return m_allRows; }
    [[nodiscard]] xfSubfileRow& GetTemplateRow() { return m_templateRow; }
    // A view row over each row of the base store, sharing its fields of the visible columns.
    void AddViewRowsFromBaseRows();

    // Columns. With the flat arrangement the template row answers: its fields and its cells, visible
    // cells first; otherwise the description's columns do.
    void RebuildColumnMap() override;
    [[nodiscard]] xfFieldModel* GetColumnField(int i) const override;
    [[nodiscard]] xfFieldModel* FindColumnField(std::wstring_view name) const override;
    [[nodiscard]] xfFieldModel* GetColumnMainField(int i) const override;
    [[nodiscard]] xfFieldModel* GetCellField(int row, int column) const override;
    [[nodiscard]] int GetColumnCount() const override { return m_templateRow.GetCellCount(); }
    [[nodiscard]] xfFieldModel* FindRowCellFieldByName(int row, std::wstring_view name) const override;
    [[nodiscard]] xfFieldModel* GetRowCellField(int row, int column) const override;
    // What GetRowCellField(row, column) shows, read without making the record's field models while it
    // keeps its values only: the field that describes it, its shown text in `shown`. None where
    // GetRowCellField has none.
    xfFieldModel* ReadRowCell(int row, int column, const std::wstring*& shown) const;

    // Grouping.
    // The group fields rebuilt from the group names against the template row; answers their count.
    int BuildGroupFields();
    // The view rows become every row that passes the filter, in the order received (nothing changes with
    // one row or none). The values read are kept for the next filter while the rows stay the same.
    void ApplyFilter(const xfSflFilterList* filter);
    // The values the filters keep, for tests.
    [[nodiscard]] const xfSflFilterValues* GetFilterValues() const { return m_filterValues.get(); }
    // The passes the grid runs after a load, in their order: a tree by its level field; else a sort by the
    // sort names and, with group names, the group pass; else the group pass; else with summaries the total
    // row and its sub-rows. The group pass numbers the groups, builds the group rows and, with summaries,
    // the total and summary rows.
    void RunGridPasses();

    [[nodiscard]] xfSubfileGroupFieldList& GetGroupFields() { return m_groupFields; }
    [[nodiscard]] int GetTreeColumnCount() const { return m_treeColumnCount; }
    [[nodiscard]] int GetColumnsState() const { return m_columnsState; }

    // Generated columns and the column order (SubfileColumns.cpp).
    // Adjusts the column order entries ("name" or "name:Wwidth") for the layout and makes the columns it
    // needs: ten tree level columns for a tree subfile (once; they go again, by name, when the tree
    // keyword does), the sort fields first, the group fields as leading key columns of width 5, and a
    // summary label column.
    void BuildSummaryColumns(std::vector<std::wstring>& entries);
    // The template cells and every row's cells in the order of the entries, then the cells no entry
    // names; the visible column map becomes 0 to count-1.
    void ReorderColumns(std::vector<std::wstring>& entries);
    // With the flat arrangement: the saved column order (made and saved on first display, old files
    // converted, names without a template cell dropped) with the generated columns applied to the
    // template row and every row. Otherwise the description's columns follow the saved order.
    void ApplyFieldsOrder() override;
    // The hidden columns marked, and their cells removed from the template row and every row.
    void LoadGridSettings() override;
    // The view rows as a document fragment: groups as nested folders, data rows with one element per
    // column of the saved order, summary rows with their label and first summary value
    // (SubfileExport.cpp).
    void ExportGroupedRows(ZXMLWriter& writer) override;

private:
    void RunGroupPass();
    // The column map from the entries: each template cell to the first free entry that names its main
    // field (else appended); with readTexts the code lists and referenced items are read first.
    void ApplyColumnOrder(std::vector<std::wstring>& entries, bool readTexts);
    // A generated column ('A', width, length): a column, a template cell and a copy in every row.
    xfFieldModel* AddGeneratedColumn(const std::wstring& name, int width, int length);
    // The column of that name leaves the template row, the columns and every row.
    void RemoveGeneratedColumn(const std::wstring& name);
    [[nodiscard]] std::wstring TreeColumnName(int level) const;
    // Every row received and every group or summary row of the view, each once: a change of the columns
    // reaches the rows a filter leaves out as well, so they match the template when it is lifted.
    void ForEachRow(const std::function<void(xfSubfileRow&)>& change);

    int m_columnsState = -1;
    int m_treeColumnCount = 0;
    // The names the tree level columns were made with, so they go by name whatever the order.
    std::vector<std::wstring> m_treeColumnNames;
    xfSubfileRows m_allRows;
    xfSubfileRows m_viewRows;
    xfSubfileRow m_templateRow;
    xfSubfileGroupFieldList m_groupFields;
    std::unique_ptr<xfSflFilterValues> m_filterValues;
};
