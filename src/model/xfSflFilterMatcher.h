#pragma once
// A subfile filter made ready for many rows: each condition read once, its operands turned into what the
// row values are compared with (numbers for a numeric field, year-month-day digits for a numeric date),
// each field found once per row layout. A row then costs its value and the comparisons: the same answers
// as the row's own test (xfSubfileRow::MatchesFilter), which evaluates every condition text on a field
// model of the row.
#include "EditCodes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class xfFieldModel;
class xfSflFilterField;
class xfSflFilterList;
class xfSubfileRow;
class xfSubfileRows;
struct xfSubfileRowLayout;

// The values filters read from a store's rows, kept for the next filter over the same rows: while the
// store holds the same rows in the same order and no row changed (the rows' values epoch), a filter reads
// a column's values one after another instead of from each row. Only a value a row keeps itself is kept,
// never one of a field model, whose value changes without the epoch.
class xfSflFilterValues {
public:
    // Forgets every value unless `rows` holds the rows they were read from and none changed since.
    void Check(const xfSubfileRows& rows);
    // Forgets every value.
    void Clear();
    // The kept values of a column, for tests.
    [[nodiscard]] std::size_t CountKept(const std::wstring& name) const;

private:
    friend class xfSflFilterMatcher;
    struct Column {
        std::wstring name;
        // Where the values were read: the rows' layout and the field's index in it.
        const xfSubfileRowLayout* layout = nullptr;
        int index = -1;
        std::vector<std::wstring> values;
        std::vector<char> kept; // 1 where values holds the row's value
        std::size_t keptCount = 0;
    };
    // The column of that name, made empty when missing.
    Column& ColumnOf(const std::wstring& name);
    // Forgets the columns none of `names` names.
    void KeepOnly(const std::vector<std::wstring>& names);

    std::uint64_t m_epoch = 0;
    std::vector<const xfSubfileRow*> m_rows;
    std::vector<std::unique_ptr<Column>> m_columns;
};

class xfSflFilterMatcher {
public:
    // With `kept`, checked against the rows beforehand, each field reads and keeps its column's values
    // there; the row's place in the store (Matches) says which.
    explicit xfSflFilterMatcher(const xfSflFilterList* filter, xfSflFilterValues* kept = nullptr);
    ~xfSflFilterMatcher();
    xfSflFilterMatcher(const xfSflFilterMatcher&) = delete;
    xfSflFilterMatcher& operator=(const xfSflFilterMatcher&) = delete;

    // The row at `place` of the store passes: an empty filter lets every row pass; else one filter row's
    // fields all hold.
    [[nodiscard]] bool Matches(xfSubfileRow& row, std::size_t place);
    // Where the first test's values are kept, a mark per place of the store of `count` rows (1 where the
    // value is kept); none while nothing is kept for it.
    [[nodiscard]] const char* GetKeptMarks(std::size_t count) const;
    // Asks for the value the first test of `row` reads, ahead of it (a hint: nothing is read or written).
    void Fetch(const xfSubfileRow& row) const;

private:
    // What a field's conditions compare: its texts, its numbers, or the digits of its dates.
    struct Reading {
        bool numeric = false;
        int dateCode = -1; // a numeric date's code, -1 without date conversion
        bool operator==(const Reading&) const = default;
    };
    // One operand as the row value meets it.
    struct Operand {
        std::wstring text;
        xfDecimal number;
    };
    struct Condition {
        enum class Kind { Holds, Never, Compare, Between, Like, In };
        Kind kind = Kind::Never;
        int op = 0;
        bool negated = false;
        bool textEquals = false; // a text compared for equality, the common test, made without a call
        std::wstring text;       // after NOT, as written
        std::vector<Operand> operands;
    };
    struct Field {
        const xfSflFilterField* filter = nullptr;
        std::vector<std::vector<Condition>> groups;
        // The operands are read for this reading.
        bool compiled = false;
        Reading reading;
        // Per row layout: the field's index and, where the value is not shown as it is kept, a field model
        // of the column given each row's value.
        const xfSubfileRowLayout* layout = nullptr;
        int index = -1;
        bool asKept = false;
        std::unique_ptr<xfFieldModel> scratch;
        // The column's kept values, or none.
        xfSflFilterValues::Column* kept = nullptr;
    };
    static Reading ReadingOf(const xfFieldModel& field);
    void Compile(Field& field, const xfFieldModel& rules) const;
    static void CompileCondition(Condition& condition, const xfFieldModel& rules, const Reading& reading);
    [[nodiscard]] static bool Holds(const Condition& condition, const std::wstring& value,
                                    const xfDecimal& number, const Reading& reading);
    [[nodiscard]] bool FieldHolds(Field& field, xfSubfileRow& row, std::size_t place) const;
    // The field's value of the row as kept, or none.
    [[nodiscard]] static const std::wstring* KeptValue(const Field& field, std::size_t place);

    const xfSflFilterList* m_filter = nullptr;
    std::vector<std::vector<Field>> m_rows;
};
