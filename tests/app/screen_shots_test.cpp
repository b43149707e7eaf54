// A picture asked for by name from the console goes only into the pictures'
// folder, under a plain name: never without the folder, never a path.
#include <gtest/gtest.h>

#include <string>

#include "app/screen_shots.h"

namespace {

TEST(ScreenShotsTest, APictureIsAskedForOnlyUnderAPlainNameInThePicturesFolder) {
  SetScreenShotFolder("");
  std::string why;
  EXPECT_FALSE(RequestNamedScreenShot("fire", &why));
  EXPECT_NE(why.find("--screen-shots"), std::string::npos) << why;

  SetScreenShotFolder("shots");
  struct Case {
    std::string name;
    bool taken;
  };
  const Case cases[] = {
      {"fire", true},
      {"guard_under-fire_2", true},
      {std::string(48, 'a'), true},
      {std::string(49, 'a'), false},
      {"", false},
      {"../fire", false},
      {"shots/fire", false},
      {"/tmp/fire", false},
      {"fire.png", false},
      {"fire now", false},
      {"fire\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    why.clear();
    EXPECT_EQ(RequestNamedScreenShot(c.name, &why), c.taken);
    EXPECT_EQ(why.empty(), c.taken) << why;
  }
  SetScreenShotFolder("");
}

}  // namespace
