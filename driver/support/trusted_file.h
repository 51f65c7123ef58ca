// The driver opens its log, dumps and configuration with the image library's
// trusted-file rules, which both libraries share.
#pragma once

#include "imagelib/interface/services/trusted_file.h"
