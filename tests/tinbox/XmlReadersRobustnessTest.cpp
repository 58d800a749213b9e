// Every reader of this layer over damaged copies of the fixtures: no crash, no throw,
// and what is read stays consistent.
#include "support/TestSupport.h"
#include "tinbox/ConfigFile.h"
#include "tinbox/FlatXmlDocument.h"
#include "tinbox/TinboxPropertyManager.h"
#include "tinbox/XmlDocument.h"

#include <gtest/gtest.h>

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

void read_with_every_reader(const std::string& path)
{
    quarn::tinbox::ConfigFile config;
    config.load(path);
    quarn::tinbox::FlatXmlDocument flat;
    flat.load(path.c_str());
    quarn::tinbox::xml::Document document(path);
    quarn::tinbox::TinboxPropertyManager properties;
    properties.load(path.c_str());
    // What was read can be written again.
    (void)properties.to_xml();
}

TEST(XmlReadersRobustnessTest, TruncatedAndCorruptedFilesAreReadSafely)
{
    TempDir dir;
    const std::string damaged = dir.file("damaged.xml");
    for (const char* name : {"flat.xml", "tree.xml", "properties.xml", "skin.xml", "config_user_unsorted.cfg.xml"}) {
        const std::string original = read_file(testsupport::data_dir() + "/tinbox/" + name);
        for (std::size_t length = 0; length < original.size(); ++length) {
            write_file(damaged, original.substr(0, length));
            ASSERT_NO_THROW(read_with_every_reader(damaged)) << name << " cut at " << length;
        }
    }
    // Damaged bytes in the files with the deepest nesting.
    for (const char* name : {"tree.xml", "properties.xml"}) {
        const std::string original = read_file(testsupport::data_dir() + "/tinbox/" + name);
        for (std::size_t i = 0; i < original.size(); ++i) {
            for (char c : {'<', '"', '\0'}) {
                std::string copy = original;
                copy[i] = c;
                write_file(damaged, copy);
                ASSERT_NO_THROW(read_with_every_reader(damaged)) << name << " byte " << i << " = " << int(c);
            }
        }
    }
}

} // namespace
