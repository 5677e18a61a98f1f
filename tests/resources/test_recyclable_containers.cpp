// The recyclable containers: empty takes, double releases, the reset clamp, numbering, and the list and
// map wrappers read from and written to JSON.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "resources/counter_map.h"
#include "resources/el_stack.h"
#include "resources/object_pool.h"
#include "resources/serialization.h"
#include "resources/singleton_dync_recyclable_list.h"
#include "support/log_capture.h"

namespace {

// Tests containers that need no engine, using small local types that count or label what happens
// to them. ObjectPool keeps raw pointers to elements its caller owns, while ELStack and the
// recyclable list create their elements and share them. CounterMap is a singleton that numbers
// what it creates, and Serialization turns lists and maps into JSON and back. Refused operations
// return false or null, some with a log line that is counted; JSON faults come back as error text.
constexpr const char* kAlreadyReleased =
    "Internal error. Trying to destroy object that is already released to pool.";

// Counts how often the pool's actions ran on it, so that a refused call can be shown to have run
// none.
struct Bullet {
    int gets = 0, releases = 0;
};

TEST(ObjectPool, HandsBackTheLastReleasedAndNothingWhenEmpty) {
    // The first function runs on Get, the second on Release. Elements come back last in, first
    // out: a then b go in, b then a come out.
    LuaFramework::ObjectPool<Bullet> pool([](Bullet* b) { ++b->gets; }, [](Bullet* b) { ++b->releases; });
    EXPECT_EQ(pool.Get(), nullptr);  // empty: nothing, no action
    Bullet a, b;
    EXPECT_TRUE(pool.Release(&a));
    EXPECT_TRUE(pool.Release(&b));
    EXPECT_EQ(pool.countInactive(), 2);
    EXPECT_EQ(pool.Get(), &b);
    EXPECT_EQ(pool.Get(), &a);
    EXPECT_EQ(pool.Get(), nullptr);
    EXPECT_EQ(a.gets, 1);
    EXPECT_EQ(a.releases, 1);
}

TEST(ObjectPool, ADoubleReleaseIsRefusedWhereverTheElementLies) {
    testing_support::LogCapture log;
    // The get action may be null; Get then hands the element out without calling anything.
    LuaFramework::ObjectPool<Bullet> pool(nullptr, [](Bullet* b) { ++b->releases; });
    Bullet a, b;
    pool.Release(&a);
    EXPECT_FALSE(pool.Release(&a));  // on top
    pool.Release(&b);
    EXPECT_FALSE(pool.Release(&a));  // under another
    EXPECT_FALSE(pool.Release(nullptr));
    // Three releases were refused but two are logged: passing null is turned away without this
    // message.
    EXPECT_EQ(log.Count(kAlreadyReleased), 2);
    EXPECT_EQ(pool.countInactive(), 2);
    EXPECT_EQ(a.releases, 1);
    EXPECT_EQ(pool.Get(), &b);
    EXPECT_EQ(pool.Get(), &a);
    EXPECT_EQ(pool.Get(), nullptr);  // never handed out twice
}

// `made` records which factory call produced the token, and `active` is the flag that ELStack
// clears when the token is returned.
struct Token : VODAdiv::IELPoolObject {
    bool active = true;
    std::string made;
    bool PoolObjActive() const override { return active; }
    void SetPoolObjActive(bool a) override { active = a; }
};

TEST(ELStack, MakesCapacityObjectsThenNewOnesOnDemand) {
    int made = 0;
    // The factory runs three times in the constructor, giving fx1 to fx3. It counts through a
    // reference to `made`, which therefore has to outlive the stack.
    host::ELStack<Token> stack(3, "fx", [&made](const std::string& key) {
        auto t = std::make_shared<Token>();
        t->made = key + std::to_string(++made);
        return t;
    });
    EXPECT_EQ(stack.Count(), 3);
    std::vector<std::string> got;
    // The first three takes empty the stack from the top, fx3 to fx1. The fourth finds nothing and
    // calls the factory again, which gives fx4 where a fixed pool would have refused.
    for (int i = 0; i < 4; ++i) got.push_back(stack.Get()->made);
    EXPECT_EQ(got, (std::vector<std::string>{"fx3", "fx2", "fx1", "fx4"}));
    EXPECT_EQ(stack.Count(), 0);

    host::ELStack<Token> plain(0, "plain");
    EXPECT_EQ(plain.Count(), 0);
    EXPECT_NE(plain.Get(), nullptr);  // default-constructed
}

TEST(ELStack, ReturnMarksUnusedAndRefusesNullAndTwice) {
    testing_support::LogCapture log;
    host::ELStack<Token> stack(0, "fx");
    // With a capacity of 0 nothing is made ahead, so this Get creates the token.
    auto token = stack.Get();
    EXPECT_TRUE(token->active);
    EXPECT_TRUE(stack.Return(token));
    EXPECT_FALSE(token->active);
    EXPECT_FALSE(stack.Return(token));
    EXPECT_FALSE(stack.Return(nullptr));
    EXPECT_EQ(stack.Count(), 1);
    // Null is refused as well but does not count as a double return.
    EXPECT_EQ(log.Count("ELStack: object returned twice to fx"), 1);
    EXPECT_EQ(stack.Get(), token);
    EXPECT_TRUE(stack.Return(token));  // taken out again, so it may come back
    stack.Clear();
    EXPECT_EQ(stack.Count(), 0);
}

// `value` tells the slots apart, and `recycled` shows how often Reset reached them.
struct Slot : VODAdiv::IRecyclable {
    int value = 0, recycled = 0;
    void Recycle() override { ++recycled; }
};

TEST(SingletonDyncRecyclableList, ReusesInOrderAndResetKeepsTheLastElements) {
    host::SingletonDyncRecyclableList<Slot> list(2);
    // With nothing in use, GetFirst gives null and GetUsed gives no value at all, as opposed to an
    // empty list.
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_FALSE(list.GetUsed().has_value());
    std::vector<std::shared_ptr<Slot>> slots;
    for (int i = 0; i < 5; ++i) {
        slots.push_back(list.Get());
        slots.back()->value = i;
    }
    EXPECT_EQ(list.BeUsedCount(), 5);
    // All five slots are recycled, including the three that are then dropped. Slots 3 and 4 remain
    // and the count in use returns to 0, so the next Get starts with slots[3].
    list.Reset(2);
    for (const auto& s : slots) EXPECT_EQ(s->recycled, 1);
    EXPECT_EQ(list.Length(), 2);
    EXPECT_EQ(list.BeUsedCount(), 0);
    EXPECT_EQ(list.Get(), slots[3]);  // the first of the two kept
}

TEST(SingletonDyncRecyclableList, ResetLengthsAreClampedOrIgnored) {
    // With three elements, -1 and 7 keep all of them, 3 is the exact length and 0 drops
    // everything. The count in use goes to 0 in all four cases.
    const struct { int resetLength, expectedLength; } cases[] = {{-1, 3}, {0, 0}, {3, 3}, {7, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resetLength);
        host::SingletonDyncRecyclableList<Slot> list;
        for (int i = 0; i < 3; ++i) list.Get();
        list.Reset(c.resetLength);
        EXPECT_EQ(list.Length(), c.expectedLength);
        EXPECT_EQ(list.BeUsedCount(), 0);
    }
}

TEST(SingletonDyncRecyclableList, SortsOnlyTheElementsInUse) {
    testing_support::LogCapture log;
    host::SingletonDyncRecyclableList<Slot> list;
    for (int v : {3, 1, 2}) list.Get()->value = v;
    // A negative length keeps all three elements and makes them available again, so the loop below
    // overwrites the values 3 and 1 and leaves the 2 untouched.
    list.Reset(-1);
    for (int v : {9, 5}) list.Get()->value = v;  // two in use; the third (2) waits
    // Without a comparer the order must stay as it was, so the first element is still 9.
    list.Sort(nullptr);
    EXPECT_EQ(log.Count("SingletonDyncRecyclableList sort failed. None comparer!"), 1);
    EXPECT_EQ(list.GetFirst()->value, 9);
    // Sorting the whole list would bring the waiting 2 to the front; limited to the two in use it
    // gives 5, 9, and the next Get still returns the 2.
    list.Sort([](const auto& a, const auto& b) { return a->value < b->value; });
    const auto used = list.GetUsed();
    ASSERT_TRUE(used.has_value());
    ASSERT_EQ(used->size(), 2u);
    EXPECT_EQ((*used)[0]->value, 5);
    EXPECT_EQ((*used)[1]->value, 9);
    EXPECT_EQ(list.Get()->value, 2);
}

struct Hero : VODAdiv::CountableInstance {};
struct HeroMap : host::CounterMap<HeroMap, Hero>, VODAdiv::IGameBase {
    int inits = 0;
    // Adds 1 for a call without arguments and 100 for one with arguments, so a total of 1 proves a
    // single call with none.
    void Init(const std::vector<std::any>& args) override { inits += args.empty() ? 1 : 100; }
    std::string Desc() const override { return "heroes"; }
    // Stores the hero in `dic`, the map that Get looks in, under the number Create gave it.
    void Keep(const std::shared_ptr<Hero>& hero) { dic[hero->ID] = hero; }
};

TEST(CounterMap, OneInitialisedInstanceNumbersFromOne) {
    // The instance and its counter live as long as the process. The numbers start at 1 here
    // because no other test uses this type.
    HeroMap& map = HeroMap::Instance();
    EXPECT_EQ(&map, &HeroMap::Instance());
    EXPECT_EQ(map.inits, 1);
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(map.Create()->ID);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(map.Get(2), nullptr);  // Create does not store
    // Three heroes were numbered above, so this one is number 4.
    auto kept = map.Create();
    map.Keep(kept);
    EXPECT_EQ(map.Get(4), kept);
}

TEST(Serialization, ListRoundTripsThroughItsTargetMember) {
    LuaFramework::Serialization<std::string> names({"a", "b"});
    std::string error;
    const std::string text = LuaFramework::WriteJson(names, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(text, R"({"target":["a","b"]})");
    LuaFramework::Serialization<std::string> back;
    EXPECT_EQ(LuaFramework::ReadJson(text, back), "");
    EXPECT_EQ(back.ToList(), names.ToList());
    // `back` held two names before this call, so the empty result also shows that reading replaces
    // the old content and does not add to it.
    EXPECT_EQ(LuaFramework::ReadJson("{}", back), "");  // an absent member keeps its default
    EXPECT_TRUE(back.ToList().empty());
}

TEST(Serialization, MapWritesKeysAndValuesInMapOrder) {
    // std::map orders its keys, so b and a are written as a and b. Keys and values are parallel
    // arrays: the value at an index belongs to the key at the same index.
    LuaFramework::Serialization<std::string, int> map(std::map<std::string, int>{{"b", 2}, {"a", 1}});
    std::string error;
    EXPECT_EQ(LuaFramework::WriteJson(map, error), R"({"keys":["a","b"],"values":[1,2]})");
    // The byte 0xff cannot occur in UTF-8, so the text cannot be written: the result is empty and
    // the reason is in `error`.
    EXPECT_EQ(LuaFramework::WriteJson(LuaFramework::Serialization<std::string>({"\xff"}), error), "");
    EXPECT_NE(error, "");  // not UTF-8: an error value, not an exception
}

TEST(Serialization, MapReadingFaultsAreErrorValues) {
    // For the failing cases `error` is a part of the expected message and `entries` is 0, so a
    // fault found halfway must not leave some pairs behind. Both length mismatches are covered,
    // more keys than values and fewer.
    const struct {
        const char* json;
        size_t entries;  // when it reads
        const char* error;
    } cases[] = {
        {R"({"keys": ["a", "b"], "values": [1, 2]})", 2, ""},
        {R"({})", 0, ""},
        {R"({"keys": ["a", "b", "c"], "values": [1, 2]})", 0, "3 keys but 2 values"},
        {R"({"keys": ["a"], "values": [1, 2]})", 0, "1 keys but 2 values"},
        {R"({"keys": ["a", "a"], "values": [1, 2]})", 0, R"(key "a" is repeated)"},
        {R"({"keys": ["a"], "values": ["x"]})", 0, "type must be number"},
        {R"([1])", 0, "expected an object"},
        {R"(not json)", 0, "not JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        LuaFramework::Serialization<std::string, int> map;
        const std::string error = LuaFramework::ReadJson(c.json, map);
        // An empty expectation must match exactly, because find would locate an empty string in
        // any message. The others are searched for as a part of the message.
        if (*c.error == '\0') {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
        EXPECT_EQ(map.ToDictionary().size(), c.entries);
    }
}

}  // namespace
