// The question an operation asks: a chooser of one or more columns, each a list of entries with
// the current value preselected, some of them numbers that can also be typed. Operations ask
// through the Chooser interface; the program answers with a modal dialog, tests with a script.
#ifndef LACQUER_CHOOSER_H
#define LACQUER_CHOOSER_H

#include "vireo/qstring.h"

#include <string>

class DKeywordTable;

const int CHOOSER_MAX_ENTRIES = 50;
const int CHOOSER_MAX_COLUMNS = 8;

// What the caller gives a number column and reads back after OK.
struct ChooserNumber
{
    float minimum, maximum;
    int decimals; // values are rounded to 10^-decimals
    float value;  // the current value in; the chosen value out (unchanged unless the user changed it)
    bool changed; // set when the user picked an entry, moved the slider or typed a number
    // A slider for a range spanning powers of two: it runs from maximum / 256 to maximum with
    // an equal distance for each doubling; smaller values (zero, negative) are typed.
    bool logarithmic = false;
};

// One list of a chooser.
struct ChooserColumn
{
    ChooserColumn();
    // Appends an entry, shown greyed when dim (it can still be chosen); false when the column is
    // full.
    bool Add(const char *label, const char *key, bool dim = false);
    // The chosen entry, or -1 when there is none.
    int Chosen() const { return chosen >= 0 && chosen < count ? chosen : -1; }

    QString title;
    int count;
    const char *labels[CHOOSER_MAX_ENTRIES];
    const char *keys[CHOOSER_MAX_ENTRIES];
    bool dim[CHOOSER_MAX_ENTRIES];
    int preselected;
    int chosen; // written on OK; -1 when nothing was selected
    // A number column (FillNumberColumn): the list holds common values, a slider and the value
    // as text follow it. None for a column of words.
    ChooserNumber *number;
    char numberTexts[CHOOSER_MAX_ENTRIES][16];
};

// Asks the user.
class Chooser
{
public:
    virtual ~Chooser() {}
    // Shows the columns with their preselected entries under a title and a prompt. True on OK,
    // with each column's `chosen` (and a number column's number) written; false on Cancel.
    virtual bool Choose(const char *title, const char *prompt, int count, ChooserColumn **columns) = 0;
    // Asks for a file (a file dialog remembering its folder under `key`), starting in
    // `startDir`. True with the path; false when cancelled.
    virtual bool ChooseFile(const char *title, const char *key, const char *startDir, std::string &path) = 0;
};

// Fills a column with a keyword table's offered entries (only the first `limit` of them when
// limit >= 0), the current value preselected (the first entry when none has it).
void AddWords(ChooserColumn &c, const DKeywordTable &table, unsigned int current, int limit = -1);
// Sets a field from the entry chosen in a column filled by AddWords; no choice leaves it.
void TakeChoice(const ChooserColumn &c, const DKeywordTable &table, unsigned int &field);

// Fills a column with common values (their keys are the numbers as text) and preselects the
// entry equal to the number's value, or none.
void FillNumberColumn(ChooserColumn &column, ChooserNumber &number, const float *common, int count);
// Reads a typed number: optional "-", digits with at most one decimal point ("," counts as
// one), nothing else. False when the text is none; value is then unchanged.
bool ParseTypedNumber(const char *text, float &value);
// A number as a chooser shows it: with `decimals` decimals (0 to 4).
void FormatChooserNumber(float v, int decimals, char *out, size_t size);
// The power of ten a number of `decimals` decimals is rounded at, and the number rounded so.
float ChooserNumberScale(int decimals);
float RoundChooserNumber(float v, int decimals);

#endif
