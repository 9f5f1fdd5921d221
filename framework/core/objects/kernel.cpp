#include "framework/core/objects/kernel.h"

#include "framework/core/objects/object.h"

#include <algorithm>
#include <dlfcn.h>
#include <link.h>

namespace Zyk
{

namespace
{

Kernel* theKernel = nullptr;
const void* storedModuleReference = nullptr;

// Its address identifies this module: every module has its own copy.
const char moduleMarker = 0;

} // namespace

Kernel& Kernel::instance()
{
    if (!theKernel)
        theKernel = new Kernel;
    return *theKernel;
}

Kernel::~Kernel()
{
    releaseObjects();
}

void Kernel::addObject(Object* object)
{
    if (object)
        objects.push_back(object);
}

void Kernel::addInitializer(InitFunction function, int32 priority, const char* name)
{
    auto at = std::find_if(initializers.begin(), initializers.end(),
                           [priority](const Initializer& i) { return i.priority > priority; });
    initializers.insert(at, {function, priority, name});
}

void Kernel::addTerminator(TermFunction function, int32 priority)
{
    auto at = std::find_if(terminators.begin(), terminators.end(),
                           [priority](const Terminator& t) { return t.priority > priority; });
    terminators.insert(at, {function, priority});
}

bool Kernel::initialize()
{
    for (const Initializer& initializer : initializers)
        if (!initializer.function())
            return false;
    initializers.clear();
    initializers.shrink_to_fit();
    started = true;
    return true;
}

void Kernel::runTerminators()
{
    // A terminator may register no further hooks; walk a copy all the same.
    std::vector<Terminator> hooks = terminators;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        it->function();
    terminators.clear();
}

void Kernel::releaseObjects()
{
    std::vector<Object*> owned;
    owned.swap(objects);
    for (Object* object : owned)
        object->release();
}

void Kernel::terminate()
{
    runTerminators();
    releaseObjects();
    started = false;
    if (this == theKernel)
    {
        theKernel = nullptr;
        delete this;
    }
}

const void* Kernel::getModuleReference()
{
    if (storedModuleReference)
        return storedModuleReference;
    static const void* loadAddress = []
    {
        Dl_info info{};
        return dladdr(&moduleMarker, &info) && info.dli_fbase ? info.dli_fbase
                                                              : static_cast<const void*>(&moduleMarker);
    }();
    return loadAddress;
}

void Kernel::setModuleReference(const void* reference)
{
    storedModuleReference = reference;
}

// Runs when a plug-in unloads (dlclose), before its static objects are destroyed, so the
// kernel's hooks still see them. A kernel that never started runs no shut-down hooks: nothing
// of it was started; it is only freed with what it holds. The main program stops its kernel
// itself, and its static objects are gone by the time this would run, so it is left alone.
void unloadModuleKernel()
{
    if (!theKernel)
        return;
    Dl_info info{};
    link_map* map = nullptr;
    bool isMainProgram = !dladdr1(&moduleMarker, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ||
                         !map || !map->l_prev;
    if (isMainProgram)
        return;
    if (theKernel->started)
    {
        theKernel->terminate();
        return;
    }
    delete theKernel;
    theKernel = nullptr;
}

namespace
{

__attribute__((destructor)) void unloadKernel()
{
    unloadModuleKernel();
}

} // namespace

} // namespace Zyk
