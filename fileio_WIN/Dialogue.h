#pragma once
// The dialogue set-up (keyboard, or a parameter file named on the command line, possibly
// expanded from a template), the questions every program asks through it, and the error stop.
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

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
// A text answer: the whole line, cut to `length` characters, without trailing blanks.
std::string AskText(const DialogueChannels& channels, std::string_view question, std::size_t length = 80);
// A file name: the whole line with its "!" comment removed, without trailing blanks.
std::string AskFile(const DialogueChannels& channels, std::string_view question);
// A letter out of `valid` (compared without regard to case), asked again until valid.
// Returns the letter as typed.
char AskLetter(const DialogueChannels& channels, std::string_view question, std::string_view valid);

void WriteQuestion(const DialogueChannels& channels, std::string_view question);
[[noreturn]] void FailAnswer(const DialogueChannels& channels, std::string_view question, int status);

template <class... A>
void Ask(const DialogueChannels& channels, std::string_view question, A&&... values)
{
    WriteQuestion(channels, question);
    const int status = ReadFree(channels.answerUnit, values...);
    if (status != 0) FailAnswer(channels, question, status);
}
