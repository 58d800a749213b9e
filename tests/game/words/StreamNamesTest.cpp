// Saved games name these classes; a reader finds them only under exactly these names.
#include "WordsTestSupport.h"

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "game/words/LevelData.h"
#include "game/words/SymbolStat.h"
#include "game/words/ValueGenerator.h"
#include "game/words/Vocabulary.h"

#include <gtest/gtest.h>

#include <sstream>
#include <typeinfo>

using namespace quarn;
using namespace quarn::lexorb;

// Registers the test fake under this exact name so a stream holding a FakeTaskWords can be read
// back in AVocabularyComesBackWithItsLevelLink.
QUARN_STREAM_FACTORY(wordstest::FakeTaskWords, "class wordstest::FakeTaskWords");

namespace {

TEST(WordsStreamNames, EverySavedClassIsRegisteredUnderItsName)
{
    const std::pair<const std::type_info*, const char*> classes[] = {
        {&typeid(SimpleVocabulary), "class quarn::lexorb::SimpleVocabulary"},
        {&typeid(XmlParseLevelData), "class quarn::lexorb::XmlParseLevelData"},
        {&typeid(SymbolStatValueGenerator), "class quarn::lexorb::SymbolStatValueGenerator"},
        {&typeid(TaskLetterProbMultiplier), "class quarn::lexorb::TaskLetterProbMultiplier"},
        {&typeid(BoardStat), "class quarn::lexorb::BoardStat"},
        {&typeid(VocabularySymbolStat), "class quarn::lexorb::VocabularySymbolStat"},
    };
    for (const auto& [type, name] : classes) {
        // Lookup by name must find a factory for every saved class.
        EXPECT_NE(AbstractFactory::find(name), nullptr) << name;
        // The reverse lookup from type to name returns null when the type is not registered. The
        // ASSERT stops the test before that null would be dereferenced.
        const std::string* stored = AbstractFactory::stream_name_of(*type);
        ASSERT_NE(stored, nullptr) << name;
        EXPECT_EQ(*stored, name);
    }
}

TEST(WordsStreamNames, AVocabularyComesBackWithItsLevelLink)
{
    Dictionary dictionary;
    wordstest::load_words(dictionary, {"cat"});
    auto tasks = std::make_shared<wordstest::FakeTaskWords>();
    auto vocabulary = std::make_shared<SimpleVocabulary>(tasks, dictionary);

    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    {
        io::OStream out(&buffer);
        out.write_header();
        io::write_shared(out, tasks);
        // Written through the Vocabulary base pointer, matching the type it is read back as.
        io::write_shared(out, std::shared_ptr<Vocabulary>(vocabulary));
        ASSERT_FALSE(out.failed());
    }
    wordstest::LogSink log; // the game's dictionary is not in the test's folder
    io::IStream in(&buffer);
    in.read_header();
    std::shared_ptr<wordstest::FakeTaskWords> tasks_read;
    std::shared_ptr<Vocabulary> read;
    // Reads follow the write order. The tasks object is read first, so the vocabulary's link can
    // resolve to it.
    io::read_shared(in, tasks_read);
    io::read_shared(in, read);
    ASSERT_FALSE(in.failed());
    auto* loaded = dynamic_cast<SimpleVocabulary*>(read.get());
    ASSERT_NE(loaded, nullptr);
    // The link is held weakly. Its lock equalling tasks_read shows it points at the object read
    // above, not at a separate copy.
    EXPECT_EQ(loaded->level().lock(), tasks_read);
}

} // namespace
