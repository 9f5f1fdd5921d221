// OhciComponent: the FireWire controller report shown in the "OHCI Info" window. Its one
// string parameter "info" holds the report: the operating system, processors and memory, the
// kernel's OHCI driver, and every IEEE 1394 OHCI controller of the PCI bus with its identity,
// state, capabilities and a verdict from the table of known controllers.
//
// The launcher makes it as its child ("OHCIInfo"). The report is built the first time a view of
// it is made and never again in the process: a controller plugged in later is listed after a
// restart. Main thread only.
#pragma once

#include "app/devices/controllerdatabase.h"
#include "framework/components/component.h"
#include "platform/zykgui/views/view.h"

class OhciComponent : public Zyk::Component
{
    ZYK_DECLARE_CLASS(OhciComponent, Zyk::Component)

    static constexpr const char* kName = "OHCIInfo";
    static constexpr const char* kInfo = "info";
    // The form of the window's scroll view that shows "info".
    static constexpr const char* kTextForm = "OHCIInfoText";

    enum Tags : Zyk::int32
    {
        kInfoTag = 100
    };

    OhciComponent();
    Object* clone() const override { return new OhciComponent; }

    // The report's text from what the database finds.
    static std::string makeReport(const ControllerDatabase& database);
    // Sets "info" to the report of the system (ControllerDatabase's roots from the
    // environment), the first time in the process only.
    void buildReport();

    // Builds the report, then the view: kTextForm from the program's theme, made as high as the
    // report's lines once the window's form has placed it.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;
    // kFitText.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

private:
    static constexpr const char* kFitText = "fitText";
    // The text view made last, until it is fitted to the report.
    Zyk::SharedPtr<Zyk::View> textView;

    static void appendController(std::string& text, Zyk::int32 number, const ControllerRecord& record);
};
