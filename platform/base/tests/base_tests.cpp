#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/base/types.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace Zyk;

namespace
{

struct ICounted : IUnknown
{
    ZYK_DECLARE_IID(0x11111111, 0x2222, 0x3333, 1, 2, 3, 4, 5, 6, 7, 8)
};

// Records when it is destroyed. On the test's stack its count must come back to 1 and never
// reach 0.
struct Counted : RefCounted<ICounted>
{
    bool* destroyed;
    explicit Counted(bool* destroyed) : destroyed(destroyed) {}
    ~Counted() override { *destroyed = true; }
};

// A Counted with a value, made on the heap.
struct Created final : Counted
{
    int32 value;
    Created(bool* destroyed, int32 value) : Counted(destroyed), value(value) {}
};

struct IOther : IUnknown
{
    ZYK_DECLARE_IID(0x9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)
};

} // namespace

TEST(Base, FourCCPutsTheFirstLetterHighest)
{
    EXPECT_EQ(FourCC("Dfmg"), 0x44666D67u);
    EXPECT_EQ(FourCC("UTF8"), 0x55544638u);
}

TEST(Base, SharedPtrBalancesReferences)
{
    bool destroyed = false;
    // On the heap: adopting the creation reference and letting it go destroys it.
    auto* created = new Counted(&destroyed);
    Counted& object = *created;
    {
        SharedPtr<Counted> a(&object);
        EXPECT_EQ(object.getRetainCount(), 2);
        SharedPtr<Counted> b = a;
        EXPECT_EQ(object.getRetainCount(), 3);
        SharedPtr<Counted> c = std::move(b);
        EXPECT_EQ(object.getRetainCount(), 3);
        a = c; // self-equal assignment keeps the count
        EXPECT_EQ(object.getRetainCount(), 3);
    }
    EXPECT_EQ(object.getRetainCount(), 1);
    EXPECT_FALSE(destroyed);
    auto owned = SharedPtr<Counted>::adopt(created);
    owned.reset();
    EXPECT_TRUE(destroyed);
}

TEST(Base, UnknownPtrQueriesAndReleases)
{
    bool destroyed = false;
    Counted object(&destroyed);
    {
        UnknownPtr<ICounted> found(static_cast<IUnknown*>(&object));
        EXPECT_TRUE(found);
        EXPECT_EQ(object.getRetainCount(), 2);
    }
    EXPECT_EQ(object.getRetainCount(), 1);

    UnknownPtr<IOther> missing(static_cast<IUnknown*>(&object));
    EXPECT_FALSE(missing);
    EXPECT_EQ(object.getRetainCount(), 1);
}

// A raw pointer becomes a holder only by saying how: retain (the explicit constructor), adopt or
// makeShared.
static_assert(!std::is_convertible_v<Counted*, SharedPtr<Counted>>);
static_assert(!std::is_assignable_v<SharedPtr<Counted>&, Counted*>);
static_assert(std::is_constructible_v<SharedPtr<Counted>, Counted*>);

TEST(Base, MakeSharedHoldsTheCreationReference)
{
    bool destroyed = false;
    {
        SharedPtr<Created> made = makeShared<Created>(&destroyed, 7);
        EXPECT_EQ(made->value, 7);
        EXPECT_EQ(made->getRetainCount(), 1); // the creation reference is the holder's, none added
        SharedPtr<ICounted> asInterface = made;
        EXPECT_EQ(made->getRetainCount(), 2);
        SharedPtr<ICounted> moved = std::move(made);
        EXPECT_FALSE(made);
        EXPECT_EQ(static_cast<Created*>(moved.get())->getRetainCount(), 2);
    }
    EXPECT_TRUE(destroyed);
}
