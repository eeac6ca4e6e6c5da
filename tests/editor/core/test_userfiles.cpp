// The user's settings file from the environment, and the recent files list.
#include "core/userfiles.h"

#include "vireo/info.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Case
{
    std::map<std::string, std::string> env;
    bool windows;
    const char *want;
};

TEST(UserFiles, SettingsFileFollowsTheEnvironment)
{
    const Case cases[] = {
        {{{"XDG_CONFIG_HOME", "/home/me/.cfg"}, {"HOME", "/home/me"}}, false, "/home/me/.cfg/lacquer/lacquer.ini"},
        {{{"XDG_CONFIG_HOME", "/home/me/.cfg/"}}, false, "/home/me/.cfg/lacquer/lacquer.ini"},
        {{{"HOME", "/home/me"}}, false, "/home/me/.config/lacquer/lacquer.ini"},
        // Empty or relative: unset, as the base directory rules say.
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/me"}}, false, "/home/me/.config/lacquer/lacquer.ini"},
        {{{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/me"}}, false, "/home/me/.config/lacquer/lacquer.ini"},
        {{{"HOME", "/"}}, false, "//.config/lacquer/lacquer.ini"},
        {{}, false, ""},
        {{{"APPDATA", "C:\\Users\\me\\AppData\\Roaming"}, {"HOME", "/x"}}, true,
         "C:\\Users\\me\\AppData\\Roaming\\Lacquer\\lacquer.ini"},
        {{{"APPDATA", "C:\\Users\\me\\AppData\\Roaming\\"}}, true, "C:\\Users\\me\\AppData\\Roaming\\Lacquer\\lacquer.ini"},
        {{{"HOME", "/home/me"}}, true, ""},
    };
    for (const Case &c : cases) {
        EnvLookup env = [&](const char *name) -> const char * {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(c.want, UserSettingsFile(env, c.windows));
    }
}

TEST(UserFiles, RecentFilesMostRecentFirstTenAtMostAndBackFromTheSettings)
{
    RecentFiles r;
    for (int i = 0; i < 12; i++)
        r.Add("/cars/car" + std::to_string(i) + ".kmf");
    r.Add("/cars/car5.kmf");
    r.Add("");
    r.Add("/cars/two\nlines.kmf"); // the settings file could not hold it as one value
    ASSERT_EQ(10u, r.Files().size());
    EXPECT_EQ("/cars/car5.kmf", r.Files()[0]);
    EXPECT_EQ("/cars/car11.kmf", r.Files()[1]);
    EXPECT_EQ("/cars/car2.kmf", r.Files()[9]); // 0 and 1 dropped, 5 moved up
    for (size_t i = 1; i < r.Files().size(); i++)
        EXPECT_NE("/cars/car5.kmf", r.Files()[i]);

    QInfo settings;
    r.Write(settings);
    RecentFiles back;
    back.Read(settings);
    EXPECT_EQ(r.Files(), back.Files());

    RecentFiles fewer;
    fewer.Add("/only.shd");
    fewer.Write(settings); // the places it leaves are emptied, not kept from before
    back.Read(settings);
    EXPECT_EQ(std::vector<std::string>{"/only.shd"}, back.Files());

    // A damaged file's control characters make no entry.
    QInfo damaged;
    const std::string text = "recent\n{\n  file0=/a.kmf\n  file1=u\r\x12x\n}\n";
    damaged.ReadMemory(text.data(), text.size());
    back.Read(damaged);
    EXPECT_EQ(std::vector<std::string>{"/a.kmf"}, back.Files());
}

} // namespace
