#pragma once
// The typed lists of references the subfile rows, cells and row stores keep: they hold pointers to objects
// owned elsewhere and never delete them. Access outside the list answers none, and a removal outside it
// does nothing, so an index the grid or the host got wrong never reaches past the end.
#include <algorithm>
#include <cstddef>
#include <vector>

template <class T> class xfRefList {
public:
    [[nodiscard]] std::size_t GetSize() const { return m_items.size(); }
    [[nodiscard]] int GetCount() const { return static_cast<int>(m_items.size()); }
    [[nodiscard]] bool IsEmpty() const { return m_items.empty(); }
    // The element at i, or nullptr when i lies outside the list.
    [[nodiscard]] T* GetAt(std::ptrdiff_t i) const {
        return i >= 0 && static_cast<std::size_t>(i) < m_items.size() ? m_items[static_cast<std::size_t>(i)]
                                                                      : nullptr;
    }
    // Appends and returns the index.
    std::size_t Add(T* item) {
        m_items.push_back(item);
        return m_items.size() - 1;
    }
    // Room for count elements without growing again.
    void Reserve(std::size_t count) { m_items.reserve(count); }
    // Inserts before index i; an index past the end (or below 0) appends.
    void InsertAt(std::ptrdiff_t i, T* item) {
        if (i < 0 || static_cast<std::size_t>(i) > m_items.size()) {
            i = static_cast<std::ptrdiff_t>(m_items.size());
        }
        m_items.insert(m_items.begin() + i, item);
    }
    // Takes the element at i out of the list and answers it; nullptr (and nothing removed) outside.
    T* RemoveAt(std::ptrdiff_t i) {
        if (i < 0 || static_cast<std::size_t>(i) >= m_items.size()) {
            return nullptr;
        }
        T* item = m_items[static_cast<std::size_t>(i)];
        m_items.erase(m_items.begin() + i);
        return item;
    }
    // Takes every occurrence of item out of the list; answers how many there were.
    std::size_t Remove(const T* item) {
        const auto end = std::remove(m_items.begin(), m_items.end(), item);
        const auto removed = static_cast<std::size_t>(m_items.end() - end);
        m_items.erase(end, m_items.end());
        return removed;
    }
    void RemoveAll() { m_items.clear(); }
    // The index of the first occurrence, or -1.
    [[nodiscard]] std::ptrdiff_t Find(const T* item) const {
        const auto it = std::find(m_items.begin(), m_items.end(), item);
        return it == m_items.end() ? -1 : it - m_items.begin();
    }
    void Swap(std::size_t i, std::size_t j) { std::swap(m_items.at(i), m_items.at(j)); }
    void Reverse() { std::reverse(m_items.begin(), m_items.end()); }

    [[nodiscard]] auto begin() const { return m_items.begin(); }
    [[nodiscard]] auto end() const { return m_items.end(); }

protected:
    [[nodiscard]] std::vector<T*>& Items() { return m_items; }

private:
    std::vector<T*> m_items;
};
