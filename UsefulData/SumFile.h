#pragma once
// The file of accumulated sums (.gsv): a line with the row count n and the quantity count m,
// a line with the sample count k, then per row x, the m sums and the m sums of squares of
// the quantities over the k samples.
#include <string>
#include <vector>

class TextRecordReader;

constexpr int kMaxSumRows = 30000;
constexpr int kMaxSumQuantities = 2;

struct SumFile {
    int quantities = 0;  // m
    int samples = 0;     // k, positive
    // Per row 1 + 2m values: x, the m sums, the m sums of squares.
    std::vector<std::vector<float>> rows;
};

// Reads the file from the reader (its first line on). A file it cannot take (a value that is
// not a number, a short file, counts out of range, no samples) stops the program with a
// message naming the file.
SumFile ReadSumFile(TextRecordReader& reader);
