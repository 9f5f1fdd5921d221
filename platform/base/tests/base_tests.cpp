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

// Counts its references and records when it would be destroyed.
struct Counted : ICounted
{
    int32 count = 1;
    bool* destroyed;
    explicit Counted(bool* destroyed) : destroyed(destroyed) {}
    tresult queryInterface(const UIDBytes& id, void** out) override
    {
        if (id == ICounted::iid || id == IUnknown::iid)
        {
            retain();
            *out = static_cast<ICounted*>(this);
            return kResultOk;
        }
        *out = nullptr;
        return kNoInterface;
    }
    int32 retain() override { return ++count; }
    int32 release() override
    {
        if (--count == 0)
            *destroyed = true;
        return count;
    }
};

// A Counted created on the heap that deletes itself at its last release.
struct Created final : Counted
{
    int32 value;
    Created(bool* destroyed, int32 value) : Counted(destroyed), value(value) {}
    int32 release() override
    {
        const int32 left = Counted::release();
        if (left == 0)
            delete this;
        return left;
    }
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
    Counted object(&destroyed);
    {
        SharedPtr<Counted> a(&object);
        EXPECT_EQ(object.count, 2);
        SharedPtr<Counted> b = a;
        EXPECT_EQ(object.count, 3);
        SharedPtr<Counted> c = std::move(b);
        EXPECT_EQ(object.count, 3);
        a = c; // self-equal assignment keeps the count
        EXPECT_EQ(object.count, 3);
    }
    EXPECT_EQ(object.count, 1);
    auto owned = SharedPtr<Counted>::adopt(&object);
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
        EXPECT_EQ(object.count, 2);
    }
    EXPECT_EQ(object.count, 1);

    UnknownPtr<IOther> missing(static_cast<IUnknown*>(&object));
    EXPECT_FALSE(missing);
    EXPECT_EQ(object.count, 1);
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
        EXPECT_EQ(made->count, 1); // the creation reference is the holder's, none added
        SharedPtr<ICounted> asInterface = made;
        EXPECT_EQ(made->count, 2);
        SharedPtr<ICounted> moved = std::move(made);
        EXPECT_FALSE(made);
        EXPECT_EQ(static_cast<Created*>(moved.get())->count, 2);
    }
    EXPECT_TRUE(destroyed);
}
