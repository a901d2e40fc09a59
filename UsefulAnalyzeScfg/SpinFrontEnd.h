#pragma once
// What the spin pair programs share before their own work: the magnetic type table, the
// cut, propagation and symmetrisation questions, the paired .cfg/.scfg series of a set, the
// magnetic sites of a configuration and the box set-up of a set's first configuration.
#include "UsefulAnalyzeScfg/SpinPairLoop.h"
#include "config/AtomicCapacity.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Dialogue.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr int kMaxMagneticTypes = 10;
// The capacities of the configuration reader in these programs.
constexpr int kSpinTypeCapacity = 10;

// An entry of the magnetic type table: an atom type of the .cfg and a spin type of the .scfg.
struct MagneticEntry {
    int atomType = 0, spinType = 0;
};

// "dr and rmax > ": both must be positive and finite, else the program ends with a message.
void AskSpacingAndRange(const DialogueChannels& dialogue, float& dr, float& rmax);

// The count question (by default "No. of magnetic types > ") and "Atom and magnetic type > "
// once per type. A count outside 1..largest or a type number below 1 ends the program with a
// message.
std::vector<MagneticEntry> AskMagneticTable(const DialogueChannels& dialogue,
                                            std::string_view countQuestion = "No. of magnetic types > ",
                                            int largest = kMaxMagneticTypes);

// The answers from "Tube,layer or spherical [T/L/S) > " to "Space group and setting > ".
struct CutAnswers {
    SpinCut cut = SpinCut::Sphere;
    bool propagation = false;
    std::array<float, 3> vector{};     // the propagation vector, unit-cell units
    std::array<float, 3> cells{1, 1, 1};
    std::array<float, 3> direction{};  // tube direction or layer normal, unit-cell units
    float width = 0;                   // tube diameter or layer thickness
    std::vector<Matrix3> operations;   // in box coordinates; empty without symmetrisation
};
// `realCells`: the numbers of unit cells are read as reals (else as integers). A zero
// direction, a negative or non-finite width, fewer than one cell, or a group the table lacks
// end the program with a message.
CutAnswers AskCut(const DialogueChannels& dialogue, bool realCells);

// A set's series: "No. of configurations > " (1 to 99), the atom and the spin base names.
// The spin series comes first: its files are opened first and it names the "Processing" line.
std::array<ConfigurationSeries, 2> AskSpinSeries(const DialogueChannels& dialogue);

// The magnetic sites of one configuration; entryAtoms receives the atom count of each entry.
// A type the file lacks, or fewer spins of a spin type than atoms of its atom type, ends the
// program with a message naming the file.
SpinSites MagneticSites(const SpinMember& member, const std::vector<MagneticEntry>& table,
                        const std::array<ConfigurationSeries, 2>& series, std::vector<int>& entryAtoms);

// At a set's first configuration: the box, the two radius lines, the cut direction, rmax
// limited by the box (kept for later sets) and the bin count (at most maxBins, with the
// warning). volume receives the box volume.
SpinGeometry SetupSpinGeometry(const SpinMember& member, const CutAnswers& cut, float dr, float& rmax, int maxBins,
                               bool snapPhase, const std::string& name, float& volume);

// The first atom (from 0) and the atom count of a type (from 1) of the configuration read
// from `name`. A type beyond its types ends the program: "<what> type T is not a type of
// <name> (it has N)".
void TypeRange(const AtomicConfiguration& c, int type, const std::string& name, const char* what, int& first,
               int& count);

// "Warning: Propfactor = " and each value, on the screen.
void ReportPhaseFactors(const std::vector<double>& factors);

// The largest spin component the spin statistics take: every sum of squares and fourth powers
// of such spins stays a finite real.
constexpr double kLargestSpinComponent = 1e9;

// Ends the program when a spin of the configuration read from `name` has a component beyond
// kLargestSpinComponent (or none at all): "Spin I of NAME has the component V; ...".
void RequireSpinsWithinRange(const AtomicConfiguration& spins, const std::string& name);
