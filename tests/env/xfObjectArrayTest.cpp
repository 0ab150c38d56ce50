// The owning array: it deletes what it holds, and hands out what is taken from it.
#include "xfObjectArray.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records the order in which items are deleted.
struct Item {
    // Not owned: the log must outlive the items, so the tests declare it before the array.
    std::vector<std::string>* log;
    std::string name;
    ~Item() { log->push_back(name); }
};

TEST(xfObjectArray, DeletesItsElementsFirstToLast) {
    std::vector<std::string> log;
    {
        // The inner block ends the array's life before the log is checked, since the deletions
        // happen in its destructor.
        xfObjectArray<Item> array;
        EXPECT_TRUE(array.IsEmpty());
        // Built with new and braces because make_unique uses parentheses, which cannot fill a
        // plain struct before C++20.
        EXPECT_EQ(array.Add(std::unique_ptr<Item>(new Item{&log, "a"})), 0u);
        array.Add(std::unique_ptr<Item>(new Item{&log, "c"}));
        array.InsertAt(1, std::unique_ptr<Item>(new Item{&log, "b"}));
        // An index beyond the end appends: with three elements held, 99 puts "d" at position 3.
        array.InsertAt(99, std::unique_ptr<Item>(new Item{&log, "d"}));
        ASSERT_EQ(array.GetSize(), 4u);
        EXPECT_EQ(array[1]->name, "b");
        EXPECT_EQ(array.GetAt(3)->name, "d");
        EXPECT_EQ(array.GetAt(4), nullptr);
        EXPECT_EQ(array.Find(array[2]), 2);
        EXPECT_EQ(array.Find(nullptr), -1);
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(xfObjectArray, RemoveAtHandsTheElementOver) {
    std::vector<std::string> log;
    xfObjectArray<Item> array;
    array.Add(std::unique_ptr<Item>(new Item{&log, "a"}));
    array.Add(std::unique_ptr<Item>(new Item{&log, "b"}));
    std::unique_ptr<Item> taken = array.RemoveAt(0);
    EXPECT_EQ(taken->name, "a");
    EXPECT_EQ(array.GetSize(), 1u);
    // Taking an element out passes ownership on, so nothing is deleted while `taken` holds it.
    EXPECT_TRUE(log.empty());
    array.RemoveAndDeleteAll();
    // Just "b" is logged; "a" is still alive in `taken`.
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(array.IsEmpty());
}

} // namespace
