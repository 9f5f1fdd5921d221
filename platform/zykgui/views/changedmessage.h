// Inside the GUI library: the "changed" message that its own subjects (the progress window's
// values, the key-binding editor) send their observers. A heap one goes to the signal handler,
// which releases it; one on the stack serves a signal delivered at once.
#pragma once

#include "platform/base/observer.h"
#include "platform/base/refcounted.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

struct ChangedMessage final : RefCounted<IMessage>
{
    const CString& getID() const override
    {
        static const CString changed("changed");
        return changed;
    }
    int32 getArgCount() const override { return 0; }
    const Variant& getArg(int32) const override
    {
        static const Variant none{};
        return none;
    }
};

} // namespace Zyk
