// Message, question and text boxes: every message and simple question of both programs.
#pragma once

#include <string>
#include <vector>

#include "ui/box_style.h"

namespace ui {

// The explode delay (milliseconds per stage) of message and question boxes: the ExplodeDelay
// setting, set by the program at start-up; 0 until then.
void SetBoxExplodeDelay(int ms);

// Before every box one waiting key is read and thrown away, and the box is added to Tk().box_log
// with the text as given.

// Shows text (at most 252 characters in 4 lines) with one "O&k" button until Enter, the button,
// Escape or the close symbol.
void MessageBox(const std::string& title, const std::string& text);
// Returns 1 for the first button (or Enter), 2 for the second, Escape or the close symbol.
int QuestionBox(const std::string& title, const std::string& text, const std::string& first,
                const std::string& second);
// How a two-button question was answered, where backing out must not count as the second button.
enum class QuestionAnswer { kFirst, kSecond, kDismissed };
// QuestionBox that tells the second button apart: kFirst for the first button (or Enter), kSecond
// for the second, kDismissed for Escape or the close symbol.
QuestionAnswer AskQuestion(const std::string& title, const std::string& text,
                           const std::string& first, const std::string& second);
// QuestionBox with "&Yes" and "&No"; true when the answer is No (2).
bool AnsweredNo(const std::string& title, const std::string& text);
// " Warning! " / "Insert a diskette and press Ok to start or Cancel to exit." with "O&k" and
// "&Cancel"; true for O&k.
bool InsertDiskettePrompt();
// A text box of up to 17 lines; returns 1 (201: O&k / &Yes), 2 (202: &No) or 3 (203: &Cancel,
// Escape, close symbol). A text needing more than 17 lines shows
// " Error! " / "Attempted to display too many lines." and ends the program (Terminate(1)). A box
// too wide for the screen (a title over 70 characters) shows " Error! " / "Init error: 1008" and
// answers 3.
int TextBox(const std::string& title, const std::string& text, BoxButtons buttons,
            const BoxStyle& style);
// Joins the pieces (at most 1536 characters) and shows them with TextBox: grey raised, "O&k",
// explode delay 3, drag bar and close symbol.
int ReportBox(const std::string& title, const std::vector<std::string>& pieces,
              Alignment alignment);

}  // namespace ui
