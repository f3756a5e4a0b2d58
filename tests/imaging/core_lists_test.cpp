#include "imaging/core/lists.h"

#include "platform/sys/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace tess {
namespace {

std::vector<int32_t> Items(const TRDIntegerList& l) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < l.Count; ++i) v.push_back(l[i]);
    return v;
}

TEST(RDList, AddDeleteAndChangedFlag) {
    TRDIntegerList l;
    EXPECT_EQ(l.ItemSize, 4);
    EXPECT_FALSE(l.Changed);
    for (int32_t v : {10, 20, 30}) EXPECT_EQ(l.AddItem(&v), v / 10 - 1);
    EXPECT_TRUE(l.Changed);
    EXPECT_EQ(Items(l), (std::vector<int32_t>{10, 20, 30}));

    l.Delete(-1);
    l.Delete(3);
    EXPECT_EQ(Items(l), (std::vector<int32_t>{10, 20, 30}));
    l.Delete(1);
    EXPECT_EQ(Items(l), (std::vector<int32_t>{10, 30}));
    l.Delete(0);
    l.Delete(0);
    EXPECT_EQ(l.Count, 0);

    l.AddItem(&l.ItemSize);
    l.Clear();
    EXPECT_FALSE(l.Changed);
    l.SetCount(0);
    EXPECT_TRUE(l.Changed); // SetCount(0) sets it, Clear clears it
}

TEST(RDList, SetCountKeepsTheFirstItems) {
    TRDDoubleList l;
    EXPECT_EQ(l.ItemSize, 8);
    for (double v : {1.5, 2.5, 3.5}) l.AddItem(&v);
    l.SetCount(2);
    EXPECT_EQ(l.Count, 2);
    EXPECT_EQ(l[1], 2.5);
    l.SetCount(5);
    EXPECT_EQ(l[0], 1.5);
    EXPECT_EQ(l[1], 2.5);
}

TEST(RDList, AssignCopiesItemsAndValuesAndChecksTheClass) {
    TRDIntegerList a;
    for (int32_t v : {7, 8}) a.AddItem(&v);
    a.Values[0] = 1;
    a.Values[3] = 4;
    TRDIntegerList b;
    b.Assign(&a);
    EXPECT_EQ(Items(b), (std::vector<int32_t>{7, 8}));
    EXPECT_TRUE(b.Changed);
    EXPECT_EQ(b.Values[3], 4);
    a[0] = 99; // a copy, not shared
    EXPECT_EQ(b[0], 7);
    b.Assign(nullptr);
    EXPECT_EQ(b.Count, 2);
    b.Clear();
    EXPECT_EQ(b.Values[3], 0);

    TRDDoubleList d;
    EXPECT_THROW(b.Assign(&d), EInvalidCast);
    EXPECT_THROW(d.Assign(&a), EInvalidCast);

    auto made = a.Create();
    EXPECT_NE(dynamic_cast<TRDIntegerList*>(made.get()), nullptr);
    EXPECT_EQ(made->ItemSize, 4);
}

TEST(RDList, RecordList) {
    struct Rec {
        int32_t x, y;
        uint8_t tag;
    };
    TRDRecordList l(int32_t(sizeof(Rec)));
    Rec r{1, 2, 3};
    l.AddItem(&r);
    r = {4, 5, 6};
    l.AddItem(&r);
    EXPECT_EQ(static_cast<Rec*>(l.GetItem(1))->y, 5);
    TRDList plain;
    plain.Assign(&l);
    EXPECT_EQ(plain.ItemSize, int32_t(sizeof(Rec)));
    EXPECT_EQ(static_cast<Rec*>(plain.GetItem(0))->tag, 3);
    EXPECT_EQ(l.Create()->ItemSize, int32_t(sizeof(Rec)));
}

TEST(RDByteArray, GrowsAndShrinksInBlocks) {
    TRDByteArray a(16);
    EXPECT_EQ(a.Size, 0);
    EXPECT_EQ(a.Capacity, 16);
    for (int i = 0; i < 17; ++i) a.AddByte(uint8_t(i));
    EXPECT_EQ(a.Size, 17);
    EXPECT_EQ(a.Capacity, 33); // N + BlockSize
    a.SetSize(100);
    EXPECT_EQ(a.Capacity, 116);
    a.SetSize(101); // fits
    EXPECT_EQ(a.Capacity, 116);
    a.SetSize(100); // within one block of the capacity: kept
    EXPECT_EQ(a.Capacity, 116);
    a.SetSize(5); // far below: reallocated to N + BlockSize, first bytes kept
    EXPECT_EQ(a.Capacity, 21);
    EXPECT_EQ(a.Size, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], i);
}

TEST(RDByteArray, AppendFromStream) {
    TMemoryStream s;
    s.WriteBuffer("abcdef", 6);
    s.SetPosition(0);
    TRDByteArray a(4);
    a.AddByte('>');
    EXPECT_EQ(a.AppendFromStream(&s, 4), 4);
    EXPECT_EQ(a.AppendFromStream(&s, 100), 2); // short: shrinks back
    EXPECT_EQ(a.Size, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a.Data), 7), ">abcdef");
    EXPECT_EQ(a.AppendFromStream(&s, 10), 0); // at the end
    EXPECT_EQ(a.Size, 7);
    // A huge count from damaged data reserves nothing for bytes that are not there.
    s.SetPosition(0);
    EXPECT_EQ(a.AppendFromStream(&s, 2000000000), 6);
    EXPECT_LT(a.Capacity, 1 << 20);
}

TEST(THash1, InsertReportsNewKeys) {
    THash1 h(2); // 4 buckets: 1, 5, 9 share one
    EXPECT_TRUE(h.Insert(1));
    EXPECT_FALSE(h.Insert(1));
    EXPECT_TRUE(h.Insert(5));
    EXPECT_TRUE(h.Insert(9));
    EXPECT_FALSE(h.Insert(1));
    EXPECT_FALSE(h.Insert(5));
    EXPECT_FALSE(h.Insert(9));
    EXPECT_TRUE(h.Insert(2));
    EXPECT_EQ(h.Count, 4);

    THash1 colours(13);
    std::mt19937 rng(3);
    std::vector<uint32_t> keys(5000);
    for (auto& k : keys) k = rng() & 0xFFFFFF;
    for (uint32_t k : keys) colours.Insert(k);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    EXPECT_EQ(colours.Count, int32_t(keys.size()));
}

TEST(RDQuickSort, SortsThroughCallbacks) {
    int calls = 0;
    auto cmp = [&](int32_t, int32_t) {
        ++calls;
        return 0;
    };
    auto xchg = [&](int32_t, int32_t) { ++calls; };
    RDQuickSort(0, cmp, xchg);
    RDQuickSort(1, cmp, xchg);
    EXPECT_EQ(calls, 0);

    std::mt19937 rng(11);
    for (int n : {2, 3, 10, 100, 1000}) {
        for (int dup : {0, 1}) {
            std::vector<int> v(static_cast<size_t>(n));
            for (auto& x : v) x = int(rng() % (dup ? 5 : 100000));
            RDQuickSort(
                n,
                [&](int32_t i, int32_t j) {
                    return v[size_t(i)] < v[size_t(j)] ? -1 : (v[size_t(i)] > v[size_t(j)] ? 1 : 0);
                },
                [&](int32_t i, int32_t j) { std::swap(v[size_t(i)], v[size_t(j)]); });
            EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << n;
        }
    }
}

} // namespace
} // namespace tess
