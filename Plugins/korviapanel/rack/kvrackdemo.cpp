#include "Plugins/korviapanel/rack/kvrackdemo.h"

#include "Plugins/korviapanel/rack/kvnextfirmwareupdatecomponent.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;
using Update = KVNextFirmwareUpdateComponent;

ZYK_DEFINE_CLASS(VelkDemoServerComponent, KVDemoServerComponent)

namespace
{

constexpr char kUpdateComponent[] = "firmwareupdate";

} // namespace

const DemoModel VelkDemoServerComponent::kModel{"Korvia R32 NX Demo",
                                                "{49B355DA-B611-40A0-9955-EAB6F6DEACC7}", "DraskoMixer"};

VelkDemoServerComponent::VelkDemoServerComponent()
    : KVDemoServerComponent(kModel.title, kModel.panelClassID, kModel.templateName)
{
}

bool VelkDemoServerComponent::paramChanged(IParameter* parameter)
{
    QX::ConsoloComponent* update = updateComponent();
    if (update && parameter && parameter == update->getParameterByTag(Update::kDoUpgradeTag) && updateStep == 0)
    {
        Variant value;
        parameter->getValue(value);
        if (value.asInt() != 0)
        {
            updateStep = 1;
            nextStepAt = GetMainLoop().getTicks();
            takeUpdateStep();
        }
    }
    return KVDemoServerComponent::paramChanged(parameter);
}

void VelkDemoServerComponent::onIdle()
{
    KVDemoServerComponent::onIdle();
    if (updateStep > 0 && GetMainLoop().getTicks() >= nextStepAt)
        takeUpdateStep();
}

QX::ConsoloComponent* VelkDemoServerComponent::updateComponent()
{
    ObjectNode* node = findChild(String(kUpdateComponent));
    return node && node->isKindOf(QX::ConsoloComponent::kClass) ? static_cast<QX::ConsoloComponent*>(node) : nullptr;
}

void VelkDemoServerComponent::setUpdateText(int32 tag, const char* text)
{
    if (QX::ConsoloComponent* update = updateComponent())
        if (IParameter* parameter = update->getParameterByTag(tag))
            parameter->setValue(Variant(String::fromUTF8(text)), false);
}

// The mixer's texts are its own: a panel shows them as they come.
void VelkDemoServerComponent::takeUpdateStep()
{
    QX::ConsoloComponent* update = updateComponent();
    if (!update)
    {
        updateStep = 0;
        return;
    }
    IParameter* progress = update->getParameterByTag(Update::kProgressTag);
    if (updateStep == 1)
    {
        setUpdateText(Update::kTitleTag, kUpdateTitle);
        setUpdateText(Update::kMsg1Tag, "Looking for a firmware image");
        setUpdateText(Update::kMsg2Tag, "");
    }
    else if (updateStep < kUpdateSteps)
        setUpdateText(Update::kMsg1Tag, "Installing firmware");
    if (progress)
        progress->setValue(Variant(double(updateStep - 1) / (kUpdateSteps - 1)), false);
    if (updateStep < kUpdateSteps)
    {
        ++updateStep;
        nextStepAt += kUpdateStepMs;
        return;
    }
    if (updateFails)
    {
        setUpdateText(Update::kTitleTag, kUpdateFailedTitle);
        setUpdateText(Update::kMsg1Tag, "No firmware image found");
        setUpdateText(Update::kMsg2Tag, "The mixer keeps its firmware");
    }
    else
    {
        setUpdateText(Update::kMsg1Tag, "Firmware is up to date");
        setUpdateText(Update::kMsg2Tag, "");
    }
    updateStep = 0;
    if (IParameter* doUpgrade = update->getParameterByTag(Update::kDoUpgradeTag))
        doUpgrade->setValue(Variant(int32(0)), false);
}

} // namespace Vantorin::Quillon
