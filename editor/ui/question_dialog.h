// A question on the root window with a button for each answer, as the editor asks about unsaved
// changes, a failed save and the edits a crash left.
#ifndef LACQUER_QUESTION_DIALOG_H
#define LACQUER_QUESTION_DIALOG_H

#include <string>

// One answer: its button's label and the key that gives it (QKEY_RETURN, a capital letter, which
// the lower-case one gives too, or QKEY_ESCAPE).
struct QuestionAnswer
{
    const char *label;
    int key;
};

// Asks in a modal dialog titled `title`, centred on the root window and as large as its text
// needs (lines split at '\n'; no wider than the window), its buttons in a row from left to right.
// Answers the index of the answer given, or `none` when the dialog is closed, or Escape pressed
// where no answer takes it, or there is no root window to ask in.
int AskQuestion(const char *title, const std::string &text, const QuestionAnswer *answers, int count, int none);

#endif
