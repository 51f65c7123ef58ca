// Class name to factory, for the registry of the build.
#include "driver/device/model_classes.h"

#include <cstring>

#include "driver/device/model_lima.h"

namespace {

struct ModelClass {
    const char* szClassName;
    CreateScannerFunc pCreate;
};

const ModelClass kModelClasses[] = {
    {"CLima", &CLima::Create},
};

}  // namespace

CreateScannerFunc FindModelFactory(const char* szClassName)
{
    if (!szClassName) return nullptr;
    for (const ModelClass& model : kModelClasses)
        if (std::strcmp(model.szClassName, szClassName) == 0) return model.pCreate;
    return nullptr;
}
