// A plug-in module built like every plug-in of the program: its own copy of the framework, one
// exported entry (ZykGetClassFactory), loaded by the plug-in manager with local symbols. Built
// with ZYK_TEST_MODULE_FAILS_TO_START it stands for a module whose own start-up fails, with
// ZYK_TEST_MODULE_WITHOUT_ENTRY for one that lacks the entry.
#include "framework/module/tests/testmodule/testmodule.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/debug.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclass.h"
#include "framework/core/portable/formatter.h"
#include "framework/core/portable/namedformatters.h"
#include "framework/module/classfactory.h"
#include "framework/module/modulecomponent.h"
#include "framework/module/moduleservice.h"
#include "framework/module/objects/trigger.h"
#include "platform/base/export.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <atomic>
#include <cstdlib>
#include <string>

using namespace Zyk;
using namespace Zyk::ModuleTest;

namespace
{

// Shared by the services and the panel and atomic, so objects made and destroyed on different
// threads still add up. The panel that answers countLiveObjects is counted too: one panel and one
// service give 2.
std::atomic<int32> liveObjects{0};

class ServiceObject : public ModuleService
{
public:
    ServiceObject() { liveObjects++; }
    ~ServiceObject() override { liveObjects--; }
};

#ifdef ZYK_TEST_MODULE_WITH_SERVICES
// Tells the host's context when it starts and stops; a failing one refuses to start.
class RecordingService : public ServiceObject
{
public:
    RecordingService(const char* name, bool fails) : name(name), fails(fails) {}

    tresult initialize(IUnknown* context) override
    {
        // Noted before the outcome is decided, so a failing service also leaves its "start" entry.
        // The parameter is used because the base class has not been given the context yet.
        note(context, "start ");
        if (fails)
            return kResultFailed;
        return ServiceObject::initialize(context);
    }
    tresult terminate() override
    {
        // Uses the context before the base class ends its own part, so the log is still reached
        // through what initialize was given.
        note(getContext(), "stop ");
        return ServiceObject::terminate();
    }

private:
    // A null context, or one without IServiceLog, is passed over silently: the log is optional and
    // never decides whether a service starts.
    void note(IUnknown* context, const char* event) const
    {
        IServiceLog* log = nullptr;
        if (!context ||
            context->queryInterface(IServiceLog::iid, reinterpret_cast<void**>(&log)) != kResultOk)
            return;
        // The event brings its own trailing space, so "start " and "FailingService" give "start
        // FailingService". The joined string lives only until the call returns; a log that keeps
        // the text must copy it.
        log->note((std::string(event) + name).c_str());
        // Gives back the reference that the successful queryInterface handed out.
        log->release();
    }

    // Only the pointer is kept, so the name must outlive the service; the derived types pass
    // string literals.
    const char* name;
    bool fails;
};

// PluginConstructor is given only types, so each variant fixes its name and outcome in a default
// constructor.
struct RecordingFrameworkService : RecordingService
{
    RecordingFrameworkService() : RecordingService("RecordingService", false) {}
};
struct RecordingUserService : RecordingService
{
    RecordingUserService() : RecordingService("RecordingUserService", false) {}
};
struct FailingService : RecordingService
{
    FailingService() : RecordingService("FailingService", true) {}
};
#endif

class PanelObject : public Unknown, public IModuleProbe
{
public:
    PanelObject() { liveObjects++; }
    ~PanelObject() override { liveObjects--; }

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IModuleProbe, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    // Sends counting through either base to the one count in Unknown.
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    int32 countLiveObjects() const override { return liveObjects; }
    bool namedFormattersCameLast() const override;
    bool isPortableFormatter(const char* name) const override;
    bool hasClass(const char* name) const override
    {
        return Kernel::instance().getClassRegistry().findClass(name) != nullptr;
    }
    // Walks a fixed list of class records instead of asking the registry as hasClass does. Names
    // are compared by content, so the argument must not be null. A listed class without a parent
    // gives null, just like an unlisted name.
    const char* getParentClassName(const char* name) const override
    {
        for (const MetaClass* metaClass :
             {&Trigger::kClass, &EventTrigger::kClass, &PropertyTrigger::kClass, &TriggerAction::kClass,
              &MethodInvoker::kClass, &PropertySetter::kClass, &DeferredTrigger::kClass,
              &ModuleComponent::kClass})
            if (std::string(metaClass->getName()) == name)
                return metaClass->getParent() ? metaClass->getParent()->getName() : nullptr;
        return nullptr;
    }
};

class StaticOnlyClass : public Object
{
    ZYK_DECLARE_CLASS(StaticOnlyClass, Object)
};

// Set only after the kernel has started, so a failed start leaves it false and the next call of
// the entry tries again.
bool started = false;

bool startModule()
{
    // Reported before the result is chosen, so the host sees this text even from the build whose
    // start fails.
    debugWarning("%s", kKernelStartedText);
#ifdef ZYK_TEST_MODULE_FAILS_TO_START
    return false;
#else
    return true;
#endif
}

void stopModule()
{
    debugWarning("%s", kKernelStoppedText);
}

// Constructed with the library's statics, so both hooks are in place before the host can call the
// entry, which starts the kernel.
const KernelInitializer initializer(startModule, 100, "TestModule");
const KernelTerminator terminator(stopModule, 100);

// Called only while the factory is empty, which keeps each class from being registered twice.
void registerClasses(ClassFactory& factory)
{
    factory.setVersion({"Test Module", "1.0", "Zyk Test", "(c) nobody", "https://example.invalid"});
    factory.registerClass({0, kServiceClassID, "FrameworkService", "TestService", "", "the module's service"},
                          PluginConstructor<ServiceObject, IComponent>, nullptr, nullptr);
    // Created with a reference owned here, which is given up once the panel class, the only one
    // with attributes, is registered.
    auto* attributes = new Attributes;
    attributes->setAttribute(CString("Class:Revision"), Variant(int32(1)), 0);
    attributes->setAttribute(CString("DeviceFamily"), Variant(String("Test")), 0);
    // Without the variable the panel is still registered, only lacking its text resource. With
    // ZYK_TEST_DATA set to /data the path becomes /data/paneldescription.txt.
    if (const char* data = std::getenv("ZYK_TEST_DATA"))
    {
        auto text = SharedPtr<Url>::adopt(new Url);
        text->fromUtf8Path((std::string(data) + "/" + kDescriptionFileName).c_str(), IUrl::kFile);
        // The local pointer lets go at the end of this block, so the attributes need a share of
        // their own in the URL.
        attributes->setAttribute(CString("Class:TextResource"),
                                 Variant().setObject(static_cast<IUrl*>(text.get())), IAttributes::kShare);
    }
    factory.registerClass({0, kPanelClassID, "ControlPanel", "TestPanel", "Mixers", "a control panel"},
                          PluginConstructor<PanelObject, IModuleProbe>, nullptr, attributes);
    attributes->release();
#ifdef ZYK_TEST_MODULE_WITH_SERVICES
    factory.registerClass({0, kRecordingServiceClassID, "FrameworkService", "RecordingService", "", ""},
                          PluginConstructor<RecordingFrameworkService, IComponent>, nullptr, nullptr);
    factory.registerClass({0, kFailingServiceClassID, "FrameworkService", "FailingService", "", ""},
                          PluginConstructor<FailingService, IComponent>, nullptr, nullptr);
    factory.registerClass({0, kRecordingUserServiceClassID, "UserService", "RecordingUserService", "", ""},
                          PluginConstructor<RecordingUserService, IComponent>, nullptr, nullptr);
#endif
}

// A constant initializer, in place before any dynamic one runs, so it cannot overwrite what the
// hook stores during static initialization. The same holds for the null in namedPercent.
bool namedFormattersSawTheRest = false;
// A library name that collides with a portable one: the portable formatter, registered
// first, must stay the one found. Made by the hook itself, which runs before ordinary statics.
const Core::Formatter* namedPercent = nullptr;

bool PanelObject::namedFormattersCameLast() const
{
    return namedFormattersSawTheRest;
}

bool PanelObject::isPortableFormatter(const char* name) const
{
    const Core::Formatter* found = Core::Formatter::findFormatter(name);
    // Identity decides, not the name: "percent" passes only while the lookup yields something
    // other than the module's own object. An unknown name gives false.
    return found && found != namedPercent;
}

} // namespace

ZYK_DEFINE_CLASS(StaticOnlyClass, Object)

// The module plays the component-tree library: its hook replaces the framework's empty one
// and runs after the framework's formatter registrations.
void registerNamedFormatters()
{
    // Checked before the module adds its own formatter, so that one cannot affect the result; a
    // single missing name makes it false.
    namedFormattersSawTheRest =
        Core::Formatter::findFormatter("int") && Core::Formatter::findFormatter("percent.2") &&
        Core::Formatter::findFormatter("freq") && Core::Formatter::findFormatter("pan");
    // Static because the registry is handed its address and must find it alive after the hook
    // returns. Being local, it is built when the hook runs, whatever the order of other statics.
    static Core::IntFormatter percent("percent", "pc");
    namedPercent = &percent;
    Core::Formatter::registerFormatter(&percent);
}

#ifdef ZYK_TEST_MODULE_WITHOUT_ENTRY
// Stands for a module whose export has another name: the host finds no class-factory entry.
extern "C" ZYK_EXPORT IClassFactory* ZykTestModuleOtherEntry()
#else
extern "C" ZYK_EXPORT IClassFactory* ZykGetClassFactory()
#endif
{
    // Later calls skip the start and go straight to the factory.
    if (!started)
    {
        // A module that cannot start stops what did start and refuses the load.
        if (!Kernel::instance().initialize())
        {
            Kernel::instance().terminate();
            return nullptr;
        }
        started = true;
    }
    ClassFactory* factory = ClassFactory::instance();
    if (!factory)
        return nullptr;
    // Repeated calls hand out the same filled factory.
    if (factory->isEmpty())
        registerClasses(*factory);
    return factory;
}
