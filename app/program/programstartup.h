// ProgramStartup: the program's start-up, ApplicationStartup's steps, and then the requests of
// the command line (ProgramRun) once the launcher is open and the loop is about to run.
#pragma once

#include "app/program/applicationstartup.h"

namespace Vantorin::QX
{

class ProgramRun;

class ProgramStartup final : public Zyk::ApplicationStartup
{
public:
    // Both are borrowed for the whole run.
    ProgramStartup(const Zyk::ArgumentList& arguments, ProgramRun& requests)
        : ApplicationStartup(arguments), requests(requests)
    {
    }

    bool startup() override;

private:
    ProgramRun& requests;
};

} // namespace Vantorin::QX
