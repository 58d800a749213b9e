/*
 * Has the mascot describe each bonus kind the first time one appears, and keeps the set of
 * described kinds so that save and load can carry it in the profile.
 */
#include "game/mascot/ChameleonBonusDesc.h"

#include "core/ContainerStream.h"
#include "core/ObjectStream.h"
#include "game/board/Bonus.h"
#include "game/mascot/BonusIcon.h"
#include "game/mascot/Chameleon.h"
#include "tinbox/gui/Skin.h"

#include <memory>

namespace quarn::lexorb {

// Copies only the described kinds; the mascot pointer of this object stays as it was.
ChameleonBonusDesc& ChameleonBonusDesc::operator=(const ChameleonBonusDesc& other)
{
    described_ = other.described_;
    return *this;
}

bool ChameleonBonusDesc::is_enabled()
{
    return mascot_listens();
}

void ChameleonBonusDesc::on_bonus_appeared(Bonus* bonus)
{
    if (!chameleon_ || !bonus)
        return;
    const std::string& kind = bonus->kind();
    // A busy mascot leaves the kind undescribed, so the next bonus of that kind tries again.
    if (described_.count(kind) || chameleon_->is_busy())
        return;
    const tinbox::Skin* skin = tinbox::Skin::instance();
    if (!skin)
        return;
    std::unique_ptr<BonusIcon> icon;
    if (const tinbox::AnimationSpot* bonus_icon = bonus->icon()) {
        icon = std::make_unique<BonusIcon>(*bonus_icon);
        icon->set_size(skin->dimensions(Chameleon::root() + "/icon"));
    }
    // The unique_ptr frees the icon when this method returns, and a bonus without an icon passes
    // null.
    chameleon_->say(skin->text("root/bonus_description/@" + kind), phrase_seconds, icon.get());
    described_.insert(kind);
}

void ChameleonBonusDesc::save(io::OStream& out) const
{
    out.write_u32(0);
    io::write_set(out, described_);
}

void ChameleonBonusDesc::load(io::IStream& in)
{
    // The version is read, but it does not change what follows.
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_set(in, described_);
}

} // namespace quarn::lexorb
