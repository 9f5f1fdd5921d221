// The engine's factory: a stateless static reached through GetSonalyxFactory. initialise and
// shutdown only count: JUCE's core needs no initialisation of its own.
#pragma once

#include "sonalyx/sonalyxspectra.h"

#include <atomic>

namespace sonalyxspectra
{

class Factory final : public IFactory
{
public:
    IDelayFinder* createDelayFinder() override;
    ITransferFunction* createTransferFunction() override;
    void initialise() override;
    void shutdown() override;

    bool isInitialised() const { return initialised.load(); }

private:
    std::atomic<bool> initialised{false};
};

} // namespace sonalyxspectra
