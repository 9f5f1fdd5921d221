/*
 * Holds the help switch, the description last shown and a running count in one process-wide object
 * created on first use.
 */
#include "platform/zykgui/views/contexthelp.h"

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

namespace
{

class HeadlessContextHelp final : public Uncounted<IContextHelp>
{
public:
    bool isHelpActive() override { return active; }
    void setHelpActive(bool state) override
    {
        active = state;
        // Switching help off releases the description but keeps the count.
        if (!state)
            shown = nullptr;
    }
    void showHelp(IUnknown* info) override
    {
        shown = SharedPtr<IUnknown>(info);
        // Null replaces the description without counting: showing A, null, then B gives 2.
        if (info)
            ++count;
    }
    IUnknown* getShownHelp() override { return shown.get(); }
    int32 countShown() override { return count; }

private:
    bool active = false;
    SharedPtr<IUnknown> shown;
    int32 count = 0;
};

} // namespace

IContextHelp& GetContextHelp()
{
    static HeadlessContextHelp* manager = new HeadlessContextHelp;
    return *manager;
}

} // namespace Zyk
