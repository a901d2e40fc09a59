/*
 * Reads a file of summed quantities: the row and quantity counts, the number of samples, then the
 * rows. Each number is checked before it is used for sizing, and a failure stops the program, so a
 * returned SumFile is complete.
 */
#include "UsefulData/SumFile.h"

#include "UsefulData/ExportFiles.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/TextRecordReader.h"

SumFile ReadSumFile(TextRecordReader& reader)
{
    const std::string& path = reader.name();
    SumFile file;
    int n = 0, m = 0, unused = 0;
    if (reader.Read(n, m) != 0) StopReading(reader);
    if (n < 0 || n > kMaxSumRows)
        ErrorStop("File " + path + " holds " + std::to_string(n) + " rows: 0 to " + std::to_string(kMaxSumRows) +
                  " can be taken");
    if (m < 0 || m > kMaxSumQuantities)
        ErrorStop("File " + path + " holds " + std::to_string(m) + " quantities: 0 to " +
                  std::to_string(kMaxSumQuantities) + " can be taken");
    if (reader.Read(file.samples, unused) != 0) StopReading(reader);
    // The sums are meant to be divided by this number, as in MeanFromSums.
    if (file.samples <= 0)
        ErrorStop("File " + path + ": the number of samples must be positive, not " + std::to_string(file.samples));
    file.quantities = m;
    file.rows.resize(static_cast<std::size_t>(n));
    for (auto& row : file.rows) {
        // One leading value and two for each quantity: m = 3 gives 7 numbers.
        row.assign(static_cast<std::size_t>(1 + 2 * m), 0.0f);
        if (reader.Read(row) != 0) StopReading(reader);
    }
    return file;
}
