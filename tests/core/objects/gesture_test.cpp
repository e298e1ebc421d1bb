// User gestures: subscribers run once each, in order, when the gesture ends;
// duplicates and adds without a gesture are refused; a gesture belongs to
// the thread that began it.

#include "kiv/gesture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> &calls()
{
    static std::vector<std::string> log;
    return log;
}

void record(const char *name) { calls().push_back(name); }
void other(const char *name) { calls().push_back(std::string("other ") + name); }

template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

class UserGesture : public testing::Test
{
protected:
    void SetUp() override { calls().clear(); }
    void TearDown() override { usergesture_end(); }
};

}  // namespace

TEST_F(UserGesture, SubscribersRunOnceInOrderWhenTheGestureEnds)
{
    int owner = 0;
    t_usergesture *g = usergesture_begin(&owner);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(usergesture_get(), g);
    EXPECT_EQ(usergesture_add_tarsk_undo_subscriber(as_method(record), (void *)"a"), 1);
    EXPECT_EQ(usergesture_add_tarsk_undo_subscriber(as_method(record), (void *)"b"), 1);
    EXPECT_EQ(usergesture_add_tarsk_undo_subscriber(as_method(record), (void *)"a"), 0);
    // Equal only when both the function and the argument are.
    EXPECT_EQ(usergesture_add_tarsk_undo_subscriber(as_method(other), (void *)"a"), 1);
    EXPECT_TRUE(calls().empty());
    usergesture_end();
    EXPECT_EQ(calls(), (std::vector<std::string>{"a", "b", "other a"}));
    EXPECT_EQ(usergesture_get(), nullptr);
    usergesture_end();  // none current: nothing happens
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(UserGesture, AddingWithoutAGestureIsRefused)
{
    EXPECT_EQ(usergesture_add_tarsk_undo_subscriber(as_method(record), (void *)"lost"), 0);
    usergesture_begin(nullptr);
    usergesture_end();
    EXPECT_TRUE(calls().empty());
}

TEST_F(UserGesture, OwnerIsTheOneThatBeganTheCurrentGesture)
{
    EXPECT_FALSE(usergesture_isowner(USERGESTURE_OWNER_BOX));
    usergesture_begin(USERGESTURE_OWNER_BOX);
    EXPECT_TRUE(usergesture_isowner(USERGESTURE_OWNER_BOX));
    EXPECT_FALSE(usergesture_isowner(nullptr));
}

TEST_F(UserGesture, SetMakesAGestureCurrentWithoutEndingTheOldOne)
{
    t_usergesture *made = usergesture_new(nullptr);
    EXPECT_EQ(usergesture_get(), nullptr);  // new does not make it current
    t_usergesture *first = usergesture_begin(nullptr);
    usergesture_add_tarsk_undo_subscriber(as_method(record), (void *)"first");
    usergesture_set(made);
    usergesture_end();  // ends the one made current
    EXPECT_TRUE(calls().empty());
    usergesture_set(first);
    usergesture_end();
    EXPECT_EQ(calls(), (std::vector<std::string>{"first"}));
}

// A subscriber that begins the next gesture keeps it: the ended one is gone
// from the thread before its subscribers run.
TEST_F(UserGesture, ASubscriberMayBeginTheNextGesture)
{
    static t_usergesture *begun = nullptr;
    auto begin_next = [](void *) { begun = usergesture_begin(nullptr); };
    usergesture_begin(nullptr);
    usergesture_add_tarsk_undo_subscriber(as_method(+begin_next), nullptr);
    usergesture_end();
    EXPECT_NE(begun, nullptr);
    EXPECT_EQ(usergesture_get(), begun);
}

TEST_F(UserGesture, AGestureBelongsToItsThread)
{
    t_usergesture *here = usergesture_begin(nullptr);
    t_usergesture *seen_there = here;
    long added_there = -1;
    std::thread([&] {
        seen_there = usergesture_get();
        added_there = usergesture_add_tarsk_undo_subscriber(as_method(record), (void *)"x");
    }).join();
    EXPECT_EQ(seen_there, nullptr);
    EXPECT_EQ(added_there, 0);
    EXPECT_EQ(usergesture_get(), here);
}
