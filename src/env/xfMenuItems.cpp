/*
 * Builds a menu as a tree in which each node owns its children, and prints that tree as text.
 * Paths are cut by xfFindCaptionSeparator, which both AddPath and xfCaptionLeaf use, so the two
 * agree on where a caption's parts end. The other Add methods append a single child to the node
 * they are called on.
 */
#include "xfMenuItems.h"

std::size_t xfFindCaptionSeparator(std::wstring_view caption, std::size_t from) {
    for (std::size_t slash = caption.find(L'/', from); slash != std::wstring_view::npos;
         slash = caption.find(L'/', slash + 1)) {
        // In "Clienti/<b>Nuovo</b>" the slash at 7 is returned, and the one at 17 is passed over
        // because "<" stands before it. Testing for 0 first keeps the look-back inside the text.
        if (slash == 0 || caption[slash - 1] != L'<') {
            return slash;
        }
    }
    return std::wstring_view::npos;
}

std::wstring xfCaptionLeaf(std::wstring_view caption) {
    std::size_t leaf = 0;
    for (std::size_t slash = xfFindCaptionSeparator(caption); slash != std::wstring_view::npos;
         slash = xfFindCaptionSeparator(caption, slash + 1)) {
        leaf = slash + 1;
    }
    return std::wstring(caption.substr(leaf));
}

xfMenuItems* xfMenuItems::FindChild(std::wstring_view text) const {
    for (const auto& child : m_children) {
        if (!child->m_separator && child->m_text == text) {
            return child.get();
        }
    }
    return nullptr;
}

void xfMenuItems::AddPath(std::wstring_view path, int id) {
    xfMenuItems* node = this;
    // Walked, not recursed: a caption from the catalogue may hold any number of "/".
    for (std::size_t slash = xfFindCaptionSeparator(path); slash != std::wstring_view::npos;
         slash = xfFindCaptionSeparator(path)) {
        const std::wstring_view part = path.substr(0, slash);
        xfMenuItems* child = node->FindChild(part);
        if (child == nullptr) {
            // A new submenu takes the id of the command that caused it and keeps it: after
            // "Clienti/Visualizza" with 5 and "Clienti/Nuovo" with 6, "Clienti" still has id 5.
            node->m_children.push_back(std::make_unique<xfMenuItems>(std::wstring(part), id));
            child = node->m_children.back().get();
        }
        node = child;
        path.remove_prefix(slash + 1);
    }
    node->m_children.push_back(std::make_unique<xfMenuItems>(std::wstring(path), id));
}

void xfMenuItems::AddFromList(const std::vector<std::pair<std::wstring, int>>& commands) {
    for (const auto& [caption, id] : commands) {
        AddPath(caption, id);
    }
}

// The reference stays valid while siblings are added, since the vector holds pointers and the
// nodes themselves do not move; it ends when the children are deleted.
xfMenuItems& xfMenuItems::AddEntry(int id, std::wstring text, std::wstring icon) {
    m_children.push_back(std::make_unique<xfMenuItems>(std::move(text), id));
    m_children.back()->m_icon = std::move(icon);
    return *m_children.back();
}

xfMenuItems& xfMenuItems::AddSubmenu(std::wstring text, std::wstring icon) {
    return AddEntry(0, std::move(text), std::move(icon));
}

void xfMenuItems::AddSeparator() {
    m_children.push_back(std::make_unique<xfMenuItems>());
    m_children.back()->m_separator = true;
}

void xfMenuItems::AddGrayed(std::wstring text) {
    AddEntry(0, std::move(text)).m_grayed = true;
}

bool xfMenuItems::EndsWithSeparator() const {
    // An empty menu counts as ending with a separator, so a caller that asks first does not start
    // the menu with one.
    return m_children.empty() || m_children.back()->m_separator;
}

std::wstring xfMenuItems::DescribeIds() const {
    return Describe(false);
}

std::wstring xfMenuItems::DescribeTexts() const {
    return Describe(true);
}

std::wstring xfMenuItems::Describe(bool texts) const {
    std::wstring out;
    for (const auto& child : m_children) {
        if (!out.empty()) {
            out += L", ";
        }
        if (child->m_separator) {
            out += L"\u2014";
        } else if (child->HasChildren()) {
            out += child->m_text + L"{" + child->Describe(texts) + L"}";
        } else {
            // An entry with id 0 is shown by its text even in the id form, as grayed entries have
            // no other mark: "5, Chiudi".
            out += texts || child->m_id == 0 ? child->m_text : std::to_wstring(child->m_id);
        }
    }
    return out;
}
