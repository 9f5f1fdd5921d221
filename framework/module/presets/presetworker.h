// PresetWorker: the module's preset worker, one thread named "PresetWorker" that lists presets
// for requesters without holding up the main thread. Each request is a GetPresetsTask: it runs
// the current preset manager's getPresets and posts "GetPresetsCompleted" with the list to the
// requester on the main thread; tasks run one after another in the order they were requested.
//
// A request that is not canceled is always answered, with an empty list when the manager gives
// none (its store switched off) or the module has no manager any more, so a requester never
// waits for ever. A canceled request posts nothing, also when it was running.
//
// The pool is made on first use and ended by the module's kernel before the module's code
// goes. requestPresets and cancelRequests: any thread (the preset manager calls them on the
// main thread).
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IAttributes;
struct IObserver;

class PresetWorker
{
public:
    static constexpr const char* kThreadName = "PresetWorker";

    // The observer is not held: it stays alive, or cancels, while a request may complete.
    // query may be null (every preset); the request keeps a copy. The pool's answer to
    // scheduling.
    static tresult requestPresets(IObserver* observer, IAttributes* query);
    static void cancelRequests(IObserver* observer);
    // Drops waiting requests, waits for the running one and ends the thread; a later request
    // makes a new pool. The kernel's shut-down calls it.
    static void stop();
};

} // namespace Zyk
