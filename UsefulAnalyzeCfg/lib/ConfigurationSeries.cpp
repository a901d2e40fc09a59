/*
 * Asks for a numbered series of configuration files, opens its members one at a time and reads
 * them into a buffer that can be reused from member to member.
 */
#include "UsefulAnalyzeCfg/ConfigurationSeries.h"

#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

std::string SeriesExtension(int count, int index)
{
    if (count == 1) return ".cfg";
    return ".cfg" + std::to_string(index);
}

ConfigurationSeries AskSeries(const DialogueChannels& dialogue, std::string_view baseQuestion)
{
    ConfigurationSeries series;
    // The answers are read in this order, and the count is checked only after the file name has
    // been taken as well.
    Ask(dialogue, "No. of configurations > ", series.count);
    series.base = AskFile(dialogue, baseQuestion);
    if (series.count < 1) ErrorStop("The number of configurations must be at least 1");
    return series;
}

int OpenSeriesMember(ConfigurationSeries& series, int index)
{
    series.index = index;
    series.extension = SeriesExtension(series.count, index);
    const int unit = FreeUnit();
    // Member numbers have at most two digits: from 100 on the series ends as at a missing file.
    const bool openable = index < 100 && OpenRead(unit, series.base, series.extension) == 0;
    if (openable) return unit;
    // A missing member from the second on ends the series with -1, so fewer files than announced
    // are accepted; a missing first or single file stops the program.
    if (series.count >= 2 && index >= 2) return -1;
    ErrorStop("Error reading configurations");
}

void ReadAtomicMember(int unit, AtomicConfiguration& c, int atomCapacity, int typeCapacity)
{
    c.title = std::string(kArrayTitleLength, ' ');
    // Arrays grow when too small and are otherwise kept, so reading a series does not reallocate
    // them for each member.
    if (static_cast<int>(c.atomsOfType.size()) < typeCapacity) c.atomsOfType.assign(typeCapacity, 0);
    if (c.coordinates.size() < 3 * static_cast<std::size_t>(atomCapacity))
        c.coordinates.assign(3 * static_cast<std::size_t>(atomCapacity), 0.0f);
    ReadAtomicConfiguration(FixedField{c.title, kArrayTitleLength}, c.movesGenerated, c.movesTried, c.movesAccepted,
                            c.configurationsSaved, atomCapacity, typeCapacity, c.truncated, c.box, c.atomCount,
                            c.typeCount, c.atomsOfType, c.coordinates, unit);
}
