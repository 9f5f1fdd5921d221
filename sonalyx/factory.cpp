#include "sonalyx/factory.h"

#include "sonalyx/delayfinder.h"
#include "sonalyx/transferfunction.h"

namespace sonalyxspectra
{

IDelayFinder* Factory::createDelayFinder()
{
    return DelayFinder::create();
}

ITransferFunction* Factory::createTransferFunction()
{
    return TransferFunction::create();
}

void Factory::initialise()
{
    initialised.store(true);
}

void Factory::shutdown()
{
    initialised.store(false);
}

} // namespace sonalyxspectra

extern "C" ZYK_EXPORT sonalyxspectra::IFactory* GetSonalyxFactory()
{
    // Constructed on the first call, thread-safely, and never destroyed before the library.
    static sonalyxspectra::Factory factory;
    return &factory;
}
