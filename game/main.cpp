#include <cstdio>

// The game's start-up is not built yet; the program says so instead of pretending.
int main()
{
    std::puts("Lexorb: the engine and libraries build, but the game is not playable yet.");
    return 0;
}
