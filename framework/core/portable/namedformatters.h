// The hook through which the component-tree library registers its named formatters ("yesno",
// "onoff", "celsius", ...) with Core::Formatter::registerFormatter. Every module calls it once
// during static initialisation, after the framework's own formatters, so that a framework name
// always wins over a library name. Modules without the library get an empty hook: the library
// replaces it by defining its own registerNamedFormatters.
#pragma once

void registerNamedFormatters();
