// The ReductionProbe program: arguments from standard input, results after "=".
#include "tests/reduction/ProbeRows.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs ReductionProbe on rows of input text and compares its output lines and ending with the
// expected ones through ExpectProbeLines. The rows cover ordinary results, messages written before
// the results, and input that cannot be used.
class ReductionProbeRuns : public ::testing::TestWithParam<ProbeRow> {};

TEST_P(ReductionProbeRuns, WritesTheResults) { ExpectProbeLines(GetParam()); }

// The Hermite row gives x^3 at 0, 1 and 2 with slopes 3x^2, and 1.5^3 = 3.375. In the histogram
// row the zero errors at both ends are dropped with their bin edges, while the zero between two
// good bins stays, leaving 3 bins and 4 edges. An unknown routine and input that ends early expect
// 1 after the input text; the other rows expect 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReductionProbeRuns,
    ::testing::Values(
        // Scalars and arrays may share a line.
        ProbeRow{"HermiteValueOfACubic", "HermiteValue:D", "-1 3 1.5 0 1 2  0 1 8  0 3 12\n", 0,
                 {"=", " 3.375"}},
        ProbeRow{"RebinFallback", "REBIN_DATA", "3 F 2 F\n1 2 3\n1 2 3\n0.5 0.5 0.5\n5 6\n", 0,
                 {" REBIN_DATA ranges do not overlap", "=", " 1.0 2.0 3.0", " 1.0 2.0 3.0", " 0.5 0.5 0.5", " 3",
                  " F"}},
        ProbeRow{"DropZeroErrorsHistogram", "DropZeroErrors", "5 T\n0 1 2 3 4 5\n10 20 30 40 50\n0 1 0 2 0\n", 0,
                 {"=", " 1.0 2.0 3.0 4.0", " 20.0 30.0 40.0", " 1.0 0.0 2.0", " 3"}},
        ProbeRow{"TooFewKnots", "VB06A", "2 1 0\n0 1\n0 1\n1 1\n5\n0\n", 0,
                 {"", "      The execution of VB06A has been stopped because there are too few knots", "", "=", " 2",
                  " 1", " 0.0 1.0", " 0.0 1.0", " 1.0 1.0", " 0.0 0.0", " 5.0", " 0.0", " 0.0", " 0.0", " 0.0"}},
        ProbeRow{"CapacityTooSmall", "SplineAutoKnots:D", "3 4 0\n0 1 2\n0 0 0\n1 1 1\n", 0,
                 {"", "", "", " ARRAY SIZES TOO SMALL.  N =     5", "", "", "", "=", " 3", " -5"}},
        ProbeRow{"UnknownRoutine", "CutRange:D", "", 1, {" ReductionProbe: no routine named CutRange:D", " Press ENTER to exit"}},
        ProbeRow{"InputEndsEarly", "CutRange", "3 F 1 2\n1 2\n", 1,
                 {" ReductionProbe CutRange: the input ended before all arguments were read"}}),
    [](const ::testing::TestParamInfo<ProbeRow>& info) { return info.param.name; });

}  // namespace
