#include "framework/components/paramcontainer.h"

#include "framework/components/aliasparam.h"
#include "framework/components/colorparam.h"
#include "framework/components/commandparam.h"
#include "framework/components/floatparam.h"
#include "framework/components/imageprovider.h"
#include "framework/components/listparam.h"
#include "framework/components/stringparam.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/persistentattributes.h"
#include "framework/core/archives/storage.h"
#include "framework/core/messaging/message.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <charconv>

namespace Zyk
{

ZYK_DEFINE_CLASS_HIDDEN(ParamContainer, Object)

namespace
{

// A value that a float holds exactly is saved as the double nearest to the float's shortest
// text, so the archive prints "0.001" rather than the widened 0.0010000000474974513 and the text
// reads back to the same float. Other values stay as they are (their shortest double text
// already reads back exactly).
Variant savedValueOf(const Variant& value)
{
    if (value.getType() != Variant::kFloat)
        return value;
    const double exact = value.asDouble();
    const float narrow = static_cast<float>(exact);
    if (static_cast<double>(narrow) != exact)
        return value;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof(text), narrow);
    double shortest = exact;
    if (written.ec != std::errc() || std::from_chars(text, written.ptr, shortest).ec != std::errc() ||
        static_cast<float>(shortest) != narrow)
        return value;
    return Variant(shortest);
}

// A parameter's value as a preset keeps it, and how the list stores it: a text is copied.
Variant storedValueOf(const IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.getType() == Variant::kFloat ? savedValueOf(value) : value;
}

int32 storeFlagsOf(const Variant& value)
{
    return value.getType() == Variant::kString ? IAttributes::kClone : 0;
}

// The attribute ID of a parameter: its name as the list makes names valid. A persistent list
// stores any name as it is.
MutableCString attributeIdOf(const Attributes& attributes, const IParameter& parameter)
{
    // Shares the parameter's own name (copied only if it must be made valid): a preset of
    // thousands of parameters then makes no name of its own for each.
    MutableCString id(parameter.getName());
    if (!attributes.isKindOf(PersistentAttributes::kClass))
        attributes.makeValidName(id);
    return id;
}

MutableCString asciiArg(IMessage& call, int32 index)
{
    String text;
    call.getArg(index).toString(text);
    return MutableCString(text);
}

} // namespace

tresult ParamContainer::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IController, iid, object)
    return Object::queryInterface(iid, object);
}

IParameter* ParamContainer::createParameter(const UIDBytes& classID)
{
    const UID id(classID);
    SharedPtr<Object> made;
    if (id == Parameter::kClass.getClassID())
        made = makeShared<Parameter>();
    else if (id == AliasParam::kClass.getClassID())
        made = makeShared<AliasParam>();
    else if (id == IntParam::kClass.getClassID())
        made = makeShared<IntParam>(0, 100);
    else if (id == FloatParam::kClass.getClassID())
        made = makeShared<FloatParam>(0.0, 100.0);
    else if (id == StringParam::kClass.getClassID())
        made = makeShared<StringParam>();
    else if (id == ListParam::kClass.getClassID())
        made = makeShared<ListParam>();
    else if (id == MenuParam::kClass.getClassID())
        made = makeShared<MenuParam>();
    else if (id == PaletteParam::kClass.getClassID())
        made = makeShared<PaletteParam>();
    else if (id == CommandParam::kClass.getClassID())
        made = makeShared<CommandParam>();
    else if (id == ScrollParam::kClass.getClassID())
        made = makeShared<ScrollParam>(100);
    else if (id == ColorParam::kClass.getClassID())
        made = makeShared<ColorParam>();
    else if (id == ImageProvider::kClass.getClassID())
        made = makeShared<ImageProvider>();
    else
        return ParamList::createParameter(classID);
    void* parameter = nullptr;
    made->queryInterface(IParameter::iid, &parameter);
    return static_cast<IParameter*>(parameter);
}

bool ParamContainer::save(const Storage& storage) const
{
    // Appended without a lookup each, and settled in one pass: a preset's thousands of names
    // otherwise cost a probe of the list's index apiece, and the index's growth on the way.
    Attributes& attributes = storage.getAttributes();
    for (int32 i = 0; i < count(); ++i)
        if (at(i)->getState(IParameter::kStorable))
        {
            const Variant value = storedValueOf(*at(i));
            attributes.appendTakingID(attributeIdOf(attributes, *at(i)), value, storeFlagsOf(value));
        }
    attributes.mergeAppended();
    return true;
}

bool ParamContainer::load(const Storage& storage)
{
    const Attributes& attributes = storage.getAttributes();
    for (int32 i = 0; i < count(); ++i)
        if (at(i)->getState(IParameter::kStorable))
            loadParam(attributes, *at(i), true);
    return true;
}

bool ParamContainer::loadParam(const Attributes& list, IParameter& parameter, bool update)
{
    Variant value;
    if (!list.getAttribute(value, attributeIdOf(list, parameter)))
        return false;
    Parameter::assignValue(parameter, value, update);
    return true;
}

void ParamContainer::saveParam(Attributes& list, const IParameter& parameter)
{
    const Variant value = storedValueOf(parameter);
    list.setAttribute(attributeIdOf(list, parameter), value, storeFlagsOf(value));
}

IParameter* ParamContainer::invokeAdd(IMessage& call, bool& handled)
{
    handled = true;
    const int32 tag = count() + kScriptTagBase;
    if (isMessage(call, "add"))
    {
        UnknownPtr<IParameter> candidate{call.getArg(0).getObject()};
        if (!candidate)
            return nullptr;
        return add(SharedPtr<IParameter>(candidate.get()), 0);
    }
    if (isMessage(call, "addParam"))
        return addParam(asciiArg(call, 0), tag);
    if (isMessage(call, "addString"))
        return addString(asciiArg(call, 0), tag);
    if (isMessage(call, "addList"))
        return addList(asciiArg(call, 0), tag);
    if (isMessage(call, "addMenu"))
        return addMenu(asciiArg(call, 0), tag);
    if (isMessage(call, "addColor"))
        return addColor(asciiArg(call, 0), tag);
    if (isMessage(call, "addAlias"))
        return UnknownPtr<IParameter>(addAlias(asciiArg(call, 0), tag)).get();
    if (isMessage(call, "addFloat"))
        return addFloat(call.getArg(0).asDouble(), call.getArg(1).asDouble(), asciiArg(call, 2), tag);
    if (isMessage(call, "addInteger"))
        return addInteger(call.getArg(0).asInt(), call.getArg(1).asInt(), asciiArg(call, 2), tag);
    if (isMessage(call, "addCommand"))
        return addCommand(asciiArg(call, 0), asciiArg(call, 1), asciiArg(call, 2), 0);
    handled = false;
    return nullptr;
}

bool ParamContainer::invokeMethod(Variant& result, IMessage& call)
{
    const char* method = call.getID().str();
    if (method[0] == 'a' && method[1] == 'd' && method[2] == 'd')
    {
        bool known = false;
        IParameter* added = invokeAdd(call, known);
        if (added)
        {
            added->setState(IParameter::kStorable, true);
            added->setState(IParameter::kRemote, true);
        }
        result.clear();
        result.setObject(added);
        return known;
    }
    if (isMessage(call, "remove"))
    {
        if (IParameter* found = lookup(asciiArg(call, 0)))
        {
            take(found); // the taken reference ends with the holder
            result = Variant(int64(1));
        }
        return true;
    }
    if (isMessage(call, "lookup"))
    {
        result.clear();
        result.setObject(lookup(asciiArg(call, 0)));
        return true;
    }
    return Object::invokeMethod(result, call);
}

} // namespace Zyk
