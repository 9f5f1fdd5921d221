/*
 * Composes the FireWire controller report as plain text, stores it in the "info" parameter and
 * supplies the view that shows it. Asking for a view first builds the report, if the process has
 * not done so yet, then makes the themed view and posts a message to this component. When that
 * message arrives, the view is stretched to the number of lines in the report. The view is kept in
 * a member between those two steps.
 */
#include "app/devices/ohcicomponent.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/messaging/message.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

using namespace Zyk;

ZYK_DEFINE_CLASS(OhciComponent, Component)

namespace
{

// Once per process, as the report is.
bool reportBuilt = false;

// The report's lines in the window's text form: at most this high each, with the margins.
constexpr int32 kLineHeightPx = 16;
constexpr int32 kTextMarginPx = 16;

const char* speedText(uint32 maxSpeed)
{
    switch (maxSpeed)
    {
    case 100:
        return "S100";
    case 200:
        return "S200";
    case 400:
        return "S400";
    case 800:
        return "S800";
    default:
        return "Unknown.";
    }
}

const char* supportText(uint32 supportCode)
{
    // The default also catches kNotQualified (0xFFFF), the value a record starts with.
    switch (supportCode)
    {
    case 0:
        return "Not compatible.";
    case 1:
        return "Compatible, no known issues.";
    case 2:
        return "Limited driver support.";
    default:
        return "This controller has not been qualified yet.";
    }
}

std::string hex4(uint32 value)
{
    // Pads to at least four digits, so 0x1af becomes "01af". Four is a minimum, not a limit: a
    // full 32-bit value prints eight digits, which the buffer also holds.
    char text[16];
    std::snprintf(text, sizeof text, "%04x", unsigned(value));
    return text;
}

} // namespace

OhciComponent::OhciComponent() : Component(String(kName))
{
    getParams().addString(kInfo, kInfoTag);
}

std::string OhciComponent::makeReport(const ControllerDatabase& database)
{
    std::string text;
    std::string osName;
    // The processor and driver lines depend on the system's name too: without it the report starts
    // at the controller search.
    if (database.getOsDisplayName(osName))
    {
        text += "OS: " + osName + "\n";
        std::string processors;
        // A non-zero result leaves out the processor block only; the blank lines and the driver
        // line still follow.
        if (database.getProcessorInfo(processors) == 0)
            text += processors;
        text += "\n";
        text += "\n";
        text += std::string("  Linux firewire-ohci ") +
                (database.isOhciDriverLoaded() ? "[loaded]" : "[not loaded]") + "\n";
    }
    text += "Looking for OHCI 1394 Host Controllers...\n";
    int32 number = 0;
    // The loop has no upper bound of its own and ends at the first result other than a found
    // controller. The printed number rises only with a printed controller, so index 0 appears as
    // "1:".
    for (int32 index = 0;; ++index)
    {
        // A fresh record for each pass, so no text of one controller can show up under the next.
        ControllerRecord record;
        const ControllerDatabase::ControllerResult result = database.getController(index, record);
        if (result == ControllerDatabase::kControllerFound && record.present)
            appendController(text, ++number, record);
        else if (result == ControllerDatabase::kListUnreadable)
        {
            text += "\n\n*** Could not read the PCI device list.\n";
            break;
        }
        else
            break;
    }
    // Written after an unreadable device list as well. It has no line break after it, which the
    // line count in notify relies on.
    text += "\n\nDone.";
    return text;
}

ZYK_BEGIN_GCC12_STRING_BUILDING
void OhciComponent::appendController(std::string& text, int32 number, const ControllerRecord& record)
{
    text += "\n" + std::to_string(number) + ":" + "\n    Vendor : (" + record.vendorId + ") " +
            record.vendorName + "\n    Chipset: (" + record.deviceId + ") " + record.chipsetName +
            "\n    Revision: " + record.revision;
    text += std::string("\n    Status :  ") + (record.active ? "Active" : "No longer present, or disabled.");
    // "Subsysten" is how the report has always spelt it; people compare reports by eye.
    text += "\n    Details:\n        Subsysten VendorId: " + hex4(record.subsystemVendorId) +
            "\n        Subsystem DeviceId: " + hex4(record.subsystemDeviceId);
    // Context counts come only with a controller found in the table, as do the verdict and the
    // notes below.
    if (record.known)
        text += "\n        Max # isoch Rx contexts: " + record.receiveContexts +
                "\n        Max # isoch Tx contexts: " + record.transmitContexts;
    text += std::string("\n        Max 1394 Speed Capability: ") + speedText(record.maxSpeed);
    text += "\n        Support:  ";
    if (!record.known)
        text += "No support data available.";
    else
    {
        // A known controller can still be unqualified; it then gets the default text, not the "No
        // support data" line.
        text += supportText(record.supportCode);
        if (!record.notes.empty())
            text += "\n  Notes  :  " + record.notes;
    }
}
ZYK_END_GCC12_STRING_BUILDING

void OhciComponent::buildReport()
{
    if (reportBuilt)
        return;
    // Set before the work starts, so the report is attempted once and not again.
    reportBuilt = true;
    if (IParameter* info = getParameterByTag(kInfoTag))
        info->setValue(Variant::held(String::fromUTF8(makeReport(ControllerDatabase()).c_str())), false);
}

void OhciComponent::notify(ISubject* subject, IMessage& message)
{
    if (!isMessage(message, kFitText))
    {
        Component::notify(subject, message);
        return;
    }
    // Moving the pointer out empties the member, so the view is released when this call ends and a
    // further fit message returns early.
    SharedPtr<View> view = std::move(textView);
    IParameter* info = getParameterByTag(kInfoTag);
    if (!view || !info)
        return;
    String text;
    info->getString(text);
    const std::string report = text.toUtf8();
    // The last line ends without a break, so lines are the breaks plus one: 19 breaks make 20
    // lines.
    const int32 lines = 1 + int32(std::count(report.begin(), report.end(), '\n'));
    Rect rect = view->getRect();
    // Only ever grows the view. For 20 lines the height is at least 16 + 20 * 16 = 336 pixels; a
    // view already taller keeps its size.
    rect.bottom = std::max(rect.bottom, rect.top + kTextMarginPx + lines * kLineHeightPx);
    view->setRect(rect);
}

IView* OhciComponent::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    // Runs before the name is checked, so a request for any view builds the report.
    buildReport();
    auto* theme = static_cast<Theme*>(RuntimeEnvironment::instance().getTheme());
    if (!(name == kTextForm) || !theme)
        return Component::createView(name, data, bounds);
    SharedPtr<View> view = theme->createFormView(kTextForm, static_cast<IController*>(this));
    if (!view)
        return nullptr;
    view->setRect(bounds);
    // The form builder places the view where the window's form says; once it has, the text
    // grows to hold every line of the report, and the window's scroll view shows the rest.
    textView = view;
    (new Message(kFitText))->post(static_cast<IObserver*>(this), 0);
    // The caller receives this reference; the member holds another until the view has been fitted.
    return view.detach();
}
