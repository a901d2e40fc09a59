#pragma once
// Plot files: groups of graphs written by the analysis programs and read by the plot
// programs and the viewer. Keyword lines are "TITLE", "PLOTS", "CURVES", "ENDGROUP" and
// "BARCHART", at column 1 or after one blank, with nothing but blanks after them.
#include <string>
#include <string_view>
#include <vector>

struct PlotGraph {
    std::vector<float> x;
    std::vector<std::vector<float>> curves;  // one curve for a graph made by "PLOTS"
};

struct PlotGroup {
    std::vector<PlotGraph> graphs;
    bool barChart = false;
};

struct PlotFileContents {
    std::string title;              // up to 80 characters, empty without "TITLE"
    bool hasTitle = false;          // a "TITLE" line was found (a viewer keeps its old title otherwise)
    std::vector<PlotGroup> groups;  // only groups that hold graphs
};

// Reads a plot file. False when the file cannot be opened. A block whose rows end early
// ends the reading; what was complete before it is kept. The reader keeps every group,
// graph, curve and point it finds, however many (each program applies its own limits with
// its own message). Nothing is sized from a count line: the rows grow as they are read, and
// a count line claiming more columns than the file has characters ends the reading like a
// block that ends early.
bool ReadPlotFile(const std::string& name, PlotFileContents& contents);

// The keyword of a line ("" when it is not a keyword line).
std::string_view PlotKeyword(std::string_view line);

// Writes a plot file on a unit opened by the caller. Texts are written in free format, so
// each line begins with one blank.
class PlotFileWriter {
public:
    explicit PlotFileWriter(int unit) : unit_(unit) {}
    void Title(std::string_view title);
    void Text(std::string_view line);
    void EndGroup();
    // A block: caption, "PLOTS" (or "CURVES"), the count line, then rows written with
    // rowFormat (free format when it is empty). values holds the columns: values[c][row].
    void Block(std::string_view caption, std::string_view keyword, const std::vector<float>& x,
               const std::vector<std::vector<float>>& columns, std::string_view rowFormat);

private:
    int unit_;
};
