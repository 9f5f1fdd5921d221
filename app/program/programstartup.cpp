/*
 * Begins the requests only after the base start-up succeeded; a failure is passed on.
 */
#include "app/program/programstartup.h"

#include "app/program/programrun.h"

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
