/*
 * Reads a keyword-led plot text file into groups of graphs, and writes the same layout. The reader
 * acts on the lines that PlotKeyword recognises and passes over others, such as captions. Graphs
 * gather in the last group of a list until ENDGROUP opens the next one. The writer's methods put
 * lines out in call order, so the caller decides the structure of the file.
 */
#include "config/PlotFile.h"

#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <cstdint>
#include <filesystem>

// The whole line must be the keyword, apart from one leading blank and trailing blanks: " PLOTS  "
// matches, "  PLOTS" with two leading blanks does not.
std::string_view PlotKeyword(std::string_view line)
{
    if (line.size() > 80) line = line.substr(0, 80);
    std::string_view body = line;
    if (!body.empty() && body[0] == ' ') body.remove_prefix(1);
    const auto end = body.find_last_not_of(' ');
    if (end == std::string_view::npos) return {};
    body = body.substr(0, end + 1);
    // The view returned is of the literal, not of the line, so it stays valid when the caller
    // reads the next line into the same string.
    for (std::string_view keyword : {"CURVES", "PLOTS", "ENDGROUP", "TITLE", "BARCHART"})
        if (body == keyword) return keyword;
    return {};
}

// Returns false only when the file cannot be opened. A damaged block ends the reading, but the
// groups and title gathered before it are kept.
bool ReadPlotFile(const std::string& name, PlotFileContents& contents)
{
    contents = PlotFileContents{};
    const int unit = FreeUnit();
    if (OpenRead(unit, name, "") != 0) return false;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(UnitPath(unit), error);
    // An unknown size counts as 0, which makes the column check below refuse every block that has
    // rows.
    const std::uintmax_t fileSize = error ? 0 : size;
    std::vector<PlotGroup> groups(1);
    std::string line;
    while (ReadLine(unit, line) == 0) {
        const std::string_view keyword = PlotKeyword(line);
        if (keyword == "TITLE") {
            if (ReadLine(unit, line) != 0) break;
            contents.title = line.substr(0, 80);
            contents.hasTitle = true;
        } else if (keyword == "PLOTS" || keyword == "CURVES") {
            std::int64_t rows = 0, columns = 0;
            if (ReadFree(unit, rows, columns) != 0 || rows < 0 || columns < 0) break;
            // A block without rows has nothing to draw: it adds no graph, however many columns
            // it claims.
            if (rows == 0) continue;
            // Every value of a row takes at least one character of the file.
            if (static_cast<std::uintmax_t>(columns) >= fileSize) break;
            std::vector<float> x;
            std::vector<std::vector<float>> ys(static_cast<std::size_t>(columns));
            std::vector<float> row(static_cast<std::size_t>(columns) + 1);
            bool complete = true;
            for (std::int64_t r = 0; r < rows; ++r) {
                if (ReadFree(unit, row) != 0) {
                    complete = false;
                    break;
                }
                x.push_back(row[0]);
                for (std::size_t c = 0; c < ys.size(); ++c) ys[c].push_back(row[c + 1]);
            }
            if (!complete) break;
            // PLOTS gives each column its own graph with a copy of x; CURVES puts all columns in
            // one graph. Three columns make three graphs or one.
            if (keyword == "PLOTS") {
                for (auto& y : ys) groups.back().graphs.push_back(PlotGraph{x, {std::move(y)}});
            } else {
                groups.back().graphs.push_back(PlotGraph{std::move(x), std::move(ys)});
            }
        } else if (keyword == "ENDGROUP") {
            // An empty group is reused, so a BARCHART seen in it has to be cleared here.
            if (!groups.back().graphs.empty()) groups.emplace_back();
            groups.back().barChart = false;
        } else if (keyword == "BARCHART") {
            // The flag belongs to the group, so it also covers graphs read before this line.
            groups.back().barChart = true;
        }
    }
    CloseUnit(unit);
    for (auto& g : groups)
        if (!g.graphs.empty()) contents.groups.push_back(std::move(g));
    return true;
}

void PlotFileWriter::Title(std::string_view title)
{
    WriteFree(unit_, "TITLE");
    WriteFree(unit_, title);
}

void PlotFileWriter::Text(std::string_view line) { WriteFree(unit_, line); }

void PlotFileWriter::EndGroup() { WriteFree(unit_, "ENDGROUP"); }

// Every column needs at least x.size() values. ReadPlotFile skips the caption and finds the block
// by its keyword, followed by the row and column counts.
void PlotFileWriter::Block(std::string_view caption, std::string_view keyword, const std::vector<float>& x,
                           const std::vector<std::vector<float>>& columns, std::string_view rowFormat)
{
    WriteFree(unit_, caption);
    WriteFree(unit_, keyword);
    WriteFree(unit_, static_cast<int>(x.size()), static_cast<int>(columns.size()));
    std::vector<float> row(columns.size() + 1);
    for (std::size_t r = 0; r < x.size(); ++r) {
        row[0] = x[r];
        for (std::size_t c = 0; c < columns.size(); ++c) row[c + 1] = columns[c][r];
        if (rowFormat.empty()) WriteFree(unit_, row);
        else WriteFormatted(unit_, rowFormat, row);
    }
}
