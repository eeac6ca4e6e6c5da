// Process entry: stores nothing and hands over to the editor.
#include "editor.h"

int main()
{
    return EditorMain();
}
