// Where the log and image copies that Veltro.ini switches on land: the folder DEBUGPATH
// names, else the home directory with a line saying why, else nowhere; never the
// front end's working directory. Each case runs with LF and with CR LF line ends.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <set>
#include <string>

#include "imagelib/exports/lifecycle.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

// SharedFolder: one others may write to (1777); AtBound and PastBound: a folder whose
// path is as long as the reader takes, and one character longer.
enum class DebugPath { Folder, RegularFile, MissingFolder, Relative, SharedFolder, AtBound, PastBound, Absent };
// Logs stands for the folder that DEBUGPATH names, whatever it is called; Nowhere means that
// neither file may appear at all.
enum class Place { Logs, Home, Nowhere };

// Both reason and note are looked up in the home folder's log, so only cases that end in Home may
// set them.
struct FolderCase {
    const char* name;
    DebugPath debugPath;
    bool hasHome;  // false: the superuser's, who has none
    Place place;
    const char* reason;  // the log's word for a DEBUGPATH passed over, or nullptr
    const char* note = nullptr;  // another line the home folder's log holds
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// Changes into a folder for the life of the object.
class InFolder {
public:
    // A constructor cannot use the ASSERT macros, so a failure throws. The old directory is stored
    // before the change, because the destructor returns to it.
    explicit InFolder(const std::string& path)
    {
        if (!getcwd(old_, sizeof(old_)) || chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed");
    }
    ~InFolder() { (void)!chdir(old_); }

private:
    char old_[PATH_MAX];
};

class DebugFolderTest : public LibraryStateTest,
                        public ::testing::WithParamInterface<std::tuple<FolderCase, const char*>> {
protected:
    void TearDown() override
    {
        // The override outlives the test object unless it is taken back; nullptr removes it,
        // whereas an empty string stands for a user without a home.
        OverrideHomeDirectory(nullptr);
        LibraryStateTest::TearDown();
    }

    // Every file below the test folder, as a path relative to it.
    std::set<std::string> Files() const
    {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
            if (!entry.is_directory()) files.insert(std::filesystem::relative(entry.path(), folder.path()).string());
        return files;
    }
};

// Only builds the text of the value; the test itself creates whatever has to exist there.
std::string DebugPathValue(DebugPath kind, const TempFolder& folder)
{
    switch (kind) {
    case DebugPath::Folder: return folder.file("logs");
    case DebugPath::RegularFile: return folder.file("plain");
    case DebugPath::MissingFolder: return folder.file("none");
    // Resolves to the working directory, the very place where nothing may land.
    case DebugPath::Relative: return ".";
    case DebugPath::SharedFolder: return folder.file("shared");
    case DebugPath::AtBound:
    case DebugPath::PastBound: {
        const size_t length = kIniTextMax + (kind == DebugPath::PastBound ? 1 : 0);
        // Pads the last component so that the whole path has the wanted length. With a folder path
        // of 20 characters and a length of 100, 79 letters follow the slash: 20 + 1 + 79 = 100.
        return folder.path() + "/" + std::string(length - folder.path().size() - 1, 'd');
    }
    case DebugPath::Absent: break;
    }
    return "";
}

TEST_P(DebugFolderTest, NothingLandsInTheWorkingDirectory)
{
    const FolderCase& c = std::get<0>(GetParam());
    const std::string end = std::get<1>(GetParam());
    for (const char* sub : {"cwd", "logs", "home"}) ASSERT_EQ(mkdir(folder.file(sub).c_str(), 0700), 0);
    folder.write("plain", "not a folder\n");
    const std::string debugPath = DebugPathValue(c.debugPath, folder);
    if (c.debugPath == DebugPath::SharedFolder || c.debugPath == DebugPath::AtBound ||
        c.debugPath == DebugPath::PastBound) {
        // The folder past the bound is created too, so that its length is the only thing wrong
        // with it.
        ASSERT_EQ(mkdir(debugPath.c_str(), 0700), 0);
        if (c.debugPath == DebugPath::SharedFolder) {
            // A separate chmod is needed because mkdir's mode is cut down by the umask.
            ASSERT_EQ(chmod(debugPath.c_str(), 01777), 0);
        }
    }
    // Prefix relative to the test folder, in the form Files returns; for the folder at the bound
    // it is the long run of letters.
    const std::string logs = c.debugPath == DebugPath::Folder ? "logs/" : c.debugPath == DebugPath::AtBound
                                                                              ? debugPath.substr(folder.path().size() + 1) + "/"
                                                                              : "";
    std::string ini = "[Veltro]" + end + "DEBUGLEVEL=5" + end + "DEBUGIMAGE=1" + end;
    if (c.debugPath != DebugPath::Absent) ini += "DEBUGPATH=" + debugPath + end;
    folder.write(kVeltroIniName, ini);
    const std::string home = c.hasHome ? folder.file("home") : "";
    OverrideHomeDirectory(home.c_str());
    {
        // The inner scope leaves the working directory again before the files are listed.
        InFolder cwd(folder.file("cwd"));
        ASSERT_EQ(InitializeLib(nullptr), 0);
        // The 5 of DEBUGLEVEL together with the bit 0x40000000 that DEBUGIMAGE=1 adds.
        EXPECT_EQ(GetDebugLevel(), 0x40000005u);
        const uint8_t page[2] = {0xF0, 0x0F};
        MDBG_IMG(1, page, 8, 2, 1, 1, 300, 300, "copy.tif");
        ASSERT_EQ(TerminateLib(), 0);
    }

    // The whole set is compared, so a stray file anywhere below the test folder fails the case,
    // the working directory included. These two are written by the test itself.
    std::set<std::string> expected{kVeltroIniName, "plain"};
    const std::string place = c.place == Place::Logs ? logs : c.place == Place::Home ? "home/" : "";
    if (!place.empty()) expected.insert({place + "DebugLog.Log", place + "copy.tif"});
    EXPECT_EQ(Files(), expected);
    if (c.reason) {
        // The logged path carries an added slash: the relative case reads "DEBUGPATH=./ of
        // Veltro.ini is not an absolute path", followed by the folder used instead.
        const std::string why = "DEBUGPATH=" + debugPath + "/ of Veltro.ini is " + c.reason +
                                ": the log and image copies go to " + home + "\n";
        EXPECT_NE(folder.read("home/DebugLog.Log").find(why), std::string::npos) << folder.read("home/DebugLog.Log");
    }
    if (c.note) {
        EXPECT_NE(folder.read("home/DebugLog.Log").find(c.note), std::string::npos) << folder.read("home/DebugLog.Log");
    }
}

// 14 cases times 2 line ends give 28 tests. The value past the bound has a note and no reason,
// since it is dropped for its length and never judged as a folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, DebugFolderTest,
    ::testing::Combine(
        ::testing::Values(FolderCase{"Folder", DebugPath::Folder, true, Place::Logs, nullptr},
                          FolderCase{"FolderWithoutHome", DebugPath::Folder, false, Place::Logs, nullptr},
                          FolderCase{"RegularFile", DebugPath::RegularFile, true, Place::Home, "not a folder"},
                          FolderCase{"RegularFileWithoutHome", DebugPath::RegularFile, false, Place::Nowhere, nullptr},
                          FolderCase{"MissingFolder", DebugPath::MissingFolder, true, Place::Home, "missing"},
                          FolderCase{"MissingFolderWithoutHome", DebugPath::MissingFolder, false, Place::Nowhere,
                                     nullptr},
                          FolderCase{"Relative", DebugPath::Relative, true, Place::Home, "not an absolute path"},
                          FolderCase{"RelativeWithoutHome", DebugPath::Relative, false, Place::Nowhere, nullptr},
                          FolderCase{"SharedFolder", DebugPath::SharedFolder, true, Place::Home,
                                     "not a private folder of the user"},
                          FolderCase{"SharedFolderWithoutHome", DebugPath::SharedFolder, false, Place::Nowhere,
                                     nullptr},
                          FolderCase{"FolderAtTheBound", DebugPath::AtBound, true, Place::Logs, nullptr},
                          FolderCase{"FolderPastTheBound", DebugPath::PastBound, true, Place::Home, nullptr,
                                     "a value over the length it may have, passed over"},
                          FolderCase{"Absent", DebugPath::Absent, true, Place::Home, nullptr},
                          FolderCase{"AbsentWithoutHome", DebugPath::Absent, false, Place::Nowhere, nullptr}),
        ::testing::Values("\n", "\r\n")),
    [](const auto& info) {
        // Test names may not hold control characters, so the line end is spelled out: "Folder"
        // with "\r\n" becomes Folder_CrLf.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param)[0] == '\r' ? "_CrLf" : "_Lf");
    });

}  // namespace
