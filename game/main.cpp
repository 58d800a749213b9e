/*
 * Entry point: hands the arguments to game_main and returns its exit code.
 */
#include "game/app/GameMain.h"

int main(int argc, char** argv)
{
    return quarn::lexorb::game_main(argc, argv);
}
