// Registers the DSP formatters and curves by name when the module loads.
#include "framework/components/dsp/dspformatters.h"
#include "framework/components/dsp/dspinterpolators.h"
#include "framework/core/portable/registrationorder.h"

namespace
{

struct DspRegistration
{
    DspRegistration()
    {
        Vantorin::Dsp::registerDspFormatters();
        Vantorin::Dsp::registerDspInterpolators();
    }
};

DspRegistration dspRegistration __attribute__((init_priority(ZYK_INIT_PRIORITY_DSP_REGISTRATION)));

} // namespace
