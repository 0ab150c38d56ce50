#pragma once
// The subfile filter the filter pane of a subfile grid builds: filter rows, each a list of field filters,
// each a field name with its OR alternatives, each a list of conditions that must all hold. These are
// plain holders; the pane fills them and the subfile rows test themselves against them.
#include "xfObjectArray.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class xfFieldModel;

// The conditions of one alternative, each an operator followed by its value ("='ROSSI'", ">= 10"); all of
// them must hold.
class xfAndRulesArray {
public:
    void Add(std::wstring condition) { m_conditions.push_back(std::move(condition)); }
    [[nodiscard]] std::size_t GetSize() const { return m_conditions.size(); }
    [[nodiscard]] bool IsEmpty() const { return m_conditions.empty(); }
    [[nodiscard]] const std::wstring& GetAt(std::size_t i) const { return m_conditions.at(i); }
    [[nodiscard]] auto begin() const { return m_conditions.begin(); }
    [[nodiscard]] auto end() const { return m_conditions.end(); }
    // One typed condition written in the stored form and appended (nothing for an empty condition or
    // without a field): an operator in front ("=" when it has none; an operator word counts only when
    // a blank, "(", an apostrophe or the end follows it; a leading NOT and its blanks are kept in front
    // of it), then for a field that is not numeric the value in apostrophes (BETWEEN's two values each),
    // for a numeric field the value without any apostrophe. The letters stay as typed. `condition`
    // holds the stored form afterwards.
    void AddCondition(std::wstring& condition, const xfFieldModel* field);

private:
    std::vector<std::wstring> m_conditions;
};

// One alternative of a field filter: it holds when all its conditions hold.
class xfSflFilterFieldOrRules {
public:
    virtual ~xfSflFilterFieldOrRules() = default;
    [[nodiscard]] xfAndRulesArray& GetAndRules() { return m_andRules; }
    [[nodiscard]] const xfAndRulesArray& GetAndRules() const { return m_andRules; }

private:
    xfAndRulesArray m_andRules;
};

// The filter on one field: the field's name, the text as the user typed it, and its alternatives; it holds
// when one of them holds.
class xfSflFilterField {
public:
    xfSflFilterField() = default;
    xfSflFilterField(std::wstring name, std::wstring text)
        : m_name(std::move(name)), m_text(std::move(text)) {}
    virtual ~xfSflFilterField() = default;

    [[nodiscard]] const std::wstring& GetName() const { return m_name; }
    void SetName(std::wstring name) { m_name = std::move(name); }
    [[nodiscard]] const std::wstring& GetText() const { return m_text; }
    void SetText(std::wstring text) { m_text = std::move(text); }
    [[nodiscard]] xfObjectArray<xfSflFilterFieldOrRules>& GetOrRules() { return m_orRules; }
    [[nodiscard]] const xfObjectArray<xfSflFilterFieldOrRules>& GetOrRules() const { return m_orRules; }
    // The text (the filter text when none is given) split into alternatives at every " OR " and each into
    // conditions at every " AND " (upper case, blanks included), the " AND " that follows a BETWEEN
    // belonging to it; every condition trimmed and stored by AddCondition. What the field held goes.
    void ParseRules(const xfFieldModel* field);
    void ParseRules(const xfFieldModel* field, std::wstring_view text);

private:
    std::wstring m_name;
    std::wstring m_text;
    xfObjectArray<xfSflFilterFieldOrRules> m_orRules;
};

// One row of the filter pane: a subfile row matches it when every field filter holds.
class xfSflFilterRow {
public:
    virtual ~xfSflFilterRow() = default;
    [[nodiscard]] xfObjectArray<xfSflFilterField>& GetFields() { return m_fields; }
    [[nodiscard]] const xfObjectArray<xfSflFilterField>& GetFields() const { return m_fields; }

private:
    xfObjectArray<xfSflFilterField> m_fields;
};

// The whole filter: a subfile row passes when it matches one of the rows; an empty filter lets every row
// pass.
class xfSflFilterList {
public:
    virtual ~xfSflFilterList() = default;
    [[nodiscard]] xfObjectArray<xfSflFilterRow>& GetRows() { return m_rows; }
    [[nodiscard]] const xfObjectArray<xfSflFilterRow>& GetRows() const { return m_rows; }

private:
    xfObjectArray<xfSflFilterRow> m_rows;
};
