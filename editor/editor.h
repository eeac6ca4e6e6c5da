// The editor program's own entry points.
#ifndef LACQUER_EDITOR_H
#define LACQUER_EDITOR_H

int EditorMain();

#endif
