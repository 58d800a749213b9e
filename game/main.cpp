#include "core/Log.h"

#include <climits>
#include <cstdio>

int main()
{
    // Nothing is logged unless the log settings file beside the program turns channels on.
    quarn::restrict_log_levels(quarn::log_all, INT_MIN + 1);

    // The game's start-up is not built yet; the program says so instead of pretending.
    std::puts("Lexorb: the engine and libraries build, but the game is not playable yet.");
    return 0;
}
