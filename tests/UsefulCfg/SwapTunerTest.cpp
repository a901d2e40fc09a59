// SwapTuner: atoms outside their coordination limits counted in rock salt with an antisite
// pair (7 of each type by hand), the one swap that restores the crystal, runs that cannot
// help or that stall, and the dialogue.
#include "UsefulCfg/SwapTuner.h"

#include "BuildingFixtures.h"
#include "tests/support/Crystals.h"

#include <algorithm>
#include <regex>

namespace {

using namespace building_fixtures;

// Rock salt on a simple cubic lattice of spacing 2 in a cube of edge 8: site (i, j, k) with
// i, j, k in 0..3 at -3 + 2 i; type 1 where i + j + k is even, type 2 where it is odd.
constexpr float kHalf = 4.0f;

// The crystal, or with the type-1 atom at (0,0,0) and the type-2 atom at (2,2,1) exchanged;
// the two sites share no neighbour.
AtomicConfiguration RockSalt(bool antisite)
{
    AtomicConfiguration c;
    c.box = CubicBox(kHalf);
    c.typeCount = 2;
    c.atomsOfType = {32, 32};
    c.atomCount = 64;
    // The sites come with the 32 of type 1 first, so an atom's index fixes its type: 0 to 31 are
    // type 1, 32 to 63 type 2, as atomsOfType says.
    c.coordinates = crystals::RockSaltSites(4, crystals::kCentredOffset);
    if (antisite) {
        // Site (0,0,0) is the first atom of type 1; site (2,2,1) is found among type 2.
        const float two = crystals::GridCoordinate(2, 4, crystals::kCentredOffset);
        const float one = crystals::GridCoordinate(1, 4, crystals::kCentredOffset);
        auto& xyz = c.coordinates;
        // Only positions change places: atom 0 stays type 1 but now sits at (2,2,1), so the
        // grouping by type holds. The == tests need GridCoordinate to give exactly the values
        // stored in the sites; without a match the crystal would come back unswapped.
        for (std::size_t atom = 32; atom < 64; ++atom)
            if (xyz[3 * atom] == two && xyz[3 * atom + 1] == two && xyz[3 * atom + 2] == one)
                std::swap_ranges(xyz.begin(), xyz.begin() + 3, xyz.begin() + 3 * static_cast<long>(atom));
    }
    return c;
}

void SetRockSaltLimits(SwapState& state)
{
    state.radius = {2.2f, 2.2f, 2.2f, 2.2f};
    state.least = {0, 6, 6, 0};
    state.most = {0, 6, 6, 0};
}

TEST(SwapTuner, CountsSevenAtomsOfEachTypeAroundAnAntisitePair)
{
    AtomicConfiguration c = RockSalt(true);
    SwapState state;
    // The state keeps working on the configuration given here: later calls take only the state,
    // yet SwapRun moves the atoms of c. So c must stay alive as long as the state is used, and the
    // limits must be in place before CountOutside.
    PrepareSwaps(state, c);
    SetRockSaltLimits(state);
    // The misplaced type-1 atom has 6 like and 0 unlike neighbours, and each of those six has 1
    // like and 5 unlike, so all seven miss the limits 0 and 6. Type 2 mirrors this.
    CountOutside(state);
    // The misplaced atom and its six neighbours of its own type, for either type.
    EXPECT_EQ(state.nout, (std::vector<int>{7, 7}));
    EXPECT_EQ(state.total, 14);
    EXPECT_TRUE(state.outside[0]);  // type 1 atom from (0,0,0)
}

TEST(SwapTuner, TheOneRestoringSwapUndoesTheAntisitePair)
{
    AtomicConfiguration c = RockSalt(true);
    const AtomicConfiguration crystal = RockSalt(false);
    SwapState state;
    PrepareSwaps(state, c);
    SetRockSaltLimits(state);
    CountOutside(state);
    // One entry per type, holding the 1-based number of the type it swaps with, 0 for none. Here 1
    // swaps with 2 and 2 with 1.
    state.partner = {2, 1};
    UniformGenerator generator(2026);
    std::vector<int> lines;
    // There are only 32 x 32 = 1024 unlike pairs, so a million iterations leave ample room to hit
    // the right one. The callback is expected once, for the single accepted swap.
    const SwapRunResult result = SwapRun(state, generator, 1000000, [&](int rejected) { lines.push_back(rejected); });
    EXPECT_EQ(result.accepted, 1);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_FALSE(result.stalled);
    EXPECT_EQ(state.total, 0);
    EXPECT_EQ(state.nout, (std::vector<int>{0, 0}));
    EXPECT_EQ(c.atomsOfType, crystal.atomsOfType);
    // Exact equality is possible because a swap exchanges stored coordinates without recomputing
    // them. It also needs the same two atoms to change back, since the order within each type is
    // compared too.
    EXPECT_EQ(c.coordinates, crystal.coordinates);
}

TEST(SwapTuner, ACrystalThatNoSwapCanHelpEndsAtMaxitUnchanged)
{
    AtomicConfiguration c = RockSalt(false);
    const AtomicConfiguration before = c;
    SwapState state;
    PrepareSwaps(state, c);
    // Eight unlike neighbours wanted: every atom is outside, and every swap makes it worse.
    state.radius = {2.2f, 2.2f, 2.2f, 2.2f};
    state.least = {0, 8, 8, 0};
    state.most = {0, 8, 8, 0};
    // Only 6 sites lie within 2.2 of any site, so a minimum of 8 is out of reach and total stays
    // 64 after any exchange.
    CountOutside(state);
    ASSERT_EQ(state.total, 64);
    state.partner = {2, 0};
    UniformGenerator generator(3);
    // All 40 attempts are refused although total cannot change, while the stalling test below
    // accepts swaps at a constant total. Acceptance therefore depends on more than the number of
    // atoms outside.
    const SwapRunResult result = SwapRun(state, generator, 40, [](int) {});
    EXPECT_EQ(result.rejected, 40);
    EXPECT_EQ(result.accepted, 0);
    EXPECT_EQ(state.nout, (std::vector<int>{32, 32}));
    EXPECT_EQ(c.coordinates, before.coordinates);
}

TEST(SwapTuner, AcceptedSwapsThatClearNothingEndTheRun)
{
    // Types 1 and 2 far apart with no limits that bind; one type-3 atom wants a type-3
    // neighbour it can never have, so total stays 1 whatever is swapped.
    AtomicConfiguration c;
    c.box = CubicBox(5.0f);
    c.typeCount = 3;
    c.atomsOfType = {2, 2, 1};
    c.atomCount = 5;
    c.coordinates = {-0.8f, 0, 0, -0.4f, 0, 0, 0, 0, 0, 0.4f, 0, 0, 0.8f, 0.5f, 0.5f};
    SwapState state;
    PrepareSwaps(state, c);
    // In a box of half edge 5 the closest atoms are 2 apart, so a radius of 0.1 finds no
    // neighbours at all. Minima of 0 and maxima of 5 are then met, except for the last entry, pair
    // 3-3, which asks for one.
    state.radius.assign(9, 0.1f);
    state.least = {0, 0, 0, 0, 0, 0, 0, 0, 1};
    state.most.assign(9, 5);
    CountOutside(state);
    ASSERT_EQ(state.nout, (std::vector<int>{0, 0, 1}));
    // Type 3 has no partner, so the one atom outside its limits stays put while types 1 and 2
    // trade places.
    state.partner = {2, 1, 0};
    UniformGenerator generator(11);
    // No swap changes a coordination number, so each is accepted, but none lowers total. The limit
    // of 30 ends such a run too, and stalled tells this ending from a finished one.
    const SwapRunResult result = SwapRun(state, generator, 30, [](int) {});
    EXPECT_TRUE(result.stalled);
    EXPECT_EQ(result.accepted, 30);
    EXPECT_EQ(result.rejected, 0);
}

// counts goes into atomsOfType and partner into the state, both with one entry per type; any is
// the answer expected from AnyPartner.
struct PartnerCase {
    const char* name;
    std::vector<int> counts;
    std::vector<int> partner;
    bool any;
};

// GoogleTest finds this overload by the argument's type and prints the case name in messages
// instead of the raw bytes of the struct.
void PrintTo(const PartnerCase& c, std::ostream* os) { *os << c.name; }

class SwapPartners : public testing::TestWithParam<PartnerCase> {};

TEST_P(SwapPartners, ARunNeedsATypeAndPartnerWithAtoms)
{
    const PartnerCase& c = GetParam();
    AtomicConfiguration config;
    config.typeCount = static_cast<int>(c.counts.size());
    config.atomsOfType = c.counts;
    // The positions play no part in the answer; all atoms sit at the origin so that the coordinate
    // array has the length that atomCount calls for.
    for (int n : c.counts) config.atomCount += n;
    config.coordinates.assign(3 * static_cast<std::size_t>(config.atomCount), 0.0f);
    config.box = CubicBox(1.0f);
    SwapState state;
    PrepareSwaps(state, config);
    state.partner = c.partner;
    EXPECT_EQ(AnyPartner(state), c.any);
}

// A type counts only if it has atoms itself and names a partner that has some. In the last case
// type 1 names type 2 but is empty, and type 2 names nobody, so the answer is false.
const PartnerCase kPartners[] = {
    {"none", {2, 2}, {0, 0}, false},
    {"one_way", {2, 2}, {2, 0}, true},
    {"with_itself", {2, 2}, {0, 2}, true},
    {"partner_without_atoms", {2, 0}, {2, 0}, false},
    {"type_without_atoms", {0, 2}, {2, 0}, false},
};

// GoogleTest builds the test names from these strings, so each must be unique within the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Partners, SwapPartners, testing::ValuesIn(kPartners),
                         [](const testing::TestParamInfo<PartnerCase>& info) { return std::string(info.param.name); });

// The same limits as SetRockSaltLimits, in the order the program reads them: radii, minima,
// maxima.
const char kRockSaltLimits[] = "2.2 2.2 2.2 2.2\n0 6 6 0\n0 6 6 0\n";

void WriteRockSalt(const TempDirectory& dir, const std::string& name, bool antisite)
{
    const AtomicConfiguration c = RockSalt(antisite);
    WriteAtomicFile(dir, name, c.box, c.atomsOfType, c.coordinates);
}

TEST(SwapTunerProgram, RestoresRockSaltAndShowsTheCounts)
{
    TempDirectory dir;
    WriteRockSalt(dir, "antisite.cfg", true);
    // After the limits, type 1 gets partner 2, type 2 gets none, and up to 1000000 iterations are
    // allowed. The crystal is then restored, so the last two answers decline a recount and new
    // limits.
    dir.Write("tune.par", std::string("antisite\ntuned\n") + kRockSaltLimits + "T\n2\nF\n1000000\nF\nF\n");
    const ProgramRun run = RunBuiltProgram("SwapTuner", {"tune"}, "", dir.path(), {{"HVZP_SEED", "17"}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\n    7 atoms of type 1 have coordination outside limits\n"
                              "    7 atoms of type 2 have coordination outside limits\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("  Iterations Nr of atoms having coordination outside limits\n"), std::string::npos);
    // The iteration number depends on the random draws, so any digits will do; the two zeros are
    // the atoms outside for types 1 and 2.
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\n [0-9]+ 0 0\n"))) << run.output;
    const AtomicConfiguration out = ReadAtomicFile(dir, "tuned.cfg");
    // The array read back may be longer than the 64 x 3 = 192 values in use. Coordinates such as
    // -0.75 and 0.25 are exact in binary and short in decimal, so they can be compared for
    // equality.
    EXPECT_EQ(std::vector<float>(out.coordinates.begin(), out.coordinates.begin() + 192), RockSalt(false).coordinates);
    EXPECT_EQ(out.movesGenerated + out.movesTried + out.movesAccepted + out.configurationsSaved, 0);
}

struct DialogueCase {
    const char* name;
    bool antisite;
    const char* answers;  // after the limits
    std::vector<std::string> shown;
    std::vector<std::string> absent;
};

void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

class SwapTunerDialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(SwapTunerDialogue, AsksOnlyWhereItsConditionHolds)
{
    const DialogueCase& c = GetParam();
    TempDirectory dir;
    WriteRockSalt(dir, "in.cfg", c.antisite);
    // Answers from the keyboard, so the questions show on the screen.
    const ProgramRun run = RunBuiltProgram("SwapTuner", {}, std::string("in\nout\n") + kRockSaltLimits + c.answers,
                                           dir.path(), {{"HVZP_SEED", "5"}});
    // The number of answers is tested as well: a program that asks one question too many runs out
    // of input and stops with status 1.
    ASSERT_EQ(run.status, 0) << run.output;
    for (const std::string& s : c.shown) EXPECT_NE(run.output.find(s), std::string::npos) << s << "\n" << run.output;
    for (const std::string& s : c.absent) EXPECT_EQ(run.output.find(s), std::string::npos) << s << "\n" << run.output;
    EXPECT_TRUE(dir.Exists("out.cfg"));
}

// In the third case 3 is refused, 2 is taken, type 2 gets no partner and one iteration is allowed.
// In the last, the new radius 0.5 finds no neighbours, which suits limits of 0 to 0, so no swap
// questions follow.
const DialogueCase kDialogues[] = {
    {"crystal_within_limits", false, "F\nF\n",
     {"    0 atoms of type 1 have coordination outside limits", "Re-calculate coords? (T/F)     : "},
     {"Swap atoms of type", "Continue ?", "Max. no."}},
    {"no_swap_chosen_then_continue_refused", true, "F\nF\nT\nF\nF\nF\n",
     {" No type has a swap partner with atoms: no swap run", "Continue ? (T/F)             : "},
     {"Max. no."}},
    {"partner_out_of_range_asked_again", true, "T\n3\n2\nF\n1\nF\nF\nF\n",
     {" The swap type must lie between 1 and 2 (given 3)", "Max. no. of iterations       : "},
     {}},
    {"recount_and_new_limits", true, "F\nF\nF\nT\nF\nF\nF\nF\nT\n0.5 0.5 0.5 0.5\n0 0 0 0\n0 0 0 0\nF\nF\n",
     {"    7 atoms of type 2 have coordination outside limits", "Change coord limits ? (T/F)    : "},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Answers, SwapTunerDialogue, testing::ValuesIn(kDialogues),
                         [](const testing::TestParamInfo<DialogueCase>& info) { return std::string(info.param.name); });

class SwapTunerFailures : public testing::TestWithParam<Failure> {};

TEST_P(SwapTunerFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    WriteRockSalt(dir, "salt.cfg", true);
    dir.Write("tune.par", f.answers);
    const ProgramRun run = RunBuiltProgram("SwapTuner", {"tune"}, "", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists(f.output));
}

// The last field is the path that must not exist afterwards. For the missing folder it is the
// folder itself, so the program may not create it.
const Failure kSwapFailures[] = {
    {"missing_input", {}, "nothere\nout\n", "Cannot open input file nothere.cfg", "out.cfg"},
    {"output_in_a_missing_folder", {}, "salt\nnofolder/out\n", "Cannot open output file nofolder/out.cfg", "nofolder"},
    {"word_for_a_minimum", {}, "salt\nout\n1 1 1 1\n0 x 6 0\n", "Coordination minima", "out.cfg"},
    {"answers_end_at_the_partner", {}, "salt\nout\n2.2 2.2 2.2 2.2\n0 6 6 0\n0 6 6 0\nT\n", "Swap type", "out.cfg"},
};

INSTANTIATE_TEST_SUITE_P(Answers, SwapTunerFailures, testing::ValuesIn(kSwapFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
