// The row store of a subfile: sorting and the walks of the grouping tree.
#include "xfSubfileRows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <thread>
#include <utility>

namespace {

// A sort key whose field each row chooses itself.
constexpr int kAskTheRow = -2;

std::wstring WithoutSemicolons(std::wstring_view name) {
    std::wstring text(name);
    std::erase(text, L';');
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// Sorting

void xfSubfileRows::Sort(const std::vector<std::wstring>& keyNames) {
    if (IsEmpty()) {
        return;
    }
    SetSortKeys(keyNames);
    if (!m_sortKeyNames.empty()) {
        SortByPreparedKeys();
    }
    if (m_ascending == 0) {
        Reverse();
    }
}

namespace {

// One row's key for one sort key, as CompareValues reads it, prepared once per sort. A plain number is its
// value and a plain text is read where the row or its field keeps it, which nothing changes during the
// sort. Only a field with dates keeps a prepared key of its own (with the date-ordered texts).
struct PreparedKey {
    const xfFieldModel::SortKey* dated = nullptr; // the full key of a field with a date format or code
    const std::wstring* shown = nullptr;          // the text, where the row or its field keeps it
    double number = 0;
    wchar_t dataType = 0;
    bool present = false; // the row has the key's field
    bool dateCode = false;

    void SetText(const std::wstring& text) { shown = &text; }
    [[nodiscard]] std::wstring_view Text() const {
        return shown != nullptr ? std::wstring_view(*shown) : std::wstring_view();
    }
};

int Sign(int c) {
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The answers of xfFieldModel::CompareSortKeys.
int ComparePrepared(const PreparedKey& a, const PreparedKey& b) {
    if (a.dataType != b.dataType) {
        return 0;
    }
    if (a.dated != nullptr && b.dated != nullptr && a.dated->hasDateFormat && b.dated->hasDateFormat) {
        return Sign(a.dated->dateFormatKey.compare(b.dated->dateFormatKey));
    }
    if (!a.dateCode || !b.dateCode) {
        if (a.dataType == L'N') {
            return b.number > a.number ? -1 : (b.number < a.number ? 1 : 0);
        }
        return Sign(a.Text().compare(b.Text()));
    }
    return Sign(a.dated->dateDigitsKey.compare(b.dated->dateDigitsKey));
}

// A key folded into two unsigned numbers that order as the key does (high first): a number by its bits
// (negative numbers turned around), a text by its first eight characters, four to a number, each one more
// than its code so that a shorter text comes first.
struct FoldedKey {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    wchar_t dataType = 0;
    bool present = false;
    bool foldable = false; // high and low order the key
    bool whole = false;    // and equal numbers are equal keys
};

constexpr std::size_t kFoldedCharacters = 8;

// False when the key cannot be folded: NaN, or a character past the basic plane's last but one.
bool FoldKey(const PreparedKey& key, FoldedKey& folded) {
    if (key.dataType == L'N') {
        double number = key.number;
        if (number != number) {
            return false;
        }
        if (number == 0) {
            number = 0; // -0 equals 0
        }
        std::uint64_t bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        folded.high = (bits & (std::uint64_t{1} << 63)) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
        folded.low = 0;
        folded.whole = true;
        return true;
    }
    const std::wstring_view text = key.Text();
    const std::size_t count = std::min(text.size(), kFoldedCharacters);
    std::uint64_t parts[2] = {0, 0};
    for (std::size_t i = 0; i < kFoldedCharacters; ++i) {
        std::uint64_t part = 0;
        if (i < count) {
            const auto code = static_cast<std::int64_t>(text[i]);
            if (code < 0 || code >= 0xFFFF) {
                return false;
            }
            part = static_cast<std::uint64_t>(code) + 1;
        }
        parts[i / 4] = (parts[i / 4] << 16) | part;
    }
    folded.high = parts[0];
    folded.low = parts[1];
    folded.whole = text.size() <= kFoldedCharacters;
    return true;
}

// A folded key in one number, when it fits: a number as it is folded, a text when each of its eight
// characters' codes is below 255 (a byte each instead of two).
bool NarrowKey(const FoldedKey& key, std::uint64_t& narrow) {
    if (key.dataType == L'N') {
        narrow = key.high;
        return key.low == 0;
    }
    narrow = 0;
    for (const std::uint64_t word : {key.high, key.low}) {
        for (int shift = 48; shift >= 0; shift -= 16) {
            const std::uint64_t part = (word >> shift) & 0xFFFF;
            if (part > 0xFF) {
                return false;
            }
            narrow = (narrow << 8) | part;
        }
    }
    return true;
}

// Items of one number per key, when every item's folded keys are whole, alike and narrow: the partitions
// give the same comparisons' answers, and so the same order, in less memory.
constexpr std::size_t kNarrowKeys = 2;
struct NarrowItem {
    std::array<std::uint64_t, kNarrowKeys> key{};
    std::uint32_t index = 0;
};

// The narrow items of the items; false when some key is not whole, alike or narrow.
template <class Item>
bool NarrowItems(const std::vector<Item>& items, std::size_t foldedKeys, std::vector<NarrowItem>& narrow) {
    if (items.empty() || foldedKeys == 0 || foldedKeys > kNarrowKeys) {
        return false;
    }
    narrow.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        for (std::size_t k = 0; k < foldedKeys; ++k) {
            const FoldedKey& key = item.folded[k];
            if (!key.present || !key.foldable || !key.whole || key.dataType != items[0].folded[k].dataType ||
                !NarrowKey(key, narrow[i].key[k])) {
                return false;
            }
        }
        narrow[i].index = item.index;
    }
    return true;
}

// compareFrom(a, b, k) compares the keys from k on of the items with the indexes a and b.
template <class CompareFrom>
void SortNarrowItems(std::vector<NarrowItem>& narrow, std::size_t foldedKeys, std::size_t keys,
                     const CompareFrom& compareFrom) {
    const auto compare = [&](const NarrowItem& a, const NarrowItem& b) {
        for (std::size_t k = 0; k < foldedKeys; ++k) {
            if (a.key[k] != b.key[k]) {
                return a.key[k] < b.key[k] ? -1 : 1;
            }
        }
        return foldedKeys < keys ? compareFrom(a.index, b.index, foldedKeys) : 0;
    };
    xfPartitionSort(narrow, compare, 0, static_cast<std::ptrdiff_t>(narrow.size()) - 1);
}

} // namespace

// A sort key's column as the rows read it, for the rows in address order: kept for the next sorts while
// no row is made, goes or changes, and the column keeps its data type and dates.
struct xfSubfileRows::SortKeyCache {
    struct Column {
        std::wstring name;
        int cell = -1;
        // The columns the rows' values belong to, with the data type each had.
        std::vector<std::pair<const xfFieldModel*, wchar_t>> sources;
        std::vector<PreparedKey> keys;
        std::vector<FoldedKey> folded;
        // The places of the rows whose key each sort reads again (and writes here).
        std::vector<std::uint32_t> rereads;
        // The folded keys in one number each, when every row's is whole, narrow and of one data type.
        std::vector<std::uint64_t> narrow;
        wchar_t narrowType = 0;
    };
    std::uint64_t epoch = 0;
    std::vector<const xfSubfileRow*> rows;
    std::vector<Column> columns;
    // The columns kept at most; the oldest goes first.
    static constexpr std::size_t kMaxColumns = 4;

    [[nodiscard]] Column* Find(const std::wstring& name, int cell) {
        for (Column& column : columns) {
            if (column.name == name && column.cell == cell &&
                std::all_of(column.sources.begin(), column.sources.end(), [](const auto& source) {
                    return source.first->GetDataType() == source.second &&
                           source.first->GetSourceDateCode() < 1 &&
                           source.first->FindAttribute(kKeywordDateFormat) == nullptr;
                })) {
                return &column;
            }
        }
        return nullptr;
    }
};

xfSubfileRows::xfSubfileRows() = default;

// The store lists rows the subfile model owns; only the total row and the group rows it made are its own.
xfSubfileRows::~xfSubfileRows() {
    DeleteGroupRowsMade();
}

// The rows' places in the store, in the order of their addresses: reading the rows so walks the memory
// they were made in onwards instead of jumping. One counting pass over the addresses cut to at most 65,536
// spans, then the few rows that share a span in order.
std::vector<std::uint32_t> xfSubfileRows::PlacesInMemoryOrder() {
    const std::vector<xfSubfileRow*>& rows = Items();
    std::vector<std::uint32_t> places(rows.size());
    std::uintptr_t lowest = UINTPTR_MAX;
    std::uintptr_t highest = 0;
    for (const xfSubfileRow* row : rows) {
        const auto address = reinterpret_cast<std::uintptr_t>(row);
        lowest = std::min(lowest, address);
        highest = std::max(highest, address);
    }
    constexpr int kSpanBits = 16;
    int shift = 0;
    while (lowest <= highest && ((highest - lowest) >> shift) >= (std::uintptr_t{1} << kSpanBits)) {
        ++shift;
    }
    const auto span = [&](const xfSubfileRow* row) {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(row) - lowest) >> shift);
    };
    std::vector<std::uint32_t> starts((std::size_t{1} << kSpanBits) + 1, 0);
    for (const xfSubfileRow* row : rows) {
        ++starts[span(row) + 1];
    }
    for (std::size_t i = 1; i < starts.size(); ++i) {
        starts[i] += starts[i - 1];
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        places[starts[span(rows[r])]++] = static_cast<std::uint32_t>(r);
    }
    // Within a span the rows keep the store's order: put in address order, which moves only those.
    for (std::size_t i = 1; i < places.size(); ++i) {
        const std::uint32_t place = places[i];
        std::size_t j = i;
        for (; j > 0 && std::less<>()(rows[place], rows[places[j - 1]]); --j) {
            places[j] = places[j - 1];
        }
        places[j] = place;
    }
    return places;
}

// The same partition steps and the same answers as CompareRows, but each row's key fields are read once:
// a comparison then only compares numbers and texts in place. The first two keys travel folded with their
// row through the partitions, so most comparisons read nothing else.
void xfSubfileRows::SortByPreparedKeys() {
    std::vector<xfSubfileRow*>& rows = Items();
    const std::size_t keys = m_sortKeyNames.size();
    if (keys == 0 || rows.size() > UINT32_MAX) {
        return;
    }
    // The rows are read in memory order (see the walk below): the row at place i of that order has its
    // key k at prepared[i * keys + k]. The scratch of the sort stays for the next one: made anew, the
    // pages of a long store's keys cost more than the sort itself.
    // (A walk on another thread reaches them through these references, not through its own scratch.)
    static thread_local std::vector<PreparedKey> scratchKeys;
    std::vector<PreparedKey>& prepared = scratchKeys;
    // What the partitions move: the place of the row's keys, and its first two keys folded.
    constexpr std::size_t kFoldedKeys = 2;
    struct Item {
        std::array<FoldedKey, kFoldedKeys> folded;
        std::uint32_t index;
    };
    static thread_local std::vector<Item> scratchItems;
    std::vector<Item>& items = scratchItems;
    const std::vector<std::uint32_t> places = PlacesInMemoryOrder();
    const std::size_t foldedKeys = std::min(keys, kFoldedKeys);
    const std::size_t count = places.size();
    // Per place and key: whether the key is read again by each sort (see Read).
    std::vector<char> reread(count * keys, 0);

    // A walk over some of the places. Each walk keeps what it learns of layouts and columns, and the full
    // keys of fields with dates (a deque keeps them in place while it grows). A walk that may only read
    // (`readOnly`, beside another walk) reads values where rows hold them, and leaves a row whose key
    // needs its field models to the walk that may make them (`left`).
    struct Walk {
        KeyLayoutAnswers answers;
        std::deque<xfFieldModel::SortKey> dated;
        const xfFieldModel* lastSource = nullptr;
        bool lastHasDateFormat = false;
        bool readOnly = false;
        std::vector<std::size_t> left;
        // Per key: the columns rows read their values from.
        std::vector<std::vector<const xfFieldModel*>> sources;
    };
    // How a row's key was read: left to the walk that may make field models, from the row's values as
    // they stand (kept for the next sorts), or otherwise (read again by each sort: field models, a cell
    // whose field the row's indicators choose, a field the row lacks).
    enum class Read { Left, Values, Again };
    const auto prepare = [&](Walk& walk, xfSubfileRow& row, PreparedKey& key, std::size_t k) {
        // A row that holds values only gives its value where a copy of the column would show it.
        const int index = ValueKeyField(row, k, walk.answers);
        if (index >= 0) {
            const xfFieldModel* column = row.GetFieldSource(index);
            if (column != walk.lastSource) {
                walk.lastSource = column;
                walk.lastHasDateFormat = column->FindAttribute(kKeywordDateFormat) != nullptr;
            }
            if (column->GetSourceDateCode() < 1 && !walk.lastHasDateFormat) {
                std::vector<const xfFieldModel*>& sources = walk.sources[k];
                if (std::find(sources.begin(), sources.end(), column) == sources.end()) {
                    sources.push_back(column);
                }
                key.present = true;
                key.dataType = column->GetDataType();
                const std::wstring& value = row.GetValue(index);
                if (key.dataType == L'N') {
                    key.number = xfWtof(value);
                } else {
                    key.SetText(value);
                }
                return walk.answers.fields[k] == kAskTheRow ? Read::Again : Read::Values;
            }
        }
        if (walk.readOnly) {
            return Read::Left;
        }
        xfFieldModel* field = GetKeyField(row, k);
        if (field == nullptr) {
            return Read::Again;
        }
        key.present = true;
        key.dataType = field->GetDataType();
        // The keywords live with the column a row field was copied from; most rows share it.
        const xfFieldModel* source = field->GetSource() != nullptr ? field->GetSource() : field;
        if (source != walk.lastSource) {
            walk.lastSource = source;
            walk.lastHasDateFormat = source->FindAttribute(kKeywordDateFormat) != nullptr;
        }
        if (field->GetSourceDateCode() >= 1 || walk.lastHasDateFormat) {
            const xfFieldModel::SortKey& full = walk.dated.emplace_back(xfFieldModel::MakeSortKey(*field));
            key.dated = &full;
            key.dateCode = full.sourceDateCode >= 1;
            key.SetText(full.shownText);
            key.number = full.number;
        } else if (key.dataType == L'N') {
            key.number = field->GetNumber();
        } else {
            // The field keeps its shown text until it changes, and nothing changes during the sort.
            key.SetText(field->GetShownText());
        }
        return Read::Again;
    };
    const auto prepareAt = [&](Walk& walk, std::size_t i) {
        const std::uint32_t r = places[i];
        items[r].index = static_cast<std::uint32_t>(i);
        if (rows[r] == nullptr) {
            std::fill_n(reread.begin() + static_cast<std::ptrdiff_t>(i * keys), keys, 1);
            return true;
        }
        for (std::size_t k = 0; k < keys; ++k) {
            PreparedKey& key = prepared[i * keys + k];
            key = PreparedKey{};
            const Read read = prepare(walk, *rows[r], key, k);
            if (read == Read::Left) {
                key = PreparedKey{};
                return false;
            }
            reread[i * keys + k] = read == Read::Again ? 1 : 0;
            if (k < foldedKeys && key.shown != nullptr) {
                __builtin_prefetch(key.shown);
            }
        }
        return true;
    };
    const auto askForTexts = [&](std::size_t i) {
        for (std::size_t k = 0; k < foldedKeys; ++k) {
            const std::wstring* shown = prepared[i * keys + k].shown;
            if (shown != nullptr) {
                __builtin_prefetch(shown->data());
            }
        }
    };
    const auto foldAt = [&](std::size_t i) {
        Item& item = items[places[i]];
        for (std::size_t k = 0; k < foldedKeys; ++k) {
            const PreparedKey& key = prepared[i * keys + k];
            FoldedKey& folded = item.folded[k];
            folded = FoldedKey{};
            folded.dataType = key.dataType;
            folded.present = key.present;
            if (key.present && key.dated == nullptr) {
                folded.foldable = FoldKey(key, folded);
            }
        }
    };
    // The walk is a pipeline: the row a few places ahead is asked for, the row before it prepared (which
    // learns where its texts are, and asks for them), the one before that asked for its texts'
    // characters, and the oldest folded. The rows lie where they were made, so the walk goes through
    // memory onwards.
    const auto walkPlaces = [&](Walk& walk, std::size_t begin, std::size_t end) {
        constexpr std::size_t kAhead = 16;
        std::vector<char> done(end - begin, 1);
        for (std::size_t i = begin; i < end + 2 * kAhead; ++i) {
            if (i + kAhead < end) {
                xfSubfileRow::FetchLayout(rows[places[i + kAhead]]);
            }
            if (i < end && !prepareAt(walk, i)) {
                done[i - begin] = 0;
                walk.left.push_back(i);
            }
            if (i >= begin + kAhead && i - kAhead < end) {
                askForTexts(i - kAhead);
            }
            if (i >= begin + 2 * kAhead && done[i - 2 * kAhead - begin] != 0) {
                foldAt(i - 2 * kAhead);
            }
        }
    };
    // The cache holds for the same rows while none changed; else it starts again with these rows.
    const std::uint64_t epoch = xfSubfileRow::GetValuesEpoch();
    bool sameRows =
        m_sortKeyCache != nullptr && m_sortKeyCache->epoch == epoch && m_sortKeyCache->rows.size() == count;
    for (std::size_t i = 0; sameRows && i < count; ++i) {
        sameRows = m_sortKeyCache->rows[i] == rows[places[i]];
    }
    if (!sameRows) {
        m_sortKeyCache = std::make_unique<SortKeyCache>();
        m_sortKeyCache->epoch = epoch;
        m_sortKeyCache->rows.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            m_sortKeyCache->rows[i] = rows[places[i]];
        }
    }
    std::vector<SortKeyCache::Column*> cachedColumns(keys);
    bool allCached = true;
    for (std::size_t k = 0; k < keys; ++k) {
        cachedColumns[k] = m_sortKeyCache->Find(m_sortKeyNames[k], m_sortKeyCells[k]);
        allCached = allCached && cachedColumns[k] != nullptr;
    }
    Walk first;
    Walk second;
    for (Walk* walk : {&first, &second}) {
        walk->sources.assign(keys, {});
    }
    // The kept keys of the rows read again each sort are read now.
    bool cachedNarrow = allCached && foldedKeys <= kNarrowKeys;
    for (std::size_t k = 0; allCached && k < keys; ++k) {
        SortKeyCache::Column& column = *cachedColumns[k];
        cachedNarrow = cachedNarrow && (k >= foldedKeys || !column.narrow.empty());
        for (const std::uint32_t i : column.rereads) {
            PreparedKey& key = column.keys[i];
            key = PreparedKey{};
            if (rows[places[i]] != nullptr) {
                (void)prepare(first, *rows[places[i]], key, k);
            }
            FoldedKey& folded = column.folded[i];
            folded = FoldedKey{};
            folded.dataType = key.dataType;
            folded.present = key.present;
            if (k < foldedKeys && key.present && key.dated == nullptr) {
                folded.foldable = FoldKey(key, folded);
            }
            if (k < foldedKeys && !column.narrow.empty() &&
                (!folded.foldable || !folded.whole || folded.dataType != column.narrowType ||
                 !NarrowKey(folded, column.narrow[i]))) {
                cachedNarrow = false;
            }
        }
    }
    // Where each key of the place i is: kept in the cache, or prepared.
    std::vector<const PreparedKey*> keyBase(keys);
    std::vector<std::size_t> keyStride(keys, 1);
    const auto keysPrepared = [&] {
        for (std::size_t k = 0; k < keys; ++k) {
            keyBase[k] = prepared.data() + k;
            keyStride[k] = keys;
        }
    };
    for (std::size_t k = 0; allCached && k < keys; ++k) {
        keyBase[k] = cachedColumns[k]->keys.data();
    }
    const auto compareFrom = [&](std::uint32_t a, std::uint32_t b, std::size_t from) {
        for (std::size_t k = from; k < keys; ++k) {
            const PreparedKey& ka = keyBase[k][a * keyStride[k]];
            const PreparedKey& kb = keyBase[k][b * keyStride[k]];
            // A key field a row lacks ends the comparison as equal, as in CompareRows.
            if (!ka.present || !kb.present) {
                return 0;
            }
            const int result = ComparePrepared(ka, kb);
            if (result != 0) {
                return result;
            }
        }
        return 0;
    };
    static thread_local std::vector<NarrowItem> scratchNarrow;
    std::vector<NarrowItem>& narrow = scratchNarrow;
    static thread_local std::vector<xfSubfileRow*> scratchSorted;
    std::vector<xfSubfileRow*>& sorted = scratchSorted;
    sorted.resize(count);
    if (cachedNarrow) {
        // Every key kept as it stands, the folded ones narrow: the narrow items come from the cache in the
        // store's order.
        static thread_local std::vector<std::uint32_t> scratchPlaceOf;
        std::vector<std::uint32_t>& placeOf = scratchPlaceOf;
        placeOf.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            placeOf[places[i]] = static_cast<std::uint32_t>(i);
        }
        narrow.resize(count);
        for (std::size_t r = 0; r < count; ++r) {
            NarrowItem& item = narrow[r];
            item.index = placeOf[r];
            for (std::size_t k = 0; k < foldedKeys; ++k) {
                item.key[k] = cachedColumns[k]->narrow[item.index];
            }
        }
        SortNarrowItems(narrow, foldedKeys, keys, compareFrom);
        for (std::size_t j = 0; j < count; ++j) {
            sorted[j] = rows[places[narrow[j].index]];
        }
        rows.swap(sorted);
        return;
    }
    // Otherwise the keys kept are folded into items, or all keys read, folded and kept for the next sorts.
    items.assign(count, Item{});
    if (allCached) {
        for (std::size_t i = 0; i < count; ++i) {
            Item& item = items[places[i]];
            item.index = static_cast<std::uint32_t>(i);
            for (std::size_t k = 0; k < foldedKeys; ++k) {
                item.folded[k] = cachedColumns[k]->folded[i];
            }
        }
    } else {
        prepared.assign(count * keys, PreparedKey{});
        if (count >= kSortWalkSplit) {
            // A long store is read by two walks at once, one over each half of the places; neither makes
            // field models meanwhile.
            first.readOnly = true;
            second.readOnly = true;
            const std::size_t half = count / 2;
            std::exception_ptr failed;
            std::thread other([&] {
                try {
                    walkPlaces(second, half, count);
                } catch (...) {
                    failed = std::current_exception();
                }
            });
            try {
                walkPlaces(first, 0, half);
            } catch (...) {
                other.join();
                throw;
            }
            other.join();
            if (failed) {
                std::rethrow_exception(failed);
            }
            // What the walks left: the rows whose keys need their field models.
            first.readOnly = false;
            for (const std::vector<std::size_t>* left : {&first.left, &second.left}) {
                for (const std::size_t i : *left) {
                    prepareAt(first, i);
                    foldAt(i);
                }
            }
        } else {
            walkPlaces(first, 0, count);
        }
        keysPrepared();
        // The keys rows read from their values are kept for the next sorts, with the columns they came
        // from (a few at most).
        constexpr std::size_t kMaxSources = 8;
        for (std::size_t k = 0; k < keys; ++k) {
            std::vector<const xfFieldModel*> sources = first.sources[k];
            for (const xfFieldModel* source : second.sources[k]) {
                if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
                    sources.push_back(source);
                }
            }
            if (cachedColumns[k] != nullptr || sources.empty() || sources.size() > kMaxSources) {
                continue;
            }
            std::vector<SortKeyCache::Column>& columns = m_sortKeyCache->columns;
            if (columns.size() >= SortKeyCache::kMaxColumns) {
                columns.erase(columns.begin());
            }
            SortKeyCache::Column& column = columns.emplace_back();
            column.name = m_sortKeyNames[k];
            column.cell = m_sortKeyCells[k];
            for (const xfFieldModel* source : sources) {
                column.sources.emplace_back(source, source->GetDataType());
            }
            column.keys.resize(count);
            column.folded.resize(count);
            bool narrowAll = k < foldedKeys && count > 0;
            std::vector<std::uint64_t> narrowKeys(narrowAll ? count : 0);
            column.narrowType = narrowAll ? items[places[0]].folded[k].dataType : 0;
            for (std::size_t i = 0; i < count; ++i) {
                if (reread[i * keys + k] != 0) {
                    column.rereads.push_back(static_cast<std::uint32_t>(i));
                }
                column.keys[i] = prepared[i * keys + k];
                if (k < foldedKeys) {
                    const FoldedKey& folded = items[places[i]].folded[k];
                    column.folded[i] = folded;
                    narrowAll = narrowAll && folded.present && folded.foldable && folded.whole &&
                                folded.dataType == column.narrowType && NarrowKey(folded, narrowKeys[i]);
                } else {
                    column.folded[i].dataType = column.keys[i].dataType;
                    column.folded[i].present = column.keys[i].present;
                }
            }
            if (narrowAll) {
                column.narrow = std::move(narrowKeys);
            }
        }
    }
    if (NarrowItems(items, foldedKeys, narrow)) {
        SortNarrowItems(narrow, foldedKeys, keys, compareFrom);
        for (std::size_t j = 0; j < count; ++j) {
            sorted[j] = rows[places[narrow[j].index]];
        }
    } else {
        const auto compare = [&](const Item& a, const Item& b) {
            std::size_t k = 0;
            for (; k < foldedKeys; ++k) {
                const FoldedKey& fa = a.folded[k];
                const FoldedKey& fb = b.folded[k];
                if (!fa.present || !fb.present) {
                    return 0;
                }
                if (!fa.foldable || !fb.foldable || fa.dataType != fb.dataType) {
                    return compareFrom(a.index, b.index, k);
                }
                if (fa.high != fb.high) {
                    return fa.high < fb.high ? -1 : 1;
                }
                if (fa.low != fb.low) {
                    return fa.low < fb.low ? -1 : 1;
                }
                if (!fa.whole || !fb.whole) {
                    return compareFrom(a.index, b.index, k);
                }
            }
            return k < keys ? compareFrom(a.index, b.index, k) : 0;
        };
        xfPartitionSort(items, compare, 0, static_cast<std::ptrdiff_t>(items.size()) - 1);
        for (std::size_t j = 0; j < count; ++j) {
            sorted[j] = rows[places[items[j].index]];
        }
    }
    rows.swap(sorted);
}

void xfSubfileRows::SetSortKeys(const std::vector<std::wstring>& keyNames) {
    m_sortKeyNames.clear();
    m_sortKeyCells.clear();
    const xfSubfileRow* first = GetAt(0);
    if (first == nullptr) {
        return;
    }
    // Empty names are no keys at all, so key names and key cells stay side by side.
    for (const std::wstring& name : keyNames) {
        if (name.empty()) {
            continue;
        }
        m_sortKeyNames.push_back(name);
        m_sortKeyCells.push_back(first->FindCellIndex(name));
    }
}

int xfSubfileRows::ValueKeyField(const xfSubfileRow& row, std::size_t k, KeyLayoutAnswers& answers) const {
    const xfSubfileRowLayout* layout = row.GetLayout();
    if (layout == nullptr) {
        return -1;
    }
    // Most rows share one layout: what it answers is taken once.
    if (layout != answers.layout) {
        answers.layout = layout;
        answers.shown = layout->ValuesAreShown();
        answers.fields.clear();
        for (std::size_t key = 0; key < m_sortKeyNames.size(); ++key) {
            const int cell = m_sortKeyCells[key];
            // A cell of several fields shows the one its row's indicators choose: asked row by row.
            const bool chosen = cell >= 0 && static_cast<std::size_t>(cell) < layout->cells.size() &&
                                layout->cells[static_cast<std::size_t>(cell)].size() > 1;
            answers.fields.push_back(chosen ? kAskTheRow
                                            : (cell >= 0 ? row.GetCellValueField(cell)
                                                         : row.FindFirstFieldIndex(m_sortKeyNames[key])));
        }
    }
    if (!answers.shown) {
        return -1;
    }
    const int field = answers.fields[k];
    return field == kAskTheRow ? row.GetCellValueField(m_sortKeyCells[k]) : field;
}

xfFieldModel* xfSubfileRows::GetKeyField(xfSubfileRow& row, std::size_t k) const {
    if (m_sortKeyCells[k] >= 0) {
        xfSubfileCell* cell = row.GetCell(m_sortKeyCells[k]);
        return cell != nullptr ? cell->GetMainField() : nullptr;
    }
    return row.GetField(row.FindFirstFieldIndex(m_sortKeyNames[k]));
}

int xfSubfileRows::CompareRows(xfSubfileRow* a, xfSubfileRow* b) const {
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    for (std::size_t k = 0; k < m_sortKeyNames.size(); ++k) {
        xfFieldModel* fieldA = GetKeyField(*a, k);
        xfFieldModel* fieldB = GetKeyField(*b, k);
        if (fieldA == nullptr || fieldB == nullptr) {
            return 0;
        }
        const int result = xfFieldModel::CompareValues(fieldA, fieldB);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int xfSubfileRows::CompareRecordNumbers(const xfSubfileRow* a, const xfSubfileRow* b) {
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    return a->GetRecordNumber() < b->GetRecordNumber()
               ? -1
               : (a->GetRecordNumber() > b->GetRecordNumber() ? 1 : 0);
}

void xfSubfileRows::QuickSort(const xfSubfileRowComparator& comparator, std::ptrdiff_t low,
                              std::ptrdiff_t high) {
    xfPartitionSort(Items(), comparator, low, high);
}

void xfSubfileRows::SortByRecordNumber() {
    QuickSort(CompareRecordNumbers, 0, static_cast<std::ptrdiff_t>(GetSize()) - 1);
}

// ---------------------------------------------------------------------------
// Visibility and the tree

void xfSubfileRows::RemoveGeneratedRows() {
    if (!m_mayHoldGenerated) {
        return;
    }
    m_mayHoldGenerated = false;
    // The rows lie scattered in memory after a sort: the ones a few places on are asked for early.
    constexpr std::size_t kFetchDistance = 12;
    std::vector<xfSubfileRow*>& rows = Items();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i + kFetchDistance < rows.size()) {
            xfSubfileRow::FetchTreeFlags(rows[i + kFetchDistance]);
        }
        if (rows[i]->IsGenerated() == 0) {
            rows[kept++] = rows[i];
        }
    }
    rows.resize(kept);
}

int xfSubfileRows::CountVisibleRows(int i) const {
    if (i < 0 || i >= GetCount()) {
        return 0;
    }
    int count = 0;
    for (int r = 0; r <= i; ++r) {
        count += GetAt(r)->IsVisible() != 0 ? 1 : 0;
    }
    return count;
}

int xfSubfileRows::SetTreeLevelField(std::wstring_view name) {
    m_treeLevelFieldName = WithoutSemicolons(name);
    m_groupColumns.clear();
    return GetCount();
}

void xfSubfileRows::SetTreeStateField(std::wstring_view name) {
    m_treeStateFieldName = WithoutSemicolons(name);
}

void xfSubfileRows::CollapseGroups(int index, bool mark) {
    if (index >= 0) {
        xfSubfileRow* row = GetAt(index);
        if (row != nullptr && row->IsGroupRow() != 0) {
            row->Collapse(false, mark);
        }
        return;
    }
    if (index != -1) {
        return;
    }
    const xfSubfileRow::WalkAhead ahead(Items());
    for (xfSubfileRow* row : *this) {
        if (row->IsGroupRow() == 0) {
            continue;
        }
        if (row->IsGenerated() != 0 && row->GetLevel() > m_minimumLevel) {
            row->Hide(false);
            row->Collapse(false, mark);
        } else if (row->GetLevel() == m_minimumLevel) {
            row->Collapse(true, mark);
        }
    }
}

void xfSubfileRows::ExpandGroups(int index, int levelLimit, bool mark) {
    if (index >= 0) {
        xfSubfileRow* row = GetAt(index);
        if (row == nullptr || row->IsGroupRow() == 0 || row->GetLevel() >= levelLimit) {
            return;
        }
        row->SetCollapsed(0);
        for (xfSubfileRow* child = row->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
            child->Show(mark);
        }
        return;
    }
    if (index == kExpandAllGroups) {
        // The sibling links come from the grouping pass; the walk never takes more steps than there are rows.
        std::size_t steps = 0;
        const xfSubfileRow::WalkAhead ahead(Items());
        for (xfSubfileRow* row = GetAt(0);
             row != nullptr && row->GetLevel() == m_minimumLevel && steps < GetSize();
             row = row->GetNextSibling(), ++steps) {
            if (row->IsGroupRow() != 0) {
                row->Expand(true, levelLimit, mark);
            }
        }
        return;
    }
    if (index != kExpandFromTreeStates) {
        return;
    }
    for (xfSubfileRow* row : *this) {
        if (row->SetTreeState(kTreeStateRead, true) != kTreeStateShown || row->IsVisible() != 0) {
            continue;
        }
        const int limit = row->IsGroupRow() != 0 ? row->GetLevel() : kNoLevelLimit;
        for (xfSubfileRow* parent = row->GetParent(); parent != nullptr; parent = parent->GetParent()) {
            if (parent->IsCollapsed() != 0) {
                parent->Expand(false, limit, mark);
            }
        }
        if (row->IsGroupRow() == 0) {
            for (xfSubfileRow* next = row->GetNextSibling(); next != nullptr; next = next->GetNextSibling()) {
                if (next->IsVisible() == 0) {
                    next->Show(mark);
                }
            }
        }
    }
}

void xfSubfileRows::SetTreeStateOfRemainingRows(int value) {
    for (xfSubfileRow* row : *this) {
        if (value == -2) {
            if (row->GetTreeState() != kTreeStateNone) {
                row->ResetTreeState();
            }
        } else if (value == -1) {
            if (row->GetTreeState() == kTreeStateNone) {
                row->SetTreeState(kTreeStateShown, true);
            }
        } else if (value > 0) {
            if (row->GetTreeState() == kTreeStateNone) {
                row->SetTreeState(value < row->GetLevel() ? kTreeStateHidden : kTreeStateShown, true);
            }
        }
    }
}

void xfSubfileRows::ResetGrouping() {
    m_sortKeyNames.clear();
    m_sortKeyCells.clear();
    m_groupCount = 0;
    m_groupColumns.clear();
    m_minimumLevel = 0;
    m_maximumLevel = 0;
    m_treeColumnCount = 0;
    m_ascending = 1;
    m_groupingMode = -1;
}

void xfSubfileRows::DeleteAllRows() {
    // Taken out of the list first, then deleted: removing them one at a time from the front would cost the
    // square of a long result's rows.
    std::vector<xfSubfileRow*> rows(begin(), end());
    RemoveAll();
    for (xfSubfileRow* row : rows) {
        delete row;
    }
}
