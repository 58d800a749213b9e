#include "game/core/GameStat.h"

namespace quarn::lexorb {

void GameStat::start_level(const std::string& key, int number)
{
    level_key_ = key;
    level_number_ = number;
}

} // namespace quarn::lexorb
