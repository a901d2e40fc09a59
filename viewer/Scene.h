#pragma once
// CellScope's one record of everything loaded and set: data, display settings, colours, the
// colour layout of the current device, the rebuild flags and the view geometry; with the
// pair lists, the argument checks, the set-ups that give the record its defaults, and the
// transforms from cell and box coordinates to view coordinates.
#include "config/AtomicCapacity.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr int kMaxTypes = 20;
constexpr int kMaxPairs = 210;  // every unordered pair of 20 types, like pairs included
constexpr int kColourTableSize = 16;
constexpr int kMaxSymmetryOperations = 192;
constexpr int kMaxSymmetrySites = 48;
constexpr int kMaxSiteCodes = 192;
constexpr int kMaxCentring = 4;

using Vector3 = std::array<float, 3>;
// Three columns: element [j] is column j (a cell vector for a cell).
using Columns3 = std::array<Vector3, 3>;

// One line of the text window: a blank, then the text.
void SceneMessage(std::string_view text);

// A configuration or spin configuration as the viewer keeps it: one site per type.
struct ConfigRecord {
    std::string versionLine;
    std::string title;
    int movesGenerated = 0, movesTried = 0, movesAccepted = 0;
    int configsSaved = 0;
    int atomCount = 0;
    int typeCount = 0;
    int maxSites = 0;
    int eulerFlag = 0;
    std::array<int, kMaxTypes> atomsOfType{};
    std::array<int, kMaxTypes> sitesOfType{};
    Columns3 cell{};
    std::array<Vector3, kMaxTypes> sites{};
};

struct HistogramRecord {
    std::string title;
    Columns3 cell{};
    int nx = 0, ny = 0, nz = 0;
    std::array<int, 3> centre{};
    float maxValue = 0;
    int centredFlag = 1;
    std::vector<float> values;
};

// A bond (rmin, rmax), dot bond (rmin, rmax, dmin, dmax) or polyhedron (rmin1, rmax1, rmin2,
// rmax2) between two atom types.
struct PairEntry {
    int itype1 = 0, itype2 = 0;
    std::array<float, 4> values{};
};

// Entries 0..count-1 are in use, in the order they were first added.
struct PairList {
    int count = 0;
    std::array<PairEntry, kMaxPairs> entries{};
};

struct ShadeRange {
    int first = 0, last = 0;
};

struct DensityScaleLayout {
    int length = 0, first = 0, last = 0;
    int spinFirst = 0;  // first + 1: where the spin and dot-bond colouring starts
    int span = 0;       // length - 1
};

struct SymmetryOperation {
    Columns3 rotation{};  // W by columns: W(row r, column c) = rotation[c][r]
    Vector3 translation{};
};

struct SymmetrySite {
    int multiplicity = 0, constraintCode = 0, form = 0;
    Vector3 constant{};
    Columns3 formMatrix{};
    std::vector<int> codes;
};

struct SymmetryData {
    int symOpCount = 0;
    std::array<SymmetryOperation, kMaxSymmetryOperations> symOps{};
    int centringCount = 0;
    std::array<Vector3, kMaxCentring> centringVectors{};
    int spgNumber = 0, spgSetting = 0;
    std::vector<SymmetrySite> wyckoffSites;
    std::array<std::array<int, 6>, 19> reciprocalCodes{}, directCodes{};
    std::array<std::array<float, 6>, 19> reciprocalRelations{}, directRelations{};
};

struct Scene {
    // ---- loaded data
    bool configLoaded = false, spinsLoaded = false, histogramLoaded = false, curvesLoaded = false;
    ConfigRecord atomConfig;
    std::vector<Vector3> positions = std::vector<Vector3>(kAtomicCapacity);
    ConfigRecord spinConfig;
    std::vector<Vector3> spinVectors = std::vector<Vector3>(kAtomicCapacity);
    std::array<int, kMaxTypes> spinAtomType{};
    HistogramRecord histogram;
    std::string configName, spinName, histogramName, curveName;

    // ---- per atom type (index t - 1)
    std::array<bool, kMaxTypes> typeShown{};
    std::array<int, kMaxTypes> atomColour{};
    std::array<float, kMaxTypes> atomRadius{};
    std::array<float, kMaxTypes> dens{};

    // ---- display settings
    float bondRadius = 0.1f;
    float hdens = -1, hdens2 = 0;
    float arad = 0.1f, alen = 1.5f;
    Vector3 dotDirection{0, 0, 1};
    float dotMin = -1.01f, dotMax = 1.01f;
    int stype = 0;
    bool boxOn = true, boxLabels = false;
    bool legendOn = false, cursorOn = false;
    bool symmetrizeOn = false;

    // ---- pair lists
    PairList bondList, dotBondList, polyhedronList;

    // ---- colours
    std::array<Vector3, kColourTableSize> colourTable{};
    int backgroundColour = 1, boxColour = 0, bondColour = 4, polyhedronColour = 2;
    int densityColourCount = 5;
    std::array<int, 5> densityColours{4, 5, 3, 7, 2};
    bool densityInColour = true;
    std::array<int, 10> curveColours{0, 2, 3, 4, 5, 6, 7, 8, 9, 10};

    // ---- light
    Vector3 light{-1, -1, -0.5f};
    float diffuse = 0.3f, shine = 0.8f, polish = 1.5f;

    // ---- colour layout of the current device (AllocateColours)
    int backgroundIndex = 0, foregroundIndex = 1;
    ShadeRange bondShades, polyhedronShades;
    std::array<int, kMaxTypes> atomShadesLast{};
    DensityScaleLayout densityScale;

    // ---- rebuild flags
    bool atomColoursStale = true, polyhedronColoursStale = true, bondColoursStale = true,
         densityColoursStale = true, curveColoursStale = true, boxColourStale = true, backgroundStale = true;
    bool coloursStale = false;
    bool densityGridStale = true;

    // ---- view and geometry
    Columns3 viewCell{};
    Columns3 viewRotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    int n1 = 1, n2 = 1, n3 = 1;
    float sfa = 0, sfb = 0, sfc = 0;
    std::array<Vector3, 8> corners{};
    float vx = 0, vy = 0, vz = 0, vp = 0;
    float fxmin = 0.1f, fxmax = 0.9f, fymin = 0.1f, fymax = 0.9f;
    std::array<float, 4> viewWindow{};
    float zScreen = 0;
    Vector3 eye{};
    Vector3 viewNormal{};
    Vector3 cutPoint{0.5f, 0.5f, 0.5f};
    Vector3 cutNormal{0, 0, 1};
    bool sliceOn = false;
    float sliceWidth = 0;
    std::vector<bool> inSlice = std::vector<bool>(kAtomicCapacity, true);
    int ma = 20, mb = 20, mc = 20;
    float dlow = -1, dhigh = -1, hdlow = -1, hdhigh = -1;

    // ---- devices and page
    std::string screenDevice;
    std::string hardcopyDevice = "/CPS";
    bool useScreen = true, newPage = true;
    int screenId = 0, hardcopyId = 0;
    float pageWidth = 0, pageHeight = 0;
    int multipleLeft = 1;
    bool accumulating = false;
    // A hardcopy picture could not be written (its device said so, naming the file): the session
    // goes on, and its end reports the loss through the exit status.
    bool pictureLost = false;
    // A plot of the hardcopy being drawn did not fit the frame buffer: the picture is given up
    // at its close, with the largest page (cm, of the same shape) that would have fitted.
    bool pictureUndrawn = false;
    float fittingPageWidth = 0, fittingPageHeight = 0;

    // ---- symmetry
    SymmetryData symmetry;

    // ---- curve settings
    int currentGroup = 1;
    // Plot and curve numbers chosen; a count of 0 means all.
    std::array<int, 20> plotSelection{};
    int plotSelectionCount = 0;
    std::array<int, 10> curveSelection{};
    int curveSelectionCount = 0;
    std::array<int, 10> lineStyles{1, 2, 3, 4, 5, 1, 2, 3, 4, 5};
    bool curvesInColour = true;
    bool titleOn = true, xCaptionOn = false, yCaptionOn = false;
    std::string titleText, xCaptionText, yCaptionText;
    float rxmin = 0, rxmax = 0, rymin = 0, rymax = 0;

    Scene();
};

// The program's one scene.
Scene& TheScene();

// The start-up colour table of indices 0 to 15.
std::array<Vector3, kColourTableSize> DefaultColourTable();

// Add or replace the entry of the pair (either order; a replaced entry keeps its order).
void AddBond(Scene& scene, int itype1, int itype2, float rmin, float rmax);
void AddDotBond(Scene& scene, int itype1, int itype2, float rmin, float rmax, float dmin, float dmax);
void AddPolyhedron(Scene& scene, int itype1, int itype2, float rmin1, float rmax1, float rmin2, float rmax2);
// Remove the entry, moving the later ones up, or warn "Warning: Atom pair not in use".
void RemoveBond(Scene& scene, int itype1, int itype2);
void RemoveDotBond(Scene& scene, int itype1, int itype2);
void RemovePolyhedron(Scene& scene, int itype1, int itype2);
void AddPair(PairList& list, int itype1, int itype2, const std::array<float, 4>& values);
void RemovePair(PairList& list, int itype1, int itype2);

// Status 0 and the value stored when it is valid; else the message and status -1.
void CheckColourIndex(int value, int& index, int& status);
void CheckAtomType(const Scene& scene, int value, int& type, int& status);

void ResetScene(Scene& scene);
void SetupConfigScene(Scene& scene);
void SetupHistogramScene(Scene& scene);
void SetupCurveScene(Scene& scene);

// Turns the view about the axis ('X', 'Y' or 'Z'; any other turns nothing) by the angle in
// degrees, then recomputes the eight corners of the displayed cell.
void RotateView(Scene& scene, char axis, float angle);
// The scene's radius, eye, screen depth and window for the magnification.
void SceneExtent(Scene& scene, float mgn);
// A point in cell fractions, in view coordinates.
Vector3 CellPointToView(const Scene& scene, const Vector3& point);
// A box-unit position folded into the displayed cell, in view coordinates.
Vector3 AtomToView(const Scene& scene, const Vector3& position);
void AtomsToView(const Scene& scene, const std::vector<Vector3>& positions, int count, std::vector<Vector3>& views);
// The two angles (degrees) that turn the plane normal viewNormal onto the view axis.
void DirectionAngles(const Scene& scene, float& angle1, float& angle2);
float TripleProduct(const Vector3& v, const Vector3& p, const Vector3& q);
