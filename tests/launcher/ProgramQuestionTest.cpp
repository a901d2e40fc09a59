// The console questions for the editor and the document reader: a typed answer is taken only
// when it names an existing program (by its full name, in the folder shown, or on PATH);
// anything else is asked again, and a cancel or the end of input takes the question's
// starting name.
#include "launcher/LogicalNames.h"
#include "platform/WindowRunTime.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct QuestionCase {
    std::string name;
    std::string typed;     // the console's input; "@" stands for the test folder
    std::string expected;  // "@" as above
    int questions;         // times the question was asked
};
void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.name; }

std::string Resolved(std::string text, const std::string& folder)
{
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size()))
        text.replace(at, 1, folder);
    return text;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ProgramQuestion : public testing::TestWithParam<QuestionCase> {};

TEST_P(ProgramQuestion, TakesOnlyAProgramThatExists)
{
    const QuestionCase& c = GetParam();
    TempDirectory dir;
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    dir.Write("editor", "#!/bin/sh\n");
    std::filesystem::permissions(dir / "editor", std::filesystem::perms::owner_all);
    dir.Write("notes.txt", "text");
    // No candidate exists: the question is asked in the test folder.
    const launcher::ProgramSearch search{
        {folder + "/first"}, folder + "/no-default-editor", "Select your favourite editor", "EDIT", "editor", {}, {}};

    const std::string input = Resolved(c.typed, folder);
    std::FILE* in = input.empty() ? std::fopen("/dev/null", "r")
                                  : fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    char* written = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&written, &size);
    ASSERT_TRUE(in && out);
    auto previous = SetWindowRunTime(std::make_unique<ConsoleWindowRunTime>(in, out, false));
    const std::string got = launcher::FindProgram("", search);
    SetWindowRunTime(std::move(previous));
    std::fclose(in);
    std::fclose(out);
    const std::string shown(written, size);
    std::free(written);

    EXPECT_EQ(got, Resolved(c.expected, folder)) << shown;
    EXPECT_EQ(Count(shown, " Select your favourite editor"), static_cast<std::size_t>(c.questions)) << shown;
    EXPECT_EQ(Count(shown, " No program "), static_cast<std::size_t>(c.questions - 1)) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Console, ProgramQuestion,
    testing::Values(QuestionCase{"FullName", "@/editor\n", "@/editor", 1},
                    QuestionCase{"NameInTheFolderShown", "editor\n", "@/editor", 1},
                    QuestionCase{"BareNameOnPath", "sh\n", "sh", 1},
                    QuestionCase{"MissingThenExisting", "vi-that-is-not-there\n/no/such/editor\n@/editor\n", "@/editor",
                                 3},
                    QuestionCase{"TextFileIsNoProgram", "@/notes.txt\n\n", "@/no-default-editor", 2},
                    QuestionCase{"FolderIsNoProgram", "/usr\n@/editor\n", "@/editor", 2},
                    QuestionCase{"MissingThenCancel", "/no/such/editor\n\n", "@/no-default-editor", 2},
                    QuestionCase{"MissingThenEndOfInput", "/no/such/editor\n", "@/no-default-editor", 2},
                    QuestionCase{"EndOfInputAtOnce", "", "@/no-default-editor", 1}),
    [](const testing::TestParamInfo<QuestionCase>& info) { return info.param.name; });

}  // namespace
