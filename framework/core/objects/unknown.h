// Unknown: the reference-counted base of every interface implementation of the framework.
// A new object starts with the count 1, owned by its creator. retain and release are atomic
// and may be called from any thread; everything else of a derived class is the owner's thread's.
#pragma once

// The query-interface and forwarding macros that derived classes use come with the layers' base.
#include "platform/base/refcounted.h"

#include <atomic>

namespace Zyk
{

class Unknown : public IUnknown
{
public:
    Unknown() = default;
    // A copy is a new object: it starts with its own count of 1.
    Unknown(const Unknown&) {}
    Unknown& operator=(const Unknown&) { return *this; }
    virtual ~Unknown() = default;

    // Answers IUnknown only.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    // Returns the count after the increment.
    int32 retain() override;
    // The release that ends the last reference stores kDestroyingCount and destroys the object;
    // references taken and dropped by its destructor then never destroy it a second time.
    int32 release() override;

    static constexpr int32 kDestroyingCount = 0x7FFF;

protected:
    std::atomic<int32> retainCount{1};
};

} // namespace Zyk
