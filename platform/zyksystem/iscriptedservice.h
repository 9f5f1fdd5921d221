// The headless form of a service that stands for something outside the program (a question to
// the user, a browser, a help viewer): it records each request and answers it from a script
// instead of showing or opening anything. Tests and programs without a desktop use it; the
// desktop form of the same service does not answer this interface.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IScriptedService : IUnknown
{
    // The requests so far, oldest first: each with the service's own kind number and its text
    // (UTF-8, terminated and cut to size). kResultFalse for an index out of range.
    virtual int32 countRequests() = 0;
    virtual tresult getRequest(int32 index, int32& kind, char* buffer, int32 size) = 0;
    // Queues the answer to the next request that takes one, first in first out. A request
    // that finds the queue empty gets the default answer.
    virtual void queueAnswer(int32 answer) = 0;
    virtual void setDefaultAnswer(int32 answer) = 0;
    // Forgets the requests and the queued answers and restores the service's first default.
    virtual void resetScript() = 0;

    // {9D41E6B2-57C3-4A1F-8E0D-2B6F3C9A7E15}
    ZYK_DECLARE_IID(0x9D41E6B2, 0x57C3, 0x4A1F, 0x8E, 0x0D, 0x2B, 0x6F, 0x3C, 0x9A, 0x7E, 0x15)
};

} // namespace Zyk
