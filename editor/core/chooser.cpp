/*
 * Fills chooser columns from keyword tables or common numbers and turns the answers back into
 * values. AddWords and TakeChoice pair up by position: an entry's index in the column is its index
 * among the table's offered entries, so both need the same table and a column that started empty.
 * The number functions share one clamp of the decimals, so rounding, text and matching agree.
 */
#include "chooser.h"

#include "render/keywords.h"
#include "vireo/platform/platform.h"

#include <cctype>
#include <cmath>
#include <cstdio>

ChooserColumn::ChooserColumn() : title("<column>"), count(0), preselected(0), chosen(-1), number(nullptr)
{}

// Only the pointers are stored, so both strings must outlive the column. A full column is left
// unchanged.
bool ChooserColumn::Add(const char *label, const char *key, bool dimmed)
{
    if (count >= CHOOSER_MAX_ENTRIES)
        return false;
    labels[count] = label;
    keys[count] = key;
    dim[count] = dimmed;
    count++;
    return true;
}

void AddWords(ChooserColumn &c, const DKeywordTable &table, unsigned int current, int limit)
{
    const int n = limit >= 0 && limit < table.Offered() ? limit : table.Offered();
    for (int i = 0; i < n; i++)
        c.Add(table.OfferedEntry(i)->label, table.OfferedEntry(i)->word);
    // A current value past the limit also falls back to entry 0: with limit 3, index 4 does.
    int at = table.Index(current);
    c.preselected = at >= 0 && at < n ? at : 0;
}

void TakeChoice(const ChooserColumn &c, const DKeywordTable &table, unsigned int &field)
{
    if (c.chosen >= 0 && c.chosen < c.count && c.chosen < table.Offered())
        field = table.OfferedEntry(c.chosen)->value;
}

namespace {

int Decimals(int decimals)
{
    return decimals < 0 ? 0 : decimals > 4 ? 4 : decimals;
}

} // namespace

float ChooserNumberScale(int decimals)
{
    return std::pow(10.0f, (float)Decimals(decimals));
}

float RoundChooserNumber(float v, int decimals)
{
    // With 2 decimals 1.237 becomes 123.7, then 124, then 1.24.
    const float s = ChooserNumberScale(decimals);
    return std::round(v * s) / s;
}

void FormatChooserNumber(float v, int decimals, char *out, size_t size)
{
    snprintf(out, size, "%.*f", Decimals(decimals), v);
}

bool ParseTypedNumber(const char *text, float &value)
{
    if (!text)
        return false;
    char buf[64];
    int n = 0, digits = 0, points = 0;
    for (const char *p = text; *p; p++) {
        char c = *p == ',' ? '.' : *p;
        if (c == '-' && p != text)
            return false;
        if (c == '.')
            points++;
        else if (isdigit((unsigned char)c))
            digits++;
        else if (c != '-')
            return false;
        // Checked before storing, which keeps the last byte for the terminator: 63 characters at
        // most. "1,234.5" is refused for its two points.
        if (points > 1 || n >= (int)sizeof buf - 1)
            return false;
        buf[n++] = c;
    }
    buf[n] = 0;
    // Refuses "", "-" and "."; "-,5" passes as -0.5.
    if (digits == 0)
        return false;
    value = (float)plat::StrToDouble(buf);
    return true;
}

void FillNumberColumn(ChooserColumn &column, ChooserNumber &number, const float *common, int count)
{
    column.number = &number;
    column.preselected = -1;
    // The labels and keys must outlive the column: keep them with the column.
    for (int i = 0; i < count && i < CHOOSER_MAX_ENTRIES; i++) {
        FormatChooserNumber(common[i], number.decimals, column.numberTexts[i], sizeof column.numberTexts[i]);
        column.Add(column.numberTexts[i], column.numberTexts[i]);
        // Within half a step counts as equal: with 0 decimals 4.4 selects 4.
        if (column.preselected < 0 && std::fabs(common[i] - number.value) < 0.5f / ChooserNumberScale(number.decimals))
            column.preselected = i;
    }
}
