// Current settings dragged where files are expected: the module's converter offers them as a
// preset file still to be written, which writes a preset of those settings where it is asked to.
#include "framework/core/containers/unknownlist.h"
#include "framework/module/objects/objectconverter.h"
#include "framework/module/presets/presetfilepromise.h"
#include "framework/module/tests/presetcomponenttestsupport.h"

namespace
{

using namespace PresetComponentTest;

// Settles the two inputs the converter gets from a mediator here: the proposed name, which differs
// with forFile so a test can tell which variant was asked for, and whether there is a preset
// target at all.
class ProposingMediator final : public SynthMediator
{
public:
    ProposingMediator(FilteredSynth& synth, bool hasTarget) : SynthMediator(synth), hasTarget(hasTarget) {}
    const String& makePresetName(String& name, bool forFile) override
    {
        name = String(forFile ? "Warm Pad" : "Warm Pad (label)");
        return name;
    }
    IUnknown* getPresetTarget() override { return hasTarget ? SynthMediator::getPresetTarget() : nullptr; }

private:
    bool hasTarget;
};

using PresetFilePromiseTest = PresetComponentFixture;

TEST_F(PresetFilePromiseTest, DraggedSettingsArePromisedAsAPresetFileThatHoldsThemWhereverItIsWritten)
{
    auto settings = SharedPtr<ProposingMediator>::adopt(new ProposingMediator(*target, true));
    auto list = makeShared<UnknownList>();
    ASSERT_TRUE(ObjectConverter::instance().collect(*list, static_cast<IPresetMediator*>(settings.get()), 0));
    UnknownPtr<IExportItem> item(list->getFirst());
    UnknownPtr<IFileDescriptor> descriptor(list->getFirst());
    ASSERT_TRUE(item);
    ASSERT_TRUE(descriptor);
    // Both ends being the same object, already known to be non-null, means that exactly one entry
    // was added and that item and descriptor are two interfaces of it.
    EXPECT_EQ(list->getFirst(), list->getLast());

    String text;
    ASSERT_TRUE(item->getName(text));
    // The plain text without "(label)" shows that the name was requested with forFile set; the
    // title below comes from the same variant.
    EXPECT_EQ(text.toUtf8(), "Warm Pad");
    ASSERT_TRUE(descriptor->getTitle(text));
    EXPECT_EQ(text.toUtf8(), "Warm Pad");
    ASSERT_TRUE(descriptor->getFileName(text));
    EXPECT_EQ(text.toUtf8(), "Warm Pad.preset");
    FileType type;
    ASSERT_TRUE(item->getFileType(type));
    EXPECT_TRUE(type == PresetPackageHandler::getPresetFileType());
    EXPECT_FALSE(item->isRemote());

    // Written where the drop asks, it holds the settings of the moment it was written.
    target->edit("cutoff", 440.);
    fs::create_directories(root / "Desktop");
    Url destination;
    destination.setNativePath(String::fromUTF8((root / "Desktop" / "Warm Pad.preset").string().c_str()),
                              IUrl::kFile);
    ASSERT_EQ(item->exportTo(destination, nullptr), kResultOk);
    // The order of edits is the proof: cutoff becomes 440 only after the promise was collected,
    // then 1 after the export, so reading 440 after the restore can come only from the file, and
    // only if the settings were read at export time.
    target->edit("cutoff", 1.);
    ASSERT_TRUE(presets->restorePresetByUrl(destination));
    EXPECT_EQ(target->value("cutoff"), 440.);

    // A promise of nothing writes nothing.
    auto empty = SharedPtr<PresetFilePromise>::adopt(new PresetFilePromise);
    Url nowhere;
    nowhere.setNativePath(String::fromUTF8((root / "Desktop" / "Empty.preset").string().c_str()),
                          IUrl::kFile);
    // A default-constructed promise was given no mediator, so the export has to fail before it
    // creates a file, and there is no name to offer either.
    EXPECT_EQ(empty->exportTo(nowhere, nullptr), kResultFailed);
    EXPECT_FALSE(fs::exists(root / "Desktop" / "Empty.preset"));
    EXPECT_FALSE(empty->getName(text));
}

TEST_F(PresetFilePromiseTest, NothingIsPromisedForAMediatorWithoutTargetOrForWhatIsNoMediator)
{
    auto targetless = SharedPtr<ProposingMediator>::adopt(new ProposingMediator(*target, false));
    auto plain = makeShared<Attributes>();
    // The list needs one common pointer type, so each object is cast to a named interface first
    // and to IUnknown from there. The first entry is a mediator whose target is null, the second
    // an object that is no mediator.
    for (IUnknown* data : {static_cast<IUnknown*>(static_cast<IPresetMediator*>(targetless.get())),
                           static_cast<IUnknown*>(static_cast<IAttributes*>(plain.get()))})
    {
        // A fresh list for each case keeps the emptiness check about that case alone.
        auto list = makeShared<UnknownList>();
        EXPECT_FALSE(ObjectConverter::instance().collect(*list, data, 0));
        EXPECT_TRUE(list->isEmpty());
    }
}

} // namespace
