// Symbol export for the platform layers and module entries. Everything builds with hidden
// visibility; only what carries one of these macros is visible outside its shared object.
#pragma once

#define ZYK_EXPORT __attribute__((visibility("default")))

#define ZYKTEXT_API ZYK_EXPORT
#define ZYKSYSTEM_API ZYK_EXPORT
#define ZYKGUI_API ZYK_EXPORT
#define QXNET_API ZYK_EXPORT
#define ZYKFIREWIRE_API ZYK_EXPORT
