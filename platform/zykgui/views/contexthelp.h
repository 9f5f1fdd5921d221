// Context help: while help is active (the user switched it on), controls and drag handlers
// describe what is under the pointer and hand the description here to show (the help pages of
// the help menu are the system library's help manager). The headless back end keeps the last
// description and counts them. Main thread only.
#pragma once

#include "platform/base/export.h"
#include "platform/base/unknown.h"

namespace Zyk
{

struct IContextHelp : IUnknown
{
    virtual bool isHelpActive() = 0;
    virtual void setHelpActive(bool state) = 0;
    // Shows the description (counted while shown); null shows no help.
    virtual void showHelp(IUnknown* info) = 0;
    // The description shown now (not counted for the caller), and how many were shown so far.
    virtual IUnknown* getShownHelp() = 0;
    virtual int32 countShown() = 0;

    // {2F121A42-238B-4233-8FB4-385902F0D2F2}
    ZYK_DECLARE_IID(0x2F121A42, 0x238B, 0x4233, 0x8F, 0xB4, 0x38, 0x59, 0x02, 0xF0, 0xD2, 0xF2)
};

ZYKGUI_API IContextHelp& GetContextHelp();

} // namespace Zyk
