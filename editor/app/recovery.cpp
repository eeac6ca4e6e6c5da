#include "recovery.h"

void EditorOfferRecovery(EditSession &)
{
}
