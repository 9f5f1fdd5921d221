// How the system library's threads take their names. Internal to the library.
#pragma once

#include <pthread.h>
#include <string>

namespace Zyk
{

// The part of a name the system keeps for a thread (pthread_setname_np refuses more than 15
// bytes).
inline std::string threadNameOf(const char* name)
{
    std::string kept(name ? name : "");
    if (kept.size() > 15)
        kept.resize(15);
    return kept;
}

// Names the calling thread; an empty name leaves the one the system gave it.
inline void nameCurrentThread(const std::string& name)
{
    if (!name.empty())
        pthread_setname_np(pthread_self(), name.c_str());
}

} // namespace Zyk
