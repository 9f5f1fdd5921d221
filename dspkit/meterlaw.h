// The meter law: the deflection 0..100 of a level in dB and its inverse. The extended form
// spreads the bottom segment (-60 to -144 dB) over 3.9 instead of 2.4 units; the meters use it,
// the fader curve uses the other. Shared with the panel, which converts meter readings with it.
#pragma once

namespace DSPKit
{

// Deflection 0..100; levels at or below -144 dB and NaN give 0.
double meterDeflection(double levelDb, bool extended);
// dB from a deflection 0..100; below the law's bottom, and for NaN, -144.
double meterLevelFromDeflection(double deflection, bool extended);

} // namespace DSPKit
