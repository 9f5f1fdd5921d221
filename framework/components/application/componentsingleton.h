// ComponentSingleton: one instance of a component class per module, made on first use and hung
// under the module root, which owns it and releases it when the kernel stops. Asking after the
// instance went makes a new one (a manager asked for during shut-down). Main thread.
//     class LaunchPanel : public Component, public ComponentSingleton<LaunchPanel> { ... };
#pragma once

#include "framework/components/runtimeenvironment.h"

namespace Zyk
{

template <class T>
class ComponentSingleton
{
public:
    // The instance, made when there is none; no reference for the caller.
    static T& instance()
    {
        if (!theInstance)
        {
            T* made = new T;
            theInstance = made;
            RuntimeEnvironment::instance().addChild(made); // the root takes the reference
        }
        return *theInstance;
    }
    // The instance when there is one, without making it.
    static T* peekInstance() { return theInstance; }

protected:
    ComponentSingleton() = default;
    // Runs after the component's own destructor: the instance is gone.
    ~ComponentSingleton()
    {
        if (theInstance == static_cast<T*>(this))
            theInstance = nullptr;
    }

private:
    static inline T* theInstance = nullptr;
};

} // namespace Zyk
