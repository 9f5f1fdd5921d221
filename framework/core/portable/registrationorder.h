// Priorities of the static initialisers whose order across object files matters. Each module
// links its objects in an order nobody controls, so the formatter registrations that must follow
// one another run at fixed priorities, ahead of all ordinary static initialisers.
// (Lower numbers run first; the toolchain reserves 0 to 100.)
#pragma once

// The DSP formatters and curves, after the portable ones that each registry puts first.
#define ZYK_INIT_PRIORITY_DSP_REGISTRATION 1000
// The component-tree library's named formatters, after every formatter of the framework.
#define ZYK_INIT_PRIORITY_NAMED_FORMATTERS 1100
