#pragma once
// BankFlatten: smooths the empty-instrument, vanadium and container runs of prepared spectra
// (one spectrum per position and detector, abscissae 2 theta in degrees), the vanadium Bragg
// peaks bridged with parabolas. Errors are written as read.
#include "reduction/ReductionCalibration.h"
#include "reduction/VanadiumPeaks.h"

#include <string>
#include <string_view>
#include <vector>

// The reflections N = 2, 4, .. 18 at the lattice constant 3.024 with the calibration's
// wavelength and resolution.
std::vector<VanadiumReflection> PreparedReflections(const ReductionCalibration& calibration);

// The names of a prepared file: the input is the answer, with ".PRE" (in any letter case on the
// disk) added when it has no extension; the output is the answer with its extension replaced by
// (or ".PRE" added as) "PRE", replacing the input only when that is the same file.
std::string PreInputName(std::string_view answer);
std::string PreOutputName(std::string_view answer);

void RunBankFlatten();
