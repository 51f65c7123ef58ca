// Finding the model file (see model_file.h): kept apart from the parser, which the
// fuzz target builds alone.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/binding/model_file.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_debug.h"
#include "build_settings.h"
#include "pelvox/config_file.h"

namespace {

constexpr const char* kModelFileName = "DeviceList_pelvox.conf";

// Opens the model file of one folder. Missing, not a regular file (a folder, a FIFO, a
// device) or over the bound: passed over, as the next folder may hold the file. GOOD
// with *file null then; another failure is its status.
SANE_Status OpenModelFileIn(const std::string& folder, FILE** file)
{
    *file = nullptr;
    if (folder.empty())
        return SANE_STATUS_GOOD;
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += kModelFileName;
    if (path.size() >= PATH_MAX) {
        DBG(256, "model file %s: path too long, passed over\n", path.c_str());
        return SANE_STATUS_GOOD;
    }
    ConfigFileOutcome outcome = ConfigFileOutcome::Failed;
    int error = 0;
    *file = OpenConfigFile(path, kConfigFileMaxBytes, &outcome, &error);
    if (outcome != ConfigFileOutcome::Failed) {
        DBG(256, "model file %s: %s\n", path.c_str(), ConfigFileOutcomeText(outcome));
        return SANE_STATUS_GOOD;
    }
    DBG(1, "model file %s cannot be opened: %s\n", path.c_str(), std::strerror(error));
    return SystemErrorToSane(error);
}

// The first model file of the folder list, or null when no folder holds one.
SANE_Status OpenModelFile(FILE** file)
{
    std::string folders;
    // Front ends set SANE_CONFIG_DIR to point every backend at another folder list.
    if (const char* dirs = std::getenv("SANE_CONFIG_DIR"))
        folders = std::string(dirs) + ':';
    folders += std::string(PELVOX_CONF_DIR_1) + ':' + PELVOX_CONF_DIR_2;
    size_t begin = 0;
    while (true) {
        const size_t colon = folders.find(':', begin);
        const SANE_Status status = OpenModelFileIn(folders.substr(begin, colon - begin), file);
        if (status != SANE_STATUS_GOOD || *file || colon == std::string::npos)
            return status;
        begin = colon + 1;
    }
}

}  // namespace

SANE_Status LookUpModel(int vid, int pid, char* pModelName, char* pScannerType, bool* found)
{
    *found = false;
    FILE* file = nullptr;
    SANE_Status status = OpenModelFile(&file);
    if (status != SANE_STATUS_GOOD)
        return status;
    if (!file) {
        DBG(1, "no model file %s in SANE_CONFIG_DIR or %s or %s\n", kModelFileName, PELVOX_CONF_DIR_1,
            PELVOX_CONF_DIR_2);
        return SANE_STATUS_GOOD;
    }
    const ModelLookup lookup = FindModelInFile(file, vid, pid, pModelName, pScannerType);
    if (lookup == ModelLookup::ReadFailed) {
        const int error = errno;
        DBG(1, "model file read failed: %s\n", std::strerror(error));
        status = error ? SystemErrorToSane(error) : SANE_STATUS_IO_ERROR;
    }
    std::fclose(file);
    *found = lookup == ModelLookup::Found;
    return status;
}
