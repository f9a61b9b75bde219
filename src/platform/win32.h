// The Windows API for the sources that call it, without the min and max macros that would
// break std::min and std::max; nothing on other systems.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
