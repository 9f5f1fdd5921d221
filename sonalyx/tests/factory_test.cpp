/*
 * Checks the factory through two copies of the library, one linked into the test and one loaded at
 * run time. Each copy hands out a single static factory, whose objects the caller gives back
 * through their own release(). On the linked factory, initialise() and shutdown() bracket the use.
 */
#include "sonalyx/factory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(Factory, OneStaticFactory)
{
    auto* factory = GetSonalyxFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory, GetSonalyxFactory());
    auto* concrete = static_cast<sonalyxspectra::Factory*>(factory);
    factory->initialise();
    factory->initialise(); // a second call changes nothing
    EXPECT_TRUE(concrete->isInitialised());
    // One shutdown undoes both initialise calls: they are not counted.
    factory->shutdown();
    EXPECT_FALSE(concrete->isInitialised());
    factory->initialise(); // the pair may run again
    EXPECT_TRUE(concrete->isInitialised());
    factory->shutdown();
}

TEST(Factory, CreatedObjectsReleaseThemselves)
{
    auto* factory = GetSonalyxFactory();
    factory->initialise();
    auto* tf = factory->createTransferFunction();
    auto* finder = factory->createDelayFinder();
    ASSERT_NE(tf, nullptr);
    ASSERT_NE(finder, nullptr);
    EXPECT_FALSE(tf->start()); // created with size and rate 0
    EXPECT_EQ(finder->findDelay(nullptr), -1.0f);
    tf->release();
    finder->release();
    factory->shutdown();
}

TEST(Factory, SharedLibraryExportsItsEntry)
{
    // RTLD_NOW resolves the functions here, so a missing one fails at this line and not at a later
    // call; RTLD_LOCAL keeps the library's symbols apart from the test's.
    void* library = dlopen(SONALYX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Entry = sonalyxspectra::IFactory* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(library, "GetSonalyxFactory"));
    ASSERT_NE(entry, nullptr);
    sonalyxspectra::IFactory* factory = entry();
    EXPECT_EQ(factory, entry());
    EXPECT_NE(factory, GetSonalyxFactory()); // the library's own static, not the test's
    auto* tf = factory->createTransferFunction();
    ASSERT_NE(tf, nullptr);
    EXPECT_TRUE(tf->setFFTSize(16384));
    // Must come before dlclose, since the object's code lies in the library.
    tf->release();
    // Nothing of JUCE is visible outside the library.
    EXPECT_EQ(dlsym(library, "_ZN4juce6String12charToStringEw"), nullptr);
    dlclose(library);
}
