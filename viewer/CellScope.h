#pragma once
// CellScope: the configuration viewer's start-up and command loop. Each line read from the
// program's words, the keyboard or a command file is split into words, its command word is
// recognised by a unique abbreviation and its handler changes the scene or draws.
#include "viewer/CommandLine.h"
#include "viewer/Scene.h"

#include <string>
#include <vector>

inline constexpr int kMaxCommandFileDepth = 5;

class CommandLoop {
public:
    explicit CommandLoop(Scene& scene) : scene_(scene) {}
    ~CommandLoop();
    CommandLoop(const CommandLoop&) = delete;
    CommandLoop& operator=(const CommandLoop&) = delete;

    // The program's words, joined, become the first command.
    void SetPendingLine(std::string line) { pendingLine_ = std::move(line), pending_ = true; }
    // Runs turns until EXIT or QUIT (false) or the end of the keyboard input (true).
    bool Run();
    // One command line as read (after parameter substitution); false for EXIT and QUIT.
    bool Execute(const std::string& line);
    int Depth() const { return static_cast<int>(files_.size()); }
    // The command table: every command with its abbreviation, HELP line and handler, in HELP's
    // order. The only place a command is named.
    static std::span<const Command> Commands();

private:
    struct CommandFile {
        int unit = 0;
        std::vector<std::string> callingWords;  // the "@" line's words as typed
    };
    enum class Read { Line, EndOfInput };

    Read ReadCommand(std::string& line);
    void CloseTopFile();
    void CallCommandFile();

    // Word k (from 1) of the upper-cased line and of the line as typed.
    std::string Upper(int k) const;
    std::string Typed(int k) const;
    int Count() const { return static_cast<int>(words_.size()); }
    // Word k read as a number from its first 12 characters, or "Error: Format" and false.
    bool Integer(int k, int& value) const;
    bool Real(int k, float& value) const;
    bool WrongCount(std::initializer_list<int> accepted) const;
    bool ThreeCounts(int (&values)[3]) const;
    // Says the message when `refused` is true; the handler then ends.
    bool Refused(bool refused, std::string_view message) const;
    bool ColourArgument(int k, int& colour) const;
    bool TypeArgument(int k, int& type) const;

    void Grey();
    void Toggle(bool& on, std::string_view what);
    void DensityRange(float& low, float& high);
    void NoSlice();
    void Arrow();
    void Atom();
    void NoAtom();
    void Radius();
    void SetColour();
    void Background();
    void Box();
    void SBond();
    void SPolyhedron();
    void Light();
    void Bond();
    void DotBond();
    void Polyhedron();
    void RemovePairs(PairList& list);
    void DotProduct();
    void ColourScale();
    void Density();
    void HDensity();
    void Grid();
    void Rotate();
    void Direction();
    void Cut();
    void Slice();
    void Shift();
    void UnitCell();
    void View();
    void Frame();
    void Symmetrize();
    void Multiple();
    void Device(bool screen);
    void Page();
    void Text();
    void Pause();
    // The load commands and the 3-D plots (PictureCommands.cpp).
    void OpenConfiguration();
    void OpenSpins();
    void OpenHistogram();
    void Plot3D(const std::string& command);
    bool AskSpinTypes(const ConfigRecord& spins, std::array<int, kMaxTypes>& types, bool& countMismatch);
    void GroupSelect();
    void PlotSelect();
    void CurveSelect();
    void CurveColours();
    void LineStyles();
    void Caption(bool& on, std::string& text);
    // The curve commands (CurveCommands.cpp).
    void CurveOpen();
    void CurvePlot();
    void CurveFit();
    bool OpenPlotDevice();
    void SelectPlotDevice();
    bool ReadDotWindow(int k, float& dmin, float& dmax) const;
    bool ReadPlotLimits(int first);

    Scene& scene_;
    bool pending_ = false;
    std::string pendingLine_;
    std::vector<CommandFile> files_;
    std::string typed_, upper_;
    std::vector<WordSpan> words_;
};

// Closes every device in use, then the end of the program with "EXIT CellScope".
[[noreturn]] void EndCellScope(Scene& scene);

// The program: start-up, then the command loop.
void RunCellScope();
