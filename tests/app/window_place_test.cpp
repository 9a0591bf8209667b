// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/window_place.h"
#include "support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

TEST(WindowPlace, OpensWhereItWasLeftOnlyWhenThatIsWhollyOnTheScreens)
{
    const QSize size(400, 280);
    const QList<QRect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const QRect fallback(1920, 0, 1280, 1000);
    const QPoint centred(1920 + 440, 360);
    struct Case {
        const char* what;
        std::optional<QPoint> saved;
        QPoint expected;
    };
    const Case cases[] = {
        {"none kept", std::nullopt, centred},
        {"on the first screen", QPoint(100, 200), QPoint(100, 200)},
        {"in a corner of the second", QPoint(2800, 744), QPoint(2800, 744)},
        {"across both screens", QPoint(1700, 300), QPoint(1700, 300)},
        {"below the shorter screen's neighbour", QPoint(1700, 900), centred},
        {"a pixel off the left", QPoint(-1, 0), centred},
        {"a pixel off the bottom", QPoint(2800, 745), centred},
        {"where a screen was", QPoint(4000, 100), centred},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openingPlace(c.saved, size, screens, fallback), c.expected) << c.what;
}

TEST(WindowPlace, IsKeptInTheUsersConfigFolder)
{
    TempFolder home;
    TempFolder config;
    const QByteArray userHome = qgetenv("HOME");
    const QByteArray userConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path()));
    const std::string configHome = config.path();
    struct Case {
        const char* configHome;
        std::string expected;
    };
    const Case cases[] = {
        {configHome.c_str(), configHome + "/drevolk/window.conf"},
        {"", home.path() + "/.config/drevolk/window.conf"},
        {"relative/config", home.path() + "/.config/drevolk/window.conf"},
    };
    for (const auto& c : cases) {
        qputenv("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(windowPlaceFile(), c.expected) << c.configHome;
    }
    qputenv("HOME", userHome);
    qputenv("XDG_CONFIG_HOME", userConfig);
}

TEST(WindowPlace, StoreGivesBackWhatItKeptAndNothingForWhatIsNoPlace)
{
    TempFolder folder;
    const std::string path = folder.file("drevolk/window.conf");
    const WindowPlaceStore store(path);
    EXPECT_EQ(store.read(), std::nullopt) << "nothing kept yet";
    store.write(QPoint(-120, 3400));
    EXPECT_EQ(WindowPlaceStore(path).read(), QPoint(-120, 3400));
    for (const char* text : {"[window]\nposition=left\n", "[window]\n", "\x01\x02 garbage"}) {
        std::ofstream(path, std::ios::trunc) << text;
        EXPECT_EQ(store.read(), std::nullopt) << text;
    }
    const WindowPlaceStore nowhere("/dev/null/drevolk/window.conf");
    nowhere.write(QPoint(1, 2));
    EXPECT_EQ(nowhere.read(), std::nullopt);
}

} // namespace
} // namespace drevolk::test
