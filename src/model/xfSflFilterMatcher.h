#pragma once
// A subfile filter made ready for many rows: each condition read once, its operands turned into what the
// row values are compared with (numbers for a numeric field, year-month-day digits for a numeric date),
// each field found once per row layout. A row then costs its value and the comparisons: the same answers
// as the row's own test (xfSubfileRow::MatchesFilter), which evaluates every condition text on a field
// model of the row.
#include "EditCodes.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class xfFieldModel;
class xfSflFilterField;
class xfSflFilterList;
class xfSubfileRow;
struct xfSubfileRowLayout;

class xfSflFilterMatcher {
public:
    explicit xfSflFilterMatcher(const xfSflFilterList* filter);
    ~xfSflFilterMatcher();
    xfSflFilterMatcher(const xfSflFilterMatcher&) = delete;
    xfSflFilterMatcher& operator=(const xfSflFilterMatcher&) = delete;

    // The row passes: an empty filter lets every row pass; else one filter row's fields all hold.
    [[nodiscard]] bool Matches(xfSubfileRow& row);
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
        std::wstring text; // after NOT, as written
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
    };
    static Reading ReadingOf(const xfFieldModel& field);
    void Compile(Field& field, const xfFieldModel& rules) const;
    static void CompileCondition(Condition& condition, const xfFieldModel& rules, const Reading& reading);
    [[nodiscard]] static bool Holds(const Condition& condition, const std::wstring& value, const xfDecimal& number,
                                    const Reading& reading);
    [[nodiscard]] bool FieldHolds(Field& field, xfSubfileRow& row) const;

    const xfSflFilterList* m_filter = nullptr;
    std::vector<std::vector<Field>> m_rows;
};
