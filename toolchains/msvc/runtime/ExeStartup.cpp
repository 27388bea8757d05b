#include "Runtime.h"

#include <corecrt_startup.h>
#include <stdlib.h>

int main(int argc, char** argv, char** envp);

namespace {
void __cdecl runExitList()
{
    SornMsvcRuntime::finalize();
}
} // namespace

// The entry point the linker gives a console executable. The module's exit
// list runs from ucrtbase's, so exit() anywhere destroys the static objects.
extern "C" int mainCRTStartup()
{
    _set_app_type(_crt_console_app);
    if (_configure_narrow_argv(_crt_argv_unexpanded_arguments) != 0 || _initialize_narrow_environment() != 0)
        abort();
    if (!SornMsvcRuntime::initialize() || _crt_atexit(runExitList) != 0)
        abort();
    exit(main(*__p___argc(), *__p___argv(), _get_initial_narrow_environment()));
}
