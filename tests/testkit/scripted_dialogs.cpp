// Scripted dialogs for tests.
#include "testkit/scripted_dialogs.h"
