// A CriticalSection never exists without the lock it stands for. The system library's
// CreateSyncPrimitive is stood in for within this program (a definition in the executable is the
// one its own objects call), answering as the real one does unless a test makes it fail.
#include "framework/core/objects/criticalsection.h"
#include "platform/zyksystem/zyksystem.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <system_error>

using namespace Zyk;

namespace
{

bool primitivesFail = false;

using CreateFunction = tresult (*)(const UIDBytes&, void**);

CreateFunction systemCreate()
{
    static const auto real =
        reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "_ZN3Zyk19CreateSyncPrimitiveERKNS_8UIDBytesEPPv"));
    return real;
}

// The system library cannot make a primitive while it lives.
class FailingPrimitives
{
public:
    FailingPrimitives() { primitivesFail = true; }
    ~FailingPrimitives() { primitivesFail = false; }
    FailingPrimitives(const FailingPrimitives&) = delete;
    FailingPrimitives& operator=(const FailingPrimitives&) = delete;
};

} // namespace

namespace Zyk
{

tresult CreateSyncPrimitive(const UIDBytes& iid, void** object)
{
    if (!primitivesFail)
        return systemCreate()(iid, object);
    if (object)
        *object = nullptr;
    return kResultFailed;
}

} // namespace Zyk

TEST(CriticalSectionPrimitive, ASectionWhoseLockCannotBeMadeIsNotMadeEither)
{
    ASSERT_NE(systemCreate(), nullptr);
    {
        FailingPrimitives failing;
        EXPECT_THROW(CriticalSection(), std::system_error);
    }
    // Once the system makes locks again, so does a section.
    CriticalSection lock;
    EXPECT_TRUE(lock.hasPrimitive());
}
