// The mask parameter reader on any bytes: what it reads keeps within the limits of the counts,
// and what it reads is written and read back with the same counts, flags and ranges.
#include "reduction/MaskFiles.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>

// Parses mask parameters from text in memory, checks their structure, then formats and parses them
// again. A first parse that ends the program is an accepted outcome; the second must return. The
// count checks come first because the later ones measure the detectors against those counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    MaskParameters p;
    if (!RunReader([&] { p = ReadMaskParameters(text, "input.MSK"); })) return 0;
    const MaskCounts& n = p.counts;
    // nlp has a lower bound of 3 while nsp and nbp may be 0, and ninrow must be positive. The
    // total from Parameters() has a limit of its own besides those of the single counts.
    FuzzCheck(n.ndet >= 0 && n.ndet <= MaskCounts::kMaxDetectors && n.nlp >= 3 && n.nlp <= 5 && n.nsp >= 0 &&
                  n.nsp <= 5 && n.nbp >= 0 && n.nbp <= 5 && n.ninrow > 0 &&
                  n.Parameters() <= MaskCounts::kMaxParameters,
              "a count read is beyond its limit");
    FuzzCheck(p.detectors.size() == static_cast<std::size_t>(n.ndet), "the detectors read differ from ndet");
    // values, flags and errors run in parallel, one entry per parameter.
    for (const MaskDetector& d : p.detectors)
        FuzzCheck(d.values.size() == static_cast<std::size_t>(n.Parameters()) && d.flags.size() == d.values.size() &&
                      d.errors.size() == d.values.size(),
                  "a detector read has the wrong number of parameters");
    MaskParameters back;
    // Formatting happens inside the body too, so a ProgramEnd from the formatter also fails this
    // check.
    FuzzCheck(RunReader([&] { back = ReadMaskParameters(FormatMaskParameters(p), "again.MSK"); }),
              "a file written from what was read cannot be read");
    FuzzCheck(back.counts.ndet == n.ndet && back.counts.nlp == n.nlp && back.counts.nsp == n.nsp &&
                  back.counts.nbp == n.nbp && back.counts.ninrow == n.ninrow,
              "the counts change when written and read back");
    // Flags and the range ends x1 and x2 are compared exactly; values and errors are not compared.
    for (std::size_t d = 0; d < p.detectors.size(); ++d)
        FuzzCheck(back.detectors[d].flags == p.detectors[d].flags && back.detectors[d].x1 == p.detectors[d].x1 &&
                      back.detectors[d].x2 == p.detectors[d].x2,
                  "flags or ranges change when written and read back");
    return 0;
}
