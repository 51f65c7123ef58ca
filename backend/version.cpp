// The backend's SANE version: 1.0, build 300.
#include "backend/version.h"
