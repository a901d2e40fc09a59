// WeightedMerge: cell shares rounded by hand, every cell assigned with the shares kept, the
// merged atoms inside their cells, grouped type by type and cell by cell, a run repeated
// with the same seed, and the refusals.
#include "UsefulCfg/WeightedMerge.h"

#include "BuildingFixtures.h"

#include <cmath>
#include <map>

namespace {

using namespace building_fixtures;

struct ShareCase {
    const char* name;
    std::vector<float> weights;
    int cells;
    std::vector<int> shares;
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

class CellShareRounding : public testing::TestWithParam<ShareCase> {};

TEST_P(CellShareRounding, RoundsHalvesAwayFromZero)
{
    const ShareCase& c = GetParam();
    EXPECT_EQ(CellShares(c.weights, c.cells), c.shares);
}

const ShareCase kShares[] = {
    {"halves_of_eight", {0.5f, 0.5f}, 8, {4, 4}},
    {"one_input", {1.0f}, 6, {6}},
    {"three_inputs", {0.3f, 0.3f, 0.4f}, 10, {3, 3, 4}},
    {"halves_rounded_up", {0.25f, 0.75f}, 2, {1, 2}},
    {"below_a_half", {0.2f, 0.8f}, 2, {0, 2}},
};

INSTANTIATE_TEST_SUITE_P(Weights, CellShareRounding, testing::ValuesIn(kShares),
                         [](const testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

struct AssignCase {
    const char* name;
    std::vector<float> weights;
    std::vector<int> shares;
};

void PrintTo(const AssignCase& c, std::ostream* os) { *os << c.name; }

class CellAssignment : public testing::TestWithParam<AssignCase> {};

TEST_P(CellAssignment, GivesEachInputExactlyItsShare)
{
    const AssignCase& c = GetParam();
    int cells = 0;
    for (int s : c.shares) cells += s;
    for (int seed : {1, 2, 3, 99, 12345}) {
        UniformGenerator generator(seed);
        const std::vector<int> assignment = AssignCells(c.weights, c.shares, cells, generator);
        ASSERT_EQ(static_cast<int>(assignment.size()), cells);
        std::vector<int> counts(c.shares.size(), 0);
        for (int k : assignment) ++counts.at(static_cast<std::size_t>(k));
        EXPECT_EQ(counts, c.shares) << "seed " << seed;
    }
}

const AssignCase kAssignments[] = {
    {"halves", {0.5f, 0.5f}, {4, 4}},
    {"weights_not_adding_to_one", {1.0f, 3.0f}, {2, 6}},
    {"an_input_without_weight", {0.0f, 0.5f, 0.5f}, {0, 3, 3}},
    {"a_share_rounded_to_nothing", {0.05f, 0.95f}, {0, 8}},
    {"one_input", {1.0f}, {27}},
};

INSTANTIATE_TEST_SUITE_P(Weights, CellAssignment, testing::ValuesIn(kAssignments),
                         [](const testing::TestParamInfo<AssignCase>& info) { return std::string(info.param.name); });

// Input A: types of 1 and 2 atoms; input B: types of 2, 0 and 1 atoms (so the number of
// type-1 atoms of a cell tells its input).
AtomicConfiguration InputA()
{
    AtomicConfiguration a;
    a.box = BoxFromVectors({1.0f, 0.0f, 0.0f}, {0.2f, 1.2f, 0.0f}, {0.0f, 0.1f, 0.9f});
    a.typeCount = 2;
    a.atomsOfType = {1, 2};
    a.atomCount = 3;
    a.coordinates = {0.1f, -0.2f, 0.3f, -0.9f, 0.95f, 0.0f, 0.5f, 0.5f, -0.5f};
    return a;
}

AtomicConfiguration InputB()
{
    AtomicConfiguration b;
    b.box = BoxFromVectors({1.1f, 0.0f, 0.0f}, {0.2f, 1.2f, 0.0f}, {0.0f, 0.1f, 0.9f});
    b.typeCount = 3;
    b.atomsOfType = {2, 0, 1};
    b.atomCount = 3;
    b.coordinates = {-0.6f, 0.6f, 0.0f, 0.7f, -0.7f, 0.2f, -0.99f, -0.99f, 0.99f};
    return b;
}

// The cell (i, j, l) of reduced X in a 2 x 2 x 2 supercell, and X moved back to the reduced
// coordinates of one cell.
std::array<int, 3> CellOf(const float* x)
{
    return {static_cast<int>(std::floor((x[0] + 1.0) / 1.0)), static_cast<int>(std::floor((x[1] + 1.0) / 1.0)),
            static_cast<int>(std::floor((x[2] + 1.0) / 1.0))};
}

// Checks a 2 x 2 x 2 merge of A and B (in that order): per type, cells in order i, j, l
// (l fastest), each cell's atoms those of one input's type, in its order, moved into the
// cell; four cells from each input. Returns the input of each cell (0 A, 1 B).
std::vector<int> CheckMerge(const AtomicConfiguration& merged)
{
    const AtomicConfiguration inputs[2] = {InputA(), InputB()};
    const int typeCounts[2][3] = {{1, 2, 0}, {2, 0, 1}};
    const int typeFirst[2][3] = {{0, 1, 3}, {0, 2, 2}};
    EXPECT_EQ(merged.typeCount, 3);
    EXPECT_EQ(merged.atomCount, 24);
    std::vector<int> cellInput(8, -1);
    int atom = 0;
    for (int t = 0; t < 3; ++t) {
        int lastCell = -1;
        for (int placed = 0; placed < merged.atomsOfType[t];) {
            const float* x = &merged.coordinates[3 * static_cast<std::size_t>(atom)];
            const std::array<int, 3> c = CellOf(x);
            const int cell = (c[0] * 2 + c[1]) * 2 + c[2];
            EXPECT_GT(cell, lastCell) << "type " << t + 1 << " atom " << atom;
            lastCell = cell;
            // Type 1 tells the input by its count in the cell; later types must agree.
            int run = 0;
            while (placed + run < merged.atomsOfType[t] &&
                   CellOf(&merged.coordinates[3 * static_cast<std::size_t>(atom + run)]) == c)
                ++run;
            if (t == 0) cellInput[cell] = run == 1 ? 0 : 1;
            const int k = cellInput[cell];
            EXPECT_GE(k, 0);
            if (k < 0) return cellInput;
            EXPECT_EQ(run, typeCounts[k][t]) << "type " << t + 1 << " cell " << cell;
            for (int n = 0; n < run; ++n) {
                const float* y = &merged.coordinates[3 * static_cast<std::size_t>(atom + n)];
                const float* source = &inputs[k].coordinates[3 * static_cast<std::size_t>(typeFirst[k][t] + n)];
                for (int a = 0; a < 3; ++a) {
                    // Inside the cell, and at the input's place within it.
                    EXPECT_GE(y[a], c[a] - 1.0f);
                    EXPECT_LT(y[a], c[a] + 0.0f);
                    EXPECT_NEAR((y[a] - (c[a] - 1.0f)) * 2.0f - 1.0f, source[a], 1e-6);
                }
            }
            atom += run;
            placed += run;
        }
    }
    int fromA = 0;
    for (int k : cellInput) fromA += k == 0;
    EXPECT_EQ(fromA, 4);
    return cellInput;
}

TEST(WeightedMerge, HalvesFillFourCellsEachGroupedByTypeAndCell)
{
    const AtomicConfiguration inputs[2] = {InputA(), InputB()};
    for (int seed : {5, 6, 7}) {
        UniformGenerator generator(seed);
        const std::vector<int> assignment = AssignCells(std::vector<float>{0.5f, 0.5f}, {4, 4}, 8, generator);
        const AtomicConfiguration merged = FillCells(inputs, assignment, {2, 2, 2});
        EXPECT_EQ(CheckMerge(merged), assignment) << "seed " << seed;
        // The box is the last input's, doubled along each vector.
        for (int a = 0; a < 3; ++a)
            for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(merged.box(i, a), 2.0f * InputB().box(i, a));
    }
}

void WriteInputs(const TempDirectory& dir)
{
    const AtomicConfiguration a = InputA(), b = InputB();
    WriteAtomicFile(dir, "a.cfg", a.box, a.atomsOfType, a.coordinates, false, "first input");
    WriteAtomicFile(dir, "b.cfg", b.box, b.atomsOfType, b.coordinates, false, "second input");
}

TEST(WeightedMerge, ProgramRunRepeatsWithTheSameSeed)
{
    TempDirectory dir;
    WriteInputs(dir);
    dir.Write("one.par", "2\na\n0.5\nb\n0.5\n2 2 2\nfirst\n");
    dir.Write("two.par", "2\na\n0.5\nb\n0.5\n2 2 2\nsecond\n");
    const std::map<std::string, std::string> seed{{"HVZP_SEED", "2024"}};
    const ProgramRun one = RunBuiltProgram("WeightedMerge", {"one"}, "", dir.path(), seed);
    ASSERT_EQ(one.status, 0) << one.output;
    const ProgramRun two = RunBuiltProgram("WeightedMerge", {"two"}, "", dir.path(), seed);
    ASSERT_EQ(two.status, 0) << two.output;
    EXPECT_EQ(dir.Read("first.cfg"), dir.Read("second.cfg"));
    EXPECT_NE(one.output.find("\n WeightedMerge\n"), std::string::npos) << one.output;
    // Per type: the type, the atoms placed so far (4 x 1 + 4 x 2, then 4 x 2, then 4 x 1) and the cells.
    EXPECT_NE(one.output.find(" 1 12 8\n 2 20 8\n 3 24 8\n"), std::string::npos) << one.output;

    const AtomicConfiguration merged = ReadAtomicFile(dir, "first.cfg");
    EXPECT_EQ(Trimmed(merged.title), "second input");
    EXPECT_EQ((std::array<int, 4>{merged.movesGenerated, merged.movesTried, merged.movesAccepted,
                                  merged.configurationsSaved}),
              (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>(merged.atomsOfType.begin(), merged.atomsOfType.begin() + 3), (std::vector<int>{12, 8, 4}));
    AtomicConfiguration trimmed = merged;
    trimmed.atomsOfType.resize(3);
    CheckMerge(trimmed);
}

class WeightedMergeFailures : public testing::TestWithParam<Failure> {};

TEST_P(WeightedMergeFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    WriteInputs(dir);
    // 4000 atoms: eight cells of it exceed 30,000.
    std::vector<float> xyz;
    for (int i = 0; i < 4000; ++i) xyz.insert(xyz.end(), {-1.0f + i / 2000.0f, 0.0f, 0.0f});
    WriteAtomicFile(dir, "big.cfg", CubicBox(10.0f), {4000}, xyz);
    dir.Write("merge.par", f.answers);
    const ProgramRun run = RunBuiltProgram("WeightedMerge", {"merge"}, "", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists(f.output));
}

const Failure kMergeFailures[] = {
    {"four_inputs", {}, "4\n", "The number of input configurations must be 1 to 3 (given 4)", "out.cfg"},
    {"no_inputs", {}, "0\n", "(given 0)", "out.cfg"},
    {"shares_exceed_the_cells", {}, "2\na\n0.25\nb\n0.75\n2 1 1\nout\n",
     "The weights give the configurations 3 cells, but there are 2 cells", "out.cfg"},
    {"shares_short_of_the_cells", {}, "2\na\n0.2\nb\n0.2\n2 2 2\nout\n",
     "The weights give the configurations 4 cells, but there are 8 cells", "out.cfg"},
    {"negative_weight", {}, "1\na\n-1\n2 2 2\nout\n", "A statistical weight must not be negative", "out.cfg"},
    {"weights_all_zero", {}, "1\na\n0\n2 2 2\nout\n", "The statistical weights add up to 0", "out.cfg"},
    {"no_cells", {}, "1\na\n1\n2 0 2\nout\n", "The numbers of cells must be at least 1 (given 2 0 2)", "out.cfg"},
    {"merge_beyond_thirty_thousand_atoms", {}, "1\nbig\n1\n2 2 2\nout\n",
     "The merged configuration would hold 32000 atoms, more than 30000", "out.cfg"},
    // 2^21 cubed is 2^63: the product wraps in 64 bits and must be refused, not used.
    {"cell_product_past_64_bits", {}, "1\na\n1\n2097152 2097152 2097152\nout\n",
     "The numbers of cells along each edge 2097152 2097152 2097152 make more than 30000 cells", "out.cfg"},
    {"missing_input", {}, "1\nnothere\n1\n2 2 2\nout\n", "Cannot open input file nothere.cfg", "out.cfg"},
    {"output_replaces_an_input", {}, "1\na\n1\n2 2 2\na\n", "a.cfg is an input of this run", "out.cfg"},
};

INSTANTIATE_TEST_SUITE_P(Answers, WeightedMergeFailures, testing::ValuesIn(kMergeFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
