#pragma once

// The build passes the project version (CMake's PROJECT_VERSION), so the
// factory, the bundle's moduleinfo.json and the project agree on one number.
#ifndef ZEMBREL_VERSION_STRING
#error "ZEMBREL_VERSION_STRING must be defined by the build"
#endif

#define ZEMBREL_VENDOR "Tarvik"
#define ZEMBREL_VENDOR_URL ""
#define ZEMBREL_VENDOR_EMAIL "info@tarvik.invalid"
#define ZEMBREL_PROCESSOR_NAME "Zembrel"
#define ZEMBREL_CONTROLLER_NAME "ZembrelController"
