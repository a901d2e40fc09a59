#pragma once
// The mask parameter file (.MSK) of the slit-profile fit: per detector the starting values,
// free/fixed flags and fitting range of the mask model, and the results of the last fit. The
// third position coefficient is held as l3 and stored as 1024 l3.
#include <span>
#include <string>
#include <vector>

// The counts of the first line and their limits.
struct MaskCounts {
    static constexpr int kMaxDetectors = 12;
    static constexpr int kMaxParameters = 20;
    int ndet = 0;
    int nlp = 3;     // position coefficients l1..l(nlp), 3 to 5
    int nsp = 0;     // degree of the width polynomial, at most 5
    int nbp = 0;     // degree of the background polynomial, at most 5
    int ninrow = 4;  // detectors per profile block (0 in the file reads as 4)

    int Parameters() const { return nlp + nsp + nbp + 4; }
    // Indices (from 0) of the first l, w and b in the parameter vector: amp, chm, l, w, b.
    int FirstL() const { return 2; }
    int FirstW() const { return nlp + 2; }
    int FirstB() const { return nlp + nsp + 3; }
};

// One detector: values, flags (1 free, anything else fixed) and errors, each in the order of
// the parameter vector; the fitting range in x units from the start of the detector's part of
// its block; the iteration count and chi-square of the last fit.
struct MaskDetector {
    std::vector<float> values, errors;
    std::vector<int> flags;
    int x1 = 0, x2 = 0;
    int iterations = 0;
    float chisq = 0;
};

struct MaskParameters {
    MaskCounts counts;
    std::vector<MaskDetector> detectors;
};

// Reads the text of a mask parameter file. A first line without five numbers, counts beyond
// the limits, a value that is not a number or a file that ends early stop the program with a
// message naming the file and the line.
MaskParameters ReadMaskParameters(const std::string& text, const std::string& fileName);

// The text of the file: counts, values and errors, flags, ranges and the derived lines. A
// number that fills its field is written after a blank (a real in exponent form), wider than
// the field, so that the numbers stay apart and the file always reads back.
std::string FormatMaskParameters(const MaskParameters& parameters);

// A real in Fw.d, or as a blank and E14.7 when it fills or overflows the field.
std::string FixedOrExponent(float value, int width, int decimals);

// An integer in Iw, or after a blank when it fills or overflows the field.
std::string SeparatedInteger(int value, int width);

// Lines of 10 blanks and at most six values in exponent form (E13.5) each.
std::vector<std::string> ExponentRecords(std::span<const float> values);
