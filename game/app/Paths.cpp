#include "game/app/Paths.h"

#include "engine/misc/PathUtils.h"
#include "game/app/SaveFailureNotice.h"
#include "platform/system/folders.h"
#include "tinbox/FlatXmlDocument.h"
#include "tinbox/gui/Skin.h"

#include <cstdlib>

namespace quarn::lexorb {

namespace {

std::string language_file(const std::string& prefix, const std::string& suffix)
{
    const std::string& lang = tinbox::skin_language();
    return "xml/" + lang + "/" + prefix + lang + suffix;
}

// The data folder with every separator a '/', none doubled, ending in one '/'.
std::string normalized_folder(const std::string& folder)
{
    std::string out;
    for (char c : folder) {
        if (c == '\\')
            c = '/';
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    if (!out.empty() && out.back() != '/')
        out += '/';
    return out;
}

struct ProfilePaths {
    std::string dir;
    std::string users;
    std::string high_scores;
    std::string level_records;
};

// Where the player files go when the account has no folder to keep them in (no home
// folder): a folder of this run's own, gone as the program ends, so that the game can be
// played although nothing is kept, and nothing is written into the game folder. Without
// even that, a folder that cannot be made: every save fails and is told.
std::string unkept_folder()
{
    static const std::string prefix = "lexorb-unkept-";
    static platform::PrivateTempFolder* folder = [] {
        // The folders of earlier runs that ended without removing theirs (killed, say).
        platform::remove_stale_private_temp_folders(prefix);
        static platform::PrivateTempFolder made(prefix);
        // An end that runs no destructors (a start that hands over, one that fails
        // before it plays) removes it too.
        std::at_quick_exit([] { made.remove(); });
        report_nothing_kept("there is no home folder for this account (XDG_DATA_HOME is not set, and no home "
                            "folder named by HOME or by the system exists)");
        return &made;
    }();
    return folder->path().empty() ? std::string("/dev/null/lexorb") : folder->path();
}

const ProfilePaths& profile_paths()
{
    static ProfilePaths paths;
    static bool fixed = false;
    if (!fixed) {
        // The data folder is known once the application exists; asked earlier, the
        // paths are not kept, so that they are not fixed in the wrong place.
        std::string folder = Zesty::GetCommonDataFolder();
        if (folder.empty() && platform::app_data_folder().empty())
            folder = unkept_folder();
        fixed = !folder.empty();
        paths.dir = normalized_folder(folder) + "profiles";
        paths.users = paths.dir + "/users.id";
        paths.high_scores = paths.dir + "/highscores.dat";
        paths.level_records = paths.dir + "/level_records.dat";
    }
    return paths;
}

} // namespace

std::string resources_file_path()
{
    return "xml/resources.xml";
}

std::string levels_file_path()
{
    return "xml/levels.xml";
}

std::string tasks_file_path()
{
    return "xml/tasks.xml";
}

std::string medals_file_path()
{
    return "xml/medals.xml";
}

std::string music_list_file_path()
{
    return "data/music/music_list.txt";
}

std::string default_scores_file_path()
{
    return "xml/default_scores.xml";
}

std::string skin_file_path()
{
    return language_file("skin_", ".xml");
}

std::string strings_file_path()
{
    return language_file("", ".xml");
}

std::string tutorial_file_path()
{
    return language_file("tutorial_", ".xml");
}

std::string local_settings_file_path()
{
    return language_file("local_", ".xml");
}

std::string dictionary_file_path()
{
    return "data/diction." + tinbox::skin_language() + ".lx";
}

const std::string& profiles_dir()
{
    return profile_paths().dir;
}

const std::string& users_file_path()
{
    return profile_paths().users;
}

const std::string& high_scores_file_path()
{
    return profile_paths().high_scores;
}

const std::string& level_records_file_path()
{
    return profile_paths().level_records;
}

const std::string& language_id()
{
    static std::string code;
    if (code.empty()) {
        tinbox::FlatXmlDocument document;
        if (document.load(language_id_file))
            code = document.get("language/@lang");
    }
    return code;
}

} // namespace quarn::lexorb
