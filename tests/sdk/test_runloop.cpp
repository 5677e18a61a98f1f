/*
 * Checks the queue that carries work from other threads to the main thread. Items are added
 * through a static call, wait until the engine steps a frame, and are then run in arrival order.
 * The loop lives on a node of the current engine, so destroying the node or the engine ends it,
 * and a later Instance() starts afresh. Items marked for recycling go to a pool kept for their
 * type, from which callers can take them again.
 */
#include "sdk/runloop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "support/log_capture.h"

namespace {

using host::Runloop;
using host::RunloopObserver;

// Records the order in which items run and the thread they run on.
struct Journal {
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
};

class Note : public RunloopObserver {
  public:
    Note(Journal& journal, int ticket) : m_journal(journal), m_ticket(ticket) {}
    void Operate() override {
        m_journal.ran.push_back(m_ticket);
        m_journal.threads.push_back(std::this_thread::get_id());
    }

  private:
    Journal& m_journal;
    int m_ticket;
};

// A recyclable item that counts its resets and notes its destruction.
struct PoolJournal {
    // Tests use the ids 0 to MaxRecycle + 1 as indexes: the items that fill a pool, the one too
    // many and one of another type.
    std::vector<int> resets = std::vector<int>(Runloop::MaxRecycle + 2, 0);
    std::vector<int> destroyed;
};

class Pooled : public RunloopObserver {
  public:
    // Setting recycle makes the loop pool the item after it has run instead of destroying it.
    Pooled(PoolJournal& journal, int id) : id(id), m_journal(journal) { recycle = true; }
    ~Pooled() override { m_journal.destroyed.push_back(id); }
    void Reset() override { ++m_journal.resets[id]; }
    int id;

  private:
    PoolJournal& m_journal;
};

// Behaves like Pooled but is a type of its own, which is what selects the pool.
class OtherPooled : public Pooled {
  public:
    using Pooled::Pooled;
};

class RunloopTest : public ::testing::Test {
  protected:
    void SetUp() override { loop = Runloop::Instance(); }

    // Declared before the engine and so destroyed after it: pooled items that go down with the
    // loop still write to this journal in their destructors.
    PoolJournal pool;
    testing_support::LogCapture log;
    engine::Engine engine;
    Runloop* loop = nullptr;
    Journal journal;
};

TEST(RunloopInstance, IsCreatedOnceUnderTheGameManager) {
    engine::Engine engine;
    engine::Node* gameManager = engine.CreateNode("GameManager");
    Runloop* created = Runloop::Instance();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(Runloop::Instance(), created);
    EXPECT_EQ(created->node().name(), "Runloop");
    EXPECT_EQ(created->node().parent(), gameManager);
    EXPECT_FALSE(Runloop::IsDestroyed());
}

TEST_F(RunloopTest, ItemsAfterDestructionAreDroppedSilently) {
    Runloop::Add(std::make_unique<Note>(journal, 1));
    // Destroys the loop while item 1 is still queued; from here on the loop pointer dangles and
    // only the static calls are used.
    engine.DestroyImmediate(&loop->node());
    EXPECT_TRUE(Runloop::IsDestroyed());
    std::thread late([&] { Runloop::Add(std::make_unique<Note>(journal, 2)); });
    late.join();
    Runloop::Add(std::make_unique<Note>(journal, 3));
    engine.Step(0.016);
    EXPECT_TRUE(journal.ran.empty());
    EXPECT_EQ(log.Errors(), 0);

    // The dropped items do not wait for a later instance; that one takes new items again.
    Runloop::Instance();
    Runloop::Add(std::make_unique<Note>(journal, 4));
    engine.Step(0.016);
    EXPECT_EQ(journal.ran, std::vector<int>{4});
}

TEST_F(RunloopTest, ItemsFromFourThreadsRunInArrivalOrderOnTheMainThread) {
    constexpr int kPerThread = 500;
    std::mutex order;  // makes the arrival order observable: tickets are taken in the order items queue
    int nextTicket = 0;
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                // Held across both taking the ticket and queueing it. Otherwise a thread could
                // take ticket 5 and be overtaken in the queue by ticket 6.
                std::lock_guard lock(order);
                Runloop::Add(std::make_unique<Note>(journal, nextTicket++));
            }
        });
    }
    for (auto& p : producers) p.join();
    EXPECT_TRUE(journal.ran.empty());  // nothing runs before the frame

    engine.Step(0.016);
    ASSERT_EQ(journal.ran.size(), 4u * kPerThread);
    for (int i = 0; i < 4 * kPerThread; ++i) ASSERT_EQ(journal.ran[i], i);
    for (auto id : journal.threads) ASSERT_EQ(id, std::this_thread::get_id());
}

// Queues a follow-up item while it runs.
class Chain : public RunloopObserver {
  public:
    Chain(Journal& journal, int left) : m_journal(journal), m_left(left) {}
    void Operate() override {
        m_journal.ran.push_back(m_left);
        // Adds to the queue from inside the drain, so Add must not wait for something the drain
        // holds while an item runs.
        if (m_left > 0) Runloop::Add(std::make_unique<Chain>(m_journal, m_left - 1));
    }

  private:
    Journal& m_journal;
    int m_left;
};

class Failing : public RunloopObserver {
  public:
    void Operate() override { throw std::runtime_error("boom"); }
};

// Before, a drain also ran what its items queued, so an item that queues its successor for ever never let
// the frame end. Now each drain runs what was queued when it began.
TEST_F(RunloopTest, ItemsQueuedDuringTheDrainRunInTheNextFrame) {
    Runloop::Add(std::make_unique<Chain>(journal, 1000000));
    Runloop::Add(std::make_unique<Note>(journal, -1));
    engine.Step(0.016);
    // Both items of the first frame run, and 999999, queued meanwhile, waits. The next two frames
    // then run one link each.
    EXPECT_EQ(journal.ran, (std::vector<int>{1000000, -1}));
    engine.Step(0.016);
    engine.Step(0.016);
    EXPECT_EQ(journal.ran, (std::vector<int>{1000000, -1, 999999, 999998}));
}

TEST_F(RunloopTest, AFailingItemEndsTheFrameAndTheRestRunNextFrame) {
    Runloop::Add(std::make_unique<Note>(journal, 1));
    Runloop::Add(std::make_unique<Failing>());
    Runloop::Add(std::make_unique<Note>(journal, 2));
    engine.Step(0.016);
    EXPECT_EQ(journal.ran, std::vector<int>{1});
    EXPECT_TRUE(log.Has("Runloop item failed: boom"));
    engine.Step(0.016);
    // Item 2 was kept, and the failed item was not put back: at the head of the queue it would
    // have thrown again before item 2.
    EXPECT_EQ(journal.ran, (std::vector<int>{1, 2}));
}

TEST_F(RunloopTest, RecyclePoolsKeepAtMostSixtyFourPerTypeInOrder) {
    const int extra = Runloop::MaxRecycle;  // the 65th item
    for (int i = 0; i <= extra; ++i) loop->RecycleObserver(std::make_unique<Pooled>(pool, i));
    // Ids 0 to 63 fill the pool. The item with id 64 finds it full and is destroyed at once,
    // without being reset.
    EXPECT_EQ(pool.resets[extra], 0);
    EXPECT_EQ(pool.destroyed, std::vector<int>{extra});
    // Goes in although the Pooled pool is full, because the limit applies to each type separately.
    loop->RecycleObserver(std::make_unique<OtherPooled>(pool, extra + 1));

    for (int i = 0; i < Runloop::MaxRecycle; ++i) {
        std::unique_ptr<Pooled> again = Runloop::CreateObserverFromRecycle<Pooled>();
        ASSERT_NE(again, nullptr);
        // Items come back first in, first out, each having been reset exactly once.
        EXPECT_EQ(again->id, i);
        EXPECT_EQ(pool.resets[i], 1);
    }
    // An empty pool gives null, so the caller has to create an item itself. The waiting
    // OtherPooled is not handed out here, though it derives from Pooled.
    EXPECT_EQ(Runloop::CreateObserverFromRecycle<Pooled>(), nullptr);
    std::unique_ptr<OtherPooled> other = Runloop::CreateObserverFromRecycle<OtherPooled>();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->id, extra + 1);
}

TEST_F(RunloopTest, RecyclableItemsReturnToTheirPoolAfterRunning) {
    // Only the recycle flag leads it to the pool: after running, the loop resets the item and
    // keeps it under its own type.
    Runloop::Add(std::make_unique<Pooled>(pool, 7));
    engine.Step(0.016);
    std::unique_ptr<Pooled> again = Runloop::CreateObserverFromRecycle<Pooled>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id, 7);
    EXPECT_EQ(pool.resets[7], 1);
}

}  // namespace
