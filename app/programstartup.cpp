/*
 * Passes on a failed base start-up before any request begins.
 */
#include "app/programstartup.h"

#include "app/programrun.h"

namespace Vantorin::QX
{

bool ProgramStartup::startup()
{
    if (!ApplicationStartup::startup())
        return false;
    requests.begin();
    return true;
}

} // namespace Vantorin::QX
