// The program itself on damaged data and save roots in temporary folders:
// each case ends with a clear message and the exit status the user or a
// script expects, and leaves the player's data as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/fs/temp_drive_fixture.h"
#include "game_test_paths.h"

namespace {

namespace fs = std::filesystem;

const std::string kGame = std::string(GAME_TEST_BINARY_DIR) + "/bin/game";
const std::string kSampleData = std::string(GAME_TEST_BINARY_DIR) + "/data";
// 64 hex digits, the length the program asks for. Every run uses this key unless a test says
// otherwise, so a later run can verify what an earlier one signed.
const std::string kKey(64, 'a');

struct StorageRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  // Standard output and standard error together, as both go into one pipe.
  std::string output;
  bool Said(const std::string& text) const { return output.find(text) != std::string::npos; }
};

struct StorageOptions {
  std::vector<std::string> args;
  const char* key = kKey.c_str();  // SQUAD_TACTICS_SIGNATURE_KEY; null: unset
  long fileSizeLimit = 0;          // bytes; 0: none
  bool withoutOverrides = false;   // folder permissions hold for the program, even run by root
};

// Takes from this process, and from the program it starts, the rights that
// pass over a file's permissions (those root has), so that a folder the test
// made read-only is read-only to the program too. The program still runs as
// this user, and so reaches the build and the temporary folders wherever they
// are. False when the rights cannot be dropped.
bool DropPermissionOverrides() {
  // In turn: passing over read, write and execute permissions; passing over read and folder search
  // permissions; and acting as the owner of files that belong to others.
  const int rights[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
  // A program started by root gets every right of the bounding set: take
  // them out of it first (which takes a right these three do not include).
  if (::geteuid() == 0) {
    for (const int right : rights) {
      if (::prctl(PR_CAPBSET_DROP, right, 0, 0, 0) != 0) return false;
    }
  }
  // Process 0 means the caller. Version 3 spreads each set over two 32-bit words, hence the array.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
  // The present sets are read first so that only the three rights change and the others go back as
  // they were.
  if (::syscall(SYS_capget, &header, sets) != 0) return false;
  for (const int right : rights) {
    // A right's number gives its word and its bit: CAP_DAC_OVERRIDE is 1, so it is bit 1 (mask 2)
    // of word 0.
    const uint32_t bit = 1u << (right % 32);
    sets[right / 32].effective &= ~bit;
    sets[right / 32].permitted &= ~bit;
    sets[right / 32].inheritable &= ~bit;
  }
  if (::syscall(SYS_capset, &header, sets) != 0) return false;
  // Ambient rights survive execv even for a user other than root, so that set is emptied as well.
  return ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0;
}

// A started copy of the program whose output is collected by Finish.
struct StartedGame {
  pid_t pid = -1;
  int out = -1;
  std::string early;  // output read before Finish
};

// Forks a child whose output goes into a pipe, sets up its environment and limits, and replaces it
// with the game. It returns at once with the child's id and the pipe's read end; each started copy
// must go through Finish, which closes the pipe and collects the exit status.
StartedGame Start(const StorageOptions& o) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = ::fork();
  // Everything in this branch runs in the child, so the test's own environment and limits don't
  // change. It must end in execv or _exit: a return would leave a second copy of the test program
  // running. Status 127 means the game could not be started.
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    if (o.key) {
      ::setenv("SQUAD_TACTICS_SIGNATURE_KEY", o.key, 1);
    } else {
      ::unsetenv("SQUAD_TACTICS_SIGNATURE_KEY");
    }
    // The limit lasts through execv. It applies to the size of each file, not to the sum of them.
    if (o.fileSizeLimit > 0) {
      struct rlimit limit {
        static_cast<rlim_t>(o.fileSizeLimit), static_cast<rlim_t>(o.fileSizeLimit)
      };
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Stops here because a run that still has these rights would prove nothing. The message goes
    // into the pipe, so it shows up in the failed test's output.
    if (o.withoutOverrides && !DropPermissionOverrides()) {
      const char message[] = "the test could not drop the rights that pass over file permissions\n";
      [[maybe_unused]] const ssize_t written = ::write(1, message, sizeof message - 1);
      ::_exit(126);
    }
    // The pointers lead into kGame and o.args, which stay unchanged until execv; the null at the
    // end is required by execv.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kGame.c_str()));
    for (const std::string& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(kGame.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // The parent's write end is closed by now. Left open, it would keep Finish waiting for an end of
  // output that never comes, and a copy started next would inherit it too.
  return {pid, pipeFds[0], {}};
}

// Reads the copy's output until `text` shows; false when it ended first.
bool ReadUntil(StartedGame& s, const std::string& text) {
  char buffer[4096];
  // Searches all the text so far, not just the latest piece, so a marker split over two reads is
  // still found. What was read stays in `early`, where Finish picks it up.
  while (s.early.find(text) == std::string::npos) {
    const ssize_t n = ::read(s.out, buffer, sizeof buffer);
    if (n <= 0) return false;
    s.early.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// Reads to the end of the output before waiting for the exit. The other way round, a game that
// filled the pipe would block on writing while the test blocked on waiting.
StorageRun Finish(const StartedGame& s) {
  StorageRun run;
  run.output = s.early;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(s.out, buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<size_t>(n));
  }
  ::close(s.out);
  int wstatus = 0;
  ::waitpid(s.pid, &wstatus, 0);
  // An exit with 3 gives 3; an end by SIGTERM, signal 15, gives 143. A test that expects 0
  // therefore also catches a crash.
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return run;
}

StorageRun RunStorageGame(const StorageOptions& o) { return Finish(Start(o)); }

// Gives each test its own save, cache and content folders below the temporary base, while the
// sample data is shared and must not be written to. The save root is only named here, not created,
// so a first run starts without one. Runs within one test share these folders, which is how damage
// done between two runs reaches the second.
class DamagedStorageProgramTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    save_ = base_ / "save";
    data_ = kSampleData;
  }
  // The program's usual options over this test's folders, then `extra`.
  std::vector<std::string> Args(std::vector<std::string> extra = {}, uint32_t frames = 5) const {
    std::vector<std::string> args = {"--data",    data_.string(),
                                     "--save",    save_.string(),
                                     "--cache",   (base_ / "cache").string(),
                                     "--content", (base_ / "content").string(),
                                     "--frames",  std::to_string(frames),
                                     "--unpaced"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  StorageRun Play(std::vector<std::string> extra = {}, uint32_t frames = 5) {
    StorageOptions o;
    o.args = Args(std::move(extra), frames);
    return RunStorageGame(o);
  }
  // A copy of the sample data root that a test may damage.
  void CopyData() {
    // Call this before Args or Play, as they take the data root from data_ at the time of the
    // call.
    data_ = base_ / "data";
    fs::copy(kSampleData, data_, fs::copy_options::recursive);
  }
  // The container folder whose metadata holds the display name (UTF-16LE).
  fs::path Container(const std::u16string& name) const {
    // Compares everything after the first 14 bytes with the name, low byte first. "Default" has 7
    // characters, so 14 bytes, and its metadata must be exactly 28 bytes long; a longer name with
    // the same beginning doesn't match. An entry without readable metadata gives an empty text and
    // is passed over. The result is an empty path when nothing matches.
    for (const auto& entry : fs::directory_iterator(save_)) {
      std::ifstream in(entry.path() / ".container", std::ios::binary);
      const std::string meta((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string wanted;
      for (char16_t c : name) {
        wanted.push_back(static_cast<char>(c & 0xFF));
        wanted.push_back(static_cast<char>(c >> 8));
      }
      if (meta.size() == 14 + wanted.size() && meta.substr(14) == wanted) return entry.path();
    }
    return {};
  }
  // Flips the bits of one byte: the middle one, or the one at `offset`.
  static void Damage(const fs::path& file, std::streamoff offset = -1) {
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekg(0, std::ios::end);
    const auto size = static_cast<std::streamoff>(io.tellg());
    ASSERT_GT(size, 0) << file;
    // For a file of 10,796 bytes the middle is offset 5398.
    const std::streamoff at = offset >= 0 ? offset : size / 2;
    io.seekg(at);
    char c = 0;
    io.read(&c, 1);
    // Reading moved the position on by one, so it is set back; a file stream also needs a seek
    // between a read and a write.
    io.seekp(at);
    // XOR with a value other than zero changes any byte, and the file keeps its size. Doing it
    // twice at the same place would undo the damage.
    c = static_cast<char>(c ^ 0x5A);
    io.write(&c, 1);
  }
  // Every file below the save root with its bytes.
  std::map<std::string, std::string> SaveFiles() const {
    // Keyed by relative path, so two snapshots compare equal whatever order the folders are listed
    // in. Folders get an entry too, which makes a new empty container show up as a difference.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(save_)) {
      const std::string name = fs::relative(entry.path(), save_).string();
      // The lock file is part of running the game, not of the player's data, so it is left out of
      // the comparison.
      if (name == ".lock") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files[name] = entry.is_regular_file()
                        ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())
                        : "<folder>";
    }
    return files;
  }
  // Counts only folders directly below the save root; a file such as .lock adds nothing. The root
  // must exist, or the iterator throws.
  size_t ContainerCount() const {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(save_)) n += entry.is_directory();
    return n;
  }

  fs::path save_;
  fs::path data_;
};

}  // namespace

TEST_F(DamagedStorageProgramTest, DamagedProfileFilesAreNamedAndNoProfileIsMadeInTheirPlace) {
  // This run makes the intact profile that is damaged below.
  const StorageRun first = Play({"--launch-command", "outpost"}, 30);
  ASSERT_EQ(first.status, 0) << first.output;
  const fs::path player = Container(u"Default");
  ASSERT_FALSE(player.empty());

  Damage(player / "Score");
  const StorageRun score = Play();
  EXPECT_EQ(score.status, 0) << score.output;
  EXPECT_TRUE(score.Said("profile 'Default': file 'Score'")) << score.output;
  EXPECT_TRUE(score.Said("does not verify")) << score.output;
  EXPECT_TRUE(score.Said("kept as 'Score.damaged'")) << score.output;
  EXPECT_TRUE(fs::exists(player / "Score.damaged"));

  Damage(player / "Profile");
  // Taken after the damage, so the comparison at the end asks for the damaged bytes themselves to
  // be still there, along with the Score.damaged file from the run before.
  const size_t containers = ContainerCount();
  const auto before = SaveFiles();
  const StorageRun profile = Play({"--launch-command", "outpost"}, 30);
  EXPECT_EQ(profile.status, 0) << profile.output;
  EXPECT_TRUE(profile.Said("profile 'Default': file 'Profile' ('" + (player / "Profile").string() + "')"))
      << profile.output;
  EXPECT_TRUE(profile.Said("the profile is not used and is left as it is")) << profile.output;
  EXPECT_TRUE(profile.Said("no player profile is loaded; progress and options are not saved"))
      << profile.output;
  // A replacement profile would show up as one more container.
  EXPECT_EQ(ContainerCount(), containers);
  EXPECT_EQ(SaveFiles(), before);
}

TEST_F(DamagedStorageProgramTest, AContainerWithDamagedMetadataIsNamedAndLeftAsItIs) {
  ASSERT_EQ(Play().status, 0);
  const fs::path player = Container(u"Default");
  ASSERT_FALSE(player.empty());
  Damage(player / ".container", 0);  // its magic
  const auto before = SaveFiles();
  const StorageRun run = Play();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(
      run.Said("the save container '" + player.string() + "' cannot be read: its metadata is damaged"))
      << run.output;
  EXPECT_TRUE(run.Said("no profile \"Default\" is made")) << run.output;
  EXPECT_EQ(SaveFiles(), before);
}

TEST_F(DamagedStorageProgramTest, ATitlePictureThatCannotBeReadIsNamedNotFatal) {
  CopyData();
  fs::remove(data_ / "title" / "kvlcopyright_us.sec");
  // A folder under the picture's name exists but can't be read as a file. Unlike taking away
  // permissions, this also works when the test runs as root.
  fs::create_directories(data_ / "title" / "kvlcopyright_us.sec");
  const StorageRun run = Play();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Said("legal picture 'kvlcopyright_us' cannot be read:")) << run.output;
  EXPECT_TRUE(run.Said("kvlcopyright_us.sec' is not a plain file")) << run.output;
}

TEST_F(DamagedStorageProgramTest, WithoutAUsableKeyNothingIsTouched) {
  ASSERT_EQ(Play().status, 0);
  const auto before = SaveFiles();
  // The keys fail at different points: the first isn't hex, the second is hex but has 4 digits,
  // and the third has the right form but isn't the one the files were signed with.
  struct Case {
    const char* what;
    const char* key;
    const char* said;
  } cases[] = {
      {"not hex", "not-a-key", "there is no usable signature key (SQUAD_TACTICS_SIGNATURE_KEY is not usable"},
      {"too short", "abcd", "a signature key needs exactly 64 hex digits, not 4"},
      {"another key", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
       "was signed with another key; it is left as it is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StorageOptions o;
    o.args = Args();
    o.key = c.key;
    const StorageRun run = RunStorageGame(o);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Said("nothing will be saved in this run")) << run.output;
    EXPECT_TRUE(run.Said(c.said)) << run.output;
    EXPECT_EQ(SaveFiles(), before);
  }
  // A key file of the wrong size, when no key is given in the environment.
  fs::create_directories(save_.string() + ".keys");
  // The key folder lies beside the save root, not in it, so SaveFiles doesn't see it. The text has
  // no line end and so is 5 bytes long, against the 32 bytes that 64 hex digits stand for.
  std::ofstream(save_.string() + ".keys/signature.key") << "short";
  StorageOptions o;
  o.args = Args();
  // Null removes the variable in the child even if the test's own environment has one, so the key
  // file is what gets read.
  o.key = nullptr;
  const StorageRun run = RunStorageGame(o);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Said("signature.key' has 5 bytes, not 32")) << run.output;
  EXPECT_EQ(SaveFiles(), before);

  // An empty storage without a key stays empty.
  fs::remove_all(save_);
  StorageOptions fresh;
  fresh.args = Args();
  fresh.key = "xyz";
  EXPECT_EQ(RunStorageGame(fresh).status, 0);
  // Both outcomes are fine: the root was never made, or it was made and left with nothing in it,
  // not even a lock file.
  EXPECT_TRUE(!fs::exists(save_) || fs::is_empty(save_));
}

TEST_F(DamagedStorageProgramTest, TwoCopiesOnOneEmptyStorageLeaveItConsistent) {
  // Started together: whichever takes the storage first saves, and which
  // one that is depends on the machine.
  const std::string inUse = "is in use by another copy of the game";
  for (int trial = 0; trial < 2; ++trial) {
    SCOPED_TRACE(trial);
    // Each trial needs an empty storage again, otherwise the second would find the containers of
    // the first.
    fs::remove_all(save_);
    StorageOptions o;
    o.args = Args();
    const StartedGame a = Start(o);
    const StartedGame b = Start(o);
    const StorageRun ra = Finish(a);
    const StorageRun rb = Finish(b);
    EXPECT_EQ(ra.status, 0) << ra.output;
    EXPECT_EQ(rb.status, 0) << rb.output;
    // Just one of the two may be turned away. Neither is when the first copy has already ended by
    // the time the second reaches the storage, so the test doesn't demand a refusal.
    EXPECT_FALSE(ra.Said(inUse) && rb.Said(inUse)) << ra.output << rb.output;
    // One settings container and one "Default", each with its metadata.
    EXPECT_EQ(ContainerCount(), 2u);
    EXPECT_FALSE(Container(u"Profile-Settings").empty());
    EXPECT_FALSE(Container(u"Default").empty());
    EXPECT_FALSE(ra.Said("damaged") || rb.Said("damaged")) << ra.output << rb.output;
  }
}

TEST_F(DamagedStorageProgramTest, ASecondCopyWhileTheFirstRunsSavesNothing) {
  const std::string inUse = "is in use by another copy of the game";
  StorageOptions first;
  first.args = Args({}, 0);  // runs until it is asked to stop
  StartedGame a = Start(first);
  // Waits until the first copy is past its start-up, so that the second is sure to find the
  // storage taken; without this the order would be left to chance.
  ASSERT_TRUE(ReadUntil(a, "start-up done")) << a.early;
  StorageOptions second;
  second.args = Args();
  // Runs from start to end while the first copy is still going.
  const StorageRun rb = RunStorageGame(second);
  ::kill(a.pid, SIGTERM);
  const StorageRun ra = Finish(a);
  EXPECT_EQ(rb.status, 0) << rb.output;
  EXPECT_TRUE(rb.Said(inUse)) << rb.output;
  // The first copy was stopped with SIGTERM, so 0 here means the game handled the signal and
  // closed down in order; ended by the signal itself it would give 143.
  EXPECT_EQ(ra.status, 0) << ra.output;
  EXPECT_FALSE(ra.Said(inUse)) << ra.output;
  // What the first copy saved, once each.
  EXPECT_EQ(ContainerCount(), 2u);
  EXPECT_FALSE(Container(u"Profile-Settings").empty());
  EXPECT_FALSE(Container(u"Default").empty());
  EXPECT_FALSE(ra.Said("damaged") || rb.Said("damaged")) << ra.output << rb.output;
}

TEST_F(DamagedStorageProgramTest, WhatAStoppedRunLeftIsRemovedAtTheNextStart) {
  ASSERT_EQ(Play().status, 0);
  const fs::path player = Container(u"Default");
  // Two kinds of leftover: a temporary file inside a good container, and a container folder that
  // has no metadata yet.
  std::ofstream(player / ".tmp-Profile.00C0FFEE") << "half a profile";
  fs::create_directories(save_ / "000000AA");  // a container whose making was stopped
  const StorageRun run = Play();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(fs::exists(player / ".tmp-Profile.00C0FFEE"));
  EXPECT_FALSE(fs::exists(save_ / "000000AA"));
}

TEST_F(DamagedStorageProgramTest, TooLittleSpaceNamesTheSpaceNeeded) {
  // 1,000,000 bytes hold 61 whole blocks of 16,384 bytes. Of the 389 blocks needed, 389 - 61 = 328
  // are missing, and 328 * 16 KB is the 5248 KB in the message.
  const StorageRun run = Play({"--save-quota", "1000000"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(
      run.Said("has too little free space to set up player profiles: they need 389 blocks of 16 KB "
               "(6224 KB), and 328 blocks (5248 KB) are missing"))
      << run.output;
  EXPECT_EQ(ContainerCount(), 0u);
}

TEST_F(DamagedStorageProgramTest, ReadOnlyStorageSaysSoAndSavesNothing) {
  fs::create_directories(save_);
  fs::permissions(save_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Made beforehand and open to everyone, so that the save root is the only folder the program
  // can't write to.
  for (const char* folder : {"cache", "content"}) {
    fs::create_directories(base_ / folder);
    fs::permissions(base_ / folder, fs::perms::all);
  }
  StorageOptions o;
  o.args = Args();
  // Root would pass over the read-only mode and save anyway, so the child gives up those rights
  // first.
  o.withoutOverrides = true;
  const StorageRun run = RunStorageGame(o);
  // Owner rights come back right after the run, so that cleaning up can remove whatever the folder
  // holds.
  fs::permissions(save_, fs::perms::owner_all);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Said("nothing will be saved in this run: the save storage cannot be used: cannot open '" +
                       (save_ / ".lock").string() + "': Permission denied"))
      << run.output;
  EXPECT_TRUE(fs::is_empty(save_));
}

TEST_F(DamagedStorageProgramTest, TheFileSizeLimitLeavesNoPartialFile) {
  StorageOptions o;
  o.args = Args();
  o.fileSizeLimit = 8192;  // less than a profile's 10,796 bytes
  const StorageRun run = RunStorageGame(o);
  // Writing past the limit raises SIGXFSZ, which ends a process by default. Status 0 together with
  // "File too large" shows that the game got the failed write as an error and went on.
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Said("Profile ('")) << run.output;
  EXPECT_TRUE(run.Said("File too large")) << run.output;
  // A write that broke off must not leave its temporary file behind.
  for (const auto& [name, bytes] : SaveFiles()) {
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
}

TEST_F(DamagedStorageProgramTest, AFolderInPlaceOfACacheCopyIsReplacedByTheCopy) {
  // The folder has another one inside it, so removing it takes more than deleting a single file or
  // an empty folder.
  fs::create_directories(base_ / "cache" / "outpost.pak" / "inside");
  const StorageRun run = Play({"--launch-command", "outpost"}, 30);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(
      run.Said("the cache copy Z:\\outpost.pak of D:\\Chapters\\outpost.pak could not be opened (Is a "
               "directory); it was deleted and is made again"))
      << run.output;
  EXPECT_TRUE(run.Said("level 'outpost' initialised")) << run.output;
  EXPECT_TRUE(fs::is_regular_file(base_ / "cache" / "outpost.pak"));
}

TEST_F(DamagedStorageProgramTest, AStartCommandWhoseLevelCannotLoadFailsAFixedLengthRun) {
  const StorageRun run = Play({"--launch-command", "nosuchlevel"}, 30);
  // A run with a set number of frames reports the failed level in its exit status, so a script
  // notices it without reading the output.
  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_TRUE(run.Said("the level package 'D:\\Chapters\\nosuchlevel.pak' could not be loaded"))
      << run.output;
  EXPECT_TRUE(run.Said("1 level package(s) could not be loaded in this run")) << run.output;
}

TEST_F(DamagedStorageProgramTest, RegionsAndLanguagesOutsideTheListAreRefused) {
  // Region 3 lies between accepted values, so a plain check from 1 to 4 would let it through; for
  // the language, 0 and 10 sit just outside both ends.
  struct Case {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--region", "3"}, "option --region takes 1, 2 or 4, not 3"},
      {{"--language", "0"}, "option --language takes 1 to 9, not 0"},
      {{"--language", "10"}, "option --language takes 1 to 9, not 10"},
  };
  for (const Case& c : cases) {
    StorageOptions o;
    // No data or save folder is given: the options are refused with status 2 before either would
    // be needed.
    o.args = c.args;
    const StorageRun run = RunStorageGame(o);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(run.Said(c.said)) << run.output;
  }
}
