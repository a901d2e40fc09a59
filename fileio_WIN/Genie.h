#pragma once
// The GENIE binary spectrum format: a direct-access file of 512-byte records, each holding
// 128 little-endian 32-bit words, numbered through the file from 1. Words 1-91 are the file
// header; spectrum s starts at word O + (s-1)(L1+L2+L3+L4) with a leading section of L1 words
// (30 zero words and a 155-word spectrum header) and x, y and e sections of L2, L3 and L4
// words. Any spectrum can be read without reading the ones before it.
#include "fileio_WIN/DataFormats.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int kGenieReadUnit = 37;
constexpr int kGenieWriteUnit = 38;
constexpr int kGenieArraysUnit = 10;
constexpr int kGenieRecordBytes = 512;
constexpr int kGenieRecordWords = 128;
constexpr int kGenieFileHeaderWords = 91;
constexpr int kGenieSpectrumHeaderWords = 155;
constexpr int kGenieFirstSpectrumWord = 92;  // O as the writer puts it
constexpr int kGenieLeadingWords = 185;      // L1 as the writer puts it

// GenieBlockIO modes.
constexpr int kGenieReadWords = 0;
constexpr int kGenieOpenOnly = 1;
constexpr int kGenieClose = 2;
// WriteGenie modes.
constexpr int kGenieStartFile = 1;
constexpr int kGenieAppendSpectrum = 2;
constexpr int kGenieFinishFile = 3;

// Reads spectrum k (from 1) into everything but the histogram flag; spectraCount gets word 26.
// Status: 1 read, 3 the file could not be opened, 4 no spectrum k, 5 not of this format, a
// count that does not fit the file's sections, or a failed read.
void ReadGenie(Spectrum& spectrum, std::string_view fileName, int k, int& spectraCount, int& status);

// Keeps unit 37 open on the named file between calls. Mode 0 reads words.size() words from
// firstWord, 1 only opens, 2 closes. Status 1 done, 0 failed.
void GenieBlockIO(std::string_view fileName, int mode, long long firstWord, std::span<std::uint32_t> words,
                  int& status);
// Reads words.size() words from firstWord on unit 37; false when a record could not be read.
bool ReadGenieWords(long long firstWord, std::span<std::uint32_t> words);

// Mode 1 starts the file (sections of xLength+1 words; status 2 when it cannot be created),
// 2 appends a spectrum, 3 finishes the file (the spectra count goes into word 26). Status 1
// done, 3 no file being written, 4 (mode 2) the spectrum needs more than the sections hold
// (nothing is written). A spectrum with fewer points has its sections padded with zeros.
void WriteGenie(const Spectrum& spectrum, int xLength, int mode, std::string_view fileName, int& status);
// Appends words to the record stream of the unit; with flush the last, partly filled record
// is written too (padded with zeros). False when a record could not be written.
bool WriteGenieWords(bool flush, int unit, std::span<const std::uint32_t> words);
// True between the start and the finish of a file.
bool GenieFileBeingWritten();

// The first min(n+1, 2000) words of the x, y and e sections of spectrum k, read on unit 10
// assuming the writer's layout (L1 = 185, equal data sections). A failed read writes
// "Error while reading in data" on the screen and gives count 0.
void ReadGenieArrays(std::string_view fileName, int k, std::vector<float>& first, std::vector<float>& second,
                     std::vector<float>& third, int& count);
// Opens the file on unit 37 (as GenieBlockIO does); true when it opened.
bool OpenGenieFile(std::string_view fileName);
// Closes unit 37; returns 1.
int CloseGenieFile();

// Why the last GENIE read or write failed, when more can be said than the status.
const std::string& GenieFailureDetail();

// Words as the format stores them (bytes in file order, little-endian).
std::uint32_t GenieWordOfInteger(std::int32_t value);
std::uint32_t GenieWordOfReal(float value);
std::int32_t GenieInteger(std::uint32_t word);
float GenieReal(std::uint32_t word);
// A text of `characters` characters (cut or padded with blanks) in characters/4 words.
void GenieWordsOfText(std::string_view text, std::size_t characters, std::span<std::uint32_t> words);
std::string GenieText(std::span<const std::uint32_t> words);
