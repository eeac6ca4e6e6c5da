/*
 * Puts a recovery question and its notes into one text, asks it through AskQuestion, and turns the
 * chosen index into a RecoverAnswer.
 */
#include "recover_dialog.h"

#include "question_dialog.h"

#include "vireo/event.h"

RecoverAnswer AskRecoverChanges(const std::string &question, const std::vector<std::string> &notes)
{
    // The question, then each note after an empty line.
    std::string text = question;
    for (const std::string &n : notes)
        text += "\n\n" + n;
    static constexpr QuestionAnswer answers[] = {{"Recover", QKEY_RETURN}, {"Discard", 'D'}};
    const int answer = AskQuestion("Unsaved changes", text, answers, 2, -1);
    // The -1 passed as `none` matches neither index, so it ends as RECOVER_LATER.
    return answer == 0 ? RECOVER_CHANGES : answer == 1 ? DISCARD_CHANGES : RECOVER_LATER;
}
