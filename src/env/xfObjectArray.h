#pragma once
// The owning array that holds most object lists of the program: it deletes its elements when they are
// removed with RemoveAndDeleteAll and when the array goes. A list that only refers to objects owned
// elsewhere is a plain vector of pointers instead.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <class T> class xfObjectArray {
public:
    xfObjectArray() = default;
    virtual ~xfObjectArray() { RemoveAndDeleteAll(); }
    xfObjectArray(const xfObjectArray&) = delete;
    xfObjectArray& operator=(const xfObjectArray&) = delete;
    xfObjectArray(xfObjectArray&&) noexcept = default;
    xfObjectArray& operator=(xfObjectArray&&) noexcept = default;

    [[nodiscard]] std::size_t GetSize() const { return m_items.size(); }
    [[nodiscard]] bool IsEmpty() const { return m_items.empty(); }
    // The element at i, or nullptr when i is out of range.
    [[nodiscard]] T* GetAt(std::size_t i) const { return i < m_items.size() ? m_items[i].get() : nullptr; }
    [[nodiscard]] T* operator[](std::size_t i) const { return m_items[i].get(); }

    // Appends an element and returns its index.
    std::size_t Add(std::unique_ptr<T> item) {
        m_items.push_back(std::move(item));
        return m_items.size() - 1;
    }
    // Room for count elements without growing again.
    void Reserve(std::size_t count) { m_items.reserve(count); }
    // Inserts before index i; an index past the end appends.
    void InsertAt(std::size_t i, std::unique_ptr<T> item) {
        if (i > m_items.size()) {
            i = m_items.size();
        }
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(i), std::move(item));
    }
    // Takes the element at i out of the array and hands it to the caller.
    [[nodiscard]] std::unique_ptr<T> RemoveAt(std::size_t i) {
        std::unique_ptr<T> item = std::move(m_items.at(i));
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        return item;
    }
    // Deletes every element, first to last, and empties the array. The array is already empty while the
    // elements are deleted, so a destructor that looks at the array finds nothing half-deleted.
    void RemoveAndDeleteAll() {
        std::vector<std::unique_ptr<T>> items = std::move(m_items);
        m_items.clear();
        for (auto& item : items) {
            item.reset();
        }
    }
    // The index of an element, or -1 when it is not in the array.
    [[nodiscard]] std::ptrdiff_t Find(const T* item) const {
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].get() == item) {
                return static_cast<std::ptrdiff_t>(i);
            }
        }
        return -1;
    }

    [[nodiscard]] auto begin() const { return m_items.begin(); }
    [[nodiscard]] auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};
