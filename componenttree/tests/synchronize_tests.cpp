// The server's "Synchronize" levels as they are built: which keys a level gets and in which
// order, what "states", "strings" and "ranges" list, and a root with nothing to publish.
#include "componenttree/tests/sessiontestsupport.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/core/archives/attributequeue.h"
#include "framework/core/archives/attributes.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <string>

namespace Vantorin::QX::Test
{
namespace
{

using namespace Zyk;

ZYK_BEGIN_GCC12_STRING_BUILDING
std::string keysOf(const Attributes& list)
{
    // Entries are read by index, so the result keeps the list's order and a comparison checks
    // order as well as content. The separator goes before each key but the first: "id" and
    // "children" give "id children", an empty list gives "".
    std::string keys;
    for (int32 i = 0; i < list.countAttributes(); ++i)
    {
        MutableCString name;
        list.getAttributeName(name, i);
        keys += (keys.empty() ? "" : " ") + std::string(name.str());
    }
    return keys;
}
ZYK_END_GCC12_STRING_BUILDING

Attributes& part(const Attributes& level, const char* key)
{
    auto* found = dynamic_cast<Attributes*>(level.getObject(CString(key)));
    EXPECT_TRUE(found) << key;
    // After the recorded failure callers still get a valid reference, so nested calls go on with
    // an empty list instead of a null pointer. All failing calls share this one object, so nothing
    // may be added to it.
    static Attributes none;
    return found ? *found : none;
}

using Synchronize = SessionTest;

TEST_F(Synchronize, ALevelListsRangesStringsStatesValuesAndChildrenInThatOrder)
{
    // Must come before the tree is built. Disabling this one parameter is what sets ch2 apart from
    // ch1 and gives it the "states" key checked below.
    parameter(*server, "line/ch2/mute")->enable(false);
    MessageAttributes message("Synchronize");
    ASSERT_TRUE(server->buildSynchronize(message, *server));
    EXPECT_EQ(keysOf(message), "id children");
    Attributes& line = part(part(message, "children"), "line");
    EXPECT_EQ(keysOf(part(line, "children")), "ch1 ch2");
    Attributes& ch1 = part(part(line, "children"), "ch1");
    Attributes& ch2 = part(part(line, "children"), "ch2");
    // "pan" (mutable, first) brings "ranges", "mode" (a mutable list) "strings".
    EXPECT_EQ(keysOf(ch1), "ranges strings values");
    EXPECT_EQ(keysOf(ch2), "ranges states strings values");
    EXPECT_EQ(keysOf(part(ch2, "states")), "mute");
    // "pan" and "mode" stand here too: being listed under "ranges" or "strings" does not take a
    // parameter out of "values".
    EXPECT_EQ(keysOf(part(ch1, "values")), "volume pan mute gain label mode colour meter");
    EXPECT_EQ(keysOf(part(ch1, "ranges")), "pan");
    EXPECT_EQ(keysOf(part(part(ch1, "ranges"), "pan")), "min max def");
    auto* modes = dynamic_cast<AttributeQueue*>(part(ch1, "strings").getObject(CString("mode")));
    ASSERT_TRUE(modes);
    EXPECT_EQ(modes->count(), 3);
}

TEST_F(Synchronize, ARootWithNothingToPublishSendsTheMessageNameAlone)
{
    auto empty = makeShared<ServerRootComponent>();
    // The two cases that must leave no trace: a parameter with kRemote switched off and a child
    // without parameters or children.
    empty->getParams().addParam("local", 0)->setState(ConsoloComponent::kRemote, false);
    empty->addChild(new ConsoloComponent(String("plain")));
    MessageAttributes message("Synchronize");
    EXPECT_FALSE(empty->buildSynchronize(message, *empty));
    // The "id" comes from the message's constructor; no empty "values" or "children" key is added.
    EXPECT_EQ(keysOf(message), "id");
}

} // namespace
} // namespace Vantorin::QX::Test
