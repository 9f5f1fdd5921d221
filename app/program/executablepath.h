// The path of the running program as the kernel knows it (/proc/self/exe): the program finds
// what lies beside it (its plug-ins, its GTK front end, the program to start again) from there,
// however it was started. Empty when it cannot be read.
#pragma once

#include <string>

namespace Vantorin::QX
{

std::string executablePath();

} // namespace Vantorin::QX
