#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"

#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"

#include <algorithm>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(SonalyxClientComponent, Component)

SonalyxClientComponent::SonalyxClientComponent(KVMixerComponent* panel)
    : Component(String("sonalyxClient")), panel(panel)
{
}

SonalyxClientComponent::~SonalyxClientComponent()
{
    for (SonalyxSpectrumComponent* spectrum : spectra)
        if (spectrum->getClient() == this)
        {
            spectrum->updateSubscription(true);
            spectrum->setClient(nullptr);
        }
}

void SonalyxClientComponent::addSpectrumComponent(SonalyxSpectrumComponent* spectrum)
{
    if (!spectrum)
        return;
    if (SonalyxClientComponent* earlier = spectrum->getClient(); earlier && earlier != this)
    {
        spectrum->updateSubscription(true);
        earlier->removeSpectrumComponent(spectrum);
    }
    spectrum->setClient(this);
    if (std::find(spectra.begin(), spectra.end(), spectrum) == spectra.end())
        spectra.push_back(spectrum);
}

void SonalyxClientComponent::removeSpectrumComponent(SonalyxSpectrumComponent* spectrum)
{
    auto found = std::find(spectra.begin(), spectra.end(), spectrum);
    if (found == spectra.end())
        return;
    spectra.erase(found);
    if (spectrum->getClient() == this)
        spectrum->setClient(nullptr);
}

void SonalyxClientComponent::requestSpectrum(int32 port, bool on)
{
    if (port < 0)
        return;
    if (on)
    {
        ++activePorts[port];
        return;
    }
    auto found = activePorts.find(port);
    if (found == activePorts.end())
        return;
    if (--found->second <= 0)
        activePorts.erase(found);
}

int32 SonalyxClientComponent::countSubscriptions(int32 port) const
{
    auto found = activePorts.find(port);
    return found == activePorts.end() ? 0 : found->second;
}

} // namespace Vantorin::Quillon
