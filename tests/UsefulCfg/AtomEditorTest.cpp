// SpeciesEditor: each edit against the atoms gathered by hand, the random and coordination
// selections, the merge, and the command loop with its questions asked again.
#include "UsefulCfg/AtomEditing.h"

#include "BuildingFixtures.h"

#include <algorithm>
#include <filesystem>

namespace {

using namespace building_fixtures;

// Types of 2, 3 and 2 atoms; atom i sits at x = i / 10, so the x values name the atoms.
AtomicConfiguration Seven()
{
    // The edit tests trace atoms by position, so the coordinates here run from 0.1 to 0.7 with no
    // two alike. Types follow each other in the list: atoms 1 and 2 are type 1, 3 to 5 are type 2,
    // 6 and 7 are type 3.
    AtomicConfiguration c;
    c.box = CubicBox(5.0f);
    c.typeCount = 3;
    c.atomsOfType = {2, 3, 2};
    c.atomCount = 7;
    for (int i = 1; i <= 7; ++i) c.coordinates.insert(c.coordinates.end(), {i / 10.0f, 0.0f, 0.0f});
    return c;
}

// Turns the x coordinates back into the numbers the atoms were built with, so an expected order
// can be written as a plain list. A copied atom shows up as a repeated number.
std::vector<int> AtomOrder(const AtomicConfiguration& c)
{
    std::vector<int> order;
    // Rounding is needed because a value such as 0.7f times 10 need not be exactly 7, and a bare
    // cast could cut it down to 6.
    for (int i = 0; i < c.atomCount; ++i) order.push_back(static_cast<int>(std::lround(c.coordinates[3 * i] * 10)));
    return order;
}

// One edit of the seven atoms and the configuration expected from it. The expected counts and
// order describe the result after types left without atoms are dropped and the later ones have
// moved down.
struct EditCase {
    const char* name;
    std::vector<int> selection;
    EditKind kind;
    // The type count is the one in force during the edit, new types included and emptied ones not
    // yet dropped: splitting into three new types on top of three old ones gives 6, though only
    // four types remain at the end. Numbers that a kind of edit does not use are 0.
    int newType, split, typeCount;
    std::vector<int> counts;
    std::vector<int> order;
    // Types left without atoms, in the numbering before the gaps are closed. After the split these
    // are 1 and 2, although the result has types 1 and 2 again, made from the old 3 and 4.
    std::vector<int> empty;
    int edited;
};

// GoogleTest finds this overload by argument lookup and prints the case name in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class Edits : public testing::TestWithParam<EditCase> {};

TEST_P(Edits, GatherTheAtomsTypeByType)
{
    const EditCase& c = GetParam();
    const EditOutcome out = ApplyEdit(Seven(), c.selection, c.kind, c.newType, c.split, c.typeCount);
    EXPECT_EQ(out.configuration.atomsOfType, c.counts);
    // Together with the exact comparison of the counts, this requires the type count and the
    // vector to shrink together when a type empties.
    EXPECT_EQ(out.configuration.typeCount, static_cast<int>(c.counts.size()));
    EXPECT_EQ(AtomOrder(out.configuration), c.order);
    EXPECT_EQ(out.emptyTypes, c.empty);
    EXPECT_EQ(out.edited, c.edited);
}

// In copy_into_an_old_type atom 6 joins type 1 behind atoms 1 and 2 and also stays in type 3, so
// eight atoms result and the order lists 6 twice. In delete_two, atoms 1 and 7 leave from
// different types, and since no type empties the numbering stays as it was. An empty selection
// must give back the configuration unchanged, with 0 edited.
const EditCase kEdits[] = {
    // Type 2 renamed 3: type 2 empties, the new type 2 holds 3, 4, 5 then the old 6, 7.
    {"rename_type_two_to_three", {3, 4, 5}, EditKind::Rename, 3, 0, 3, {2, 5}, {1, 2, 3, 4, 5, 6, 7}, {2}, 3},
    {"rename_to_a_new_type", {1}, EditKind::Rename, 4, 0, 4, {1, 3, 2, 1}, {2, 3, 4, 5, 6, 7, 1}, {}, 1},
    {"copy_to_a_new_type", {1, 2}, EditKind::Copy, 4, 0, 4, {2, 3, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 1, 2}, {}, 2},
    {"copy_into_an_old_type", {6}, EditKind::Copy, 1, 0, 3, {3, 3, 2}, {1, 2, 6, 3, 4, 5, 6, 7}, {}, 1},
    // Insert at 1: the selected atom becomes type 1, every other type moves up one.
    {"insert_at_type_one", {6}, EditKind::Insert, 1, 0, 4, {1, 2, 3, 1}, {6, 1, 2, 3, 4, 5, 7}, {}, 1},
    {"insert_at_type_three", {1}, EditKind::Insert, 3, 0, 4, {1, 3, 1, 2}, {2, 3, 4, 5, 1, 6, 7}, {}, 1},
    {"delete_two", {1, 7}, EditKind::Delete, 0, 0, 3, {1, 3, 1}, {2, 3, 4, 5, 6}, {}, 2},
    {"delete_a_whole_type", {3, 4, 5}, EditKind::Delete, 0, 0, 3, {2, 2}, {1, 2, 6, 7}, {2}, 3},
    // Six atoms in three new types of two: types 1 and 2 empty, type 3 keeps atom 7.
    {"split_six_in_three", {1, 2, 3, 4, 5, 6}, EditKind::Split, 0, 3, 6, {1, 2, 2, 2}, {7, 1, 2, 3, 4, 5, 6}, {1, 2}, 6},
    {"nothing_selected", {}, EditKind::Delete, 0, 0, 3, {2, 3, 2}, {1, 2, 3, 4, 5, 6, 7}, {}, 0},
};

// The name becomes part of the test's name, where GoogleTest accepts letters, digits and
// underscores and needs each name to be unique within the table.
INSTANTIATE_TEST_SUITE_P(Kinds, Edits, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(SpeciesEditor, AnIndexListIsSortedAndFreedOfRepeats)
{
    // The five entries hold 1 and 7 twice, so three indices remain, in ascending order whatever
    // order they were given in.
    EXPECT_EQ(SortedSelection({7, 1, 4, 1, 7}), (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(SortedSelection({}), (std::vector<int>{}));
}

// A fraction of the ten atoms of type 2 and how many atoms it must draw.
struct FractionCase {
    const char* name;
    float fraction;
    std::size_t picks;
};

void PrintTo(const FractionCase& c, std::ostream* os) { *os << c.name; }

class RandomFractions : public testing::TestWithParam<FractionCase> {};

TEST_P(RandomFractions, DrawDistinctAtomsOfTheTypeAscending)
{
    const FractionCase& c = GetParam();
    AtomicConfiguration config;
    config.typeCount = 3;
    // Type 2 lies between two others and takes atoms 5 to 14, since four atoms come before it. A
    // draw that starts one too low or ends one too high would hit atom 4 or 15 and fail the range
    // checks below.
    config.atomsOfType = {4, 10, 1};
    config.atomCount = 15;
    config.coordinates.assign(45, 0.0f);
    // The checks concern the number, order and range of the picks, not which atoms are drawn, so
    // they hold for another starting value too.
    UniformGenerator generator(31);
    const std::vector<int> picked = RandomFraction(config, 2, c.fraction, generator);
    ASSERT_EQ(picked.size(), c.picks);
    EXPECT_TRUE(std::is_sorted(picked.begin(), picked.end()));
    // Looking at neighbouring entries is enough to find any repeat, because the list has just been
    // checked to be sorted.
    EXPECT_EQ(std::adjacent_find(picked.begin(), picked.end()), picked.end());
    for (int i : picked) {
        EXPECT_GE(i, 5);
        EXPECT_LE(i, 14);
    }
}

// Ten atoms: 0.25 gives 2.5, taken as 3; 0.75 gives 7.5, taken as 8.
const FractionCase kFractions[] = {
    {"none", 0.0f, 0}, {"half", 0.5f, 5}, {"quarter_rounds_up", 0.25f, 3}, {"three_quarters_round_up", 0.75f, 8}, {"all", 1.0f, 10},
};

INSTANTIATE_TEST_SUITE_P(Fractions, RandomFractions, testing::ValuesIn(kFractions),
                         [](const testing::TestParamInfo<FractionCase>& info) { return std::string(info.param.name); });

// Four type-1 atoms with 2, 1, 0 and 2 type-2 neighbours in [0.5, 1.0) (the fourth has a
// third one at 0.3, below the shortest bond); box of half-edge 10.
AtomicConfiguration Coordinated()
{
    AtomicConfiguration c;
    c.box = CubicBox(10.0f);
    c.typeCount = 2;
    // Positions are written as lengths here, which keeps the distances easy to read: atoms 5 and 6
    // lie 0.8 from atom 1, atom 7 lies 0.8 from atom 2, and atoms 8, 9 and 10 surround atom 4.
    const std::vector<std::array<float, 3>> targets = {{0, 0, 0}, {5, 0, 0}, {-5, 0, 0}, {0, 5, 0}};
    const std::vector<std::array<float, 3>> neighbours = {{0.8f, 0, 0}, {-0.8f, 0, 0}, {5, 0.8f, 0},
                                                          {0, 5.3f, 0}, {0.8f, 5, 0},  {0, 5, 0.8f}};
    c.atomsOfType = {4, 6};
    c.atomCount = 10;
    // The targets go in first so that they become atoms 1 to 4, matching the type counts above.
    // Dividing by the half-edge of 10 turns lengths into the box units that the coordinates are
    // stored in.
    for (const auto* list : {&targets, &neighbours})
        for (const auto& p : *list) c.coordinates.insert(c.coordinates.end(), {p[0] / 10, p[1] / 10, p[2] / 10});
    return c;
}

// The limits on the neighbour count include both ends. A value of 0 for the greatest number of
// atoms means no limit: one_or_two has 0 there and still selects three atoms.
struct CoordinationCase {
    const char* name;
    float cmin, cmax;
    int most;
    std::vector<int> selected;
};

void PrintTo(const CoordinationCase& c, std::ostream* os) { *os << c.name; }

class CoordinationSelections : public testing::TestWithParam<CoordinationCase> {};

TEST_P(CoordinationSelections, CountNeighboursBetweenTheBondLengths)
{
    const CoordinationCase& c = GetParam();
    CoordinationChoice choice;
    choice.target = 1;
    choice.neighbour = 2;
    // The lower bond length keeps atom 8, at 0.3 from atom 4, out of the count. With it atom 4
    // would have three neighbours and drop out of exactly_two.
    choice.rmin = 0.5f;
    choice.rmax = 1.0f;
    choice.cmin = c.cmin;
    choice.cmax = c.cmax;
    choice.most = c.most;
    EXPECT_EQ(CoordinationSelection(Coordinated(), choice), c.selected);
}

// The last row has the same limits as the first, which match atoms 1, 2 and 4, but stops after
// two, so the atoms with the lowest indices are the ones kept.
const CoordinationCase kCoordinations[] = {
    {"one_or_two", 1, 2, 0, {1, 2, 4}},
    {"exactly_two", 2, 2, 0, {1, 4}},
    {"none", 0, 0, 0, {3}},
    {"at_most_two", 1, 2, 2, {1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Limits, CoordinationSelections, testing::ValuesIn(kCoordinations),
                         [](const testing::TestParamInfo<CoordinationCase>& info) { return std::string(info.param.name); });

TEST(SpeciesEditor, AMergeAppendsTypesAndAtomsAndKeepsTheFirstBox)
{
    // Starting from a filled configuration means the type count, type sizes, atom count and
    // coordinates must all be replaced together, or they would contradict each other.
    AtomicConfiguration second = Seven();
    second.box = CubicBox(9.0f);
    second.title = "second";
    second.typeCount = 2;
    second.atomsOfType = {1, 1};
    second.atomCount = 2;
    second.coordinates = {0.8f, 0, 0, 0.9f, 0, 0};
    const AtomicConfiguration merged = MergeConfigurations(Seven(), second);
    EXPECT_EQ(merged.atomsOfType, (std::vector<int>{2, 3, 2, 1, 1}));
    EXPECT_EQ(merged.typeCount, 5);
    // Atoms 8 and 9 keep 0.8 and 0.9 although their box had half-edge 9 and the merged one has 5:
    // coordinates are taken over as box fractions, not converted to preserve lengths. The title,
    // unlike the box, comes from the second configuration.
    EXPECT_EQ(AtomOrder(merged), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(merged.box, CubicBox(5.0f));
    EXPECT_EQ(merged.title, "second");
}

// ---- the program ----

// Nine atoms: types of 3, 4 and 2 atoms, atom i at x = i / 10.
void WriteNine(const TempDirectory& dir, const std::string& name, bool truncated = false)
{
    // The truncated flag marks the box as a truncated octahedron; the sessions use such a file to
    // have a merge refused because the box shapes differ.
    std::vector<float> xyz;
    for (int i = 1; i <= 9; ++i) xyz.insert(xyz.end(), {i / 10.0f, 0.0f, 0.0f});
    WriteAtomicFile(dir, name, CubicBox(5.0f), {3, 4, 2}, xyz, truncated, "nine");
}

// The answers from a parameter file, or typed at the keyboard.
ProgramRun RunEditor(const TempDirectory& dir, const std::string& answers, bool keyboard = false)
{
    // Typed answers go to standard input and the program gets no argument. Otherwise the answers
    // are written to edit.par, the program is given the name without its extension, and standard
    // input stays empty.
    if (keyboard) return RunBuiltProgram("SpeciesEditor", {}, answers, dir.path(), {{"HVZP_SEED", "8"}});
    dir.Write("edit.par", answers);
    return RunBuiltProgram("SpeciesEditor", {"edit"}, "", dir.path(), {{"HVZP_SEED", "8"}});
}

// One run of the command loop on the nine atoms: the files laid out beforehand, the answers given,
// the text it must show and the configuration it must leave behind.
struct SessionCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    // The letter s has two meanings: after a selection it splits the selected atoms, otherwise it
    // saves and the next answer is the file name. Adding or removing a selection in a row
    // therefore changes how the answers after it are read.
    const char* answers;  // after the configuration's name
    // Each text must occur somewhere in the output; their order among themselves is not checked.
    std::vector<std::string> shown;
    std::vector<int> counts;  // of out.cfg (empty: no file)
    std::vector<int> order;   // atoms of out.cfg by their x (empty: not checked)
    const char* output = "out.cfg";  // the file the session saved last
    std::vector<std::pair<std::string, std::string>> links = {};  // name, target
    bool keyboard = false;  // the answers typed rather than read from a parameter file
};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

class EditorSessions : public testing::TestWithParam<SessionCase> {};

TEST_P(EditorSessions, EditAndSaveAsAnswered)
{
    const SessionCase& c = GetParam();
    TempDirectory dir;
    WriteNine(dir, "nine.cfg");
    WriteNine(dir, "cut.cfg", true);
    for (const auto& [name, text] : c.files) dir.Write(name, text);
    // The links give a device or a folder a name inside the test's directory: /dev/null for a list
    // that is not a plain file, /dev/full for a write that fails for lack of space, and /tmp for a
    // folder where a configuration is expected.
    for (const auto& [name, target] : c.links) std::filesystem::create_symlink(target, dir / name);
    const ProgramRun run = RunEditor(dir, std::string("nine\n") + c.answers, c.keyboard);
    // A refused edit, read or save must not end the session, so even the rows that provoke errors
    // finish with q and status 0.
    ASSERT_EQ(run.status, 0) << run.output;
    for (const std::string& s : c.shown) EXPECT_NE(run.output.find(s), std::string::npos) << s << "\n" << run.output;
    if (c.counts.empty()) {
        EXPECT_FALSE(dir.Exists(c.output));
        return;
    }
    const AtomicConfiguration out = ReadAtomicFile(dir, c.output, 30000, 50);
    // Only the first typeCount entries are compared, so that spare entries behind them in the
    // vector cannot spoil the comparison.
    EXPECT_EQ(std::vector<int>(out.atomsOfType.begin(), out.atomsOfType.begin() + out.typeCount), c.counts);
    if (!c.order.empty()) {
        EXPECT_EQ(AtomOrder(out), c.order);
    }
    // The move counters and the number of saved configurations must be zero in a file the editor
    // writes; one sum covers the four.
    EXPECT_EQ(out.movesGenerated + out.movesTried + out.movesAccepted + out.configurationsSaved, 0);
}

// In copy_then_split, type 3 (atoms 8 and 9) is copied to type 7, which becomes 4, the next free
// number. Splitting type 4 in two then gives types 5 and 6 with one atom each; type 4 empties,
// leaving {3, 4, 2, 1, 1}. In merge_and_read_anew the first merge makes 18 atoms, reading nine
// again discards them, and the second merge makes 18 once more; had the first stayed, there would
// be 27. In coordination_then_split_refused the selection outlives the refusal, so the d that
// follows deletes its three atoms.
const SessionCase kSessions[] = {
    {"start_lines", {}, "q\n",
     {"\n  DELETE, RENAME OR SPLIT ATOMS\n", " Total no. of atoms is     9\n No. of atoms of type      1 is     3\n"
                                            " No. of atoms of type      2 is     4\n No. of atoms of type      3 is     2\n"},
     {}, {}},
    {"rename_two_to_three", {}, "t\n2\nr\n3\ns\nout\nq\n",
     {"\nWARNING: Zero atoms of old type      2\n",
      " No. of atoms edited is     4\n New total no. of atoms is     9\n New no. of atoms of type      1 is     3\n"
      " New no. of atoms of type      2 is     6\n"},
     {3, 6}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"delete_seven_and_one_in_that_order", {{"two.lst", " 2\n\n 7\n 1\n"}}, "f\ntwo\nd\ns\nout\nq\n",
     {" New total no. of atoms is     7\n"}, {2, 3, 2}, {2, 3, 4, 5, 6, 8, 9}},
    {"an_index_outside_leads_back_to_the_action",
     {{"bad.lst", " 2\n\n 3\n 12\n"}, {"one.lst", " 1\n Atom indices from SiteLocator\n 9\n"}},
     "f\nbad\nf\none\nd\ns\nout\nq\n",
     {" Index 12 in bad lies outside 1 to 9\n"}, {3, 4, 1},
     {1, 2, 3, 4, 5, 6, 7, 8}},
    // Half of type 2 (2 of 4) inserted at type 1: the others move up a type.
    {"insert_a_random_half_at_type_one", {}, "p\n2\n0.5\ni\n1\ns\nout\nq\n", {" No. of atoms edited is     2\n"},
     {2, 3, 2, 2}, {}},
    {"type_and_fraction_asked_again", {}, "p\n0\n4\n2\n1.5\n-0.5\n1\nd\ns\nout\nq\n",
     {" The atom type must lie between 1 and 3 (given 0)", " The atom type must lie between 1 and 3 (given 4)",
      " The fraction must lie between 0 and 1 (given 1.5)", " The fraction must lie between 0 and 1 (given -0.5)"},
     {3, 2}, {1, 2, 3, 8, 9}},
    {"copy_then_split", {}, "t\n3\nc\n7\nt\n4\ns\n0\n2\ns\nout\nq\n",
     {" The number of split types must be at least 1 (given 0)"}, {3, 4, 2, 1, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 9}},
    {"help_and_save_in_one_cycle", {}, "h\ns\nout\nx\nq\n",
     {"\n f - Select atoms from a filelist\n c - Select atoms by coordination numbers\n t - Select all atoms of a type\n"
      " p - Select a fraction of atoms of a type\n m - Merge with another configuration\n"
      " q - Quit program without saving\n s - Save configuration\n n - Read new configuration\n h - Show this help\n"},
     {3, 4, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"quit_after_edits_writes_nothing", {}, "t\n1\nd\nq\n", {" New total no. of atoms is     6\n"}, {}, {}},
    {"merge_and_read_anew", {}, "m\nnine\nn\nnine\nm\nnine\ns\nout\nq\n",
     {" No. of atoms edited is     9\n New total no. of atoms is    18\n"}, {3, 4, 2, 3, 4, 2}, {}},
    {"merge_with_another_box_shape_refused", {}, "m\ncut\ns\nout\nq\n",
     {" The second configuration's box is a truncated octahedron and the first's is not: no merge"}, {3, 4, 2}, {}},
    {"coordination_then_split_refused", {}, "c\n1 2\n0 1\n0 10\n20\n3\ns\nd\ns\nout\nq\n",
     {" Coordination and split not possible"}, {4, 2}, {}},
    // A list or configuration that cannot be read, a save that cannot be done: a message naming
    // the file, the next action asked, and the edits made before are all there when the session
    // saves again.
    {"unreadable_index_lists_lead_back_to_the_action", {{"bad.lst", "abc\n"}, {"last.lst", " 1\n\n 6\n"}},
     "t\n1\nd\nf\nnolist\nf\ndevice\nf\nbad\nf\nlast\nd\ns\nout\nq\n",
     {" Cannot open atom index file nolist.lst\n", " Cannot open atom index file device.lst (not a plain file)\n",
      " Atom index file bad.lst: cannot read the count (abc)\n"},
     {4, 1}, {4, 5, 6, 7, 8}, "out.cfg", {{"device.lst", "/dev/null"}}},
    {"merge_file_missing", {}, "t\n1\nd\nm\nnothere\ns\nout\nq\n",
     {" Cannot open input file nothere.cfg\n"}, {4, 2}, {4, 5, 6, 7, 8, 9}},
    {"merge_file_of_another_kind", {{"bad.cfg", "garbage\n"}}, "t\n1\nd\nm\nbad\ns\nout\nq\n",
     {"Configuration file has wrong format"}, {4, 2}, {4, 5, 6, 7, 8, 9}},
    {"merge_file_a_folder", {}, "t\n1\nd\nm\nsub.cfg\ns\nout\nq\n",
     {" Cannot open input file sub.cfg (a folder)\n"}, {4, 2}, {4, 5, 6, 7, 8, 9}, "out.cfg",
     {{"sub.cfg", "/tmp"}}},
    // The configuration loaded before stays, and stays the one a save may replace.
    {"new_configuration_missing", {}, "t\n1\nd\nn\nnothere\ns\nnine\nq\n",
     {" Cannot open input file nothere.cfg\n"}, {4, 2}, {4, 5, 6, 7, 8, 9}, "nine.cfg"},
    {"new_configuration_cut_short",
     {{"short.cfg", " (Version 3 format configuration file)\n short\n\n 0 0 0 moves\n 0 saved\n\n 9 molecules\n"}},
     "t\n1\nd\nn\nshort\ns\nout\nq\n", {"short.cfg"}, {4, 2}, {4, 5, 6, 7, 8, 9}},
    // At the keyboard an answer that cannot be read is asked again.
    {"keyboard_word_for_a_type_asked_again", {}, "t\nsome\n1\nd\ns\nout\nq\n",
     {"Cannot read the answer to \"Atom type >\"", " Atom type >"}, {4, 2}, {4, 5, 6, 7, 8, 9}, "out.cfg", {}, true},
    {"keyboard_words_for_the_edit_numbers_asked_again", {}, "t\n3\nr\nnew\n1\nt\n1\ns\nmany\n5\ns\nout\nq\n",
     {"Cannot read the answer to \"New atom type >\"", "Cannot read the answer to \"No. of split types >\""},
     {4, 1, 1, 1, 1, 1}, {4, 5, 6, 7, 1, 2, 3, 8, 9}, "out.cfg", {}, true},
    {"save_in_a_missing_folder_refused", {}, "t\n1\nd\ns\nnofolder/out\ns\nout\nq\n",
     {" Cannot open output file nofolder/out.cfg (No such file or directory): the configuration is not saved\n"},
     {4, 2}, {4, 5, 6, 7, 8, 9}},
    {"save_on_a_full_device_refused", {}, "t\n1\nd\ns\nfull\ns\nout\nq\n",
     {" Error writing file full.cfg: the configuration is not saved\n"}, {4, 2}, {4, 5, 6, 7, 8, 9}, "out.cfg",
     {{"full.cfg", "/dev/full"}}},
    {"save_over_another_input_refused", {{"one.lst", " 1\n\n 1\n"}}, "f\none\nd\ns\none.lst\ns\nout\nq\n",
     {"Output file one.lst is an input of this run: it is not replaced\n",
      " Cannot open output file one.lst: the configuration is not saved\n"},
     {2, 4, 2}, {2, 3, 4, 5, 6, 7, 8, 9}},
    // It was read whole: the save replaces it.
    {"save_over_the_loaded_configuration", {}, "t\n1\nd\ns\nnine\nq\n", {}, {4, 2}, {4, 5, 6, 7, 8, 9}, "nine.cfg"},
};

INSTANTIATE_TEST_SUITE_P(Answers, EditorSessions, testing::ValuesIn(kSessions),
                         [](const testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.name); });

// Runs that must end with an error, in contrast to the sessions, where a message leads back to the
// next question.
class SpeciesEditorFailures : public testing::TestWithParam<Failure> {};

TEST_P(SpeciesEditorFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    WriteNine(dir, "nine.cfg");
    for (const auto& [name, text] : f.files) dir.Write(name, text);
    // Here the answers include the configuration's name, because one of the rows fails on that
    // first answer.
    dir.Write("edit.par", f.answers);
    const ProgramRun run = RunBuiltProgram("SpeciesEditor", {"edit"}, "", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    // The rows stop before any save, so the output file must not exist, not even empty.
    EXPECT_FALSE(dir.Exists(f.output));
}

// Builds a configuration large enough that copying its only type, to 40000 atoms, goes beyond what
// the editor accepts. The count stands twice in the header, for the whole and for the type, and
// both must agree with the number of coordinate lines.
std::string ManyAtoms()
{
    std::string text =
        " (Version 3 format configuration file)\n many\n\n 0 0 0 moves\n 0 saved\n\n 20000 molecules\n 1 types\n"
        " 1 largest\n 0 Euler\n\n F (Box is not truncated octahedral)\n Defining vectors\n 50 0 0\n 0 50 0\n 0 0 50\n\n"
        " 20000 molecules of type  1\n 1 atomic sites\n 0 0 0\n\n";
    // The index is split into a grid of 100 by 100 by 2 points, so no two atoms coincide and the
    // coordinates stay between -0.99 and 0.99. For i = 12345 the parts are 45, 23 and 1, giving
    // -0.09, -0.53 and -0.97.
    for (int i = 0; i < 20000; ++i) text += " " + std::to_string((i % 100) / 50.0 - 0.99) + " " +
                                            std::to_string((i / 100 % 100) / 50.0 - 0.99) + " " +
                                            std::to_string((i / 10000) / 50.0 - 0.99) + "\n";
    return text;
}

// Type 2 has four atoms, so a split into 3 leaves a remainder and stops the run. A split into 48
// would not divide evenly either, yet the message expected is the one about too many types, so
// that limit comes first. A number out of range, by contrast, is not fatal even in a parameter
// file: the next line is taken as the new answer, as type_and_fraction_asked_again shows. A word
// in place of a number, or a file that ends too early, stops the run with a message naming the
// question.
const Failure kEditorFailures[] = {
    {"missing_configuration", {}, "nothere\n", "Cannot open input file nothere.cfg", "out.cfg"},
    {"split_not_a_divisor", {}, "nine\nt\n2\ns\n3\n", "Not divisor of no. of atoms", "out.cfg"},
    {"split_into_too_many_types", {}, "nine\nt\n2\ns\n48\n", "Too many types", "out.cfg"},
    {"copy_beyond_the_atoms", {{"many.cfg", ManyAtoms()}}, "many\nt\n1\nc\n2\n", "Too many atoms", "out.cfg"},
    {"answers_end_at_the_action", {}, "nine\n", "Select action", "out.cfg"},
    // A parameter file cannot be asked again.
    {"word_for_a_type_in_the_parameter_file", {}, "nine\nt\nsome\n", "Cannot read the answer to \"Atom type >\"",
     "out.cfg"},
};

INSTANTIATE_TEST_SUITE_P(Answers, SpeciesEditorFailures, testing::ValuesIn(kEditorFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
