// A preset manager over memory presets for the tests of what lists presets: it answers queries
// by class category (every preset without one), tells "Zyk.PresetManager" of stores, renames
// and removals as the module's manager does, and holds background requests until the test
// completes them.
#pragma once

#include "framework/core/archives/attributes.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/messaging/message.h"
#include "framework/module/presets/memorypreset.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/base/refcounted.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <vector>

namespace PresetTest
{

using namespace Zyk;

// Calls to the IPresetManager interface are answered from a plain vector of presets. add fills it
// silently, while store, removePreset and renamePreset also send a message through the manager's
// signal atom, after the vector has its new state. requestPresets only queues the observer;
// completeRequests later hands the queued ones a list, so a test decides when an answer arrives
// and can cancel before it. Removing and renaming find a preset by its address and not by its
// name.
class FakePresetManager final : public RefCounted<IPresetManager>
{
public:
    // The order is that of adding, and getPresets keeps it. A renamed preset moves to the end.
    std::vector<SharedPtr<MemoryPreset>> presets;
    // These are plain pointers, so an observer must cancel before it is destroyed. One that asks
    // twice is queued, and later answered, twice.
    std::vector<IObserver*> waiting;

    // A new preset, kept without a signal (as found by a scan).
    MemoryPreset* add(const char* name, const char* subFolder = "", const char* category = "Synth")
    {
        Attributes meta;
        PresetMetaAttributes info(meta);
        info.setTitle(String::fromUTF8(name));
        info.setText(PresetMetaAttributes::kClassCategoryKey, String::fromUTF8(category));
        // Without a sub-folder the attribute is left out instead of being stored as an empty text.
        if (*subFolder)
            info.setSubFolder(String::fromUTF8(subFolder));
        presets.push_back(SharedPtr<MemoryPreset>::adopt(new MemoryPreset(static_cast<IAttributes*>(&meta))));
        // The pointer stays good while the preset is held; growth of the vector moves only the
        // shared pointers and not the presets.
        return presets.back().get();
    }
    // A new preset, announced as the manager announces a stored one.
    MemoryPreset* store(const char* name, const char* subFolder = "", const char* category = "Synth")
    {
        MemoryPreset* preset = add(name, subFolder, category);
        signal(PresetManager::kPresetCreated, preset);
        return preset;
    }
    // Answers every waiting request with its list.
    void completeRequests()
    {
        std::vector<IObserver*> answering;
        // The queue is emptied before anyone is told, so an observer that asks again from inside
        // notify waits for the next call and does not disturb this loop.
        answering.swap(waiting);
        for (IObserver* observer : answering)
        {
            // The query is null, so each observer gets a new list of all presets, whatever it
            // asked for.
            auto list = SharedPtr<IUnknownList>::adopt(getPresets(nullptr, nullptr));
            // The message only borrows the list, which is released at the end of this turn; an
            // observer that needs it longer must take its own reference.
            Message done(PresetManager::kGetPresetsCompleted, Variant::borrowedObject(list.get()));
            observer->notify(nullptr, done);
        }
    }

    IUnknownList* getPresets(IAttributes* query, IProgressNotify*) override
    {
        const String category = query ? PresetMetaAttributes(*query).getClassCategory() : String();
        // The new list passes to the caller, who has to release it, as hasPresets does through
        // adopt.
        auto* list = new UnknownList;
        for (const auto& preset : presets)
            if (category.isEmpty() ||
                PresetMetaAttributes(*preset->getMetaInfo()).getClassCategory() == category)
                list->add(static_cast<IPreset*>(preset.get()), true);
        return list;
    }
    tresult requestPresets(IObserver* observer, IAttributes*) override
    {
        // The query is not kept, and the result says only that the request is queued.
        waiting.push_back(observer);
        return kResultOk;
    }
    void cancelRequests(IObserver* observer) override
    {
        // This drops each entry of the observer, also when it asked more than once; for one that
        // is not waiting nothing happens.
        waiting.erase(std::remove(waiting.begin(), waiting.end(), observer), waiting.end());
    }
    bool hasPresets(IAttributes* query) override
    {
        auto list = SharedPtr<IUnknownList>::adopt(getPresets(query, nullptr));
        return !list->isEmpty();
    }
    bool presetExists(IAttributes*, const String& name) override
    {
        // The attributes play no part: a name counts as taken whatever the category of the preset
        // that has it.
        return std::any_of(presets.begin(), presets.end(),
                           [&](const auto& preset) { return preset->getName().compare(name, false) == 0; });
    }
    bool removePreset(IPreset& preset) override
    {
        // gone keeps the preset alive after it has left the vector, since the signal below only
        // borrows it.
        SharedPtr<MemoryPreset> gone = take(preset);
        if (!gone)
            return false;
        signal(PresetManager::kPresetRemoved, gone.get());
        return true;
    }
    bool renamePreset(IPreset& preset, const String& newName) override
    {
        SharedPtr<MemoryPreset> old = take(preset);
        if (!old)
            return false;
        // Renaming makes a new object from the copied attributes and the new title. Pointers to
        // the old preset no longer match anything in the vector, so they cannot be used to rename
        // or remove it again.
        Attributes meta;
        meta.copyFrom(*old->getMetaInfo());
        PresetMetaAttributes(meta).setTitle(newName);
        presets.push_back(SharedPtr<MemoryPreset>::adopt(new MemoryPreset(static_cast<IAttributes*>(&meta))));
        // Both signals go out after the vector is final. An observer that lists the presets on the
        // removal already finds the new name and no longer the old one.
        signal(PresetManager::kPresetRemoved, old.get());
        signal(PresetManager::kPresetCreated, presets.back().get());
        return true;
    }
    IPreset* convertToPreset(IUnknown*) override { return nullptr; }
    // What openPreset gives for any url (null: nothing).
    SharedPtr<IPreset> opened;
    // A copy of opened is detached, so the caller gets a reference of its own while opened keeps
    // its one, and the call can be repeated.
    IPreset* openPreset(const IUrl&) override { return SharedPtr<IPreset>(opened).detach(); }
    IPreset* openDefaultPreset(IPresetFileHandler&, IAttributes*) override { return nullptr; }
    // The extension of the files taken for presets; empty: no file is one.
    String presetExtension;
    bool isPresetFileType(const FileType& type) override
    {
        return !presetExtension.isEmpty() && type.getExtension().compare(presetExtension, false) == 0;
    }
    void rescan(bool) override {}
    ISearcher* createSearcher(ISearchDescription&) override { return nullptr; }
    void onPresetCreated(const IUrl&, IPreset&) override {}
    void onPresetRemoved(const IUrl&, IPreset&) override {}

private:
    SharedPtr<MemoryPreset> take(IPreset& preset)
    {
        for (auto it = presets.begin(); it != presets.end(); ++it)
            if (static_cast<IPreset*>(it->get()) == &preset)
            {
                // The copy is made before erase destroys the vector's pointer, which may be the
                // last one to the preset.
                SharedPtr<MemoryPreset> found = *it;
                presets.erase(it);
                return found;
            }
        // A preset that is not in the vector gives an empty pointer, which the callers turn into
        // false without a signal.
        return {};
    }
    static void signal(const char* id, IPreset* preset)
    {
        Message message(id, Variant::borrowedObject(preset));
        AtomSignal(PresetManager::kSignalAtom).signal(message);
    }
};

} // namespace PresetTest
