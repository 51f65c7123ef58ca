// Class name to factory, for the registry of the build.
#include "driver/device/models/model_classes.h"

#include <cstring>

#include "driver/device/models/model_bravo.h"
#include "driver/device/models/model_charlie.h"
#include "driver/device/models/model_charlie_iruv.h"
#include "driver/device/models/model_foxtrot.h"
#include "driver/device/models/model_juliett.h"
#include "driver/device/models/model_lima.h"
#include "driver/device/models/model_mike.h"

namespace {

// Turns a model's class name into the function that creates its scanner object. A fixed table
// pairs each name with the static Create of that class, and the lookup walks it from the top until
// a name matches exactly, including case. Nothing is created here; the caller gets a function
// pointer, or null.
struct ModelClass {
    const char* szClassName;
    CreateScannerFunc pCreate;
};

// A listed class needs its own Create: without one, &COscar::Create would still compile but name
// CBravo's and build a CBravo.
const ModelClass kModelClasses[] = {
    {"CFoxtrot", &CFoxtrot::Create},
    {"CKilo", &CKilo::Create},
    {"CHotel", &CHotel::Create},
    {"CFoxtrot_TallowindColorDrop", &CFoxtrot_TallowindColorDrop::Create},
    {"CCharlie", &CCharlie::Create},
    {"CCharlie_DPI200with300X200", &CCharlie_DPI200with300X200::Create},
    {"CNovember", &CNovember::Create},
    {"CDelta", &CDelta::Create},
    {"CGolf", &CGolf::Create},
    {"CEcho", &CEcho::Create},
    {"CIndia", &CIndia::Create},
    {"CJuliett", &CJuliett::Create},
    {"CLima", &CLima::Create},
    {"CMike", &CMike::Create},
    {"CAlfa", &CAlfa::Create},
    {"CBravo", &CBravo::Create},
    {"COscar", &COscar::Create},
};

}  // namespace

CreateScannerFunc FindModelFactory(const char* szClassName)
{
    // strcmp must not be given a null pointer, so a missing name is answered like an unknown one.
    if (!szClassName) return nullptr;
    for (const ModelClass& model : kModelClasses)
        if (std::strcmp(model.szClassName, szClassName) == 0) return model.pCreate;
    return nullptr;
}
