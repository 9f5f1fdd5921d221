/*
 * Creates parameters, connects them to a controller and answers lookups by name, tag or array
 * element. The typed add methods share one path: createHeld makes the object, the method
 * configures it, append names it, and add connects it, stores it and extends the name index. The
 * controller has to be set before the adding, because add passes on the one held at that moment.
 * Name lookups treat the index as a hint and a scan of the list as the final word. Array elements
 * stay outside the index and are not connected here.
 */
#include "framework/components/paramlist.h"

#include "framework/components/aliasparam.h"
#include "framework/components/builtinclasses.h"
#include "framework/components/colorparam.h"
#include "framework/components/commandparam.h"
#include "framework/components/floatparam.h"
#include "framework/components/imageprovider.h"
#include "framework/components/listparam.h"
#include "framework/components/stringparam.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Zyk
{

// The index stays 64 bits wide until it has been checked, so 4294967296 from a lookup text gives
// null instead of wrapping round to element 0.
IParameter* ParamList::ParamArray::at(int64 index) const
{
    return (index >= 0 && index < int64(parameters.size())) ? parameters[size_t(index)].get() : nullptr;
}

// Unlike ParamList::add this does not connect the parameter: the caller sets its tag and
// controller if it needs them.
void ParamList::ParamArray::add(IParameter* parameter)
{
    if (parameter)
        parameters.push_back(SharedPtr<IParameter>::adopt(parameter));
}

ParamList::ParamList() = default;

ParamList::~ParamList()
{
    removeAll();
}

IParameter* ParamList::createParameter(const UIDBytes& classID)
{
    const UIDBytes& wanted = (UID(classID) == UID()) ? IParameter::iid : classID;
    void* object = nullptr;
    // The instance is requested under IParameter::iid, so the void pointer holds exactly an
    // IParameter pointer and the cast below is valid. Asking for another interface would need
    // another cast.
    if (BuiltInClasses::createInstance(wanted, IParameter::iid, &object) != kResultOk)
        return nullptr;
    return static_cast<IParameter*>(object);
}

IParameter* ParamList::add(IParameter* parameter, int32 tag)
{
    // A null pointer becomes an empty holder, which the overload refuses.
    return add(SharedPtr<IParameter>::adopt(parameter), tag);
}

IParameter* ParamList::add(SharedPtr<IParameter> parameter, int32 tag)
{
    if (!parameter)
        return nullptr;
    // Tag and controller are fixed here; a later setController does not reach parameters that have
    // already joined.
    parameter->connect(controller, tag);
    parameters.push_back(std::move(parameter));
    // The argument was moved from, so the pointer is read back from the vector. The index then
    // receives the new position, 4 for the fifth parameter.
    IParameter* added = parameters.back().get();
    nameIndex.appended(added->getName().str(), parameters.size() - 1, [this](size_t i) { return nameAt(i); });
    return added;
}

IParameter* ParamList::append(SharedPtr<IParameter> created, const CString& name, int32 tag)
{
    if (!created)
        return nullptr;
    // The name has to be set before add, which enters the parameter in the index under the name it
    // has by then.
    created->setName(name);
    return add(std::move(created), tag);
}

SharedPtr<IParameter> ParamList::createHeld(const UIDBytes& classID)
{
    // createParameter is virtual, so an override in a subclass supplies the objects for all the
    // typed add methods. The holder releases the object if it never reaches the list.
    return SharedPtr<IParameter>::adopt(createParameter(classID));
}

IParameter* ParamList::addParam(const CString& name, int32 tag)
{
    return append(createHeld(Parameter::kClass.getClassID()), name, tag);
}

IParameter* ParamList::addFloat(double min, double max, const CString& name, int32 tag)
{
    SharedPtr<IParameter> parameter = createHeld(FloatParam::kClass.getClassID());
    if (parameter)
    {
        // The range is set before append connects the parameter, so the controller first meets it
        // with its range in place.
        parameter->setMin(Variant(min));
        parameter->setMax(Variant(max));
    }
    return append(std::move(parameter), name, tag);
}

IParameter* ParamList::addInteger(int32 min, int32 max, const CString& name, int32 tag)
{
    SharedPtr<IParameter> parameter = createHeld(IntParam::kClass.getClassID());
    if (parameter)
    {
        parameter->setMin(Variant(int64(min)));
        parameter->setMax(Variant(int64(max)));
    }
    return append(std::move(parameter), name, tag);
}

IParameter* ParamList::addString(const CString& name, int32 tag)
{
    return append(createHeld(StringParam::kClass.getClassID()), name, tag);
}

IParameter* ParamList::addList(const CString& name, int32 tag)
{
    return append(createHeld(ListParam::kClass.getClassID()), name, tag);
}

IParameter* ParamList::addMenu(const CString& name, int32 tag)
{
    return append(createHeld(MenuParam::kClass.getClassID()), name, tag);
}

IParameter* ParamList::addColor(const CString& name, int32 tag)
{
    return append(createHeld(ColorParam::kClass.getClassID()), name, tag);
}

IParameter* ParamList::addCommand(const CString& category, const CString& command, const CString& name,
                                  int32 tag)
{
    SharedPtr<IParameter> parameter = createHeld(CommandParam::kClass.getClassID());
    if (parameter)
        if (UnknownPtr<ICommandParameter> commandPart{parameter.get()})
            commandPart->setCommand(category, command);
    return append(std::move(parameter), name, tag);
}

IImageProvider* ParamList::addImage(const CString& name, int32 tag)
{
    IParameter* added = append(createHeld(ImageProvider::kClass.getClassID()), name, tag);
    return UnknownPtr<IImageProvider>(added).get(); // the list keeps the object alive
}

IAliasParam* ParamList::addAlias(const CString& name, int32 tag)
{
    IParameter* added = append(createHeld(AliasParam::kClass.getClassID()), name, tag);
    return UnknownPtr<IAliasParam>(added).get(); // the list keeps the object alive
}

ParamList::ParamArray& ParamList::addArray(const CString& name)
{
    // Each array is allocated on its own, so the returned reference stays valid when the vector of
    // arrays grows. It ends with removeAll or the list.
    arrays.push_back(std::make_unique<ParamArray>(name));
    return *arrays.back();
}

IParameter* ParamList::at(int32 index) const
{
    return (index >= 0 && index < count()) ? parameters[size_t(index)].get() : nullptr;
}

// For "@meters[3]" the bracket is at offset 7, so nameLength is 6 and the index text is "3". Text
// after the closing bracket is ignored. The first array of that name decides: an index outside it
// gives null, even if a later array has the same name.
IParameter* ParamList::lookupArray(const char* text) const
{
    // text is "@name[index]..." with "[" before the first "]".
    const char* open = std::strchr(text, '[');
    const char* close = std::strchr(open, ']');
    const size_t nameLength = size_t(open - (text + 1));
    int64 index = 0;
    if (!String(std::string(open + 1, close).c_str()).getIntValue(index))
        index = 0; // text that is no number reads the first element
    for (const auto& array : arrays)
    {
        const char* arrayName = array->getName().str();
        // Comparing lengths first keeps memcmp inside both texts and stops "meter" from matching
        // "meters".
        if (std::strlen(arrayName) == nameLength && std::memcmp(arrayName, text + 1, nameLength) == 0)
            return array->at(index);
    }
    return nullptr;
}

IParameter* ParamList::lookup(const CString& name) const
{
    const char* text = name.str();
    if (text[0] == '@')
    {
        const char* open = std::strchr(text, '[');
        const char* close = std::strchr(text, ']');
        // A name such as "@meters" without brackets in this order is looked up as an ordinary
        // name. With them, the array's answer is final and the list is not searched.
        if (open && close && open < close)
            return lookupArray(text);
    }
    return lookupByName(name);
}

const char* ParamList::nameAt(size_t position) const
{
    // There is no range check: positions have to be below the current count.
    return parameters[position]->getName().str();
}

// Suppose the parameter at position 40 is renamed from "gain" to "level". If the index still
// answers 40 for "gain", the name check fails, the index is dropped and the scan decides. If it
// has no entry for "level", the scan still finds the parameter, so a miss in the index is no proof
// of absence.
IParameter* ParamList::lookupByName(const CString& name) const
{
    if (NameIndex::usesIndex(parameters.size()))
    {
        int32 position =
            nameIndex.find(name.str(), parameters.size(), [this](size_t i) { return nameAt(i); });
        if (position >= 0 && parameters[size_t(position)]->getName() == name)
            return parameters[size_t(position)].get();
        // Absent, or a parameter was named anew: the scan below answers, and the index is
        // rebuilt from the names as they are now.
        if (position >= 0)
            nameIndex.clear();
    }
    for (const auto& parameter : parameters)
        if (parameter->getName() == name)
            return parameter.get();
    return nullptr;
}

// Tags need not be unique; the first match wins, and list parameters come before array elements.
IParameter* ParamList::findParameterByTag(int32 tag) const
{
    for (const auto& parameter : parameters)
        if (parameter->getTag() == tag)
            return parameter.get();
    for (const auto& array : arrays)
        for (const auto& parameter : array->parameters)
            if (parameter->getTag() == tag)
                return parameter.get();
    return nullptr;
}

void ParamList::remove(IParameter* parameter)
{
    // Letting the holder go out of scope would release the reference; detach leaves it counted for
    // the caller, who now has to release it.
    take(parameter).detach(); // the list's reference goes to the caller
}

SharedPtr<IParameter> ParamList::take(IParameter* parameter)
{
    // Only addresses are compared, so a pointer that is not held here is never dereferenced. The
    // parameter that is taken stays connected to its controller.
    auto matches = [parameter](const SharedPtr<IParameter>& held) { return held.get() == parameter; };
    auto found = std::find_if(parameters.begin(), parameters.end(), matches);
    if (found != parameters.end())
    {
        // The name as the index knows it may have changed since: start the index afresh.
        nameIndex.clear();
        // Moving the reference out first leaves an empty holder for erase to destroy, so the
        // parameter survives. Erasing also shifts the later positions: taking 2 of five moves 3
        // and 4 down to 2 and 3.
        SharedPtr<IParameter> taken = std::move(*found);
        parameters.erase(found);
        return taken;
    }
    for (const auto& array : arrays)
    {
        auto inArray = std::find_if(array->parameters.begin(), array->parameters.end(), matches);
        if (inArray != array->parameters.end())
        {
            SharedPtr<IParameter> taken = std::move(*inArray);
            array->parameters.erase(inArray);
            return taken;
        }
    }
    return {};
}

void ParamList::removeAll()
{
    // Emptied first, so that a parameter's destructor never sees a half-emptied list.
    std::vector<SharedPtr<IParameter>> old;
    old.swap(parameters);
    nameIndex.clear();
    std::vector<std::unique_ptr<ParamArray>> oldArrays;
    // Locals are destroyed in reverse order, so the array elements are released before the list's
    // parameters, both after the members are empty. References obtained from addArray are invalid
    // from then on.
    oldArrays.swap(arrays);
}

void ParamList::setStateAll(bool on)
{
    for (const auto& parameter : parameters)
        parameter->setState(IParameter::kNotifyController, on);
}

// updateEnabled must not add or remove parameters, since that would invalidate the iterators of
// these loops.
void ParamList::checkCommands()
{
    auto check = [](IParameter* parameter)
    {
        if (UnknownPtr<ICommandParameter> command{parameter})
            command->updateEnabled();
    };
    for (const auto& parameter : parameters)
        check(parameter.get());
    for (const auto& array : arrays)
        for (const auto& parameter : array->parameters)
            check(parameter.get());
}

} // namespace Zyk
