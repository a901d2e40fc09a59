/*
 * Reads the table file once, on first use, and keeps its lines and the records parsed from them in
 * function statics that callers share by const reference. A line beginning with spg ends the
 * shared tables and opens the first record. Parsing is one forward pass with a single line index,
 * each record's own counts saying how many lines follow, so a wrong count misplaces everything
 * after it. A numeric field without a number makes the standard conversion throw.
 */
#pragma once
// The installed space-group table as the tests take it apart: its lines, the lines before the
// first record (the shared tables), and each record's operations and sites read by columns.
#include "tests/support/TestSupport.h"

#include <array>
#include <string>
#include <vector>

inline const std::string kInstalledTable = std::string(HVZP_SOURCE_DIR) + "/Tables/spacegroups.dat";

inline const std::vector<std::string>& InstalledLines()
{
    static const std::vector<std::string> lines = SplitLines(ReadWholeFile(kInstalledTable));
    return lines;
}

// Lines 1 to 189 of the table: the centring vectors and the seven matrix and constraint tables.
inline std::string InstalledSharedTables()
{
    std::string text;
    for (const std::string& line : InstalledLines()) {
        if (line.rfind("spg", 0) == 0) break;
        text += line + "\n";
    }
    return text;
}

struct InstalledSite {
    int multiplicity = 0;
    int form = 0;
    std::string constantFields;  // columns 10-36: the three F9.6 fields
    std::string label;           // such as 4e
    std::string firstPosition;   // such as (x,y,z)
    std::vector<std::string> codeLines;
};

// operationLines, rotations and translations run in parallel: entry j of each comes from the same
// line.
struct InstalledRecord {
    int number = 0, setting = 0, centringType = 0;
    std::vector<std::string> operationLines;  // without their "!" numbering
    std::vector<int> rotations;
    std::vector<std::array<float, 3>> translations;
    std::vector<InstalledSite> sites;
};

// type must be 1 to 7, as it indexes the list unchecked; type 6 gives 3 and type 7 gives 4.
inline int CentringCount(int type)
{
    static const int counts[] = {1, 2, 2, 2, 2, 3, 4};
    return counts[type - 1];
}

inline std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        const std::size_t end = text.find_first_of(" \t", at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // After the last word end is npos, and a search starting there finds nothing, which ends
        // the loop.
        at = end;
    }
    return words;
}

inline const std::vector<InstalledRecord>& InstalledRecords()
{
    static const std::vector<InstalledRecord> records = [] {
        std::vector<InstalledRecord> all;
        const auto& lines = InstalledLines();
        std::size_t i = 0;
        while (i < lines.size() && lines[i].rfind("spg", 0) != 0) ++i;
        while (i < lines.size()) {
            InstalledRecord r;
            r.number = std::stoi(lines[i].substr(3, 4));
            r.setting = std::stoi(lines[i].substr(7, 2));
            const auto counts = Words(lines[++i]);
            r.centringType = std::stoi(counts[0]);
            const int operations = std::stoi(counts[1]), sites = std::stoi(counts[2]);
            for (int j = 0; j < operations; ++j) {
                const std::string& line = lines[++i];
                r.operationLines.push_back(line.substr(0, line.find('\t')));
                r.rotations.push_back(std::stoi(line.substr(0, 3)));
                r.translations.push_back({std::stof(line.substr(3, 9)), std::stof(line.substr(12, 9)),
                                          std::stof(line.substr(21, 9))});
            }
            for (int s = 0; s < sites; ++s) {
                const std::string& line = lines[++i];
                InstalledSite site;
                site.multiplicity = std::stoi(line.substr(0, 3));
                site.form = std::stoi(line.substr(6, 3));
                site.constantFields = line.substr(9, 27);
                const auto comment = Words(line.substr(line.find('!') + 1));
                site.label = comment.front();
                site.firstPosition = comment.back();
                // Codes are stored for one centring only, 24 to a line: multiplicity 192 with type
                // 7 gives 192 / 4 = 48 codes, so two lines are taken.
                const int codes = site.multiplicity / CentringCount(r.centringType);
                for (int read = 0; read < codes; read += 24) site.codeLines.push_back(lines[++i]);
                r.sites.push_back(site);
            }
            // The index still stands on the record's last line; this step brings it to the next
            // header.
            ++i;
            all.push_back(std::move(r));
        }
        return all;
    }();
    return records;
}
