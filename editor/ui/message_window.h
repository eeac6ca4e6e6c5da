// The message list window: the session's last messages with their times and files, opened with
// L or a click on the status line.
#ifndef LACQUER_MESSAGE_WINDOW_H
#define LACQUER_MESSAGE_WINDOW_H

// Opens the list modally on the root window, scrolled to the newest message; Enter, Esc, Close
// or the close box end it. Every message listed counts as seen afterwards.
void ShowMessageList();

#endif
