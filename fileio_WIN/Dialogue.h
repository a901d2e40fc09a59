#pragma once
// The dialogue set-up (keyboard, or a parameter file named on the command line, possibly
// expanded from a template), the questions every program asks through it, and the error stop.
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <functional>
#include <string>
#include <string_view>

struct DialogueChannels {
    int answerUnit = kKeyboardUnit;
    int questionUnit = kScreenUnit;
    bool manual = true;  // answers come from the keyboard
};

// Chooses the channels: a parameter file named as argument 1 (expanded from a template when
// more arguments follow), or asked for when PROMPTPRM is "TRUE", else the keyboard.
// A parameter file that cannot be opened ends the program with a message.
int SetupDialogue(DialogueChannels& channels, std::string_view prompt = "", std::string_view extension = "");
// The same, and the thread's priority is set to the lowest level.
int SetupDialogueLowPriority(DialogueChannels& channels, std::string_view prompt = "",
                             std::string_view extension = "");
// Command-line argument 1 and its length, or blank and -1.
int ReadArgument(std::string& text);
// With two or more arguments: writes argument 2 from the template `name`, replacing each
// 'k' by argument k+2, and sets name to argument 2.
void ExpandTemplate(std::string& name, std::string_view extensionWithDot);

// Writes the message and ends the program with a non-zero status (0 when `status` says so).
[[noreturn]] void ErrorStop(std::string_view message, int status = 1);
// Runs a step whose fatal stop an interactive session answers itself (a file it cannot use):
// the stop writes its message as usual, without waiting for ENTER, and false is returned in
// place of the end of the program. The step must ask nothing: an answer that ends would end
// no more.
bool RunUnlessStopped(const std::function<void()>& step);
void WriteRunHeader(std::string_view fileList, int count);
// Ends the program with status 10 when the flag is set.
void ExitIf(bool flag);
void ClearScreen();
void LowerPriority();

// ---- questions on the chosen channels ----
// Each writes the question with (1X,A,$) on the question unit and reads the answer from
// the answer unit. An answer that cannot be read, or the end of the answers, ends the
// program with a message naming the question.

template <class... A>
void Ask(const DialogueChannels& channels, std::string_view question, A&&... values);
// The same for an interactive session: at the keyboard an answer that cannot be read is
// answered with its message and the question asked again; from a parameter file (which cannot
// be asked again) and at the end of the answers the program ends as Ask ends it.
template <class... A>
void AskUntilRead(const DialogueChannels& channels, std::string_view question, A&&... values);
// A text answer: the whole line, cut to `length` characters, without trailing blanks.
std::string AskText(const DialogueChannels& channels, std::string_view question, std::size_t length = 80);
// A file name: the whole line with its "!" comment removed, without trailing blanks.
std::string AskFile(const DialogueChannels& channels, std::string_view question);
// A letter out of `valid` (compared without regard to case), asked again until valid.
// Returns the letter as typed.
char AskLetter(const DialogueChannels& channels, std::string_view question, std::string_view valid);

// ---- questions with a default shown in the hint (the console reduction programs) ----
// Each writes the question with WritePrompt(indent, text, hint) on the screen and reads one
// line from the keyboard (80 characters for a number or a logical, 40 for a file name); an
// empty or blank answer takes the default. A number or logical that cannot be read is asked
// again after a message; the end of input ends the program with a message naming the question.

// Hint "[9]".
int AskIntegerOrDefault(int indent, std::string_view text, int defaultValue);
// Hint: the default in the shortest form that reads back the same, with at least one
// decimal ("[1.0]", "[0.38354]"); or the hint given (a program may show another value).
float AskRealOrDefault(int indent, std::string_view text, float defaultValue);
float AskRealOrDefault(int indent, std::string_view text, float defaultValue, std::string_view hint);
// A logical read in free format (T or F). Hint "t/[f]" or "[t]/f" unless one is given ("T/[F]").
bool AskLogicalOrDefault(int indent, std::string_view text, bool defaultValue, std::string_view hint = "");
// A yes-or-no letter: the answer (7 characters, upper-cased) is the other choice only when it
// is exactly that letter. Hint "y/[n]" or "[y]/n".
bool AskYesNoOrDefault(int indent, std::string_view text, bool defaultYes);
// A text, hint "[" + default + "]" (no hint for a blank default); trailing blanks dropped.
std::string AskTextOrDefault(int indent, std::string_view text, std::string_view defaultValue,
                             std::size_t length = 80);
// A file name, hint "[." + extension + "]" (extension without its dot); blank when none is
// given, which the caller takes as "no file". The name as typed (40 characters, no comment).
std::string AskFileNameOrBlank(int indent, std::string_view text, std::string_view extension);
// The same questions on the chosen channels, so that a parameter file answers them as the
// keyboard does: the text, a blank, the hint and " > " written as Ask writes a question, one
// line read (80 characters); an empty or blank answer takes the default. An answer that cannot
// be read ends the program on either path (a parameter file cannot be asked again) with
// "Cannot read the answer to "QUESTION >"" and the answer (" as T or F" for a logical).
int AskIntegerOrDefault(const DialogueChannels& channels, std::string_view text, int defaultValue,
                        std::string_view hint);
bool AskLogicalOrDefault(const DialogueChannels& channels, std::string_view text, bool defaultValue,
                         std::string_view hint);
// The hint of a real default as AskRealOrDefault shows it.
std::string RealDefaultHint(float defaultValue);

void WriteQuestion(const DialogueChannels& channels, std::string_view question);
[[noreturn]] void FailAnswer(const DialogueChannels& channels, std::string_view question, int status);
// The answer's read status as AskUntilRead takes it: true when read; false (the message
// written) for an answer at the keyboard that cannot be read; otherwise FailAnswer.
bool AnswerRead(const DialogueChannels& channels, std::string_view question, int status);

template <class... A>
void Ask(const DialogueChannels& channels, std::string_view question, A&&... values)
{
    WriteQuestion(channels, question);
    const int status = ReadFree(channels.answerUnit, values...);
    if (status != 0) FailAnswer(channels, question, status);
}

template <class... A>
void AskUntilRead(const DialogueChannels& channels, std::string_view question, A&&... values)
{
    do WriteQuestion(channels, question);
    while (!AnswerRead(channels, question, ReadFree(channels.answerUnit, values...)));
}
