// The GTK front end module's entry (gtkfrontend.h): the front end over the GUI library's GTK back
// end and the program's GTK windows.
#include "app/program/gtkfrontend.h"
#include "app/program/gtkprogramwindows.h"
#include "platform/zykgui/gtk/gtkbackend.h"

namespace Vantorin::QX
{
namespace
{

class ModuleFrontEnd final : public GtkFrontEnd
{
public:
    bool start(int& argc, char**& argv) override { return Zyk::GtkBackend::start(argc, argv); }
    std::unique_ptr<ProgramWindows::Backend> createProgramWindows(ProgramWindowsListener& listener) override
    {
        return std::make_unique<GtkProgramWindows>(listener);
    }
};

} // namespace
} // namespace Vantorin::QX

extern "C" __attribute__((visibility("default"))) Vantorin::QX::GtkFrontEnd* ConsoloGetGtkFrontEnd()
{
    // Never destroyed: the module is never unloaded (GTK's types and handlers outlive any unload).
    static Vantorin::QX::ModuleFrontEnd frontEnd;
    return &frontEnd;
}
