#include "framework/browser/files/pathselector.h"

#include "framework/components/listparam.h"
#include "framework/core/files/urlwithtitle.h"
#include "platform/base/iparameter.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(PathSelector, Component)
ZYK_DEFINE_CLASS(PathSelectorWithHistory, PathSelector)

PathSelector::PathSelector(const String& name) : Component(name.isEmpty() ? String("PathSelector") : name)
{
    getParams().addString("pathString", kPathStringTag);
    getParams().addParam("selectPath", kSelectPathTag);
}

void PathSelector::setPath(const IUrl& url)
{
    path.assign(url);
    String text;
    path.getNativePath(text);
    getParameterByTag(kPathStringTag)->setValue(Variant(text), false);
    signalChanged();
}

void PathSelector::setEnabled(bool state)
{
    getParameterByTag(kSelectPathTag)->enable(state);
}

PathSelectorWithHistory::PathSelectorWithHistory(const String& name) : PathSelector(name)
{
    getParams().addMenu("pathHistory", kPathHistoryTag);
}

void PathSelectorWithHistory::setPath(const IUrl& url)
{
    PathSelector::setPath(url);
    const int32 index = enterInHistory(url);
    getParameterByTag(kPathHistoryTag)->setValue(Variant(index), false);
}

void PathSelectorWithHistory::setEnabled(bool state)
{
    PathSelector::setEnabled(state);
    getParameterByTag(kPathHistoryTag)->enable(state);
}

int32 PathSelectorWithHistory::enterInHistory(const IUrl& url)
{
    auto* history = static_cast<MenuParam*>(getParameterByTag(kPathHistoryTag));
    auto entry = SharedPtr<UrlWithTitle>::adopt(new UrlWithTitle(url, String()));
    for (int32 i = 0; i < history->countEntries(); ++i)
    {
        Variant value;
        history->getValueAt(value, i);
        if (auto* known = unknown_cast<UrlWithTitle>(value.getObject()); known && known->equals(*entry))
            return i;
    }
    history->appendValue(Variant::heldObject(static_cast<IUrl*>(entry.get())), -1);
    return history->countEntries() - 1;
}

bool PathSelectorWithHistory::paramChanged(IParameter* parameter)
{
    if (parameter->getTag() != kPathHistoryTag)
        return PathSelector::paramChanged(parameter);
    Variant value;
    static_cast<MenuParam*>(parameter)->getSelectedValue(value);
    if (auto* picked = unknown_cast<Url>(value.getObject()))
    {
        const Url url(*picked);
        setPath(url);
    }
    return true;
}

} // namespace Zyk
