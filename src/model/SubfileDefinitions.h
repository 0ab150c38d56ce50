#pragma once
// The summary, column-function and group definitions of a subfile, as the grid stores them in the
// subfile's keyword entries and the host hands them back: "R(AMOUNT<SUM,AVG>" asks for the sum and the
// average of AMOUNT, "REGION+AGENT<T:Y,D:N>" groups by REGION and shows AGENT beside it. The subfile model
// splits the entries' lists; these classes read one definition each and bind it to the fields and cells
// of a row. Every reader refuses malformed text with false (or no group field), never by reaching past it.
#include "xfObjectArray.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class xfSubfileRow;

// What a definition text gave: the field name and the function bits.
struct xfParsedSubfileDefinition {
    std::wstring fieldName;
    int functions = 0;
};

// The function bits of summary and column-function definitions.
inline constexpr int kSubfileFunctionSum = 1;
inline constexpr int kSubfileFunctionAvg = 2;
inline constexpr int kSubfileFunctionMin = 4;
inline constexpr int kSubfileFunctionMax = 8;
inline constexpr int kSubfileFunctionCount = 16;
// A field or column index a definition could not be bound to.
inline constexpr std::uint16_t kSubfileNoIndex = 0xFFFF;

// One summary definition: the field and the functions asked for it.
class xfSubfileSummaryField {
public:
    xfSubfileSummaryField() = default;
    virtual ~xfSubfileSummaryField() = default;

    // An optional "R(", the field name (at least two characters, double quotes dropped), "<", function
    // names separated by ",", ">". Unknown function names are passed over. False without "<", with a
    // shorter name, or when no function name follows "<"; the definition is then left as it was.
    bool Parse(std::wstring_view text);

    [[nodiscard]] int GetFunctions() const { return m_functions; }
    [[nodiscard]] const std::wstring& GetFieldName() const { return m_fieldName; }

protected:
    // Keeps what a reader found; false (and the definition as it was) when it found nothing.
    bool Take(std::optional<xfParsedSubfileDefinition> parsed);

    int m_functions = 0;
    std::wstring m_fieldName;
};

// One column-function definition: read as a summary definition, but upper-cased as a whole first (so the
// field name is kept upper case and "r(" is dropped too), and double quotes stay in the name.
class xfColumnFunctionField : public xfSubfileSummaryField {
public:
    bool Parse(std::wstring_view text);
};

// The summary definitions of a subfile and, once bound to a row, where their fields and cells stand in it.
// The indexes are kept per definition for as many definitions as the list holds.
class xfSubfileSummaryFields : public xfObjectArray<xfSubfileSummaryField> {
public:
    // For every definition: the functions join the functions used; the field index becomes the position
    // of the first row field of that exact name (left as it was when there is none); the column index the
    // position of the first cell whose name matches (likewise); the first column is the lowest column
    // index found (kSubfileNoIndex when none).
    void BindToRow(xfSubfileRow& row);

    [[nodiscard]] std::uint16_t GetFunctionsUsed() const { return m_functionsUsed; }
    // kSubfileNoIndex for a definition not bound (or not in the list).
    [[nodiscard]] std::uint16_t GetFieldIndex(std::size_t k) const;
    [[nodiscard]] std::uint16_t GetColumnIndex(std::size_t k) const;
    [[nodiscard]] std::uint16_t GetFirstColumn() const { return m_firstColumn; }
    [[nodiscard]] const std::wstring& GetLabel() const { return m_label; }
    void SetLabel(std::wstring label) { m_label = std::move(label); }

private:
    std::uint16_t m_functionsUsed = 0;
    std::vector<std::uint16_t> m_fieldIndexes;
    std::vector<std::uint16_t> m_columnIndexes;
    std::uint16_t m_firstColumn = kSubfileNoIndex;
    std::wstring m_label;
};

// The column-function definitions of a subfile and the column each one is shown in.
class xfColumnFunctionFields : public xfObjectArray<xfColumnFunctionField> {
public:
    // kSubfileNoIndex for a definition without a column (or not in the list).
    [[nodiscard]] std::uint16_t GetColumnIndex(std::size_t k) const;
    // Only a definition of the list gets a column: false for any other k.
    bool SetColumnIndex(std::size_t k, std::uint16_t column);

private:
    std::vector<std::uint16_t> m_columnIndexes;
};

// One grouping level: a field of a group definition, where it stands in the row and the options of its
// definition. The second and later fields of a "+" chain are secondary: shown in the chain's first cell
// after its value.
class xfSubfileGroupField {
public:
    xfSubfileGroupField() = default;
    virtual ~xfSubfileGroupField() = default;

    [[nodiscard]] const std::wstring& GetFieldName() const { return m_fieldName; }
    void SetFieldName(std::wstring name) { m_fieldName = std::move(name); }
    [[nodiscard]] int GetFieldIndex() const { return m_fieldIndex; }
    void SetFieldIndex(int index) { m_fieldIndex = index; }
    // The field index of the chain's first field; -1 for that field itself.
    [[nodiscard]] int GetFirstFieldIndex() const { return m_firstFieldIndex; }
    void SetFirstFieldIndex(int index) { m_firstFieldIndex = index; }
    [[nodiscard]] int GetColumnIndex() const { return m_columnIndex; }
    void SetColumnIndex(int index) { m_columnIndex = index; }
    [[nodiscard]] int GetChainPosition() const { return m_chainPosition; }
    void SetChainPosition(int position) { m_chainPosition = position; }
    [[nodiscard]] int GetTotals() const { return m_totals; }
    void SetTotals(int totals) { m_totals = totals; }
    [[nodiscard]] int GetDetails() const { return m_details; }
    void SetDetails(int details) { m_details = details; }
    [[nodiscard]] bool IsSecondary() const { return m_firstFieldIndex >= 0; }

private:
    std::wstring m_fieldName;
    int m_fieldIndex = -1;
    int m_firstFieldIndex = -1;
    int m_columnIndex = -1;
    int m_chainPosition = 0;
    int m_totals = 1;
    int m_details = 1;
};

using xfSubfileGroupFieldList = xfObjectArray<xfSubfileGroupField>;

// Reads group definitions ("REGION+AGENT<T:N,D:Y>") against a row and appends a group field for every
// named field the row has. A chain's first field found is its head: it keeps its own cell as column and
// takes the options ("T:" totals, "D:" details: 1 when the option ends in "Y", else 0; options separated
// by "," with or without blanks); the fields after it take the head's field index as first field index
// and its column. A name the row does not have gives no group field; options of a definition whose fields
// were all missing are dropped. Returns the number of definitions.
std::size_t xfBuildSubfileGroupFields(const std::vector<std::wstring>& definitions, xfSubfileRow& row,
                                      xfSubfileGroupFieldList& out);
