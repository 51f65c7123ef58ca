// The image library's log (see image_lib_log.h).
#include "backend/binding/image_lib_log.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "backend/binding/library_binding.h"
#include "backend/sanei/sanei_debug.h"
#include "build_settings.h"
#include "pelvox/trusted_file.h"

namespace {
constexpr uint32_t kDebugLevel5WithImages = 0x40000005;
constexpr size_t kMaxLogPath = 255;
}  // namespace

bool DrvLogFolderTrusted(const char* path)
{
    return path && IsTrustedFolder(path);
}

std::string ImageLibLogFolder()
{
    const char* home = std::getenv("HOME");
    if (!home) {
        if (const passwd* pw = getpwuid(getuid()))
            home = pw->pw_dir;
    }
    if (!home)
        return {};
    // A relative or empty one would put the log into the front end's working folder.
    if (home[0] != '/') {
        DBG(1, "HOME \"%.255s\" is no absolute folder: the image library's log stays off\n", home);
        return {};
    }
    std::string folder = std::string(home) + "/KZ_LOG/";
    if (folder.size() > kMaxLogPath)
        return {};
    return folder;
}

void SwitchOnImageLibLog()
{
    std::string drvLog = PELVOX_DRVLOG_DIR;
    while (drvLog.size() > 1 && drvLog.back() == '/')
        drvLog.pop_back();
    if (!DrvLogFolderTrusted(drvLog.c_str()) && sanei_debug_pelvox_adv < 1)
        return;
    const std::string folder = ImageLibLogFolder();
    if (folder.empty())
        return;
    DBG(2, "KZ Log Path : %s\n", folder.c_str());
    // Created here first: the library would create it open to everyone. One that was
    // there already may have been planted: the library's files go only into a folder
    // of the user's own.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        DBG(2, "cannot create %s\n", folder.c_str());
    if (!IsTrustedFolder(folder)) {
        DBG(2, "%s is no private folder of the user, the image library's log stays off\n", folder.c_str());
        return;
    }
    if (!g_Veltro.SetDebugMode)
        return;
    DBG(3, "=>SetDebugMode()\n");
    const long rc = static_cast<long>(g_Veltro.SetDebugMode(kDebugLevel5WithImages, folder.c_str()));
    DBG(3, "<=SetDebugMode(), status = %ld\n", rc);
}
