// The program's names that parts below the program need: the application's id, which roots
// the object-table paths ("qxapp/BusManager/AudioProperties"), and the launcher's window class.
// They live apart from the application so that the launcher, the device managers and the GTK
// windows can name them without reaching up to the program's start-up.
#pragma once

namespace Vantorin::QX::ProgramNames
{

inline constexpr const char* kApplicationId = "qxapp";
inline constexpr const char* kLauncherWindow = "Launcher";

} // namespace Vantorin::QX::ProgramNames
