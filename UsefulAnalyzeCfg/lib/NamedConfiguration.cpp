/*
 * Loads an atomic configuration by name and checks that its box can be used. Both functions report
 * a fault through ErrorStop and rely on it not to return.
 */
#include "UsefulAnalyzeCfg/NamedConfiguration.h"

#include "config/Box.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <cstring>

AtomicConfiguration ReadNamedConfiguration(std::string_view name, std::string_view extension, int atomCapacity,
                                           int typeCapacity, std::string_view failure)
{
    const std::string path = NameWithExtension(name, extension);
    const int unit = FreeUnit();
    // The status is kept because it selects the reason in the message; codes without a wording of
    // their own go to strerror as system error numbers.
    if (const int status = OpenRead(unit, name, extension); status != 0) {
        const std::string reason = IsNoSuchFile(status)      ? "no such file"
                                   : status == kNotRegularFile ? "not a regular file"
                                                               : std::strerror(status);
        ErrorStop(std::string(failure) + " " + path + " (" + reason + ")");
    }
    AtomicConfiguration configuration;
    ReadAtomicMember(unit, configuration, atomCapacity, typeCapacity);
    CloseUnit(unit);
    return configuration;
}

void RequireUsableBox(const AtomicConfiguration& configuration, std::string_view name)
{
    const BoxMetric box = SetupBox(configuration.box, configuration.truncated);
    // The comparisons are negated so that a volume or radius that is not a number fails too.
    if (!(box.volume > 0) || !std::isfinite(box.volume) || !(box.inscribedRadius > 0))
        ErrorStop("The box of " + std::string(name) + " has no volume");
}
