// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// ZEMBREL_VERSION_STRING is the project's version, which CMake writes into
// projectversion.h, so the factory, the bundle's moduleinfo.json, the
// editor's credits and the project agree on one number.
#include "projectversion.h"

#define ZEMBREL_VENDOR "Tarvik"
#define ZEMBREL_VENDOR_URL ""
#define ZEMBREL_VENDOR_EMAIL "info@tarvik.invalid"
#define ZEMBREL_PROCESSOR_NAME "Zembrel"
#define ZEMBREL_CONTROLLER_NAME "ZembrelController"
