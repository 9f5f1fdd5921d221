// A scanned plug-in module with one class, whose instances the module makes in the slot the
// test hands it (see slotprobe.h).
#include "platform/base/export.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/tests/slotmodule/slotprobe.h"

using namespace Zyk;
using namespace Zyk::SlotTest;

namespace
{

class SlotFactory final : public RefCounted<IClassFactory>
{
public:
    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override
    {
        // Without a slot, the probe's operator new and constructor would go through a null
        // pointer, so creation is refused until the test has handed one over.
        if (classID != kModuleProbeClassID || !currentSlot)
            return kClassNotRegistered;
        // The temporary pointer drops the first reference when the statement ends, so the caller
        // is left with the one from queryInterface, and a probe without the interface dies at
        // once.
        return SharedPtr<Probe>::adopt(new Probe)->queryInterface(iid, object);
    }
    void getVersion(ModuleVersion& version) override { version.title = String("Slot Module"); }
    int32 getNumClasses() override { return 1; }
    bool getClassDescription(ClassDesc& description, int32 index) override
    {
        if (index != 0)
            return false;
        description.classID = kModuleProbeClassID;
        description.category = String("UserService");
        description.name = String("ModuleProbe");
        return true;
    }
    bool getClassAttributes(IUnknown&, const UIDBytes&, int32) override { return false; }
};

} // namespace

extern "C" ZYK_EXPORT IClassFactory* ZykGetClassFactory()
{
    // The factory leaves with its first reference, which now belongs to the caller.
    return new SlotFactory;
}

extern "C" ZYK_EXPORT void ZykSlotModuleUseSlot(ProbeSlot* slot)
{
    currentSlot = slot;
}
