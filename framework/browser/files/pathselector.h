// PathSelector shows one folder ("pathString", display only) and lets the user pick another;
// PathSelectorWithHistory adds the menu "pathHistory" of the folders picked before, each once,
// in the order they were first picked (not stored, no length limit). "selectPath", the command
// "Path"/"Select" and the entry "Select..." that the selector adds to its controls' menus ask for
// a folder with the system's folder selector. Forms create them by class name. Main thread only.
#pragma once

#include "framework/components/component.h"
#include "framework/core/files/url.h"

namespace Zyk
{

class PathSelector : public Component
{
    ZYK_DECLARE_CLASS(PathSelector, Component)

    static constexpr int32 kPathStringTag = 100;
    static constexpr int32 kSelectPathTag = 101;

    explicit PathSelector(const String& name = String());

    const Url& getPath() const { return path; }
    // Shows url in "pathString" and signals "changed".
    virtual void setPath(const IUrl& url);
    virtual void setEnabled(bool state);
    // Asks for a folder with the system's folder selector, opening at the path; a chosen one
    // becomes the path.
    void selectFolder();

    // "selectPath" asks for a folder; "pathString" only shows the path.
    bool paramChanged(IParameter* parameter) override;
    // "Path"/"Select" asks for a folder.
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;
    // "extendMenu" of a control's menu: "Select..." after what the menu has.
    void notify(ISubject* subject, IMessage& message) override;

protected:
    Url path;
};

class PathSelectorWithHistory : public PathSelector
{
    ZYK_DECLARE_CLASS(PathSelectorWithHistory, PathSelector)

    static constexpr int32 kPathHistoryTag = 103;

    explicit PathSelectorWithHistory(const String& name = String());

    // The selector's behaviour, then url is entered in the history and selected there.
    void setPath(const IUrl& url) override;
    void setEnabled(bool state) override;
    // A pick in the history becomes the path.
    bool paramChanged(IParameter* parameter) override;

private:
    int32 enterInHistory(const IUrl& url);
};

} // namespace Zyk
