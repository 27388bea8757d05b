// Adds getcwd, which Wine's <unistd.h> leaves to <direct.h>; libxml2 calls it
// after including <unistd.h> only.
#pragma once

#include_next <unistd.h>
#include <direct.h>
