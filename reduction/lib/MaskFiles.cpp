#include "reduction/MaskFiles.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string_view>

namespace {

std::size_t Index(int i) { return static_cast<std::size_t>(i); }

// The lines of the file, read one after the other by the free-format reads.
class MaskLines {
public:
    MaskLines(const std::string& text, const std::string& fileName) : fileName_(fileName)
    {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines_.push_back(std::move(line));
            start = end + 1;
        }
    }

    [[noreturn]] void Stop(const std::string& what) const
    {
        ErrorStop("Mask parameter file " + fileName_ + ", line " + std::to_string(std::max<std::size_t>(next_, 1)) +
                  ": " + what);
    }

    const std::string& First()
    {
        if (lines_.empty()) Stop("the file is empty");
        return lines_[next_++];
    }

    // One free-format read of the targets, starting on the next line.
    void Read(const ReadTargets& targets, const std::string& what)
    {
        const std::size_t startLine = next_ + 1;
        const int status = ReadFreeTargetsFromLines(
            [this](std::string_view& line) {
                if (next_ >= lines_.size()) return kEndOfFile;
                line = lines_[next_++];
                return 0;
            },
            targets);
        if (status == kEndOfFile)
            ErrorStop("Mask parameter file " + fileName_ + " ends in " + what + " (begun on line " +
                      std::to_string(startLine) + ")");
        if (status != 0) Stop("cannot read " + what + ": " + LastReadError());
    }

    void Skip(const std::string& what)
    {
        if (next_ >= lines_.size()) ErrorStop("Mask parameter file " + fileName_ + " ends before " + what);
        ++next_;
    }

private:
    std::string fileName_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// Lines of 10 blanks and at most six values each, in the form given per value.
std::string ValueLines(const std::vector<std::string>& fields, int lead = 10)
{
    std::string text;
    for (std::size_t i = 0; i < fields.size(); i += 6) {
        text += std::string(static_cast<std::size_t>(lead), ' ');
        for (std::size_t j = i; j < fields.size() && j < i + 6; ++j) text += fields[j];
        text += "\n";
    }
    return text;
}

std::vector<std::string> Exponents(std::span<const float> values)
{
    std::vector<std::string> fields;
    for (const float v : values) fields.push_back(FormatToString("(E13.5)", v));
    return fields;
}

std::string Exponents(const std::vector<float>& values, int from, int count)
{
    return ValueLines(Exponents(std::span<const float>(values).subspan(Index(from), Index(count))));
}

}  // namespace

std::string FixedOrExponent(float value, int width, int decimals)
{
    const std::string fixed = FormatToString("(F" + std::to_string(width) + "." + std::to_string(decimals) + ")", value);
    if (fixed.find('*') == std::string::npos && fixed.front() == ' ') return fixed;
    // Wider than the field, but led by a blank: free-format readers take it whole.
    return FormatToString("(1X,E14.7)", value);
}

std::string SeparatedInteger(int value, int width)
{
    const std::string field = FormatToString("(I" + std::to_string(width) + ")", value);
    if (field.front() == ' ') return field;
    return " " + std::to_string(value);
}

MaskParameters ReadMaskParameters(const std::string& text, const std::string& fileName)
{
    MaskLines lines(text, fileName);
    MaskParameters p;
    MaskCounts& n = p.counts;
    const std::string& first = lines.First();
    const int status = ReadFreeFromString(first, n.ndet, n.nlp, n.nsp, n.nbp, n.ninrow);
    if (status != 0)
        lines.Stop("the first line must begin with five numbers (ndet nlp nsp nbp ninrow); it reads '" +
                   TextForMessage(first) + "'");
    if (n.ninrow == 0) n.ninrow = 4;
    auto limit = [&](bool ok, const std::string& what) {
        if (!ok) lines.Stop(what);
    };
    limit(n.ndet >= 0 && n.ndet <= MaskCounts::kMaxDetectors,
          "ndet " + std::to_string(n.ndet) + " is outside 0 to " + std::to_string(MaskCounts::kMaxDetectors));
    limit(n.nlp >= 3 && n.nlp <= 5, "nlp " + std::to_string(n.nlp) + " is outside 3 to 5");
    limit(n.nsp >= 0 && n.nsp <= 5, "nsp " + std::to_string(n.nsp) + " is outside 0 to 5");
    limit(n.nbp >= 0 && n.nbp <= 5, "nbp " + std::to_string(n.nbp) + " is outside 0 to 5");
    limit(n.ninrow > 0, "ninrow " + std::to_string(n.ninrow) + " is negative");
    limit(n.Parameters() <= MaskCounts::kMaxParameters,
          std::to_string(n.Parameters()) + " parameters are more than " + std::to_string(MaskCounts::kMaxParameters));

    const int np = n.Parameters();
    p.detectors.resize(Index(n.ndet));
    for (int d = 1; d <= n.ndet; ++d) {
        MaskDetector& det = p.detectors[Index(d - 1)];
        det.values.assign(Index(np), 0.0f);
        det.errors.assign(Index(np), 0.0f);
        det.flags.assign(Index(np), 0);
        const std::string of = " of detector " + std::to_string(d);
        int number = 0, iterations = 0;
        float chisq = 0;
        // The results of the previous fit are not carried in: a new fit starts from zero.
        lines.Read(MakeReadTargets(number, iterations, chisq, det.values[0], det.values[1]), "amp and chm" + of);
        lines.Skip("the errors of amp and chm" + of);
        std::span<float> v(det.values);
        lines.Read(MakeReadTargets(v.subspan(Index(n.FirstL()), Index(n.nlp))), "the position coefficients" + of);
        det.values[Index(n.FirstL() + 2)] /= 1024.0f;
        lines.Skip("the errors of the position coefficients" + of);
        lines.Read(MakeReadTargets(v.subspan(Index(n.FirstW()), Index(n.nsp + 1))), "the width coefficients" + of);
        lines.Skip("the errors of the width coefficients" + of);
        lines.Read(MakeReadTargets(v.subspan(Index(n.FirstB()), Index(n.nbp + 1))), "the background coefficients" + of);
        lines.Skip("the errors of the background coefficients" + of);
    }
    for (int d = 1; d <= n.ndet; ++d) {
        MaskDetector& det = p.detectors[Index(d - 1)];
        const std::string of = " of detector " + std::to_string(d);
        std::span<int> f(det.flags);
        lines.Read(MakeReadTargets(f.subspan(0, 2)), "the flags of amp and chm" + of);
        lines.Read(MakeReadTargets(f.subspan(Index(n.FirstL()), Index(n.nlp))), "the position flags" + of);
        lines.Read(MakeReadTargets(f.subspan(Index(n.FirstW()), Index(n.nsp + 1))), "the width flags" + of);
        lines.Read(MakeReadTargets(f.subspan(Index(n.FirstB()), Index(n.nbp + 1))), "the background flags" + of);
    }
    for (int d = 1; d <= n.ndet; ++d) {
        MaskDetector& det = p.detectors[Index(d - 1)];
        lines.Read(MakeReadTargets(det.x1, det.x2), "the fitting range of detector " + std::to_string(d));
    }
    return p;
}

std::string FormatMaskParameters(const MaskParameters& p)
{
    const MaskCounts& n = p.counts;
    std::string text = " ";
    for (const int count : {n.ndet, n.nlp, n.nsp, n.nbp, n.ninrow}) text += SeparatedInteger(count, 3);
    text += "\t! ndet nlp nsp nbp ninrow\n";
    const int l3 = n.FirstL() + 2;
    for (int d = 1; d <= n.ndet; ++d) {
        const MaskDetector& det = p.detectors[Index(d - 1)];
        text += " " + SeparatedInteger(d, 4) + SeparatedInteger(det.iterations, 4) + FixedOrExponent(det.chisq, 15, 6) +
                FixedOrExponent(det.values[0], 10, 5) + FixedOrExponent(det.values[1], 10, 5) + "\n";
        text += Exponents(det.errors, 0, 2);
        std::vector<std::string> l, le;
        for (int i = n.FirstL(); i < n.FirstW(); ++i) {
            const float scale = i == l3 ? 1024.0f : 1.0f;
            l.push_back(FixedOrExponent(scale * det.values[Index(i)], 13, 8));
            le.push_back(FixedOrExponent(scale * det.errors[Index(i)], 13, 8));
        }
        text += ValueLines(l) + ValueLines(le);
        text += Exponents(det.values, n.FirstW(), n.nsp + 1) + Exponents(det.errors, n.FirstW(), n.nsp + 1);
        text += Exponents(det.values, n.FirstB(), n.nbp + 1) + Exponents(det.errors, n.FirstB(), n.nbp + 1);
    }
    for (int d = 1; d <= n.ndet; ++d) {
        const MaskDetector& det = p.detectors[Index(d - 1)];
        auto flags = [&](int from, int count) {
            std::string line = " ";
            for (int i = from; i < from + count; ++i) line += SeparatedInteger(det.flags[Index(i)], 2);
            return line + "\n";
        };
        text += flags(0, 2) + flags(n.FirstL(), n.nlp) + flags(n.FirstW(), n.nsp + 1) + flags(n.FirstB(), n.nbp + 1);
    }
    for (int d = 1; d <= n.ndet; ++d) {
        const MaskDetector& det = p.detectors[Index(d - 1)];
        text += " " + SeparatedInteger(det.x1, 4) + SeparatedInteger(det.x2, 4) + "\n";
    }
    for (int d = 1; d <= n.ndet; ++d) {
        const MaskDetector& det = p.detectors[Index(d - 1)];
        const float l1 = det.values[Index(n.FirstL())], l2 = det.values[Index(n.FirstL() + 1)];
        const float bigL3 = 1024.0f * det.values[Index(l3)];
        const float s1 = det.errors[Index(n.FirstL())], s2 = det.errors[Index(n.FirstL() + 1)];
        const float s3 = det.errors[Index(l3)];
        const float q1 = l2 / 60.0f;
        const float q2 = (1024.0f * l1 - l2) / (1.0f - bigL3) / 60.0f - 1.0f;
        const float q3 = 1.0f - bigL3;
        const float a = 60.0f * (q2 + 1.0f) * 1024.0f * s3, c = 1024.0f * s1;
        const float sq2 = std::sqrt(a * a + s2 * s2 + c * c) / (60.0f * (1.0f - bigL3));
        text += std::string(10, ' ') + SeparatedInteger(d, 3) + FixedOrExponent(q1, 13, 8) +
                FixedOrExponent(q2, 13, 8) + FixedOrExponent(q3, 13, 8) + "\n";
        text += std::string(13, ' ') + FixedOrExponent(s2 / 60.0f, 13, 8) + FixedOrExponent(sq2, 13, 8) +
                FixedOrExponent(1024.0f * s3, 13, 8) + "\n";
    }
    return text;
}

std::vector<std::string> ExponentRecords(std::span<const float> values)
{
    std::vector<std::string> records;
    const std::string text = ValueLines(Exponents(values));
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        records.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return records;
}
