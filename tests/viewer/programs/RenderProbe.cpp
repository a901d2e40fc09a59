// Drives the renderer from standard input, one command per line ("#" starts a comment):
//   OPEN name [width aspect]          opens a device (page prompt off, paper size, new page)
//   VIEW fx1 fx2 fy1 fy2 X1 X2 Y1 Y2  viewport (view-surface fractions) and window
//   <entry> arguments                 a renderer entry by name, arguments in its order:
//                                     points and colours as 3 numbers, logicals T/F, texts
//                                     quoted, a colour table as n and its n x 3 numbers, grid
//                                     values as @file (free format, first index fastest),
//                                     a polygon as n and its n points, a cut list as 12
//                                     slots of a logical and a point.
//                                     Out-arguments are left out; after the call a line gives
//                                     the entry's name and their values (-999 if unwritten).
//   BATCH ... END                     the lines are read first, then run; their results
//                                     follow, then "BATCH t" with the seconds the calls took
//   DUMP file                         "W H", then per pixel from the bottom row "depth colour"
//   CLOSE                             closes the device
// A line that cannot be understood ends the run with a message and status 1.
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "platform/Graphics.h"
#include "viewer/render/Background.h"
#include "viewer/render/ColourRamps.h"
#include "viewer/render/Ellipsoid.h"
#include "viewer/render/FrameBuffer.h"
#include "viewer/render/IsoSurface.h"
#include "viewer/render/Label.h"
#include "viewer/render/Primitives.h"
#include "viewer/render/Relief.h"
#include "viewer/render/Screen.h"
#include "viewer/render/Section.h"
#include "viewer/render/Slice.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each out-variable that has a spare value starts with this number, so a result line shows which
// ones an entry left alone. It converts exactly to both float and int, which is why the integer
// out-variables can start from a cast of it. An entry that really computes -999 cannot be told
// apart from one that wrote nothing.
constexpr float kUnwritten = -999;

// The attribute lets functions that return a value, such as Logical, end in a call of Fail with no
// return after it. It also means that EndProgram must not come back, because returning from here
// would be undefined behaviour.
[[noreturn]] void Fail(const std::string& message)
{
    // Result lines still held by the screen unit go out before the message, so the output of the
    // commands already run comes ahead of the error.
    FlushUnit(kScreenUnit);
    std::fprintf(stderr, "RenderProbe: %s\n", message.c_str());
    EndProgram(1);
}

// Nine significant digits are enough to give back any single-precision value exactly when the text
// is read again. A float argument widens to double without change, so nothing is lost before the
// rounding to nine digits. The longest text this format makes for a number is far shorter than the
// buffer.
std::string Format(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// The words of a line: blanks and commas separate, quoted texts are one word, "#" ends it.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // The carriage return counts as a blank, so a command file with Windows line ends gives
        // the same words as one without.
        if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '\'' || c == '"') {
            // The search is for the same quote character that opened the text, so "it's" is one
            // word with an apostrophe in it. A "#" or a comma between the quotes is passed over as
            // part of the text. There is no escape for the opening quote itself.
            const std::size_t end = line.find(c, i + 1);
            if (end == std::string::npos) Fail("unterminated text in: " + line);
            // The word keeps both its quotes: Text needs them to know what to strip, and Grid
            // rejects a word that starts with one. An empty quoted text still gives a word of two
            // characters instead of vanishing.
            words.push_back(line.substr(i, end - i + 1));
            i = end + 1;
        } else {
            // A quote is special only where a word begins. The input ab'c d' therefore gives the
            // two words ab'c and d', while 'ab c' gives one.
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ',' &&
                   line[end] != '\r' && line[end] != '#')
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

// The arguments of one call, taken in order.
class Arguments {
public:
    Arguments(std::string entry, std::vector<std::string> words) : entry_(std::move(entry)), words_(std::move(words)) {}

    // strtod has to use up the whole word, so 1.5x and 1D3 are refused instead of being read as
    // 1.5 and 1. The finite test refuses nan and inf as well as a number too large for double,
    // such as 1e999, which strtod returns as infinity.
    double Real()
    {
        const std::string& word = Next();
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0' || !std::isfinite(value))
            Fail(entry_ + ": \"" + word + "\" is not a number");
        return value;
    }
    float Float() { return static_cast<float>(Real()); }
    // Whole numbers are read through Real, so 3.0 and 1e3 are accepted as 3 and 1000, while 2.5
    // fails. The bound of 2e9 lies just under the largest 32-bit int, 2147483647, and so keeps the
    // cast in range.
    int Integer()
    {
        const double value = Real();
        if (value != std::floor(value) || std::fabs(value) > 2e9) Fail(entry_ + ": not a whole number");
        return static_cast<int>(value);
    }
    bool Logical()
    {
        const std::string& word = Next();
        if (word == "T" || word == "t" || word == ".TRUE." || word == ".true.") return true;
        if (word == "F" || word == "f" || word == ".FALSE." || word == ".false.") return false;
        Fail(entry_ + ": \"" + word + "\" is not a logical (T or F)");
    }
    // Braces matter here: the parts of a braced list are evaluated from left to right, so the
    // words land in the first, second and third place in that order. Function arguments in
    // parentheses carry no such guarantee. Colours are read through this method too.
    Point3 Triple() { return {Float(), Float(), Float()}; }
    // Reads the count first and hands it back through n, because the colour entries take the count
    // as an argument of its own. The range is checked before the table is allocated. A count of 2
    // uses up seven words: the count and two triples. A count of 0 is accepted and gives an empty
    // table.
    std::vector<Colour3> Table(int& n)
    {
        n = Integer();
        if (n < 0 || n > 100000) Fail(entry_ + ": a colour table of " + std::to_string(n) + " entries");
        std::vector<Colour3> table(static_cast<std::size_t>(n));
        for (Colour3& entry : table) entry = Triple();
        return table;
    }
    // The count comes from the caller, which has already read it. A negative count gives an empty
    // vector and uses up no words; without the max, the cast to an unsigned size would ask for an
    // enormous one.
    std::vector<float> Reals(int n)
    {
        std::vector<float> values(static_cast<std::size_t>(std::max(n, 0)));
        for (float& v : values) v = Float();
        return values;
    }
    // Uses up three words per point, so n = 4 takes twelve. A negative count is treated as in
    // Reals, though the polygon entries check their count before they come here.
    std::vector<Point3> Points(int n)
    {
        std::vector<Point3> points(static_cast<std::size_t>(std::max(n, 0)));
        for (Point3& p : points) p = Triple();
        return points;
    }
    // Grid values from "@file": every number of the file in order.
    std::vector<float> Grid()
    {
        // The word must be a bare one. A quoted word starts with its quote and fails the "@" test,
        // so the file name cannot contain blanks, tabs, commas or "#", at which Words would have
        // split or cut it.
        const std::string& word = Next();
        if (word.size() < 2 || word[0] != '@') Fail(entry_ + ": grid values are given as @file");
        // The file is read while the command line is being parsed, not when the call runs. It must
        // therefore exist by then, and in a BATCH the reading stays out of the measured time.
        std::ifstream in(word.substr(1));
        if (!in) Fail(entry_ + ": cannot read " + word.substr(1));
        std::vector<float> values;
        std::string number;
        // Extraction splits at white space only, so line breaks in the file have no meaning, but
        // numbers joined by commas fail the whole-word test below. The dimensions of the grid are
        // separate arguments that the entries read after this one.
        while (in >> number) {
            char* end = nullptr;
            const double value = std::strtod(number.c_str(), &end);
            if (end == number.c_str() || *end != '\0') Fail(entry_ + ": \"" + number + "\" in " + word.substr(1) + " is not a number");
            values.push_back(static_cast<float>(value));
        }
        return values;
    }
    // A word that starts with a quote also ends with the same one, because Words lets no other
    // through, so cutting one character from each end is enough. A bare word is returned as it
    // stands, which allows simple names without quotes.
    std::string Text()
    {
        const std::string& word = Next();
        if (word.size() >= 2 && (word[0] == '\'' || word[0] == '"')) return word.substr(1, word.size() - 2);
        return word;
    }
    // Must come after the last argument has been taken, since it only compares the read position
    // with the number of words. A surplus word stops the run instead of being dropped silently.
    void Finish() const
    {
        if (next_ < words_.size()) Fail(entry_ + ": more arguments than the entry takes");
    }

private:
    // Hands out the words one after another and moves the position on. The reference points into
    // words_, so it holds only as long as this object does; the readers above convert or copy the
    // word before they return.
    const std::string& Next()
    {
        if (next_ >= words_.size()) Fail(entry_ + ": too few arguments");
        return words_[next_++];
    }
    std::string entry_;
    std::vector<std::string> words_;
    // Index of the first word not yet taken. It only grows, so the order in which the readers are
    // called must be the order of the words on the line.
    std::size_t next_ = 0;
};

// A call read and ready to run; it returns its result line (empty: none).
using Call = std::function<std::string()>;

// The values travel as float, so callers convert flags to 1 or 0 and cast integers. Whole numbers
// beyond 16777216 in size may be rounded on the way.
std::string Result(const std::string& entry, std::initializer_list<float> values)
{
    std::string line = entry;
    for (float v : values) line += " " + Format(v);
    return line;
}

// Parses an entry's arguments now; the call runs later.
Call MakeCall(const std::string& entry, Arguments args)
{
    // Each branch below reads its arguments into locals and then builds a lambda that captures
    // them by copy. The copies are needed because the lambda runs after this function has
    // returned, in a BATCH after many more lines have been parsed.
    Call call;
    if (entry == "SBFINT") {
        const Colour3 background = args.Triple();
        // Declarators separated by commas are evaluated from left to right, so several reads in
        // one declaration keep the word order. Putting the reads straight into the argument list
        // of the entry would lose that guarantee.
        const int index = args.Integer(), mode = args.Integer(), wanted = args.Integer();
        call = [=] {
            // Out-variables are made inside the lambda, because captured copies are constant there
            // and could not be passed to be written. It also gives each run a freshly marked
            // variable.
            int available = static_cast<int>(kUnwritten);
            SBFINT(background, index, mode, wanted, available);
            return Result(entry, {float(available)});
        };
    } else if (entry == "WriteFrameBuffer" || entry == "SaveFrameBuffer") {
        const int planes = args.Integer();
        const bool write = entry == "WriteFrameBuffer";
        call = [=] {
            write ? WriteFrameBuffer(planes) : SaveFrameBuffer(planes);
            // An empty string tells the caller that there is nothing to print, so an entry without
            // out-arguments leaves no line in the output.
            return std::string();
        };
    } else if (entry == "SetSolidShades") {
        const Colour3 colour = args.Triple();
        const int first = args.Integer(), last = args.Integer();
        const float d = args.Float(), s = args.Float(), p = args.Float();
        call = [=] {
            SetSolidShades(colour, first, last, d, s, p);
            return std::string();
        };
    } else if (entry == "SetColourScale" || entry == "SetBandedColourScale") {
        int n = 0;
        // Table sets n, so it has to run before the lambdas are built: they copy the value that n
        // has at that moment.
        const std::vector<Colour3> table = args.Table(n);
        const float exponent = args.Float();
        const int first = args.Integer(), last = args.Integer();
        if (entry == "SetColourScale") {
            call = [=] {
                SetColourScale(table, n, exponent, first, last);
                return std::string();
            };
        } else {
            // The banded form takes the same leading arguments as the plain one and then four
            // more. They are read only in this branch, so the same four words after SetColourScale
            // are reported as too many.
            const int bands = args.Integer();
            const float d = args.Float(), s = args.Float(), p = args.Float();
            call = [=] {
                SetBandedColourScale(table, n, exponent, first, last, bands, d, s, p);
                return std::string();
            };
        }
    } else if (entry == "ProjectPoint") {
        const Point3 eye = args.Triple();
        const float x = args.Float(), y = args.Float(), z = args.Float();
        call = [=] {
            float px = kUnwritten, py = kUnwritten;
            ProjectPoint(eye, x, y, z, px, py);
            return Result(entry, {px, py});
        };
    } else if (entry == "SurfaceBrightness") {
        const Point3 eye = args.Triple(), centre = args.Triple(), light = args.Triple(), point = args.Triple();
        const float diffuse = args.Float(), mirror = args.Float(), guard = args.Float();
        const bool shine = args.Logical();
        call = [=] {
            float brightness = kUnwritten;
            SurfaceBrightness(eye, centre, light, point, diffuse, mirror, guard, shine, brightness);
            return Result(entry, {brightness});
        };
    } else if (entry == "DrawSphere") {
        const Point3 eye = args.Triple(), centre = args.Triple();
        const float radius = args.Float();
        const int first = args.Integer(), last = args.Integer();
        const Point3 light = args.Triple();
        const bool shine = args.Logical();
        call = [=] {
            float cx = kUnwritten, cy = kUnwritten, cr = kUnwritten;
            DrawSphere(eye, centre, radius, first, last, light, shine, cx, cy, cr);
            return Result(entry, {cx, cy, cr});
        };
    } else if (entry == "DrawLine") {
        const Point3 eye = args.Triple(), a = args.Triple(), b = args.Triple();
        const int colour = args.Integer(), dashed = args.Integer();
        call = [=] {
            DrawLine(eye, a, b, colour, dashed);
            return std::string();
        };
    } else if (entry == "DrawPolygon") {
        const Point3 eye = args.Triple();
        const int n = args.Integer();
        // The count is tested before Points allocates room for it, so a mistyped number ends with
        // a message instead of a huge request for memory.
        if (n < 0 || n > 100000) Fail(entry + ": a polygon of " + std::to_string(n) + " vertices");
        const std::vector<Point3> vertices = args.Points(n);
        const int first = args.Integer(), last = args.Integer();
        const Point3 light = args.Triple();
        call = [=] {
            DrawPolygon(eye, n, vertices, first, last, light);
            return std::string();
        };
    } else if (entry == "RingAngles") {
        const bool valid = args.Logical();
        const int count = args.Integer(), m = args.Integer();
        const float halfTurn = args.Float();
        // Here m gives the length of two tables that the call fills and no words follow for them,
        // so without this test a wrong value would show up only as a failed allocation.
        if (m < 0 || m > 100000) Fail(entry + ": tables of " + std::to_string(m) + " angles");
        call = [=] {
            // The validity flag and the count go both in and out of RingAngles, so the lambda
            // hands over its own copies. The result line gives them as they stand after the call,
            // then the factor, then m sines and m cosines: m = 6 makes 15 numbers.
            bool v = valid;
            int c = count;
            float factor = kUnwritten;
            std::vector<float> sines(static_cast<std::size_t>(m), kUnwritten), cosines = sines;
            RingAngles(v, c, m, sines, cosines, halfTurn, factor);
            std::string line = Result(entry, {v ? 1.0f : 0.0f, float(c), factor});
            for (float s : sines) line += " " + Format(s);
            for (float s : cosines) line += " " + Format(s);
            return line;
        };
    } else if (entry == "DrawRod") {
        const Point3 eye = args.Triple(), a = args.Triple(), b = args.Triple();
        const float radius = args.Float();
        const int first = args.Integer(), last = args.Integer();
        const Point3 light = args.Triple();
        const int sides = args.Integer();
        const bool caps = args.Logical();
        call = [=] {
            DrawRod(eye, a, b, radius, first, last, light, sides, caps);
            return std::string();
        };
    } else if (entry == "DrawCone") {
        const Point3 eye = args.Triple(), base = args.Triple(), apex = args.Triple();
        const float radius = args.Float();
        const int first = args.Integer(), last = args.Integer();
        const Point3 light = args.Triple();
        const int sides = args.Integer();
        call = [=] {
            DrawCone(eye, base, apex, radius, first, last, light, sides);
            return std::string();
        };
    } else if (entry == "CutEdgeByPlane") {
        const Point3 a = args.Triple(), b = args.Triple(), normal = args.Triple(), p = args.Triple();
        const int count = args.Integer();
        call = [=] {
            // A logical has no spare value to mark it as unwritten, so it starts as true. A 1 in
            // the result can therefore mean either that the entry set it or that it left it alone;
            // the point after it still starts at -999.
            bool cut = true;
            Point3 x{kUnwritten, kUnwritten, kUnwritten};
            int c = count;
            CutEdgeByPlane(a, b, normal[0], normal[1], normal[2], p, cut, x, c);
            return Result(entry, {cut ? 1.0f : 0.0f, x[0], x[1], x[2], float(c)});
        };
    } else if (entry == "OrderSlicePoints") {
        const Point3 eye = args.Triple();
        CutFlags cuts{};
        CutPoints points{};
        // Every slot takes four words, a logical and a point, even where the logical is F. The
        // words for an unused slot's point must still be given, or the arguments that follow would
        // be read from the wrong place.
        for (int slot = 0; slot < kCellEdges; ++slot) {
            cuts[slot] = args.Logical();
            points[slot] = args.Triple();
        }
        const int count = args.Integer();
        const Point3 normal = args.Triple();
        const int outline = args.Integer();
        call = [=] {
            std::array<float, kCellEdges> xs, ys;
            xs.fill(kUnwritten);
            ys.fill(kUnwritten);
            float tolerance = kUnwritten;
            OrderSlicePoints(eye, cuts, points, count, normal[0], normal[1], normal[2], xs, ys, outline, tolerance);
            std::string line = Result(entry, {tolerance});
            // Only the first count pairs are printed, after the tolerance: a count of 4 gives nine
            // numbers in all. The clamp keeps the loop inside the arrays whatever count was typed,
            // while the entry itself receives the count unchanged.
            for (int i = 0; i < std::clamp(count, 0, kCellEdges); ++i) line += " " + Format(xs[i]) + " " + Format(ys[i]);
            return line;
        };
    } else if (entry == "SliceValue") {
        const Point3 p = args.Triple();
        const std::vector<float> values = args.Grid();
        const int n1 = args.Integer(), n2 = args.Integer(), n3 = args.Integer();
        // The array needs no starting values because the loop sets all nine elements, in index
        // order, before anything reads them.
        std::array<float, 9> inverse;
        for (float& x : inverse) x = args.Float();
        const float low = args.Float(), invRange = args.Float();
        call = [=] {
            float t = kUnwritten;
            SliceValue(p, values, n1, n2, n3, inverse, low, invRange, t);
            return Result(entry, {t});
        };
    } else if (entry == "DrawDensitySlice") {
        const Point3 eye = args.Triple();
        SliceCell cell;
        for (Point3& corner : cell) corner = args.Triple();
        const std::vector<float> values = args.Grid();
        const int n1 = args.Integer(), n2 = args.Integer(), n3 = args.Integer();
        const float low = args.Float(), high = args.Float();
        const int first = args.Integer(), last = args.Integer();
        const Point3 normal = args.Triple(), point = args.Triple();
        const int outline = args.Integer();
        call = [=] {
            DrawDensitySlice(eye, cell, values, n1, n2, n3, low, high, first, last, normal, point, outline);
            return std::string();
        };
    } else if (entry == "DrawLabel") {
        const Point3 eye = args.Triple();
        const std::string text = args.Text();
        const int colour = args.Integer();
        const Point3 position = args.Triple();
        const float justification = args.Float();
        std::array<float, 6> orientation;
        for (float& x : orientation) x = args.Float();
        const float height = args.Float();
        call = [=] {
            DrawLabel(eye, text, colour, position, justification, orientation, height);
            return std::string();
        };
    } else if (entry == "DrawIsoSurface" || entry == "DrawCappedIsoSurface") {
        const Point3 eye = args.Triple();
        SliceCell cell;
        for (Point3& corner : cell) corner = args.Triple();
        const std::vector<float> values = args.Grid();
        const int n1 = args.Integer(), n2 = args.Integer(), n3 = args.Integer();
        const float level = args.Float();
        const int first = args.Integer(), last = args.Integer();
        const Point3 light = args.Triple();
        const bool shine = args.Logical();
        const bool capped = entry == "DrawCappedIsoSurface";
        // Only the chosen arm of the conditional is evaluated, so the uncapped form takes no word
        // here. A screen number given to it is left over and caught by Finish.
        const int screen = capped ? args.Integer() : 0;
        call = [=] {
            if (capped)
                DrawCappedIsoSurface(eye, cell, values, n1, n2, n3, level, first, last, light, shine, screen);
            else
                DrawIsoSurface(eye, cell, values, n1, n2, n3, level, first, last, light, shine);
            return std::string();
        };
    } else if (entry == "AnyValueAbove") {
        const std::vector<float> values = args.Grid();
        const float level = args.Float();
        call = [=] {
            // The flag starts as false because a logical cannot hold the -999 mark, so a 0 in the
            // result may also mean that it was not written. The number of values passed to the
            // entry is whatever the grid file contained.
            bool none = false;
            AnyValueAbove(values, static_cast<long>(values.size()), level, none);
            return Result(entry, {none ? 1.0f : 0.0f});
        };
    } else if (entry == "ClassifyCube") {
        std::array<float, 8> v;
        for (float& x : v) x = args.Float();
        call = [=] {
            std::array<int, 4> corners{};
            std::array<float, 12> fractions;
            fractions.fill(kUnwritten);
            int minority = static_cast<int>(kUnwritten), crossed = minority;
            ClassifyCube(v, corners, fractions, minority, crossed);
            std::string line = Result(entry, {float(minority), float(crossed)});
            // The number of corners printed depends on the entry's own answer, limited to the four
            // that the array holds. With a minority of 2 the line has both counts, two corners and
            // twelve fractions, 16 numbers in all. If the count is still -999, the clamp gives 0
            // and no corners appear.
            for (int i = 0; i < std::clamp(minority, 0, 4); ++i) line += " " + std::to_string(corners[i]);
            for (float f : fractions) line += " " + Format(f);
            return line;
        };
    } else if (entry == "ClassifySquare") {
        std::array<float, 4> v;
        for (float& x : v) x = args.Float();
        call = [=] {
            int code = static_cast<int>(kUnwritten);
            std::array<float, 4> fractions;
            fractions.fill(kUnwritten);
            ClassifySquare(v, code, fractions);
            return Result(entry, {float(code), fractions[0], fractions[1], fractions[2], fractions[3]});
        };
    } else if (entry == "NormalBrightness") {
        const Point3 eye = args.Triple(), point = args.Triple(), normal = args.Triple(), light = args.Triple();
        const float light2 = args.Float();
        const bool shine = args.Logical();
        call = [=] {
            float b = kUnwritten;
            NormalBrightness(eye, point[0], point[1], point[2], normal[0], normal[1], normal[2], light, light2, shine, b);
            return Result(entry, {b});
        };
    } else if (entry == "HalfStepNeighbours") {
        const int i0 = args.Integer();
        const float f = args.Float();
        const int n = args.Integer();
        call = [=] {
            int im = -999, i1 = -999, ip = -999;
            float g = kUnwritten;
            HalfStepNeighbours(i0, f, n, im, i1, ip, g);
            return Result(entry, {float(im), float(i1), float(ip), g});
        };
    } else if (entry == "FillSurfacePolygon" || entry == "FillScreenedPolygon") {
        const bool screened = entry == "FillScreenedPolygon";
        // For this pair the screen number comes before all other arguments, while the cap square
        // and isosurface pairs take it last. It must be read first here, and only for the screened
        // form, or all later arguments would shift by one word.
        const int screen = screened ? args.Integer() : 0;
        const Point3 eye = args.Triple();
        const int n = args.Integer();
        if (n < 0 || n > 100000) Fail(entry + ": a polygon of " + std::to_string(n) + " vertices");
        const std::vector<Point3> vertices = args.Points(n);
        const bool shine = args.Logical();
        const Point3 light = args.Triple();
        const bool smooth = args.Logical();
        call = [=] {
            if (screened)
                FillScreenedPolygon(screen, eye, n, vertices, shine, light, smooth);
            else
                FillSurfacePolygon(eye, n, vertices, shine, light, smooth);
            return std::string();
        };
    } else if (entry == "FillCapSquare" || entry == "FillScreenedCapSquare") {
        const Point3 x = args.Triple(), a = args.Triple(), b = args.Triple();
        const int code = args.Integer();
        std::array<float, 4> fractions;
        for (float& f : fractions) f = args.Float();
        const Point3 eye = args.Triple(), light = args.Triple();
        const bool shine = args.Logical();
        const bool screened = entry == "FillScreenedCapSquare";
        // Read after the arguments that both forms share, because this entry takes its screen
        // number last.
        const int screen = screened ? args.Integer() : 0;
        call = [=] {
            if (screened)
                FillScreenedCapSquare(x, a, b, code, fractions, eye, light, shine, screen);
            else
                FillCapSquare(x, a, b, code, fractions, eye, light, shine);
            return std::string();
        };
    } else if (entry == "DrawScreenedPolygon") {
        const Point3 eye = args.Triple();
        const int n = args.Integer();
        if (n < 0 || n > 100000) Fail(entry + ": a polygon of " + std::to_string(n) + " vertices");
        const std::vector<Point3> vertices = args.Points(n);
        const int first = args.Integer(), last = args.Integer();
        const Point3 light = args.Triple();
        const int screen = args.Integer();
        call = [=] {
            DrawScreenedPolygon(eye, n, vertices, first, last, light, screen);
            return std::string();
        };
    } else if (entry == "DrawScreenedSphere") {
        const Point3 eye = args.Triple(), centre = args.Triple();
        const float radius = args.Float();
        const int first = args.Integer(), last = args.Integer();
        const Point3 light = args.Triple();
        const bool shine = args.Logical();
        const int screen = args.Integer();
        call = [=] {
            float cx = kUnwritten, cy = kUnwritten, cr = kUnwritten;
            DrawScreenedSphere(eye, centre, radius, first, last, light, shine, cx, cy, cr, screen);
            return Result(entry, {cx, cy, cr});
        };
    } else if (entry == "DrawReliefSurface") {
        const Point3 eye = args.Triple();
        ReliefBase base;
        for (Point3& p : base) p = args.Triple();
        const std::vector<float> values = args.Grid();
        const int nx = args.Integer(), ny = args.Integer();
        const float low = args.Float(), high = args.Float(), height = args.Float();
        const int first = args.Integer(), last = args.Integer(), bands = args.Integer();
        const Point3 light = args.Triple();
        const bool shine = args.Logical();
        call = [=] {
            DrawReliefSurface(eye, base, values, nx, ny, low, high, height, first, last, bands, light, shine);
            return std::string();
        };
    } else if (entry == "DrawSection") {
        const Point3 eye = args.Triple();
        SliceCell cell;
        for (Point3& corner : cell) corner = args.Triple();
        const int first = args.Integer(), last = args.Integer();
        const Point3 light = args.Triple(), normal = args.Triple(), point = args.Triple();
        const int outline = args.Integer(), screen = args.Integer();
        call = [=] {
            DrawSection(eye, cell, first, last, light, normal, point, outline, screen);
            return std::string();
        };
    } else if (entry == "DrawEllipsoid") {
        const Point3 eye = args.Triple(), centre = args.Triple();
        EllipsoidAxes axes;
        for (Point3& a : axes) a = args.Triple();
        const int first = args.Integer(), last = args.Integer();
        const Point3 light = args.Triple();
        const bool shine = args.Logical();
        const int line = args.Integer();
        const float width = args.Float();
        call = [=] {
            float cx = kUnwritten, cy = kUnwritten, cr = kUnwritten;
            DrawEllipsoid(eye, centre, axes, first, last, light, shine, line, width, cx, cy, cr);
            return Result(entry, {cx, cy, cr});
        };
    } else if (entry == "ShadeBackground") {
        const int first = args.Integer(), last = args.Integer(), style = args.Integer();
        call = [=] {
            ShadeBackground(first, last, style);
            return std::string();
        };
    } else if (entry == "FrameBufferExtent") {
        call = [=] {
            float x1 = kUnwritten, x2 = kUnwritten, y1 = kUnwritten, y2 = kUnwritten, low = kUnwritten, high = kUnwritten;
            FrameBufferExtent(x1, x2, y1, y2, low, high);
            return Result(entry, {x1, x2, y1, y2, low, high});
        };
    } else if (entry == "QuantiseRow") {
        const int n = args.Integer();
        // All n values come first and then all n offsets, not pairs. For n = 2 the line is the
        // count, two values and two offsets. A negative n gives two empty lists and a result line
        // with the name alone.
        const std::vector<float> values = args.Reals(n), offsets = args.Reals(n);
        call = [=] {
            std::vector<float> out(values.size(), kUnwritten);
            QuantiseRow(out, values, offsets);
            std::string line = entry;
            for (float v : out) line += " " + Format(v);
            return line;
        };
    } else if (entry == "FillArray") {
        const float value = args.Float();
        const int n = args.Integer();
        call = [=] {
            // A negative n gives an empty array, while the entry still receives n as it was typed.
            // Elements that the entry does not reach keep their -999 and show up in the result.
            std::vector<float> out(static_cast<std::size_t>(std::max(n, 0)), kUnwritten);
            FillArray(out.data(), value, n);
            std::string line = entry;
            for (float v : out) line += " " + Format(v);
            return line;
        };
    } else if (entry == "CopyArray") {
        const int n = args.Integer();
        const std::vector<float> source = args.Reals(n);
        call = [=] {
            // The target has the length of the source and starts fully marked, so any element that
            // was not copied stands out as -999.
            std::vector<float> out(source.size(), kUnwritten);
            CopyArray(source.data(), out.data(), n);
            std::string line = entry;
            for (float v : out) line += " " + Format(v);
            return line;
        };
    } else if (entry == "DitherTable") {
        const int first = args.Integer(), count = args.Integer();
        // The end of the range is exclusive, so first + count may equal kDitherSize. A count of 0
        // passes and gives a line with only the name.
        if (first < 0 || count < 0 || first + count > kDitherSize) Fail("DitherTable: entries 0..2999 only");
        call = [=] {
            std::string line = entry;
            for (int i = first; i < first + count; ++i) line += " " + Format(DitherTable()[i]);
            return line;
        };
    } else {
        // Because Fail does not return, call is always set once control gets past this chain.
        Fail("unknown entry or command \"" + entry + "\"");
    }
    // One check serves all the branches. It runs before the call is handed back, so a line with
    // surplus words stops the run without having drawn anything itself.
    args.Finish();
    return call;
}

// Writes under a temporary name and renames at the end, so a reader that waits for the file at
// path does not find it half written.
void Dump(const std::string& path)
{
    RendererState& r = Renderer();
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) Fail("cannot write " + path);
    std::fprintf(file, "%d %d\n", r.width, r.height);
    // When the renderer is not ready, the planes are not touched and the dump consists of the size
    // line alone.
    if (r.ready) {
        // The first factor is widened so that the product is formed in long and not in int. The
        // loop then walks both planes with one index, pairing the depth and the colour of the same
        // pixel.
        const long e = static_cast<long>(r.width) * r.height;
        const float* depth = r.DepthPlane();
        const float* colour = r.ColourPlane();
        for (long i = 0; i < e; ++i) std::fprintf(file, "%.9g %.9g\n", depth[i], colour[i]);
    }
    // The error flag has to be read before fclose, because the stream may not be used after it.
    const bool written = std::ferror(file) == 0;
    // The order of the tests matters. fclose writes out what is still buffered and can fail
    // itself, for instance on a full disk, and the rename is tried only when both the writing and
    // the closing went well.
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        // The partial file is removed first, since Fail ends the program and nothing after it
        // would run.
        std::remove(temporary.c_str());
        Fail("cannot write " + path);
    }
}

// Commands take effect in the order they are read, and the device, viewport and renderer settings
// carry over from one line to the next. A drawing entry therefore depends on the OPEN, VIEW and
// shade or colour commands that came before it.
void Run()
{
    Graphics& graphics = CurrentGraphics();
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> words = Words(line);
        // Blank lines and lines with only a comment give no words, and front() on an empty vector
        // would be undefined.
        if (words.empty()) continue;
        const std::string command = words.front();
        Arguments args(command, std::vector<std::string>(words.begin() + 1, words.end()));
        if (command == "OPEN") {
            // The counts include the command word itself: 2 is a name alone, 4 a name with both
            // width and aspect. A width without an aspect is refused. This test takes the place of
            // Finish for this command.
            if (words.size() != 2 && words.size() != 4) Fail("OPEN name [width aspect]");
            const std::string name = args.Text();
            if (graphics.Open(name) <= 0) Fail("cannot open the device " + name);
            // Prompting is turned off and the paper size set before the first page is begun, so
            // that Page neither waits for a key nor starts on paper of the wrong size.
            graphics.AskBeforePage(false);
            if (words.size() == 4) {
                const float width = args.Float(), aspect = args.Float();
                graphics.SetPaper(width, aspect);
            }
            graphics.Page();
        } else if (command == "VIEW") {
            float v[8];
            for (float& x : v) x = args.Float();
            args.Finish();
            graphics.SetViewport(v[0], v[1], v[2], v[3]);
            if (!graphics.SetWindow(v[4], v[5], v[6], v[7])) Fail("VIEW: a window of no width or height");
        } else if (command == "DUMP") {
            const std::string path = args.Text();
            args.Finish();
            Dump(path);
        } else if (command == "CLOSE") {
            args.Finish();
            graphics.AskBeforePage(false);
            graphics.Close();
        } else if (command == "BATCH") {
            args.Finish();
            // The whole batch is parsed before any of it runs, so a mistake in its last line stops
            // the program before the first call has been made.
            std::vector<Call> calls;
            bool ended = false;
            while (std::getline(std::cin, line)) {
                std::vector<std::string> batchWords = Words(line);
                if (batchWords.empty()) continue;
                // Anything after END on the same line is ignored. The other lines go straight to
                // MakeCall, so a batch may contain renderer entries only: OPEN, VIEW, DUMP, CLOSE
                // or another BATCH inside it ends the run as an unknown entry.
                if (batchWords.front() == "END") {
                    ended = true;
                    break;
                }
                const std::string entry = batchWords.front();
                calls.push_back(MakeCall(entry, Arguments(entry, {batchWords.begin() + 1, batchWords.end()})));
            }
            if (!ended) Fail("BATCH without END");
            // Room for the results is made before the clock starts, and printing waits until it
            // has stopped, so neither counts in the time. Formatting the results does count,
            // because each call builds its own line.
            std::vector<std::string> results(calls.size());
            // The steady clock does not jump when the system time is adjusted, so the difference
            // cannot be negative.
            const auto start = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < calls.size(); ++i) results[i] = calls[i]();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (const std::string& result : results)
                if (!result.empty()) WriteLine(kScreenUnit, result);
            WriteLine(kScreenUnit, "BATCH " + Format(seconds));
        } else {
            // Outside a batch the call runs as soon as its line has been parsed. The arguments can
            // be moved because args is built anew for each line and is not used again in this
            // pass.
            const std::string result = MakeCall(command, std::move(args))();
            if (!result.empty()) WriteLine(kScreenUnit, result);
        }
    }
    // Reached when the input is used up, so a command file needs no closing command for the
    // graphics to be ended. A run stopped by Fail does not get here.
    graphics.End();
}

}  // namespace

// Run is handed over as a function for RunProgram to call, and the value RunProgram returns
// becomes the exit status of a run that was not ended by Fail.
int main(int argc, char** argv) { return RunProgram(argc, argv, Run); }
