#pragma once
// The subfile record as it is built for every subfile: every row received, the view rows the grid shows
// (in display order, with group and summary rows), and a template row whose fields are the column field
// models themselves and whose cells are the grid's columns. The grid runs the grouping passes after every
// load, sort or settings change (RunGridPasses).
#include "xfSubfileModel.h"

class xfSflFilterList;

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

    // Grouping.
    // The group fields rebuilt from the group names against the template row; answers their count.
    int BuildGroupFields();
    // The view rows become every row that passes the filter, in the order received (nothing changes with
    // one row or none).
    void ApplyFilter(const xfSflFilterList* filter);
    // The passes the grid runs after a load, in their order: a tree by its level field; else a sort by the
    // sort names and, with group names, the group pass; else the group pass; else with summaries the total
    // row and its sub-rows. The group pass numbers the groups, builds the group rows and, with summaries,
    // the total and summary rows.
    void RunGridPasses();

    [[nodiscard]] xfSubfileGroupFieldList& GetGroupFields() { return m_groupFields; }
    [[nodiscard]] int GetTreeColumnCount() const { return m_treeColumnCount; }
    [[nodiscard]] int GetColumnsState() const { return m_columnsState; }

    // Left to the grid settings and generated columns: empty here.
    void ReorderColumns() {}
    void BuildSummaryColumns() {}
    void ApplyFieldsOrder() {}
    void LoadGridSettings() {}

private:
    void RunGroupPass();

    int m_columnsState = -1;
    int m_treeColumnCount = 0;
    xfSubfileRows m_allRows;
    xfSubfileRows m_viewRows;
    xfSubfileRow m_templateRow;
    xfSubfileGroupFieldList m_groupFields;
};
