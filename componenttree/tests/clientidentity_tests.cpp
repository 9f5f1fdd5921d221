// The names a client introduces itself with: each part from what the system tells, the host
// program's names from "hostapp", and what a server keeps of them after a "Subscribe".
#include "componenttree/client/clientidentity.h"
#include "componenttree/client/sha256.h"
#include "componenttree/tests/sessiontestsupport.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zyk;
using namespace Vantorin::QX;

namespace
{

// Checks the digest code, then the identity texts a client introduces itself with, and last the
// same texts as a server's record holds them after a real subscription. The host's names are
// looked up in the process-wide object table, so PublishedHost places an object there for one
// scope and takes it out again. The lookup must run inside that scope, which is why each table row
// publishes first and then reads the identity or subscribes a client. The texts about the computer
// itself are expected to be the same with or without a host.
std::string hex(const Sha256::Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Each byte gives two digits, high nibble first: 0xe3 becomes digits[14] and digits[3], "e3".
    // Because the loop variable is unsigned, the shift cannot give a negative index.
    for (uint8 byte : digest)
        text += {digits[byte >> 4], digits[byte & 15]};
    return text;
}

// Fills in all four texts. The tests expect the id back as clientInternalName and the title as
// clientName, while version and company are seen only through registerWithHostApp.
class HostApplication : public Uncounted<IApplicationInfo>
{
public:
    void getApplicationInfo(ApplicationInfo& info) override
    {
        info.id = String("zyk.testhost");
        info.title = String("Test Host");
        info.version = String("1.2.3.4");
        info.company = String("Maker");
    }
};

// Can be registered and found under the name, but offers no IApplicationInfo, so the lookup
// succeeds and the question for the description does not.
class NotAnApplication : public Uncounted<IUnknown>
{
};

// Publishes an object as "hostapp" for one scope.
class PublishedHost
{
public:
    explicit PublishedHost(IUnknown* object) : object(object)
    {
        // Null publishes nothing, which lets one loop cover the rows with and without a host.
        if (object)
        {
            // A constructor cannot use the ASSERT macros, since they return from the function; a
            // failed registration is reported and the test runs on.
            EXPECT_EQ(GetObjectTable().registerObject(object, UIDBytes(), "hostapp", 0), kResultOk);
        }
    }
    ~PublishedHost()
    {
        // Runs under the same condition as the registration, so an object that was never put into
        // the table is not taken out.
        if (object)
            GetObjectTable().unregisterObject(object);
    }

private:
    // Not owned. The object has to outlive this guard, so the tests declare it before the loop
    // that creates the guards.
    IUnknown* object;
};

} // namespace

TEST(Sha256, GivesTheKnownDigestsAndKeyedDigests)
{
    // The rows are picked for the block size of 64 bytes. A message of 56 bytes needs one byte of
    // padding mark and eight of length, 65 in all, and so spills into a second block; the key of
    // 131 bytes is longer than one block and takes the path that shortens it first.
    struct Row
    {
        const char* name;
        std::string key; // empty: a plain digest
        std::string message;
        const char* expected;
    } rows[] = {
        {"empty", "", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"56 bytes need a second block", "", std::string(56, 'a'),
         "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {"keyed", "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"a key longer than a block is hashed first", std::string(131, '\xaa'),
         "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const Row& row : rows)
    {
        // The key alone chooses the function, so this table cannot express a keyed digest with an
        // empty key.
        const Sha256::Digest digest = row.key.empty() ? Sha256::digest(row.message.data(), row.message.size())
                                                      : Sha256::hmac(row.key.data(), row.key.size(),
                                                                     row.message.data(), row.message.size());
        EXPECT_EQ(hex(digest), row.expected) << row.name;
    }
}

TEST(ClientIdentity, TheHostNamesComeOnlyFromAHostappThatDescribesItself)
{
    HostApplication host;
    NotAnApplication other;
    struct Row
    {
        const char* name;
        IUnknown* published;
        bool described;
        const char* internalName;
        const char* clientName;
    } rows[] = {
        {"no hostapp: both names empty", nullptr, false, "", ""},
        {"a hostapp that is no application: both names empty", &other, false, "", ""},
        {"the host's id and title", &host, true, "zyk.testhost", "Test Host"},
    };
    for (const Row& row : rows)
    {
        // Lives for one pass of the loop: the object leaves the table before the next row
        // publishes its own.
        PublishedHost published(row.published);
        // The starting text shows whether a refused call writes to its output: it must still be
        // there when no host describes itself.
        String id("unchanged"), title, version, company;
        EXPECT_EQ(registerWithHostApp(id, title, version, company), row.described) << row.name;
        if (row.described)
        {
            EXPECT_EQ(version.toUtf8(), "1.2.3.4") << row.name;
            EXPECT_EQ(company.toUtf8(), "Maker") << row.name;
        }
        else
        {
            EXPECT_EQ(id.toUtf8(), "unchanged") << row.name;
        }

        // Read while the guard still holds the object in the table, since the two host names are
        // expected from it.
        const ClientIdentity identity = ClientIdentity::ofThisComputer();
        EXPECT_EQ(identity.clientInternalName.toUtf8(), row.internalName) << row.name;
        EXPECT_EQ(identity.clientName.toUtf8(), row.clientName) << row.name;
        // The type is no host name, so it has to be present even in the rows without a host.
        EXPECT_FALSE(identity.clientType.isEmpty()) << row.name;
    }
}

TEST(ClientIdentity, DescribesTheComputerInPrintableAscii)
{
    // What cannot be kept is removed and the blanks left at the ends go with it: "\t 日本 Box \n"
    // ends as "Box". When nothing remains, the two functions differ: a model falls back to "PC", a
    // host name stays empty.
    struct Row
    {
        const char* name;
        const char* model;
        const char* type;
        const char* hostName;
        const char* description;
    } rows[] = {
        {"plain", "ThinkPad X1\n", "ThinkPad X1", "studio", "studio"},
        {"accents keep their letter", "Präzision 7", "Prazision 7", "Jürgens-Laptop", "Jurgens-Laptop"},
        {"other scripts and controls drop out", "\t 日本 Box \n", "Box", "ミキサー\x01pc", "pc"},
        {"no model gives the default", "", "PC", "", ""},
        {"a model of nothing printable gives the default", "\xE2\x80\x8B\n", "PC", "\n", ""},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(ClientIdentity::typeFromModel(row.model).toUtf8(), row.type) << row.name;
        EXPECT_EQ(ClientIdentity::descriptionFromHostName(row.hostName).toUtf8(), row.description)
            << row.name;
    }
}

TEST(ClientIdentity, TheIdentifierIsKeyedWithTheMachineIdAndHidesIt)
{
    // The first two rows give one identifier, so neither the case of the digits nor the line end
    // counts. Exactly 32 hex digits are needed: 31, 33 or a single "g" among them give an empty
    // identifier.
    struct Row
    {
        const char* name;
        const char* machineId;
        const char* identifier;
    } rows[] = {
        {"a machine id", "0123456789abcdef0123456789abcdef\n", "{7843C590-D0D0-4A59-9165-F76DABACEC86}"},
        {"upper-case digits, no line end", "0123456789ABCDEF0123456789ABCDEF",
         "{7843C590-D0D0-4A59-9165-F76DABACEC86}"},
        {"too short", "0123456789abcdef0123456789abcde\n", ""},
        {"too long", "0123456789abcdef0123456789abcdef0\n", ""},
        {"not hex", "0123456789abcdef0123456789abcdeg\n", ""},
        {"uninitialized", "uninitialized\n", ""},
        {"empty", "", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ClientIdentity::identifierFromMachineId(row.machineId).toUtf8(), row.identifier)
            << row.name;
}

TEST(ClientIdentity, WritesTheFiveSubscribeTexts)
{
    // Filled by hand with five different texts, so the result does not depend on the computer and
    // two swapped members would show.
    ClientIdentity identity;
    identity.clientName = String("Test Host");
    identity.clientInternalName = String("zyk.testhost");
    identity.clientType = String("PC");
    identity.clientDescription = String("studio");
    identity.clientIdentifier = String("{7843C590-D0D0-4A59-9165-F76DABACEC86}");
    Attributes message;
    identity.writeTo(message);
    EXPECT_EQ(message.getString("clientName").toUtf8(), "Test Host");
    EXPECT_EQ(message.getString("clientInternalName").toUtf8(), "zyk.testhost");
    EXPECT_EQ(message.getString("clientType").toUtf8(), "PC");
    EXPECT_EQ(message.getString("clientDescription").toUtf8(), "studio");
    EXPECT_EQ(message.getString("clientIdentifier").toUtf8(), "{7843C590-D0D0-4A59-9165-F76DABACEC86}");
}

// Adds nothing to the session fixture; it only gives the test below a suite name of its own.
class SubscribeNames : public Vantorin::QX::Test::SessionTest
{
};

TEST_F(SubscribeNames, TheServerKeepsTheHostsNamesOrTheDocumentedDefaultsWithoutAHostapp)
{
    HostApplication host;
    // Taken before any host is published. Only its type, description and identifier are compared
    // below, and those must not change with the host.
    const ClientIdentity computer = ClientIdentity::ofThisComputer();
    struct Row
    {
        const char* name;
        IUnknown* published;
        const char* internalName;
        const char* clientName;
    } rows[] = {
        {"no hostapp: the defaults", nullptr, "", ""},
        {"the host's id and title", &host, "zyk.testhost", "Test Host"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Must come before the client is made, so that the host can be found by the time the
        // client subscribes.
        PublishedHost published(row.published);
        SharedPtr<Vantorin::QX::Test::RecordingClient> client = subscribedClient();
        const ClientSubscription* record = server->findClient(client->getClientId());
        // Stops here if there is no record, as the lines below read through the pointer.
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->clientInternalName, row.internalName);
        EXPECT_STREQ(record->clientName, row.clientName);
        // The server keeps 63 bytes of each.
        EXPECT_EQ(record->clientType, computer.clientType.toUtf8().substr(0, 63));
        EXPECT_EQ(record->clientDescription, computer.clientDescription.toUtf8().substr(0, 63));
        // Compared without a cut: the identifier is either empty or 38 characters long, braces
        // included.
        EXPECT_EQ(record->clientIdentifier, computer.clientIdentifier.toUtf8());
        client->unsubscribe(true);
        // The next row needs a server without clients, so the loop waits until this one is really
        // gone and ends the test if that never happens.
        ASSERT_TRUE(pumpUntil([&] { return server->countClients() == 0; }));
    }
}
