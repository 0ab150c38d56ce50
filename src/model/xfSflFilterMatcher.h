#pragma once
// A subfile filter made ready for many rows: each condition read once, each field found once per row
// layout. A row that keeps its values only is tested on its values where the field is text and the
// condition a comparison or a LIKE; every other case is the row's own test (xfSubfileRow::MatchesFilter),
// so both give the same answer.
#include <cstddef>
#include <string>
#include <vector>

class xfSflFilterField;
class xfSflFilterList;
class xfSubfileRow;
struct xfSubfileRowLayout;

class xfSflFilterMatcher {
public:
    explicit xfSflFilterMatcher(const xfSflFilterList* filter);

    // The row passes: an empty filter lets every row pass; else one filter row's fields all hold.
    [[nodiscard]] bool Matches(xfSubfileRow& row);

private:
    struct Condition {
        enum class Kind { Compare, Like, Never, Slow };
        Kind kind = Kind::Slow;
        int op = 0;
        bool negated = false;
        std::wstring operand;
    };
    struct Field {
        const xfSflFilterField* filter = nullptr;
        std::vector<std::vector<Condition>> groups;
        bool fast = true;
        // Per row layout: the field's index and whether its column is text.
        const xfSubfileRowLayout* layout = nullptr;
        int index = -1;
        bool text = false;
    };
    static Condition Compile(const std::wstring& condition);
    [[nodiscard]] static bool Holds(const Condition& condition, const std::wstring& value);
    [[nodiscard]] bool FieldHolds(Field& field, xfSubfileRow& row);

    const xfSflFilterList* m_filter = nullptr;
    std::vector<std::vector<Field>> m_rows;
};
