// Failures the user must see: each goes to the log (and so to the terminal) and on screen.
#ifndef LACQUER_NOTICE_H
#define LACQUER_NOTICE_H

// Reports a failure with printf-style arguments: QError in the log, and the same text on screen.
void EditorNotice(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#endif
