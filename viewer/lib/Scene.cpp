/*
 * Keeps the viewer's shared state and turns positions into view coordinates. The setup functions
 * give a newly loaded data set its defaults, and the pair functions edit the lists of bonds, dot
 * bonds and polyhedra. For the geometry, RotateView turns the cell and derives the box corners,
 * SceneExtent uses those corners to place the eye, window and depth, and CellPointToView and
 * AtomToView add that depth to their points. After a change of cell or orientation the calls
 * therefore have to run in that order.
 */
#include "viewer/Scene.h"

#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>

void SceneMessage(std::string_view text)
{
    std::string line = " ";
    line += text;
    WriteLine(kScreenUnit, line);
}

std::array<Vector3, kColourTableSize> DefaultColourTable()
{
    // Entries 0 and 1 are black and white; TypeDefaults hands out the other fourteen to atom
    // types.
    return {{{0, 0, 0},
             {1, 1, 1},
             {1, 0, 0},
             {0, 1, 0},
             {0, 0, 1},
             {0, 1, 1},
             {1, 0, 1},
             {1, 1, 0},
             {1, 0.5f, 0},
             {0.5f, 1, 0},
             {0, 1, 0.5f},
             {0, 0.5f, 1},
             {0.5f, 0, 1},
             {1, 0, 0.5f},
             {0.33f, 0.33f, 0.33f},
             {0.66f, 0.66f, 0.66f}}};
}

namespace {
void TypeDefaults(Scene& scene)
{
    for (int t = 1; t <= kMaxTypes; ++t) {
        const auto k = static_cast<std::size_t>(t - 1);
        // Cycles through colours 2 to 15: type 1 gets 2, type 14 gets 15 and type 15 starts again
        // at 2.
        scene.atomColour[k] = ((t - 1) % 14) + 2;
        scene.typeShown[k] = true;
        scene.atomRadius[k] = 0.4f;
        scene.dens[k] = -1;
    }
}

bool AnyLoaded(const Scene& scene) { return scene.configLoaded || scene.histogramLoaded || scene.curvesLoaded; }

// A pair has no direction, so 1-2 also finds an entry stored as 2-1. AddPair depends on this to
// keep a pair from being listed twice.
int FindPair(const PairList& list, int itype1, int itype2)
{
    for (int i = 0; i < list.count; ++i) {
        const PairEntry& e = list.entries[static_cast<std::size_t>(i)];
        if ((e.itype1 == itype1 && e.itype2 == itype2) || (e.itype1 == itype2 && e.itype2 == itype1)) return i;
    }
    return -1;
}
}  // namespace

Scene::Scene()
{
    colourTable = DefaultColourTable();
    TypeDefaults(*this);
}

// The one scene is built on the first call and lives until the program ends, so references to it
// stay valid.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Adding a listed pair replaces its four values but keeps its place and the order in which its
// types were first given.
void AddPair(PairList& list, int itype1, int itype2, const std::array<float, 4>& values)
{
    const int found = FindPair(list, itype1, itype2);
    if (found >= 0) {
        list.entries[static_cast<std::size_t>(found)].values = values;
        return;
    }
    // The callers check both types against the configuration (at most 20), so a new pair
    // always has room; a full list refuses rather than overrunning.
    if (list.count >= kMaxPairs) return;
    list.entries[static_cast<std::size_t>(list.count)] = PairEntry{itype1, itype2, values};
    ++list.count;
}

void RemovePair(PairList& list, int itype1, int itype2)
{
    const int found = FindPair(list, itype1, itype2);
    if (found < 0) {
        SceneMessage("Warning: Atom pair not in use");
        return;
    }
    // Closes the gap by moving later entries down, so the list keeps its order and the used
    // entries stay at the front.
    for (int i = found; i + 1 < list.count; ++i)
        list.entries[static_cast<std::size_t>(i)] = list.entries[static_cast<std::size_t>(i + 1)];
    --list.count;
}

void AddBond(Scene& scene, int itype1, int itype2, float rmin, float rmax)
{
    // Bonds need two of the four values, the distance limits; the others are filled with 0.
    AddPair(scene.bondList, itype1, itype2, {rmin, rmax, 0, 0});
}

void AddDotBond(Scene& scene, int itype1, int itype2, float rmin, float rmax, float dmin, float dmax)
{
    AddPair(scene.dotBondList, itype1, itype2, {rmin, rmax, dmin, dmax});
}

void AddPolyhedron(Scene& scene, int itype1, int itype2, float rmin1, float rmax1, float rmin2, float rmax2)
{
    AddPair(scene.polyhedronList, itype1, itype2, {rmin1, rmax1, rmin2, rmax2});
}

void RemoveBond(Scene& scene, int itype1, int itype2) { RemovePair(scene.bondList, itype1, itype2); }
void RemoveDotBond(Scene& scene, int itype1, int itype2) { RemovePair(scene.dotBondList, itype1, itype2); }
void RemovePolyhedron(Scene& scene, int itype1, int itype2) { RemovePair(scene.polyhedronList, itype1, itype2); }

// On failure index keeps its former value, so a caller can pass the live setting directly and look
// at status afterwards. CheckAtomType works the same way, but with types counted from 1.
void CheckColourIndex(int value, int& index, int& status)
{
    if (value >= 0 && value < kColourTableSize) {
        index = value;
        status = 0;
        return;
    }
    SceneMessage("Error: Colour index not valid");
    status = -1;
}

void CheckAtomType(const Scene& scene, int value, int& type, int& status)
{
    if (value >= 1 && value <= scene.atomConfig.typeCount) {
        type = value;
        status = 0;
        return;
    }
    SceneMessage("Error: Atom type not valid");
    status = -1;
}

// Holds the settings that different kinds of data share. The setup functions call it just when
// nothing is loaded yet, so adding a histogram to a configuration keeps the user's box, cut and
// page limits.
void ResetScene(Scene& scene)
{
    scene.boxOn = true;
    scene.boxLabels = false;
    scene.cutPoint = {0.5f, 0.5f, 0.5f};
    scene.cutNormal = {0, 0, 1};
    scene.ma = scene.mb = scene.mc = 20;
    scene.densityGridStale = true;
    scene.sfa = scene.sfb = scene.sfc = 0;
    scene.symmetrizeOn = false;
    scene.fxmin = 0.1f;
    scene.fxmax = 0.9f;
    scene.fymin = 0.1f;
    scene.fymax = 0.9f;
}

void SetupConfigScene(Scene& scene)
{
    // Must come before configLoaded is set, or AnyLoaded would be true and the shared defaults
    // would not be applied.
    if (!AnyLoaded(scene)) ResetScene(scene);
    scene.configLoaded = true;
    scene.densityColoursStale = scene.atomColoursStale = scene.bondColoursStale = scene.polyhedronColoursStale = true;
    scene.sliceOn = false;
    std::fill(scene.inSlice.begin(), scene.inSlice.end(), true);
    scene.dotDirection = {0, 0, 1};
    scene.stype = 0;
    // The limits lie slightly beyond -1 and 1 so that a dot product of unit vectors still passes
    // after rounding.
    scene.dotMin = -1.01f;
    scene.dotMax = 1.01f;
    TypeDefaults(scene);
    // Setting the counts to 0 empties the lists; the old entries stay in memory but are no longer
    // searched.
    scene.bondList.count = scene.dotBondList.count = scene.polyhedronList.count = 0;
    scene.bondRadius = 0.1f;
    scene.arad = 0.1f;
    scene.alen = 1.5f;
    scene.dlow = scene.dhigh = -1;
    scene.n1 = scene.n2 = scene.n3 = 1;
    // Reads atomConfig, which must be filled beforehand. The corners aren't refreshed here;
    // RotateView with an angle of 0 derives them without turning anything.
    scene.viewCell = scene.atomConfig.cell;
    scene.viewRotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

void SetupHistogramScene(Scene& scene)
{
    if (!AnyLoaded(scene)) ResetScene(scene);
    scene.histogramLoaded = true;
    scene.densityColoursStale = true;
    scene.sliceOn = false;
    scene.stype = 0;
    scene.hdens = -1;
    scene.hdlow = scene.hdhigh = -1;
    scene.n1 = scene.n2 = scene.n3 = 1;
    scene.viewCell = scene.histogram.cell;
}

void SetupCurveScene(Scene& scene)
{
    if (!AnyLoaded(scene)) ResetScene(scene);
    scene.curvesLoaded = true;
    scene.rxmin = scene.rxmax = scene.rymin = scene.rymax = 0;
}

namespace {
void Rotate(Vector3& v, char axis, float c, float s)
{
    // The components are copied first because both results need the old values. A quarter turn
    // about Z takes (1, 0, 0) to (0, 1, 0); an unknown axis leaves v as it is.
    const float x = v[0], y = v[1], z = v[2];
    switch (axis) {
    case 'X':
        v[1] = c * y - s * z;
        v[2] = s * y + c * z;
        break;
    case 'Y':
        v[0] = c * x + s * z;
        v[2] = c * z - s * x;
        break;
    case 'Z':
        v[0] = c * x - s * y;
        v[1] = s * x + c * y;
        break;
    default: break;
    }
}

Vector3 Scaled(const Vector3& v, float f) { return {v[0] * f, v[1] * f, v[2] * f}; }

// The cell vectors of the displayed cell: the box's divided by the unit cells along each.
void DisplayedCell(const Scene& scene, Vector3& a, Vector3& b, Vector3& c)
{
    // These vectors serve as half edges: the displayed box is centred on the origin and reaches
    // from -1 to 1 along each. With n1 = 2 the first is half the loaded one.
    a = Scaled(scene.viewCell[0], 1.0f / static_cast<float>(scene.n1));
    b = Scaled(scene.viewCell[1], 1.0f / static_cast<float>(scene.n2));
    c = Scaled(scene.viewCell[2], 1.0f / static_cast<float>(scene.n3));
}

Vector3 Combine(const Vector3& a, const Vector3& b, const Vector3& c, float u, float v, float w)
{
    return {a[0] * u + b[0] * v + c[0] * w, a[1] * u + b[1] * v + c[1] * w, a[2] * u + b[2] * v + c[2] * w};
}

float Distance2(const Vector3& p, const Vector3& q)
{
    const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return dx * dx + dy * dy + dz * dz;
}

// Maps a box coordinate from -1 to 1 into one of n unit cells, again from -1 to 1, with shift
// counted in unit cells. For x = 0.5 and n = 2, w is 3, folding leaves 1 and the result is 0, the
// middle of the cell; a shift of 0.25 moves it to 0.5.
float Fold(float x, int n, float shift)
{
    float w = (x + 1.0f) * static_cast<float>(n) + 2.0f * shift;
    w = w - 2.0f * std::floor(w / 2.0f) - 1.0f;
    return w;
}

constexpr float kDegree = 0.017453292f;
constexpr float kRadianInDegrees = 57.29578f;
}  // namespace

// Turns the current orientation further about a fixed view axis, so calls add up and their order
// matters. viewRotation gets the same turn as the cell, which keeps spins aligned with it.
void RotateView(Scene& scene, char axis, float angle)
{
    const float c = std::cos(angle * kDegree), s = std::sin(angle * kDegree);
    for (auto& column : scene.viewCell) Rotate(column, axis, c, s);
    for (auto& column : scene.viewRotation) Rotate(column, axis, c, s);
    Vector3 a, b, cc;
    DisplayedCell(scene, a, b, cc);
    // This corner order is relied on elsewhere: SceneExtent pairs 0-6, 1-7, 2-4 and 3-5 as
    // opposite corners, and DirectionAngles takes the edges from corner 3 to 0, 7 and 2.
    static constexpr std::array<std::array<float, 3>, 8> kSigns{{{1, -1, -1},
                                                                 {1, -1, 1},
                                                                 {-1, -1, 1},
                                                                 {-1, -1, -1},
                                                                 {1, 1, -1},
                                                                 {1, 1, 1},
                                                                 {-1, 1, 1},
                                                                 {-1, 1, -1}}};
    for (std::size_t i = 0; i < 8; ++i)
        scene.corners[i] = Combine(a, b, cc, kSigns[i][0], kSigns[i][1], kSigns[i][2]);
}

void SceneExtent(Scene& scene, float mgn)
{
    const auto& c = scene.corners;
    const float longest = std::max({Distance2(c[0], c[6]), Distance2(c[1], c[7]), Distance2(c[2], c[4]),
                                    Distance2(c[3], c[5])});
    // Radius of the sphere around the box, from its longest diagonal, so the box fits however it
    // is turned.
    const float r = 0.5f * std::sqrt(longest);
    scene.zScreen = -1.1f * r * (scene.vp + 1.0f);
    scene.eye = {0, 0, -scene.zScreen};
    const float ez = scene.eye[2];
    // Half width, at the plane z = 0, of the cone from the eye that touches this sphere. For r =
    // 10 and vp = 0 the depth is -11, the eye is at 11 and s = 110 / sqrt(484 - 100), about 5.61.
    const float s = r * ez / std::sqrt((ez - scene.zScreen) * (ez - scene.zScreen) - r * r);
    // The factor 1.05 leaves a margin, and mgn = 2 halves the window and so doubles the picture.
    // vx and vy slide the window, which moves the picture the opposite way.
    scene.viewWindow = {-(1.05f / mgn + 2.0f * scene.vx) * s, (1.05f / mgn - 2.0f * scene.vx) * s,
                        -(1.05f / mgn + 2.0f * scene.vy) * s, (1.05f / mgn - 2.0f * scene.vy) * s};
    // Applied last, so vz shifts the objects in depth without changing the eye or the window.
    scene.zScreen += 2.0f * s * scene.vz;
}

// Takes fractions of the displayed cell: 0 and 1 are opposite faces and 0.5 is the centre. Unlike
// AtomToView it doesn't fold, so points outside the cell stay outside.
Vector3 CellPointToView(const Scene& scene, const Vector3& point)
{
    Vector3 a, b, c;
    DisplayedCell(scene, a, b, c);
    Vector3 view = Combine(a, b, c, 2.0f * point[0] - 1.0f, 2.0f * point[1] - 1.0f, 2.0f * point[2] - 1.0f);
    view[2] += scene.zScreen;
    return view;
}

Vector3 AtomToView(const Scene& scene, const Vector3& position)
{
    Vector3 a, b, c;
    DisplayedCell(scene, a, b, c);
    Vector3 view = Combine(a, b, c, Fold(position[0], scene.n1, scene.sfa), Fold(position[1], scene.n2, scene.sfb),
                           Fold(position[2], scene.n3, scene.sfc));
    view[2] += scene.zScreen;
    return view;
}

void AtomsToView(const Scene& scene, const std::vector<Vector3>& positions, int count, std::vector<Vector3>& views)
{
    // Limits count to the positions present, and a negative one to 0. views keeps the atom
    // numbering, so the same index serves both.
    const int n = std::clamp(count, 0, static_cast<int>(positions.size()));
    views.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        views[static_cast<std::size_t>(i)] = AtomToView(scene, positions[static_cast<std::size_t>(i)]);
}

float TripleProduct(const Vector3& v, const Vector3& p, const Vector3& q)
{
    return v[0] * (p[1] * q[2] - p[2] * q[1]) + v[1] * (p[2] * q[0] - p[0] * q[2]) + v[2] * (p[0] * q[1] - p[1] * q[0]);
}

// Finds the turns, angle1 about Y and then angle2 about X in the sense of RotateView, that bring
// the plane normal given by viewNormal onto the +z axis, towards the eye.
void DirectionAngles(const Scene& scene, float& angle1, float& angle2)
{
    const auto& c = scene.corners;
    Vector3 e1, e2, e3;
    for (std::size_t k = 0; k < 3; ++k) {
        e1[k] = c[0][k] - c[3][k];
        e2[k] = c[7][k] - c[3][k];
        e3[k] = c[2][k] - c[3][k];
    }
    const Vector3 rx{e1[0], e2[0], e3[0]}, ry{e1[1], e2[1], e3[1]}, rz{e1[2], e2[2], e3[2]};
    // w1, w2 and w3 are the x, y and z parts of viewNormal[0] * e2 x e3 + viewNormal[1] * e3 x e1
    // + viewNormal[2] * e1 x e2, so skewed cells work too. A cubic, unturned cell with (1, 0, 0)
    // gives angles -90 and 0.
    const float w1 = TripleProduct(scene.viewNormal, ry, rz);
    const float w2 = TripleProduct(scene.viewNormal, rz, rx);
    const float w3 = TripleProduct(scene.viewNormal, rx, ry);
    const float length = std::sqrt(w1 * w1 + w2 * w2 + w3 * w3);
    const float h = std::sqrt(w3 * w3 + w1 * w1);
    // The normal lies along y, where the turn about Y has no effect and w3 / h would be 0/0.
    if (h == 0.0f) {
        angle1 = 0;
        angle2 = w2 > 0 ? 90.0f : -90.0f;
        return;
    }
    // Rounding may put a ratio a hair beyond 1, where acos has no value.
    angle1 = -std::acos(std::clamp(w3 / h, -1.0f, 1.0f)) * kRadianInDegrees;
    if (w1 < 0) angle1 = -angle1;
    angle2 = std::acos(std::clamp(h / length, -1.0f, 1.0f)) * kRadianInDegrees;
    if (w2 < 0) angle2 = -angle2;
}
