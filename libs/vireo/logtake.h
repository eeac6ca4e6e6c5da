// Passing on what a hold kept: a reader that calls code which speaks only through the log (the
// picture readers, the file-name lookup) hands the errors and warnings said meanwhile to its own
// receiver, placed where it knows they belong.
#ifndef VIREO_LOGTAKE_H
#define VIREO_LOGTAKE_H

#include "vireo/log.h"

#include <functional>

// Hands each error and warning the hold kept, in order, to fn (its level and its text without
// the channel's prefix and line end) and forgets it; the other kept messages stay in the hold.
void QLogTakeProblems(QLogHold &hold, const std::function<void(int level, const char *text)> &fn);

#endif
