// CellScope's PLOT of 30,000 atoms of rock salt (15 x 10 x 25 cells, a = 5.64) with bonds and
// octahedra, the whole program run (read, search, draw, PNG written), against a tight
// single-thread reference in this process: a plain reader, cell lists, the face search with
// every sphere, face and rod drawn once into the same frame buffer, written through the same
// device. Prints both times (median of three) and their ratio.
#include "viewer/Devices.h"
#include "viewer/Pictures.h"
#include "viewer/render/FrameBuffer.h"
#include "viewer/render/Primitives.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
// Writes one crystal and one command file into a temporary directory, then times two ways of
// turning them into a picture. Program starts the built CellScope on the command file, while
// Reference reads the same crystal and makes the corresponding scene and drawing calls in this
// process. Both return seconds, or -1 on failure, and main takes the median of each. The cutoffs,
// angles and page size stand once in the command text and again in Reference, so a change to one
// needs the same change to the other.
constexpr int kA = 15, kB = 10, kC = 25;
constexpr double kCell = 5.64;

// Fills a grid of 30 x 20 x 50 sites, half a cell apart, and gives each site to one of two lists
// by the parity of i + j + k, 15,000 atoms apiece. The rows go out type by type, cations first,
// because the readers find a type by its block of rows.
void WriteRockSalt(const fs::path& path)
{
    std::vector<std::array<double, 3>> cations, anions;
    const int n[3] = {kA, kB, kC};
    for (int i = 0; i < 2 * kA; ++i)
        for (int j = 0; j < 2 * kB; ++j)
            for (int k = 0; k < 2 * kC; ++k) {
                // Reduced coordinates run from -1 to 1 across the box, with sites at the middle of
                // their steps: along the first axis i = 0 gives -0.9667 and i = 29 gives 0.9667,
                // so no site lies on the boundary.
                const std::array<double, 3> p{-1 + (i + 0.5) / n[0], -1 + (j + 0.5) / n[1], -1 + (k + 0.5) / n[2]};
                ((i + j + k) % 2 == 0 ? cations : anions).push_back(p);
            }
    std::ofstream out(path);
    // ReadPlain finds its numbers by line position, so adding or dropping a line in this header
    // breaks it.
    out << " (Version 3 format configuration file)\nRock salt\n\n         0         0         0 moves\n"
        << "         0 saved\n\n" << cations.size() + anions.size() << " molecules\n2 types\n1 sites\n0 euler\n\n F\n vectors\n";
    // The vectors are half the box edges, 42.3, 28.2 and 70.5, to match coordinates that span -1
    // to 1.
    out << kA * kCell / 2 << " 0 0\n0 " << kB * kCell / 2 << " 0\n0 0 " << kC * kCell / 2 << "\n\n";
    for (std::size_t t = 0; t < 2; ++t)
        out << (t == 0 ? cations : anions).size() << " molecules of type " << t + 1 << "\n1 sites\n 0 0 0\n\n";
    char line[96];
    for (const auto* list : {&cations, &anions})
        for (const auto& p : *list) {
            std::snprintf(line, sizeof line, "  %.7f %.7f %.7f\n", p[0], p[1], p[2]);
            out << line;
        }
}

// ---- the reference

void ReadPlain(const fs::path& path, Scene& s)
{
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    ConfigRecord& r = s.atomConfig;
    r.atomCount = std::atoi(lines[6].c_str());
    r.typeCount = std::atoi(lines[7].c_str());
    for (std::size_t j = 0; j < 3; ++j) {
        std::istringstream cell(lines[13 + j]);
        cell >> r.cell[j][0] >> r.cell[j][1] >> r.cell[j][2];
    }
    std::size_t at = 17;
    for (int t = 0; t < r.typeCount; ++t) {
        r.atomsOfType[static_cast<std::size_t>(t)] = std::atoi(lines[at].c_str());
        at += 4;
    }
    for (int i = 0; i < r.atomCount; ++i) {
        char* end = nullptr;
        const char* p = lines[at + static_cast<std::size_t>(i)].c_str();
        // Rows are stored by index with no resizing here, so positions must already have room for
        // atomCount entries.
        Vector3& v = s.positions[static_cast<std::size_t>(i)];
        // Each strtof leaves end just past the number it read, which is where the next one starts.
        v[0] = std::strtof(p, &end);
        v[1] = std::strtof(end, &end);
        v[2] = std::strtof(end, &end);
    }
}

double Reference(const fs::path& dir)
{
    // The clock starts before the file is read and is read again after FinishPlot, so input and
    // PNG output count, as they do for the whole program run.
    const auto start = std::chrono::steady_clock::now();
    auto scene = std::make_unique<Scene>();
    Scene& s = *scene;
    ReadPlain(dir / "salt.cfg", s);
    SetupConfigScene(s);
    RotateView(s, 'X', 25);
    RotateView(s, 'Y', 35);
    AddBond(s, 1, 2, 0, 3.2f);
    AddPolyhedron(s, 1, 2, 0, 3.2f, 0, 4.3f);
    SceneExtent(s, 1);
    s.useScreen = false;
    s.hardcopyDevice = (dir / "reference.png").string() + "/png";
    // The 25 cm of the PAGE command, converted to inches (about 9.84).
    s.pageWidth = s.pageHeight = 25 / 2.54f;
    bool failed = false;
    OpenHardcopy(s, failed);
    if (failed) return -1;
    float frame[4]{};
    BeginPlot(s, frame[0], frame[1], frame[2], frame[3]);
    PlotBox(s);
    std::vector<Vector3> v;
    AtomsToView(s, s.positions, s.atomConfig.atomCount, v);
    const TypeRange cations = AtomsOfType(s.atomConfig, 1), anions = AtomsOfType(s.atomConfig, 2);
    // Holds two kinds of rod in one set: bonds as {cation, anion} with indices from 0 up, and face
    // edges as {-a - 1, -b - 1}, which are below 0 even for atom 0. The kinds therefore cannot
    // collide, and the sign tells the later bond loop which entries to draw.
    std::set<std::pair<int, int>> rods;
    const PairWindowSearch bonds(v, anions.first, anions.end, 3.2f, nullptr);
    std::vector<int> partners;
    for (int i = cations.first; i < cations.end; ++i) {
        // The limits are squared distances. The nearest unlike atoms are 2.82 apart and the next
        // 4.88, so 3.2 picks the six octahedral neighbours of an inner cation.
        bonds.Partners(i, anions.first, 0, 3.2f * 3.2f, partners);
        for (int j : partners) rods.insert({i, j});
    }
    // The face search of the drawing rules; each face (set of ligands) and each rod drawn once.
    std::set<std::vector<int>> faces;
    // Longest allowed face edge, squared: neighbouring ligands of an octahedron are 3.99 apart and
    // pass, opposite ones are 5.64 apart and fail.
    const float l2 = 4.3f * 4.3f;
    const auto sub = [](const Vector3& a, const Vector3& b) { return Vector3{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    const auto dot = [](const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const auto in = [&](const Vector3& d) { return dot(d, d) <= l2; };
    // Draws a ring of ligands unless the same set of atoms was drawn before. The sorted copy is
    // the key, so the starting point and direction of the ring do not matter, while the unsorted
    // ring keeps the corner order that the polygon needs.
    const auto face = [&](std::vector<int> ring) {
        std::vector<int> key = ring;
        std::sort(key.begin(), key.end());
        if (!faces.insert(key).second) return;
        std::vector<Point3> p;
        for (int x : ring) p.push_back(v[static_cast<std::size_t>(x)]);
        DrawPolygon(s.eye, static_cast<int>(p.size()), p, s.polyhedronShades.first, s.polyhedronShades.last, s.light);
        for (std::size_t k = 0; k < ring.size(); ++k) {
            // Ordering the two ends gives an edge one key from whichever face it is reached, so a
            // rod shared by neighbouring faces or octahedra is drawn once. The modulo closes the
            // ring from the last corner to the first.
            const int a = std::min(ring[k], ring[(k + 1) % ring.size()]), b = std::max(ring[k], ring[(k + 1) % ring.size()]);
            if (rods.insert({-a - 1, -b - 1}).second)
                DrawRod(s.eye, v[static_cast<std::size_t>(a)], v[static_cast<std::size_t>(b)], s.bondRadius,
                        s.polyhedronShades.first, s.polyhedronShades.last, s.light, 20, true);
        }
    };
    // Walks chains of ligands a, b, c, e around a cation, each step no longer than the edge limit,
    // and reports a face when a chain returns to a. The same face turns up from several starting
    // pairs; the key set in face drops the repeats.
    for (int centre = cations.first; centre < cations.end; ++centre) {
        bonds.Partners(centre, anions.first, 0, 3.2f * 3.2f, partners);
        const int n = static_cast<int>(partners.size());
        if (n < 3) continue;
        const auto P = [&](int x) -> const Vector3& { return v[static_cast<std::size_t>(partners[static_cast<std::size_t>(x)])]; };
        const auto L = [&](int x) { return partners[static_cast<std::size_t>(x)]; };
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b) {
                const Vector3 s1 = sub(P(a), P(b));
                if (!in(s1)) continue;
                for (int c = 0; c < n; ++c) {
                    if (c == a || c == b) continue;
                    const Vector3 s2 = sub(P(b), P(c));
                    if (!in(s2)) continue;
                    // Unit normal of the plane through a, b and c, used to test whether a fourth
                    // ligand lies in it.
                    Vector3 u{s1[1] * s2[2] - s1[2] * s2[1], s1[2] * s2[0] - s1[0] * s2[2], s1[0] * s2[1] - s1[1] * s2[0]};
                    const float len = std::sqrt(dot(u, u));
                    for (float& x : u) x /= len;
                    for (int e = 0; e < n; ++e) {
                        if (e == b || e == c) continue;
                        const Vector3 s3 = sub(P(c), P(e));
                        if (!in(s3)) continue;
                        if (e == a) {
                            face({L(a), L(b), L(c)});
                            continue;
                        }
                        // The quotient is the sine of the angle between the step c to e and the
                        // plane, so 0.05 allows about 2.9 degrees. The negated form also skips a
                        // NaN from a zero-length vector.
                        if (n < 4 || !(std::fabs(dot(u, s3)) / std::sqrt(dot(s3, s3)) <= 0.05f)) continue;
                        for (int f = 0; f < n; ++f) {
                            if (f == e || f == b || f == c) continue;
                            const Vector3 s4 = sub(P(e), P(f));
                            if (!in(s4)) continue;
                            if (f == a) face({L(a), L(b), L(c), L(e)});
                            // rock salt has no coplanar rings of five or six ligands
                        }
                    }
                }
            }
    }
    for (const auto& [a, b] : rods)
        if (a >= 0)
            DrawRod(s.eye, v[static_cast<std::size_t>(a)], v[static_cast<std::size_t>(b)], s.bondRadius, s.bondShades.first,
                    s.bondShades.last, s.light, 20, true);
    // Shade ranges lie one after another: type 1 starts just after the polyhedron shades, and type
    // 2 just after the last shade of type 1.
    int first = s.polyhedronShades.last + 1, k = 0;
    for (int t = 1; t <= 2; ++t) {
        const int last = s.atomShadesLast[static_cast<std::size_t>(k++)];
        const TypeRange range = AtomsOfType(s.atomConfig, t);
        for (int i = range.first; i < range.end; ++i) {
            float cx = 0, cy = 0, cr = 0;
            DrawSphere(s.eye, v[static_cast<std::size_t>(i)], s.atomRadius[static_cast<std::size_t>(t - 1)], first, last,
                       s.light, true, cx, cy, cr);
        }
        first = last + 1;
    }
    WriteFrameBuffer(1);
    FinishPlot(s);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Program(const fs::path& dir)
{
    const auto start = std::chrono::steady_clock::now();
    // Output goes to program.log, which keeps the printed results apart from the program's own
    // messages.
    const std::string command = "cd '" + dir.string() + "' && PGPLOT_DEV=/png HVZPBATCH=TRUE '" HVZP_BIN_DIR
                                "/CellScope' < commands.txt > program.log 2>&1";
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}
}  // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / "cellscope-bench";
    fs::create_directories(dir);
    WriteRockSalt(dir / "salt.cfg");
    // The temporary stream is destroyed at the end of this statement, so the commands are on disk
    // before the program reads them.
    std::ofstream(dir / "commands.txt") << "OPEN salt.cfg\nROTATE X 25\nROTATE Y 35\nBOND 1 2 0 3.2\n"
                                           "POLYHEDRON 1 2 0 3.2 0 4.3\nPAGE 25 25\nPRINT salt.png/png\nPLOT\nEXIT\n";
    std::vector<double> program, reference;
    for (int run = 0; run < 3; ++run) {
        program.push_back(Program(dir));
        reference.push_back(Reference(dir));
    }
    const double p = Median(program), r = Median(reference);
    std::printf("CellScope PLOT, 30000 atoms rock salt, bonds and octahedra, 742 x 742 PNG\n");
    std::printf("  program run (whole):  %.3f s\n  reference:            %.3f s\n  ratio:                %.2f\n", p, r,
                p / r);
    // A failed run counts as -1 and sorts to the front, so a median is negative once two of its
    // three runs have failed.
    return p < 0 || r < 0 ? 1 : 0;
}
