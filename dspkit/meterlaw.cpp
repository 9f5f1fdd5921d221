/*
 * Converts levels in dB to meter deflection and back with one piecewise linear law, worked out as
 * a distance down from full deflection.
 */
#include "dspkit/meterlaw.h"

namespace DSPKit
{

double meterDeflection(double d, bool extended)
{
    // Units below full deflection: -20 dB gives 48 + 1.2 * 10 = 60, so a deflection of 40.
    double e;
    if (d >= 10.0)
        e = 0.0;
    else if (d > -10.0)
        e = 2.4 * (10.0 - d);
    else if (d > -40.0)
        e = 48.0 + 1.2 * (-10.0 - d);
    else if (d > -60.0)
        e = 84.0 + 0.6 * (-40.0 - d);
    else if (d > -144.0)
        e = 96.0 + (-60.0 - d) * (extended ? 0.04642857142857143 : 0.02857142857142857);
    else
        e = 100.0; // also NaN, which no comparison above admits
    return 100.0 - e;
}

double meterLevelFromDeflection(double deflection, bool extended)
{
    // The segment edges 48, 84 and 96 are those of meterDeflection and must change with them; NaN
    // fails each comparison and ends at -144.
    const double x = 100.0 - deflection;
    if (x <= 0.0)
        return 10.0;
    if (x < 48.0)
        return 10.0 - x * 0.4166666666666667;
    if (x < 84.0)
        return -10.0 - (x - 48.0) * 0.8333333333333334;
    if (x < 96.0)
        return -40.0 - (x - 84.0) * 1.6666666666666667;
    if (extended && x < 99.9)
        return -60.0 - (x - 96.0) * 21.53846153846154;
    if (!extended && x < 100.0)
        return -60.0 - (x - 96.0) * 35.0;
    return -144.0;
}

} // namespace DSPKit
