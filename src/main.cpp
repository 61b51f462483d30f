/*
 * Records the main thread, then returns app::run's status as the exit code.
 */
#include "shell/core/main_thread.h"
#include "src/application.h"

int main(int argc, char** argv)
{
    shell::recordMainThread();
    return app::run(argc, argv);
}
