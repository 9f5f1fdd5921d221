/*
 * Offers the process a progress object that shows nothing and keeps what it is told in plain
 * fields. A factory registered during static initialisation first asks the GUI back ends for the
 * class and makes a headless object only when they don't have it. Top-level objects also write to
 * one shared log, while sub-levels keep their own values and pass cancel requests and questions up
 * to the top.
 */
#include "platform/zykgui/dialogs/headlessprogress.h"

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/windows/guiclassfactory.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

namespace
{

HeadlessProgressLog& progressLog()
{
    static HeadlessProgressLog* log = new HeadlessProgressLog; // never destroyed, like the services
    return *log;
}

// One level of progress; a sub-progress shares its top level's cancel flag.
class HeadlessProgress final : public RefCounted<IProgressNotify, IProgressDialog>
{
public:
    // A sub-level holds a reference to its parent, so the chain up to the cancel flag lives as
    // long as the sub-level. Only an object without a parent is counted.
    explicit HeadlessProgress(HeadlessProgress* parent = nullptr) : parent(parent)
    {
        if (!parent)
            progressLog().created++;
    }

    void setTitle(const String& text) override
    {
        title = text;
        if (!parent)
            progressLog().lastTitle = text;
    }
    void setProgressText(const String& text) override { progressText = text; }
    void updateProgress(double newValue, int32 newFlags) override
    {
        value = newValue;
        flags = newFlags;
    }
    // Recurses to the top level, whose flag is the only one ever set. Once set it stays set.
    bool isCanceled() override { return parent ? parent->isCanceled() : canceled; }
    void beginProgress() override
    {
        // The increment stands first so that it happens even when nothing is counted. Two nested
        // begins count one window; a begin while hidden counts none, even if showWindow(true)
        // follows.
        if (depth++ == 0 && !parent && visible)
            progressLog().windowsShown++;
    }
    void endProgress() override
    {
        // A surplus end leaves depth at 0, so the next begin is still recognised as the outermost.
        if (depth > 0)
            depth--;
    }
    IProgressNotify* createSubProgress() override { return new HeadlessProgress(this); }

    void setLevelCount(int32 levels, int32) override
    {
        levelCount = levels;
        if (!parent)
            progressLog().lastLevelCount = levels;
    }
    void setParentWindow(void*) override {}
    void showWindow(bool show) override
    {
        visible = show;
        if (!parent)
            progressLog().lastShowWindow = show;
    }
    void cancel() override
    {
        if (parent)
            parent->cancel();
        else
            canceled = true;
    }

private:
    SharedPtr<HeadlessProgress> parent;
    String title;
    String progressText;
    double value = 0;
    int32 flags = 0;
    int32 depth = 0;
    int32 levelCount = 0;
    bool visible = true;
    bool canceled = false;
};

class ProgressFactory final : public RefCounted<IClassFactory>
{
public:
    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override
    {
        if (classID != kProgressNotifyClassID)
            return kClassNotRegistered;
        // Any other answer of a back end is final, a failure included; only kClassNotRegistered
        // leads to the headless object.
        if (tresult result = createFromGuiBackends(classID, iid, object); result != kClassNotRegistered)
            return result;
        // The local reference ends with this call, so the object survives only through the one
        // queryInterface gives out. The log counts it even when the interface is refused.
        auto progress = SharedPtr<HeadlessProgress>::adopt(new HeadlessProgress);
        return progress->queryInterface(iid, object);
    }
    void getVersion(ModuleVersion& version) override { version.title = String("zykgui"); }
    int32 getNumClasses() override { return 1; }
    bool getClassDescription(ClassDesc& description, int32 index) override
    {
        if (index != 0)
            return false;
        description.classID = kProgressNotifyClassID;
        description.category = String("UserService");
        description.name = String("ProgressDialog");
        return true;
    }
    bool getClassAttributes(IUnknown&, const UIDBytes&, int32) override { return false; }
};

// The library offers its progress class as soon as it is loaded, before any framework code asks
// for it; the plug-in manager keeps the factory until the process ends.
[[maybe_unused]] const bool registered = []
{
    auto factory = SharedPtr<ProgressFactory>::adopt(new ProgressFactory);
    return GetPlugInManager().registerFactory(factory.get()) == kResultOk;
}();

} // namespace

const HeadlessProgressLog& GetHeadlessProgressLog()
{
    return progressLog();
}

} // namespace Zyk
