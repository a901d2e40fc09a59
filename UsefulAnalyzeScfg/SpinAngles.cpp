// SpinAngles: how the spin directions of a spin configuration are distributed over the polar
// cosine and the azimuth about an axis, type by type: a two-dimensional histogram per type
// (.sp1, .sp2, ...) and a plot file (.spo) with the one-dimensional distributions, the mean
// azimuth of each polar bin and the mean polar cosine of each azimuth bin.
#include "UsefulAnalyzeScfg/SpinAngles.h"
#include "UsefulAnalyzeScfg/SpinIntegration.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.1415927f;

// A question whose blank answer takes the default; otherwise the values are read from the
// answer in free format.
template <class... A>
bool AskOrBlank(const DialogueChannels& dialogue, const std::string& question, A&... values)
{
    const std::string answer = AskText(dialogue, question);
    // Only spaces count as blank.
    if (answer.find_first_not_of(' ') == std::string::npos) return false;
    if (ReadFreeFromString(answer, values...) != 0)
        ErrorStop("Cannot read the answer to \"" + question.substr(0, question.find_last_not_of(" >") + 1) +
                  "\": " + answer);
    return true;
}

// Writes one row per abscissa value, followed by the same element of each column; every column
// must be at least as long as the abscissa. The format takes 20 values, the abscissa and 19
// columns.
void WriteRows(int unit, const std::vector<float>& abscissa, const std::vector<std::vector<double>>& columns)
{
    for (std::size_t k = 0; k < abscissa.size(); ++k) {
        std::vector<float> row{abscissa[k]};
        for (const auto& c : columns) row.push_back(static_cast<float>(c[k]));
        WriteFormatted(unit, "(1X,20F12.5)", row);
    }
}

// The spin file is read before the other questions because the number of types decides how many
// phi offsets are asked for. All counting is done before the output name is requested, so bad
// input stops the run before any result file is opened.
void RunSpinAngles()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    const std::string spinName = AskFile(dialogue, "Spin file                [.scfg] > ");
    AtomicConfiguration spins;
    ReadNamedConfiguration(spinName, ".scfg", spins);

    AngleOptions o;
    // The range check runs only when an answer was given; the defaults of 50 already lie within
    // the limit.
    if (AskOrBlank(dialogue, "No. of angle values       [50 50] > ", o.polarBins, o.azimuthBins) &&
        (o.polarBins < 1 || o.polarBins > kMaxAngleBins || o.azimuthBins < 1 || o.azimuthBins > kMaxAngleBins))
        ErrorStop("The numbers of angle values must be 1 to " + std::to_string(kMaxAngleBins) + " (they were " +
                  std::to_string(o.polarBins) + " and " + std::to_string(o.azimuthBins) + ")");
    AskOrBlank(dialogue, "Axis unit vector         [0 0 1] > ", o.axis);
    const float length = std::sqrt(o.axis[0] * o.axis[0] + o.axis[1] * o.axis[1] + o.axis[2] * o.axis[2]);
    // Written as a negated comparison so that a NaN length is refused along with 0; the second
    // test catches infinity, including components whose squares overflow.
    if (!(length > 0) || !std::isfinite(length))
        ErrorStop("The axis must be a finite vector other than 0 (it was " + FreeFormatString(o.axis) + ")");
    // The answer need not be normalised: 0 3 4 has length 5 and becomes 0 0.6 0.8.
    for (float& a : o.axis) a /= length;
    AskOrBlank(dialogue, "Axis = z axis (else x)     [T]/F > ", o.zAxis);
    for (int t = 0; t < spins.typeCount; ++t) {
        // Reset for each type, so a blank answer means 0 and not the previous type's offset.
        float degrees = 0;
        AskOrBlank(dialogue, "Phi offset                   [0] > ", degrees);
        if (!std::isfinite(degrees)) ErrorStop("The phi offset must be a finite number");
        // Stored in radians, 90 degrees as about 1.5708. One entry is added per type even for a
        // blank answer, which keeps the offsets indexed by type.
        o.offsets.push_back(degrees * kPi / 180.0f);
    }

    const std::vector<int> counts = CountSpinAngles(spins, o);
    const int types = spins.typeCount;
    std::vector<AngleStatistics> stats;
    for (int t = 0; t < types; ++t) stats.push_back(SpinAngleStatistics(counts, t, o));

    const std::string base = AskFile(dialogue, "Output file          [.sp1/2/o] > ");
    for (int t = 0; t < types; ++t) {
        // Types count from 0 here but from 1 in file names, so type 0 goes to .sp1.
        const std::string name = OutputName(base, ".sp" + std::to_string(t + 1));
        const int unit = OpenOutput(name, "");
        // Each line holds azimuth, polar cosine and count, with the azimuth running fastest. With
        // 50 by 50 bins, t = 1, i = 2, j = 3 reads element (50 + 1) * 50 + 2 = 2552.
        for (int i = 1; i <= o.polarBins; ++i)
            for (int j = 1; j <= o.azimuthBins; ++j)
                WriteFormatted(unit, "(3E14.5)", AzimuthCentre(j, o.azimuthBins), PolarCentre(i, o.polarBins),
                               static_cast<float>(counts[(static_cast<std::size_t>(t) * o.polarBins + i - 1) *
                                                             o.azimuthBins + j - 1]));
        CloseUnit(unit);
    }

    const std::string name = OutputName(base, ".spo");
    const int unit = OpenOutput(name, "");
    WriteFree(unit, "TITLE");
    WriteFree(unit, spins.title.substr(0, 80));
    WriteFree(unit, "Spin distribution results");
    WriteFormatted(unit, "(1X,A,3F10.6)", o.zAxis ? "z axis is " : "x axis is ", o.axis);

    std::vector<float> cosines, azimuths;
    for (int i = 1; i <= o.polarBins; ++i) cosines.push_back(PolarCentre(i, o.polarBins));
    for (int j = 1; j <= o.azimuthBins; ++j) azimuths.push_back(AzimuthCentre(j, o.azimuthBins));
    // Writes one set of curves: the number of rows and of types, then a column per type. The
    // member pointer selects which statistic is plotted, and its vector must have one entry per
    // abscissa value, so per-polar-bin members go with `cosines` and per-azimuth-bin members with
    // `azimuths`.
    auto block = [&](const std::vector<float>& abscissa, std::vector<double> AngleStatistics::*column) {
        WriteFree(unit, "CURVES");
        WriteFree(unit, static_cast<int>(abscissa.size()), types);
        std::vector<std::vector<double>> columns;
        // Taken in type order, so column t + 1 after the abscissa belongs to the type labelled t +
        // 1 in the text above.
        for (const AngleStatistics& s : stats) columns.push_back(s.*column);
        WriteRows(unit, abscissa, columns);
    };

    WriteFree(unit, "Spin cos(theta) distribution");
    for (int t = 0; t < types; ++t) {
        WriteFree(unit, "Type ", t + 1);
        WriteFree(unit, "Mean cos(th) = ", static_cast<float>(stats[t].meanCos), " Mean square cos(th) = ",
                  static_cast<float>(stats[t].meanSquareCos));
    }
    block(cosines, &AngleStatistics::polarCount);
    block(cosines, &AngleStatistics::meanAzimuth);
    block(cosines, &AngleStatistics::meanSquareAzimuth);
    WriteFree(unit, "ENDGROUP");

    WriteFree(unit, "Spin phi distribution");
    for (int t = 0; t < types; ++t) {
        // The offset appears in radians, as stored, although it was entered in degrees; the mean
        // phi on the next line is in degrees.
        WriteFree(unit, "Type ", t + 1, " phi offset is ", o.offsets[t]);
        WriteFree(unit, "Mean phi = ", static_cast<float>(stats[t].meanPhi), " Mean square phi = ",
                  static_cast<float>(stats[t].meanSquarePhi));
    }
    block(azimuths, &AngleStatistics::azimuthCount);
    block(azimuths, &AngleStatistics::meanCosine);
    block(azimuths, &AngleStatistics::meanSquareCosine);
    WriteFree(unit, "ENDGROUP");
    CloseUnit(unit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSpinAngles); }
