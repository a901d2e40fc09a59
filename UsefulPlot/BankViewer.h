#pragma once
// BankViewer: a prepared-spectra file of the first diffractometer, one page per sample
// position (up to four, A to D) with the UP, MIDDLE and DOWN panels of four detector-bank
// spectra each, common limits for all pages, new limits and a hardcopy copy on request.
#include "platform/Graphics.h"

#include <string>
#include <string_view>

inline constexpr int kBlocksPerPosition = 12;
inline constexpr int kMostPositions = 4;

struct BankLimits {
    WindowLimits window;  // 0..xmax, 0..ymax
    std::string xLabel;
    int positions = 0;
};

// Reads every block of the file once (quietly, in the format of HVZP_FORMAT) for the limits:
// ymax over y(2)..y(n) and xmax over the last positive x of every spectrum, both times 1.05,
// then the axis rule (Q up to 12, where the window runs to 12). A spectrum without a positive
// x adds nothing. Stops with "File reading error" when a block cannot be read and "Can't
// find data block" when a position has fewer than 12 blocks.
BankLimits ScanBankFile(const std::string& name);

// The device name that opens the hardcopy device again: its file cut before any ";", one
// "/" and its type word (a type word that already begins with "/" gets no second one).
std::string HardcopyDeviceAgain(std::string_view file, std::string_view type);

// The hardcopy state of the drawing: the last "HARDCOPY" answer and the device it was for.
struct BankDevices {
    int screen = 0;
    int hardcopy = 0;
    bool onHardcopy = false;
};

// Draws every position of the file in the window, one page each; on a hardcopy device the
// picture file is closed before each position after the first and opened again after
// ENTER, and closed after the last.
void DrawBankPages(const std::string& name, const BankLimits& limits, const WindowLimits& window,
                   BankDevices& devices);

// The program: its questions on the keyboard unit, its plots on the current graphics device.
void RunBankViewer();
