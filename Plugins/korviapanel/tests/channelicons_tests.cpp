// The channel icons as the panel's theme ships them: the palette's categories and ids (which
// the mixers store, so they never change), the titles it shows, and what choosing an icon in a
// strip's picker does to the channel: its icon id, its picture and the user name it derives.
#include "Plugins/korviapanel/channels/kvchannelcomponent.h"
#include "Plugins/korviapanel/channels/kvchannelicons.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "componenttree/model/channelgroup.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using Vantorin::Quillon::Test::loadDefinitions;
using Vantorin::Quillon::Test::textOf;

namespace
{

// Every icon's id in palette order: what the mixers store.
const std::vector<std::string> kIds = {"Brass/Brass Section",
                                       "Brass/French Horn",
                                       "Brass/Trombone",
                                       "Brass/Trumpet",
                                       "Brass/Tuba",
                                       "Drums/Drum Pad",
                                       "Drums/Drum Set",
                                       "Drums/Floor Tom",
                                       "Drums/Hi Hat",
                                       "Drums/High Tom",
                                       "Drums/Kick In",
                                       "Drums/Kick Out",
                                       "Drums/Kick",
                                       "Drums/Mid Tom",
                                       "Drums/Overheads",
                                       "Drums/Rack Tom",
                                       "Drums/Snare Bottom",
                                       "Drums/Snare Top",
                                       "Drums/Snare",
                                       "Guitars/Acoustic",
                                       "Guitars/Banjo",
                                       "Guitars/Bass",
                                       "Guitars/Dobro",
                                       "Guitars/Electric",
                                       "Guitars/Guitars",
                                       "Guitars/Mandolin",
                                       "Guitars/Pedal Steel",
                                       "Guitars/Ukulele",
                                       "Keyboards/Keyboards",
                                       "Keyboards/Keys",
                                       "Keyboards/Organ",
                                       "Keyboards/Piano",
                                       "Keyboards/Pipe Organ",
                                       "Keyboards/Synth",
                                       "Keyboards/Vibraphone",
                                       "Other/Band",
                                       "Other/Beard",
                                       "Other/Computer",
                                       "Other/DI Box",
                                       "Other/Empty",
                                       "Other/External Fx",
                                       "Other/FireWire",
                                       "Other/iPad",
                                       "Other/iPod",
                                       "Other/Metronome",
                                       "Other/Microphone",
                                       "Other/Mix",
                                       "Other/Rock",
                                       "Other/Talkback",
                                       "Other/Wireless Mic",
                                       "Percussion/Bongos",
                                       "Percussion/Congas",
                                       "Percussion/Cow Bell",
                                       "Percussion/Misc Perc",
                                       "Percussion/Shakers",
                                       "Percussion/Tambourine",
                                       "Percussion/Timbales",
                                       "Percussion/Triangle",
                                       "Percussion/Washboard",
                                       "Strings/Cello",
                                       "Strings/Harp",
                                       "Strings/String Section",
                                       "Strings/Upright Bass",
                                       "Strings/Violin",
                                       "Vocals/Choir",
                                       "Vocals/Crowd Ambient",
                                       "Vocals/Speech",
                                       "Vocals/Vocal Que",
                                       "Vocals/VocalMic",
                                       "Vocals/Vocals",
                                       "Woodwinds/Bassoon",
                                       "Woodwinds/Clarinet",
                                       "Woodwinds/Flute",
                                       "Woodwinds/Oboe",
                                       "Woodwinds/Sax",
                                       "Woodwinds/Woodwinds"};

// The icons whose names are products or brands, with the generic titles the panel shows.
const std::map<std::string, std::string> kRetitled = {{"Guitars/Dobro", "Resonator Guitar"},
                                                      {"Other/FireWire", "Audio Interface"},
                                                      {"Other/iPad", "Tablet"},
                                                      {"Other/iPod", "Media Player"}};

std::string lower(std::string text)
{
    // The character is taken as unsigned because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Loads the definitions and the theme once for the suite and gives each test a fresh panel without
// a mixer behind it. Tests choose icons through a strip's picker, or set parameters directly, and
// then read the strip's icon id, picture and user name.
class ChannelIconsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Definitions and theme come before the first panel, since the palette is read from the
        // theme and the channels are made from the definitions.
        ASSERT_TRUE(loadDefinitions());
        RuntimeEnvironment::instance().setApplicationId("korviapanel");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8(
                    (std::string("file://") + KORVIAPANEL_RESOURCES + "/korviapanel.theme/").c_str()),
                Url::kFolder)));
    }
    void SetUp() override
    {
        panel = makeShared<ZarnMixerComponent>();
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    }
    void TearDown() override
    {
        // The counterpart of initialize, called while the fixture still holds the panel.
        panel->terminate();
        panel.reset();
    }

    SharedPtr<ZarnMixerComponent> panel;
    // One palette for the whole process. The current category it remembers outlives a test, so a
    // test that depends on it has to set it first.
    KVChannelIcons& icons = KVChannelIcons::instance();

    KVChannelComponent& channel(KVMixerComponent::GroupIndex group, int32 index)
    {
        auto* found = unknown_cast<KVChannelComponent>(
            static_cast<IObjectNode*>(panel->getChannelGroup(group)->getChild(index)));
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // A click on the icon of that id in the channel's picker, its category shown first.
    void choose(KVChannelComponent& strip, const std::string& id)
    {
        // The category is the part of the id before the slash, "Drums" for "Drums/Kick". It is set
        // first because the picker lists only the icons of the strip's category.
        strip.findParameter("channelCategory")
            ->setValue(Variant::held(String::fromUTF8(id.substr(0, id.find('/')).c_str())), true);
        KVChannelIconList* list = strip.getIconList();
        ASSERT_NE(list, nullptr);
        for (int32 row = 0; row < list->countItems(); ++row)
        {
            MutableCString rowId;
            // A row gives its picture, not its id, so the id is looked up from the picture. The
            // comparison is exact, including upper and lower case.
            if (icons.getIconId(rowId, list->getItemAt(row)->getIcon()) && id == rowId.str())
            {
                // The click alone has to set the icon, the picture and the name; nothing is
                // written to those parameters here.
                list->onColumnClick(ItemIndex::fromRow(row), 0, ColumnClick{});
                return;
            }
        }
        // Reached only if no row matched. The failure names the id, and the caller's own checks
        // then fail too.
        ADD_FAILURE() << "no icon " << id << " in the picker";
    }
    static IUnknown* shownImage(KVChannelComponent& strip)
    {
        // Returns the bare pointer, so a test can compare it with the palette's picture by
        // identity. It is null when the strip shows no icon.
        return UnknownPtr<IImageProvider>(strip.findParameter("channelIcon"))->getImage();
    }
};

} // namespace

TEST_F(ChannelIconsTest, ThePaletteListsNineCategoriesAndTheirIconsUnderStableIds)
{
    std::vector<std::string> categories;
    // Ten entries: the nine real categories with "All" in front of them.
    for (const String& name : icons.getCategories())
        categories.push_back(name.toUtf8());
    EXPECT_EQ(categories, (std::vector<std::string>{"All", "Brass", "Drums", "Guitars", "Keyboards", "Other",
                                                    "Percussion", "Strings", "Vocals", "Woodwinds"}));
    std::vector<std::string> ids;
    for (const KVChannelIcons::Entry& entry : icons.getPalette())
    {
        ids.push_back(entry.id.str());
        // The category must equal the id's first part. The picker relies on this, as does choose,
        // which cuts the category out of the id.
        EXPECT_EQ(entry.category.toUtf8(), ids.back().substr(0, ids.back().find('/')));
    }
    // Order counts as well as content. Since the ids are stored by the mixers, a changed one would
    // leave stored channels without their picture.
    EXPECT_EQ(ids, kIds);

    // A category and the number of icons it must hold. An empty category means the same as "All",
    // and an unknown one gives an empty list and no error. The 76 are the sum over the nine
    // categories.
    struct Case
    {
        const char* category;
        std::size_t icons;
    };
    for (const Case& c : {Case{"All", 76}, Case{"", 76}, Case{"Drums", 14}, Case{"Brass", 5},
                          Case{"Other", 15}, Case{"Woodwinds", 6}, Case{"Nothing", 0}})
        EXPECT_EQ(icons.getIconsInCategory(String(c.category)).size(), c.icons) << c.category;
    // Index 7 is the eighth drum icon. "Kick" follows "Kick In" and "Kick Out" in the palette, so
    // its place can't be told from plain alphabetical order.
    EXPECT_EQ(icons.findImage(CString("Drums/Kick")), icons.getIconsInCategory(String("Drums"))[7]);
    EXPECT_EQ(icons.findImage(CString("Drums/kick")), nullptr); // ids compare byte by byte
    EXPECT_EQ(icons.findImage(CString("")), nullptr);
}

TEST_F(ChannelIconsTest, NoTitleNamesAProductOrBrand)
{
    for (const KVChannelIcons::Entry& entry : icons.getPalette())
    {
        const std::string id = entry.id.str(), title = entry.title.toUtf8();
        SCOPED_TRACE(id);
        // The brands are in lower case because the title is lowered before the search, so "iPad"
        // is found in whatever spelling.
        for (const char* brand : {"ipad", "ipod", "firewire", "dobro", "apple"})
            EXPECT_EQ(lower(title).find(brand), std::string::npos);
        auto retitled = kRetitled.find(id);
        // The title is the id's part after the slash, "Tuba" for "Brass/Tuba", unless the table
        // gives another, as "Tablet" for "Other/iPad". A newly retitled icon therefore needs an
        // entry there.
        EXPECT_EQ(title, retitled != kRetitled.end() ? retitled->second : id.substr(id.find('/') + 1));
    }
}

TEST_F(ChannelIconsTest, AnIconChosenOnAStripGivesItsNameUntilTheUserNamesTheChannel)
{
    // Index 2 is the third line channel, hence the number 3 in the names below.
    KVChannelComponent& input = channel(KVMixerComponent::kLine, 2);
    IParameter* iconId = input.getParameterByTag(KVChannelComponent::kTagIconId);
    IParameter* userName = input.getParameterByTag(KVChannelComponent::kTagUserName);
    ASSERT_TRUE(iconId && userName);
    // The strip starts with its default name, because an icon replaces only a default name or one
    // that an earlier icon gave.
    userName->setValue(Variant::held(input.getDefaultName()), true);
    ASSERT_EQ(textOf(userName), "Ch. 3");

    choose(input, "Drums/Kick");
    EXPECT_EQ(textOf(iconId), "Drums/Kick");
    // The derived name is the channel's number and the icon's title, not its id.
    EXPECT_EQ(textOf(userName), "3. Kick");
    EXPECT_EQ(shownImage(input), icons.findImage(CString("Drums/Kick")));
    // Another icon: the name the first one gave follows; a retitled icon names by its title.
    choose(input, "Other/iPad");
    EXPECT_EQ(textOf(iconId), "Other/iPad");
    EXPECT_EQ(textOf(userName), "3. Tablet");
    // An aux bus is numbered too, an FX bus is not.
    struct Case
    {
        KVMixerComponent::GroupIndex group;
        int32 index;
        const char* id;
        const char* name;
    };
    // Index 4 on the aux buses gives "5. Choir", while the effects bus takes the bare title
    // "External Fx". Both start from their default names, like the line channel above.
    for (const Case& c : {Case{KVMixerComponent::kAux, 4, "Vocals/Choir", "5. Choir"},
                          Case{KVMixerComponent::kFxBus, 1, "Other/External Fx", "External Fx"}})
    {
        KVChannelComponent& bus = channel(c.group, c.index);
        IParameter* busName = bus.getParameterByTag(KVChannelComponent::kTagUserName);
        busName->setValue(Variant::held(bus.getDefaultName()), true);
        choose(bus, c.id);
        EXPECT_EQ(textOf(busName), c.name);
    }

    // A reset on the mixer clears the icon and restores the number name.
    input.getParameterByTag(KVChannelComponent::kTagResetEQDyn)->setValue(Variant(int32(1)), true);
    EXPECT_EQ(textOf(iconId), "");
    EXPECT_EQ(shownImage(input), nullptr);
    EXPECT_EQ(textOf(userName), "Ch. 3");

    // A name the user typed stays whatever icon is chosen.
    userName->setValue(Variant::held(String("Lead Vox")), true);
    choose(input, "Vocals/VocalMic");
    EXPECT_EQ(textOf(userName), "Lead Vox");
    EXPECT_EQ(textOf(iconId), "Vocals/VocalMic");
    // An id no icon has shows no picture.
    iconId->setValue(Variant::held(String("Drums/Cajon")), true);
    EXPECT_EQ(shownImage(input), nullptr);
    EXPECT_EQ(textOf(userName), "Lead Vox");
}

TEST_F(ChannelIconsTest, TheIconListFollowsTheChannelsCategoryAndAChannelWithoutOneTakesTheLastShown)
{
    KVChannelComponent& first = channel(KVMixerComponent::kLine, 0);
    // The list object stays the same for the whole test and changes its rows with the channel's
    // category, so the pointer is fetched only once.
    KVChannelIconList* list = first.getIconList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->countItems(), 76); // no category yet: all of them
    first.findParameter("channelCategory")->setValue(Variant::held(String("Strings")), true);
    // The five string icons, starting with the cello as in the palette.
    ASSERT_EQ(list->countItems(), 5);
    EXPECT_EQ(list->getItemAt(0)->getTitle().toUtf8(), "Cello");
    EXPECT_EQ(list->getItemAt(0)->getIcon(), icons.findImage(CString("Strings/Cello")));

    // Picking a category in the category list makes it the current one.
    KVChannelIconCaterories* categories = first.getIconCategories();
    ASSERT_NE(categories, nullptr);
    // "All" and the nine real categories, in the palette's order.
    ASSERT_EQ(categories->countItems(), 10);
    // Counting from zero with "All" as row 0, row 6 is "Percussion".
    categories->onColumnClick(ItemIndex::fromRow(6), 0, ColumnClick{});
    EXPECT_EQ(textOf(first.findParameter("channelCategory")), "Percussion");
    // The click went to the category list, yet the icon list follows, because both are tied to the
    // same category parameter.
    EXPECT_EQ(list->countItems(), 9);
    // The choice is also kept in the shared palette, which is how it reaches the second channel
    // below.
    EXPECT_EQ(icons.getCurrentCategory().toUtf8(), "Percussion");
    // A channel without a category that gets an icon takes the last category shown.
    KVChannelComponent& second = channel(KVMixerComponent::kLine, 1);
    // The id is written straight to the parameter, without the picker, so no category is chosen
    // along with it.
    second.getParameterByTag(KVChannelComponent::kTagIconId)
        ->setValue(Variant::held(String("Drums/Snare")), true);
    // The icon is a drum, yet the channel gets "Percussion": the last category shown counts, not
    // the one in the icon's id.
    EXPECT_EQ(textOf(second.findParameter("channelCategory")), "Percussion");
}
