/*
 * Checks how the pictures folder is found and how its images are listed. The parser and the choice
 * between sources are pure functions, tested with plain text and pointers. One test then sets real
 * environment variables, with ScopedEnv putting them back, to check that PicturesFolder joins
 * these parts. The listing tests fill temporary folders with small files and compare names, order
 * and count.
 */
#include "platform/PicturesFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

using testing_support::TempFolder;

namespace {

// An expected nullopt means the text has no usable pictures line, so the caller has to fall back
// to another source.
struct UserDirsCase {
  const char* label;
  const char* text;
  std::optional<std::string> expected;
};

class UserDirsParsing : public ::testing::TestWithParam<UserDirsCase> {};

TEST_P(UserDirsParsing, FindsThePicturesLine) {
  // The home folder is passed in, so $HOME in the text expands to /home/budi whatever the real
  // environment says.
  EXPECT_EQ(platform::ParseUserDirsPictures(GetParam().text, "/home/budi"), GetParam().expected);
}

// An accepted value is absolute or starts with $HOME, and loses its trailing slash. A relative
// path, another variable, an open quote or a key that merely starts the same gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserDirsParsing,
    ::testing::Values(
        UserDirsCase{"QuotedHome",
                     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "XDG_PICTURES_DIR=\"$HOME/Gambar\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n",
                     "/home/budi/Gambar"},
        UserDirsCase{"QuotedAbsolute", "XDG_PICTURES_DIR=\"/media/foto/Liburan Bali\"\n", "/media/foto/Liburan Bali"},
        UserDirsCase{"Unquoted", "XDG_PICTURES_DIR=$HOME/Pictures", "/home/budi/Pictures"},
        UserDirsCase{"SpacesAroundAndTrailingSlash", "  XDG_PICTURES_DIR = \"$HOME/Pics/\"  \n", "/home/budi/Pics"},
        UserDirsCase{"HomeItself", "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/budi"},
        UserDirsCase{"LastLineWins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/budi/B"},
        UserDirsCase{"CommentedOut", "#XDG_PICTURES_DIR=\"$HOME/Gambar\"\n", std::nullopt},
        UserDirsCase{"Missing", "XDG_DOWNLOAD_DIR=\"$HOME/Unduhan\"\n", std::nullopt},
        UserDirsCase{"Relative", "XDG_PICTURES_DIR=\"Pictures\"\n", std::nullopt},
        UserDirsCase{"OtherVariable", "XDG_PICTURES_DIR=\"$XDG_DATA_HOME/pics\"\n", std::nullopt},
        UserDirsCase{"UnclosedQuote", "XDG_PICTURES_DIR=\"$HOME/Gambar\n", std::nullopt},
        UserDirsCase{"LongerKey", "XDG_PICTURES_DIRS=\"$HOME/Gambar\"\n", std::nullopt},
        UserDirsCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PicturesFolder, ChoosesEnvironmentThenUserDirsThenHomePictures) {
  const std::string userDirs = "XDG_PICTURES_DIR=\"$HOME/Gambar\"\n";
  const std::string noPictures = "XDG_MUSIC_DIR=\"$HOME/Musik\"\n";
  // The third argument is the text of the user-dirs file, and null stands for having no such file.
  // An absolute environment value wins over it.
  EXPECT_EQ(platform::ChoosePicturesFolder("/tmp/fixtures", "/home/budi", &userDirs), "/tmp/fixtures");
  // A relative or empty environment value is not a folder to trust.
  EXPECT_EQ(platform::ChoosePicturesFolder("fixtures", "/home/budi", &userDirs), "/home/budi/Gambar");
  EXPECT_EQ(platform::ChoosePicturesFolder("", "/home/budi", &userDirs), "/home/budi/Gambar");
  EXPECT_EQ(platform::ChoosePicturesFolder(nullptr, "/home/budi", &userDirs), "/home/budi/Gambar");
  EXPECT_EQ(platform::ChoosePicturesFolder(nullptr, "/home/budi", &noPictures), "/home/budi/Pictures");
  EXPECT_EQ(platform::ChoosePicturesFolder(nullptr, "/home/budi", nullptr), "/home/budi/Pictures");
  // With no environment value, home or file there is nothing to build a path from, so the current
  // folder is the answer.
  EXPECT_EQ(platform::ChoosePicturesFolder(nullptr, nullptr, nullptr), ".");
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  // A null value unsets the variable. The name is kept as a pointer, so it must outlive this
  // object, as a string literal does.
  void Set(const char* name, const std::string* value) {
    const char* old = std::getenv(name);
    // The old value is copied into a string at once, because the setenv below may invalidate what
    // getenv returned.
    m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    // Undone in reverse, because a name may be set more than once. XDG_PICTURES_DIR is set three
    // times below, and only the first entry holds the value from before the test, so it has to be
    // restored last.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      if (it->second)
        ::setenv(it->first, it->second->c_str(), 1);
      else
        ::unsetenv(it->first);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

TEST(PicturesFolder, ReadsTheUserDirsFileOfTheProcess) {
  TempFolder home;
  ASSERT_TRUE(platform::CreateFolder(home / ".config").IsOk());
  ASSERT_TRUE(platform::WriteFileAtomic(home / ".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Foto\"\n").IsOk());
  ScopedEnv env;
  env.Set("HOME", &home.Path());
  // Without XDG_CONFIG_HOME the file is looked for in .config under HOME.
  env.Set("XDG_CONFIG_HOME", nullptr);
  env.Set("XDG_PICTURES_DIR", nullptr);
  EXPECT_EQ(platform::PicturesFolder(), home / "Foto");

  // The user-dirs file is still in place, so this shows the environment value taking precedence.
  const std::string override = home / "fixtures";
  env.Set("XDG_PICTURES_DIR", &override);
  EXPECT_EQ(platform::PicturesFolder(), override);

  TempFolder config;
  ASSERT_TRUE(platform::WriteFileAtomic(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/gambar\"\n").IsOk());
  env.Set("XDG_PICTURES_DIR", nullptr);
  // The file under HOME still names Foto, so the result proves that XDG_CONFIG_HOME replaces
  // .config rather than adding to it.
  env.Set("XDG_CONFIG_HOME", &config.Path());
  EXPECT_EQ(platform::PicturesFolder(), "/srv/gambar");
}

// The content is no picture at all, so the listing can go by name only.
void Touch(const std::string& path) { ASSERT_TRUE(platform::WriteFileAtomic(path, "x").IsOk()) << path; }

TEST(PicturesFolder, ListsImagesByNameOnlyAtTheTop) {
  TempFolder dir;
  for (const char* name : {"zebra.png", "Avanza.JPG", "bus.jpeg", "notes.txt", "photo.png.txt", "mobil.PnG",
                           "angkot.png", ".hidden.png", "gif.gif", "noext"})
    Touch(dir / name);
  ASSERT_TRUE(platform::CreateFolder(dir / "album.png").IsOk());  // a folder, whatever its name
  ASSERT_TRUE(platform::CreateFolder(dir / "inner").IsOk());
  Touch(dir / "inner/deep.png");
  // The order ignores case: by plain byte order Avanza.JPG would come before angkot.png.
  const std::vector<std::string> expected = {dir / "angkot.png", dir / "Avanza.JPG", dir / "bus.jpeg",
                                             dir / "mobil.PnG", dir / "zebra.png"};
  EXPECT_EQ(platform::ListImages(dir.Path()), expected);
}

TEST(PicturesFolder, ListIsCappedAfterSorting) {
  TempFolder dir;
  const int count = static_cast<int>(platform::kMaxListedImages) + 40;
  // Names are padded to three digits so that name order equals number order: 7 becomes 007.png.
  // Creating them from the highest down means that a list cut before sorting could keep the wrong
  // ones.
  for (int i = count - 1; i >= 0; --i)
    Touch(dir / (std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i) + ".png"));
  const auto listed = platform::ListImages(dir.Path());
  ASSERT_EQ(listed.size(), platform::kMaxListedImages);
  EXPECT_EQ(listed.front(), dir / "000.png");
  // The number is not padded here, so this relies on the last kept index having three digits.
  EXPECT_EQ(listed.back(), dir / (std::to_string(platform::kMaxListedImages - 1) + ".png"));
}

TEST(PicturesFolder, MissingFolderListsNothing) {
  TempFolder dir;
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(platform::ListImages(dir / "absent").empty());
}

}  // namespace
