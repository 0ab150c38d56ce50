#pragma once
// A popup menu as a plain tree, built before any window exists: entries (text, command id, icon
// reference), separators, grayed entries and submenus. Commands whose captions are paths ("Clienti/
// Visualizza") become submenus by their parts. The field and bar menus are built here and only then turned
// into the toolkit's menus, so what a menu offers can be checked without showing it.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The separators of a command caption that is a path: each "/" except the one of a "</", which a caption
// shown as plain text may hold ("Clienti/<b>Nuovo</b>" has two parts, not three). The first separator from
// `from` on, or npos.
[[nodiscard]] std::size_t xfFindCaptionSeparator(std::wstring_view caption, std::size_t from = 0);
// The caption's last part: after its last separator (the whole caption without one).
[[nodiscard]] std::wstring xfCaptionLeaf(std::wstring_view caption);

class xfMenuItems {
public:
    xfMenuItems() = default;
    xfMenuItems(std::wstring text, int id) : m_text(std::move(text)), m_id(id) {}
    xfMenuItems(const xfMenuItems&) = delete;
    xfMenuItems& operator=(const xfMenuItems&) = delete;

    [[nodiscard]] const std::wstring& GetText() const { return m_text; }
    [[nodiscard]] int GetId() const { return m_id; }
    [[nodiscard]] const std::wstring& GetIcon() const { return m_icon; }
    void SetIcon(std::wstring icon) { m_icon = std::move(icon); }
    [[nodiscard]] bool IsGrayed() const { return m_grayed; }
    [[nodiscard]] bool IsSeparator() const { return m_separator; }
    [[nodiscard]] bool HasChildren() const { return !m_children.empty(); }
    [[nodiscard]] const std::vector<std::unique_ptr<xfMenuItems>>& GetChildren() const { return m_children; }

    void DeleteChildren() { m_children.clear(); }
    // The first child with exactly that text, or nullptr.
    [[nodiscard]] xfMenuItems* FindChild(std::wstring_view text) const;
    // "A/B/x": the parts before the last "/" name submenus (an existing one is reused), the last part is
    // a new entry; leaves are never merged.
    void AddPath(std::wstring_view path, int id);
    // AddPath for every (caption, command id) of the list.
    void AddFromList(const std::vector<std::pair<std::wstring, int>>& commands);

    xfMenuItems& AddEntry(int id, std::wstring text, std::wstring icon = {});
    xfMenuItems& AddSubmenu(std::wstring text, std::wstring icon = {});
    void AddSeparator();
    // A grayed entry that cannot be chosen.
    void AddGrayed(std::wstring text);
    // 1 when the last child is a separator (or there is none): a second one in a row is left out.
    [[nodiscard]] bool EndsWithSeparator() const;

    // The tree as one line: entries by id (or by text), "—" for separators, a submenu as its text and its
    // entries in braces. For logs and tests.
    [[nodiscard]] std::wstring DescribeIds() const;
    [[nodiscard]] std::wstring DescribeTexts() const;

private:
    [[nodiscard]] std::wstring Describe(bool texts) const;

    std::wstring m_text;
    int m_id = 0;
    std::wstring m_icon;
    bool m_grayed = false;
    bool m_separator = false;
    std::vector<std::unique_ptr<xfMenuItems>> m_children;
};
