/*
 * ASCII text helpers, free of locale and shared state, that treat text as blank-padded. Those
 * taking a std::string& change the caller's text, those returning std::string copy it, and those
 * returning a view point into the caller's characters, which must outlive the view.
 */
#include "fileio_WIN/Text.h"

void UpperCase(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void LowerCase(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string UpperCased(std::string_view text)
{
    std::string s(text);
    UpperCase(s);
    return s;
}

std::string LowerCased(std::string_view text)
{
    std::string s(text);
    LowerCase(s);
    return s;
}

static int LastNonBlank(const std::string& text)
{
    const auto p = text.find_last_not_of(' ');
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// Not a pure query: tabs at the end become blanks. In "AB", blank, tab, blank, the first n is 4,
// the tab is overwritten and n drops to 2.
int TrimmedLength(std::string& text)
{
    int n = LastNonBlank(text);
    while (n > 0 && text[n - 1] == '\t') {
        text[n - 1] = ' ';
        n = LastNonBlank(text);
    }
    return n;
}

// The length stays the same, and a '!' inside quotes starts a comment too.
void StripComment(std::string& text)
{
    const auto p = text.find('!');
    if (p != std::string::npos)
        for (std::size_t i = p; i < text.size(); ++i) text[i] = ' ';
    // Called for its side effect, blanking the tabs left before the comment; the length is
    // ignored.
    TrimmedLength(text);
}

std::string FixedText(std::string_view text, std::size_t length)
{
    std::string s(text.substr(0, length));
    s.resize(length, ' ');
    return s;
}

// Removes blanks only; a tab or carriage return at the end stops it, unlike in WithoutLineEnd.
std::string_view Trimmed(std::string_view text)
{
    const auto p = text.find_last_not_of(' ');
    return p == std::string_view::npos ? std::string_view() : text.substr(0, p + 1);
}

std::string_view WithoutLineEnd(std::string_view text)
{
    const auto p = text.find_last_not_of(" \t\r");
    return p == std::string_view::npos ? std::string_view() : text.substr(0, p + 1);
}

std::string_view LeftAdjusted(std::string_view text)
{
    const auto p = text.find_first_not_of(' ');
    return p == std::string_view::npos ? std::string_view() : text.substr(p);
}

std::string_view Stripped(std::string_view text)
{
    return Trimmed(LeftAdjusted(text));
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}
