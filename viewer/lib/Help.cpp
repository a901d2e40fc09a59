#include "viewer/Help.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"

#include <initializer_list>
#include <string_view>

#include <termios.h>
#include <unistd.h>

namespace {
constexpr std::string_view kFrame = "*********************************************************";
constexpr std::string_view kPrompt = "Press Q to quit help or any other key to continue";

void Lines(std::initializer_list<std::string_view> lines)
{
    for (std::string_view line : lines) SceneMessage(line);
}

// True when the user asked to leave.
bool Quit()
{
    SceneMessage(kPrompt);
    const char key = ReadKeystroke();
    return key == 'q' || key == 'Q';
}
}  // namespace

char ReadKeystroke()
{
    FlushUnit(kScreenUnit);
    // A real terminal gives single keys; a file or pipe gives lines.
    if (UnitPath(kKeyboardUnit).empty() && ::isatty(STDIN_FILENO)) {
        termios saved{};
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios raw = saved;
            raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
            char key = 'Q';
            const ssize_t got = ::read(STDIN_FILENO, &key, 1);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            if (got != 1 || key == 4) return 'Q';
            return key;
        }
    }
    std::string line;
    if (ReadLine(kKeyboardUnit, line) != 0) return 'Q';
    return line.empty() ? ' ' : line[0];
}

void ShowHelp(const Scene& scene)
{
    windowed::FocusUnit(0);
    SceneMessage("");
    Lines({"General commands", kFrame});
    Lines({"@comfile [p1 [p2..]] (commands from comfile.com)", "BACKGROUND icolour", "BOX [icolour [lab]]", "CGREY",
           "CCOLOUR [ic1 [ic2..]]", "CURSOR", "CUT aa bb cc na nb nc", "DIRECTION nva nvb nvc", "EXIT/QUIT",
           "FRAME [fxmin fxmax fymin fymax]", "HELP", "LEGEND", "LIGHT [x y z [diffuse shine polish]]",
           "MULTIPLE nr", "NOBOX", "NOSYMMETRIZE", "PAGE [width height]", "PAUSE", "PRINT [/device]",
           "ROTATE axis angle", "SCREEN [/device]", "SETCLR icolour r g b", "SHIFT [sfa sfb sfc]",
           "SYMMETRIZE ispg isett [irec]", "TEXT text or \"text\" x y", "VIEW vx vy vz vp", kFrame});
    if (Quit()) return;
    SceneMessage("");
    Lines({"Configuration commands", kFrame});
    Lines({"ARROW [arad alen]", "ATOM itype [icolour]", "BOND itype1 itype2 rmin rmax", "CDENSITY dlow dhigh",
           "CPLOT [mgn]", "DENSITY itype dens", "DOTBOND itype1 itype2 rmin rmax [dmin dmax]",
           "DOTPRODUCT a b c [dmin dmax]", "DPLOT [mgn]", "GRID ma mb mc", "NOATOM itype1 [itype2 [..]]",
           "NOBOND [itype1 itype2]", "NODOTBOND [itype1 itype2]", "NOPOLYHEDRON [itype1 itype2]", "NOSLICE",
           "OPEN [filename]", "POLYHEDRON itype1 itype2 rmin1 rmax1 rmin2 rmax2", "PLOT [mgn]",
           "RADIUS itype [radius]", "SBOND [icolour [brad]]", "SPOLYHEDRON [icolour]", "SLICE width",
           "SPIN [filename]", "SPLOT [mgn [stype]]", "UNITCELL n1 n2 n3", kFrame});
    if (Quit()) return;
    SceneMessage("");
    Lines({"Histogram commands", kFrame, "HCDENSITY hdlow hdhigh", "HCPLOT [mgn]", "HDENSITY hdens",
           "HDPLOT [mgn]", "HOPEN [filename]"});
    SceneMessage("");
    Lines({"KZQ commands", kFrame, "NORTITLE", "NORXCAPTION", "NORYCAPTION", "RCOLOURS [ic1 [ic2..]]",
           "RCSELECT [rc1 [rc2..]]", "RFIT [igroup [icurve [rxmin rxmax rymin rymax]]]", "RGSELECT [igroup]",
           "RLINES [is1 [is2..]]", "ROPEN [filename]", "RPLOT [rxmin rxmax rymin rymax]", "RPSELECT [ip1 [ip2..]]",
           "RTITLE [title] or [\"title\"]", "RXCAPTION [xcaption] or [\"xcaption\"]",
           "RYCAPTION [ycaption] or [\"ycaption\"]", kFrame});
    if (Quit()) return;
    SceneMessage("");
    Lines({"Pre-defined colours", kFrame, "Index       Red     Green      Blue"});
    for (int i = 0; i < kColourTableSize; ++i) {
        const Vector3& c = scene.colourTable[static_cast<std::size_t>(i)];
        WriteFormatted(kScreenUnit, "(1X,I3,3F10.4)", i, c[0], c[1], c[2]);
    }
    SceneMessage(kFrame);
}
