/*
 * Checks that only the exact lowercase name "dark" selects the dark scheme, with its opaque black
 * back wall, and that toggling alternates between "dark" and the empty name.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/viewer/theme.h"

namespace velinta {
namespace {

TEST(Theme, OnlyTheExactNameDarkSelectsTheDarkScheme) {
    // Other letter cases, surrounding spaces, another name and the empty name all keep the
    // transparent back wall.
    for (const char *name : {"Dark", "DARK", "dark ", " dark", "light", ""}) {
        EXPECT_FALSE(IsDarkTheme(name)) << name;
        EXPECT_TRUE(ThemeFor(name).BackWallTransparent) << name;
    }
    EXPECT_TRUE(IsDarkTheme("dark"));
    // The dark plot sits on an opaque black back wall.
    EXPECT_FALSE(ThemeFor("dark").BackWallTransparent);
    EXPECT_EQ(ThemeFor("dark").BackWall, 0xFF000000u);
}

TEST(Theme, ToggleTwiceReturnsToTheLightSchemeWithAnEmptyName) {
    std::string theme = "Dark";
    theme = std::string(ToggledTheme(theme));
    EXPECT_EQ(theme, "dark");
    theme = std::string(ToggledTheme(theme));
    EXPECT_EQ(theme, "");
    EXPECT_FALSE(IsDarkTheme(theme));
}

}  // namespace
}  // namespace velinta
