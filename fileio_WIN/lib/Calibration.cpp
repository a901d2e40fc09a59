/*
 * Reads an instrument's calibration file, in one of four header versions (0 to 3), into a single
 * record whose angles are in radians. The first line decides the version and the instrument, and
 * these choose which records are read and how they are scaled. The records have no names of their
 * own, so each reading method must take them in exactly the order of the file, and the counts read
 * early size the later ones. Values an older version lacks are filled in at the end, so callers
 * see the same record whatever the version. A record that cannot be read ends the program.
 */
#include "fileio_WIN/Calibration.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/TextRecordReader.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"

#include <algorithm>
#include <limits>
#include <span>

namespace {

// Pi/180 in single precision: degrees times this give radians.
constexpr float kRad = 0.017453292f;
// Orders and list counts below zero read no values, as an empty loop would.
constexpr int kAnyNegative = std::numeric_limits<int>::min();

// Serves for one Run, which closes the unit when it is done. The record belongs to the caller and
// is filled in place.
class CalibrationReader {
public:
    CalibrationReader(int unit, CalibrationParameters& p) : reader_(unit, UnitPath(unit)), p_(p) {}

    void Run()
    {
        std::string first;
        if (reader_.ReadLine(first) != 0) Stop("the first line");
        if (first.size() > 80) first.resize(80);
        int& version = p_.version;
        // Older build: only the older headers; a version 2 header must say so in full.
        const bool older = windowed::SelectedBuild() == windowed::Build::Older;
        // The longer headers are tested first because they contain the word CALIBRATION too: in
        // the other order a version 2 file would be taken for version 1.
        if (older) {
            if (first.find("CALIBRATION PARAMETERS V2") != std::string::npos) version = 2;
            else if (first.find("CALIBRATION") != std::string::npos) version = 1;
            else version = 0;
        } else if (first.find("CALIBRATION PARAMETERS V3") != std::string::npos) version = 3;
        else if (first.find("V2") != std::string::npos) version = 2;
        else if (first.find("CALIBRATION") != std::string::npos) version = 1;
        else version = 0;
        if (version == 3) {
            // The instrument is the first word, cut to four characters: "T3X5 CALIBRATION
            // PARAMETERS V3" gives "T3X5". A line without a blank makes find return npos, and the
            // minimum still leaves 4.
            const std::string_view line = LeftAdjusted(first);
            p_.instrument = std::string(line.substr(0, std::min<std::size_t>(line.find(' '), 4)));
        } else {
            p_.instrument = "VEXA";
        }
        // The older versions read fewer flags, and the record may have been used before, so flags
        // that are not read must start at 0.
        p_.flags.fill(0);
        // A version 0 file has no header: the line just examined is already its first data record
        // and must be read again.
        if (version == 0) reader_.Backspace();

        if (version >= 2) ReadCurrent();
        else if (version == 1) ReadVersion1();
        else ReadVersion0();
        Convert();
        FillDefaults();
        // These two constants are not in the file. They follow from the instrument alone, and
        // another instrument name leaves them as they were.
        if (p_.instrument == "VEXA") {
            p_.b1 = 1.2763277f;
            p_.b2 = -200.0f;
        } else if (p_.instrument == "T3X5") {
            p_.b1 = 1.0892675f;
            p_.b2 = -200.0f;
        }
        CloseUnit(reader_.unit());
    }

private:
    TextRecordReader reader_;
    CalibrationParameters& p_;

    [[noreturn]] void Stop(const std::string& what)
    {
        ErrorStop("Error reading calibration file: " + reader_.Describe() + " (" + what + ")");
    }

    template <class... A>
    void Record(const std::string& what, A&&... values)
    {
        // The targets take their values in the order given, which must therefore be the order
        // within the record.
        if (reader_.Read(values...) != 0) Stop(what);
    }

    // A count that sizes what follows must fit the record's tables.
    void CheckCount(const std::string& what, int value, int capacity, int minimum = 0)
    {
        if (value >= minimum && value <= capacity) return;
        ErrorStop("Calibration file " + reader_.name() + ", line " + std::to_string(reader_.line()) + ": " + what +
                  " " + std::to_string(value) + (value < minimum ? " is negative" : " exceeds the reader's table of ") +
                  (value < minimum ? std::string() : std::to_string(capacity)));
    }

    // Positions count from 1, as in the flag numbering explained at FlagBase. The span refers to
    // the record's own table, so reading into it sets the flags directly.
    std::span<int> Flags(int first, int count)
    {
        return std::span<int>(p_.flags).subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count));
    }
    int& Flag(int position) { return p_.flags[static_cast<std::size_t>(position - 1)]; }
    // The flags run in the order: one per detector for d1, one per detector for d2, the nA angles,
    // P1, then nine per group, then S, T, U, V and W. With nA = 2 and nD = 12 the base is 27: the
    // angles have flags 25 and 26, P1 has 27, group 1 has 28 to 36 and group 2 has 37 to 45.
    int FlagBase() const { return 2 * p_.nD + p_.nA + 1; }  // U

    // Must come before any other use of the counts: FlagBase and the spans are computed from them,
    // so they are checked against the table sizes first. A file without a group count has two
    // groups.
    void ReadCounts(bool withGroups)
    {
        if (withGroups) {
            Record("the counts nA, nD, nG", p_.nA, p_.nD, p_.nG);
        } else {
            Record("the counts nA, nD", p_.nA, p_.nD);
            p_.nG = 2;
        }
        CheckCount("the number of angles nA", p_.nA, CalibrationParameters::kMaxAngles);
        CheckCount("the number of detectors nD", p_.nD, CalibrationParameters::kMaxDetectors);
        CheckCount("the number of groups nG", p_.nG, CalibrationParameters::kMaxGroups);
    }

    // Record 4: P0(1), the angles, P1 and their flags.
    void ReadAngles()
    {
        // The flag of P0 comes first in the record, yet it is the first of group 1's nine, hence
        // position u + 1 ahead of the angle flags.
        const int u = FlagBase();
        const std::size_t nA = static_cast<std::size_t>(p_.nA);
        Record("record 4", p_.p0[0], std::span<float>(p_.a).first(nA), p_.p1, Flag(u + 1),
               Flags(2 * p_.nD + 1, p_.nA + 1));
    }

    // Flags base + 1 to base + 3 belong to P0, Q and R, and base + 4 to base + 9 to G4 to G9.
    // Group 1 is read without the position record, as its P0 has already come with the angles.
    void ReadGroup(int g, bool withPosition)
    {
        const std::size_t i = static_cast<std::size_t>(g - 1);
        const int base = FlagBase() + 9 * (g - 1);
        if (withPosition)
            Record("the P0, Q, R record of group " + std::to_string(g), p_.p0[i], p_.q[i], p_.r[i], Flags(base + 1, 3));
        Record("the G4 to G9 record of group " + std::to_string(g), p_.g4[i], p_.g5[i], p_.g6[i], p_.g7[i], p_.g8[i],
               p_.g9[i], Flags(base + 4, 6));
    }

    void ReadDetectors(bool withZ)
    {
        const int nD = p_.nD;
        for (int d = 1; d <= nD; ++d) {
            const std::size_t i = static_cast<std::size_t>(d - 1);
            const std::string what = "the record of detector " + std::to_string(d);
            // Where the file has no z, FillDefaults derives it from the two flags read here.
            if (withZ) Record(what, p_.d1[i], p_.d2[i], p_.d3[i], Flag(d), Flag(nD + d), p_.z[i]);
            else Record(what, p_.d1[i], p_.d2[i], p_.d3[i], Flag(d), Flag(nD + d));
        }
    }

    void ReadChannelLimits()
    {
        for (int d = 1; d <= p_.nD; ++d) {
            const std::size_t i = static_cast<std::size_t>(d - 1);
            // The number of values depends on nA, so the targets are collected at run time. They
            // alternate between the tables: for two angles e1[0], e2[0], e1[1], e2[1], all in one
            // record per detector.
            ReadTargets targets;
            for (int j = 0; j < p_.nA; ++j) {
                const ReadTargets pair = MakeReadTargets(p_.e1[i][static_cast<std::size_t>(j)], p_.e2[i][static_cast<std::size_t>(j)]);
                targets.insert(targets.end(), pair.begin(), pair.end());
            }
            if (reader_.ReadRecord(targets) != 0) Stop("the channel limits of detector " + std::to_string(d));
        }
    }

    // Record 15: the coefficient tables of the instrument.
    void ReadCoefficients()
    {
        // An order m has m + 1 coefficients, so order 3 reads four and order -1 reads none. The
        // orders are checked before anything is sized by them.
        if (p_.instrument == "VEXA") {
            Record("the orders m1, m2", p_.m1, p_.m2);
            CheckCount("the order m1", p_.m1, CalibrationParameters::kMaxOrder, kAnyNegative);
            CheckCount("the order m2", p_.m2, CalibrationParameters::kMaxOrder, kAnyNegative);
            for (int d = 1; d <= p_.nD; ++d) {
                const std::size_t i = static_cast<std::size_t>(d - 1);
                Record("the C1 coefficients of detector " + std::to_string(d),
                       std::span<float>(p_.c1[i]).first(static_cast<std::size_t>(std::max(p_.m1 + 1, 0))));
                Record("the C2 coefficients of detector " + std::to_string(d),
                       std::span<float>(p_.c2[i]).first(static_cast<std::size_t>(std::max(p_.m2 + 1, 0))));
            }
        } else if (p_.instrument == "T3X5") {
            // Only one coefficient per detector is read here whatever the orders say, so they size
            // nothing and need no check. For any other instrument no coefficient record is read at
            // all.
            Record("the orders m1, m2", p_.m1, p_.m2);
            for (int d = 1; d <= p_.nD; ++d)
                Record("the C1 coefficient of detector " + std::to_string(d), p_.c1[static_cast<std::size_t>(d - 1)][0]);
        }
    }

    // Record 16: L lists of c(q) pairs.
    void ReadLists()
    {
        Record("the number of lists", p_.listCount);
        CheckCount("the number of lists L", p_.listCount, CalibrationParameters::kMaxLists, kAnyNegative);
        const int count = std::max(p_.listCount, 0);
        p_.lists.assign(static_cast<std::size_t>(count), {});
        for (int q = 1; q <= count; ++q) {
            std::vector<CalibrationListEntry>& list = p_.lists[static_cast<std::size_t>(q - 1)];
            int length = 0;
            // The length stands in the same record as the pairs it counts. The function is
            // therefore called between the two: it checks the length, sizes the list, and only
            // then hands out targets, which must point at entries that already exist.
            const int status = reader_.ReadCountedRecord(length, [&](int c) {
                CheckCount("the length of list " + std::to_string(q), c, CalibrationParameters::kMaxListLength, kAnyNegative);
                list.assign(static_cast<std::size_t>(std::max(c, 0)), {});
                ReadTargets targets;
                for (CalibrationListEntry& entry : list) {
                    const ReadTargets pair = MakeReadTargets(entry.value, entry.number);
                    targets.insert(targets.end(), pair.begin(), pair.end());
                }
                return targets;
            });
            if (status != 0) Stop("list " + std::to_string(q));
        }
    }

    // Reads versions 2 and 3, which share one sequence; version 3 adds the U, V, W and Y records.
    // The flags after the groups start at base + 1: two for S, five for T, three for U, three for
    // V and six for W.
    void ReadCurrent()
    {
        const bool v3 = p_.version == 3;
        Record("I1, mode, I3", p_.i1, p_.mode, p_.i3);
        ReadCounts(true);
        ReadAngles();
        for (int g = 1; g <= p_.nG; ++g) ReadGroup(g, g > 1);
        const int base = FlagBase() + 9 * p_.nG;
        Record("S1, S2", p_.s1, p_.s2, Flags(base + 1, 2));
        Record("T1 to T5", p_.t, Flags(base + 3, 5));
        if (v3) {
            Record("U1 to U3", p_.u, Flags(base + 8, 3));
            Record("V1 to V3", p_.v, Flags(base + 11, 3));
            Record("W1 to W6", p_.w, Flags(base + 14, 6));
        }
        Record("X1 to X3", p_.x);
        ReadDetectors(true);
        if (v3) Record("Y1, Y2", p_.y1, p_.y2);
        ReadChannelLimits();
        ReadCoefficients();
        ReadLists();
    }

    // Groups have only G4 to G6 here, and group 2 has no R. Flags u + 13 to u + 15 are group 2's,
    // nine beyond those of group 1, so they land where ReadGroup would put them.
    void ReadVersion1()
    {
        ReadCounts(false);
        ReadAngles();
        const int u = FlagBase();
        Record("the G4 to G6 record of group 1", p_.g4[0], p_.g5[0], p_.g6[0], Flags(u + 4, 3));
        Record("the P0, Q record of group 2", p_.p0[1], p_.q[1]);
        Record("the G4 to G6 record of group 2", p_.g4[1], p_.g5[1], p_.g6[1], Flags(u + 13, 3));
        Record("X1 to X3", p_.x);
        ReadDetectors(false);
        ReadChannelLimits();
        ReadCoefficients();
    }

    // This version holds no counts, so they are set here before FlagBase uses them. The first
    // angle is fixed at 0 and only the second is read; its flag is number 26 and that of P1 number
    // 27.
    void ReadVersion0()
    {
        p_.nA = 2;
        p_.nD = 12;
        p_.nG = 1;
        p_.a[0] = 0;
        const int u = FlagBase();
        Record("the P0, A(2), P1 record", p_.p0[0], p_.a[1], p_.p1, Flag(u + 1), Flag(2 * p_.nD + 2),
               Flag(2 * p_.nD + 3));
        Record("the G4 to G6 record", p_.g4[0], p_.g5[0], p_.g6[0], Flags(u + 4, 3));
        ReadDetectors(false);
        ReadChannelLimits();
        ReadCoefficients();
    }

    // Brings the values read to the units of the record. It multiplies in place, so it may run
    // only once for each reading.
    void Convert()
    {
        const int version = p_.version;
        const bool t3x5 = p_.instrument == "T3X5";
        for (int i = 0; i < p_.nA; ++i) {
            float& a = p_.a[static_cast<std::size_t>(i)];
            // T3X5 gives its angles in thousandths of a degree: 90000 there and 90 elsewhere both
            // become 1.5708.
            a = t3x5 ? a * kRad * 0.001f : a * kRad;
        }
        if (version == 3 && t3x5) p_.p1 = p_.p1 * kRad;
        if (version >= 2) {
            // Starts at group 2 because group 1 has no R in the file; FillDefaults sets that one
            // to 0.
            for (int g = 2; g <= p_.nG; ++g) p_.r[static_cast<std::size_t>(g - 1)] *= kRad;
            for (int g = 1; g <= p_.nG; ++g) {
                const std::size_t i = static_cast<std::size_t>(g - 1);
                // The mode decides which of G7 to G9 are angles: none for mode 0, G7 and G8 for a
                // positive mode, and G9 as well for mode 2.
                if (p_.mode > 0) {
                    p_.g7[i] *= kRad;
                    p_.g8[i] *= kRad;
                }
                if (p_.mode == 2) p_.g9[i] *= kRad;
            }
            p_.t[4] *= kRad;
        }
        if (version == 3) {
            p_.v[0] *= kRad;
            p_.w[0] = p_.w[0] * kRad * 0.001f;
            p_.w[3] = p_.w[3] * kRad * 0.001f;
            p_.w[2] = p_.w[2] * 1000.0f * kRad;
            p_.w[5] = p_.w[5] * 1000.0f * kRad;
            // A period in thousands becomes an angular frequency: 4.096 gives 2 pi / 4096 =
            // 0.00153398.
            p_.w[1] = 6.2831855f / (p_.w[1] * 1000.0f);
            p_.w[4] = 6.2831855f / (p_.w[4] * 1000.0f);
        }
        if (version >= 1) {
            p_.x[0] *= 1e-6f;
            p_.x[2] *= 1e-6f;
        }
        for (int d = 0; d < p_.nD; ++d) p_.d1[static_cast<std::size_t>(d)] *= kRad;
        // The factor is exactly 1/1024.
        if (p_.instrument == "VEXA" && version >= 2)
            for (int d = 0; d < p_.nD; ++d) p_.c1[static_cast<std::size_t>(d)][3] *= 0.0009765625f;
    }

    // Sets what the version did not supply, already in the units Convert produces. The conditions
    // on the version complement those of the reading methods, so no value that was read is
    // overwritten.
    void FillDefaults()
    {
        const int version = p_.version;
        if (version <= 1) {
            p_.i1 = 1;
            p_.mode = 0;
            p_.i3 = 0;
            p_.g7.fill(0);
            p_.g8.fill(0);
            p_.g9.fill(0);
            p_.s1 = 1.0f;
            p_.s2 = 1.0f;
            p_.t.fill(0);
            // A detector with a positive flag for d1 or d2 gets -1, the others 0.
            for (int d = 1; d <= p_.nD; ++d)
                p_.z[static_cast<std::size_t>(d - 1)] = Flag(d) > 0 || Flag(p_.nD + d) > 0 ? -1 : 0;
        }
        if (version == 0) {
            p_.q[0] = 1.0f;
            p_.r[0] = 0;
            p_.x = {0.0f, 1.0f, 0.0f};
        } else {
            p_.r[0] = 0;
            if (version == 1) p_.r[1] = 0;
        }
        if (version <= 2) {
            p_.u.fill(0);
            p_.v.fill(0);
            // The second value equals the converted form of a period of 4.096, so Convert must not
            // be applied to it.
            p_.w = {0.0f, 0.0015339808f, 0.0f, 0.0f, 1.0f, 0.0f};
            p_.y1 = 0;
            p_.y2 = 180.0f;
        }
    }
};

}  // namespace

// The record shared by the whole program, made at the first call; ReadCalibration without a record
// argument fills this one.
CalibrationParameters& Calibration()
{
    static CalibrationParameters parameters;
    return parameters;
}

void ReadCalibration(int unit) { ReadCalibration(unit, Calibration()); }

void ReadCalibration(int unit, CalibrationParameters& parameters) { CalibrationReader(unit, parameters).Run(); }
