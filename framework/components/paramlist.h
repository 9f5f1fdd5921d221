// ParamList: the ordered parameters a controller owns. It creates parameters by class, connects
// each to the controller with a tag and finds them by name, by tag or as an element of a named
// array ("@meters[3]"). The list holds one reference on each parameter. Main thread only; no
// locks.
#pragma once

#include "framework/core/containers/nameindex.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/cstring.h"

#include <memory>
#include <vector>

namespace Zyk
{

struct IAliasParam;
struct IImageProvider;
struct IParameter;
struct IParamObserver;

class ParamList
{
public:
    // A named array of parameters, found by lookups of "@name[index]"; each element counted.
    class ParamArray
    {
    public:
        explicit ParamArray(const CString& name) : name(name.str()) {}

        const CString& getName() const { return name; }
        int32 count() const { return int32(parameters.size()); }
        IParameter* at(int64 index) const;
        // Takes over the caller's reference; null is ignored.
        void add(IParameter* parameter);

    private:
        friend class ParamList;
        MutableCString name;
        std::vector<SharedPtr<IParameter>> parameters;
    };

    ParamList();
    ParamList(const ParamList&) = delete;
    ParamList& operator=(const ParamList&) = delete;
    virtual ~ParamList();

    // Controller of the parameters added from now on; not counted.
    void setController(IParamObserver* newController) { controller = newController; }
    IParamObserver* getController() const { return controller; }

    // A new parameter with one reference for the caller; null when no class answers the UID (a
    // null UID stands for the IParameter interface's own ID). Made by the class factory.
    virtual IParameter* createParameter(const UIDBytes& classID);

    // Connects the parameter (controller, tag), appends it and takes over the caller's
    // reference; null in, null out. The result is the list's (not counted for the caller), as
    // for every add... below; they return null and append nothing when creation fails.
    IParameter* add(IParameter* parameter, int32 tag);
    // As above; the list keeps the holder's reference (a caller that keeps its own holder shares
    // the parameter with the list).
    IParameter* add(SharedPtr<IParameter> parameter, int32 tag);
    IParameter* addParam(const CString& name, int32 tag);
    IParameter* addFloat(double min, double max, const CString& name, int32 tag);
    IParameter* addInteger(int32 min, int32 max, const CString& name, int32 tag);
    IParameter* addString(const CString& name, int32 tag);
    IParameter* addList(const CString& name, int32 tag);
    IParameter* addMenu(const CString& name, int32 tag);
    IParameter* addColor(const CString& name, int32 tag);
    IParameter* addCommand(const CString& category, const CString& command, const CString& name, int32 tag);
    IImageProvider* addImage(const CString& name, int32 tag);
    IAliasParam* addAlias(const CString& name, int32 tag);

    // A new empty array, owned by the list.
    ParamArray& addArray(const CString& name);

    int32 count() const { return int32(parameters.size()); }
    IParameter* at(int32 index) const;
    // "@array[index]" reads an array's element (an index that is no number reads 0); any other
    // name finds the first parameter of that name, byte for byte; null when not found.
    IParameter* lookup(const CString& name) const;
    // In list order, then in each array in order; null when none.
    IParameter* findParameterByTag(int32 tag) const;
    // Takes the parameter out of the list (or of the first array that holds it); the list's
    // reference goes to the caller. Nothing when it is in neither.
    void remove(IParameter* parameter);
    // As remove, with the list's reference handed back in a holder; empty when the parameter is
    // in neither.
    SharedPtr<IParameter> take(IParameter* parameter);
    void removeAll();
    // Sets or clears kNotifyController on every parameter of the list (not of the arrays).
    void setStateAll(bool on);
    // Every parameter bound to a command (of the list and of its arrays) enables itself when
    // its command would be handled now: after a change that decides that, such as a selection.
    void checkCommands();

protected:
    // Names the created parameter and adds it; null when creation failed.
    IParameter* append(SharedPtr<IParameter> created, const CString& name, int32 tag);

private:
    std::vector<SharedPtr<IParameter>> parameters;
    // Positions by name once the list is long, kept in step with parameters. A parameter named
    // anew after it joined is caught by checking each answer against the parameter's name.
    mutable NameIndex nameIndex;
    std::vector<std::unique_ptr<ParamArray>> arrays;
    IParamObserver* controller = nullptr;

    IParameter* lookupArray(const char* text) const;
    // createParameter's result in a holder.
    SharedPtr<IParameter> createHeld(const UIDBytes& classID);
    IParameter* lookupByName(const CString& name) const;
    const char* nameAt(size_t position) const;
};

} // namespace Zyk
