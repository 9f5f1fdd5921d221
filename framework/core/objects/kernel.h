// Kernel: one per module, created on first use (static registrations create it). It holds the
// module's class registry, the start-up and shut-down hooks and the singletons the module
// creates on demand. initialize and terminate run on the main thread: the program calls them
// around its run loop, a plug-in's entry starts it. A plug-in's kernel goes with the plug-in:
// when the module unloads, the framework's own ELF destructor stops a started kernel and frees
// one that never started (its static registrations live in it), so a module needs no
// destructor of its own.
#pragma once

#include "framework/core/objects/metaclassregistry.h"

#include <vector>

namespace Zyk
{

class Object;

class Kernel
{
public:
    using InitFunction = bool (*)();
    using TermFunction = void (*)();

    // The module's kernel; created on first call, also during static initialisation.
    static Kernel& instance();

    // A kernel of its own (tests); the module's is reached through instance.
    Kernel() = default;
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    MetaClassRegistry& getClassRegistry() { return registry; }

    // Takes over the caller's reference; the object is released by terminate.
    void addObject(Object* object);
    // Inserted after every hook of the same or a lower priority.
    void addInitializer(InitFunction function, int32 priority, const char* name);
    void addTerminator(TermFunction function, int32 priority);

    // Runs the initializers in ascending priority and stops at the first that fails (false;
    // the list stays). When all succeed the list is dropped and the result is true.
    bool initialize();
    bool isStarted() const { return started; }
    // Runs the terminators from the highest priority down and releases the kernel's objects.
    // The module's kernel then destroys itself: nothing may use it afterwards.
    void terminate();

    // The reference of the module that holds this kernel (its load address unless the
    // module's entry stored another at start-up).
    static const void* getModuleReference();
    static void setModuleReference(const void* reference);

private:
    struct Initializer
    {
        InitFunction function;
        int32 priority;
        const char* name;
    };
    struct Terminator
    {
        TermFunction function;
        int32 priority;
    };

    MetaClassRegistry registry;
    std::vector<Initializer> initializers;
    std::vector<Terminator> terminators;
    std::vector<Object*> objects; // owned: one reference each
    bool started = false;

    void runTerminators();
    void releaseObjects();

    friend void unloadModuleKernel();
};

// A start-up hook, as a static object: registers a copy of itself with the module's kernel.
struct KernelInitializer
{
    KernelInitializer(Kernel::InitFunction function, int32 priority, const char* name)
    {
        Kernel::instance().addInitializer(function, priority, name);
    }
};

// A shut-down hook, as a static object.
struct KernelTerminator
{
    KernelTerminator(Kernel::TermFunction function, int32 priority)
    {
        Kernel::instance().addTerminator(function, priority);
    }
};

} // namespace Zyk
